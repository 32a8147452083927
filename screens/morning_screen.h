#pragma once
// The morning check-in: the checklist card ("Good morning.", the progress, the items, the
// day's top focus and the way on) beside the day's brief. The same screen shows a review
// of today's check-in and a preview of tomorrow's, whose footer only leads back. The ticks
// live in the day model; the typed focus waits in the screen's field until committed.
// Laid out when its size or what it shows changes (Morning::layout); a paint draws the
// layout, and only the part of it that needs drawing, so the field's blinking cursor
// repaints the field alone.

#include "kit/painted_buttons.h"
#include "ports/calendar_bridge.h"
#include "screens/morning_figures.h"

#include <QVariantAnimation>
#include <QWidget>

class AppActions;
class Brain;
class BriefingView;
class Clock;
class HoldToUnlock;
class OverlayView;
class QLineEdit;

class MorningScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal cardWidth = Morning::cardWidth;
    static constexpr qreal briefWidth = Morning::briefWidth;
    static constexpr qreal checklistMaxHeight = Morning::checklistMaxHeight;
    // The progress bar's spring (response 0.32 s, critically damped) settles in this time.
    static constexpr int barSettleMs = 470;

    MorningScreen(const Brain &b, AppActions &app, const Clock &clock, OverlayView &overlay, QWidget *parent = nullptr);
    ~MorningScreen() override;

    const PaintedButtons &buttons() const { return buttons_; }
    const Morning::Layout &currentLayout() const { return layout_; }
    // The focus entry's field (hidden while a focus to-do is open).
    QLineEdit *focusField() const { return field_; }
    HoldToUnlock *hold() const { return hold_; }
    BriefingView *briefCard() const { return brief_; }
    // The checklist card's rectangle.
    QRectF cardRect() const { return layout_.card; }
    // The fraction of the progress bar filled as painted now (it springs to the progress).
    qreal shownFraction() const { return shown_; }
    // The progress bar's spring is moving.
    bool barMoving() const { return bar_.state() == QAbstractAnimation::Running; }

    // What the card shows now.
    Morning::Facts facts() const;
    // Turns a typed focus into a pinned to-do; a blank draft, or any draft in a preview,
    // stays in the field.
    void commitDraftFocusIfNeeded();
    // The brief card's text while there is no brief.
    QString briefEmpty() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void follow();
    void refresh();
    void relayout();
    void placeChildren();
    void springBar(qreal target);
    void act(const PaintedButton &b);
    void focusMoved(const QString &name);
    // Lists today's events off this thread (they come later) and feeds the card.
    void refreshBrief();
    void feedBrief();
    // Runs a footer control: the draft first, then the controller.
    void footer(void (AppActions::*action)());
    void paintCard(QPainter &p, const QRegion &dirty) const;
    void paintHeader(QPainter &p, const QRegion &dirty) const;
    void paintProgress(QPainter &p, const QRegion &dirty) const;
    void paintRows(QPainter &p, const QRegion &dirty) const;
    void paintFocusEntry(QPainter &p, const QRegion &dirty) const;
    void paintFooter(QPainter &p, const QRegion &dirty) const;

    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    OverlayView &overlay_;
    PaintedButtons buttons_;
    QLineEdit *field_;
    HoldToUnlock *hold_;
    BriefingView *brief_;
    Morning::Facts facts_;
    Morning::Layout layout_;
    qreal scroll_ = 0;
    qreal shown_ = 0;
    qreal barTarget_ = 0;
    QVariantAnimation bar_;
    QList<QHash<QString, QString>> todayRows_;  // today's first events as last listed, as the card takes them
    QString todayLacks_;                        // what that list lacks
};
