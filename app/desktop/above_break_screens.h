#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Keeps the ordinary windows the user opened (the settings and first-run windows)
// above the break screens while they are shown over them, and puts them above
// screens that come up while they are shown (the user opened them: they are not
// buried). The stay-on-top hint goes on a window's native handle
// (QWidget::setWindowFlag would re-create and hide it); the break screens bring
// themselves forward again now and then (break end, showing again, a display
// change, a screen the window manager maps late), so after each of those the
// windows are raised and activated once more while they are shown, the one shown
// last on top. How far the hint holds is the window manager's choice; a Wayland
// compositor may ignore it.
class AboveBreakScreens final : public QObject {
    Q_OBJECT
public:
    explicit AboveBreakScreens(QObject *parent = nullptr);

    // Shows `window` to the front, above the break screens when `above`, else at
    // the normal level (the hint cleared). Decided again on each show; from then
    // on the window is one of those kept above screens that come up.
    void show(QWidget *window, bool above);
    // The break screens came up, were raised or came on screen: each shown window
    // goes (or stays) above them; a closed or minimised one is left as it is.
    void overlayRaised();
    // The break screens went: a window put above them is an ordinary one again.
    void overlayLowered();

    // Whether `window` is shown above the break screens now.
    bool above(const QWidget *window) const;
    // Whether any window is.
    bool anyAbove() const { return !shown().isEmpty(); }

signals:
    // A window shown above the break screens was closed or minimised: the screens
    // under it may take the keyboard back (unless another is shown above them by then).
    void leftAbove();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Kept {
        QPointer<QWidget> window;
        bool above = false;
    };
    // The windows that go above the break screens now, the one shown last at the end.
    QList<QWidget *> shown() const;
    // Raises and activates them, in that order, so the last shown ends on top with the keyboard.
    void forward();

    QList<Kept> kept_;  // the one shown last at the end
    // After a window was shown above or the break screens were raised, the window
    // manager may hand the focus to a break screen after the window asked to come
    // forward (a new screen is activated once it is mapped): they ask once more then.
    bool followFocus_ = false;
};
