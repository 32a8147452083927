/*
 * Passes writes and removals to the secret store with a callback wrapped around each, so that a
 * count of writes under way and a stored list of refused accounts stay current. Those two together
 * decide whether a write may go without the user asking. Old tokens found in the defaults go
 * through the same path one at a time: the outcome of one starts the step for the accounts still
 * left.
 */
#include "sync/secret_writes.h"

#include "platform/defaults/defaults_store.h"
#include "platform/secrets/secret_store.h"

namespace {

const QString kRefusedKey = QStringLiteral("secrets.refused");

}  // namespace

SecretWrites::SecretWrites(SecretStore &store, DefaultsStore &defaults) : store_(store), defaults_(defaults) {}

bool SecretWrites::mayWriteByItself() const { return underWay_ == 0 && refusedAccounts().isEmpty(); }

bool SecretWrites::refused(const QString &account) const { return refusedAccounts().contains(account); }

// The string form is tried first, since setRefused() stores a single account that way and two or
// more as a list.
QStringList SecretWrites::refusedAccounts() const {
    // One account as a string, as an older version kept its one refusal; more as a list.
    if (const auto one = defaults_.string(kRefusedKey).opt()) return {*one};
    return defaults_.stringList(kRefusedKey).valueOr({});
}

void SecretWrites::setRefused(const QString &account, bool refused) {
    QStringList accounts = refusedAccounts();
    if (refused == accounts.contains(account)) return;
    if (refused)
        accounts << account;
    else
        accounts.removeAll(account);
    if (accounts.isEmpty())
        defaults_.remove(kRefusedKey);
    else if (accounts.size() == 1)
        defaults_.setString(kRefusedKey, accounts.first());
    else
        defaults_.setStringList(kRefusedKey, accounts);
}

SecretWrites::Done SecretWrites::tracked(const QString &account, Done done, std::function<void()> thenIfKept) {
    ++underWay_;
    const std::weak_ptr<int> alive = alive_;
    // The count drops and the refusal is recorded before `then` and `done` run, because both may
    // call moveLegacy(), which looks at both. `done` runs even when this object is gone, so it has
    // to check for itself before touching it.
    return [this, alive, account, done = std::move(done), then = std::move(thenIfKept)](bool ok) {
        if (!alive.expired()) {
            --underWay_;
            setRefused(account, !ok);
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

void SecretWrites::moveLegacy(QStringList accounts) {
    bool refusedHere = false;
    while (!accounts.isEmpty()) {
        const QString account = accounts.takeFirst();
        const auto legacy = defaults_.string(account).opt();
        if (!legacy) continue;
        const QString token = legacy->trimmed();
        if (token.isEmpty() || !store_.value(account).value_or(QString()).trimmed().isEmpty()) {
            defaults_.remove(account);
            continue;
        }
        // With A, B and C to move and A refused, `done` comes back here with B and C: both are
        // marked refused without reaching the store, and outcome_ is told once after the loop.
        if (!refusedAccounts().isEmpty()) {
            // Not asked for after a refusal: read from the defaults meanwhile.
            refusedHere = refusedHere || !refused(account);
            setRefused(account, true);
            continue;
        }
        if (underWay_ > 0) continue;  // the user's own write goes alone; the next start moves this one
        const std::weak_ptr<int> alive = alive_;
        setValue(
            account, token,
            [this, alive, accounts](bool ok) {
                if (!ok && !alive.expired()) moveLegacy(accounts);
            },
            [this, account, accounts] {
                defaults_.remove(account);
                moveLegacy(accounts);
            });
        return;
    }
    if (refusedHere && outcome_) outcome_();
}
