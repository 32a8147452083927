// The household: the member identity, the room link, claims and settlements on
// the shared calendar, and reading the other member's rooms back, with two
// installations on one calendar folder as two processes would run them.

#include "calendar/ding.h"
#include "calendar/household.h"
#include "calendar/household_link.h"
#include "fake_manual_clock.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/memory_store.h"
#include "platform/stores/vdir_store.h"
#include "platform/stores/memory_defaults.h"
#include "vdir_fixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Runs one or more Ding objects over temporary calendar folders on a manual clock and checks what
// they write and what another one reads back. A claim goes out through claimRoom, is closed by
// settleRoom with the identifier the claim returned, and reaches the other member through
// household, which reads the room link stored in the event. Calendar access has to be granted and
// a shared calendar found before a claim succeeds, so the tests set up in that order. Link
// parsing, member naming and room matching are also tested on their own, without a calendar.
QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

// The text in how matters beyond filling a field: a claim's notes begin with it, followed by a
// blank line and the link.
Activity room(const QString &id, const QString &emoji, const QString &name) {
    Activity a;
    a.id = id;
    a.emoji = emoji;
    a.name = name;
    a.category = QStringLiteral("home");
    a.how = QStringLiteral("Counters, sink, floor.");
    a.groups = QStringList{QStringLiteral("clean")};
    return a;
}

const Activity kKitchen = room("clean-kitchen", "🍳", "Kitchen reset");
const Activity kBath = room("clean-bath", "🛁", "Bathroom");

// The walk sits between the two rooms on purpose: code that lists rooms has to drop it from the
// middle, and tests take it as activities[1] when they need an activity that claimRoom refuses.
Catalog catalog() {
    Activity walk;
    walk.id = "walk";
    walk.emoji = "🚶";
    walk.name = "Walk";
    walk.category = "outdoors";
    Catalog c;
    c.activities = {kKitchen, walk, kBath};
    return c;
}

// One installation: its own settings and store object over a shared root.
struct Member {
    FakeScheduler scheduler;
    FakeNotifier notifier;
    MemoryDefaults prefs;
    VdirCalStore store;
    // Built from the members above it, so it has to stay last: it is then constructed after the
    // store, settings, clock users and notifier, and destroyed before them.
    Ding ding;

    // The store gets the same manual clock as the bridge, so both agree on what now is. With grant
    // false the access request is not made at all, which gives a member whose calendar calls come
    // back empty.
    Member(ManualClock &clock, const QString &root, const QString &name, bool grant = true)
        : scheduler(clock),
          store(VdirConfig{{VdirRoot{root, false}}, {}, {}, [&clock] { return clock.now(); }}),
          ding(store, prefs, clock, scheduler, notifier) {
        ding.house().setName(name);
        if (grant) {
            ding.requestCalendar();
            // The grant is completed through the event loop, so a few passes are run here; without
            // them a test would go on before the calendar is usable.
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        }
    }
};

// Tests declare this before their members, so the folder and the clock outlive the schedulers and
// stores that refer to them. The constructor sets up the application object that the event loop
// needs.
struct House {
    VdirFixture fx;
    ManualClock clock{utc("2026-03-02T10:00:00Z")};
    House() { testApp(); }
};

// Gives the first entry with that id, or null. The pointer leads into the view's own list, so it
// may be kept only while that view lives; calls on a temporary view use it just as a yes or no.
const Done *entryFor(const HouseholdView &v, const QString &id) {
    for (const Done &d : v.entries)
        if (d.id == id) return &d;
    return nullptr;
}

// ---------------------------------------------------------------- two installations

