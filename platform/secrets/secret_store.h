#pragma once

#include <QString>
#include <functional>
#include <optional>

// Where credentials live: the desktop's keyring, or a private file when there
// is none. Reads come from a copy loaded at start; until that copy has loaded
// (`isReady`), a reader must act as if it doesn't know the value yet.
// Writes change the copy at once and reach the backend later; `done` tells
// whether the backend kept them (on failure the copy goes back).
class SecretStore {
public:
    using Done = std::function<void(bool ok)>;

    virtual ~SecretStore() = default;

    virtual bool isReady() const = 0;
    // Calls `ready` once the copy has loaded (at once when it has).
    virtual void whenReady(std::function<void()> ready) = 0;
    virtual std::optional<QString> value(const QString &account) const = 0;
    virtual void setValue(const QString &account, const QString &value, Done done = {}) = 0;
    virtual void remove(const QString &account, Done done = {}) = 0;
    // Where the secrets are kept, in a few words for the user.
    virtual QString backendDescription() const = 0;
};
