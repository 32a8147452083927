#pragma once
// The live stage card of the workspace: the stage's headline and the next meeting, a ring
// dial with a countdown or a status in its centre, a line of explanation and the buttons
// that make sense now. It changes nothing itself: every button calls the controller.
#include "kit/painted_buttons.h"
#include "workspace/dashboard/dial_face.h"
#include "workspace/workspace_texts.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>
#include <optional>

class AppActions;
class Brain;
class Clock;

class LiveStageCard : public QWidget {
    Q_OBJECT

public:
    LiveStageCard(const Brain &b, AppActions &app, const Clock &clock, QWidget *parent = nullptr);

    using Centre = DialCentre;
    // What a button asks of the controller.
    enum class Act { startWork, breakNow, pauseWork, showOverlay };
    struct Button {
        QString name, title, icon;
        bool prominent = true;
        Act act = Act::startWork;
        bool operator==(const Button &) const = default;
    };
    struct Readout {
        QString headline;
        QColor tint;
        double progress = 1;
        Centre centre;
        QString subtitle;
        QList<Button> buttons;               // one or two, side by side
        bool workAnyway = false;             // the "Work anyway…" text button under the big one
        std::optional<QString> meetingTime;  // the chip; absent: none
        QString meetingHelp;                 // its tooltip, plain text
        DialLook dial() const { return {tint, progress, centre}; }
    };
    // What the card shows at `now` (the meeting read once per call).
    Readout readout(const QDateTime &now) const;
    // The card's tint by the rules alone.
    static QColor tintOf(const StageTexts::StageFacts &f);
    // The centre content by the rules alone, given the seconds left.
    static Centre centreOf(const StageTexts::StageFacts &f, double left, const QColor &tint, qint64 runwayMinutes,
                           qint64 breakMin, const std::optional<QString> &emoji);

    // Where everything goes at `width`: a pure function of what the card shows.
    struct Layout {
        QRectF frame;
        QPointF headline;  // top-left
        QRectF chip;       // the meeting chip; empty: none
        QPoint dial;       // the dial face's top-left
        QPointF subtitle;  // the subtitle box's top-left
        qreal subtitleWidth = 0;
        QList<QRectF> buttons;  // in the readout's order
        QRectF workAnyway;      // empty: none
        qreal height = 0;
    };
    static Layout layoutOf(const Readout &r, qreal width);
    const Layout &layout() const { return layout_; }
    const Readout &shown() const { return *shown_; }

    // Its buttons, as the mouse, the keyboard and screen readers reach them.
    const PaintedButtons &buttons() const { return buttons_; }
    QSize sizeHint() const override;
    // Reads the model and the clock: repaints what changed since, nothing, the dial with
    // its centre, or the whole card (laid out again).
    void refresh();

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *) override;

private:
    static bool sameFrame(const Readout &a, const Readout &b);
    Readout readout(const QDateTime &now, const StageTexts::StageFacts &f) const;
    // The parts the clock moves: the next meeting's chip, and the dial.
    void readMeeting(const QDateTime &now, Readout &r) const;
    void readDial(const QDateTime &now, const StageTexts::StageFacts &f, Readout &r) const;
    // Shows `r`, read from `f`: lays the card out and places the dial.
    void show(Readout r, const StageTexts::StageFacts &f);
    void relayout();
    void press(Act act);

    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    PaintedButtons buttons_;
    std::optional<Readout> shown_;  // what the card shows now
    Layout layout_;
    // What shown_ was read from, besides the clock.
    StageTexts::StageFacts shownFacts_;
    qint64 shownBreakMin_ = 0, shownWorkMin_ = 0;
    DialFace *face_;  // the dial, painted on its own
};
