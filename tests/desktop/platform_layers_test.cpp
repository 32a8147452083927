// The desktop's platform layers: sounds, tray icon, Dock badge, system events
// and idle time, each against the real library or a private bus or X server.

#include "app/desktop/desktop_system_events.h"
#include "platform/badge/badge_signal.h"
#include "platform/badge/launcher_badge.h"
#include "platform/idle/idle_time.h"
#include "platform/sounds/canberra_sounds.h"
#include "platform/sounds/sound_names.h"
#include "platform/sysevents/desktop_events.h"
#include "platform/tray/tray_glyph.h"
#include "platform/tray/tray_host_notice.h"
#include "platform/tray/tray_status_item.h"
#include "support/fake_scheduler.h"
#include "desktop/test_servers.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace {

// Polls the event loop rather than sleeping, so D-Bus signals and timers are still delivered while
// the time passes. The tests call it after an expected count is reached, to give a surplus signal
// time to arrive before the count is checked again.
void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// ---- sounds ------------------------------------------------------------

TEST(Sounds, EveryNamedSoundHasAThemeFileAndOthersHaveNone) {
    for (const char *name : {"Glass", "Ping", "Tink", "Hero", "Purr", "Funk"}) {
        const auto ev = freedesktopEventFor(QString::fromLatin1(name));
        // An assertion and not an expectation, because the next check dereferences the optional.
        ASSERT_TRUE(ev.has_value()) << name;
        // Looks at the real file system, so the freedesktop sound theme must be installed where
        // the tests run. The mapping gives the bare event name; folder and extension are added
        // here.
        EXPECT_TRUE(QFile::exists(QStringLiteral("/usr/share/sounds/freedesktop/stereo/%1.oga").arg(*ev)))
            << name << " -> " << ev->toStdString();
    }
    // The lookup minds case: "Glass" has a sound and "glass" has none.
    for (const char *name : {"Basso", "glass", "", "Sosumi"})
        EXPECT_FALSE(freedesktopEventFor(QString::fromLatin1(name)).has_value()) << name;
}

TEST(Sounds, UnknownNamesAndMissingDevicesPlayNothingQuietly) {
    CanberraSounds s;
    // A name without a theme event is turned down with false, whether or not the machine has a
    // sound device.
    EXPECT_FALSE(s.start(QStringLiteral("Basso"), true));
    // Whether a device exists here or not, known names return at once and a
    // restart of the same name (the wheel ticks) does not fail.
    QElapsedTimer t;
    t.start();
    // The results are not checked, since they may depend on the device; what counts is that five
    // starts of one name in a row come back.
    for (int i = 0; i < 5; ++i) s.play(QStringLiteral("Tink"), true);
    s.stop(QStringLiteral("Tink"));
    // Stopping a name that was never started must do no harm, so a caller need not remember what
    // is playing.
    s.stop(QStringLiteral("Never played"));
    // The bound covers the five plays and both stops together. It is wide enough for a slow
    // machine but catches a call that waits for a device.
    EXPECT_LT(t.elapsed(), 3000);
}

// ---- tray icon ---------------------------------------------------------

