// The household members of the calendar bridge: the shared calendar, the room
// claims written to it, and the other members' room events read back from it.

#include "calendar/ding.h"
#include "calendar/household_link.h"
#include "calendar/household_rooms.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

const QColor kHomeColor = QColor::fromRgbF(0.95f, 0.62f, 0.25f, 1.0f);
const QString kDot = QStringLiteral(" \u00B7 ");
const QString kClaimed = QStringLiteral("claimed");
const QString kSpotless = QStringLiteral("spotless");
const QString kDone = QStringLiteral("done");
const QString kSkipped = QStringLiteral("skipped");
constexpr qint64 kLiveAfterEnd = 600;      // a claim stays live ten minutes past its end
constexpr qint64 kReadBack = 8 * 86400;    // the household's events of the last 8 days…
constexpr qint64 kReadAhead = 3 * 3600;    // …and the next 3 hours
constexpr qint64 kOwnerBack = 30 * 86400;  // choosing among several shared calendars
constexpr qint64 kOwnerAhead = 86400;

// The label of a mess rating in a settled title; none outside 0 to 3.
QString messLabel(qint64 mess) {
    switch (mess) {
        case 1:
            return QStringLiteral("✨ fine");
        case 2:
            return QStringLiteral("😐 meh");
        case 3:
            return QStringLiteral("🔥 rough");
        default:
            return QString();
    }
}

// A mess rating written by another member: an optional sign and digits whose
// value is 1, 2 or 3. Anything else (0, out of range, too long to be a
// number, not a number) is no rating.
std::optional<qint64> messOf(const std::optional<QString> &text) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!text || !integer.match(*text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 v = text->toLongLong(&ok);
    if (!ok || v < 1 || v > 3) return std::nullopt;
    return v;
}

// Events that can carry a room link; the others (the calendar may hold any)
// are neither copied out of the store nor parsed.
bool mayHoldLink(const CalEvent &e) {
    return e.url.startsWith(QLatin1String("wrenfield:")) || e.notes.contains(QLatin1String("wrenfield://"));
}

std::optional<QString> item(const QMap<QString, QString> &info, const QString &name) {
    const auto it = info.constFind(name);
    if (it == info.constEnd()) return std::nullopt;
    return *it;
}

}  // namespace

// ---------------------------------------------------------------- the shared calendar

std::optional<CalCollection> Ding::homeCalendar() {
    if (!calOK_) return std::nullopt;
    QList<CalCollection> candidates;
    for (const CalCollection &c : ek_.calendars(CalEntity::Events))
        if (c.title == homeTitle && !c.readOnly) candidates.append(c);
    if (candidates.size() <= 1) return candidates.isEmpty() ? std::nullopt : std::optional(candidates.first());
    // Of several, the one the other member writes to.
    const QDateTime now = clock_.now();
    const QString me = house_.me();
    const auto theirs = [&](const CalEvent &e) {
        const auto info = RoomLink::info(e);
        return info && item(*info, QStringLiteral("by")) != me;
    };
    for (const CalCollection &c : candidates)
        if (!ek_.events(now.addSecs(-kOwnerBack), now.addSecs(kOwnerAhead), {c.id}, theirs).isEmpty()) return c;
    return candidates.first();
}

std::optional<CalCollection> Ding::makeHomeCalendar() {
    if (auto home = homeCalendar()) return home;
    if (!calOK_) return std::nullopt;
    const auto breaks = eventCalendar();
    if (!breaks) return std::nullopt;
    for (const CalSource &s : ek_.sources())
        if (s.id == breaks->sourceId)
            return ek_.createCalendar(CalEntity::Events, homeTitle, kHomeColor, s.id, nullptr);
    return std::nullopt;
}

// ---------------------------------------------------------------- claims

