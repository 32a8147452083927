#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"
#include "vdir_reads.h"

#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

QStringList titlesAt(const QList<CalEvent> &events) {
    QStringList out;
    for (const CalEvent &e : events) out << e.title + u'@' + e.start.toString(Qt::ISODate);
    return out;
}

// The starts of the occurrences of the item `id`, in the order given.
QStringList startsOf(const QList<CalEvent> &events, const QString &id) {
    QStringList out;
    for (const CalEvent &e : events)
        if (e.id == id) out << e.start.toString(Qt::ISODate);
    return out;
}

const QByteArray kWeekly =
    "BEGIN:VEVENT\nUID:standup\nSUMMARY:Standup\n"
    "DTSTART;TZID=Europe/Berlin:20260105T090000\nDTEND;TZID=Europe/Berlin:20260105T093000\n"
    "RRULE:FREQ=WEEKLY;BYDAY=MO\nEXDATE;TZID=Europe/Berlin:20260309T090000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:standup\nSUMMARY:Standup (moved)\nRECURRENCE-ID;TZID=Europe/Berlin:20260316T090000\n"
    "DTSTART;TZID=Europe/Berlin:20260316T140000\nDTEND;TZID=Europe/Berlin:20260316T143000\nEND:VEVENT\n";

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { testApp(); }
    VdirFixture fx;
    VdirConfig config(QStringList own = {}) const { return VdirConfig{{VdirRoot{fx.root(), false}}, own, {}, fixturePresent}; }
};

TEST_F(StoreTest, OverlapQueriesExpandRepeatsWithExceptionsAndOverrides) {
    const QString work = fx.collection("work", "Work");
    fx.item(work, "standup.ics", kWeekly);
    fx.item(work, "review.ics",
            "BEGIN:VEVENT\nUID:review\nSUMMARY:Review\nDTSTART:20260302T100000Z\nDTEND:20260302T110000Z\nEND:VEVENT\n");
    fx.item(work, "offsite.ics",
            "BEGIN:VEVENT\nUID:offsite\nSUMMARY:Offsite\nDTSTART;VALUE=DATE:20260302\nDTEND;VALUE=DATE:20260303\n"
            "END:VEVENT\n");
    fx.item(work, "floating.ics",
            "BEGIN:VEVENT\nUID:fl\nSUMMARY:Floating\nDTSTART:20260302T120000\nDURATION:PT15M\nEND:VEVENT\n");
    // Without a length, repeated on a listed date, that one moved.
    fx.item(work, "talk.ics",
            "BEGIN:VEVENT\nUID:talk\nSUMMARY:Talk\nDTSTART:20260302T100000Z\n"
            "RDATE:20260304T100000Z\nEND:VEVENT\n"
            "BEGIN:VEVENT\nUID:talk\nSUMMARY:Talk (moved)\nRECURRENCE-ID:20260304T100000Z\n"
            "DTSTART:20260305T100000Z\nEND:VEVENT\n");
    // Longer than the occurrences that start before it.
    fx.item(work, "hackathon.ics",
            "BEGIN:VEVENT\nUID:hack\nSUMMARY:Hackathon\nDTSTART:20260303T090000Z\nDTEND:20260304T170000Z\n"
            "RRULE:FREQ=MONTHLY\nEND:VEVENT\n");
    VdirCalStore store(config());

    struct Case {
        const char *from;
        const char *to;
        QStringList expected;
    };
    const Case cases[] = {
        // The whole month: Mar 9 left out, Mar 16 moved, DST from Mar 29 keeps 09:00 local.
        {"2026-03-01T00:00:00+01:00",
         "2026-04-01T00:00:00+02:00",
         {"Offsite@2026-03-01T23:00:00Z", "Standup@2026-03-02T08:00:00Z", "Review@2026-03-02T10:00:00Z",
          "Talk@2026-03-02T10:00:00Z", "Floating@2026-03-02T11:00:00Z", "Hackathon@2026-03-03T09:00:00Z",
          "Talk (moved)@2026-03-05T10:00:00Z", "Standup (moved)@2026-03-16T13:00:00Z", "Standup@2026-03-23T08:00:00Z",
          "Standup@2026-03-30T07:00:00Z"}},
        // An event that ends exactly at the window's start is not in it; one starting at its end neither.
        {"2026-03-02T11:00:00Z", "2026-03-02T11:00:00Z", {"Offsite@2026-03-01T23:00:00Z"}},
        {"2026-03-02T09:00:00Z", "2026-03-02T10:00:00Z", {"Offsite@2026-03-01T23:00:00Z"}},
        {"2026-03-02T10:59:00Z",
         "2026-03-02T11:01:00Z",
         {"Offsite@2026-03-01T23:00:00Z", "Review@2026-03-02T10:00:00Z", "Floating@2026-03-02T11:00:00Z"}},
        // The all-day event ends at local midnight.
        {"2026-03-02T23:00:00Z", "2026-03-03T08:00:00Z", {}},
        // The second day of a long occurrence.
        {"2026-03-04T12:00:00Z", "2026-03-04T13:00:00Z", {"Hackathon@2026-03-03T09:00:00Z"}},
        // The excluded and the moved Monday.
        {"2026-03-09T00:00:00Z", "2026-03-09T23:00:00Z", {}},
        {"2026-03-16T07:00:00Z", "2026-03-16T09:00:00Z", {}},
        {"2026-03-16T13:10:00Z", "2026-03-16T13:20:00Z", {"Standup (moved)@2026-03-16T13:00:00Z"}},
        // An occurrence without a length, at the window's start, is in it; at its end, not.
        {"2026-03-05T10:00:00Z", "2026-03-05T11:00:00Z", {"Talk (moved)@2026-03-05T10:00:00Z"}},
        {"2026-03-05T09:00:00Z", "2026-03-05T10:00:00Z", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titlesAt(eventsRead(store, utc(c.from), utc(c.to), {work})), c.expected) << c.from << " " << c.to;

    // A store asked first for a later window answers one starting a day before
    // it (where what it keeps expanded begins) as a fresh one does.
    const struct {
        const char *first, *from, *to;
        QStringList expected;
    } later[] = {
        {"2026-03-03T10:00:00Z",
         "2026-03-02T10:00:00Z",
         "2026-03-02T10:30:00Z",
         {"Offsite@2026-03-01T23:00:00Z", "Review@2026-03-02T10:00:00Z", "Talk@2026-03-02T10:00:00Z"}},
        {"2026-03-06T10:00:00Z", "2026-03-05T10:00:00Z", "2026-03-05T11:00:00Z", {"Talk (moved)@2026-03-05T10:00:00Z"}},
    };
    for (const auto &l : later) {
        VdirCalStore asked(config());
        asked.events(utc(l.first), utc(l.first).addSecs(3600), {work});
        EXPECT_EQ(titlesAt(eventsRead(asked, utc(l.from), utc(l.to), {work})), l.expected) << l.from;
    }

    // Occurrences carry the series' identifier and are marked as repeating.
    const auto month = eventsRead(store, utc("2026-03-02T07:00:00Z"), utc("2026-03-02T09:00:00Z"), {work});
    const auto standup =
        std::find_if(month.begin(), month.end(), [](const CalEvent &e) { return e.title == "Standup"; });
    ASSERT_NE(standup, month.end());
    EXPECT_TRUE(standup->recurring);
    EXPECT_EQ(standup->id, work + "/standup.ics");
    EXPECT_EQ(store.itemKind(standup->id), CalItemKind::Event);
}

TEST_F(StoreTest, ReadsAvailabilityAttendeesAndOrganizer) {
    const QString work = fx.collection("work");
    fx.item(work, "a.ics",
            "BEGIN:VEVENT\nUID:a\nSUMMARY:Planning\nDESCRIPTION:Bring numbers\nURL:https://example.org/m\n"
            "DTSTART:20260302T100000Z\nDTEND:20260302T110000Z\nSTATUS:TENTATIVE\n"
            "ORGANIZER;CN=Boss:mailto:boss@example.org\n"
            "ATTENDEE;CN=Me;PARTSTAT=DECLINED:MAILTO:Me@Example.org\n"
            "ATTENDEE;PARTSTAT=ACCEPTED:mailto:other@example.org\nEND:VEVENT\n");
    fx.item(work, "b.ics",
            "BEGIN:VEVENT\nUID:b\nSUMMARY:Focus\nDTSTART:20260302T120000Z\nDTEND:20260302T130000Z\n"
            "TRANSP:TRANSPARENT\nEND:VEVENT\n");
    fx.item(work, "c.ics",
            "BEGIN:VEVENT\nUID:c\nSUMMARY:Call\nDTSTART:20260302T140000Z\nDTEND:20260302T150000Z\n"
            "TRANSP:OPAQUE\nEND:VEVENT\n");
    // Without a start, once or repeating: no event.
    fx.item(work, "e.ics", "BEGIN:VEVENT\nUID:e\nSUMMARY:Whenever\nDURATION:PT1H\nEND:VEVENT\n");
    fx.item(work, "f.ics", "BEGIN:VEVENT\nUID:f\nSUMMARY:Whenever\nDURATION:PT1H\nRRULE:FREQ=DAILY\nEND:VEVENT\n");
    // An invitation to one occurrence of someone else's series: the file holds no master.
    fx.item(work, "d.ics",
            "BEGIN:VEVENT\nUID:d\nSUMMARY:Review (this week only)\nRECURRENCE-ID:20260302T160000Z\n"
            "DTSTART:20260302T170000Z\nDTEND:20260302T180000Z\nEND:VEVENT\n");
    VdirCalStore store(config({"me@example.org"}));

    const auto a = store.event(work + "/a.ics");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->notes, "Bring numbers");
    EXPECT_EQ(a->url, "https://example.org/m");
    EXPECT_EQ(a->availability, Availability::Tentative);
    ASSERT_EQ(a->attendees.size(), 2);
    EXPECT_TRUE(a->attendees[0].isCurrentUser);
    EXPECT_EQ(a->attendees[0].status, PartStatus::Declined);
    EXPECT_FALSE(a->attendees[1].isCurrentUser);
    ASSERT_TRUE(a->organizer);
    EXPECT_EQ(a->organizer->email, "boss@example.org");
    EXPECT_FALSE(a->organizer->isCurrentUser);
    EXPECT_EQ(store.event(work + "/b.ics")->availability, Availability::Free);
    EXPECT_EQ(store.event(work + "/c.ics")->availability, Availability::Busy);
    const auto d = store.event(work + "/d.ics");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, "Review (this week only)");
    EXPECT_EQ(d->start, utc("2026-03-02T17:00:00Z"));
    EXPECT_EQ(store.itemKind(work + "/e.ics"), CalItemKind::None);
    EXPECT_EQ(store.itemKind(work + "/f.ics"), CalItemKind::None);
}

