#include "platform/calstore/ics_codec.h"

#include "platform/calstore/ics_lines.h"
#include "platform/calstore/ics_rules.h"
#include "platform/calstore/ics_zones.h"

#include <QHash>
#include <QMutex>
#include <QTimeZone>
#include <algorithm>
#include <vector>

extern "C" {
#include <libical/ical.h>
}

namespace {

constexpr const char *kProdId = "-//Wrenfield//Wrenfield//EN";

QString text(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

struct ComponentDeleter {
    void operator()(icalcomponent *c) const {
        if (c) icalcomponent_free(c);
    }
};

const char *tzidOf(icalproperty *p) {
    icalparameter *par = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
    return par ? icalparameter_get_tzid(par) : nullptr;
}

// A zone of the system by a name written in another case ("europe/berlin").
QTimeZone zoneByFoldedName(const QByteArray &id) {
    static const QHash<QByteArray, QByteArray> folded = [] {
        QHash<QByteArray, QByteArray> out;
        for (const QByteArray &known : QTimeZone::availableTimeZoneIds()) out.insert(known.toLower(), known);
        return out;
    }();
    const auto it = folded.constFind(id.toLower());
    return it == folded.constEnd() ? QTimeZone() : QTimeZone(*it);
}

// Qt takes any bare word ("Eastern", "Hostile") for a zone rule at offset 0:
// such a zone stands behind the file's own definition of that name.
bool systemKnows(const QTimeZone &z, const QByteArray &id) {
    if (!z.isValid()) return false;
    if (QTimeZone::isTimeZoneIdAvailable(id) || z.offsetFromUtc(QDateTime::currentDateTimeUtc()) != 0) return true;
    return z.nextTransition(QDateTime(QDate(1800, 1, 1), QTime(0, 0), Qt::UTC)).atUtc.isValid();
}

QTimeZone lookUpZone(const QByteArray &tzid) {
    // Some writers prefix the Olson name with a path ("/mozilla.org/.../Europe/Berlin").
    QByteArray id = tzid.trimmed();
    while (!id.isEmpty()) {
        QTimeZone z(id);
        if (systemKnows(z, id)) return z;
        const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id);
        if (!iana.isEmpty() && QTimeZone(iana).isValid()) return QTimeZone(iana);
        z = zoneByFoldedName(id);
        if (z.isValid()) return z;
        const int slash = id.indexOf('/', 1);
        if (slash < 0 || id.indexOf('/', slash + 1) < 0) break;
        id = id.mid(slash + 1);
    }
    return {};
}

// Zones by their TZID, looked up once; files are read on more than one thread.
QTimeZone zoneFor(const QByteArray &tzid) {
    static QMutex lock;
    static QHash<QByteArray, QTimeZone> known;
    {
        const QMutexLocker hold(&lock);
        const auto it = known.constFind(tzid);
        if (it != known.constEnd()) return *it;
    }
    const QTimeZone z = lookUpZone(tzid);
    const QMutexLocker hold(&lock);
    known.insert(tzid, z);
    return z;
}

// A time of the file in UTC: dates are local midnight, floating times are local.
QDateTime toUtc(icaltimetype t, const char *tzid, icalcomponent *root) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return {};
    const QDate d(t.year, t.month, t.day);
    if (!d.isValid()) return {};
    if (t.is_date) return QDateTime(d, QTime(0, 0), QTimeZone::systemTimeZone()).toUTC();
    const QTime tm(t.hour, t.minute, std::min(t.second, 59));
    if (icaltime_is_utc(t)) return QDateTime(d, tm, Qt::UTC);
    if (tzid && *tzid) {
        const QTimeZone z = zoneFor(QByteArray(tzid));
        if (z.isValid()) return QDateTime(d, tm, z).toUTC();
        if (root) {
            if (icaltimezone *iz = icalcomponent_get_timezone(root, tzid))
                return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, iz), Qt::UTC);
        }
        const QTimeZone bare(QByteArray(tzid).trimmed());  // "GMT" without a definition
        if (bare.isValid()) return QDateTime(d, tm, bare).toUTC();
    }
    return QDateTime(d, tm, QTimeZone::systemTimeZone()).toUTC();
}

