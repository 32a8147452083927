#pragma once

// A tray host on a session bus of the test's own: the status-notifier watcher
// every SNI tray runs, which the program's status item registers with, and
// the reading and choosing of the item's menu over D-Bus
// (com.canonical.dbusmenu), as a tray does without ever announcing that it
// opens the menu.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class MenuHost : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocol)
public:
    bool hostRegistered() const { return true; }
    QStringList items() const { return items_; }
    int protocol() const { return 0; }
    QStringList items_;

    // Stands this host up on `c`; false when the bus refused it.
    bool serve(QDBusConnection &c) {
        return c.registerObject("/StatusNotifierWatcher", this,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
               c.registerService("org.kde.StatusNotifierWatcher");
    }
public slots:
    void RegisterStatusNotifierItem(const QString &service) { items_ << service; }
    void RegisterStatusNotifierHost(const QString &) {}
};

// One node of a dbusmenu layout.
struct MenuNode {
    int id = 0;
    QVariantMap props;
    QList<MenuNode> children;

    QString label() const { return props.value("label").toString(); }
    // The first node under this one (itself included) with that label.
    const MenuNode *find(const QString &text) const {
        if (label() == text) return this;
        for (const MenuNode &c : children)
            if (const MenuNode *hit = c.find(text)) return hit;
        return nullptr;
    }
};

inline MenuNode readMenuNode(const QDBusArgument &arg) {
    MenuNode n;
    arg.beginStructure();
    arg >> n.id >> n.props;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant v;
        arg >> v;
        n.children << readMenuNode(v.variant().value<QDBusArgument>());
    }
    arg.endArray();
    arg.endStructure();
    return n;
}

inline QVariant itemProperty(QDBusConnection &c, const QString &service, const QString &name) {
    auto m = QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
    m << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage r = c.call(m, QDBus::Block, 3000);
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return {};
    return r.arguments().first().value<QDBusVariant>().variant();
}

// The whole menu as the host reads it.
inline std::optional<MenuNode> menuLayout(QDBusConnection &c, const QString &service, const QString &path) {
    auto m = QDBusMessage::createMethodCall(service, path, "com.canonical.dbusmenu", "GetLayout");
    m << 0 << -1 << QStringList();
    const QDBusMessage r = c.call(m, QDBus::Block, 3000);
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().size() < 2) return std::nullopt;
    return readMenuNode(r.arguments().at(1).value<QDBusArgument>());
}

// The host chooses the entry (a click).
inline void chooseMenuEntry(QDBusConnection &c, const QString &service, const QString &path, const MenuNode &entry) {
    auto click = QDBusMessage::createMethodCall(service, path, "com.canonical.dbusmenu", "Event");
    click << entry.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
    c.call(click, QDBus::Block, 3000);
}
