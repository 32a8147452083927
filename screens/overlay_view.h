#pragma once
// The root view of the main overlay window: a dark backdrop whose glow takes the colour
// of the moment, and the break screen of the current stage or peek. Built once when the
// overlay goes up; the screens are made on first use and kept, and switch in place as the
// day model changes. Each screen keeps its own view-local state (the picker its chosen
// chip, the morning check-in its typed focus, the evening screen its brief edition) for
// as long as the view lives.

#include "kit/backdrop.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

class AppActions;
class Brain;
class Clock;
class Opener;
class SpinView;
class PickGrid;
class BreakDial;
class CheckIn;
class MorningScreen;
class DayOffScreen;
class EveningScreen;

class OverlayView : public QWidget {
    Q_OBJECT

public:
    enum class Screen { none, choosing, pickGrid, onBreakDial, doneCheckIn, morning, dayOff, evening };

    // `links` opens the brief cards' links.
    OverlayView(const Brain &b, AppActions &app, const Clock &clock, Opener &links, bool picking,
                QWidget *parent = nullptr);
    ~OverlayView() override;

    // View-local state.
    bool picking() const { return picking_; }
    void setPicking(bool on);
    // The picker's chosen chip ("all" before the picker was ever shown).
    QString selectedPickCategory() const;

    // Where the brief cards' links open.
    Opener &linkOpener() { return links_; }
    // The picker, once it has been shown.
    PickGrid *pickGrid() const { return pick_; }

    QColor ambientTint() const;
    // The screen the stage and peek call for now.
    Screen screen() const;
    // The widget showing it (none for the work stages).
    QWidget *current() const { return current_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void sync();
    QWidget *widgetFor(Screen s);
    const WFBackdrop &backdrop();

    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    bool picking_;
    QWidget *current_ = nullptr;
    SpinView *spin_ = nullptr;
    PickGrid *pick_ = nullptr;
    BreakDial *dial_ = nullptr;
    CheckIn *checkIn_ = nullptr;
    MorningScreen *morning_ = nullptr;
    DayOffScreen *dayOff_ = nullptr;
    EveningScreen *evening_ = nullptr;
    Opener &links_;
    WFBackdrop backdrop_;
};