QDateTime propTime(icalcomponent *c, icalproperty_kind kind, icalcomponent *root, bool *isDate = nullptr) {
    icalproperty *p = icalcomponent_get_first_property(c, kind);
    if (!p) return {};
    icalvalue *v = icalproperty_get_value(p);
    if (!v) return {};
    const icaltimetype t = icalvalue_get_datetime(v);
    if (isDate) *isDate = t.is_date;
    return toUtc(t, tzidOf(p), root);
}

icaltimetype utcTime(const QDateTime &dt) {
    return icaltime_from_timet_with_zone(dt.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
}

icaltimetype dateOnly(const QDateTime &utc) {
    const QDate d = utc.toLocalTime().date();
    icaltimetype t = icaltime_null_date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.is_date = 1;
    return t;
}

PartStatus partStatus(icalproperty *p) {
    icalparameter *par = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER);
    if (!par) return PartStatus::Unknown;
    switch (icalparameter_get_partstat(par)) {
        case ICAL_PARTSTAT_NEEDSACTION:
            return PartStatus::Pending;
        case ICAL_PARTSTAT_ACCEPTED:
            return PartStatus::Accepted;
        case ICAL_PARTSTAT_DECLINED:
            return PartStatus::Declined;
        case ICAL_PARTSTAT_TENTATIVE:
            return PartStatus::Tentative;
        case ICAL_PARTSTAT_DELEGATED:
            return PartStatus::Delegated;
        case ICAL_PARTSTAT_COMPLETED:
            return PartStatus::Completed;
        case ICAL_PARTSTAT_INPROCESS:
            return PartStatus::InProcess;
        default:
            return PartStatus::Unknown;
    }
}

Participant participant(icalproperty *p, const char *address, const QStringList &own) {
    Participant who;
    QString a = text(address).trimmed();
    if (a.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) a = a.mid(7);
    who.email = a;
    if (icalparameter *cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
        who.name = text(icalparameter_get_cn(cn));
    who.status = partStatus(p);
    who.isCurrentUser = !a.isEmpty() && own.contains(a.toLower());
    return who;
}

Availability availability(icalcomponent *c) {
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_TRANSP_PROPERTY)) {
        const icalproperty_transp tr = icalproperty_get_transp(p);
        if (tr == ICAL_TRANSP_TRANSPARENT || tr == ICAL_TRANSP_TRANSPARENTNOCONFLICT) return Availability::Free;
    }
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY)) {
        if (icalproperty_get_status(p) == ICAL_STATUS_TENTATIVE) return Availability::Tentative;
    }
    return Availability::Busy;
}

std::optional<int> relativeAlarm(icalcomponent *c) {
    for (icalcomponent *a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        icalproperty *p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        if (!p) continue;
        const icaltriggertype tr = icalproperty_get_trigger(p);
        if (icaltime_is_null_time(tr.time)) return icaldurationtype_as_int(tr.duration);
    }
    return std::nullopt;
}

std::optional<QDateTime> absoluteAlarm(icalcomponent *c, icalcomponent *root) {
    for (icalcomponent *a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        icalproperty *p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        if (!p) continue;
        const icaltriggertype tr = icalproperty_get_trigger(p);
        if (!icaltime_is_null_time(tr.time)) return toUtc(tr.time, tzidOf(p), root);
    }
    return std::nullopt;
}