TEST(TrayGlyph, SymbolAndFigureOfEachKindOfTitle) {
    // The title is the whole input; symbol and figure are the two parts expected from it. An empty
    // figure means that the symbol stands alone.
    struct Row {
        const char *title;
        const char *symbol;
        const char *figure;
    };
    // Minutes round up, so 1:30 gives 2, 62:05 gives 63 and an exact 1:00 stays 1, while 0:00
    // gives 0. A pause sign wins over the time after it: "⏸ 2:05" shows the sign and not 3. A
    // readout such as 24s or 45m keeps its number and drops the unit.
    const Row rows[] = {
        {"🍅 Go", "🍅", ""},        {"🍅 1:30", "🍅", "2"},
        {"🍅 1:00", "🍅", "1"},     {"🍅 0:00", "🍅", "0"},
        {"🍅 62:05", "🍅", "63"},   {"🍅 ⏸ 2:05", "🍅", "⏸"},
        {"⚡ ⏸", "⚡", "⏸"},  {"⚡ 24s", "⚡", "24"},
        {"⚡ 45m", "⚡", "45"},     {"⚡", "⚡", ""},
        {"☀️", "☀️", ""}, {"☀️ 4:59", "☀️", "5"},
        {"☕ 10:00", "☕", "10"},   {"🚶 9:01", "🚶", "10"},
        {"👋 Back?", "👋", ""},     {"🚫 Firefox: not now", "🚫", ""},
        {"⏳ Wrap up!", "⏳", ""},  {"🌲 Reset day", "🌲", ""},
        // Near misses of a countdown or a readout show no figure.
        {"🍅 :05", "🍅", ""},       {"🍅 1:5", "🍅", ""},
        {"🍅 1:305", "🍅", ""},     {"⚡24s", "⚡", ""},
        {"⚡ 3 m", "⚡", ""},       {"⚡ 24x", "⚡", ""},
    };
    for (const Row &r : rows) {
        // The source text is UTF-8, so it is decoded as such; reading it as Latin-1 would break up
        // the emoji.
        const TrayGlyph g = trayGlyphFor(QString::fromUtf8(r.title));
        EXPECT_EQ(g.symbol, QString::fromUtf8(r.symbol)) << r.title;
        EXPECT_EQ(g.figure, QString::fromUtf8(r.figure)) << r.title;
    }
}

TEST(TrayGlyph, PaintsTheEmojiInColourAndTheFigureInWhite) {
    // The glyph is painted straight into an image, with no tray or item involved, so that its
    // pixels can be counted.
    const QImage img = paintTrayGlyph({QStringLiteral("🍅"), QStringLiteral("25")}, 64);
    int red = 0, white = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Nearly opaque pixels with strong red and little green or blue count as the tomato.
            // Blended edges are left out, and an emoji drawn in one grey or white tone would give
            // none.
            if (c.alpha() > 200 && c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
            // White counts only in the lower right quarter of the 64 pixel image, where the figure
            // belongs, so a highlight elsewhere on the emoji cannot pass for the digits.
            if (x > 32 && y > 32 && c.alpha() > 200 && c.red() > 230 && c.green() > 230 && c.blue() > 230) ++white;
        }
    EXPECT_GT(red, 100) << "the tomato is missing or not in colour";
    EXPECT_GT(white, 20) << "the minutes are missing";
    // The corner must stay fully transparent, which shows that the glyph is not painted on a
    // filled background.
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
}

TEST(TrayStatusItem, RepaintsTheIconOnlyWhenWhatItShowsChanges) {
    TrayStatusItem item;
    // The count is taken as a baseline, so the checks below hold however many paints the
    // constructor made.
    const int start = item.iconPaints();
    item.setTitle(QStringLiteral("🍅 1:30"));
    EXPECT_EQ(item.iconPaints(), start + 1);
    // 1:29 and 1:01 both round up to 2, as 1:30 did, so symbol and figure stay the same and no
    // paint is due. The title itself did change, which the tooltip has to follow.
    item.setTitle(QStringLiteral("🍅 1:29"));
    item.setTitle(QStringLiteral("🍅 1:01"));
    EXPECT_EQ(item.iconPaints(), start + 1) << "same minute, same icon";
    EXPECT_EQ(item.icon()->toolTip(), QStringLiteral("🍅 1:01")) << "the tooltip carries the whole title";
    // At 1:00 the figure falls from 2 to 1, which makes the second paint.
    item.setTitle(QStringLiteral("🍅 1:00"));
    EXPECT_EQ(item.iconPaints(), start + 2);
    item.setTitle(QStringLiteral("🍅 1:00"));
    EXPECT_EQ(item.iconPaints(), start + 2);
    EXPECT_EQ(item.glyph().figure, QStringLiteral("1"));
}

