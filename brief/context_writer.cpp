/*
 * Turns the state of the day into the JSON object the brief is written from. gather() reads the
 * model and must run where the model may be read; it leaves its results in Parts. make() works
 * from those Parts and the past briefs' files alone, which is what lets it run on another thread,
 * and text() turns its result into bytes. The names of oversized briefs travel back in Made for
 * sayTooLarge(), which keeps the record of those already reported.
 */
#include "brief/context_writer.h"

#include "brief/ago.h"
#include "brief/picks.h"
#include "engine/clock_text.h"
#include "engine/day_lock.h"
#include "engine/starter.h"
#include "engine/sun.h"
#include "model/file_limits.h"
#include "platform/defaults/bounded_read.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>

namespace {

// Halves away from zero.
qint64 whole(double v) { return qint64(std::llround(v)); }

// A missing value becomes JSON null, so that an unmeasured time is not mistaken for 0 minutes.
QJsonValue wholeOrNull(const std::optional<double> &v) { return v ? QJsonValue(whole(*v)) : QJsonValue(); }

// The skip flag is tested first and wins over `completed`. A break with no recorded outcome is
// "unknown" rather than "didn't".
QString result(const Done &d) {
    if (d.skipped.value_or(false)) return QStringLiteral("already done");
    if (!d.completed) return QStringLiteral("unknown");
    return *d.completed ? QStringLiteral("did it") : QStringLiteral("didn't");
}

}  // namespace

ContextWriter::ContextWriter(const Brain &brain, std::function<QString()> householdName, QLocale locale)
    : brain_(brain), householdName_(std::move(householdName)), locale_(std::move(locale)) {}

QString ContextWriter::path() const { return QDir(brain_.dir()).filePath(QStringLiteral("context.json")); }

QString ContextWriter::messLabel(const std::optional<qint64> &mess) {
    if (!mess) return {};
    switch (*mess) {
        case 1:
            return QStringLiteral("fine");
        case 2:
            return QStringLiteral("meh");
        case 3:
            return QStringLiteral("rough");
        default:
            return {};
    }
}

// The moment is converted with the model's calendar first, so the text follows that calendar's
// local time and not the zone the QDateTime carries.
QString ContextWriter::shortTime(const QDateTime &t) const {
    return shortClockTime(brain_.cal().local(t).time(), locale_);
}

// An id that the catalog does not hold is returned as it is, so old history entries still get a
// name.
QString ContextWriter::activityTitle(const Catalog &catalog, const QString &id) const {
    for (const Activity &a : catalog.activities)
        if (a.id == id) return a.title();
    return id;
}

// One entry per break of the day, in history order. Yesterday's entries leave
// out the mess rating and the minutes: the AI needs only what happened.
QJsonArray ContextWriter::log(const Catalog &catalog, const QDate &day, bool today) const {
    QJsonArray out;
    for (const Done &d : brain_.history()) {
        // Compared as a date of the model's calendar, so a break shortly before local midnight
        // belongs to the day that is ending.
        if (brain_.cal().date(d.at) != day) continue;
        QJsonObject o;
        o.insert(QStringLiteral("activity"), activityTitle(catalog, d.id));
        if (today) {
            o.insert(QStringLiteral("mess"), messLabel(d.mess));
            // The minutes are written as text, and an empty text stands for a time that was not
            // recorded.
            o.insert(QStringLiteral("mins"), d.mins ? QString::number(whole(*d.mins)) : QString());
        }
        o.insert(QStringLiteral("note"), d.note.value_or(QString()));
        o.insert(QStringLiteral("result"), result(d));
        o.insert(QStringLiteral("time"), shortTime(d.at));
        out.append(o);
    }
    return out;
}

QJsonArray ContextWriter::house(const QDateTime &now) const {
    QJsonArray out;
    for (const Brain::RoomStat &s : brain_.houseStats()) {
        QJsonObject o;
        o.insert(QStringLiteral("avgMinutes"), wholeOrNull(s.avgMins));
        o.insert(QStringLiteral("firstMinutes"), wholeOrNull(s.firstMins));
        o.insert(QStringLiteral("lastDone"),
                 s.lastDone ? agoText(s.lastDone, now, brain_.cal()) : QStringLiteral("never"));
        // An absent rating is spelled out here, while the logs leave it as an empty text.
        o.insert(QStringLiteral("lastMess"), s.mess ? messLabel(s.mess) : QStringLiteral("not rated"));
        o.insert(QStringLiteral("latestMinutes"), wholeOrNull(s.lastMins));
        o.insert(QStringLiteral("room"), s.title);
        o.insert(QStringLiteral("roughTimes"), s.roughCount);
        o.insert(QStringLiteral("timesDone"), s.times);
        out.append(o);
    }
    return out;
}