// The fields of one VEVENT (a master or an override).
CalEvent readEvent(icalcomponent *c, icalcomponent *root, const QStringList &own) {
    CalEvent e;
    e.title = text(icalcomponent_get_summary(c));
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_DESCRIPTION_PROPERTY))
        e.notes = text(icalproperty_get_description(p));
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_URL_PROPERTY)) e.url = text(icalproperty_get_url(p));
    bool isDate = false;
    e.start = propTime(c, ICAL_DTSTART_PROPERTY, root, &isDate);
    e.allDay = isDate;
    e.end = propTime(c, ICAL_DTEND_PROPERTY, root);
    if (!e.end.isValid() && e.start.isValid()) {
        if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY))
            e.end = e.start.addSecs(icaldurationtype_as_int(icalproperty_get_duration(p)));
        else
            e.end = isDate ? e.start.addDays(1) : e.start;
    }
    e.availability = availability(c);
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ATTENDEE_PROPERTY))
        e.attendees.append(participant(p, icalproperty_get_attendee(p), own));
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ORGANIZER_PROPERTY))
        e.organizer = participant(p, icalproperty_get_organizer(p), own);
    e.alarmOffset = relativeAlarm(c);
    return e;
}

qint64 ms(const QDateTime &t) { return t.toMSecsSinceEpoch(); }

void removeAll(icalcomponent *c, icalproperty_kind kind) {
    while (icalproperty *p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

void setText(icalcomponent *c, icalproperty_kind kind, const QString &value) {
    removeAll(c, kind);
    if (value.isEmpty()) return;
    const QByteArray v = value.toUtf8();
    icalproperty *p = icalproperty_new(kind);
    icalproperty_set_value(
        p, kind == ICAL_URL_PROPERTY ? icalvalue_new_uri(v.constData()) : icalvalue_new_text(v.constData()));
    icalcomponent_add_property(c, p);
}

void removeAlarms(icalcomponent *c) {
    while (icalcomponent *a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT)) {
        icalcomponent_remove_component(c, a);
        icalcomponent_free(a);
    }
}

void stamp(icalcomponent *c) {
    removeAll(c, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(c, icalproperty_new_dtstamp(utcTime(QDateTime::currentDateTimeUtc())));
}

void writeEventFields(icalcomponent *ev, const CalEvent &e) {
    setText(ev, ICAL_SUMMARY_PROPERTY, e.title);
    setText(ev, ICAL_DESCRIPTION_PROPERTY, e.notes);
    setText(ev, ICAL_URL_PROPERTY, e.url);
    removeAll(ev, ICAL_DTSTART_PROPERTY);
    removeAll(ev, ICAL_DTEND_PROPERTY);
    removeAll(ev, ICAL_DURATION_PROPERTY);
    if (e.allDay) {
        icalcomponent_add_property(ev, icalproperty_new_dtstart(dateOnly(e.start)));
        icaltimetype end = dateOnly(e.end);
        if (icaltime_compare(end, dateOnly(e.start)) <= 0) icaltime_adjust(&end, 1, 0, 0, 0);
        icalcomponent_add_property(ev, icalproperty_new_dtend(end));
    } else {
        icalcomponent_add_property(ev, icalproperty_new_dtstart(utcTime(e.start)));
        icalcomponent_add_property(ev, icalproperty_new_dtend(utcTime(e.end)));
    }
    removeAll(ev, ICAL_TRANSP_PROPERTY);
    icalcomponent_add_property(
        ev,
        icalproperty_new_transp(e.availability == Availability::Free ? ICAL_TRANSP_TRANSPARENT : ICAL_TRANSP_OPAQUE));
    if (e.availability == Availability::Tentative) {
        removeAll(ev, ICAL_STATUS_PROPERTY);
        icalcomponent_add_property(ev, icalproperty_new_status(ICAL_STATUS_TENTATIVE));
    }
    if (relativeAlarm(ev) != e.alarmOffset) {
        removeAlarms(ev);
        if (e.alarmOffset) {
            icaltriggertype tr;
            tr.time = icaltime_null_time();
            tr.duration = icaldurationtype_from_int(*e.alarmOffset);
            icalcomponent *a = icalcomponent_vanew(ICAL_VALARM_COMPONENT, icalproperty_new_action(ICAL_ACTION_DISPLAY),
                                                   icalproperty_new_description(e.title.toUtf8().constData()),
                                                   icalproperty_new_trigger(tr), nullptr);
            icalcomponent_add_component(ev, a);
        }
    }
    stamp(ev);
}

void writeTodoFields(icalcomponent *td, const CalReminder &r) {
    setText(td, ICAL_SUMMARY_PROPERTY, r.title);
    removeAll(td, ICAL_DUE_PROPERTY);
    if (r.due) icalcomponent_add_property(td, icalproperty_new_due(utcTime(*r.due)));
    removeAll(td, ICAL_STATUS_PROPERTY);
    removeAll(td, ICAL_COMPLETED_PROPERTY);
    icalcomponent_add_property(td,
                               icalproperty_new_status(r.completed ? ICAL_STATUS_COMPLETED : ICAL_STATUS_NEEDSACTION));
    removeAlarms(td);
    if (r.alarmAt) {
        icaltriggertype tr;
        tr.time = utcTime(*r.alarmAt);
        tr.duration = icaldurationtype_null_duration();
        icalproperty *trig = icalproperty_new_trigger(tr);
        icalproperty_add_parameter(trig, icalparameter_new_value(ICAL_VALUE_DATETIME));
        icalcomponent *a =
            icalcomponent_vanew(ICAL_VALARM_COMPONENT, icalproperty_new_action(ICAL_ACTION_DISPLAY),
                                icalproperty_new_description(r.title.toUtf8().constData()), trig, nullptr);
        icalcomponent_add_component(td, a);
    }
    stamp(td);
}

QByteArray serialize(icalcomponent *root) {
    char *s = icalcomponent_as_ical_string_r(root);
    QByteArray out(s ? s : "");
    if (s) icalmemory_free_buffer(s);
    return out;
}

icalcomponent *newCalendar() {
    return icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT, icalproperty_new_version("2.0"),
                               icalproperty_new_prodid(kProdId), nullptr);
}

std::unique_ptr<icalcomponent, ComponentDeleter> parseRoot(const QByteArray &text, bool *lineTooLong = nullptr) {
    const std::optional<QByteArray> lines = IcsLines::refolded(text);
    if (lineTooLong) *lineTooLong = !lines;
    if (!lines) return nullptr;
    icalcomponent *c = icalparser_parse_string(lines->constData());
    if (c && icalcomponent_isa(c) != ICAL_VCALENDAR_COMPONENT && icalcomponent_isa(c) != ICAL_VEVENT_COMPONENT &&
        icalcomponent_isa(c) != ICAL_VTODO_COMPONENT) {
        icalcomponent_free(c);
        c = nullptr;
    }
    return std::unique_ptr<icalcomponent, ComponentDeleter>(c);
}

// The first component of the kind without a RECURRENCE-ID (the master), else the first.
icalcomponent *master(icalcomponent *root, icalcomponent_kind kind) {
    if (icalcomponent_isa(root) == kind) return root;
    icalcomponent *first = nullptr;
    for (icalcomponent *c = icalcomponent_get_first_component(root, kind); c;
         c = icalcomponent_get_next_component(root, kind)) {
        if (!first) first = c;
        if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) return c;
    }
    return first;
}