TEST(HouseholdTwoInstallations, ClaimsAndSettlementsOfOneReachTheOtherLiveUnderItsName) {
    House h;
    Member a(h.clock, h.fx.root(), "Ann");
    Member b(h.clock, h.fx.root(), "Bo");
    ASSERT_TRUE(a.ding.makeHomeCalendar());
    ASSERT_TRUE(b.ding.homeCalendar()) << "the other installation does not see the shared calendar";
    EXPECT_NE(a.ding.house().me(), b.ding.house().me());

    // A claims the kitchen for 25 minutes: B sees it live, under A's name.
    const auto claim = a.ding.claimRoom(kKitchen, h.clock.now().addSecs(1500), "claimed", std::nullopt);
    ASSERT_TRUE(claim);
    HouseholdView seen = b.ding.household(catalog());
    ASSERT_EQ(seen.entries.size(), 1);
    EXPECT_EQ(seen.entries[0].id, "clean-kitchen");
    EXPECT_EQ(seen.entries[0].note, Done::NoteLive);
    EXPECT_EQ(seen.entries[0].completed, std::nullopt);
    ASSERT_EQ(seen.live.size(), 1);
    EXPECT_EQ(seen.live[0].who, "Ann");
    EXPECT_EQ(seen.live[0].room, "Kitchen reset");
    // A's own read skips its own claim.
    EXPECT_TRUE(a.ding.household(catalog()).entries.isEmpty());

    // 20 minutes later A settles it done with mess 3: completed, 20 minutes, not live.
    h.clock.advance(1200);
    // Settling moves the end from the claimed 10:25 to the present 10:20, which is why B reads 20
    // minutes and not 25. The changed state is what stops it being live, since a claim would stay
    // live for some minutes past its end.
    a.ding.settleRoom(claim, kKitchen, true, 3);
    seen = b.ding.household(catalog());
    ASSERT_EQ(seen.entries.size(), 1);
    EXPECT_EQ(seen.entries[0].completed, true);
    EXPECT_EQ(seen.entries[0].note, Done::NoteHousehold);
    EXPECT_EQ(seen.entries[0].mins, 20.0);
    EXPECT_EQ(seen.entries[0].mess, 3);
    EXPECT_TRUE(seen.live.isEmpty());

    // A claims the bathroom and gives it up: B drops it.
    const auto bath = a.ding.claimRoom(kBath, h.clock.now().addSecs(1500), "claimed", std::nullopt);
    EXPECT_TRUE(entryFor(b.ding.household(catalog()), "clean-bath"));
    h.clock.advance(300);
    // The event is not deleted: it stays in the calendar with its state set to skipped, and the
    // reader leaves it out.
    a.ding.settleRoom(bath, kBath, false, std::nullopt);
    seen = b.ding.household(catalog());
    EXPECT_FALSE(entryFor(seen, "clean-bath"));
    EXPECT_TRUE(seen.live.isEmpty());

    // "Already spotless": completed, mess 1, never live, though it runs now.
    a.ding.claimRoom(kBath, h.clock.now().addSecs(60), "spotless", std::nullopt);
    seen = b.ding.household(catalog());
    const Done *spotless = entryFor(seen, "clean-bath");
    ASSERT_TRUE(spotless);
    EXPECT_EQ(spotless->completed, true);
    EXPECT_EQ(spotless->mess, 1);
    EXPECT_EQ(spotless->note, Done::NoteHousehold);
    EXPECT_TRUE(seen.live.isEmpty());

    // B's claims go the other way, and each member wrote only its own files.
    b.ding.claimRoom(kKitchen, h.clock.now().addSecs(600), "claimed", std::nullopt);
    seen = a.ding.household(catalog());
    // A's own events lie in the same calendar by now, yet just one live entry comes back, because
    // A's read passes over whatever carries its own member id.
    ASSERT_EQ(seen.live.size(), 1);
    EXPECT_EQ(seen.live[0].who, "Bo");
}

TEST(HouseholdTwoInstallations, WithoutAccessOrCalendarNothingIsClaimedOrRead) {
    House h;
    Member a(h.clock, h.fx.root(), "Ann");
    Member off(h.clock, h.fx.root(), "Off", false);
    // No shared calendar yet.
    EXPECT_FALSE(a.ding.claimRoom(kKitchen, h.clock.now().addSecs(600), "claimed", std::nullopt));
    EXPECT_TRUE(a.ding.household(catalog()).entries.isEmpty());
    ASSERT_TRUE(a.ding.makeHomeCalendar());
    // Without access: no calendar, no claim, nothing read, nothing made.
    EXPECT_FALSE(off.ding.homeCalendar());
    EXPECT_FALSE(off.ding.makeHomeCalendar());
    EXPECT_FALSE(off.ding.claimRoom(kKitchen, h.clock.now().addSecs(600), "claimed", std::nullopt));
    // A real claim is put on the calendar before the member without access reads it, so the empty
    // result below comes from the missing access and not from an empty calendar.
    a.ding.claimRoom(kKitchen, h.clock.now().addSecs(600), "claimed", std::nullopt);
    const HouseholdView none = off.ding.household(catalog());
    EXPECT_TRUE(none.entries.isEmpty());
    EXPECT_TRUE(none.live.isEmpty());
    // An activity that is not a room is never claimed.
    Activity walk = catalog().activities[1];
    EXPECT_FALSE(a.ding.claimRoom(walk, h.clock.now().addSecs(600), "claimed", std::nullopt));
}

// ---------------------------------------------------------------- the shared calendar

