#include "platform/sounds/sound_names.h"

#include <QHash>

std::optional<QString> freedesktopEventFor(const QString &name) {
    // Chosen by character: a bright chime for the wheel opening and the
    // evening screens, a light attention sound for the wrap-up warning, the
    // shortest click for the wheel ticks, a "done" sound for the end of a
    // break, a soft notice for a landing, a low error for the focus guard.
    static const QHash<QString, QString> events = {
        {QStringLiteral("Glass"), QStringLiteral("bell")},
        {QStringLiteral("Ping"), QStringLiteral("message-new-instant")},
        {QStringLiteral("Tink"), QStringLiteral("audio-volume-change")},
        {QStringLiteral("Hero"), QStringLiteral("complete")},
        {QStringLiteral("Purr"), QStringLiteral("message")},
        {QStringLiteral("Funk"), QStringLiteral("dialog-error")},
    };
    const auto it = events.constFind(name);
    if (it == events.constEnd()) return std::nullopt;
    return *it;
}