// The wall-clock form of a UTC instant in the zone of a rule's DTSTART, so a
// rule iterator can be started near a query window.
icaltimetype wallClockLike(icaltimetype like, const char *tzid, qint64 utcMs) {
    const QDateTime u = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC);
    QDateTime local;
    if (icaltime_is_utc(like))
        local = u;
    else if (tzid && *tzid && zoneFor(QByteArray(tzid)).isValid())
        local = u.toTimeZone(zoneFor(QByteArray(tzid)));
    else
        local = u.toLocalTime();
    icaltimetype t = like;
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    if (!like.is_date) {
        t.hour = local.time().hour();
        t.minute = local.time().minute();
        t.second = local.time().second();
    }
    return t;
}

// A new calendar holding one component of the kind, its fields written by `fill`.
template <class Fill>
QByteArray newItem(icalcomponent_kind kind, const QString &uid, Fill fill) {
    std::unique_ptr<icalcomponent, ComponentDeleter> cal(newCalendar());
    icalcomponent *c = icalcomponent_new(kind);
    icalcomponent_add_property(c, icalproperty_new_uid(uid.toUtf8().constData()));
    fill(c);
    icalcomponent_add_component(cal.get(), c);
    return serialize(cal.get());
}

// The text with the master component of the kind rewritten by `fill`; empty when there is none.
template <class Fill>
QByteArray updatedItem(const QByteArray &text, icalcomponent_kind kind, Fill fill) {
    auto root = parseRoot(text);
    if (!root) return {};
    icalcomponent *c = master(root.get(), kind);
    if (!c) return {};
    fill(c);
    return serialize(root.get());
}