TEST(TrayHostNotice, NoTrayHostNoticeSaysWhereToFindTheProgram) {
    // Offscreen has no tray host: the item still takes titles.
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    const QString notice = TrayHostNotice::text();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("wrenfield: "))) << "the prefix of every line on stderr";
    // The prefix stands at the start only, so a line break inside the text would leave a second
    // line on stderr without it.
    EXPECT_FALSE(notice.contains(QLatin1Char('\n')));
    EXPECT_TRUE(notice.contains(QStringLiteral("keeps running")));
    EXPECT_TRUE(notice.contains(QStringLiteral("launcher")));
}

// A panel that comes up a moment after the program (a login) shows the item,
// and nothing is said; one there at the start says nothing either; with none by
// the end of the grace the line is said, once.
TEST(TrayHostNotice, SaidOnlyWhenNoTrayHostCameWithinTheGrace) {
    // The rows are built from the class's own constant, so they stay on their side of the limit
    // when the grace is changed.
    const double grace = TrayHostNotice::kGraceSeconds;
    const struct {
        const char *what;
        std::optional<double> hostAfter;  // seconds after the start; none: never
        bool said;
    } rows[] = {
        {"a host before the program", 0, false},
        {"a host a moment after", 2, false},
        {"a host in the grace's last millisecond", grace - 0.001, false},
        {"a host after the grace", grace + 1, true},
        {"no host", std::nullopt, true},
    };
    // A fresh clock, scheduler and notice for each row keep a pending look or an earlier line from
    // reaching the next one.
    for (const auto &r : rows) {
        ManualClock clock;
        FakeScheduler scheduler(clock);
        const QDateTime start = clock.now();
        // Turns seconds after the start into a moment on the manual clock. Rounding to whole
        // milliseconds matters: a value such as grace - 0.001 is not exact in binary, and
        // truncating it could land one millisecond early.
        const auto at = [&start](double seconds) { return start.addMSecs(qRound64(seconds * 1000)); };
        // Only a row with 0 has its host there before the start; an empty optional never equals
        // 0.0.
        bool host = r.hostAfter == 0.0;
        // Called once on either side of the grace, and acts only on the side the row's time falls
        // on. The row with 2 seconds gets its host in the first call, the one with grace + 1 in
        // the second; rows with 0 or no time get none from either.
        const auto hostComes = [&](bool beforeGrace) {
            if (r.hostAfter && *r.hostAfter > 0 && (*r.hostAfter < grace) == beforeGrace) {
                scheduler.advanceTo(at(*r.hostAfter));
                host = true;
            }
        };
        // Capturing begins before the notice exists, so a line said by its constructor or by
        // start() would be caught too.
        testing::internal::CaptureStderr();
        {
            TrayHostNotice notice(scheduler, [&host] { return host; });
            notice.start();
            // With a host there at the start nothing is scheduled at all; without one a single
            // task waits, even in the rows where a host comes later.
            EXPECT_EQ(scheduler.pending(), host ? 0 : 1) << r.what << ": a look after the grace waits only without a host";
            hostComes(true);
            scheduler.advanceTo(at(grace - 0.001));
            // Reading the captured text also ends the capture, so a new one has to begin before
            // the clock reaches the end of the grace.
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << r.what << ": said before the grace ended";
            testing::internal::CaptureStderr();
            scheduler.advanceTo(at(grace));
            hostComes(false);
            // Another hour passes so that a repeated notice would show; the comparison below is
            // with the exact text and would fail on a second line.
            scheduler.advance(3600);
        }
        // Read after the block has closed, so anything the notice said while being destroyed would
        // count as well.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  r.said ? TrayHostNotice::text().toStdString() + "\n" : std::string())
            << r.what;
    }
}

// ---- Dock badge --------------------------------------------------------