// The other member's room visits: the live claims ("being cleaned right now")
// and the rooms they cleaned. A settled visit that was not done is left out.
QJsonArray ContextWriter::household(const Catalog &catalog, const QDateTime &now) const {
    QJsonArray out;
    for (const Done &d : brain_.household()) {
        const QString note = d.note.value_or(QString());
        // A settled visit with no recorded outcome is left out like one marked not done, because
        // an empty optional also differs from true. Live claims pass whatever their `completed`
        // holds.
        if (note == Done::NoteHousehold && d.completed != true) continue;
        QJsonObject o;
        o.insert(QStringLiteral("mess"), messLabel(d.mess));
        o.insert(QStringLiteral("room"), activityTitle(catalog, d.id));
        o.insert(QStringLiteral("state"),
                 note == Done::NoteLive ? QStringLiteral("being cleaned right now") : QStringLiteral("cleaned"));
        o.insert(QStringLiteral("when"), shortTime(d.at) + QLatin1Char(' ') + agoText(d.at, now, brain_.cal()));
        out.append(o);
    }
    return out;
}

// Today's time at the computer, from the work sessions (an open one up to
// now): a session counts as "ran long" from one whole minute over its plan,
// and only the minutes over the plan count as extra.
QJsonObject ContextWriter::computer(const QDateTime &now) const {
    const QList<WorkSession> sessions = brain_.workToday();
    double minutes = 0, extra = 0;
    qint64 ranLong = 0;
    QJsonArray lines;
    for (const WorkSession &s : sessions) {
        const double mins = s.mins(now);
        minutes += mins;
        // Each session is clamped by itself, so one that ended early does not offset another that
        // ran over. With 50 minutes planned, 50.6 adds 0.6 here but does not count as ran long; 51
        // does.
        extra += qMax(0.0, mins - s.planned);
        if (mins - s.planned >= 1) ++ranLong;
        // The minutes worked are rounded but the plan is cut to whole minutes: 49.6 of each reads
        // "50 min, planned 49". An open session shows `now` as its end.
        lines.append(shortTime(s.start) + QChar(0x2013) + shortTime(s.end.value_or(now)) + QStringLiteral(" (") +
                     QString::number(whole(mins)) + QStringLiteral(" min, planned ") +
                     QString::number(qint64(std::trunc(s.planned))) + QLatin1Char(')'));
    }
    QJsonObject o;
    o.insert(QStringLiteral("blocks"), qint64(sessions.size()));
    // The sums are rounded once, at the end: two sessions 0.6 over their plans give 1 extra
    // minute, not 2.
    o.insert(QStringLiteral("extraMinutes"), whole(extra));
    o.insert(QStringLiteral("minutes"), whole(minutes));
    o.insert(QStringLiteral("ranLong"), ranLong);
    o.insert(QStringLiteral("sessions"), lines);
    return o;
}

// The last seven days (not the calendar week), done breaks only: each outdoor
// break counts as one break length outside, against a goal of two hours; the
// full workdays are the calendar week's, against the daily capacity.
QJsonObject ContextWriter::week(const QDateTime &now) const {
    // Seven times 24 hours in seconds, counted back from this moment. A break exactly on that
    // boundary is outside, since the test below is strict.
    const QDateTime from = now.addSecs(-604800);
    qint64 outdoors = 0, workouts = 0;
    for (const Done &d : brain_.history()) {
        if (!(d.at > from) || d.completed != true) continue;
        if (d.category == QLatin1String("outdoors")) ++outdoors;
        if (d.id == QLatin1String("workout")) ++workouts;
    }
    const Engine::FullDays full =
        Engine::fullDaysThisWeek(brain_.history(), now, int(brain_.cap()), brain_.workdays(), brain_.cal());
    QJsonObject o;
    o.insert(QStringLiteral("dailyCapacityBlocks"), brain_.cap());
    o.insert(QStringLiteral("fullWorkdays"),
             QString::number(full.full) + QLatin1Char('/') + QString::number(full.workdays));
    // Uses the configured break length, not the minutes recorded with the break: three outdoor
    // breaks at 10 minutes give 30.
    o.insert(QStringLiteral("minutesOutside"), outdoors * brain_.breakMin());
    o.insert(QStringLiteral("outsideGoal"), 120);
    o.insert(QStringLiteral("workoutsDone"), workouts);
    return o;
}

// Static, like make() which calls it, so that it cannot reach the model from a worker thread.
QJsonArray ContextWriter::events(const QList<DayEvent> &day) {
    QJsonArray out;
    for (const DayEvent &e : day) {
        QJsonObject o;
        o.insert(QStringLiteral("calendar"), e.calendar);
        o.insert(QStringLiteral("mine"), e.mine);
        o.insert(QStringLiteral("title"), e.title);
        o.insert(QStringLiteral("when"), e.when);
        out.append(o);
    }
    return out;
}