TEST(HouseholdCalendar, MadeOnceInTheRootOfTheAppCalendar) {
    House h;
    const QString other = h.fx.tmp.path() + "/other";
    QDir().mkpath(other);
    FakeScheduler scheduler(h.clock);
    FakeNotifier notifier;
    MemoryDefaults prefs;
    // The root flagged true is deliberately second: choosing simply the first root would put the
    // calendar in the wrong folder and fail the sourceId checks below.
    VdirCalStore store(VdirConfig{{VdirRoot{other, false}, VdirRoot{h.fx.root(), true}}, {}, {}, fixturePresent});
    Ding ding(store, prefs, h.clock, scheduler, notifier);
    ding.requestCalendar();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

    const auto made = ding.makeHomeCalendar();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->title, "Wrenfield Home");
    const auto app = ding.eventCalendar();
    ASSERT_TRUE(app);
    EXPECT_EQ(made->sourceId, app->sourceId);
    EXPECT_EQ(made->sourceId, h.fx.root()) << "not in the synced root, where the app calendar went";
    // A second call has to find the existing calendar and return it, not add another one of the
    // same title. The count below confirms it over both roots, as the comparison adds 1 for each
    // match.
    EXPECT_EQ(ding.makeHomeCalendar()->id, made->id);
    int homes = 0;
    for (const CalCollection &c : store.calendars(CalEntity::Events)) homes += c.title == "Wrenfield Home";
    EXPECT_EQ(homes, 1);
}

TEST(HouseholdCalendar, OfTwoTheOneTheOtherMemberWritesToWins) {
    House h;
    // The fixture returns the folder's path, which the store also uses as the calendar's id, so
    // the paths can be compared directly with what homeCalendar returns.
    const QString first = h.fx.collection("a-home", "Wrenfield Home");
    const QString second = h.fx.collection("b-home", "Wrenfield Home");
    Member me(h.clock, h.fx.root(), "Ann");
    const QString mine = me.ding.house().me();
    // Writes a ten-minute event straight into a folder, as the other member's sync would. Its by
    // value is what decides whose it is; the room id k is in no catalog, which does not matter for
    // choosing the calendar. The uid doubles as the file name, so each call needs its own.
    auto event = [&](const QString &dir, const QByteArray &uid, const QByteArray &by, qint64 startIn) {
        const QDateTime s = h.clock.now().addSecs(startIn);
        h.fx.item(dir, uid + ".ics",
                  "BEGIN:VEVENT\nUID:" + uid + "\nSUMMARY:x\nDTSTART:" + icsTime(s) +
                      "\nDTEND:" + icsTime(s.addSecs(600)) + "\nURL:wrenfield://room?id=k&by=" + by + "\nEND:VEVENT\n");
    };
    // Nothing of the other member anywhere: the first.
    EXPECT_EQ(me.ding.homeCalendar()->id, first);
    // Only my own events in the first, the other member's in the second (20 days ago).
    event(first, "mine", mine.toUtf8(), -3600);
    event(second, "theirs", "OTHER", -20 * 86400);
    EXPECT_EQ(me.ding.homeCalendar()->id, second);
    // Older than 30 days does not count.
    QFile::remove(second + "/theirs.ics");
    event(second, "old", "OTHER", -31 * 86400);
    EXPECT_EQ(me.ding.homeCalendar()->id, first);
    // A read-only calendar of that title is never chosen.
    Member sub(h.clock, h.fx.root(), "Sub");
    // The first calendar is named in the config as read-only. The second holds only an event too
    // old to count, so without this entry the first would win as it did just above; the read-only
    // mark alone turns the choice.
    VdirCalStore ro(VdirConfig{{VdirRoot{h.fx.root(), false}}, {}, {first}, fixturePresent});
    Ding reader(ro, sub.prefs, h.clock, sub.scheduler, sub.notifier);
    reader.requestCalendar();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(reader.homeCalendar()->id, second);
}

// ---------------------------------------------------------------- identity

TEST(HouseholdIdentity, MemberIdIsMadeOnceAsAnUpperCaseUuid) {
    MemoryDefaults prefs;
    // The function passed in supplies the account's full name. It returns nothing here, which must
    // not keep the member id from being made.
    Household house(prefs, [] { return QString(); });
    const QString me = house.me();
    EXPECT_TRUE(
        QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(me).hasMatch())
        << me.toStdString();
    // The id is created on first use and then kept in the settings under houseMe. If it changed
    // between calls, a member would stop recognising its own claims and read them as the other
    // member's.
    EXPECT_EQ(house.me(), me);
    EXPECT_EQ(prefs.string("houseMe").value, me);
    EXPECT_EQ(Household(prefs).me(), me) << "another object over the same settings is the same member";
}

