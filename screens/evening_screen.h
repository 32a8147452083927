#pragma once
// The evening screen: work is done, tonight's ideas, the ways out (send the ideas to the
// phone and close up, one more break, or ten minutes behind a hold) and, beside them, the
// day's brief, with tonight's and the morning edition to choose from when an evening
// brief is set up. Each showing reads both brief files again, once. Laid out again when
// its size or what it shows changes; a paint draws the layout.

#include "kit/painted_buttons.h"
#include "screens/day_end_column.h"

#include <QWidget>

class AppActions;
class Brain;
class BriefingView;
class Clock;
class HoldToUnlock;
class OverlayView;

class EveningScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal briefWidth = 600;
    static constexpr qreal pickerWidth = 280;
    static constexpr qreal mainMaxWidth = 640;

    EveningScreen(const Brain &b, AppActions &app, const Clock &clock, OverlayView &overlay, QWidget *parent = nullptr);

    const PaintedButtons &buttons() const { return buttons_; }
    HoldToUnlock *hold() const { return hold_; }
    BriefingView *briefCard() const { return brief_; }
    // What the brief side holds now.
    enum class Side { none, morningOnly, editions };
    Side side() const;
    // The brief edition picked: 0 tonight's (the first in each new screen), 1 the morning's.
    int edition() const { return edition_; }

    // What the screen shows.
    struct Facts {
        Side side = Side::none;
        int tab = 0;  // the edition picked: 0 tonight's, 1 the morning's
        QList<RadarMission> ideas;
        bool live = false;
        qint64 breakMin = 0;
        bool operator==(const Facts &o) const {
            return side == o.side && tab == o.tab && sameIdeas(ideas, o.ideas) && live == o.live &&
                   breakMin == o.breakMin;
        }
    };
    Facts facts() const;
    enum Act { sendToPhoneAndCloseUp, breakNow, pickEdition };
    static DayEndColumn column(const Facts &facts);
    // The column as it reads now.
    DayEndColumn column() const { return column(facts()); }

    struct Layout {
        DayEndColumn column;
        DayEndColumn::Layout main;
        QRect hold;       // the hold-to-unlock's geometry
        QRect briefCard;  // the brief card's geometry, shadow included (empty: no brief side)
        QRectF picker;    // the edition picker (empty: none)
        QList<QRectF> segments;
        int tab = 0;
        QList<PaintedButton> buttons;
    };
    static Layout layout(const Facts &facts, const QSizeF &size);
    const Layout &currentLayout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void refresh();
    void relayout();
    void act(const PaintedButton &b);
    void refreshBrief();

    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    OverlayView &overlay_;
    PaintedButtons buttons_;
    HoldToUnlock *hold_;
    BriefingView *brief_;
    int edition_ = 0;
    Facts facts_;
    Layout layout_;
};
