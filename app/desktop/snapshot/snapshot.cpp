/*
 * Turns a scene name into a PNG. run() checks the name, builds a Brain on a fixed clock and passes
 * it to render(), which stages sample data, sets the scene's state, builds the matching view,
 * paints it into an image and returns that for writePng() to save. The state is set on the Brain
 * before the view is built, so the view starts from it. Failures travel as a null image or false
 * with a text in `error`; run() prints the text and returns 1.
 */
#include "app/desktop/snapshot/snapshot.h"

#include "app/desktop/snapshot/scene_names.h"
#include "app/desktop/snapshot/size_arg.h"

#include "engine/records.h"
#include "model/brain.h"
#include "platform/opener/desktop_opener.h"
#include "screens/overlay_view.h"
#include "app/desktop/snapshot/snapshot_actions.h"
#include "screens/spin_view.h"
#include "workspace/dashboard/dashboard.h"
#include "kit/fonts.h"
#include "kit/theme.h"
#include "workspace/house_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
void complain(const QString &message) { std::fprintf(stderr, "wrenfield: %s\n", qPrintable(message)); }

// "Now" for the whole snapshot: every view draws the same instant.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime t) : t_(std::move(t)) {}
    QDateTime now() const override { return t_; }

private:
    QDateTime t_;
};

// The snapshot books nothing in a calendar.
class NoDing final : public DingPort {
public:
    void cancel(const std::optional<QString> &) override {}
    void endEvent(const std::optional<QString> &) override {}
};

// The wheel scenes: the wheel over a dark green gradient, in white.
class SpinScene : public QWidget {
    Q_OBJECT

public:
    // The wheel is created as a child of this widget, so Qt deletes it; `view_` is only a handle
    // for sizing it.
    SpinScene(Brain &b, AppActions &app, const Clock &clock) {
        auto *spin = new SpinView(
            b, app, clock, [] {}, this);
        spin->setForeground(Qt::white);
        view_ = spin;
    }

protected:
    // There is no layout here, so the wheel has to be given the full area at each resize.
    void resizeEvent(QResizeEvent *) override { view_->setGeometry(rect()); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, bgWork());
        g.setColorAt(1, QColor::fromRgbF(0.05f, 0.12f, 0.11f));
        p.fillRect(rect(), g);
    }

private:
    QWidget *view_;
};

const QString kSampleBrief = QStringLiteral(
    "# A clear, bright day for steady work\n"
    "\n"
    "Mild and dry with a light breeze; the best light is late morning, and clouds build towards evening.\n"
    "\n"
    "## Weather & Daylight\n"
    "- Sunrise at **7:12**, sunset at **16:48**\n"
    "- Around 9 degrees at midday, dry until **18:00**\n"
    "\n"
    "## Today's Rhythm\n"
    "- Deep work until **11:30**, then a walk while the sun is out\n"
    "- Calls bunched after **14:00**\n"
    "\n"
    "## Daily Pick\n"
    "- **Begin anywhere**\n");

// The staging every scene shares. False when the catalog has no activity to stage with.
bool stageCommon(Brain &b, const QDateTime &now, QList<Activity> &rooms, Activity &featured, QString *error) {
    const Catalog cat = b.catalog();
    // This check guards the later first() and last() calls, and also the wheel staging, which
    // indexes into a pool made from the same catalog.
    if (cat.activities.isEmpty()) {
        *error = QStringLiteral("the activity catalog has no activities, so there is nothing to show");
        return false;
    }
    for (const Activity &a : cat.activities)
        if (Engine::isRoom(a)) rooms << a;
    // The first outdoors activity is featured; without one, the catalog's first stays.
    featured = cat.activities.first();
    for (const Activity &a : cat.activities)
        if (a.category == QLatin1String("outdoors")) {
            featured = a;
            break;
        }
    // A history that already has entries is shown as it is; the sample only fills an empty one.
    if (b.history().isEmpty()) {
        QList<Done> sample;
        const double mins[4] = {22, 15, 31, 12};
        const qint64 mess[4] = {3, 1, 2, 1};
        // One entry per room, four at most: with two rooms there are entries for one and two days
        // ago, and with none the loop adds nothing.
        for (int i = 0; i < qMin<qsizetype>(4, rooms.size()); ++i) {
            Done d;
            d.id = rooms[i].id;
            d.category = rooms[i].category;
            d.at = now.addSecs(-qint64(i + 1) * 86400);
            d.completed = true;
            d.mins = mins[i];
            d.mess = mess[i];
            sample << d;
        }
        auto noted = [&](const Activity &a, qint64 secondsAgo, const QString &note) {
            Done d;
            d.id = a.id;
            d.category = a.category;
            d.at = now.addSecs(-secondsAgo);
            d.completed = true;
            d.note = note;
            sample << d;
        };
        noted(featured, 5400, QStringLiteral("Loop around the block"));
        // The third activity when there is one, otherwise the last, so a catalog of one or two is
        // not read past its end.
        noted(cat.activities.size() >= 3 ? cat.activities[2] : cat.activities.last(), 1800, QStringLiteral("Good one"));
        // The room entries were added newest first, four days ago coming last, so they are sorted
        // to run from oldest to newest: four, three, two and one days ago, then 90 and 30 minutes
        // ago.
        std::stable_sort(sample.begin(), sample.end(), [](const Done &x, const Done &y) { return x.at < y.at; });
        b.setHistory(sample);  // in memory only
    }
    // Loaded before the test for a missing brief below, so the sample steps in only when loading
    // left none.
    b.loadBriefing();
    if (b.todos().isEmpty()) {
        DailyTodo first, second, third;
        first.title = QStringLiteral("Draft the quarterly summary");
        first.isPinned = true;
        second.title = QStringLiteral("Reply to the design review");
        third.title = QStringLiteral("Book the team lunch");
        third.isDone = true;
        third.completedAt = now;
        for (DailyTodo *t : {&first, &second, &third}) t->createdAt = now;
        b.setTodos({first, second, third});  // in memory only
    }
    if (!b.briefing()) b.setBriefing(kSampleBrief);
    return true;
}