TEST_F(StoreTest, CalendarsAreCreatedWithMetadataAndKeptApartByEntity) {
    VdirCalStore store(config());
    const auto src = store.defaultSource();
    ASSERT_TRUE(src);
    const auto events =
        store.createCalendar(CalEntity::Events, "Wrenfield", QColor::fromRgbF(0.31f, 0.82f, 0.65f), src->id, nullptr);
    const auto todos = store.createCalendar(CalEntity::Reminders, "Wrenfield", std::nullopt, src->id, nullptr);
    ASSERT_TRUE(events && todos);
    EXPECT_NE(events->id, todos->id);
    EXPECT_EQ(VdirFixture::read(events->id + "/displayname"), "Wrenfield");
    EXPECT_EQ(VdirFixture::read(events->id + "/color"), "#4FD1A6");

    // A fresh store (a restart) finds both again, each under its own entity.
    VdirCalStore again(config());
    const auto evs = again.calendars(CalEntity::Events);
    const auto rems = again.calendars(CalEntity::Reminders);
    ASSERT_EQ(evs.size(), 1);
    ASSERT_EQ(rems.size(), 1);
    EXPECT_EQ(evs[0].id, events->id);
    EXPECT_EQ(rems[0].id, todos->id);
    EXPECT_EQ(evs[0].color->name(), "#4fd1a6");
    EXPECT_EQ(evs[0].type, CalType::Local);

    // No such account, a blank title.
    for (const auto &[title, account] : {std::pair<QString, QString>{"X", "/not/a/root"}, {" ", src->id}}) {
        QString error;
        EXPECT_FALSE(store.createCalendar(CalEntity::Events, title, std::nullopt, account, &error))
            << title.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(store.calendars(CalEntity::Events).size(), 1);
}

// A new calendar's folder is named for its title: its letters and digits in
// lower case, a dash for each run of anything else.
TEST_F(StoreTest, ANewCalendarsFolderIsNamedForItsTitle) {
    struct Case {
        const char *title;
        CalEntity entity;
        const char *folder;
    };
    const Case cases[] = {
        {"Wrenfield Work", CalEntity::Events, "wrenfield-work"},
        {"Az 09", CalEntity::Events, "az-09"},  // the ends of each range
        {"-Zz--90!", CalEntity::Events, "zz-90"},
        {"\u00c9t\u00e9 \u2728", CalEntity::Events, "t"},
        {"\u2728", CalEntity::Events, "calendar"},
        {"Wrenfield", CalEntity::Reminders, "wrenfield-reminders"},
    };
    VdirCalStore store(config());
    for (const Case &c : cases) {
        const auto made = store.createCalendar(c.entity, QString::fromUtf8(c.title), std::nullopt, fx.root(), nullptr);
        ASSERT_TRUE(made) << c.title;
        EXPECT_EQ(made->id, fx.root() + "/" + c.folder) << c.title;
        EXPECT_EQ(made->title, QString::fromUtf8(c.title));
    }
}

// A new calendar's folder never takes the place of what holds its name, even
// an empty folder or a link to nothing.
TEST_F(StoreTest, ANewCalendarTakesTheNextFreeName) {
    const struct {
        const char *what;
        std::function<bool(const QString &)> make;
    } cases[] = {
        {"an empty folder", [](const QString &p) { return QDir().mkdir(p); }},
        {"a file", [](const QString &p) { return QFile(p).open(QIODevice::WriteOnly); }},
        {"a dangling link", [](const QString &p) { return QFile::link(p + "-target", p); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        VdirFixture at;
        const QString taken = at.root() + "/wrenfield";
        ASSERT_TRUE(c.make(taken));
        const QFileInfo before(taken);
        VdirCalStore store(VdirConfig{{VdirRoot{at.root(), false}}, {}, {}, fixturePresent});
        const auto made = store.createCalendar(CalEntity::Events, "Wrenfield", std::nullopt, at.root(), nullptr);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->id, taken + "-2");
        EXPECT_EQ(VdirFixture::read(made->id + "/displayname"), "Wrenfield");
        const QFileInfo after(taken);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.isFile(), before.isFile());
    }
}

TEST_F(StoreTest, EventsAreWrittenMovedValidatedAndRemoved) {
    const QString dir = fx.collection("breaks", "Wrenfield");
    VdirCalStore store(config());
    CalEvent e;
    e.calendarId = dir;
    e.title = "🚶 Walk";
    e.notes = "Around the block, no phone";
    e.start = utc("2026-03-02T10:00:00Z");
    e.end = utc("2026-03-02T10:25:00Z");
    e.availability = Availability::Free;
    e.alarmOffset = -300;
    QString error;
    ASSERT_TRUE(store.saveEvent(e, &error)) << error.toStdString();
    ASSERT_TRUE(QFile::exists(e.id));
    EXPECT_TRUE(e.id.startsWith(dir + "/"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).filter(".ics").size(), 1);  // no temporary file left

    // A file another program wrote beside ours keeps its properties when we move the end.
    QByteArray text = VdirFixture::read(e.id);
    text.replace("END:VEVENT", "X-OTHER-APP:keep me\r\nATTENDEE:mailto:friend@example.org\r\nEND:VEVENT");
    VdirFixture::write(e.id, text);
    store.reset();
    auto moved = *store.event(e.id);
    EXPECT_EQ(moved.availability, Availability::Free);
    EXPECT_EQ(moved.alarmOffset, -300);
    moved.end = utc("2026-03-02T10:35:00Z");
    ASSERT_TRUE(store.saveEvent(moved, &error)) << error.toStdString();
    VdirCalStore fresh(config());
    const auto back = fresh.event(e.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, "🚶 Walk");
    EXPECT_EQ(back->notes, "Around the block, no phone");
    EXPECT_EQ(back->end, utc("2026-03-02T10:35:00Z"));
    EXPECT_EQ(back->availability, Availability::Free);
    EXPECT_EQ(back->alarmOffset, -300);
    EXPECT_EQ(back->attendees.size(), 1);
    EXPECT_TRUE(VdirFixture::read(e.id).contains("X-OTHER-APP:keep me"));
    EXPECT_EQ(VdirFixture::read(e.id).count("\nDTSTAMP:"), 1);  // which an event must have, once

    // An end before the start, or a start or an end missing, is refused and
    // the file stays as it was.
    const QByteArray before = VdirFixture::read(e.id);
    const struct {
        const char *what;
        std::function<void(CalEvent &)> spoil;
        const char *error;
    } refused[] = {
        {"an end before the start", [](CalEvent &b) { b.end = b.start.addSecs(-60); },
         "The start date must be before the end date."},
        {"no start", [](CalEvent &b) { b.start = QDateTime(); }, "The event has no start or end date."},
        {"no end", [](CalEvent &b) { b.end = QDateTime(); }, "The event has no start or end date."},
    };
    for (const auto &r : refused) {
        auto bad = *back;
        r.spoil(bad);
        error.clear();
        EXPECT_FALSE(fresh.saveEvent(bad, &error)) << r.what;
        EXPECT_EQ(error, r.error) << r.what;
        EXPECT_EQ(VdirFixture::read(e.id), before) << r.what;
    }

    EXPECT_FALSE(fresh.removeReminder(e.id, &error));  // not a reminder
    EXPECT_TRUE(fresh.removeEvent(e.id, &error));
    EXPECT_FALSE(QFile::exists(e.id));
    EXPECT_EQ(fresh.itemKind(e.id), CalItemKind::None);
}

// An all-day event is written as whole local days: one at the least.
TEST_F(StoreTest, AllDayEventsAreWrittenAsWholeDays) {
    const QString dir = fx.collection("days");
    VdirCalStore store(config());
    struct Case {
        const char *what;
        const char *end;      // written; the start is local midnight of March 2
        const char *readEnd;  // read back
    };
    const Case cases[] = {
        {"ending as it starts", "2026-03-01T23:00:00Z", "2026-03-02T23:00:00Z"},
        {"ending within its day", "2026-03-02T12:00:00Z", "2026-03-02T23:00:00Z"},
        {"ending at the next midnight", "2026-03-02T23:00:00Z", "2026-03-02T23:00:00Z"},
        {"two days", "2026-03-03T23:00:00Z", "2026-03-03T23:00:00Z"},
    };
    for (const Case &c : cases) {
        CalEvent e;
        e.calendarId = dir;
        e.title = c.what;
        e.allDay = true;
        e.start = utc("2026-03-01T23:00:00Z");
        e.end = utc(c.end);
        QString error;
        ASSERT_TRUE(store.saveEvent(e, &error)) << c.what << ": " << error.toStdString();
        const auto back = VdirCalStore(config()).event(e.id);
        ASSERT_TRUE(back) << c.what;
        EXPECT_TRUE(back->allDay) << c.what;
        EXPECT_EQ(back->start, utc("2026-03-01T23:00:00Z")) << c.what;
        EXPECT_EQ(back->end, utc(c.readEnd)) << c.what;
    }
}

TEST_F(StoreTest, ReadOnlyCollectionsAndForeignPathsAreRefused) {
    const QString subs = fx.collection("holidays", "Holidays");
    const QString mine = fx.collection("mine");
    fx.item(subs, "h.ics", "BEGIN:VEVENT\nUID:h\nSUMMARY:Holiday\nDTSTART;VALUE=DATE:20260406\nEND:VEVENT\n");
    VdirFixture::write(fx.tmp.path() + "/outside.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), true}}, {}, {subs}, fixturePresent});

    const auto cal = store.calendar(subs);
    ASSERT_TRUE(cal);
    EXPECT_EQ(cal->type, CalType::Subscription);
    EXPECT_TRUE(cal->readOnly);
    EXPECT_EQ(store.calendar(mine)->type, CalType::Synced);
    CalEvent e;
    e.calendarId = subs;
    e.start = e.end = utc("2026-03-02T10:00:00Z");
    QString error;
    EXPECT_FALSE(store.saveEvent(e, &error));
    EXPECT_TRUE(error.contains("read-only"));
    EXPECT_FALSE(store.removeEvent(subs + "/h.ics", &error));
    EXPECT_TRUE(QFile::exists(subs + "/h.ics"));

    for (const QString &id : {mine + "/../../outside.ics", fx.tmp.path() + "/outside.ics", mine + "/..", QString()})
        EXPECT_EQ(store.itemKind(id), CalItemKind::None) << id.toStdString();
    EXPECT_FALSE(store.removeEvent(mine + "/../../outside.ics", &error));
    EXPECT_TRUE(QFile::exists(fx.tmp.path() + "/outside.ics"));
}

// A repeating event (the user's, a sync tool's) is neither changed nor
// removed through an occurrence's identifier, which is the whole series'.
TEST_F(StoreTest, ARepeatingEventIsNeitherChangedNorRemovedHere) {
    const QString work = fx.collection("work", "Work");
    const QString path = fx.item(work, "standup.ics", kWeekly);
    const QByteArray before = VdirFixture::read(path);
    VdirCalStore store(config());
    const QList<CalEvent> monday = eventsRead(store, utc("2026-03-02T00:00:00Z"), utc("2026-03-03T00:00:00Z"), {work});
    ASSERT_EQ(monday.size(), 1);
    CalEvent occurrence = monday[0];
    EXPECT_EQ(occurrence.id, path);
    occurrence.end = occurrence.end.addSecs(600);
    QString error;
    EXPECT_FALSE(store.saveEvent(occurrence, &error));
    EXPECT_EQ(error, "Repeating events can't be changed here.");
    EXPECT_FALSE(store.removeEvent(occurrence.id, &error));
    EXPECT_EQ(error, "Repeating events can't be removed here.");
    EXPECT_EQ(VdirFixture::read(path), before);
}

TEST_F(StoreTest, ReminderWithAlarmRoundTripsAndIsRemoved) {
    const QString list = fx.collection("tasks", "Wrenfield");
    VdirFixture::write(list + "/.components", "VTODO");
    VdirCalStore store(config());
    ASSERT_EQ(store.calendars(CalEntity::Reminders).size(), 1);
    EXPECT_TRUE(store.calendars(CalEntity::Events).isEmpty());

    CalReminder r;
    r.calendarId = list;
    r.title = "☕ Back to the computer";
    r.due = utc("2026-03-02T14:45:30Z");
    r.alarmAt = r.due;
    QString error;
    ASSERT_TRUE(store.saveReminder(r, &error)) << error.toStdString();
    const QByteArray text = VdirFixture::read(r.id);
    EXPECT_TRUE(text.contains("BEGIN:VTODO"));
    EXPECT_TRUE(text.contains("BEGIN:VALARM"));
    EXPECT_EQ(text.count("\nDTSTAMP:"), 1);  // which a to-do must have

    VdirCalStore fresh(config());
    EXPECT_EQ(fresh.itemKind(r.id), CalItemKind::Reminder);
    const auto back = fresh.reminder(r.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, r.title);
    EXPECT_EQ(back->due, utc("2026-03-02T14:45:30Z"));
    EXPECT_EQ(back->alarmAt, utc("2026-03-02T14:45:30Z"));
    EXPECT_FALSE(fresh.event(r.id));
    EXPECT_FALSE(fresh.removeEvent(r.id, &error));
    EXPECT_TRUE(fresh.removeReminder(r.id, &error));
    EXPECT_FALSE(QFile::exists(r.id));
}

// A to-do a sync tool writes or removes is in the very next list of reminders,
// without a turn of the event loop between.
TEST_F(StoreTest, AToDoASyncToolWritesIsInTheNextListOfReminders) {
    const QString list = fx.collection("tasks", "Tasks");
    VdirFixture::write(list + "/.components", "VTODO");
    VdirCalStore store(config());
    ASSERT_TRUE(store.reminders(list).isEmpty());
    fx.item(list, "t.ics", "BEGIN:VTODO\nUID:t\nSUMMARY:Call back\nEND:VTODO\n");
    const auto listed = store.reminders(list);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].title, "Call back");
    QFile::remove(list + "/t.ics");
    EXPECT_TRUE(store.reminders(list).isEmpty());
}

