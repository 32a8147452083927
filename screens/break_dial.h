#pragma once
// The countdown of a running break: a ring that empties as the break runs out, the time
// left, the activity, the reminder and household lines, and the ways out (finish early,
// ten more minutes, the emergency unlock behind a three-second hold). Laid out when its
// size or what it shows changes; each second only the ring's end and the digits are
// drawn again.

#include "kit/big_button.h"
#include "kit/dial_arc.h"
#include "kit/painted_buttons.h"
#include "kit/text.h"

#include <QDateTime>
#include <QImage>
#include <QTimer>
#include <QWidget>

class AppActions;
class Brain;
class Clock;
class HoldToUnlock;

class BreakDial : public QWidget {
    Q_OBJECT

public:
    BreakDial(const Brain &b, AppActions &app, const Clock &clock, QWidget *parent = nullptr);

    // What the dial shows that does not tick.
    struct Facts {
        QString emoji, title, how;
        QColor tint;
        bool showReminder = false;
        QString reminder;         // the note without the watch sign
        QString household;        // empty: no household line
        bool inCalendar = false;  // the break's event was written to the calendar
    };
    // What ticks: the countdown at one moment, as the ring and the digits show it.
    struct Countdown {
        double remaining = 0;  // seconds, never negative
        double progress = 0;   // share of the ring drawn, 0.02 … 1
        QString time;          // "m:ss"
    };
    // What it shows at one moment.
    struct Readout : Facts, Countdown {};
    Facts facts() const;
    Countdown countdown(const QDateTime &now) const;
    Readout readout(const QDateTime &now) const;

    enum Action { finishEarly, extendBreak };
    // Where everything goes on a screen of a size, for the facts.
    struct Layout {
        QSizeF size;
        qreal column = 0;  // the column's height, pill to unlock
        qreal gap = 0;     // between its rows
        QRectF pill;
        QPointF pillDot, pillTextAt;
        WFText::Prepared pillText;
        QPointF centre;   // of the dial
        qreal scale = 1;  // the dial's size against its full 340
        QRectF tile;      // the glyph tile, before the dial's scale
        qreal timeTop = 0;
        qreal textWidth = 0;
        WFText::Prepared title, how;
        QPointF titleAt, howAt;
        bool reminderRow = false;
        QPointF reminderSymbol, reminderAt;
        WFText::Prepared reminder;
        WFText::Prepared household;
        QPointF householdAt;
        QList<PaintedButton> buttons;
        QList<BigButtonStyle> styles;  // the look of each button, in the same order
        QRect hold;                    // the hold-to-unlock's geometry
    };
    static Layout layout(const Facts &facts, const QSizeF &size);
    // The status pill's text.
    static QString pillText(bool inCalendar);

    const Layout &currentLayout() const { return layout_; }
    const PaintedButtons &buttons() const { return buttons_; }
    HoldToUnlock *hold() const { return hold_; }
    // Shows the countdown at the clock's now: redraws the ring's end and the digits.
    void tick();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void relayout();
    void act(const PaintedButton &b);
    void drawDialLayer();
    QRectF ringImageRect() const;
    QRectF timeRect() const;
    void paintPill(QPainter &p) const;
    void paintDial(QPainter &p) const;
    void paintTexts(QPainter &p) const;

    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    PaintedButtons buttons_;
    HoldToUnlock *hold_;
    Facts facts_;
    Layout layout_;
    QRect dialArea_;
    QImage dialLayer_;  // the halo and the glyph tile
    WFDialArc::Ring ring_;
    QString time_;
    QTimer next_;  // the next change of the digits
};