TEST(HouseholdIdentity, NameFallsBackToTheFirstWordOfTheFullNameThenMe) {
    struct Case {
        std::optional<QString> stored;
        QString fullName;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("Bo"), QStringLiteral("Ann Lee"), QStringLiteral("Bo")},
        {std::nullopt, QStringLiteral("Ann Lee"), QStringLiteral("Ann")},
        {QString(), QStringLiteral("Ann Lee"), QStringLiteral("Ann")},  // an empty stored name
        {QString(), QString(), QStringLiteral("Me")},
        {std::nullopt, QStringLiteral(" Ann"), QStringLiteral("Me")},  // its first piece is empty
        {QStringLiteral("Zoë & Kai"), QString(), QStringLiteral("Zoë & Kai")},
    };
    for (const Case &c : cases) {
        MemoryDefaults prefs;
        Household house(prefs, [&] { return c.fullName; });
        // setName is skipped for a case without a stored value, so a missing setting and an empty
        // one are tested apart. Both fall back to the full name, but the empty one must still be
        // stored as given.
        if (c.stored) house.setName(*c.stored);
        EXPECT_EQ(house.name(), c.expected) << c.fullName.toStdString();
        if (c.stored) {
            EXPECT_EQ(prefs.string("houseName").value, *c.stored) << "stored unchanged";
        }
    }
}

// Without a stored name, an installation goes by its account's name: the passwd
// entry's name field up to its first comma, of which the first word.
TEST(HouseholdIdentity, WithoutAStoredNameTheAccountsNameIsUsed) {
    const passwd *pw = ::getpwuid(::getuid());
    ASSERT_TRUE(pw && pw->pw_gecos);
    // Copied into a QString at once, because the record getpwuid returns may be overwritten by a
    // later call.
    const QString full = QString::fromLocal8Bit(pw->pw_gecos).section(u',', 0, 0);
    EXPECT_EQ(Household::systemFullName(), full);
    MemoryDefaults prefs;
    const QString first = full.section(u' ', 0, 0);
    EXPECT_EQ(Household(prefs).name(), first.isEmpty() ? QStringLiteral("Me") : first);
}

// ---------------------------------------------------------------- the room link

TEST(HouseholdRoomLink, ClaimWritesTheLinkAsUrlAndLastNotesLine) {
    House h;
    Member a(h.clock, h.fx.root(), "Me");
    ASSERT_TRUE(a.ding.makeHomeCalendar());
    const QString me = a.ding.house().me();
    // The order of the parameters is part of the expected text: id, name, by, who, state, and mess
    // last when there is one. The blank in the name becomes %20, while the member id consists of
    // hex digits and hyphens and needs no escaping.
    const QString expected =
        "wrenfield://room?id=clean-kitchen&name=Kitchen%20reset&by=" + me + "&who=Me&state=claimed";
    const auto url = RoomLink::make(kKitchen, "claimed", std::nullopt, {me, "Me"});
    ASSERT_TRUE(url);
    EXPECT_EQ(RoomLink::text(*url), expected);

    // A claim ending 30 s from now lasts a minute, is free, and carries the link twice.
    const auto id = a.ding.claimRoom(kKitchen, h.clock.now().addSecs(30), "claimed", std::nullopt);
    ASSERT_TRUE(id);
    const auto e = a.store.event(*id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->title, "🍳 Kitchen reset");
    EXPECT_EQ(e->start, h.clock.now());
    EXPECT_EQ(e->end, h.clock.now().addSecs(60));
    EXPECT_EQ(e->availability, Availability::Free);
    EXPECT_EQ(e->url, expected);
    // With the link repeated as the last line of the notes, a reader can still find it when the
    // event's URL field is empty.
    EXPECT_EQ(e->notes, kKitchen.how + "\n\n" + expected);
    // The file on disk holds the same bytes (its lines unfolded).
    const QByteArray file = VdirFixture::read(*id).replace("\r\n ", "");
    EXPECT_TRUE(file.contains("\r\nURL:" + expected.toUtf8() + "\r\n")) << file.toStdString();

    const auto spotless = a.ding.claimRoom(kKitchen, h.clock.now(), "spotless", 2);
    EXPECT_EQ(a.store.event(*spotless)->title, "✨ Kitchen reset found it spotless");
    EXPECT_TRUE(a.store.event(*spotless)->url.endsWith("&state=spotless&mess=2"));
}

