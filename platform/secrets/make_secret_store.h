#pragma once

#include "platform/secrets/secret_store.h"

#include <QStringList>
#include <memory>

// The keyring when the session bus offers a Secret Service or KWallet, else a
// private file in `fallbackFolder`, said once on stderr. `accounts` are the
// entries loaded into the copy when it is first asked for; in the keyring, one
// missing under `service` is taken from `legacyService` when that is given.
std::unique_ptr<SecretStore> makeSecretStore(const QString &service, const QStringList &accounts,
                                             const QString &fallbackFolder, const QString &legacyService = {});

// The keyring entry of one data folder: its own service (see
// KeychainSecretStore::serviceFor), and for the real folder, not a sandbox,
// the entry `base` that every folder shared before, whose tokens it takes over.
struct KeyringEntry {
    QString service;
    QString takesOver;
};
KeyringEntry keyringEntryFor(const QString &base, const QString &dataFolder, bool sandboxed);

// Whether the session bus has a keyring service registered or activatable.
bool sessionBusHasKeyring();