// What make() adds: the picks of the past briefs, read from their files.
ContextWriter::Made ContextWriter::make(Parts parts) {
    Made made;
    // Past briefs are read from disk here, not in gather(), which keeps that reading off the main
    // thread when make() runs elsewhere. The names of those too large are collected in
    // `made.tooLarge`.
    const QMap<QString, QStringList> picks = Brief::alreadyUsed(parts.dir, 45, parts.now, parts.cal, &made.tooLarge);
    QJsonObject used;
    for (auto it = picks.begin(); it != picks.end(); ++it)
        used.insert(it.key(), QJsonArray::fromStringList(it.value()));
    // The gathered members are moved in before the additions; assigning them later would wipe out
    // what was inserted.
    made.object = std::move(parts.members);
    made.object.insert(QStringLiteral("alreadyUsed"), used);
    made.object.insert(QStringLiteral("eventsToday"), events(parts.today));
    made.object.insert(QStringLiteral("eventsTomorrow"), events(parts.tomorrow));
    return made;
}

QByteArray ContextWriter::text(const Made &made) { return QJsonDocument(made.object).toJson(QJsonDocument::Indented); }

// The set lasts as long as this object, so a brief is reported once however often the context is
// made. It is mutable because the method is const, and it has no lock, so calls must stay on one
// thread.
void ContextWriter::sayTooLarge(const QStringList &names) const {
    for (const QString &name : names)
        if (!saidTooLarge_.contains(name)) {
            saidTooLarge_.insert(name);
            std::fprintf(stderr, "wrenfield: %s is %s, more than a brief holds: its picks are left out of %s\n",
                         qPrintable(name), qPrintable(BoundedRead::tooLargeReason(FileLimits::briefBytes)),
                         qPrintable(QFileInfo(path()).fileName()));
        }
}

ContextWriter::Parts ContextWriter::gather(const QDateTime &now) const {
    const Cal &cal = brain_.cal();
    const Catalog catalog = brain_.catalog();
    const QDateTime midnight = cal.startOfDay(now);
    const Engine::SunTimes sun = Engine::sunOnHouse(now, catalog, cal);
    // One day on in elapsed seconds, enough to ask for the next day's sun.
    const Engine::SunTimes sunTomorrow = Engine::sunOnHouse(now.addSecs(86400), catalog, cal);
    const QDate today = cal.date(now);
    const DefaultsStore &d = brain_.d();

    // The name: "personName" when the setup stored one, else the household
    // member's name. The sun's times are clock times of today (tomorrow's
    // rise too) counted from local midnight.
    const auto personName = d.string(QStringLiteral("personName"));
    QJsonObject o;
    o.insert(QStringLiteral("computerToday"), computer(now));
    o.insert(QStringLiteral("date"), cal.dayKey(now));
    o.insert(QStringLiteral("house"), house(now));
    o.insert(QStringLiteral("household"), household(catalog, now));
    // A reset day is any weekday that is not among the model's workdays.
    o.insert(QStringLiteral("isResetDay"), !brain_.workdays().contains(cal.weekday(now)));
    o.insert(QStringLiteral("morningChecklist"),
             QJsonArray::fromStringList(catalog.checklist ? *catalog.checklist : Engine::morningChecklist()));
    // Decided by whether the setting was found, not by whether it is blank. The household callback
    // may be unset, and then the name is empty.
    o.insert(QStringLiteral("name"),
             personName.found() ? personName.value : (householdName_ ? householdName_() : QString()));
    o.insert(QStringLiteral("place"), d.string(QStringLiteral("placeName")).valueOr(QString()));
    // The sun's times are fractional hours: 18.5 becomes 66,600 seconds after midnight, shown as
    // half past six in the evening on a day without a clock change.
    o.insert(QStringLiteral("sunLeavesHouse"), shortTime(midnight.addSecs(qint64(std::llround(sun.set * 3600)))));
    o.insert(QStringLiteral("sunOnHouse"), shortTime(midnight.addSecs(qint64(std::llround(sun.rise * 3600)))));
    // Added to today's midnight on purpose: just the clock time is shown, so the date does not
    // matter.
    o.insert(QStringLiteral("sunOnHouseTomorrow"),
             shortTime(midnight.addSecs(qint64(std::llround(sunTomorrow.rise * 3600)))));
    o.insert(QStringLiteral("thisWeek"), week(now));
    o.insert(QStringLiteral("today"), locale_.toString(today, QLocale::LongFormat));
    o.insert(QStringLiteral("todayLog"), log(catalog, today, true));
    o.insert(QStringLiteral("yesterdayLog"), log(catalog, today.addDays(-1), false));
    // Both event lists leave here empty. make() writes whatever they hold when it is called, so
    // they have to be filled in between.
    return Parts{o, {}, {}, brain_.dir(), now, cal};
}
