#include "calendar/ding.h"
#include "calendar/calendar_names.h"
#include "engine/clock_text.h"

#include <QHash>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cstdio>

namespace {

const QString kApp = QStringLiteral("Wrenfield");
const QString kWork = QStringLiteral("Wrenfield Work");
const QColor kBreakColor = QColor::fromRgbF(0.31f, 0.82f, 0.65f, 1.0f);
const QColor kWorkColor = QColor::fromRgbF(0.45f, 0.52f, 0.85f, 1.0f);
const QStringList kFamilyWords = {QStringLiteral("family"),   QStringLiteral("kids"),   QStringLiteral("holiday"),
                                  QStringLiteral("birthday"), QStringLiteral("school"), QStringLiteral("home")};

bool isOurs(const CalCollection &c) { return c.title.startsWith(kApp); }

// Plain text order by Unicode code point. UTF-16 units would put characters
// beyond the basic plane (surrogates) before those of U+E000 to U+FFFF.
char32_t codePointAt(const QString &s, qsizetype &i) {
    const QChar c = s.at(i++);
    if (c.isHighSurrogate() && i < s.size() && s.at(i).isLowSurrogate()) return QChar::surrogateToUcs4(c, s.at(i++));
    return c.unicode();
}

bool byCodePoint(const QString &a, const QString &b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t p = codePointAt(a, i), q = codePointAt(b, j);
        if (p != q) return p < q;
    }
    return i == a.size() && j < b.size();
}

QString shortTime(const QDateTime &t) { return shortClockTime(t.toLocalTime().time(), QLocale()); }

Meeting meetingOf(const CalEvent &e) {
    return Meeting{e.start, e.end, e.title.isEmpty() ? std::nullopt : std::optional<QString>(e.title)};
}

// The span the meetings are listed for, from `now`: what meetingNow() looks
// back (six hours) to what the next meeting of today, or of a break that ends
// after midnight, looks ahead.
constexpr qint64 kListBack = 6 * 3600;
constexpr qint64 kListAhead = 30 * 3600;

// "meetingCals": calendar id -> flag; anything else counts as empty.
std::map<QString, bool> readMeetingChoices(const DefaultsStore &prefs) {
    std::map<QString, bool> out;
    const auto obj = prefs.object(QStringLiteral("meetingCals"));
    if (!obj.found()) return out;
    for (auto it = obj.value.begin(); it != obj.value.end(); ++it) {
        if (!it.value().isBool()) return {};
        out[it.key()] = it.value().toBool();
    }
    return out;
}

}  // namespace

Ding::Ding(CalStore &store, DefaultsStore &prefs, const Clock &clock, Scheduler &scheduler, Notifier &notifier)
    : ek_(store), prefs_(prefs), clock_(clock), scheduler_(scheduler), notifier_(notifier) {
    ek_.whenChanged([this] {
        if (calOK_) relist(true);
    });
}

Ding::~Ding() {
    ek_.whenChanged({});
    scheduler_.cancel(nextRelist_);
    *alive_ = false;
    for (const auto &[id, job] : desktopDings_) scheduler_.cancel(job);
    for (const auto &wait : accessWaits_) scheduler_.cancel(wait->bound);
}

// ---------------------------------------------------------------- access

void Ding::requestReminderAccess(std::function<void(bool)> done) {
    std::weak_ptr<bool> alive = alive_;
    ek_.requestAccess(CalEntity::Reminders, [alive, done = std::move(done)](bool granted) {
        if (!alive.expired() && done) done(granted);
    });
}

void Ding::requestCalendar(std::function<void()> done) {
    std::weak_ptr<bool> alive = alive_;
    ++accessDue_;
    ek_.requestAccess(CalEntity::Events, [this, alive, done = std::move(done)](bool granted) {
        if (alive.expired()) return;
        --accessDue_;
        calOK_ = granted;
        calAsked_ = true;
        kept_ = {};
        listing_ = 0;
        relistAgain_ = changedMeanwhile_ = false;
        scheduler_.cancel(std::exchange(nextRelist_, 0));
        relist();
        if (done) done();
        accessAnswered();
    });
}

// The event access is due from the first question on: the reminders' answer comes first.
void Ding::requestAccess(std::function<void()> answered) {
    ++accessDue_;
    requestReminderAccess([this, answered = std::move(answered)](bool granted) {
        if (granted) rearmDesktopDings();
        --accessDue_;  // the events' question, asked now, is due in its place
        requestCalendar(answered);
    });
}

