#pragma once
// The morning check-in: the checklist card ("Good morning.", the progress, the items, the
// day's top focus and the way on) beside the day's brief. The same screen shows a review
// of today's check-in and a preview of tomorrow's, whose footer only leads back. The ticks
// live in the day model; the typed focus is the overlay view's focus draft.

#include "kit/hit_regions.h"

#include <QWidget>

class AppActions;
class Brain;
class BriefingView;
class Clock;
class HoldToUnlock;
class OverlayView;
class QLineEdit;

class MorningScreen : public QWidget {
public:
    static constexpr qreal cardWidth = 520;
    static constexpr qreal briefWidth = 660;
    static constexpr qreal checklistMaxHeight = 350;

    MorningScreen(const Brain &b, AppActions &app, const Clock &clock, OverlayView &overlay, QWidget *parent = nullptr);
    ~MorningScreen() override;

    const HitRegions &regions() const { return regions_; }
    // The focus entry's field (hidden while a focus to-do is open).
    QLineEdit *focusField() const { return field_; }
    HoldToUnlock *hold() const { return hold_; }
    BriefingView *briefCard() const { return brief_; }
    // The checklist card's rectangle at the last paint.
    QRectF cardRect() const { return card_; }

    // Turns a typed focus into a pinned to-do; a blank draft, or any draft in a preview,
    // stays in the field.
    void commitDraftFocusIfNeeded();
    // The brief card's text while there is no brief.
    QString briefEmpty() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void draftChanged();
    void refreshBrief();
    qreal briefCardWidth() const;
    qreal cardLeft() const;
    void placeBrief();
    // Runs a footer control: the draft first, then the controller.
    void footer(void (AppActions::*action)());

    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    OverlayView &overlay_;
    HitRegions regions_;
    QLineEdit *field_;
    HoldToUnlock *hold_;
    BriefingView *brief_;
    QRectF card_;
    QRectF list_;
    qreal scroll_ = 0;
    qreal listContent_ = 0;
};