TEST(HouseholdRoomLink, AwkwardValuesComeBackAsWritten) {
    // Holds the characters that delimit a query, a plus sign that must not come back as a blank,
    // and the literal text %41, which decoding twice would turn into A.
    const QString awkward = QStringLiteral("A&B=C#D%E+F %41 🧽 é");
    Activity r = room(awkward, "🧽", awkward);
    const auto url = RoomLink::make(r, "done", 3, {awkward, awkward});
    ASSERT_TRUE(url);
    const QString text = RoomLink::text(*url);
    // A blank would break the copy in the notes, since a notes line containing one is not accepted
    // as a link.
    EXPECT_FALSE(text.contains(' ')) << text.toStdString();
    CalEvent inUrl, inNotes;
    inUrl.url = text;
    inNotes.notes = "how\n\n" + text;
    for (const CalEvent &e : {inUrl, inNotes}) {
        const auto info = RoomLink::info(e);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->value("id"), awkward);
        EXPECT_EQ(info->value("name"), awkward);
        EXPECT_EQ(info->value("by"), awkward);
        EXPECT_EQ(info->value("who"), awkward);
        EXPECT_EQ(info->value("state"), "done");
        EXPECT_EQ(info->value("mess"), "3");
    }
}

TEST(HouseholdRoomLink, ReadingTable) {
    struct Case {
        const char *what;
        QString url, notes;
        // Two kinds of nothing are kept apart: no value means that no room link was found, while
        // an empty map means a valid link without parameters.
        std::optional<QMap<QString, QString>> expected;
    };
    using M = QMap<QString, QString>;
    // Note the opposite rules for duplicates: among several link lines in the notes the last one
    // counts, but among repeated names within one link the first does. A wrenfield URL with the
    // wrong host also ends the search, so the notes are consulted only when the URL field holds no
    // wrenfield link.
    const Case cases[] = {
        {"link only in the notes", "", "Scrub.\n\nwrenfield://room?id=k&state=done", M{{"id", "k"}, {"state", "done"}}},
        {"two link lines: the later", "", "wrenfield://room?id=first\nmore\nwrenfield://room?id=second\n",
         M{{"id", "second"}}},
        {"a repeated name: the first", "wrenfield://room?id=a&id=b", "", M{{"id", "a"}}},
        {"host spotless", "wrenfield://spotless?id=a", "", std::nullopt},
        {"host in capitals", "wrenfield://ROOM?id=a", "", std::nullopt},
        {"no query", "wrenfield://room", "", std::nullopt},
        {"an empty query", "wrenfield://room?", "", M{}},
        {"a name without a value", "wrenfield://room?id&state=done", "", M{{"id", ""}, {"state", "done"}}},
        {"scheme with another host: the notes are not read", "wrenfield://spin?id=a", "wrenfield://room?id=b",
         std::nullopt},
        {"another scheme: the notes are read", "https://example.org/x", "wrenfield://room?id=b", M{{"id", "b"}}},
        {"scheme in capitals is another scheme", "WRENFIELD://room?id=a", "", std::nullopt},
        {"a notes line that is no URL", "", "wrenfield://room?id=a b", std::nullopt},
        {"no link at all", "", "Just notes", std::nullopt},
        {"a notes line with a CR", "", "x\r\nwrenfield://room?id=c\r\n", M{{"id", "c"}}},
    };
    for (const Case &c : cases) {
        CalEvent e;
        e.url = c.url;
        e.notes = c.notes;
        EXPECT_EQ(RoomLink::info(e), c.expected) << c.what;
    }
}

// ---------------------------------------------------------------- settling