TEST(TrayStatusItem, AHostReadsTheMenuOverDBusOnlyWhereAStatusNotifierWatcherRuns) {
    // A connection name that was never opened gives a disconnected QDBusConnection; the answer
    // must be a plain no.
    EXPECT_FALSE(TrayStatusItem::hostReadsMenuOverDBus(QDBusConnection(QStringLiteral("none"))));
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    auto app = QDBusConnection::connectToBus(bus.address(), QStringLiteral("tray-app"));
    auto host = QDBusConnection::connectToBus(bus.address(), QStringLiteral("tray-host"));
    ASSERT_TRUE(app.isConnected() && host.isConnected());
    // A working bus is not enough: the answer turns to yes only once some connection owns the
    // watcher's name. The name is registered on the host's connection, so the question is really
    // put to the bus.
    EXPECT_FALSE(TrayStatusItem::hostReadsMenuOverDBus(app));
    ASSERT_TRUE(host.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    EXPECT_TRUE(TrayStatusItem::hostReadsMenuOverDBus(app));
}

TEST(BadgeSignal, TextsMapToCountsOrNoBadge) {
    struct Row {
        const char *text;
        bool visible;
        qint64 count;
    };
    // As with the tray figure, minutes round up: 0:59 gives 1 and 62:05 gives 63. 0:00 is a
    // visible badge with count 0, which is not the same as no badge. A bare number counts, and
    // digits outside ASCII do not.
    const Row rows[] = {
        {"", false, 0},    {"Go", false, 0},    {"⏸", false, 0},   {"1:30", true, 2},
        {"0:59", true, 1}, {"25:00", true, 25}, {"0:00", true, 0},   {"62:05", true, 63},
        {"24s", true, 24}, {"7", true, 7},      {"Back?", false, 0},
        // Around the shapes: one digit of seconds, three, none before the colon,
        // a unit alone, a unit that is not one, blanks around it.
        {"1:5", false, 0}, {"1:005", false, 0}, {":30", false, 0},   {"s", false, 0},
        {"12m", true, 12}, {"12h", false, 0},   {" 5:00 ", true, 5}, {"1:3s", false, 0},
        {"2 s", false, 0}, {"٣", false, 0},
    };
    for (const Row &r : rows) {
        const BadgeSignal s = badgeSignalFor(QString::fromUtf8(r.text));
        EXPECT_EQ(s.countVisible, r.visible) << r.text;
        // The count is checked for hidden badges too: it must be 0, not a number left from a text
        // that was half understood.
        EXPECT_EQ(s.count, r.count) << r.text;
    }
}

// Plays the dock's side: it keeps the updates in the order they came, so a test can check both how
// many there were and what each one said.
class Listener : public QObject {
    Q_OBJECT
public:
    QList<QPair<QString, QVariantMap>> updates;
public slots:
    // The string-based connect below finds this slot by its parameter types, so they must stay in
    // step with the SLOT text there.
    void onUpdate(const QString &uri, const QVariantMap &props) { updates.append({uri, props}); }
};

TEST(LauncherBadge, SignalsTheDockOnlyWhenTheBadgeChangesAndAnswersQueries) {
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    auto app = QDBusConnection::connectToBus(bus.address(), QStringLiteral("badge-app"));
    auto dock = QDBusConnection::connectToBus(bus.address(), QStringLiteral("badge-dock"));
    ASSERT_TRUE(app.isConnected() && dock.isConnected());
    Listener l;
    // Empty service and path match any sender and any object, so the signal is picked out by
    // interface and name alone.
    ASSERT_TRUE(dock.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                             QStringLiteral("Update"), &l, SLOT(onUpdate(QString, QVariantMap))));
    {
        LauncherBadge badge(QStringLiteral("wrenfield.desktop"), app);
        badge.setBadge(QStringLiteral("1:30"));
        badge.setBadge(QStringLiteral("1:29"));  // still 2 minutes: no signal
        badge.setBadge(QStringLiteral("1:00"));
        badge.setBadge(QStringLiteral("Go"));
        badge.setBadge(QString());  // no badge either: no signal
        // Five calls make three signals: count 2 for 1:30, count 1 for 1:00, then a hidden badge
        // for "Go".
        ASSERT_TRUE(waitFor([&] { return l.updates.size() >= 3; }));
        spin(100);
        // This has to be an assertion, since the lines below index the list.
        ASSERT_EQ(l.updates.size(), 3);
        EXPECT_EQ(l.updates[0].first, QStringLiteral("application://wrenfield.desktop"));
        EXPECT_EQ(l.updates[0].second.value(QStringLiteral("count")).toLongLong(), 2);
        EXPECT_TRUE(l.updates[0].second.value(QStringLiteral("count-visible")).toBool());
        EXPECT_EQ(l.updates[1].second.value(QStringLiteral("count")).toLongLong(), 1);
        EXPECT_FALSE(l.updates[2].second.value(QStringLiteral("count-visible")).toBool());

        badge.setBadge(QStringLiteral("24s"));
        // The call goes to the connection's unique name, so the program need not own a well-known
        // one to be asked.
        auto q = QDBusMessage::createMethodCall(app.baseService(), QString::fromLatin1(LauncherBadge::kObjectPath),
                                                QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                QStringLiteral("Query"));
        // The call is answered by this thread's event loop, so send it async.
        auto pending = dock.asyncCall(q);
        ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }));
        const QDBusMessage reply = pending.reply();
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ASSERT_EQ(reply.arguments().size(), 2);
        EXPECT_EQ(reply.arguments()[0].toString(), QStringLiteral("application://wrenfield.desktop"));
        // A map nested in a reply arrives as a raw D-Bus argument and not as a QVariantMap, so it
        // needs qdbus_cast.
        const QVariantMap props = qdbus_cast<QVariantMap>(reply.arguments()[1]);
        // The query must give the state as it is now, 24 from "24s", and not that of the three
        // updates checked above.
        EXPECT_EQ(props.value(QStringLiteral("count")).toLongLong(), 24);
    }
    // Done after the block, so the badge is gone before its connection is closed. Qt keeps named
    // connections for the whole process until they are dropped by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("badge-app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("badge-dock"));
}