TEST_F(StoreTest, TheDefaultReminderListIsTheFirstWritableCollectionHoldingToDos) {
    VdirFixture::write(fx.collection("a-events") + "/.components", "VEVENT");
    fx.collection("b-empty");  // may hold to-dos, but holds none
    const QString feed = fx.collection("c-feed");
    VdirFixture::write(feed + "/.components", "VTODO");
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {feed}, fixturePresent});
    EXPECT_FALSE(store.defaultReminderList());  // the only to-do list is a read-only subscription

    const QString tasks = fx.collection("e-tasks", "Tasks");
    VdirFixture::write(tasks + "/.components", "VTODO");
    ASSERT_TRUE(store.defaultReminderList());
    EXPECT_EQ(store.defaultReminderList()->id, tasks);

    const QString mixed = fx.collection("d-mixed", "Mixed");
    fx.item(mixed, "t.ics", "BEGIN:VTODO\nUID:t\nSUMMARY:Call back\nEND:VTODO\n");
    ASSERT_TRUE(store.defaultReminderList());
    EXPECT_EQ(store.defaultReminderList()->id, mixed);
}

TEST_F(StoreTest, AccessIsAnsweredLaterInOrderOfAsking) {
    VdirCalStore store(config());
    VdirCalStore missing(VdirConfig{{VdirRoot{fx.root() + "/nowhere", false}}, {}, {}, fixturePresent});
    // A file where the folder should be, even one that may be run, is no folder.
    const QString file = fx.tmp.path() + "/calendars.ics";
    VdirFixture::write(file, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    VdirCalStore notAFolder(VdirConfig{{VdirRoot{file, false}}, {}, {}, fixturePresent});
    QStringList answers;
    store.requestAccess(CalEntity::Reminders, [&](bool ok) { answers << QString("reminders:%1").arg(ok); });
    missing.requestAccess(CalEntity::Events, [&](bool ok) { answers << QString("missing:%1").arg(ok); });
    notAFolder.requestAccess(CalEntity::Events, [&](bool ok) { answers << QString("file:%1").arg(ok); });
    store.requestAccess(CalEntity::Events, [&](bool ok) { answers << QString("events:%1").arg(ok); });
    EXPECT_TRUE(answers.isEmpty());  // never inside the call
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, QStringList({"reminders:1", "missing:0", "file:0", "events:1"}));
}

