#include "app/desktop/house_selftest.h"

#include "engine/draw.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// The draw's pool does not depend on its random number; any value serves.
class Midpoint final : public RandomSource {
public:
    double unit() override { return 0.5; }
};

// A list of texts as ["a", "b"], quotes and backslashes escaped.
QString listText(const QStringList &items) {
    QStringList quoted;
    for (QString s : items) {
        s.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        quoted << u'"' + s + u'"';
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// Another member's claim on the room, as that member's installation writes it.
QString simulatedLink(const Activity &room) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("id"), QStringLiteral("kitchen-x"));
    q.addQueryItem(QStringLiteral("name"), room.name);
    q.addQueryItem(QStringLiteral("by"), QStringLiteral("selftest"));
    q.addQueryItem(QStringLiteral("who"), QStringLiteral("Tester"));
    q.addQueryItem(QStringLiteral("state"), QStringLiteral("claimed"));
    QUrl url;
    url.setScheme(QStringLiteral("wrenfield"));
    url.setHost(QStringLiteral("room"));
    url.setQuery(q);
    return QString::fromLatin1(url.toEncoded());
}

// Whether the draw at `now` offers the room, with the household's entries.
bool pooled(const Activity &room, const Catalog &catalog, const QList<Done> &history, const QDateTime &now,
            const QList<Done> &household, const Cal &cal) {
    Midpoint random;
    const Draw draw = Engine::draw(catalog, history, now, std::nullopt, true, household, {}, random, cal);
    return std::any_of(draw.pool.begin(), draw.pool.end(), [&](const Activity &a) { return a.id == room.id; });
}

}  // namespace

void houseSelfTest(Ding &ding, const Catalog &catalog, const QList<Done> &history, const QDateTime &now, const Cal &cal,
                   std::function<void(const QStringList &)> done) {
    CalStore &ek = ding.ek();
    QStringList lines;
    const auto home = ding.makeHomeCalendar();
    QString account = QStringLiteral("-");
    if (home)
        for (const CalSource &s : ek.sources())
            if (s.id == home->sourceId) account = s.title;
    lines << QStringLiteral("calendar: %1 on %2").arg(home ? home->title : QStringLiteral("nil"), account);
    const auto room = std::find_if(catalog.activities.begin(), catalog.activities.end(), &Engine::isRoom);
    if (!home || room == catalog.activities.end()) {
        done(lines);
        return;
    }

    CalEvent theirs;
    theirs.calendarId = home->id;
    theirs.title = QStringLiteral("selftest");
    theirs.start = now.addSecs(-300);
    theirs.end = now.addSecs(1200);
    theirs.url = simulatedLink(*room);
    QString error;
    if (!ek.saveEvent(theirs, &error)) lines << QStringLiteral("save failed: ") + error;

    const auto mine = ding.claimRoom(*room, now.addSecs(600), QStringLiteral("claimed"), std::nullopt);
    // The read back fetches what was saved: the store reads afresh, and answers
    // a request for access once it has read its folders (a large one on its
    // reader thread).
    ek.reset();
    ek.requestAccess(CalEntity::Events, [&ding, catalog, history, now, cal, room = *room, theirs, mine, lines,
                                         done = std::move(done)](bool) mutable {
        CalStore &ek = ding.ek();
        const HouseholdView view = ding.household(catalog);
        QStringList entries, live;
        for (const Done &d : view.entries) entries << d.id + u' ' + d.note.value_or(QString());
        for (const HouseholdLive &l : view.live) live << l.who + QStringLiteral(": ") + l.room;
        lines << QStringLiteral("read back: ") + listText(entries) + QStringLiteral(" live: ") + listText(live);

        // Where the draw leaves the room out at this hour anyway, the claim can't be seen to block it.
        const QString has = !pooled(room, catalog, history, now, {}, cal)
                                ? QStringLiteral("not checked, the draw leaves the room out at this hour")
                            : pooled(room, catalog, history, now, view.entries, cal) ? QStringLiteral("true")
                                                                                     : QStringLiteral("false");
        lines << QStringLiteral("expected room blocked: %1; draw pool has it: %2").arg(room.id, has);

        if (!theirs.id.isEmpty()) ek.removeEvent(theirs.id, nullptr);
        if (mine) ek.removeEvent(*mine, nullptr);
        lines << QStringLiteral("own claim id: %1 (skipped on read as mine)").arg(mine.value_or(QStringLiteral("nil")));
        done(lines);
    });
}