// What the screen of an event's rules found.
struct Screened {
    qint64 dense = 0, rare = 0;  // the times a day of the densest (rarest) rule removed; 0: none
    qint64 work = 0;             // of the rules kept: the times their costliest steps look at past a day's own
    QList<qint64> stepTimes;     // of the rules kept, in order
};

// Removes the event's rules that one step of libical's walk could spend
// seconds in, before it walks any of them: those that repeat more often in a
// day than IcsRules::kMaxTimesADay, and those that fall on days too far apart
// for the times they repeat on them (IcsRules::kMaxStepTimes). The event keeps
// its first occurrence. Rules that never match are left: no walk is made of them.
Screened screenRules(icalcomponent *ev, const icaltimetype &start) {
    Screened out;
    std::vector<icalproperty *> removed;
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        const qint64 times = IcsRules::timesADay(rule);
        if (times > IcsRules::kMaxTimesADay) {
            out.dense = std::max(out.dense, times);
        } else if (const qint64 step = IcsRules::neverMatches(rule) ? 0 : IcsRules::stepTimes(rule, start);
                   step > IcsRules::kMaxStepTimes) {
            out.rare = std::max(out.rare, times);
        } else {
            out.stepTimes.append(step);
            out.work += std::max<qint64>(0, step - times);
            continue;
        }
        removed.push_back(p);
    }
    for (icalproperty *p : removed) {
        icalcomponent_remove_property(ev, p);
        icalproperty_free(p);
    }
    return out;
}

constexpr qint64 kDayMs = 86400LL * 1000;

// libical looks at this many times of a walk without an occurrence in the
// time one of its steps costs (a microsecond and a half or so): a step through
// a week of minutes takes a third to half a millisecond, one through a week of
// hours some 13 microseconds.
constexpr qint64 kTimesPerStep = 16;

// What one step of libical's walk of a rule cost, charged to the step budgets:
// one, and one more for each kTimesPerStep of the times it looked at past its
// first. Those are the times of the days it went through since `fromMs` (where
// the walk stood), as many as the rule walks in a day (`timesADay`) each, at
// least one and at most `mostTimes` (IcsRules::stepTimes). When the walk stood
// at no time (-1) or gave none, the most.
qint64 stepCost(qint64 fromMs, qint64 toMs, qint64 timesADay, qint64 mostTimes) {
    const qint64 most = std::max<qint64>(1, mostTimes);
    const qint64 times = fromMs < 0 || toMs < 0
                             ? most
                             : std::clamp<qint64>((toMs - fromMs) / 1000 * timesADay / (kDayMs / 1000), 1, most);
    return 1 + (times - 1) / kTimesPerStep;
}

// Where the walk of a rule stands before its first step, for stepCost: at its
// start for a rule walked day by day, at no time for one that libical may walk
// back from its start to the beginning of its week, month or year.
qint64 walkStart(const icalrecurrencetype &rule, qint64 startMs) {
    return rule.freq == ICAL_WEEKLY_RECURRENCE || rule.freq == ICAL_MONTHLY_RECURRENCE ||
                   rule.freq == ICAL_YEARLY_RECURRENCE
               ? -1
               : startMs;
}

// The most rule steps walked to find where the counted rules of one event end
// (each charged as stepCost says).
constexpr int kCountWalk = 1000;