TEST_F(StoreTest, HostileRulesStayBounded) {
    const QString dir = fx.collection("spam");
    fx.item(dir, "every-second.ics",
            "BEGIN:VEVENT\nUID:s\nSUMMARY:Tick\nDTSTART:20200101T000000Z\nDURATION:PT1S\nRRULE:FREQ=SECONDLY\nEND:"
            "VEVENT\n");
    fx.item(dir, "never.ics",
            "BEGIN:VEVENT\nUID:n\nSUMMARY:Never\nDTSTART:20260101T090000Z\nDURATION:PT1H\n"
            "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\nEND:VEVENT\n");
    fx.item(
        dir, "daily.ics",
        "BEGIN:VEVENT\nUID:d\nSUMMARY:Daily\nDTSTART:20100101T090000Z\nDURATION:PT30M\nRRULE:FREQ=DAILY\nEND:VEVENT\n");
    VdirCalStore store(config());
    store.events(utc("2026-03-01T00:00:00Z"), utc("2026-03-08T00:00:00Z"), {dir});
    ASSERT_TRUE(readsDone(store));  // a folder with a rule denser than a day holds is read on the reader
    const auto all = eventsRead(store, utc("2026-03-01T00:00:00Z"), utc("2026-03-08T00:00:00Z"), {dir});
    EXPECT_LE(all.size(), VdirCalStore::kMaxOccurrencesPerQuery);
    // A sound daily rule in the same collection still shows its occurrences.
    const auto day = eventsRead(store, utc("2026-03-05T08:00:00Z"), utc("2026-03-05T10:00:00Z"), {dir});
    EXPECT_TRUE(std::any_of(day.begin(), day.end(), [](const CalEvent &e) { return e.title == "Daily"; }));
    EXPECT_FALSE(std::any_of(all.begin(), all.end(), [](const CalEvent &e) { return e.title == "Never"; }));
}

