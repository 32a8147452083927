// The buttons of a painted widget: reading order, the keyboard's walk and presses, holds
// from the keyboard, a focus ring only after the keyboard, and what a screen reader sees.
#include "kit/painted_buttons.h"
#include "tests/screens/test_clock.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
PaintedButton button(const QString &name, const QRectF &rect, PaintedButton::Kind kind = PaintedButton::Kind::click) {
    return {.name = name, .rect = rect, .accessibleName = name + QStringLiteral(" button"), .kind = kind};
}

// A button is built by field name only: a positional list, where the spoken name and the
// action id could trade places unnoticed, does not compile.
template <typename... Values>
concept BuiltInOrder = requires(Values... v) {
    PaintedButton{v...};
};
static_assert(!BuiltInOrder<QString>);
static_assert(!BuiltInOrder<QString, QRectF, int, QString, QString>);

// A painted widget that fills its buttons grey on black and records what is pressed.
class Host : public QWidget {
public:
    explicit Host(QWidget *parent = nullptr) : QWidget(parent) { resize(400, 300); }
    TestClock clock;
    QStringList pressed;
    PaintedButtons buttons{this, [this](const PaintedButton &b) { pressed << b.name; }, &clock};

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        for (const PaintedButton &b : buttons.buttons()) p.fillRect(b.rect, Qt::darkGray);
        buttons.paintFocus(p);
    }
};

// A window of three rows: a field before, the painted host (two buttons with a field of
// its own between them), a field after.
struct Window {
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    Host *host = new Host(&window);
    QLineEdit *inner = new QLineEdit(host);
    QLineEdit *after = new QLineEdit(&window);

    explicit Window(bool outsideFields = true) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(host);
        layout->addWidget(after);
        host->setMinimumSize(400, 300);
        inner->setGeometry(20, 120, 200, 30);
        host->buttons.set({button("second", {20, 200, 100, 40}), button("first", {20, 20, 100, 40})});
        host->buttons.includeChild(inner);
        if (!outsideFields) {
            before->hide();
            after->hide();
        }
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Sends a key to whatever has the focus, as typing does.
    static void key(int k, QEvent::Type type = QEvent::KeyPress, bool autoRepeat = false,
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget *to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QKeyEvent e(type, k, mods, k == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
        QApplication::sendEvent(to, &e);
    }
    static void tap(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        key(k, QEvent::KeyPress, false, mods);
        key(k, QEvent::KeyRelease, false, mods);
    }
    // Where the focus is: a field's name, or the host's focused button.
    QString at() const {
        QWidget *f = QApplication::focusWidget();
        if (f == before) return "before";
        if (f == inner) return "inner";
        if (f == after) return "after";
        if (f == host) return host->buttons.ringShown() ? host->buttons.focused() : QStringLiteral("host, no ring");
        return "elsewhere";
    }
};

QStringList order(const PaintedButtons &buttons) {
    QStringList out;
    for (const PaintedButtons::Stop &s : buttons.readingOrder()) out << (s.child ? QStringLiteral("child") : s.button);
    return out;
}
}  // namespace

TEST(PaintedButtons, ReadingOrderIsRowsFromTheTopEachReadFromTheLeft) {
    Host host;
    auto *child = new QLineEdit(&host);
    child->setGeometry(100, 40, 80, 30);  // middle 55: the row of "d" (middle 65) is its row
    host.buttons.includeChild(child);
    host.buttons.set({
        button("c", {200, 0, 80, 30}),                                // middle 15, bottom 30: the first row's band
        button("b", {100, 14, 80, 30}),                               // middle 29, just inside the band
        button("a", {0, 2, 80, 30}),                                  // a little lower than "c", still level with it
        button("d", {0, 50, 80, 30}), button("f", {0, 100, 80, 30}),  // bottom 130
        button("e", {300, 115, 80, 30}),                              // middle exactly 130: a row of its own, under "f"
    });
    child->show();
    EXPECT_EQ(order(host.buttons), (QStringList{"a", "b", "c", "d", "child", "f", "e"}));
    child->hide();  // a hidden child is no stop
    EXPECT_EQ(order(host.buttons), (QStringList{"a", "b", "c", "d", "f", "e"}));
}

