#pragma once
// The countdown of a running break: a ring that empties as the break runs out, the time
// left, the activity, the reminder and household lines, and the ways out (finish early,
// ten more minutes, the emergency unlock behind a three-second hold). Redrawn every
// second and on each change of the day model.

#include "kit/hit_regions.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

class AppActions;
class Brain;
class Clock;
class HoldToUnlock;

class BreakDial : public QWidget {
public:
    BreakDial(const Brain &b, AppActions &app, const Clock &clock, QWidget *parent = nullptr);

    struct Readout {
        double remaining = 0;  // seconds, never negative
        double progress = 0;   // share of the ring drawn, 0.02 … 1
        QString time;          // "m:ss"
        QString emoji, title, how;
        QColor tint;
        bool showReminder = false;
        QString reminder;   // the note without the watch sign
        QString household;  // empty: no household line
    };
    // What the dial shows at `now`.
    Readout readout(const QDateTime &now) const;

    const HitRegions &regions() const { return regions_; }
    HoldToUnlock *hold() const { return hold_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    HitRegions regions_;
    HoldToUnlock *hold_;
    QTimer second_;
};
