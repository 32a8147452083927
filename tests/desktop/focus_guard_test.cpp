// The focus guard's policy over an in-memory activation source: when it
// guards, whom it hides, the banner and sound that follow, the allow list's
// faults, the menu's two actions, and the stand-in where there is no X11.

#include "app/desktop/focus_guard.h"
#include "app/desktop/passing_opener.h"
#include "app/desktop/status_text.h"
#include "app/desktop/tray_status.h"
#include "model/brain_fixture.h"
#include "platform/activation/memory_activation_source.h"
#include "platform/activation/session_activation.h"
#include "platform/opener/recording_opener.h"
#include "support/fake_sounds.h"

#include <QFile>

namespace {

constexpr qint64 ownPid = 4242;

Activation app(const QString &id, const QString &name = {}, qint64 pid = 100, bool regular = true) {
    Activation a;
    a.id = id;
    a.name = name;
    a.pid = pid;
    a.regular = regular;
    return a;
}

class FocusGuardTest : public BrainTest {
protected:
    DesktopFocusGuard &guard() {
        if (!brain) make();
        if (!guard_)
            guard_ = std::make_unique<DesktopFocusGuard>(
                DesktopFocusGuard::Services{*brain, clock, sounds, source, opener, ownPid, [this] { ++renders; }});
        return *guard_;
    }
    // The setting on, the morning done, a block running on a Monday morning.
    DesktopFocusGuard &guarding() {
        store.setBool("focusGuard", true);
        make().setMorningDone(true);
        brain->setStage(Stage::working);
        DesktopFocusGuard &g = guard();
        g.start();
        return g;
    }
    StatusText title() {
        return statusText(TrayStatus::inputsFrom(*brain, {std::nullopt, guard_->blocked(), guard_->blockedUntil()}));
    }

