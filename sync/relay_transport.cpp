#include "sync/relay_transport.h"

#include "platform/core/library_symbol.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QTimer>

namespace {

struct NetworkModule {
    MakeRelayHttp make = nullptr;
    QString problem;  // why there is none
};

const NetworkModule &networkModule() {
    static const NetworkModule module = [] {
        QStringList dirs;
        const QString fromEnvironment = qEnvironmentVariable("WRENFIELD_MODULE_DIR");
        if (!fromEnvironment.isEmpty()) dirs << fromEnvironment;
        if (QCoreApplication::instance())
            dirs << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../lib/wrenfield"));
        NetworkModule m;
        QStringList tried;
        for (const QString &dir : std::as_const(dirs)) {
            const QString file = QDir::cleanPath(QDir(dir).filePath(QStringLiteral("wrenfield-net.so")));
            tried << file;
            auto *lib = new QLibrary(file);  // kept loaded for the rest of the run
            if (resolveSymbol(*lib, m.make, kMakeRelayHttpSymbol)) return m;
            tried.last() += QStringLiteral(" (") + lib->errorString() + QLatin1Char(')');
            delete lib;
        }
        m.problem = QStringLiteral("The network module could not be loaded: ") +
                    (tried.isEmpty() ? QStringLiteral("no place to look for it") : tried.join(QStringLiteral(", ")));
        qWarning("%s", qPrintable(m.problem));
        return m;
    }();
    return module;
}

}  // namespace

RelayTransport::RelayTransport(const Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {}

RelayTransport::~RelayTransport() = default;

void RelayTransport::send(const QByteArray &verb, const RelayRequest &request, const QByteArray &body,
                          const Limits &limits, std::function<void(const RelayReply &)> done) {
    if (!http_) {
        const NetworkModule &module = networkModule();
        if (!module.make) {
            RelayReply failed;
            failed.transportError = true;
            failed.errorText = module.problem;
            QTimer::singleShot(0, this, [done = std::move(done), failed] {
                if (done) done(failed);
            });
            return;
        }
        http_.reset(module.make(clock_));
    }
    http_->send(verb, request, body, limits, std::move(done));
}