std::optional<QString> Ding::claimRoom(const Activity &activity, const QDateTime &until, const QString &state,
                                       std::optional<qint64> mess) {
    if (!Engine::isRoom(activity)) return std::nullopt;
    const auto home = homeCalendar();
    if (!home) return std::nullopt;
    const QDateTime now = clock_.now();
    const auto link = RoomLink::make(activity, state, mess, {house_.me(), house_.name()});
    const QString linkText = link ? RoomLink::text(*link) : QString();
    CalEvent e;
    e.calendarId = home->id;
    e.title = state == kSpotless ? QStringLiteral("✨ ") + activity.name + QStringLiteral(" found it spotless")
                                 : activity.emoji + u' ' + activity.name;
    e.start = now;
    e.end = std::max(until, now.addSecs(60));
    e.availability = Availability::Free;
    e.url = linkText;
    e.notes = activity.how + QStringLiteral("\n\n") + linkText;
    if (!ek_.saveEvent(e, nullptr) || e.id.isEmpty()) return std::nullopt;
    return e.id;
}

void Ding::settleRoom(const std::optional<QString> &claimId, const Activity &activity, bool didIt,
                      std::optional<qint64> mess) {
    if (!claimId) return;
    auto e = ek_.event(*claimId);
    if (!e) return;
    const QString who = house_.name();
    const auto link = RoomLink::make(activity, didIt ? kDone : kSkipped, mess, {house_.me(), who});
    const QString linkText = link ? RoomLink::text(*link) : QString();
    e->url = linkText;
    e->notes = activity.how + QStringLiteral("\n\n") + linkText;
    if (!didIt)
        e->title = QStringLiteral("↩\uFE0E ") + activity.name + kDot + who + QStringLiteral(" didn't get to it");
    else if (mess)
        e->title = activity.emoji + u' ' + activity.name + kDot + who + kDot + messLabel(*mess);
    const QDateTime now = clock_.now();
    if (e->end > now) e->end = std::max(now, e->start.addSecs(60));
    ek_.saveEvent(*e, nullptr);
}

// ---------------------------------------------------------------- reading the household

HouseholdView Ding::household(const Catalog &catalog) {
    const auto home = homeCalendar();
    if (!home) return {};
    const QDateTime now = clock_.now();
    QList<Activity> rooms;
    for (const Activity &a : catalog.activities)
        if (Engine::isRoom(a)) rooms.append(a);
    const RoomMatcher matcher(rooms);
    const QString me = house_.me();

    HouseholdView view;
    for (const CalEvent &e : ek_.events(now.addSecs(-kReadBack), now.addSecs(kReadAhead), {home->id}, mayHoldLink)) {
        const auto info = RoomLink::info(e);
        if (!info) continue;
        if (item(*info, QStringLiteral("by")) == me) continue;  // this member's own
        const auto id = item(*info, QStringLiteral("id"));
        if (!id) continue;
        const QString state = item(*info, QStringLiteral("state")).value_or(kClaimed);
        if (state == kSkipped) continue;
        const auto name = item(*info, QStringLiteral("name"));
        const auto room = matcher.match(*id, name.value_or(QString()));
        if (!room) continue;

        const bool live = state == kClaimed && e.start <= now && e.end.addSecs(kLiveAfterEnd) > now;
        if (live)
            view.live.append(HouseholdLive{item(*info, QStringLiteral("who")).value_or(QStringLiteral("Someone")),
                                           name.value_or(room->name)});
        Done d;
        d.id = room->id;
        d.category = room->category;
        d.at = e.start;
        if (state == kDone || state == kSpotless) d.completed = true;
        d.note = live ? Done::NoteLive : Done::NoteHousehold;
        // An end before the start (another client, a hand edit) gives no minutes.
        if (state == kDone && e.end >= e.start) d.mins = double(e.start.msecsTo(e.end)) / 60000.0;
        d.mess = state == kSpotless ? std::optional<qint64>(1) : messOf(item(*info, QStringLiteral("mess")));
        view.entries.append(d);
    }
    return view;
}
