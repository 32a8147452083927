#include "sync/secret_writes.h"

#include "platform/defaults/defaults_store.h"
#include "platform/secrets/secret_store.h"

namespace {

const QString kRefusedKey = QStringLiteral("secrets.refused");

}  // namespace

SecretWrites::SecretWrites(SecretStore &store, DefaultsStore &defaults) : store_(store), defaults_(defaults) {}

bool SecretWrites::mayWriteByItself() const { return underWay_ == 0 && refused().isEmpty(); }

QString SecretWrites::refused() const { return defaults_.string(kRefusedKey).valueOr(QString()); }

SecretWrites::Done SecretWrites::tracked(const QString &account, Done done, std::function<void()> thenIfKept) {
    ++underWay_;
    const std::weak_ptr<int> alive = alive_;
    return [this, alive, account, done = std::move(done), then = std::move(thenIfKept)](bool ok) {
        if (!alive.expired()) {
            --underWay_;
            if (ok)
                defaults_.remove(kRefusedKey);
            else
                defaults_.setString(kRefusedKey, account);
            if (ok && then) then();
            if (outcome_) outcome_();
        }
        if (done) done(ok);
    };
}

void SecretWrites::setValue(const QString &account, const QString &value, Done done,
                            std::function<void()> thenIfKept) {
    store_.setValue(account, value, tracked(account, std::move(done), std::move(thenIfKept)));
}

void SecretWrites::remove(const QString &account, Done done, std::function<void()> thenIfKept) {
    store_.remove(account, tracked(account, std::move(done), std::move(thenIfKept)));
}