QList<CalCollection> Ding::allCalendars() const {
    if (!calOK_) return {};
    QList<CalCollection> out = kept_.calendars;
    std::stable_sort(out.begin(), out.end(),
                     [](const CalCollection &a, const CalCollection &b) { return byCodePoint(a.title, b.title); });
    return out;
}

// ---------------------------------------------------------------- the program's calendars

// A new calendar of the program goes to the first synced account (the one a
// sync tool carries to the user's phone), else to the store's default account.
std::optional<CalSource> Ding::syncedOrDefaultAccount() {
    for (const CalSource &s : ek_.sources())
        if (s.synced) return s;
    return ek_.defaultSource();
}

std::optional<CalCollection> Ding::findOrCreate(CalEntity entity, const QString &title, std::optional<QColor> color,
                                                const std::function<std::optional<CalSource>()> &account) {
    for (const CalCollection &c : ek_.calendars(entity))
        if (c.title == title) return c;
    const auto source = account();
    if (!source) return std::nullopt;
    return ek_.createCalendar(entity, title, color, source->id, nullptr);
}

std::optional<CalCollection> Ding::eventCalendar() {
    return findOrCreate(CalEntity::Events, kApp, kBreakColor, [this] { return syncedOrDefaultAccount(); });
}

std::optional<CalCollection> Ding::workCalendar() {
    return findOrCreate(CalEntity::Events, kWork, kWorkColor, [this]() -> std::optional<CalSource> {
        const auto breaks = eventCalendar();
        if (!breaks) return std::nullopt;
        for (const CalSource &s : ek_.sources())
            if (s.id == breaks->sourceId) return s;
        return std::nullopt;
    });
}

std::optional<QString> Ding::newEvent(const std::optional<CalCollection> &calendar, const QString &title,
                                      const QString &notes, const QDateTime &from, const QDateTime &to,
                                      Availability availability) {
    if (!calendar) return std::nullopt;
    CalEvent e;
    e.calendarId = calendar->id;
    e.title = title;
    e.notes = notes;
    e.start = from;
    e.end = to;
    e.availability = availability;
    if (!ek_.saveEvent(e, nullptr) || e.id.isEmpty()) return std::nullopt;
    return e.id;
}

std::optional<QString> Ding::workEvent(const QString &title, const QDateTime &from, const QDateTime &to) {
    if (!calOK_) return std::nullopt;
    return newEvent(workCalendar(), title, QString(), from, to, Availability::Free);
}

std::optional<QString> Ding::breakEvent(const QString &title, const QString &notes, const QDateTime &from,
                                        const QDateTime &to) {
    if (!calOK_) return std::nullopt;
    return newEvent(eventCalendar(), title, notes, from, to, Availability::Busy);
}

void Ding::updateEvent(const std::optional<QString> &id, const std::optional<QString> &title,
                       const std::optional<QString> &notes, const QDateTime &end) {
    if (!id) return;
    auto e = ek_.event(*id);
    if (!e) return;
    if (title) e->title = *title;
    if (notes) e->notes = *notes;
    e->end = std::max(end, e->start.addSecs(60));
    ek_.saveEvent(*e, nullptr);
}

void Ding::endEvent(const std::optional<QString> &id) {
    if (!id) return;
    auto e = ek_.event(*id);
    if (!e) return;
    const QDateTime now = clock_.now();
    if (e->end <= now) return;
    e->end = std::max(now, e->start.addSecs(60));
    ek_.saveEvent(*e, nullptr);
}

void Ding::moveEventEnd(const QString &id, const QDateTime &to) {
    auto e = ek_.event(id);
    if (!e) return;
    e->end = to;
    // The store refuses an end before the start; the event then stays as it was.
    ek_.saveEvent(*e, nullptr);
}

void Ding::scheduleTonight(const QList<Planned> &plans) {
    if (!calOK_) return;
    const auto calendar = eventCalendar();
    if (!calendar) return;
    for (const QString &id : prefs_.stringList(QStringLiteral("tonightIDs")).valueOr({}))
        if (ek_.itemKind(id) == CalItemKind::Event) ek_.removeEvent(id, nullptr);
    QStringList ids;
    for (const Planned &p : plans) {
        CalEvent e;
        e.calendarId = calendar->id;
        e.title = p.act.emoji + u' ' + p.act.name;
        e.notes = p.act.how;
        e.start = p.at;
        e.end = p.at.addSecs(1500);
        e.alarmOffset = 0;
        if (ek_.saveEvent(e, nullptr) && !e.id.isEmpty()) ids.append(e.id);
    }
    prefs_.setStringList(QStringLiteral("tonightIDs"), ids);
}

