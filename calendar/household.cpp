/*
 * Keeps this member's identity in the preferences store and supplies fallbacks while it is
 * missing. Reading the identifier can write: a missing or empty one is made and stored, so later
 * reads return the same value. A fallback name is worked out again on each read and not stored.
 * Room matching and the room list are static and touch no preferences.
 */
#include "calendar/household.h"

#include "calendar/household_rooms.h"

#include <QUuid>
#include <pwd.h>
#include <unistd.h>

namespace {
const QString kMe = QStringLiteral("houseMe");
const QString kName = QStringLiteral("houseName");
}  // namespace

QString Household::systemFullName() {
    const passwd *pw = ::getpwuid(::getuid());
    if (!pw || !pw->pw_gecos) return {};
    const QString gecos = QString::fromLocal8Bit(pw->pw_gecos);
    return gecos.section(u',', 0, 0);
}

Household::Household(DefaultsStore &prefs, std::function<QString()> fullName)
    : prefs_(prefs), fullName_(std::move(fullName)) {}

QString Household::me() const {
    if (const auto stored = prefs_.string(kMe); stored.found() && !stored.value.isEmpty()) return stored.value;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    prefs_.setString(kMe, made);
    return made;
}

QString Household::name() const {
    if (const auto stored = prefs_.string(kName); stored.found() && !stored.value.isEmpty()) return stored.value;
    const QString full = fullName_ ? fullName_() : QString();
    // "Ada Lovelace" gives "Ada"; a full name that begins with a blank has an empty first section,
    // so the result is "Me".
    const QString first = full.section(u' ', 0, 0);
    if (!first.isEmpty()) return first;
    return QStringLiteral("Me");
}

void Household::setName(const QString &name) { prefs_.setString(kName, name); }

std::optional<Activity> Household::match(const QString &id, const QString &name, const QList<Activity> &rooms) {
    // The word index is built for this one call; to match many events against the same rooms, keep
    // one RoomMatcher instead.
    return RoomMatcher(rooms).match(id, name);
}

QString Household::roomList(const Catalog &catalog) {
    QStringList lines;
    for (const Activity &a : catalog.activities)
        if (Engine::isRoom(a)) lines << QStringLiteral("- ") + a.id + QStringLiteral(": ") + a.emoji + u' ' + a.name;
    return QStringLiteral(
               "Our household's Wrenfield rooms (reuse these exact ids for the same rooms, so our spinners can "
               "split the cleaning):\n") +
           lines.join(u'\n');
}
