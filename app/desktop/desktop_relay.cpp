#include "app/desktop/desktop_relay.h"

#include "records/dunlo_folder.h"
#include "platform/secrets/make_secret_store.h"
#include "sync/dispatch_sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The client with the secret store it reads, which must outlive it.
struct DesktopRelay {
    std::unique_ptr<SecretStore> secrets;
    std::unique_ptr<DispatchSync> sync;
};

}  // namespace

std::shared_ptr<RelayClient> makeDesktopRelay(const QString &appDir, const QString &defaultsPath,
                                              DefaultsStore &defaults, const Clock &clock, bool sandboxed,
                                              const std::function<void(DispatchSync &, SecretStore &)> &made) {
    auto relay = std::make_shared<DesktopRelay>();
    // One keyring entry per data folder, as the file beside the defaults is:
    // no sandbox reads another's tokens. The real folder takes its tokens
    // from the entry all folders once shared; a sandbox starts without any.
    const KeyringEntry entry = keyringEntryFor(QStringLiteral("com.kestiv.wrenfield"), appDir, sandboxed);
    const QString secretsFolder = QDir(QFileInfo(defaultsPath).absolutePath()).filePath(QStringLiteral("secrets"));
    relay->secrets = makeSecretStore(entry.service,
                                     {RelayCredentialResolver::tokenAccount(), RelayCredentialResolver::hostAccount(),
                                      DispatchSync::byoaiTokenAccount()},
                                     secretsFolder, entry.takesOver);

    DispatchSyncSetup setup;
    setup.dir = appDir;
    setup.defaults = &defaults;
    setup.secrets = relay->secrets.get();
    setup.clock = &clock;
    setup.deploy = RelayCredentialRules::readDeployFile(
        RelayCredentialRules::deployFileFor(QCoreApplication::applicationDirPath()));
    const auto dunlo = resolveDunloDir(!sandboxed, std::nullopt, QDir::homePath());
    setup.allowDunloDB = dunlo.has_value();
    if (dunlo) setup.dunloDBPath = QDir(*dunlo).filePath(QStringLiteral("dunlo.db"));
    relay->sync = std::make_unique<DispatchSync>(setup);
    if (made) made(*relay->sync, *relay->secrets);
    RelayClient *client = relay->sync.get();
    return std::shared_ptr<RelayClient>(relay, client);
}