// ---------------------------------------------------------------- meetings

QStringList Ding::familyWords() const {
    QStringList words;
    for (const QString &w : prefs_.stringList(QStringLiteral("familyCalendarWords")).valueOr({}))
        words.append(w.toLower());
    words.append(kFamilyWords);
    return words;
}

bool Ding::defaultOn(const CalCollection &calendar) const { return defaultOn(calendar, familyWords()); }

bool Ding::defaultOn(const CalCollection &calendar, const QStringList &words) const {
    if (calendar.type == CalType::Subscription) return false;
    const QString title = calendar.title.toLower();
    return std::none_of(words.begin(), words.end(), [&](const QString &w) { return title.contains(w); });
}

bool Ding::isMeetingCalendar(const CalCollection &calendar) const {
    return isMeetingCalendar(calendar, readMeetingChoices(prefs_), familyWords());
}

// The user's choice for the calendar, else the default rule.
bool Ding::isMeetingCalendar(const CalCollection &calendar, const std::map<QString, bool> &choices,
                             const QStringList &words) const {
    const auto it = choices.find(calendar.id);
    return it != choices.end() ? it->second : defaultOn(calendar, words);
}

void Ding::setMeetingCalendar(const QString &calendarId, bool on) {
    QJsonObject obj;
    for (const auto &[id, flag] : readMeetingChoices(prefs_)) obj.insert(id, flag);
    obj.insert(calendarId, on);
    prefs_.setObject(QStringLiteral("meetingCals"), obj);
    for (CalendarChoice &c : kept_.choices)
        if (c.id == calendarId) c.meeting = on;
    if (calOK_) relist();
}

QList<CalCollection> Ding::meetingCalendars() const {
    QList<CalCollection> out;
    const auto choices = readMeetingChoices(prefs_);
    const QStringList words = familyWords();
    for (const CalCollection &c : allCalendars())
        if (isMeetingCalendar(c, choices, words)) out.append(c);
    return out;
}

// The rules after the time condition: not all-day (tested first by the
// callers), not free, not declined by the user, and the user takes part.
bool Ding::isMeeting(const CalEvent &e) {
    if (e.availability == Availability::Free) return false;
    for (const Participant &a : e.attendees)
        if (a.isCurrentUser && a.status == PartStatus::Declined) return false;
    if (e.attendees.isEmpty()) return true;
    if (std::any_of(e.attendees.begin(), e.attendees.end(), [](const Participant &a) { return a.isCurrentUser; }))
        return true;
    return e.organizer && e.organizer->isCurrentUser;
}

// The latest ending of those under way, the first of equal ends in the order listed.
std::optional<Meeting> Ding::meetingNow() {
    const qint64 now = clock_.now().toMSecsSinceEpoch();
    const KeptMeeting *best = nullptr;
    for (const KeptMeeting &m : kept_.meetings) {
        if (m.startMs > now + 60000) break;
        if (m.endMs > now && (!best || m.endMs > best->endMs)) best = &m;
    }
    return best ? std::optional(best->meeting) : std::nullopt;
}

// The earliest starting, the first of equal starts. Asked past what was
// listed, it is listed again for the next ask.
std::optional<Meeting> Ding::nextMeeting(const QDateTime &before) {
    const QDateTime now = clock_.now();
    if (calOK_ && kept_.listed && before > kept_.to) relist();
    const qint64 after = now.toMSecsSinceEpoch() - 60000;
    const auto first = std::upper_bound(kept_.meetings.begin(), kept_.meetings.end(), after,
                                        [](qint64 ms, const KeptMeeting &m) { return ms < m.startMs; });
    if (first == kept_.meetings.end() || first->startMs >= before.toMSecsSinceEpoch()) return std::nullopt;
    return first->meeting;
}