TEST(PaintedButtons, TabAndShiftTabWalkTheButtonsAndChildrenAndGoOnAtTheEnds) {
    Window w;
    w.before->setFocus(Qt::OtherFocusReason);
    QStringList walk;
    for (int i = 0; i < 4; ++i) {
        Window::tap(Qt::Key_Tab);
        walk << w.at();
    }
    EXPECT_EQ(walk, (QStringList{"first", "inner", "second", "after"}));
    walk.clear();
    for (int i = 0; i < 4; ++i) {
        Window::tap(Qt::Key_Backtab, Qt::ShiftModifier);
        walk << w.at();
    }
    EXPECT_EQ(walk, (QStringList{"second", "inner", "first", "before"}));

    // With nothing else to go to, the walk goes round.
    Window alone(false);
    EXPECT_EQ(alone.at(), QStringLiteral("host, no ring"));  // the window's own focus: no ring yet
    walk.clear();
    for (int i = 0; i < 4; ++i) {
        Window::tap(Qt::Key_Tab);
        walk << alone.at();
    }
    EXPECT_EQ(walk, (QStringList{"first", "inner", "second", "first"}));
    Window::tap(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(alone.at(), QStringLiteral("second"));
}

TEST(PaintedButtons, EnterOrSpacePressesTheFocusedButtonOnlyOnceTheKeyboardIsInUse) {
    Window w(false);
    w.host->setFocus(Qt::OtherFocusReason);  // focus the window gave, no keyboard yet
    Window::tap(Qt::Key_Return);
    Window::tap(Qt::Key_Space);
    EXPECT_TRUE(w.host->pressed.isEmpty());
    Window::tap(Qt::Key_Tab);
    Window::tap(Qt::Key_Return);
    Window::key(Qt::Key_Return, QEvent::KeyPress, true);  // auto-repeat presses nothing more
    Window::tap(Qt::Key_Tab);
    Window::tap(Qt::Key_Tab);
    Window::tap(Qt::Key_Space);
    Window::tap(Qt::Key_Enter);
    EXPECT_EQ(w.host->pressed, (QStringList{"first", "second", "second"}));
}

TEST(PaintedButtons, TheRingShowsOnlyAfterTheKeyboardSoMouseOnlyPicturesStayTheSame) {
    Window w(false);
    const QImage plain = w.host->grab().toImage();
    const QRectF first = *w.host->buttons.rect("first");
    QTest::mouseClick(w.host, Qt::LeftButton, {}, first.center().toPoint());
    EXPECT_EQ(w.host->pressed, QStringList{"first"});
    EXPECT_EQ(w.host->grab().toImage(), plain);

    w.host->setFocus(Qt::OtherFocusReason);
    Window::tap(Qt::Key_Tab);
    const QImage ringed = w.host->grab().toImage();
    ASSERT_NE(ringed, plain);
    const QRect around = first.adjusted(-5, -5, 5, 5).toAlignedRect();
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (ringed.pixel(x, y) != plain.pixel(x, y)) ASSERT_TRUE(around.contains(x, y)) << x << "," << y;

    // The mouse takes over: the ring goes.
    QTest::mousePress(w.host, Qt::LeftButton, {}, QPoint(300, 290));
    QTest::mouseRelease(w.host, Qt::LeftButton, {}, QPoint(300, 290));
    EXPECT_EQ(w.host->grab().toImage(), plain);
}

TEST(PaintedButtons, AHoldFromTheKeyboardFiresOnlyAfterItsFullTime) {
    const struct {
        int key;
        double heldFor;  // seconds before the key is let go, polled once at the end
        int fires;
    } cases[] = {
        {Qt::Key_Space, 2.999, 0},  {Qt::Key_Space, 3.0, 1},  // let go right at the full time: it counts
        {Qt::Key_Return, 2.999, 0}, {Qt::Key_Enter, 3.0, 1}, {Qt::Key_Space, 8.0, 1},  // held much longer: once
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " held " << c.heldFor);
        Window w(false);
        w.host->buttons.set({button("unlock", {20, 20, 270, 36}, PaintedButton::Kind::hold)});
        w.host->setFocus(Qt::OtherFocusReason);
        Window::tap(Qt::Key_Tab);
        ASSERT_EQ(w.at(), QStringLiteral("unlock"));
        Window::key(c.key);
        // The key's auto-repeat sends pairs of releases and presses: they change nothing.
        for (int i = 0; i < 5; ++i) {
            w.host->clock.advanceMs(500);
            Window::key(c.key, QEvent::KeyRelease, true);
            Window::key(c.key, QEvent::KeyPress, true);
            w.host->buttons.poll();
        }
        EXPECT_TRUE(w.host->pressed.isEmpty());
        EXPECT_EQ(w.host->buttons.holding(), QStringLiteral("unlock"));
        w.host->clock.advanceMs(qint64(c.heldFor * 1000) - 2500);
        Window::key(c.key, QEvent::KeyRelease);
        EXPECT_EQ(w.host->pressed.size(), c.fires);
        w.host->clock.advance(5);
        w.host->buttons.poll();
        EXPECT_EQ(w.host->pressed.size(), c.fires);
        EXPECT_TRUE(w.host->buttons.holding().isEmpty());
    }
}

