#pragma once

#include "platform/secrets/secret_store.h"

#include <QHash>
#include <QList>

// Secrets in memory, for tests: loaded at once unless told to wait (then the
// load finishes on becomeReady()), a count of the asks for the load, a
// backend that can be told to refuse writes or to hold them until
// answerWrites() (as a keyring's prompt waits for the user), and one that is
// locked until becomeReady() (each ask while locked counted as a retry).
class MemorySecretStore final : public SecretStore {
public:
    explicit MemorySecretStore(bool ready = true) : ready_(ready) {}

    bool isReady() const override { return ready_; }
    bool isLocked() const override { return locked_; }
    void whenReady(std::function<void()> ready) override {
        if (ready_) {
            if (ready) ready();
            return;
        }
        ++loadAsks;
        waiting_.append(std::move(ready));
    }
    // Not loaded, and locked: nothing can be read until becomeReady().
    void lock() {
        ready_ = false;
        locked_ = true;
    }
    std::optional<QString> value(const QString &account) const override {
        const auto it = values.constFind(account);
        if (it == values.cend()) return std::nullopt;
        return *it;
    }
    void setValue(const QString &account, const QString &value, Done done = {}) override {
        whenReady([this, account, value, done] {
            ++writes;
            answer([this, account, value, done] {
                if (!refuseWrites) values.insert(account, value);
                if (done) done(!refuseWrites);
            });
        });
    }
    void remove(const QString &account, Done done = {}) override {
        whenReady([this, account, done] {
            ++writes;
            answer([this, account, done] {
                if (!refuseWrites) values.remove(account);
                if (done) done(!refuseWrites);
            });
        });
    }
    // Answers the held writes, in order (refused or kept as `refuseWrites` says then).
    void answerWrites() {
        const auto held = std::move(held_);
        held_.clear();
        for (const auto &f : held) f();
    }
    QString backendDescription() const override { return QStringLiteral("memory"); }

    // Finishes the load: every waiting reader is called, in order.
    void becomeReady() {
        ready_ = true;
        locked_ = false;
        const auto waiting = std::move(waiting_);
        waiting_.clear();
        for (const auto &f : waiting)
            if (f) f();
    }

    QHash<QString, QString> values;  // what the backend holds
    bool refuseWrites = false;
    bool holdWrites = false;  // writes are answered on answerWrites()
    int writes = 0;
    int loadAsks = 0;  // readers and writers that waited for the load (each asks for it)

private:
    void answer(std::function<void()> f) {
        if (holdWrites)
            held_.append(std::move(f));
        else
            f();
    }

    bool ready_;
    QList<std::function<void()>> held_;
    bool locked_ = false;
    QList<std::function<void()>> waiting_;
};