// The calendars are read here, a call of the store, like each listing's;
// the meetings are found off this thread. Once they come, the next listing is
// planned. What the user changes meanwhile asks for one at once; what the
// store says changed, for one a second later (a sync tool that rewrites a
// large calendar changes it the whole time: it is not listed back to back).
void Ding::relist(bool storeChanged) {
    if (!calOK_) return;
    if (listing_) {
        (storeChanged ? changedMeanwhile_ : relistAgain_) = true;
        return;
    }
    scheduler_.cancel(std::exchange(nextRelist_, 0));
    const quint64 listing = listing_ = ++lastListing_;
    kept_.calendars = storeCalendars();
    const QList<CalSource> sources = ek_.sources();
    kept_.names = calendarNames(kept_.calendars, sources);
    QHash<QString, QString> folders;
    for (const CalSource &s : sources) folders.insert(s.id, s.title);
    const auto choices = readMeetingChoices(prefs_);
    const QStringList words = familyWords();
    QStringList ids;
    kept_.choices.clear();
    for (const CalCollection &c : allCalendars()) {
        const bool meeting = isMeetingCalendar(c, choices, words);
        kept_.choices.append(CalendarChoice{c.id, kept_.names.value(c.id), folders.value(c.sourceId), meeting});
        if (meeting) ids.append(c.id);
    }
    const QDateTime now = clock_.now(), from = now.addSecs(-kListBack), to = now.addSecs(kListAhead);
    if (ids.isEmpty()) {
        listed(listing, to, {});
        return;
    }
    auto made = std::make_shared<std::vector<KeptMeeting>>();
    std::weak_ptr<bool> alive = alive_;
    ek_.eventsOffThread(
        from, to, ids,
        [made](QList<CalEvent> events, CalStore::LeftOut) {
            made->reserve(std::size_t(events.size()));
            for (const CalEvent &e : std::as_const(events))
                made->push_back({e.start.toMSecsSinceEpoch(), e.end.toMSecsSinceEpoch(), meetingOf(e)});
            std::stable_sort(made->begin(), made->end(),
                             [](const KeptMeeting &a, const KeptMeeting &b) { return a.startMs < b.startMs; });
        },
        [this, alive, listing, to, made] {
            if (!alive.expired()) listed(listing, to, std::move(*made));
        },
        // Filtered inside the query, so no number of other events can crowd a
        // meeting out; it may run after this bridge is gone (a quit meanwhile).
        [](const CalEvent &e) { return !e.allDay && isMeeting(e); });
}

void Ding::listed(quint64 listing, QDateTime to, std::vector<KeptMeeting> meetings) {
    if (listing != listing_) return;  // of before a change of access
    listing_ = 0;
    kept_.listed = true;
    kept_.to = std::move(to);
    kept_.meetings = std::move(meetings);
    const bool changed = std::exchange(changedMeanwhile_, false);
    if (std::exchange(relistAgain_, false)) {
        relist();
        return;
    }
    nextRelist_ = scheduler_.after(changed ? kChangedRelistSeconds : kRelistSeconds, [this] {
        nextRelist_ = 0;
        relist();
    });
}

// Today's start plus whole steps of 86,400 s, so on a day with a clock change
// the window keeps the offset that gives.
QDateTime Ding::dayStart(int dayOffset) const {
    return clock_.now().toLocalTime().date().startOfDay().addSecs(qint64(dayOffset) * 86400);
}

QList<CalCollection> Ding::storeCalendars() {
    QList<CalCollection> out;
    for (const CalCollection &c : ek_.calendars(CalEntity::Events))
        if (!isOurs(c)) out.append(c);
    return out;
}

QHash<QString, QString> Ding::namesOf(const QList<CalCollection> &calendars) {
    return calendarNames(calendars, ek_.sources());
}

// Asked in the first seconds of a start (a run-now trigger, the menu's run),
// the calendars are not open to the program yet: their answer is waited for.
void Ding::whenDaysRead(int days, int waitMs, DaysRead read) {
    if (!accessDue()) {
        readDays(days, waitMs, std::move(read));
        return;
    }
    auto wait = std::make_shared<AccessWait>(AccessWait{days, waitMs, clock_.now(), std::move(read)});
    accessWaits_.push_back(wait);
    wait->bound = scheduler_.after(waitMs / 1000.0, [this, weak = std::weak_ptr<AccessWait>(wait)] {
        const auto w = weak.lock();
        if (!w) return;
        std::erase(accessWaits_, w);
        // Without access nothing of them is read: all the calendars there are.
        const QList<CalCollection> calendars = storeCalendars();
        const QHash<QString, QString> names = namesOf(calendars);
        QStringList unread;
        for (const CalCollection &c : calendars) unread.append(names.value(c.id));
        if (w->read) w->read(unread);
    });
}

void Ding::accessAnswered() {
    if (accessDue()) return;
    const QDateTime now = clock_.now();
    for (const auto &w : std::exchange(accessWaits_, {})) {
        scheduler_.cancel(w->bound);
        const qint64 left = w->waitMs - std::clamp<qint64>(w->asked.msecsTo(now), 0, w->waitMs);
        readDays(w->days, int(left), std::move(w->read));
    }
}