// The rare scene's own rare activity (little weight, no room), whatever the catalog holds.
Activity rareActivity() {
    Activity a;
    a.id = QStringLiteral("snapshot-rare");
    a.emoji = QStringLiteral("\U0001F52D");
    a.name = QStringLiteral("Find the evening star");
    a.category = QStringLiteral("outdoors");
    a.how = QStringLiteral("Step outside at dusk and look west, low over the horizon, for the brightest light.");
    a.weight = 1;
    return a;
}

// Sets up the wheel in one of three ways: with no reel at all, caught in mid-spin, or landed. The
// first two return early, so the landing state at the end is not set for them.
void stageWheel(Brain &b, const QString &scene, const QDateTime &now) {
    const Catalog cat = b.catalog();
    b.setStage(Stage::choosing);
    b.setRerolls(2);
    QList<Activity> pool = cat.activities;
    // The order comes from the global random generator, so two runs of the same scene can show
    // different activities.
    std::shuffle(pool.begin(), pool.end(), *QRandomGenerator::global());
    pool = pool.mid(0, scene == QLatin1String("spin-small") ? 2 : 14);
    // The wheel lands on the fifth entry, or on the last one of a shorter pool. The pool is not
    // empty here, because stageCommon() has already refused an empty catalog.
    const qsizetype m = qMin<qsizetype>(pool.size(), 5);
    // Swapped in before the reel is set, so the reel and the activity landed on agree.
    if (scene == QLatin1String("spin-rare")) pool[m - 1] = rareActivity();  // where the wheel lands
    b.setReel(pool);
    // Three full turns and then on to index m - 1. With 14 entries m is 5 and the target 46, which
    // is 4 past three turns; with two entries m is 2 and the target 7, which is index 1.
    const double target = 3.0 * pool.size() + m - 1;
    if (scene == QLatin1String("spin-box")) {
        b.setReel({});
        b.setAct(std::nullopt);
        return;
    }
    const QMap<QString, double> caught{
        {QStringLiteral("spin-fast"), 0.25}, {QStringLiteral("spin-mid"), 1.6}, {QStringLiteral("spin-slow"), 3.3}};
    // The spin is given a start in the past: 1.6 for "spin-mid" puts it 1600 ms before now, so the
    // fixed instant finds the wheel on its way. No activity is set, as nothing has been landed on
    // yet.
    if (caught.contains(scene)) {
        b.setReelAnim(Brain::ReelAnim{0, target, now.addMSecs(-qint64(caught[scene] * 1000)), 4.0});
        b.setSpinning(true);
        b.setAct(std::nullopt);
        return;
    }
    // Position and activity must name the same entry, or the wheel would point at one activity
    // while another is announced.
    b.setReelPos(target);
    b.setAct(pool[m - 1]);
    b.setAnchored(scene == QLatin1String("spin-anchor"));
    // Seconds since the landing: 120 ms for the flash, 420 ms for the pop, and half a minute for
    // the other landed scenes.
    const double ago = scene == QLatin1String("spin-flash") ? 0.12 : scene == QLatin1String("spin-pop") ? 0.42 : 30;
    b.setLandedAt(now.addMSecs(-qint64(ago * 1000)));
    // The landing moments only show while the celebration runs.
    b.setCelebrating(true);
}