// Sets the span the event's occurrences fall in. A counted rule is walked once
// here and rewritten to end at its last occurrence, so a later query can start
// its walk near the query's window (a counted rule must be walked from its start).
// Gives the steps walked.
int bound(IcsRecurrence &rec, qint64 startMs, icalcomponent *root) {
    int walkLeft = kCountWalk;
    icalcomponent *ev = rec.master;
    icalproperty *startProp = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    const icaltimetype dtstart = icalvalue_get_datetime(icalproperty_get_value(startProp));
    const char *tzid = tzidOf(startProp);
    qint64 first = startMs, last = startMs;
    bool open = false;
    int index = -1;
    for (icalproperty *rp = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); rp;
         rp = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
        ++index;
        icalrecurrencetype rule = icalproperty_get_rrule(rp);
        if (rule.freq == ICAL_NO_RECURRENCE || IcsRules::neverMatches(rule)) continue;
        if (rule.count > 0 && rule.count <= walkLeft && !(rule.rscale && *rule.rscale)) {
            icaltimetype end = icaltime_null_time();
            bool whole = true;  // walked to its end within what is left
            if (icalrecur_iterator *it = icalrecur_iterator_new(rule, dtstart)) {
                const qint64 times = IcsRules::timesADay(rule), most = rec.stepTimes.value(index, times);
                // Charged by the wall-clock times libical walks (no zone looked up for each).
                qint64 at = walkStart(rule, qint64(icaltime_as_timet(dtstart)) * 1000);
                for (int n = 0; n < rule.count && whole; ++n) {
                    const icaltimetype t = icalrecur_iterator_next(it);
                    const qint64 tMs = icaltime_is_null_time(t) ? -1 : qint64(icaltime_as_timet(t)) * 1000;
                    walkLeft -= int(stepCost(at, tMs, times, most));
                    whole = walkLeft >= 0;
                    if (tMs < 0) break;
                    at = tMs;
                    end = t;
                }
                icalrecur_iterator_free(it);
            }
            walkLeft = std::max(walkLeft, 0);
            // One left counted is walked from its start by each expansion, within its budget.
            if (!whole) {
                open = true;
                continue;
            }
            if (icaltime_is_null_time(end)) continue;
            rule.count = 0;
            rule.until = end;
            icalproperty_set_rrule(rp, rule);
        }
        if (rule.count > 0 || icaltime_is_null_time(rule.until)) {
            open = true;
            continue;
        }
        const QDateTime until = toUtc(rule.until, icaltime_is_utc(rule.until) ? nullptr : tzid, root);
        if (!until.isValid()) {
            open = true;
            continue;
        }
        // An end given as a date lets occurrences through to the end of that day.
        last = std::max(last, ms(until) + (rule.until.is_date ? 86400LL * 1000 : 0));
    }
    for (const qint64 r : std::as_const(rec.rdates)) {
        first = std::min(first, r);
        last = std::max(last, r);
    }
    qint64 lastEnd = open ? std::numeric_limits<qint64>::max() : last + std::max<qint64>(0, rec.durationMs);
    for (const auto &[rid, o] : rec.overrides) {
        first = std::min(first, ms(o.start));
        if (!open) lastEnd = std::max(lastEnd, ms(o.end));
    }
    rec.firstMs = first;
    rec.lastEndMs = lastEnd;
    return kCountWalk - walkLeft;
}

// What expanding a repeating event needs of its file, and no more, so that
// what is held per file stays small: the file's zone definitions and the
// master's start and rules (its fields and overrides are read already).
icalcomponent *expansionOnly(icalcomponent *root, icalcomponent *ev, icalcomponent **master) {
    icalcomponent *cal = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    if (root != ev)
        for (icalcomponent *z = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); z;
             z = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT))
            icalcomponent_add_component(cal, icalcomponent_new_clone(z));
    *master = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    for (const icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_RRULE_PROPERTY})
        for (icalproperty *p = icalcomponent_get_first_property(ev, kind); p;
             p = icalcomponent_get_next_property(ev, kind))
            icalcomponent_add_property(*master, icalproperty_new_clone(p));
    icalcomponent_add_component(cal, *master);
    return cal;
}

}  // namespace