void Ding::readDays(int days, int waitMs, DaysRead read) {
    const QList<CalCollection> calendars = calOK_ ? kept_.calendars : QList<CalCollection>{};
    if (calendars.isEmpty()) {
        if (read) read({});
        return;
    }
    QStringList ids;
    for (const CalCollection &c : calendars) ids.append(c.id);
    const QDateTime start = dayStart(0);
    std::weak_ptr<bool> alive = alive_;
    ek_.whenRead(start, start.addSecs(qint64(days) * 86400), ids, waitMs,
                 [alive, names = kept_.names, read = std::move(read)](const QStringList &unread) {
                     if (alive.expired() || !read) return;
                     QStringList out;
                     for (const QString &id : unread) out.append(names.value(id));
                     read(out);
                 });
}

Ding::DayQuery Ding::dayQuery(int dayOffset) const {
    DayQuery q;
    if (!calOK_) return q;
    q.start = dayStart(dayOffset);
    q.end = q.start.addSecs(86400);
    const auto choices = readMeetingChoices(prefs_);
    const QStringList words = familyWords();
    for (const CalCollection &c : kept_.calendars) {
        q.ids.append(c.id);
        q.calendars.emplace(c.id, std::pair{kept_.names.value(c.id), isMeetingCalendar(c, choices, words)
                                                                   ? QStringLiteral("work/mine")
                                                                   : QStringLiteral("family/other")});
    }
    return q;
}

// Each calendar's name and kind, and each time's text, worked out once.
DayList Ding::DayQuery::list(const QList<CalEvent> &events, const CalStore::LeftOut &leftOut,
                             const QLocale &locale) const {
    QHash<qint64, QString> times;
    auto timeText = [&](const QDateTime &t) -> const QString & {
        const qint64 ms = t.toMSecsSinceEpoch();
        auto it = times.find(ms);
        if (it == times.end()) it = times.insert(ms, shortClockTime(t.toLocalTime().time(), locale));
        return *it;
    };
    DayList out;
    out.events.reserve(events.size());
    std::map<QString, QSet<QString>> listed;  // by calendar, its events
    for (const CalEvent &e : events) {
        const auto cal = calendars.find(e.calendarId);
        if (cal == calendars.end()) continue;
        DayEvent d;
        d.title = e.title;
        d.calendar = cal->second.first;
        d.mine = cal->second.second;
        d.when = e.allDay ? QStringLiteral("all day") : timeText(e.start) + QChar(0x2013) + timeText(e.end);
        out.events.append(d);
        listed[e.calendarId].insert(e.id);
    }
    for (const QString &id : ids)
        if (const auto cut = leftOut.find(id); cut != leftOut.end() && cut->second.any()) {
            const CalStore::Lost &l = cut->second;
            out.leftOut.append(LeftOutEvents{id, calendars.at(id).first, int(listed[id].size()), l.events,
                                             l.occurrences, l.unread, l.unexpanded, l.unlooked});
        }
    return out;
}

// The events of one day from all of the user's calendars (the program's own
// left out), by start as the store gives them; equal starts keep the store's
// order.
void Ding::listDay(int dayOffset, DayListed listed) {
    auto q = std::make_shared<const DayQuery>(dayQuery(dayOffset));
    if (q->ids.isEmpty()) {
        if (listed) listed({});
        return;
    }
    auto made = std::make_shared<DayList>();
    std::weak_ptr<bool> alive = alive_;
    ek_.eventsOffThread(
        q->start, q->end, q->ids,
        [q, made, locale = QLocale()](QList<CalEvent> events, CalStore::LeftOut leftOut) {
            *made = q->list(events, leftOut, locale);
        },
        [this, alive, q, made, listed = std::move(listed)] {
            if (alive.expired()) return;
            sayLeftOut(q->start.date(), made->leftOut);
            if (listed) listed(*made);
        });
}