// A query holds at most kMaxOccurrencesPerQuery occurrences: of each event
// its first ones, so that events repeating every minute in one calendar push
// out no meeting of another, however late in the day.
TEST_F(StoreTest, ManyOccurrencesOfSomeEventsPushOutNoOtherEvent) {
    static_assert(VdirCalStore::kMaxOccurrencesPerQuery == 5000);
    struct Case {
        const char *what;
        int files;     // each every minute from the query's start
        int minutes;   // the query's length
        bool oneLate;  // the first file starts a minute later
        int kept;      // occurrences of the events every minute
    };
    const Case cases[] = {
        {"exactly as many as a query holds", 4, 1250, true, 4999},
        {"one more", 4, 1250, false, 4999},
        {"24 events a minute all day", 24, 1440, false, 4999},
    };
    const QDateTime day = utc("2026-03-02T00:00:00Z");
    for (const Case &c : cases) {
        VdirFixture own;
        const QString ticks = own.collection("ticks"), work = own.collection("work");
        for (int i = 0; i < c.files; ++i) {
            const QDateTime first = day.addSecs(i == 0 && c.oneLate ? 60 : 0);
            own.item(ticks, QString("t%1.ics").arg(i, 2, 10, QChar('0')),
                     "BEGIN:VEVENT\nUID:t" + QByteArray::number(i) +
                         "\nSUMMARY:Tick\nDTSTART:" + first.toString("yyyyMMddTHHmmssZ").toLatin1() +
                         "\nDURATION:PT30S\nRRULE:FREQ=MINUTELY\nEND:VEVENT\n");
        }
        const QDateTime to = day.addSecs(60LL * c.minutes), standup = to.addSecs(-30 * 60);
        own.item(work, "standup.ics",
                 "BEGIN:VEVENT\nUID:s\nSUMMARY:Standup\nDTSTART:" + standup.toString("yyyyMMddTHHmmssZ").toLatin1() +
                     "\nDURATION:PT15M\nEND:VEVENT\n");
        testing::internal::CaptureStderr();  // the files cut short at the occurrences one event may have
        VdirCalStore store(VdirConfig{{VdirRoot{own.root(), false}}, {}, {}, [day] { return day; }});
        const QList<CalEvent> all = eventsRead(store, day, to, {ticks, work});
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(startsOf(all, work + "/standup.ics"), QStringList{standup.toString(Qt::ISODate)}) << c.what;
        EXPECT_EQ(all.size(), c.kept + 1) << c.what;
        // Each file keeps its first ones, as many as the others or one fewer.
        QList<qsizetype> kept;
        for (int i = 0; i < c.files; ++i) {
            const QStringList starts = startsOf(all, ticks + QString("/t%1.ics").arg(i, 2, 10, QChar('0')));
            kept << starts.size();
            const QDateTime first = day.addSecs(i == 0 && c.oneLate ? 60 : 0);
            EXPECT_EQ(starts.value(0), first.toString(Qt::ISODate)) << c.what << " " << i;
            EXPECT_EQ(starts.last(), first.addSecs(60 * (starts.size() - 1)).toString(Qt::ISODate)) << c.what;
        }
        EXPECT_LE(*std::max_element(kept.begin(), kept.end()) - *std::min_element(kept.begin(), kept.end()), 1)
            << c.what;
    }
}