namespace Ics {

IcsItem parse(const QByteArray &text, const QStringList &own) {
    IcsItem item;
    auto parsed = parseRoot(text, &item.lineTooLong);
    if (!parsed) return item;
    icalcomponent *root = parsed.get();
    // Before any time is converted: libical expands a zone's rules at its first use.
    item.replacedZones =
        IcsZones::tame(root, [](const QByteArray &tzid) { return zoneFor(tzid).isValid(); }, &item.work);
    if (icalcomponent *ev = master(root, ICAL_VEVENT_COMPONENT)) {
        item.kind = CalItemKind::Event;
        item.event = readEvent(ev, root, own);
        if (!item.event.start.isValid()) return IcsItem{};
        const bool repeats = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY) ||
                             icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY);
        if (repeats && !icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
            auto rec = std::make_shared<IcsRecurrence>();
            rec->master = ev;
            rec->durationMs = ms(item.event.end) - ms(item.event.start);
            for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
                 p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
                const QDateTime t = toUtc(icalproperty_get_exdate(p), tzidOf(p), root);
                if (t.isValid()) rec->exdates.insert(ms(t));
            }
            for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
                 p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
                const icaldatetimeperiodtype dp = icalproperty_get_rdate(p);
                const QDateTime t = toUtc(icaltime_is_null_time(dp.time) ? dp.period.start : dp.time, tzidOf(p), root);
                if (t.isValid()) rec->rdates.append(ms(t));
            }
            if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
                for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c;
                     c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
                    icalproperty *rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
                    if (!rid) continue;
                    const QDateTime r = toUtc(icalproperty_get_recurrenceid(rid), tzidOf(rid), root);
                    CalEvent o = readEvent(c, root, own);
                    if (r.isValid() && o.start.isValid()) rec->overrides[ms(r)] = o;
                }
            }
            icalproperty *startProp = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
            Screened screened = screenRules(ev, icalvalue_get_datetime(icalproperty_get_value(startProp)));
            item.denseRule = screened.dense;
            item.rareRule = screened.rare;
            item.work += screened.work;
            rec->stepTimes = std::move(screened.stepTimes);
            item.work += bound(*rec, ms(item.event.start), root);
            rec->root = std::shared_ptr<icalcomponent_impl>(expansionOnly(root, ev, &rec->master), ComponentDeleter());
            item.event.recurring = true;
            item.recurrence = rec;
        }
        return item;
    }
    if (icalcomponent *td = master(root, ICAL_VTODO_COMPONENT)) {
        item.kind = CalItemKind::Reminder;
        item.todo.title = ::text(icalcomponent_get_summary(td));
        const QDateTime due = propTime(td, ICAL_DUE_PROPERTY, root);
        if (due.isValid()) item.todo.due = due;
        item.todo.alarmAt = absoluteAlarm(td, root);
        if (icalproperty *p = icalcomponent_get_first_property(td, ICAL_STATUS_PROPERTY))
            item.todo.completed = icalproperty_get_status(p) == ICAL_STATUS_COMPLETED;
        if (icalcomponent_get_first_property(td, ICAL_COMPLETED_PROPERTY)) item.todo.completed = true;
    }
    return item;
}

QByteArray newEvent(const CalEvent &e, const QString &uid) {
    return newItem(ICAL_VEVENT_COMPONENT, uid, [&](icalcomponent *c) { writeEventFields(c, e); });
}

QByteArray newTodo(const CalReminder &r, const QString &uid) {
    return newItem(ICAL_VTODO_COMPONENT, uid, [&](icalcomponent *c) { writeTodoFields(c, r); });
}

QByteArray updateEvent(const QByteArray &text, const CalEvent &e) {
    return updatedItem(text, ICAL_VEVENT_COMPONENT, [&](icalcomponent *c) { writeEventFields(c, e); });
}

QByteArray updateTodo(const QByteArray &text, const CalReminder &r) {
    return updatedItem(text, ICAL_VTODO_COMPONENT, [&](icalcomponent *c) { writeTodoFields(c, r); });
}

