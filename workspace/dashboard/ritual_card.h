#pragma once
// The morning ritual card: the morning checklist with its ticks (the same as the morning
// screen's), a count and a progress bar; the list folds itself away once every item is
// ticked unless the user chose otherwise with the header. The bar's fill, each tick and
// the fold move by springs while the card is on a screen.
#include "kit/checklist_toggle.h"
#include "kit/painted_buttons.h"
#include "kit/spring.h"
#include "kit/text.h"

#include <QWidget>
#include <optional>

class AppActions;
class Brain;

class RitualCard : public QWidget {
    Q_OBJECT

public:
    RitualCard(const Brain &b, AppActions &app, QWidget *parent = nullptr);

    struct Readout {
        qint64 total = 1, done = 0;
        double fraction = 0;
        bool allDone = false;
        bool expanded = false;
        QString count;     // "3/7"
        QString subtitle;  // "All 7 habits checked off today", or empty
        QStringList items;
        bool operator==(const Readout &) const = default;
    };
    Readout readout() const;

    // Where everything goes at `width`: a pure function of what the card shows. The rows
    // are laid out also while folded: the fold only decides how much of them shows.
    struct Row {
        QRectF rect;
        QPointF circle;          // the check circle's centre
        QPointF text;            // the item's top-left
        qreal textWidth = 0;
        WFText::Block block;     // the item's text, at most two lines
        QList<QRectF> strikes;   // a strike-through line under each line's own text
    };
    struct Layout {
        qreal width = 0;
        QRectF header;             // clicked to fold or unfold
        QPointF emblem;            // its centre
        QPointF title;             // top-left
        std::optional<QPointF> subtitle;
        qreal subtitleWidth = 0;
        QRectF countCapsule;
        QPointF chevron;           // its centre
        QRectF track;              // the progress bar's whole width
        QList<Row> rows;
        qreal foldedHeight = 0;    // the card without its list
        qreal openHeight = 0;      // with it
    };
    static Layout layoutOf(const Readout &r, qreal width);
    const Layout &layout() const { return layout_; }

    // The header's click: from automatic to the opposite of what is shown, then flips.
    void toggleExpanded();
    // Its buttons (the header, and each row while the list is open).
    const PaintedButtons &buttons() const { return buttons_; }
    // Whether a spring is moving something now (no timer runs when none is).
    bool animating() const;
    // How much of the list shows (0 folded, 1 open) and how full the bar is drawn.
    qreal foldShown() const { return fold_.value(); }
    qreal fillShown() const { return fill_.value(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return QSize(340, heightForWidth(340)); }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    // Reads the model; lays out again and moves the springs when what shows changed.
    void follow(std::optional<WFSpring::Tuning> foldSpring = std::nullopt);
    void relayout();
    void paintHeader(QPainter &p, const QColor &accent) const;
    void paintBar(QPainter &p, const QColor &accent) const;
    void paintRows(QPainter &p) const;
    void press(const PaintedButton &b);

    const Brain &b_;
    AppActions &app_;
    std::optional<bool> expanded_;  // absent: follows the ticks
    Readout shown_;
    QSet<int> checks_;
    Layout layout_;
    PaintedButtons buttons_;
    ChecklistTicks ticks_{this};
    WFSpringValue fill_;
    WFSpringValue fold_;
};