// On the in-memory store, which keeps titles exactly as written (a folder of
// iCalendar files drops a title's trailing blank).
TEST(HouseholdSettle, TitlesEndsAndLinksBySettlement) {
    testApp();
    ManualClock clock{utc("2026-03-02T10:00:00Z")};
    FakeScheduler scheduler(clock);
    FakeNotifier notifier;
    MemoryDefaults prefs;
    MemoryCalStore store;
    // The calendar is added by hand under the shared title, which is enough for the bridge to take
    // it as the home calendar; makeHomeCalendar is not needed.
    store.addCalendar("Wrenfield Home", CalEntity::Events, store.addSource("Local").id);
    Ding ding(store, prefs, clock, scheduler, notifier);
    ding.house().setName("Ann");
    ding.requestCalendar();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    struct Case {
        bool didIt;
        std::optional<qint64> mess;
        qint64 after;  // seconds after the claim
        QString title;
        // The end becomes the moment of settling, within two bounds: at least 60 seconds after the
        // start, and no later than the claimed end. Settled after 20 s it is 60, after 300 s it is
        // 300, and after 3600 s the claimed 1500 stays.
        qint64 endAfterStart;
        QString state;
    };
    const Case cases[] = {
        {false, std::nullopt, 20, "↩\uFE0E Kitchen reset · Ann didn't get to it", 60, "skipped"},
        {false, 2, 300, "↩\uFE0E Kitchen reset · Ann didn't get to it", 300, "skipped"},
        {true, 3, 600, "🍳 Kitchen reset · Ann · 🔥 rough", 600, "done"},
        {true, 1, 600, "🍳 Kitchen reset · Ann · ✨ fine", 600, "done"},
        {true, 0, 600, "🍳 Kitchen reset · Ann · ", 600, "done"},
        {true, 7, 600, "🍳 Kitchen reset · Ann · ", 600, "done"},  // no label, and no failure
        {true, -1, 600, "🍳 Kitchen reset · Ann · ", 600, "done"},
        {true, std::nullopt, 600, "🍳 Kitchen reset", 600, "done"},    // the claim's title stays
        {true, std::nullopt, 3600, "🍳 Kitchen reset", 1500, "done"},  // ended already: end kept
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " after " + std::to_string(c.after));
        // Taken anew in each round, because the clock moves on with every case; lengths are
        // measured from this claim's own start.
        const QDateTime start = clock.now();
        const auto id = ding.claimRoom(kKitchen, start.addSecs(1500), "claimed", std::nullopt);
        ASSERT_TRUE(id);
        clock.advance(double(c.after));
        ding.settleRoom(id, kKitchen, c.didIt, c.mess);
        const auto e = store.event(*id);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->title, c.title);
        EXPECT_EQ(start.secsTo(e->end), c.endAfterStart);
        const auto info = RoomLink::info(*e);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->value("state"), c.state);
        // An absent parameter reads as an empty string, which is what a case without a mess
        // expects. A mess is written to the link even where the title does not show it, as with 2
        // on a skipped room or 7 on a done one.
        EXPECT_EQ(info->value("mess"), c.mess ? QString::number(*c.mess) : QString());
        // Settling has to rewrite both copies of the link; if the notes kept the old one, a reader
        // relying on them would still see the state claimed.
        EXPECT_TRUE(e->notes.endsWith("\n\n" + e->url));
    }
    // No identifier, or one that names nothing: nothing happens.
    ding.settleRoom(std::nullopt, kKitchen, true, 3);
    ding.settleRoom("gone", kKitchen, true, 3);
}

// ---------------------------------------------------------------- reading