namespace {
// A key event of a train, at a time after the first press.
struct KeyStep {
    qint64 atMs;
    QEvent::Type type;
    bool flagged = false;  // flagged as auto-repeat
    int key = Qt::Key_Space;
};

// Space held down on a focused hold: the press, then a release and a press every 40 ms as
// the X server repeats the key (every `unflaggedEvery`-th pair not flagged as a repeat; 0:
// every pair flagged), up to the key's real release at `upMs`.
QList<KeyStep> heldSpace(qint64 upMs, int unflaggedEvery) {
    QList<KeyStep> steps{{0, QEvent::KeyPress}};
    int pair = 0;
    for (qint64 t = 40; t < upMs; t += 40) {
        const bool flagged = unflaggedEvery == 0 || ++pair % unflaggedEvery != 0;
        steps << KeyStep{t, QEvent::KeyRelease, flagged} << KeyStep{t, QEvent::KeyPress, flagged};
    }
    steps << KeyStep{upMs, QEvent::KeyRelease};
    return steps;
}

// Plays a train on a window whose focused button is a hold, polling after each event as
// the hold's timer would; returns when (ms after the first press) each firing came.
QList<qint64> play(Window &w, const QList<KeyStep> &steps) {
    QList<qint64> fired;
    const QDateTime start = w.host->clock.now();
    for (const KeyStep &s : steps) {
        w.host->clock.set(start.addMSecs(s.atMs));
        Window::key(s.key, s.type, s.flagged);
        w.host->buttons.poll();
        while (fired.size() < w.host->pressed.size()) fired << s.atMs;
    }
    return fired;
}

void focusHold(Window &w) {
    w.host->buttons.set({button("unlock", {20, 20, 270, 36}, PaintedButton::Kind::hold)});
    w.host->setFocus(Qt::OtherFocusReason);
    Window::tap(Qt::Key_Tab);
    ASSERT_EQ(w.at(), QStringLiteral("unlock"));
}
}  // namespace