// A rule's count and end stop it where they say, however far before the window it began.
TEST_F(StoreTest, CountedAndEndingRulesStopWhereTheySay) {
    struct Case {
        const char *what;
        QByteArray start;  // DTSTART with its parameters
        QByteArray rule;
        const char *from, *to;
        QStringList starts;  // of the occurrences in [from, to)
    };
    const Case cases[] = {
        {"five days",
         "DTSTART:20260301T090000Z",
         "FREQ=DAILY;COUNT=5",
         "2026-03-03T00:00:00Z",
         "2026-03-10T00:00:00Z",
         {"2026-03-03T09:00:00Z", "2026-03-04T09:00:00Z", "2026-03-05T09:00:00Z"}},
        {"three thousand days from 2018",
         "DTSTART:20180101T090000Z",
         "FREQ=DAILY;COUNT=3000",
         "2026-03-18T00:00:00Z",
         "2026-03-25T00:00:00Z",
         {"2026-03-18T09:00:00Z", "2026-03-19T09:00:00Z"}},
        {"six thousand days from 2010",
         "DTSTART:20100101T090000Z",
         "FREQ=DAILY;COUNT=6000",
         "2026-06-04T00:00:00Z",
         "2026-06-10T00:00:00Z",
         {"2026-06-04T09:00:00Z", "2026-06-05T09:00:00Z"}},
        {"local days across the change to summer time",
         "DTSTART;TZID=Europe/Berlin:20260327T090000",
         "FREQ=DAILY;COUNT=4",
         "2026-03-26T00:00:00Z",
         "2026-04-02T00:00:00Z",
         {"2026-03-27T08:00:00Z", "2026-03-28T08:00:00Z", "2026-03-29T07:00:00Z", "2026-03-30T07:00:00Z"}},
        {"floating",
         "DTSTART:20260302T090000",
         "FREQ=DAILY;COUNT=2",
         "2026-03-01T00:00:00Z",
         "2026-03-08T00:00:00Z",
         {"2026-03-02T08:00:00Z", "2026-03-03T08:00:00Z"}},
        {"until its last",
         "DTSTART:20260203T090000Z",
         "FREQ=WEEKLY;UNTIL=20260310T090000Z",
         "2026-03-01T00:00:00Z",
         "2026-04-01T00:00:00Z",
         {"2026-03-03T09:00:00Z", "2026-03-10T09:00:00Z"}},
        // A day as the end of timed occurrences: its start, as libical reads it.
        {"until a day",
         "DTSTART:20260203T090000",
         "FREQ=WEEKLY;UNTIL=20260310",
         "2026-03-01T00:00:00Z",
         "2026-04-01T00:00:00Z",
         {"2026-03-03T08:00:00Z"}},
        {"ended before the window",
         "DTSTART:20260203T090000Z",
         "FREQ=WEEKLY;UNTIL=20260220T000000Z",
         "2026-03-01T00:00:00Z",
         "2026-04-01T00:00:00Z",
         {}},
    };
    const QString dir = fx.collection("rules");
    int n = 0;
    for (const Case &c : cases) {
        ++n;
        fx.item(dir, QString("r%1.ics").arg(n),
                "BEGIN:VEVENT\nUID:r" + QByteArray::number(n) + "\nSUMMARY:R\n" + c.start +
                    "\nDURATION:PT30M\nRRULE:" + c.rule + "\nEND:VEVENT\n");
    }
    VdirCalStore store(config());
    n = 0;
    for (const Case &c : cases) {
        const QString id = dir + QString("/r%1.ics").arg(++n);
        EXPECT_EQ(startsOf(eventsRead(store, utc(c.from), utc(c.to), {dir}), id), c.starts) << c.what;
    }
}

// A time both the start (or a rule) and a listed date give is one occurrence.
TEST_F(StoreTest, ATimeGivenTwiceIsOneOccurrence) {
    const struct {
        const char *what;
        QByteArray lines;
        QStringList starts;
    } cases[] = {
        {"the start listed again",
         "RDATE:20260302T090000Z,20260304T090000Z\n",
         {"2026-03-02T09:00:00Z", "2026-03-04T09:00:00Z"}},
        {"a date listed twice",
         "RDATE:20260304T090000Z\nRDATE:20260304T090000Z\n",
         {"2026-03-02T09:00:00Z", "2026-03-04T09:00:00Z"}},
        {"a rule's time listed again",
         "RRULE:FREQ=DAILY;COUNT=2\nRDATE:20260303T090000Z\n",
         {"2026-03-02T09:00:00Z", "2026-03-03T09:00:00Z"}},
    };
    const QString dir = fx.collection("lists");
    int n = 0;
    for (const auto &c : cases) {
        ++n;
        fx.item(dir, QString("l%1.ics").arg(n),
                "BEGIN:VEVENT\nUID:l" + QByteArray::number(n) +
                    "\nSUMMARY:L\nDTSTART:20260302T090000Z\nDURATION:PT30M\n" + c.lines + "END:VEVENT\n");
    }
    VdirCalStore store(config());
    n = 0;
    for (const auto &c : cases) {
        const QString id = dir + QString("/l%1.ics").arg(++n);
        QStringList starts =
            startsOf(eventsRead(store, utc("2026-03-01T00:00:00Z"), utc("2026-03-08T00:00:00Z"), {dir}), id);
        starts.sort();
        EXPECT_EQ(starts, c.starts) << c.what;
    }
}

