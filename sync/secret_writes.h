#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DefaultsStore;
class SecretStore;

// The relay client's writes to the secret store, and what it remembers of
// them: whether one is under way, and for each account whether its last write
// was one the store would not keep (the user cancelled the keyring's prompt,
// or the store could not write). Those refusals are kept in the defaults store
// under "secrets.refused" (the accounts' names; they are no secrets), each
// until a later write of its own account is kept, so they outlive a restart.
// While a write is under way or any refusal stands, nothing writes by itself:
// only what the user asks for goes to the store, so one action brings at most
// one prompt and a cancelled one is not asked again until the user acts.
class SecretWrites {
public:
    using Done = std::function<void(bool ok)>;

    SecretWrites(SecretStore &store, DefaultsStore &defaults);

    // Told after each write's outcome (a refusal may have changed).
    void setOnOutcome(std::function<void()> outcome) { outcome_ = std::move(outcome); }

    // `done` is told the outcome; `thenIfKept` runs after a kept write, while
    // this record is still there (a next step of the same action).
    void setValue(const QString &account, const QString &value, Done done = {},
                  std::function<void()> thenIfKept = {});
    void remove(const QString &account, Done done = {}, std::function<void()> thenIfKept = {});

    // Moves the tokens an older version left in the defaults store (each under
    // its account's name) into the store, in the order given, as one step of
    // the program's own: a blank one, or one whose account the store holds a
    // token for already, is dropped; the others are written one after the
    // other, each defaults copy going once the store has kept it. After a
    // refusal (this step's, or one standing from before) the tokens left are
    // not asked for: they stay in the defaults, each refused with it, until
    // the user acts for its account. The store must have loaded.
    void moveLegacy(QStringList accounts);

    // Whether a write nobody asked for may go now: none is under way and no refusal stands.
    bool mayWriteByItself() const;
    // Whether the store would not keep this account's last write, while that stands.
    bool refused(const QString &account) const;

private:
    Done tracked(const QString &account, Done done, std::function<void()> thenIfKept);
    QStringList refusedAccounts() const;
    void setRefused(const QString &account, bool refused);

    SecretStore &store_;
    DefaultsStore &defaults_;
    std::function<void()> outcome_;
    int underWay_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // outcomes after this record is gone change nothing
};
