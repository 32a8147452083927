#pragma once
// The day-off screen: the workday is locked (a reset day, the capacity reached or the
// evening), the week so far, ideas for the rest of the day and four ways out. Every value
// is read again when it paints; it keeps no state of its own.

#include "engine/day_lock.h"
#include "screens/day_end_column.h"
#include "kit/hit_regions.h"

#include <QWidget>

class AppActions;
class Brain;
class Clock;
class HoldToUnlock;

class DayOffScreen : public QWidget {
public:
    DayOffScreen(const Brain &b, AppActions &app, const Clock &clock, QWidget *parent = nullptr);

    const HitRegions &regions() const { return regions_; }
    HoldToUnlock *hold() const { return hold_; }

    // The two looks: a reset day, or any other reason (capacity, evening).
    struct Variant {
        QString symbol;
        QColor accent;
        QString kicker, headline, body;
    };
    static Variant variant(bool isReset);
    // "2 of 4 full workdays completed this week".
    static QString weekLine(const Engine::FullDays &days);
    // "Spin a 25m Break".
    static QString spinTitle(qint64 breakMin);
    // The column as it would be painted now.
    DayEndColumn column();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    HitRegions regions_;
    HoldToUnlock *hold_;
};
