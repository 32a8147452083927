/*
 * Chooses where secrets are kept by looking at the session bus once, when the store is made.
 * sessionBusHasKeyring() only compares service names and opens no keyring, so a locked one still
 * counts as present and doesn't lead to the file.
 */
#include "platform/secrets/make_secret_store.h"

#include "platform/secrets/file_secret_store.h"
#include "platform/secrets/keychain_secret_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <cstdio>

bool sessionBusHasKeyring() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QStringList wanted{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                             QStringLiteral("org.kde.kwalletd5")};
    // Activatable names count as well, because the bus starts such a service when it is first
    // called. A list that can't be fetched adds nothing, and the other still decides.
    QStringList names;
    const QDBusReply<QStringList> registered = bus.interface()->registeredServiceNames();
    if (registered.isValid()) names << registered.value();
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    if (activatable.isValid()) names << activatable.value();
    for (const QString &w : wanted)
        if (names.contains(w)) return true;
    return false;
}

KeyringEntry keyringEntryFor(const QString &base, const QString &dataFolder, bool sandboxed) {
    // For a sandbox the old entry is empty, which as `legacyService` makes KeychainSecretStore
    // skip the takeover and leave the shared tokens in place.
    return {KeychainSecretStore::serviceFor(base, dataFolder), sandboxed ? QString() : base};
}

std::unique_ptr<SecretStore> makeSecretStore(const QString &service, const QStringList &accounts,
                                             const QString &fallbackFolder, const QString &legacyService) {
    if (sessionBusHasKeyring()) return std::make_unique<KeychainSecretStore>(service, accounts, legacyService);
    auto store = std::make_unique<FileSecretStore>(fallbackFolder);
    std::fprintf(stderr, "wrenfield: no keyring on the session bus: secrets are kept in %s\n",
                 qPrintable(store->backendDescription()));
    return store;
}
