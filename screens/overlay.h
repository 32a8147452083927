#pragma once
// The full-screen break windows: one frameless, stay-on-top window per display, the
// largest showing the break screens (OverlayView) and the others the away screen. The
// windows go through the window manager like any other (a hang must never lock the user
// out), each with its screen's geometry set before it is shown. While the overlay is up,
// a window taken off the screen from outside (destroyed or unmapped by another program)
// is made again at once, and one moved or resized from outside is put back over its
// screen. The keyboard stays with the main window: the away screens are shown without
// taking the focus, also when made again.

#include "ports/break_overlay.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>

class AppActions;
class Clock;
class HeapTrim;
class Opener;
class OverlayView;

// A frameless top-level window that takes keyboard focus. While held it refuses
// the window manager's close (Alt+F4): the break still needs it.
class KeyWindow : public QWidget {
    Q_OBJECT
public:
    explicit KeyWindow(QWidget *content);
    QWidget *content() const { return content_; }
    void setHeld(bool held) { held_ = held; }
    // Puts the window over the whole of `screen`, and asks the window manager for a
    // full-screen window of that fixed size. While held it stays there: moved or resized
    // from outside (a window manager's drag, another program), it is put back at once
    // over the screen's geometry of the moment, which it follows when the screen changes
    // (a resolution change). A window manager that answers each put-back with another
    // place has the last word after a few: the two never fight. Called once, on a new window.
    void place(QScreen *screen);
    // Puts the window back over its screen now, also where the window manager had the
    // last word. Once back there, a window whose full screen the window manager took off
    // on the way (openbox does when it was moved onto another display) asks for it again,
    // once.
    void putBack();
    // Shown by the program, once on screen, and then no longer there: its native window
    // was destroyed or unmapped by another program.
    bool lost() const;

signals:
    // The window became lost().
    void gone();
    // The window came on screen for the first time (the window manager mapped it, on
    // top of the windows there, however late after it was shown).
    void cameOnScreen();
    // Moved or resized from outside, the window was put back over its screen.
    void putBackFromOutside();
    // The window manager keeps the window at `at`, off its screen; it is left there.
    void leftWhereKept(QRect at);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window system said where the window is now (`shown_`).
    void keepInPlace();
    void putBackNow();
    // Back over its screen without its full screen: asked for once more, when due.
    void askFullScreenAgain();

    static constexpr int kMostPutBacks = 3;
    QWidget *content_;
    bool held_ = false;
    bool wasOnScreen_ = false;
    QPointer<QScreen> screen_;
    QRect shown_;              // where the window system last said the window is
    int putBacks_ = 0;         // put back since the window system last said it is in place (one
                               // more once it was said that the window manager has the last word)
    bool putBackDue_ = false;  // a put-back waits for the event loop's next turn
    bool fullScreenDue_ = false;  // put back while shown: full screen is asked for again once back
};

class Overlay final : public QObject, public BreakOverlay {
    Q_OBJECT
public:
    // `links` opens the brief cards' links; `heap`, when given, is asked to give memory
    // back once a hidden overlay's windows are gone.
    Overlay(AppActions &app, const Clock &clock, Opener &links, HeapTrim *heap = nullptr);
    ~Overlay() override;

    // Puts the windows up, or, while up, shows again any a window manager hid, makes
    // again any that are gone, and brings the main one forward.
    void show() override;
    void hide() override;
    bool isUp() const override { return !windows_.isEmpty(); }

    // Main display's window first, then the others in the system's screen order.
    const QList<QPointer<KeyWindow>> &windows() const { return windows_; }
    // The main window's root view, while up.
    OverlayView *view() const;

signals:
    // The windows were put up or brought forward again (after each show()), or one of
    // them came on screen (however late the window manager mapped it); a window meant
    // to stay above them raises itself once more.
    void raised();
    // The windows were taken down (hide() while they were up).
    void lowered();

private:
    KeyWindow *makeWindow(QScreen *screen, bool main);
    // Makes the window of slot `i` again, on its screen.
    void replace(qsizetype i);
    // The images made for the break screens (tiles, glows) are dropped when they go: the
    // screens are up a few minutes an hour, and the next show makes them again.
    void releaseMemory(const QList<QPointer<KeyWindow>> &going);

    AppActions &app_;
    const Clock &clock_;
    Opener &links_;
    HeapTrim *heap_;
    QList<QPointer<KeyWindow>> windows_;
    QList<QPointer<QScreen>> screens_;  // the screen of each window
    QObject trimGuard_;                 // the windows' last-gone notices end with the overlay
    // What was said on the error stream of the windows moved from outside, once a break.
    bool saidPutBack_ = false;
    bool saidLeft_ = false;
};
