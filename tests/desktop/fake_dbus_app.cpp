// A D-Bus activated application, as the session bus starts it from a service
// file: it takes its name on the bus that started it, answers the freedesktop
// Application interface's Open on the object path of its name, writes the URIs
// it was asked to open to FILE, and ends. With "silent" it writes them and
// never answers (ending only at its own time limit).
//   fake_dbus_app NAME FILE [silent]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

class Application : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    Application(QString file, bool silent) : file_(std::move(file)), silent_(silent) {}

public slots:
    void Activate(const QVariantMap &) {}
    void Open(const QStringList &uris, const QVariantMap &) {
        QFile f(file_ + QStringLiteral(".tmp"));
        if (f.open(QIODevice::WriteOnly)) f.write(uris.join(QLatin1Char('\n')).toUtf8() + '\n');
        f.close();
        f.rename(file_);
        if (silent_) {
            setDelayedReply(true);  // and none comes
            return;
        }
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);  // after the reply
    }

private:
    QString file_;
    bool silent_;
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3 && !(argc == 4 && QByteArray(argv[3]) == "silent")) return 2;
    const QString name = QString::fromLocal8Bit(argv[1]);
    // The bus that started it (the session bus the launch asked).
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_STARTER_ADDRESS")),
                                                        QStringLiteral("starter"));
    Application application(QString::fromLocal8Bit(argv[2]), argc == 4);
    const QString path = QLatin1Char('/') + QString(name).replace(QLatin1Char('.'), QLatin1Char('/'));
    if (!bus.registerObject(path, &application, QDBusConnection::ExportAllSlots) || !bus.registerService(name)) {
        std::fprintf(stderr, "fake_dbus_app: can't serve %s\n", argv[1]);
        return 1;
    }
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);  // never outlives a test
    return QCoreApplication::exec();
}

#include "fake_dbus_app.moc"
