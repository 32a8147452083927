#pragma once

#include <QString>
#include <functional>
#include <optional>

// Where credentials live: the desktop's keyring, or a private file when there
// is none. Reads come from a copy that is loaded on demand: nothing is read
// (and no keyring library is loaded) until a reader asks with `whenReady`.
// Until the copy has loaded (`isReady`, a plain query that loads nothing), a
// reader must act as if it doesn't know the value yet. A write before the load
// asks for it and wins over what the load finds. Writes change the copy and
// reach the backend later; `done` tells whether the backend kept them (on
// failure the copy goes back).
class SecretStore {
public:
    using Done = std::function<void(bool ok)>;

    virtual ~SecretStore() = default;

    virtual bool isReady() const = 0;
    // The backend could not be read (a locked or unreachable keyring): nothing
    // is known to be absent, and the copy stays not ready. Each later
    // whenReady() may ask the backend again.
    virtual bool isLocked() const { return false; }
    // Starts the load (once) and calls `ready` when it has finished (at once
    // when it has); waiting readers are called in the order they asked.
    virtual void whenReady(std::function<void()> ready) = 0;
    virtual std::optional<QString> value(const QString &account) const = 0;
    virtual void setValue(const QString &account, const QString &value, Done done = {}) = 0;
    virtual void remove(const QString &account, Done done = {}) = 0;
    // Where the secrets are kept, in a few words for the user.
    virtual QString backendDescription() const = 0;
};