// ---- system events -----------------------------------------------------

// Stands in for logind on a private bus: it knows one session.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // The pid is ignored: whichever process asks belongs to the one session, whose path the test
    // uses again to send that session's signals.
    QDBusObjectPath GetSessionByPID(uint) {
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_31"));
    }
};

// Sends a signal with any path and interface, without an object registered there. It does not wait
// for delivery, so callers have to wait for the effect.
void sendSignal(QDBusConnection &c, const QString &path, const QString &iface, const QString &name,
                const QVariantList &args) {
    auto m = QDBusMessage::createSignal(path, iface, name);
    m.setArguments(args);
    c.send(m);
}

TEST(DesktopEvents, WakeUnlockAndSessionSignalsBecomeEventsOnce) {
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    auto logindConn = QDBusConnection::connectToBus(bus.address(), QStringLiteral("ev-logind"));
    FakeLogind logind;
    // Name and object must be on the bus before DesktopEvents is made, because the checks right
    // after its constructor expect the session to be known already.
    ASSERT_TRUE(logindConn.registerService(QStringLiteral("org.freedesktop.login1")));
    ASSERT_TRUE(
        logindConn.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, QDBusConnection::ExportAllSlots));
    // Our connection blocks on GetSessionByPID, which the fake answers from
    // another thread's event loop.
    QThread answerer;
    logind.moveToThread(&answerer);
    answerer.start();

    // One private bus plays both the system and the session bus; two connections keep the roles
    // apart.
    auto system = QDBusConnection::connectToBus(bus.address(), QStringLiteral("ev-system"));
    auto session = QDBusConnection::connectToBus(bus.address(), QStringLiteral("ev-session"));
    auto desk = QDBusConnection::connectToBus(bus.address(), QStringLiteral("ev-desktop"));
    {
        // The inner block ends the watcher while the answering thread and the connections it uses
        // are still there.
        DesktopEvents ev(qApp, system, session);
        EXPECT_TRUE(ev.watchingLogind());
        EXPECT_TRUE(ev.watchingScreenSaver());
        EXPECT_EQ(ev.sessionPath(), QStringLiteral("/org/freedesktop/login1/session/_31"));
        // A signal the bus gets before a connection's match rules is not passed on: one call on each of the
        // watcher's connections, answered after the rules it sent before, makes sure the bus has them.
        for (QDBusConnection *c : {&system, &session})
            ASSERT_TRUE(c->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
        // The spies come after the bus has confirmed the rules and before the first signal, so
        // their counts start at zero and miss nothing.
        QSignalSpy woke(&ev, &DesktopEvents::woke), unlocked(&ev, &DesktopEvents::screenUnlocked),
            active(&ev, &DesktopEvents::sessionActivated);

        // logind sends true before the machine sleeps and false after it has woken. Both are sent
        // here, and one wake must come out.
        sendSignal(logindConn, QStringLiteral("/org/freedesktop/login1"),
                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), {true});
        sendSignal(logindConn, QStringLiteral("/org/freedesktop/login1"),
                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), {false});
        // KDE announces one unlock on two paths; GNOME on its own interface.
        sendSignal(desk, QStringLiteral("/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                   QStringLiteral("ActiveChanged"), {true});
        sendSignal(desk, QStringLiteral("/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                   QStringLiteral("ActiveChanged"), {false});
        sendSignal(desk, QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                   QStringLiteral("ActiveChanged"), {false});
        sendSignal(logindConn, QStringLiteral("/org/freedesktop/login1/session/_31"),
                   QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                   {QStringLiteral("org.freedesktop.login1.Session"), QVariantMap{{QStringLiteral("Active"), true}},
                    QStringList()});
        ASSERT_TRUE(waitFor([&] { return woke.size() == 1 && unlocked.size() == 1 && active.size() == 1; }))
            << "woke " << woke.size() << ", unlocked " << unlocked.size() << ", active " << active.size();
        spin(150);
        EXPECT_EQ(woke.size(), 1) << "going to sleep is no wake";
        EXPECT_EQ(unlocked.size(), 1) << "one unlock, however many paths announce it";
        EXPECT_EQ(active.size(), 1);

        // A later lock and unlock through logind's own session signal counts again.
        spin(1050);
        // Sent at least 1200 ms after the first unlock was counted (the two spins above), so that
        // it is taken as a new unlock and not as another announcement of the first.
        sendSignal(logindConn, QStringLiteral("/org/freedesktop/login1/session/_31"),
                   QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Unlock"), {});
        ASSERT_TRUE(waitFor([&] { return unlocked.size() == 2; }));
    }
    answerer.quit();
    // A QThread must have finished before it is destroyed, or Qt ends the process.
    answerer.wait();
    for (auto n : {"ev-logind", "ev-system", "ev-session", "ev-desktop"})
        QDBusConnection::disconnectFromBus(QString::fromLatin1(n));
}

TEST(DesktopEvents, MissingBusesAreTolerated) {
    QDBusConnection none(QStringLiteral("no-such-bus"));
    // Built on connections that were never opened, the watcher must still come up and report that
    // it watches nothing.
    DesktopEvents ev(qApp, none, none);
    EXPECT_FALSE(ev.watchingLogind());
    EXPECT_FALSE(ev.watchingScreenSaver());
    EXPECT_TRUE(ev.sessionPath().isEmpty());
}

TEST(DesktopSystemEvents, EachDesktopMomentReachesTheControllersHandlers) {
    // Displays, wake, session activation and unlock rebuild the break screens;
    // wake and activation of the program ask for a sync.
    struct Row {
        // A pointer to the signal lets one loop emit all five; the name beside it is there for the
        // failure message.
        void (DesktopEvents::*signal)();
        const char *name;
        int screens;
        int sync;
    };
    const Row rows[] = {
        {&DesktopEvents::displaysChanged, "displaysChanged", 1, 0},
        {&DesktopEvents::woke, "woke", 1, 1},
        {&DesktopEvents::sessionActivated, "sessionActivated", 1, 0},
        {&DesktopEvents::screenUnlocked, "screenUnlocked", 1, 0},
        {&DesktopEvents::appActivated, "appActivated", 0, 1},
    };
    QDBusConnection none(QStringLiteral("no-such-bus"));
    for (const Row &r : rows) {
        // With no application object and no buses, nothing but the emit below can set off the
        // handlers.
        DesktopSystemEvents events(std::make_unique<DesktopEvents>(nullptr, none, none));
        int screens = 0, sync = 0;
        events.onScreensChanged([&] { ++screens; });
        events.onWakeOrActivation([&] { ++sync; });
        // The handlers run before the emit returns, so the counters can be read at once, without
        // an event loop.
        emit(events.events().*r.signal)();
        EXPECT_EQ(screens, r.screens) << r.name;
        EXPECT_EQ(sync, r.sync) << r.name;
    }
}

// ---- idle time ---------------------------------------------------------

TEST(IdleTime, ReadsXScreenSaverOnX11AndIsUnknownWithoutDisplayOrDesktop) {
    PrivateX x;
    ASSERT_TRUE(x.start());
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    const QByteArray oldDisplay = qgetenv("DISPLAY"), oldWayland = qgetenv("WAYLAND_DISPLAY");
    // A Wayland display would take the place of X here: the second half of this test sets the
    // variable again with DISPLAY still in place, and the X server is then not asked.
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", x.display().toUtf8());
    {
        DesktopIdleTime idle;
        spin(300);
        const auto s = idle.secondsSinceInput();
        ASSERT_TRUE(s.has_value());
        EXPECT_GE(*s, 0.0);
        EXPECT_LT(*s, 600.0);
        EXPECT_EQ(idle.source(), DesktopIdleTime::Source::X11);
        // Without input the idle time grows; a key, the pointer and its
        // buttons each bring it back down. Each waits for what it asserts,
        // however slowly a loaded server answers.
        const QStringList inputs[] = {{"key", "a"}, {"mousemove_relative", "7", "7"}, {"click", "1"}};
        // Each round first lets the idle time reach a full second, so that the fall after the
        // input is clear of small differences between readings.
        for (const QStringList &input : inputs) {
            ASSERT_TRUE(waitFor([&] { return *idle.secondsSinceInput() >= 1.0; }, 30000))
                << "idle time grows without input";
            // At least 1.0 here. Without input the value can only grow, so any later reading below
            // it proves that the input was noticed.
            const double before = *idle.secondsSinceInput();
            ASSERT_TRUE(x.run(QStringLiteral("xdotool"), input));
            EXPECT_TRUE(waitFor([&] { return *idle.secondsSinceInput() < before; }, 30000))
                << qPrintable(input.join(' ')) << " resets the idle time";
        }
    }
    // Wayland, and a session bus where no desktop answers: unknown.
    qputenv("WAYLAND_DISPLAY", "wayland-99");
    // Points the session bus at the private one, where no idle service is registered; otherwise
    // the desktop running the tests might answer.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    {
        DesktopIdleTime idle;
        EXPECT_FALSE(idle.secondsSinceInput().has_value());
        EXPECT_EQ(idle.source(), DesktopIdleTime::Source::Unknown);
    }
    qputenv("DISPLAY", oldDisplay);
    // qgetenv gives an empty value for an unset variable, so empty is put back as unset.
    if (oldWayland.isEmpty())
        qunsetenv("WAYLAND_DISPLAY");
    else
        qputenv("WAYLAND_DISPLAY", oldWayland);
}

// The idle services of GNOME and Plasma, both answering in milliseconds.
class FakeMutterIdle : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public slots:
    // 4200 milliseconds must come out as 4.2 seconds. The value differs from the other fake's
    // 7000, so a result also tells which service answered.
    quint64 GetIdletime() { return 4200; }
};

class FakeScreenSaverIdle : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    uint GetSessionIdleTime() { return 7000; }
};