// A query that reaches back before the weeks already expanded (the last
// weeks, asked after today) has them expanded too: every day of a daily
// meeting is there, not only the days the first weeks held.
TEST_F(StoreTest, AQueryReachingBeforeTheExpandedWeeksExpandsThem) {
    const QString work = fx.collection("work");
    // The meeting's quarter hour (12:00-12:15) is not the present's, so each
    // window below holds a whole number of days of it.
    const QDateTime now = utc("2026-12-17T09:30:00Z");
    fx.item(work, "daily.ics",
            "BEGIN:VEVENT\nUID:daily\nSUMMARY:Daily\nDTSTART:20261018T120000Z\nDURATION:PT15M\n"
            "RRULE:FREQ=DAILY\nEND:VEVENT\n");
    VdirConfig present = config();
    present.now = [now] { return now; };
    VdirCalStore store(present);
    EXPECT_EQ(eventsRead(store, now.addSecs(-86400), now.addSecs(86400), {work}).size(), 2);
    // Reaches from well before those weeks into them: Nov 27 to Dec 11.
    const auto weeks = eventsRead(store, now.addDays(-20), now.addDays(-5), {work});
    EXPECT_EQ(weeks.size(), 15) << titlesAt(weeks).join(' ').toStdString();
}

TEST_F(StoreTest, UnchangedFoldersAreNotReadAgainAndChangesAreSeen) {
    const QString work = fx.collection("work");
    fx.item(work, "a.ics",
            "BEGIN:VEVENT\nUID:a\nSUMMARY:A\nDTSTART:20260302T100000Z\nDTEND:20260302T110000Z\nEND:VEVENT\n");
    fx.item(work, "standup.ics", kWeekly);
    VdirCalStore store(config());
    const QDateTime from = utc("2026-03-02T07:00:00Z"), to = utc("2026-03-02T13:00:00Z");
    EXPECT_EQ(eventsRead(store, from, to, {work}).size(), 2);
    const quint64 reads = store.filesRead();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(store.events(from.addSecs(i), to.addSecs(i), {work}).size(), 2);
    EXPECT_EQ(store.filesRead(), reads);

    // A sync tool adds a file (written beside, renamed in): the next query sees it
    // and reads only that file.
    fx.item(work, "b.ics",
            "BEGIN:VEVENT\nUID:b\nSUMMARY:B\nDTSTART:20260302T120000Z\nDTEND:20260302T123000Z\nEND:VEVENT\n");
    EXPECT_EQ(store.events(from, to, {work}).size(), 3);
    EXPECT_EQ(store.filesRead() - reads, 1u + 0u /* metadata files absent */);
    // An editor that rewrites a file in place is seen too.
    VdirFixture::write(work + "/b.ics", VdirFixture::read(work + "/b.ics").replace("SUMMARY:B", "SUMMARY:Bee"));
    const auto after = store.events(from, to, {work});
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const CalEvent &e) { return e.title == "Bee"; }));
    QFile::remove(work + "/a.ics");
    EXPECT_EQ(store.events(from, to, {work}).size(), 2);
}

// A file is read again when any one part of its stamp differs from the one
// known, and only then.
TEST_F(StoreTest, AFileIsReadAgainWhenAnyPartOfItsStampDiffers) {
    const QString work = fx.collection("work");
    const QString path =
        fx.item(work, "a.ics",
                "BEGIN:VEVENT\nUID:a\nSUMMARY:A\nDTSTART:20260302T100000Z\nDTEND:20260302T110000Z\nEND:VEVENT\n");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    const VdirScan::Stamp onDisk = VdirScan::stampOf(st);
    struct Case {
        const char *what;
        std::function<void(VdirScan::Stamp &)> known;  // what the store knew, from the stamp on disk
        bool read;
    };
    const Case cases[] = {
        {"the same", [](VdirScan::Stamp &) {}, false},
        {"modified", [](VdirScan::Stamp &s) { s.mtimeNs -= 1; }, true},
        {"its status changed", [](VdirScan::Stamp &s) { s.ctimeNs -= 1; }, true},
        {"another size", [](VdirScan::Stamp &s) { s.size -= 1; }, true},
        {"another file", [](VdirScan::Stamp &s) { s.inode -= 1; }, true},
    };
    for (const Case &c : cases) {
        VdirScan::Stamp known = onDisk;
        c.known(known);
        for (const bool wholeFolder : {false, true}) {
            const VdirScan::Job job{work, wholeFolder, {"a.ics"}, {{"a.ics", known}}, {}, {}};
            const VdirScan::Result r = VdirScan::run(job);
            EXPECT_EQ(r.read.count("a.ics"), c.read ? 1u : 0u) << c.what << " " << wholeFolder;
            EXPECT_EQ(r.unchanged.contains("a.ics"), !c.read) << c.what << " " << wholeFolder;
        }
    }
}

TEST_F(StoreTest, FolderSettingsAndNewFoldersAreSeenAndItemChangesReadOnlyTheItem) {
    const QString work = fx.collection("work", "Work");
    VdirFixture::write(work + "/color", "#FF0000");
    VdirCalStore store(config());
    ASSERT_EQ(store.calendar(work)->title, "Work");
    EXPECT_TRUE(store.calendar(work)->events);
    EXPECT_TRUE(store.calendar(work)->reminders);  // empty and without a hint: either

    // A new item is read on its own: the folder's settings files are not read again.
    const quint64 reads = store.filesRead();
    fx.item(work, "a.ics",
            "BEGIN:VEVENT\nUID:a\nSUMMARY:A\nDTSTART:20260302T100000Z\nDTEND:20260302T110000Z\nEND:VEVENT\n");
    EXPECT_EQ(store.events(utc("2026-03-02T00:00:00Z"), utc("2026-03-03T00:00:00Z"), {work}).size(), 1);
    EXPECT_EQ(store.filesRead() - reads, 1u);
    EXPECT_FALSE(store.calendar(work)->reminders);  // it holds an event now

    // A renamed calendar, a new colour and a hint are seen without a restart.
    VdirFixture::write(work + "/displayname", "Work (old)");
    VdirFixture::write(work + "/color", "#00FF00");
    EXPECT_EQ(store.calendar(work)->title, "Work (old)");
    EXPECT_EQ(store.calendar(work)->color->name(), "#00ff00");
    VdirFixture::write(work + "/.components", "VTODO");
    EXPECT_TRUE(store.calendars(CalEntity::Events).isEmpty());

    // A collection folder made or removed by a sync tool comes and goes.
    const QString home = fx.collection("home", "Home");
    ASSERT_EQ(store.calendars(CalEntity::Events).size(), 1);
    EXPECT_EQ(store.calendars(CalEntity::Events)[0].id, home);
    QDir(home).removeRecursively();
    // Asked by the identifier it had: nothing.
    EXPECT_TRUE(store.events(utc("2026-03-02T00:00:00Z"), utc("2026-03-03T00:00:00Z"), {home}).isEmpty());
    EXPECT_TRUE(store.calendars(CalEntity::Events).isEmpty());
    EXPECT_FALSE(store.calendar(home));
}