    FakeSounds sounds;
    MemoryActivationSource source;
    RecordingOpener opener;
    int renders = 0;
    std::unique_ptr<DesktopFocusGuard> guard_;
};

TEST_F(FocusGuardTest, GuardsOnlyWhenSwitchedOnAfterTheMorningWithoutLockInAWorkStage) {
    struct Case {
        const char *what;
        bool setting;
        bool morning;
        QDateTime at;
        Stage stage;
        bool guards;
    };
    const QDateTime monday = monday10(), evening = berlin(2026, 3, 9, 18), saturday = berlin(2026, 3, 14, 10);
    const Case cases[] = {
        {"working", true, true, monday, Stage::working, true},
        {"ready", true, true, monday, Stage::workReady, true},
        {"paused", true, true, monday, Stage::workPaused, true},
        {"setting off", false, true, monday, Stage::working, false},
        {"before the check-in", true, false, monday, Stage::working, false},
        {"evening lock", true, true, evening, Stage::working, false},
        {"weekend lock", true, true, saturday, Stage::working, false},
        {"choosing", true, true, monday, Stage::choosing, false},
        {"on a break", true, true, monday, Stage::onBreak, false},
        {"break done", true, true, monday, Stage::breakDone, false},
        {"morning", true, true, monday, Stage::morning, false},
        {"day off", true, true, monday, Stage::dayOff, false},
        {"evening", true, true, monday, Stage::evening, false},
    };
    for (const Case &c : cases) {
        clock.set(c.at);
        store.setBool("focusGuard", c.setting);
        guard_.reset();
        make().setMorningDone(c.morning);
        brain->setStage(c.stage);
        EXPECT_EQ(guard().guarding(), c.guards) << c.what;
        guard().police(app("steam", "Steam"));
        EXPECT_EQ(source.hidden.size(), c.guards ? 1 : 0) << c.what;
        source.hidden.clear();
    }
}

TEST_F(FocusGuardTest, PoliceHidesWhatTheRulesLeaveToIt) {
    struct Case {
        const char *what;
        std::optional<QByteArray> list;  // "allowlist.json"; none: missing
        Activation front;
        bool hidden;
    };
    const QByteArray list = R"(["kitty", "org.mozilla.*", "Steam-Beta"])";
    const Case cases[] = {
        {"not listed", list, app("steam", "Steam"), true},
        {"no id", list, app(QString()), false},
        {"the program itself", list, app("wrenfield", "Wrenfield", ownPid), false},
        {"not regular (a dock, a utility)", list, app("steam", "Steam", 100, false), false},
        {"protected: the shell", list, app("gnome-shell"), false},
        {"protected: a password prompt", list, app("pinentry-gnome3"), false},
        {"exact entry", list, app("kitty"), false},
        {"exact entry only", list, app("kitty2"), true},
        {"prefix entry", list, app("org.mozilla.firefox"), false},
        {"prefix entry, other prefix", list, app("org.mozillax"), true},
        {"prefix entry, other case", list, app("Org.Mozilla.Firefox"), false},
        {"case does not count", list, app("steam-beta"), false},
        {"\"*\" allows all", QByteArray(R"(["*"])"), app("steam"), false},
        {"missing list: the built-in one", std::nullopt, app("kitty"), false},
        {"unreadable list: the built-in one", QByteArray("{not json"), app("kitty"), false},
        {"unreadable list still hides the rest", QByteArray("[1, 2]"), app("steam"), true},
        {"empty list hides every regular app", QByteArray("[]"), app("kitty"), true},
        {"empty list spares the protected", QByteArray("[]"), app("xscreensaver"), false},
        {"empty list spares the program", QByteArray("[]"), app("wrenfield", {}, ownPid), false},
    };
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        QFile::remove(path("allowlist.json"));
        if (c.list) write("allowlist.json", *c.list);
        guard_.reset();
        guarding().police(c.front);
        EXPECT_EQ(source.hidden, c.hidden ? QStringList{c.front.id} : QStringList{}) << c.what;
        source.hidden.clear();
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(FocusGuardTest, AHidePlaysFunkOnceAndShowsTheBannerForTwoAndAHalfSeconds) {
    DesktopFocusGuard &g = guarding();
    const QString usual = title().title;
    g.police(app("steam", "Steam"));
    EXPECT_EQ(sounds.played, QStringList{"Funk"});
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(title().title, QStringLiteral("🚫 Steam: not now"));
    clock.advanceMs(2499);
    EXPECT_EQ(title().title, QStringLiteral("🚫 Steam: not now"));
    clock.advanceMs(1);
    EXPECT_EQ(title().title, usual);

    // A second block inside the banner's time restarts it with the new name;
    // without a name the id stands in.
    g.police(app("steam", "Steam"));
    clock.advanceMs(2000);
    g.police(app("vlc"));
    EXPECT_EQ(sounds.count("Funk"), 3);
    EXPECT_EQ(title().title, QStringLiteral("🚫 vlc: not now"));
    clock.advanceMs(2499);
    EXPECT_EQ(title().title, QStringLiteral("🚫 vlc: not now"));
    clock.advanceMs(1);
    EXPECT_EQ(title().title, usual);
    EXPECT_TRUE(sounds.restarted.isEmpty());
}

TEST_F(FocusGuardTest, ABrokenListIsReportedOncePerBreakage) {
    DesktopFocusGuard &g = guarding();
    write("allowlist.json", "{broken");
    testing::internal::CaptureStderr();
    g.police(app("steam"));
    g.police(app("vlc"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(QString::fromStdString(err).count("allowlist.json"), 1) << err;
    EXPECT_EQ(read("allowlist.json"), QByteArray("{broken"));  // left for the user to mend

    // Mended, then broken again: said again.
    write("allowlist.json", "[]");
    g.police(app("steam"));
    write("allowlist.json", "[3]");
    testing::internal::CaptureStderr();
    g.police(app("steam"));
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(QString::fromStdString(err).count("allowlist.json"), 1) << err;
}

TEST_F(FocusGuardTest, TogglingOffRestoresNothingAndADeletedListComesBack) {
    DesktopFocusGuard &g = guarding();
    g.police(app("steam"));
    ASSERT_EQ(source.hidden, QStringList{"steam"});

    g.toggleGuard();
    EXPECT_FALSE(brain->focusGuard());
    EXPECT_FALSE(g.guarding());
    g.police(app("vlc"));
    EXPECT_EQ(source.hidden, QStringList{"steam"});  // nothing more hidden, nothing brought back
    g.toggleGuard();
    EXPECT_TRUE(g.guarding());

    // The next activation recreates a deleted list and judges by it.
    ASSERT_TRUE(QFile::remove(path("allowlist.json")));
    g.police(app("kitty"));
    EXPECT_EQ(source.hidden, QStringList{"steam"});
    EXPECT_TRUE(exists("allowlist.json"));
}

TEST_F(FocusGuardTest, EditAllowMakesTheListAndOpensIt) {
    DesktopFocusGuard &g = guard();
    EXPECT_TRUE(g.available());
    g.editAllow();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first(), QUrl::fromLocalFile(path("allowlist.json")));
    EXPECT_EQ(brain->allowlist(), Brain::builtInAllowlist());
    EXPECT_EQ(source.starts, 0);  // the menu's actions start nothing
}

TEST_F(FocusGuardTest, TheBuiltInListLetsDebiansBrowsersTerminalsAndEditorBe) {
    DesktopFocusGuard &g = guarding();  // no allowlist.json: the built-in list is written and used
    // The window classes these programs give, lower-cased (xprop WM_CLASS, second).
    for (const char *id : {"firefox-esr", "firefox", "chromium", "google-chrome", "xterm", "x-terminal-emulator",
                           "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal", "lxterminal", "tilix",
                           "terminator", "alacritty", "kitty", "foot", "org.wezfurlong.wezterm", "urxvt", "code"})
        g.police(app(id));
    EXPECT_EQ(source.hidden, QStringList());
    g.police(app("steam"));
    EXPECT_EQ(source.hidden, QStringList{"steam"});
}

// What one of our entries opens comes to the front while the guard guards:
// the first application it would hide within the pass is let be, then and for
// the rest of the run; the pass goes to one application only, and runs out.
TEST_F(FocusGuardTest, TheProgramOurOwnEntryOpensIsNeverHidden) {
    DesktopFocusGuard &g = guarding();
    g.editAllow();  // "Edit Allowed Apps…"
    ASSERT_EQ(opener.opened.size(), 1);
    clock.advanceMs(1500);
    g.police(app("kitty"));                  // allowed anyway: the pass waits
    g.police(app("wrenfield", {}, ownPid));  // our own window: the pass waits
    g.police(app("mousepad", "Mousepad"));   // the editor
    EXPECT_EQ(source.hidden, QStringList());
    EXPECT_TRUE(sounds.played.isEmpty());
    g.police(app("steam"));  // the pass went to the editor
    EXPECT_EQ(source.hidden, QStringList{"steam"});
    clock.advanceMs(3'600'000);
    g.police(app("mousepad", "Mousepad"));  // back to the editor an hour later
    EXPECT_EQ(source.hidden, QStringList{"steam"});

    // The pass lasts kOpenedPassMs from the open: an application in its last
    // millisecond takes it, one at its end does not.
    const struct {
        qint64 after;
        bool hidden;
    } edges[] = {{DesktopFocusGuard::kOpenedPassMs - 1, false}, {DesktopFocusGuard::kOpenedPassMs, true}};
    for (const auto &e : edges) {
        guard_.reset();
        source.hidden.clear();
        DesktopFocusGuard &fresh = guarding();
        PassingOpener passing(opener, fresh);  // a settings button or "Edit Activities File…"
        passing.open(QUrl::fromLocalFile(path("activities.json")));
        clock.advanceMs(e.after);
        fresh.police(app("gedit"));
        EXPECT_EQ(source.hidden, e.hidden ? QStringList{"gedit"} : QStringList()) << e.after;
    }

    // An open while the guard rests (a break, with the settings window above
    // it): the editor is let be once the work goes on.
    guard_.reset();
    source.hidden.clear();
    DesktopFocusGuard &resting = guarding();
    brain->setStage(Stage::onBreak);
    resting.editAllow();
    resting.police(app("mousepad"));
    brain->setStage(Stage::working);
    resting.police(app("mousepad"));
    EXPECT_EQ(source.hidden, QStringList());
    resting.police(app("steam"));
    EXPECT_EQ(source.hidden, QStringList{"steam"});
}

// The desktop answers an open later. The pass waits from the ask, as the
// program may come up before the answer; when nothing opened it is withdrawn,
// and a program that took it already (another one) is judged again;
// when a program was started, or the desktop did not answer in time (it may
// still start one), a pass still waiting runs again from the answer (a slow
// start), and one taken already is not given again.
TEST_F(FocusGuardTest, TheDesktopsAnswerWithdrawsOrRenewsTheWaitingPass) {
    using O = Opener::Opened;
    const struct {
        const char *what;
        QString before;  // comes to the front before the answer
        qint64 answerAfterMs;
        O opened;
        qint64 afterMs;
        QString after;  // comes to the front afterMs after the answer
        QStringList hidden;
    } rows[] = {
        {"nothing opened", {}, 3000, O::no, 1000, "steam", {"steam"}},
        {"a slow start", {}, 19'000, O::yes, 19'000, "gedit", {}},
        {"no answer in time, the program comes later", {}, 10'000, O::unknown, 1000, "gedit", {}},
        {"no answer in time, the pass runs from it", {}, 10'000, O::unknown, 19'999, "gedit", {}},
        {"no answer in time, the pass runs out", {}, 10'000, O::unknown, 20'000, "gedit", {"gedit"}},
        {"the program came first", "mousepad", 3000, O::yes, 1000, "steam", {"steam"}},
        {"another program took the pass, then nothing opened", "steam", 10'000, O::no, 1000, "steam", {"steam"}},
        {"an answer after the pass ran out", {}, 25'000, O::yes, 19'000, "gedit", {}},
    };
    for (const auto &r : rows) {
        guard_.reset();
        source.hidden.clear();
        opener.holding = true;
        DesktopFocusGuard &g = guarding();
        PassingOpener passing(opener, g);  // "Edit Activities File…"
        passing.open(QUrl::fromLocalFile(path("activities.json")));
        if (!r.before.isEmpty()) g.police(app(r.before));
        clock.advanceMs(r.answerAfterMs);
        opener.answer(r.opened);
        clock.advanceMs(r.afterMs);
        g.police(app(r.after));
        EXPECT_EQ(source.hidden, r.hidden) << r.what;
    }
    // "Edit Allowed Apps…" asks the same way.
    guard_.reset();
    source.hidden.clear();
    DesktopFocusGuard &g = guarding();
    g.editAllow();
    opener.answer(O::no);
    g.police(app("steam"));
    EXPECT_EQ(source.hidden, QStringList{"steam"});
}

// Two opens in flight ("Edit Activities File…", then "Edit Allowed Apps…"):
// each has a pass of its own, and an answer touches only its own.
TEST_F(FocusGuardTest, TwoOpensInFlightEachKeepTheirOwnPass) {
    using O = Opener::Opened;
    const struct {
        const char *what;
        qsizetype answered;  // which ask the desktop answers first: 0 the first, 1 the second
        O opened;
        QStringList front;  // come to the front after that answer, in order
        QStringList hidden;
    } rows[] = {
        {"the first opened nothing: the second's program is let be", 0, O::no, {"gedit", "steam"}, {"steam"}},
        {"the second opened nothing: the first's program is let be", 1, O::no, {"gedit", "steam"}, {"steam"}},
        {"both may open: two programs are let be", 0, O::yes, {"gedit", "mousepad", "steam"}, {"steam"}},
        {"one not known yet: two programs are let be", 1, O::unknown, {"gedit", "mousepad", "steam"}, {"steam"}},
    };
    for (const auto &r : rows) {
        guard_.reset();
        source.hidden.clear();
        opener.waiting.clear();
        opener.holding = true;
        DesktopFocusGuard &g = guarding();
        PassingOpener passing(opener, g);
        passing.open(QUrl::fromLocalFile(path("activities.json")));
        clock.advanceMs(500);
        passing.open(QUrl::fromLocalFile(path("allowlist.json")));
        clock.advanceMs(2000);
        opener.answer(r.answered, r.opened);
        for (const QString &id : r.front) g.police(app(id));
        EXPECT_EQ(source.hidden, r.hidden) << r.what;
    }
}

// Sets environment variables for the scope of a test and restores them.
struct Env {
    explicit Env(std::initializer_list<std::pair<const char *, const char *>> vars) {
        for (const auto &[k, v] : vars) {
            saved.append({k, qgetenv(k), qEnvironmentVariableIsSet(k)});
            if (v)
                qputenv(k, v);
            else
                qunsetenv(k);
        }
    }
    ~Env() {
        for (const auto &s : saved)
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
    }
    struct Saved {
        const char *name;
        QByteArray value;
        bool set;
    };
    QList<Saved> saved;
};

TEST_F(FocusGuardTest, WithoutX11TheStandInSaysOnceThatTheGuardNeedsIt) {
    store.setBool("focusGuard", true);
    make().setMorningDone(true);
    auto check = [&](const char *what) {
        std::unique_ptr<ActivationSource> standIn = sessionActivationSource();
        DesktopFocusGuard g({*brain, clock, sounds, *standIn, opener, ownPid, {}});
        EXPECT_FALSE(g.available()) << what;
        testing::internal::CaptureStderr();
        g.start();
        standIn->start([](const Activation &) {});
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(err.count("needs an X11 session"), 1) << what << ": " << qPrintable(err);
        g.toggleGuard();  // the setting still works
        g.toggleGuard();
        EXPECT_TRUE(brain->focusGuard()) << what;
    };
    {
        Env wayland{{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}};
        check("a Wayland session");
    }
    {
        Env none{{"WAYLAND_DISPLAY", nullptr}, {"XDG_SESSION_TYPE", "tty"}, {"DISPLAY", nullptr}};
        check("no X display");
    }
}

}  // namespace