TEST(IdleTime, OnWaylandAsksTheDesktopsIdleServiceAndGivesUpWhenNoneAnswers) {
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    const QByteArray oldWayland = qgetenv("WAYLAND_DISPLAY");
    qputenv("WAYLAND_DISPLAY", "wayland-99");
    auto app = QDBusConnection::connectToBus(bus.address(), QStringLiteral("idle-app"));
    auto desk = QDBusConnection::connectToBus(bus.address(), QStringLiteral("idle-desktop"));
    // The program's calls block; the desktop answers from another thread.
    FakeMutterIdle mutter;
    FakeScreenSaverIdle saver;
    // The objects are there from the start but the service names are not, so a call addressed to a
    // name fails until that name is registered further down.
    ASSERT_TRUE(desk.registerObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &mutter,
                                    QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desk.registerObject(QStringLiteral("/ScreenSaver"), &saver, QDBusConnection::ExportAllSlots));
    QThread answerer;
    // The objects are moved before the thread starts; from then on their slots run there, while
    // this thread is blocked in a call.
    mutter.moveToThread(&answerer);
    saver.moveToThread(&answerer);
    answerer.start();
    {
        // No service answers: unknown, and after three asks not asked again.
        DesktopIdleTime gaveUp(app);
        // Each of the three asks has to fail to use up the tries. The service that appears just
        // after would answer a fourth, so an empty result there shows that the route is closed for
        // good in this object.
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(gaveUp.secondsSinceInput().has_value());
        EXPECT_EQ(gaveUp.source(), DesktopIdleTime::Source::Unknown);
        ASSERT_TRUE(desk.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        EXPECT_FALSE(gaveUp.secondsSinceInput().has_value()) << "the route was given up";

        // Plasma's screen-saver service.
        DesktopIdleTime plasma(app);
        // 7000 milliseconds become 7.0. With value_or(-1) a missing answer fails the comparison
        // instead of dereferencing an empty optional.
        EXPECT_DOUBLE_EQ(plasma.secondsSinceInput().value_or(-1), 7.0);
        EXPECT_EQ(plasma.source(), DesktopIdleTime::Source::ScreenSaverService);

        // GNOME's idle monitor is asked first; a source that answered stays.
        ASSERT_TRUE(desk.registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor")));
        // A new object is needed to see the order of asking: both services are now on the bus, and
        // this one has not chosen yet.
        DesktopIdleTime gnome(app);
        EXPECT_DOUBLE_EQ(gnome.secondsSinceInput().value_or(-1), 4.2);
        EXPECT_EQ(gnome.source(), DesktopIdleTime::Source::GnomeIdleMonitor);
        // The object that had settled on the screen-saver service keeps it, although the monitor
        // that is asked first has since appeared.
        EXPECT_DOUBLE_EQ(plasma.secondsSinceInput().value_or(-1), 7.0);
        EXPECT_EQ(plasma.source(), DesktopIdleTime::Source::ScreenSaverService);
    }
    answerer.quit();
    // The thread is joined before the fakes go out of scope, so no slot can still be running on
    // them.
    answerer.wait();
    if (oldWayland.isEmpty())
        qunsetenv("WAYLAND_DISPLAY");
    else
        qputenv("WAYLAND_DISPLAY", oldWayland);
    QDBusConnection::disconnectFromBus(QStringLiteral("idle-app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("idle-desktop"));
}

}  // namespace

#include "platform_layers_test.moc"