TEST(PaintedButtons, AKeyHeldDownHoldsThroughItsRepeatsFlaggedOrNotUntilItIsReallyUp) {
    const struct {
        const char *train;
        QList<KeyStep> steps;
        QList<qint64> fired;  // ms after the press
    } cases[] = {
        {"every pair flagged, up at 2.9 s", heldSpace(2900, 0), {}},
        {"every third pair unflagged, up at 2.9 s", heldSpace(2900, 3), {}},
        {"every third pair unflagged, up at 2.999 s", heldSpace(2999, 3), {}},
        {"every third pair unflagged, up at 3.0 s (last poll at 2.96 s)", heldSpace(3000, 3), {3000}},
        {"every third pair unflagged, up at 3.1 s", heldSpace(3100, 3), {3000}},
        {"no pair flagged, up at 3.1 s", heldSpace(3100, 1), {3000}},
        {"no pair flagged, held 8 s: its repeats start no second hold", heldSpace(8000, 1), {3000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.train);
        Window w(false);
        focusHold(w);
        EXPECT_EQ(play(w, c.steps), c.fired);
        // Once the key has been up longer than a repeat's pair takes, the hold is over...
        w.host->clock.advanceMs(PaintedButtons::repeatPairMs + 1);
        w.host->buttons.poll();
        EXPECT_TRUE(w.host->buttons.holding().isEmpty());
        w.host->clock.advance(5);
        w.host->buttons.poll();
        EXPECT_EQ(w.host->pressed.size(), c.fired.size());
        // ...and the next press is a new hold.
        Window::key(Qt::Key_Space);
        EXPECT_EQ(w.host->buttons.holding(), QStringLiteral("unlock"));
    }
}

TEST(PaintedButtons, OnlyAPressOfTheSameKeyAtOnceMakesAReleaseARepeat) {
    const qint64 gap = PaintedButtons::repeatPairMs;
    const struct {
        const char *between;
        QList<KeyStep> steps;  // after a press at 0, before the release at 3 s
        bool holdsOn;          // the first press's hold goes on and fires at 3 s
    } cases[] = {
        {"the press at once", {{1000, QEvent::KeyRelease}, {1000, QEvent::KeyPress}}, true},
        {"the press a pair's time later", {{1000, QEvent::KeyRelease}, {1000 + gap, QEvent::KeyPress}}, true},
        {"the press just later", {{1000, QEvent::KeyRelease}, {1001 + gap, QEvent::KeyPress}}, false},
        {"another key first",
         {{1000, QEvent::KeyRelease}, {1000, QEvent::KeyPress, false, Qt::Key_A}, {1000, QEvent::KeyPress}},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.between);
        Window w(false);
        focusHold(w);
        play(w, QList<KeyStep>{{0, QEvent::KeyPress}} + c.steps + QList<KeyStep>{{3000, QEvent::KeyRelease}});
        EXPECT_EQ(w.host->pressed.size(), c.holdsOn ? 1 : 0);
    }
}

TEST(PaintedButtons, EachButtonIsAButtonToAScreenReader) {
    Window w(false);
    w.host->buttons.set(
        {button("done", {20, 20, 100, 40}), button("unlock", {20, 200, 270, 36}, PaintedButton::Kind::hold)});
    QAccessibleInterface *me = QAccessible::queryAccessibleInterface(w.host);
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(me->childCount(), 3);  // reading order: done, the field, unlock
    QAccessibleInterface *done = me->child(0);
    QAccessibleInterface *field = me->child(1);
    QAccessibleInterface *unlock = me->child(2);
    ASSERT_TRUE(done && field && unlock);
    EXPECT_EQ(done->role(), QAccessible::Button);
    EXPECT_EQ(done->text(QAccessible::Name), QStringLiteral("done button"));
    EXPECT_EQ(done->rect(), QRect(w.host->mapToGlobal(QPoint(20, 20)), QSize(100, 40)));
    EXPECT_EQ(done->parent(), me);
    EXPECT_EQ(me->indexOfChild(unlock), 2);
    EXPECT_EQ(me->childAt(done->rect().center().x(), done->rect().center().y()), done);
    EXPECT_EQ(field->object(), w.inner);
    ASSERT_NE(done->actionInterface(), nullptr);
    done->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.host->pressed, QStringList{"done"});
    // A hold has no instant press: it is told how to hold it.
    EXPECT_EQ(unlock->role(), QAccessible::Button);
    EXPECT_EQ(unlock->actionInterface(), nullptr);
    EXPECT_FALSE(unlock->text(QAccessible::Description).isEmpty());

    w.host->setFocus(Qt::OtherFocusReason);
    Window::tap(Qt::Key_Tab);
    EXPECT_EQ(me->focusChild(), done);
    EXPECT_TRUE(done->state().focused);

    // A button that goes with a new layout leaves the screen reader's list.
    const QAccessible::Id doneId = QAccessible::uniqueId(done);
    w.host->buttons.set({button("unlock", {20, 200, 270, 36}, PaintedButton::Kind::hold)});
    EXPECT_EQ(me->childCount(), 2);
    EXPECT_EQ(QAccessible::accessibleInterface(doneId), nullptr);
}
