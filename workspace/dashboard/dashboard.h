#pragma once
// The workspace: the whole day at a glance while the user works. A top bar (brand, phone
// sync badge, work-mode switch, rooms and settings) over three columns: the live stage
// card and today's balance, the morning ritual and focus to-dos, and the brief card. It
// reads the day model and sends every action to the controller. While someone can see it, a
// one-second timer repaints only what reads the clock; the rest follows the model's changes.
// Hidden, minimised or under the break screens it runs no timer at all.
#include "brief_reader/briefing_inputs.h"
#include "ports/calendar_bridge.h"
#include "workspace/dashboard/top_bar.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class AppActions;
class BalanceCard;
class Brain;
class BriefingView;
class Clock;
class Opener;
class LiveStageCard;
class TodayPlanColumnView;

class Dashboard : public QWidget {
    Q_OBJECT

public:
    // `opener` opens the brief's links; none: the desktop's.
    Dashboard(const Brain &b, AppActions &app, const Clock &clock, Opener *opener = nullptr, QWidget *parent = nullptr);
    ~Dashboard() override;

    static constexpr QSize idealSize{1180, 800};
    static constexpr QSize minimumSize{980, 680};

    // What the top bar shows.
    TopBar::Facts topBar() const;
    // Where everything goes at `size`: the top bar and the cards' places; `stageHeight`
    // is the stage card's own height.
    struct Layout {
        TopBar top;
        QRect stage, balance, plan, brief;
    };
    static Layout layoutOf(const TopBar::Facts &facts, QSize size, int stageHeight);
    const Layout &layout() const { return layout_; }
    // The brief card's inputs now.
    BriefingInputs briefInputs() const;
    // "☀ 7:05 AM–5:48 PM"
    QString sunWindowText() const;
    // The clock-driven refresh (run by the timer while shown).
    void refreshClock();
    // The relay client changed (a sync or head check ended, its settings were
    // edited): the sync badge follows at once.
    void relayChanged();
    // The top-left glow's colour.
    QColor glowColor() const;
    // Whether the break screens cover every display now (they do on every stage but the
    // work stages, unless the morning screen was looked away from, and for a morning peek).
    static bool underBreakScreens(const Brain &b);
    // Whether someone can see the workspace: shown, not minimised, not under the break screens.
    bool seen() const;

    LiveStageCard *stageCard() const { return stage_; }
    BalanceCard *balanceCard() const { return balance_; }
    TodayPlanColumnView *planColumn() const { return plan_; }
    BriefingView *briefCard() const { return brief_; }
    // The top bar's buttons (and the widget that serves them).
    TopBarView *topBarView() const { return bar_; }
    bool ticking() const { return second_.isActive(); }
    int clockInterval() const { return second_.interval(); }  // ms to the next refreshClock()
    QSize sizeHint() const override { return idealSize; }
    QSize minimumSizeHint() const override { return minimumSize; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    // Escape closes the window.
    void keyPressEvent(QKeyEvent *) override;

private:
    void relayout();
    void refreshSyncBadge();
    void press(TopBar::Button button);
    void refreshBrief();
    // Today's events for the brief card, listed off this thread and taken when they come.
    void listToday();
    void tookToday(const DayList &list);
    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    std::unique_ptr<Opener> ownOpener_;
    LiveStageCard *stage_;
    BalanceCard *balance_;
    TodayPlanColumnView *plan_;
    BriefingView *brief_;
    Layout layout_;
    TopBarView *bar_;
    // Runs refreshClock() every second while the stage card counts down, else at the
    // next minute (the meeting chip, the brief card's day and the sync badge).
    QTimer second_;
    bool countingDown_ = false;
    bool shown_ = false;  // between a show and a hide (a minimised window is hidden)
    // No one could see the workspace: its clock stopped and the model's changes waited.
    bool asleep_ = true;
    void armClock(bool restart);
    void modelChanged();
    void followModel();
    void sleep();
    void wake();  // seen again: everything that moved meanwhile, then the clock
    bool briefFed_ = false;
    bool readingChanged_ = false;  // the last model change was an agent reading
    QColor glow_;  // the glow's colour as laid out
    qint64 briefMinute_ = -1;  // the clock's minute the brief card's inputs were last read in
    QList<QHash<QString, QString>> todayRows_;  // today's first events as last listed, as the card takes them
    QString todayLacks_;                        // what that list lacks
};