QList<CalEvent> expand(const CalEvent &masterEvent, const IcsRecurrence &rec, qint64 fromMs, qint64 toMs,
                       ExpandBudget &budget) {
    QList<CalEvent> out;
    icalcomponent *ev = rec.master;
    icalcomponent *root = rec.root.get();
    icalproperty *startProp = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!startProp) return out;
    const icaltimetype dtstart = icalvalue_get_datetime(icalproperty_get_value(startProp));
    const char *tzid = tzidOf(startProp);

    auto add = [&](qint64 recurrenceId) {
        if (rec.exdates.contains(recurrenceId) || rec.overrides.count(recurrenceId)) return;
        const qint64 end = recurrenceId + rec.durationMs;
        const bool overlaps = recurrenceId < toMs && (end > fromMs || (rec.durationMs == 0 && recurrenceId >= fromMs));
        if (!overlaps) return;
        if (budget.occurrencesLeft <= 0) {
            budget.cutShort = true;
            return;
        }
        CalEvent o = masterEvent;
        o.start = QDateTime::fromMSecsSinceEpoch(recurrenceId, Qt::UTC);
        o.end = QDateTime::fromMSecsSinceEpoch(end, Qt::UTC);
        out.append(o);
        --budget.occurrencesLeft;
    };

    QSet<qint64> seen;
    int index = -1;
    for (icalproperty *rp = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); rp;
         rp = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
        ++index;
        const icalrecurrencetype rule = icalproperty_get_rrule(rp);
        if (rule.freq == ICAL_NO_RECURRENCE || IcsRules::neverMatches(rule)) continue;
        icalrecur_iterator *it = icalrecur_iterator_new(rule, dtstart);
        if (!it) continue;
        // Start near the window: an old daily rule shouldn't walk through years.
        const qint64 lead = fromMs - rec.durationMs - 2LL * 86400 * 1000;
        qint64 startMs = ms(masterEvent.start);
        if (rule.count == 0 && lead > startMs) {
            icalrecur_iterator_set_start(it, wallClockLike(dtstart, tzid, lead));
            startMs = lead;
        }
        const qint64 times = IcsRules::timesADay(rule), most = rec.stepTimes.value(index, times);
        qint64 at = walkStart(rule, startMs);
        // Once no occurrence may be handed out, the walk goes on to the next
        // one in the window, if any, to tell whether one was left out.
        while (!(budget.occurrencesLeft <= 0 && budget.cutShort)) {
            if (budget.stepsLeft <= 0) {
                budget.cutShort = true;  // where the walk would go next is not known
                break;
            }
            const icaltimetype t = icalrecur_iterator_next(it);
            const QDateTime s = icaltime_is_null_time(t) ? QDateTime() : toUtc(t, tzid, root);
            const qint64 sMs = s.isValid() ? ms(s) : -1;
            budget.stepsLeft -= int(stepCost(at, sMs, times, most));
            if (sMs < 0) break;
            at = sMs;
            if (sMs >= toMs) break;
            if (seen.contains(sMs)) continue;
            seen.insert(sMs);
            add(sMs);
        }
        icalrecur_iterator_free(it);
    }
    if (!icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY) && !seen.contains(ms(masterEvent.start))) {
        seen.insert(ms(masterEvent.start));
        add(ms(masterEvent.start));  // DTSTART is always an occurrence
    }
    for (qint64 r : rec.rdates) {
        if (!seen.contains(r)) {
            seen.insert(r);
            add(r);
        }
    }
    for (const auto &[rid, o] : rec.overrides) {
        const qint64 s = ms(o.start), e = ms(o.end);
        if (s < toMs && (e > fromMs || (s == e && s >= fromMs))) {
            if (budget.occurrencesLeft <= 0) {
                budget.cutShort = true;
                break;
            }
            CalEvent copy = o;
            copy.recurring = true;
            out.append(copy);
            --budget.occurrencesLeft;
        }
    }
    return out;
}

}  // namespace Ics
