#pragma once

#include <QString>
#include <functional>
#include <memory>

class DefaultsStore;
class SecretStore;

// The relay client's writes to the secret store, and what it remembers of
// them: whether one is under way, and the last one the store would not keep
// (the user cancelled the keyring's prompt, or the store could not write).
// That refusal is kept in the defaults store under "secrets.refused" (the
// account's name; it is no secret) until a later write is kept, so it
// outlives a restart. While a write is under way or a refusal stands, nothing
// writes by itself: only what the user asks for goes to the store, so one
// action brings at most one prompt and a cancelled one is not asked again
// until the user acts.
class SecretWrites {
public:
    using Done = std::function<void(bool ok)>;

    SecretWrites(SecretStore &store, DefaultsStore &defaults);

    // Told after each write's outcome (the refusal may have changed).
    void setOnOutcome(std::function<void()> outcome) { outcome_ = std::move(outcome); }

    // `done` is told the outcome; `thenIfKept` runs after a kept write, while
    // this record is still there (a next step of the same action).
    void setValue(const QString &account, const QString &value, Done done = {},
                  std::function<void()> thenIfKept = {});
    void remove(const QString &account, Done done = {}, std::function<void()> thenIfKept = {});

    // Whether a write nobody asked for may go now: none is under way and no refusal stands.
    bool mayWriteByItself() const;
    // The account whose write the store last refused, while that stands; empty otherwise.
    QString refused() const;

private:
    Done tracked(const QString &account, Done done, std::function<void()> thenIfKept);

    SecretStore &store_;
    DefaultsStore &defaults_;
    std::function<void()> outcome_;
    int underWay_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // outcomes after this record is gone change nothing
};
