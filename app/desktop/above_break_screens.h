#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Keeps one ordinary window (the settings window) above the break screens
// while it is shown over them, and puts it above screens that come up while it
// is shown (the user opened it: it is not buried). The stay-on-top hint goes on
// the window's native handle (QWidget::setWindowFlag would re-create and hide
// it); the break screens bring themselves forward again now and then (break
// end, showing again, a display change), so after each of those the window is
// raised and activated once more while it is shown. How far the hint holds is
// the window manager's choice; a Wayland compositor may ignore it.
class AboveBreakScreens final : public QObject {
    Q_OBJECT
public:
    explicit AboveBreakScreens(QObject *parent = nullptr);

    // Shows `window` to the front, above the break screens when `above`, else
    // at the normal level (the hint cleared). Decided again on each show.
    void show(QWidget *window, bool above);
    // The break screens came up or were raised: a shown window goes (or stays)
    // above them; a closed or minimised one is left as it is.
    void overlayRaised();
    // The break screens went: a window put above them is an ordinary one again.
    void overlayLowered();

    bool above() const { return above_ && window_ && window_->isVisible(); }

private:
    QPointer<QWidget> window_;
    bool above_ = false;
    // After the window was shown above or the break screens were raised, the window
    // manager may hand the focus to a break screen after the window asked to come
    // forward (a new screen is activated once it is mapped): it asks once more then.
    bool followFocus_ = false;
};