// A root folder that isn't there yet (a sync tool's first run makes it), or
// that is removed and made again, is read once it is there, and watched from
// then on.
TEST_F(StoreTest, ARootMadeOnceTheStoreRunsIsReadWhenItIsThere) {
    const QString later = fx.tmp.path() + "/later";
    VdirCalStore store(VdirConfig{{VdirRoot{later, true}}, {}, {}, fixturePresent});
    auto titles = [&] {
        QStringList out;
        for (const CalCollection &c : store.calendars(CalEntity::Events)) out << c.title;
        return out;
    };
    EXPECT_EQ(titles(), QStringList());
    QDir().mkpath(later + "/work");
    VdirFixture::write(later + "/work/displayname", "Work");
    EXPECT_EQ(titles(), QStringList{"Work"});
    QDir().mkpath(later + "/home");
    VdirFixture::write(later + "/home/displayname", "Home");
    EXPECT_EQ(titles(), QStringList({"Home", "Work"}));

    ASSERT_TRUE(QDir(later).removeRecursively());
    EXPECT_EQ(titles(), QStringList());
    QDir().mkpath(later + "/home");
    VdirFixture::write(later + "/home/displayname", "Home");
    EXPECT_EQ(titles(), QStringList{"Home"});
    QDir().mkpath(later + "/work");
    EXPECT_EQ(titles(), QStringList({"Home", "work"}));
}

TEST_F(StoreTest, TimeZoneNamesOfOtherWritersAreUnderstood) {
    const QString dir = fx.collection("zones");
    auto defined = [](const QByteArray &tzid) {  // a zone at +03:00 defined in the file
        return "BEGIN:VTIMEZONE\nTZID:" + tzid +
               "\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
               "TZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nEND:STANDARD\nEND:VTIMEZONE\n";
    };
    struct Case {
        const char *tzid;
        QByteArray zones;  // time-zone definitions in the file
        const char *start;
    };
    const Case cases[] = {
        {"Europe/Berlin", "", "2026-03-02T08:00:00Z"},
        {"/mozilla.org/20070129_1/Europe/Berlin", "", "2026-03-02T08:00:00Z"},
        {"W. Europe Standard Time", "", "2026-03-02T08:00:00Z"},
        {"Custom Zone", defined("Custom Zone"), "2026-03-02T06:00:00Z"},
        {"Custom/Zone", defined("Custom/Zone"), "2026-03-02T06:00:00Z"},
        {"Custom/EST", defined("Custom/EST"), "2026-03-02T06:00:00Z"},  // an area and a name: never cut to the name
        {"Eastern", defined("Eastern"), "2026-03-02T06:00:00Z"},        // a bare word: the file's definition wins
        {"GMT", "", "2026-03-02T09:00:00Z"},
        {"Nowhere/Unknown", "", "2026-03-02T08:00:00Z"},  // neither known nor defined: the local zone
    };
    int n = 0;
    for (const Case &c : cases) {
        const QByteArray file = "z" + QByteArray::number(++n) + ".ics";
        fx.item(dir, file,
                c.zones + "BEGIN:VEVENT\nUID:" + file + "\nSUMMARY:Z\nDTSTART;TZID=" + c.tzid +
                    ":20260302T090000\nDURATION:PT30M\nEND:VEVENT\n");
    }
    VdirCalStore store(config());
    n = 0;
    for (const Case &c : cases) {
        const auto e = store.event(dir + "/z" + QString::number(++n) + ".ics");
        ASSERT_TRUE(e) << c.tzid;
        EXPECT_EQ(e->start, utc(c.start)) << c.tzid;
        EXPECT_EQ(e->end, utc(c.start).addSecs(1800)) << c.tzid;
    }
}

// A repeating event in a zone only its own file defines (a name the system
// doesn't know): each occurrence has the offset the definition gives on its
// day, across the zone's own change of offset (a week after this computer's),
// and its left-out and moved occurrences are read in that zone too.
TEST_F(StoreTest, ARepeatingEventInAZoneOnlyItsFileDefinesKeepsItsLocalTime) {
    const QString dir = fx.collection("office");
    const QByteArray zone =
        "BEGIN:VTIMEZONE\nTZID:Head Office\n"
        "BEGIN:STANDARD\nDTSTART:19701004T020000\nTZOFFSETFROM:+0600\nTZOFFSETTO:+0500\n"
        "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=1SU\nEND:STANDARD\n"
        "BEGIN:DAYLIGHT\nDTSTART:19700405T020000\nTZOFFSETFROM:+0500\nTZOFFSETTO:+0600\n"
        "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU\nEND:DAYLIGHT\nEND:VTIMEZONE\n";
    fx.item(dir, "standup.ics",
            zone +
                "BEGIN:VEVENT\nUID:hq\nSUMMARY:Standup\nDTSTART;TZID=Head Office:20260302T090000\n"
                "DTEND;TZID=Head Office:20260302T093000\nRRULE:FREQ=WEEKLY;BYDAY=MO\n"
                "EXDATE;TZID=Head Office:20260316T090000\nEND:VEVENT\n"
                "BEGIN:VEVENT\nUID:hq\nSUMMARY:Standup (moved)\nRECURRENCE-ID;TZID=Head Office:20260413T090000\n"
                "DTSTART;TZID=Head Office:20260414T100000\nDTEND;TZID=Head Office:20260414T103000\nEND:VEVENT\n");
    VdirCalStore store(config());
    // At +05:00 until 5 April, at +06:00 from then on.
    EXPECT_EQ(
        titlesAt(eventsRead(store, utc("2026-03-09T00:00:00Z"), utc("2026-04-20T00:00:00Z"), {dir})),
        QStringList({"Standup@2026-03-09T04:00:00Z", "Standup@2026-03-23T04:00:00Z", "Standup@2026-03-30T04:00:00Z",
                     "Standup@2026-04-06T03:00:00Z", "Standup (moved)@2026-04-14T04:00:00Z"}));
    const auto first = store.event(dir + "/standup.ics");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->start, utc("2026-03-02T04:00:00Z"));
    EXPECT_EQ(first->end, utc("2026-03-02T04:30:00Z"));
}

}  // namespace