// Said when what is left out of a calendar on a day changes, and when none
// is left out again; days before yesterday are forgotten.
void Ding::sayLeftOut(const QDate &day, const QList<LeftOutEvents> &leftOut) {
    leftOutSaid_.erase(leftOutSaid_.begin(), leftOutSaid_.lower_bound(clock_.now().toLocalTime().date().addDays(-1)));
    std::map<QString, LeftOutEvents> &said = leftOutSaid_[day];
    const QString date = day.toString(Qt::ISODate);
    for (const LeftOutEvents &now : leftOut) {
        const auto before = said.find(now.id);
        if (before != said.end() && before->second == now) continue;
        std::fprintf(stderr, "wrenfield: the list of %s lacks of calendar \"%s\": %s\n", qPrintable(date),
                     qPrintable(now.calendar), qPrintable(lostText(now)));
        said[now.id] = now;
    }
    for (auto it = said.begin(); it != said.end();) {
        const bool still = std::any_of(leftOut.begin(), leftOut.end(),
                                       [&](const LeftOutEvents &e) { return e.id == it->first; });
        if (still) {
            ++it;
            continue;
        }
        std::fprintf(stderr, "wrenfield: the list of %s lacks nothing of calendar \"%s\" now\n", qPrintable(date),
                     qPrintable(it->second.calendar));
        it = said.erase(it);
    }
}

// ---------------------------------------------------------------- reminders

// The program's list, made when missing; when it can't be made, the store's
// default reminder list.
std::optional<CalCollection> Ding::list() {
    if (auto ours = findOrCreate(CalEntity::Reminders, kApp, std::nullopt, [this] { return syncedOrDefaultAccount(); }))
        return ours;
    return ek_.defaultReminderList();
}

void Ding::schedule(const QDateTime &at, const QString &title, Scheduled done) {
    std::weak_ptr<bool> alive = alive_;
    const quint64 generation = scheduleGeneration_;
    ek_.requestAccess(CalEntity::Reminders, [this, alive, generation, at, title, done = std::move(done)](bool granted) {
        if (alive.expired()) return;
        auto answer = [&](std::optional<QString> id, const QString &line) {
            if (done) done(std::move(id), line);
        };
        if (generation != scheduleGeneration_) {
            answer(std::nullopt, QStringLiteral("⚠️ The ding was cancelled before it was saved."));
            return;
        }
        if (!granted) {
            answer(std::nullopt, QStringLiteral("⚠️ The calendar folder can't be read, so there's no ding. "
                                                "Check the calendar folders in the settings."));
            return;
        }
        const auto reminders = list();
        if (!reminders) {
            answer(std::nullopt, QStringLiteral("⚠️ No Reminders list available, so there's no ding."));
            return;
        }
        CalReminder r;
        r.calendarId = reminders->id;
        r.title = title;
        r.due = QDateTime::fromSecsSinceEpoch(at.toSecsSinceEpoch(), Qt::UTC);
        r.alarmAt = r.due;
        QString error;
        if (!ek_.saveReminder(r, &error)) {
            answer(std::nullopt, QStringLiteral("⚠️ Couldn't save reminder: ") + error);
            return;
        }
        armDesktopDing(r.id, at, title);
        if (reminders->type == CalType::Local)
            answer(r.id, QStringLiteral("⚠️ Reminder saved to a calendar folder that isn't synced, so only this "
                                        "computer dings."));
        else
            answer(r.id, QStringLiteral("⌚ Your phone dings at ") + shortTime(at) + u'.');
    });
}

void Ding::rearmDesktopDings() {
    if (rearmed_) return;
    rearmed_ = true;
    const QDateTime now = clock_.now();
    for (const CalCollection &c : ek_.calendars(CalEntity::Reminders)) {
        if (c.title != kApp) continue;
        for (const CalReminder &r : ek_.reminders(c.id))
            if (!r.completed && r.alarmAt && *r.alarmAt > now && !desktopDings_.count(r.id))
                armDesktopDing(r.id, *r.alarmAt, r.title);
    }
}

void Ding::armDesktopDing(const QString &reminderId, const QDateTime &at, const QString &title) {
    const double seconds = clock_.now().msecsTo(at) / 1000.0;
    desktopDings_[reminderId] = scheduler_.after(seconds, [this, reminderId, title] {
        desktopDings_.erase(reminderId);
        notifier_.notify(title, QStringLiteral("Wrenfield"));
    });
}

void Ding::cancel(const std::optional<QString> &reminderId) {
    if (!reminderId) {
        ++scheduleGeneration_;  // a ding still waiting for its answer must not land after this
        return;
    }
    const auto job = desktopDings_.find(*reminderId);
    if (job != desktopDings_.end()) {
        scheduler_.cancel(job->second);
        desktopDings_.erase(job);
    }
    if (ek_.itemKind(*reminderId) == CalItemKind::Reminder) ek_.removeReminder(*reminderId, nullptr);
}
