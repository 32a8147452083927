#pragma once
// The evening screen: work is done, tonight's ideas, the ways out (send the ideas to the
// phone and close up, one more break, or ten minutes behind a hold) and, beside them, the
// day's brief, with tonight's and the morning edition to choose from when an evening
// brief is set up. Each showing reads both brief files again, once.

#include "screens/day_end_column.h"
#include "kit/hit_regions.h"

#include <QWidget>

class AppActions;
class Brain;
class BriefingView;
class Clock;
class HoldToUnlock;
class OverlayView;

class EveningScreen : public QWidget {
public:
    static constexpr qreal briefWidth = 600;
    static constexpr qreal pickerWidth = 280;
    static constexpr qreal mainMaxWidth = 640;

    EveningScreen(const Brain &b, AppActions &app, const Clock &clock, OverlayView &overlay, QWidget *parent = nullptr);

    const HitRegions &regions() const { return regions_; }
    HoldToUnlock *hold() const { return hold_; }
    BriefingView *briefCard() const { return brief_; }
    // What the brief side holds now.
    enum class Side { none, morningOnly, editions };
    Side side() const;
    // The column as it would be painted now.
    DayEndColumn column();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void showEvent(QShowEvent *) override;

    void resizeEvent(QResizeEvent *) override;

private:
    struct Frame {
        Side side = Side::none;
        qreal mainW = 0, briefW = 0, left = 0, pickerH = 0, sideTop = 0;
        QRect card;  // the brief card's widget, shadow included
    };
    Frame frame(const DayEndColumn &c) const;
    void placeBrief(const Frame &f);
    void refreshBrief();

    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    OverlayView &overlay_;
    HitRegions regions_;
    HoldToUnlock *hold_;
    BriefingView *brief_;
};