bool writePng(const QImage &image, const QString &path, QString *error) {
    // The format is named outright, so the file is a PNG whatever ending its name has.
    QImageWriter writer(path, "png");
    if (!writer.write(image)) {
        *error = QStringLiteral("could not write %1: %2").arg(path, writer.errorString());
        return false;
    }
    return true;
}
}  // namespace

namespace Snapshot {
// A size that cannot be read is not an error: "wide" gives 1728 by 1117, just as no argument does.
QSize parseSize(const std::optional<QString> &arg) { return arg ? sizeFrom(*arg).value_or(defaultSize) : defaultSize; }

bool built(const QString &scene) {
    // The settings tabs are drawn elsewhere; every other scene is the workspace, the rooms
    // window, the first-run window or a break screen.
    return knownScene(scene) && !scene.startsWith(QLatin1String("settings"));
}

bool built(const QString &scene, const OtherScenes &others) {
    if (built(scene)) return true;
    // Both callbacks must be set, since render() calls `settings` without testing it again.
    return scene.startsWith(QLatin1String("settings")) && others.settingsBuilt && others.settings &&
           others.settingsBuilt(scene);
}

// The workspace scenes: a working block, a break, or a ready day with agents cooking.
void stageDashboard(Brain &b, const QString &scene, const QDateTime &now, const Activity &featured) {
    // A dashboard name that matches no branch passes the name check all the same and shows the
    // Brain as the shared staging left it.
    if (scene == QLatin1String("dashboard-working")) {
        b.setLockOff(true);
        b.setMorningDone(true);
        b.setStage(Stage::working);
        // 222 seconds leave 3 minutes 42 seconds on the countdown.
        b.setEndAt(now.addSecs(222));
    } else if (scene == QLatin1String("dashboard-break")) {
        b.setStage(Stage::onBreak);
        b.setAct(featured);
        // The unit is the number of seconds in one model minute: with 60 and a break of 5 the end
        // lies 300000 ms ahead.
        b.setEndAt(now.addMSecs(qint64(b.unit() * b.breakMin() * 1000)));
    } else if (scene == QLatin1String("dashboard") || scene == QLatin1String("dashboard-ready")) {
        b.setLockOff(true);
        // Sample agents are put in only over an idle state; any other state is kept.
        if (b.agentState().status == AgentStatus::idle)
            b.setAgentState(AgentRunwayState(AgentStatus::cooking, {QStringLiteral("agy")}, 25,
                                             QStringLiteral("Antigravity running"), now));
    }
}

QImage render(const Request &req, Brain &b, AppActions &app, QString *error, const OtherScenes &others) {
    const QString &scene = req.scene;
    // Handled before the staging because this card takes neither the Brain nor the requested size.
    if (scene == QLatin1String("warning")) {
        if (!others.warning) *error = QStringLiteral("the warning card was not handed in");
        return others.warning ? others.warning() : QImage();
    }
    if (!built(scene, others)) {
        *error = QStringLiteral("unknown scene \"%1\"").arg(scene);
        return {};
    }
    // The name check accepts "welcome" whether or not its callback was given, and calling an empty
    // std::function throws, so it is tested here.
    if (scene == QLatin1String("welcome") && !others.welcome) {
        *error = QStringLiteral("the first-run window was not handed in");
        return {};
    }
    const QDateTime now = b.now();
    QList<Activity> rooms;
    Activity featured;
    if (!stageCommon(b, now, rooms, featured, error)) return {};
    // The views read time from the model's clock through this adapter.
    struct ModelClock final : Clock {
        const Brain &b;
        explicit ModelClock(const Brain &brain) : b(brain) {}
        QDateTime now() const override { return b.now(); }
    } clock(b);

    DesktopOpener links;  // the brief cards' links, should a scene's view ask
    // Declared after the clock and the link opener, so it is destroyed before them and a view that
    // refers to them does not outlive them.
    std::unique_ptr<QWidget> view;
    // The wheel and the overlay scenes keep this size; the other branches replace it.
    QSize size = req.size;
    if (scene.startsWith(QLatin1String("dashboard"))) {
        stageDashboard(b, scene, now, featured);
        view = std::make_unique<Dashboard>(b, app, clock);
        size = Dashboard::idealSize;  // whatever the size argument
    } else if (scene.startsWith(QLatin1String("spin"))) {
        stageWheel(b, scene, now);
        view = std::make_unique<SpinScene>(b, app, clock);
    } else if (scene == QLatin1String("welcome")) {
        view = others.welcome(b, app);
        size = welcomeSize;
    } else if (scene.startsWith(QLatin1String("settings"))) {
        view = others.settings(scene, b, app);
        size = settingsSize;  // the settings scenes' own size, whatever the size argument
    } else if (scene == QLatin1String("house")) {
        view = std::make_unique<HouseView>(b);
        size = HouseView::fixedSize;  // the rooms window's own size, whatever the size argument
    } else {
        bool picking = false;
        if (scene == QLatin1String("pick")) {
            b.setStage(Stage::choosing);
            picking = true;
        } else if (scene == QLatin1String("break")) {
            b.setStage(Stage::onBreak);
            b.setAct(featured);
            b.setEndAt(now.addMSecs(qint64(b.unit() * b.breakMin() * 1000)));
            b.setDingNote(QStringLiteral("\u231a Your phone dings when it's over."));
        } else if (scene == QLatin1String("done")) {
            b.setStage(Stage::breakDone);
            b.setAct(featured);
        } else if (scene == QLatin1String("done-chore")) {
            b.setStage(Stage::breakDone);
            // A catalog without rooms has no chore to show, so the featured activity takes its
            // place.
            b.setAct(rooms.isEmpty() ? featured : rooms.first());
        } else if (scene == QLatin1String("review")) {
            b.setPeek(MorningPeek::review);
        } else if (scene == QLatin1String("preview")) {
            b.setPeek(MorningPeek::preview);
            b.setChecks({});  // not stored: the peek is a preview
        } else if (scene == QLatin1String("dayoff-reset")) {
            b.setStage(Stage::dayOff);
            b.setDayOffReason(DayLock::reset());
        } else if (scene == QLatin1String("dayoff-capacity")) {
            b.setStage(Stage::dayOff);
            b.setDayOffReason(DayLock::capacity(b.cap()));
        } else if (scene == QLatin1String("evening")) {
            b.setStage(Stage::evening);
        } else {  // "morning"
            // The names were checked above, so only "morning" gets here. A new fixed name without
            // a branch of its own would also be drawn as the morning.
            b.setStage(Stage::morning);
        }
        view = std::make_unique<OverlayView>(b, app, clock, links, picking);
    }
    // Must be set before show(), or the window would really appear.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->ensurePolished();
    // Shown (never on a screen), so the screens' child widgets get their sizes as they are
    // placed, as in a window; showing reads the briefs again, so the sample comes back.
    view->show();
    if (!b.briefing()) b.setBriefing(kSampleBrief);
    // Delivers queued events, such as layout requests, before painting, since no event loop is
    // running to do it.
    QCoreApplication::sendPostedEvents();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Painted first because the render call below does not ask for window backgrounds: a view that
    // does not fill itself lets this colour through.
    image.fill(QColor::fromRgbF(0.12f, 0.12f, 0.13f));
    {
        // The inner block ends the painter before the image is checked and returned.
        QPainter p(&image);
        view->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // An image is null when its memory could not be had; filling and painting then have no effect.
    if (image.isNull()) *error = QStringLiteral("could not draw the scene");
    return image;
}

int run(const Request &request, const QString &appDir, DefaultsStore &defaults, double unit,
        const OtherScenes &others) {
    // Checked before the Brain is built, so a wrong name opens nothing in the app folder.
    if (!built(request.scene, others)) {
        complain(QStringLiteral("unknown scene \"%1\"").arg(request.scene));
        return 1;
    }
    // Missing fonts are reported, but the picture is still made.
    if (const QStringList missing = WFFont::missingFamilies(); !missing.isEmpty())
        complain(QStringLiteral("fonts missing (install them with scripts/install-deps.sh): ") +
                 missing.join(QStringLiteral(", ")));
    FixedClock clock(QDateTime::currentDateTimeUtc());
    NoDing ding;
    // The clock and the calendar port are declared above it and so outlive the Brain that is given
    // them.
    Brain b(defaults, appDir, clock, ding, unit);
    SnapshotActions app(b);
    // Set before rendering, so the ideas are there when a view asks for them.
    if (others.ideas) app.ideas = others.ideas(clock.now());
    QString error;
    const QImage image = render(request, b, app, &error, others);
    if (image.isNull()) {
        // The text can be empty when a handed-in scene returned a null image without giving a
        // reason.
        complain(error.isEmpty() ? QStringLiteral("nothing was drawn") : error);
        return 1;
    }
    if (!writePng(image, request.outPath, &error)) {
        complain(error);
        return 1;
    }
    return 0;
}
}  // namespace Snapshot

#include "snapshot.moc"
