#pragma once

#include "platform/secrets/secret_store.h"

#include <QStringList>
#include <memory>

// The keyring when the session bus offers a Secret Service or KWallet, else a
// private file in `fallbackFolder`, said once on stderr. `accounts` are the
// entries loaded into the copy when it is first asked for.
std::unique_ptr<SecretStore> makeSecretStore(const QString &service, const QStringList &accounts,
                                             const QString &fallbackFolder);

// Whether the session bus has a keyring service registered or activatable.
bool sessionBusHasKeyring();
