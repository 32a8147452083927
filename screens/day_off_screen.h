#pragma once
// The day-off screen: the workday is locked (a reset day, the capacity reached or the
// evening), the week so far, ideas for the rest of the day and four ways out. It reads its
// facts again whenever the day model publishes a change, and is laid out again when they
// differ; it keeps no state of its own.

#include "engine/day_lock.h"
#include "kit/painted_buttons.h"
#include "screens/day_end_column.h"

#include <QWidget>

class AppActions;
class Brain;
class Clock;
class HoldToUnlock;

class DayOffScreen : public QWidget {
    Q_OBJECT

public:
    DayOffScreen(const Brain &b, AppActions &app, const Clock &clock, QWidget *parent = nullptr);

    const PaintedButtons &buttons() const { return buttons_; }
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

    // What the screen shows.
    struct Facts {
        bool isReset = false;
        QString weekLine;
        QList<RadarMission> ideas;
        bool live = false;
        qint64 breakMin = 0;
        bool operator==(const Facts &o) const {
            return isReset == o.isReset && weekLine == o.weekLine && sameIdeas(ideas, o.ideas) && live == o.live &&
                   breakMin == o.breakMin;
        }
    };
    Facts facts() const;
    enum Act { sendToPhoneAndCloseUp, breakNow, closeDay };
    static DayEndColumn column(const Facts &facts);
    // The column as it reads now.
    DayEndColumn column() const { return column(facts()); }

    struct Layout {
        DayEndColumn column;
        DayEndColumn::Layout main;
        QRect hold;  // the hold-to-unlock's geometry
        QList<PaintedButton> buttons;
    };
    static Layout layout(const Facts &facts, const QSizeF &size);
    const Layout &currentLayout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void refresh();
    void relayout();
    void act(const PaintedButton &b);

    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    PaintedButtons buttons_;
    HoldToUnlock *hold_;
    Facts facts_;
    Layout layout_;
};