// One event of another member per case, written as a file the way a sync
// tool would put it, then read back.
TEST(HouseholdRead, EdgeTable) {
    House h;
    const QString home = h.fx.collection("home", "Wrenfield Home");
    Member me(h.clock, h.fx.root(), "Ann");
    const QString mine = me.ding.house().me();
    const QDateTime now = h.clock.now();
    struct Case {
        const char *what;
        // Seconds relative to now, negative for the past; startIn -300 with endIn 600 is an event
        // that began five minutes ago and ends in ten.
        qint64 startIn, endIn;
        QString query;
        // When false, the household view must be empty and the fields after it are not looked at,
        // so such rows leave them out.
        bool present;
        bool live = false;
        std::optional<bool> completed = std::nullopt;
        std::optional<double> mins = std::nullopt;
        // Of the values tried, 1, 2 and 3 come through and 0, -1, 7, text and a number too long to
        // hold are dropped without dropping the entry. The form %2B1 decodes to +1 and counts as
        // 1.
        std::optional<qint64> mess = std::nullopt;
    };
    const QString other = "by=OTHER&who=Bo&";
    // A claim is live from its start until 600 s after its end, that last instant excluded: an end
    // at -600 has just expired, one at -599 has a second left. States are compared with case, so
    // Done is neither a claim nor a completion, though its entry and mess are still read.
    const Case cases[] = {
        {"starts now: live", 0, 600, other + "id=clean-kitchen&state=claimed", true, true},
        {"started 5 min ago, ends in 10: live", -300, 600, other + "id=clean-kitchen&state=claimed", true, true},
        {"end + 600 s = now: not live", -1200, -600, other + "id=clean-kitchen&state=claimed", true, false},
        {"end + 599 s: still live", -1200, -599, other + "id=clean-kitchen&state=claimed", true, true},
        {"11 min after its end: not live", -1500, -660, other + "id=clean-kitchen&state=claimed", true, false},
        {"a claim two hours ahead: read, not live", 7200, 9000, other + "id=clean-kitchen&state=claimed", true, false},
        {"no state: a claim", -60, 600, other + "id=clean-kitchen", true, true},
        {"no by: another member's", -60, 600, "id=clean-kitchen&state=claimed", true, true},
        {"by me: skipped", -60, 600, "by=" + mine + "&id=clean-kitchen&state=claimed", false},
        {"no id: skipped", -60, 600, other + "name=Kitchen&state=claimed", false},
        {"given up: skipped", -60, 600, other + "id=clean-kitchen&state=skipped", false},
        {"a room this catalog lacks: skipped", -60, 600, other + "id=garage&name=Garage&state=done", false},
        {"done 10:00 to 10:24", -3600, -2160, other + "id=clean-kitchen&state=done&mess=2", true, false, true, 24.0, 2},
        {"done, ending at its start: 0 minutes", -3600, -3600, other + "id=clean-kitchen&state=done", true, false, true,
         0.0},
        {"done, ending before its start: no minutes", -3600, -4000, other + "id=clean-kitchen&state=done&mess=3", true,
         false, true, std::nullopt, 3},
        {"mess x", -3600, -3000, other + "id=clean-kitchen&state=done&mess=x", true, false, true, 10.0},
        {"mess 7", -3600, -3000, other + "id=clean-kitchen&state=done&mess=7", true, false, true, 10.0},
        {"mess -1", -3600, -3000, other + "id=clean-kitchen&state=done&mess=-1", true, false, true, 10.0},
        {"mess 0", -3600, -3000, other + "id=clean-kitchen&state=done&mess=0", true, false, true, 10.0},
        {"mess of 30 digits", -3600, -3000, other + "id=clean-kitchen&state=done&mess=" + QString(30, u'9'), true,
         false, true, 10.0},
        {"mess +1", -3600, -3000, other + "id=clean-kitchen&state=done&mess=%2B1", true, false, true, 10.0, 1},
        {"spotless: completed, mess 1, never live", -10, 50, other + "id=clean-kitchen&state=spotless&mess=3", true,
         false, true, std::nullopt, 1},
        {"a capitalised state matches none", -60, 600, other + "id=clean-kitchen&state=Done&mess=2", true, false,
         std::nullopt, std::nullopt, 2},
        {"a capitalised skip is not a skip", -60, 600, other + "id=clean-kitchen&state=Skipped", true, false},
        {"older than 8 days: outside the window", -8 * 86400 - 700, -8 * 86400 - 100,
         other + "id=clean-kitchen&state=done", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh uid, and with it a fresh file name, for each case keeps one case's event from
        // being mistaken for the previous one's.
        const QByteArray uid = "e" + QByteArray::number(++n);
        const QString file =
            h.fx.item(home, uid + ".ics",
                      "BEGIN:VEVENT\nUID:" + uid + "\nSUMMARY:x\nDTSTART:" + icsTime(now.addSecs(c.startIn)) +
                          "\nDTEND:" + icsTime(now.addSecs(c.endIn)) + "\nURL:wrenfield://room?" + c.query.toUtf8() +
                          "\nEND:VEVENT\n");
        const HouseholdView v = me.ding.household(catalog());
        // Deleted right after the read and before the checks, which may leave the round early;
        // otherwise the leftover event would be counted in the next case.
        QFile::remove(file);
        if (!c.present) {
            EXPECT_TRUE(v.entries.isEmpty());
            EXPECT_TRUE(v.live.isEmpty());
            continue;
        }
        ASSERT_EQ(v.entries.size(), 1);
        const Done &d = v.entries[0];
        EXPECT_EQ(d.id, "clean-kitchen");
        EXPECT_EQ(d.category, "home");
        EXPECT_EQ(d.at, now.addSecs(c.startIn));
        EXPECT_EQ(d.note, c.live ? Done::NoteLive : Done::NoteHousehold);
        EXPECT_EQ(d.completed, c.completed);
        // Skipped rooms are left out of the view rather than marked, so this field stays unset
        // even for the entry whose state is a capitalised Skipped.
        EXPECT_EQ(d.skipped, std::nullopt);
        EXPECT_EQ(d.mins, c.mins);
        EXPECT_EQ(d.mess, c.mess);
        EXPECT_EQ(v.live.size(), c.live ? 1 : 0);
    }
}

TEST(HouseholdRead, LiveEntriesNameSomeoneAndTheMatchedRoomWhenTheLinkDoesNot) {
    House h;
    const QString home = h.fx.collection("home", "Wrenfield Home");
    Member me(h.clock, h.fx.root(), "Ann");
    const QDateTime now = h.clock.now();
    // The file named first starts later, so the order checked below can come only from the start
    // times and not from the file names. Its link has neither name nor who, which forces both
    // fallbacks.
    h.fx.item(home, "a.ics",
              "BEGIN:VEVENT\nUID:a\nSUMMARY:x\nDTSTART:" + icsTime(now) + "\nDTEND:" + icsTime(now.addSecs(600)) +
                  "\nURL:wrenfield://room?id=kitchen&by=X\nEND:VEVENT\n");
    // The name in the link, once decoded, is shown as it is and takes precedence over the
    // catalog's Bathroom.
    h.fx.item(home, "b.ics",
              "BEGIN:VEVENT\nUID:b\nSUMMARY:x\nDTSTART:" + icsTime(now.addSecs(-60)) +
                  "\nDTEND:" + icsTime(now.addSecs(600)) +
                  "\nURL:wrenfield://room?id=bath&name=%3Cb%3EBad%3C/b%3E&who=%3Ci%3EKai\nEND:VEVENT\n");
    const HouseholdView v = me.ding.household(catalog());
    ASSERT_EQ(v.live.size(), 2);
    // In the store's order (by start): the bathroom first.
    EXPECT_EQ(v.live[0].who, "<i>Kai");  // names are plain text, as written
    EXPECT_EQ(v.live[0].room, "<b>Bad</b>");
    EXPECT_EQ(v.live[1].who, "Someone");
    EXPECT_EQ(v.live[1].room, "Kitchen reset");
    // Entries carry the id of this member's own room, not the link's: bath was matched to
    // clean-bath and kitchen to clean-kitchen.
    EXPECT_EQ(v.entries[0].id, "clean-bath");
    EXPECT_EQ(v.entries[1].id, "clean-kitchen");
}

// ---------------------------------------------------------------- matching

TEST(HouseholdMatch, Table) {
    const Activity kitchen = room("kitchen", "🍳", "Kitchen");
    const Activity cleanKitchen = room("clean-kitchen", "🍳", "Kitchen");
    const Activity kitchenReset = room("clean-kitchen-reset", "🍳", "Kitchen reset");
    const Activity bath = room("clean-bath", "🛁", "Bathroom");
    const Activity hall = room("hall", "🚪", "Hall floor");
    const Activity floorHall = room("floor", "🧹", "Hall floor");
    const Activity corner = room("nook", "📚", "Tidy corner");
    struct Case {
        const char *what;
        QString id, name;
        // The order of this list is significant, since the earlier room wins a tie: hall and floor
        // share the name Hall floor, and hall is returned because it is listed first.
        QList<Activity> rooms;
        std::optional<QString> expected;
    };
    // An exact id comes before looser matches: clean-kitchen picks the second room although the
    // first, kitchen, would do once the prefix is dropped. In the emoji case, 🛁bath2room splits
    // into bath and room, and bath finds the room named Bath.
    const Case cases[] = {
        {"the same id", "clean-kitchen", "", {kitchen, cleanKitchen}, "clean-kitchen"},
        {"the id without clean-", "clean-kitchen", "", {bath, kitchen}, "kitchen"},
        {"the id in capitals", "Kitchen", "", {bath, cleanKitchen}, "clean-kitchen"},
        {"by the word kitchen",
         "deep-clean-kitchen",
         "Deep-clean the kitchen",
         {bath, kitchenReset},
         "clean-kitchen-reset"},
        {"only stop words", "room-2", "Tidy the room", {bath, kitchenReset, hall}, std::nullopt},
        {"a tie: the earlier room", "x", "hall floor", {bath, hall, floorHall}, "hall"},
        {"the whole id as a word of a room", "tidy", "", {bath, corner}, "nook"},
        {"digits and emoji separate words", "x9", "🛁bath2room", {kitchen, room("b", "🛁", "Bath")}, "b"},
        {"no rooms", "kitchen", "Kitchen", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = Household::match(c.id, c.name, c.rooms);
        EXPECT_EQ(got ? std::optional<QString>(got->id) : std::nullopt, c.expected) << c.what;
    }
}

TEST(HouseholdMatch, RoomListForTheOtherMembersAi) {
    const QString header =
        "Our household's Wrenfield rooms (reuse these exact ids for the same rooms, so our spinners can split the "
        "cleaning):\n";
    // Lines are separated by a newline with none after the last, and the walk between the two
    // rooms is left out. With no rooms at all the header remains alone, with its own newline.
    EXPECT_EQ(Household::roomList(catalog()), header + "- clean-kitchen: 🍳 Kitchen reset\n- clean-bath: 🛁 Bathroom");
    Catalog none;
    none.activities = {catalog().activities[1]};
    EXPECT_EQ(Household::roomList(none), header);
}

}  // namespace
