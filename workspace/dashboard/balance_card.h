#pragma once
// Today's balance: work blocks against the daily capacity, the breaks done, the minutes
// off the screen and the streak, a row per category with its daily aim as pips, and who
// is cleaning a room now or else the last break. It reads the day model and changes nothing.
// The category rows scroll (without a scroll bar) when the card is too short for them,
// and the closing line follows them.
#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>

class Brain;
class QScrollArea;

class BalanceCard : public QWidget {
    Q_OBJECT

public:
    explicit BalanceCard(const Brain &b, QWidget *parent = nullptr);

    struct Tile {
        QString value, label;
        QColor tint;
        bool operator==(const Tile &) const = default;
    };
    struct Row {
        QString key, title;
        QColor color;
        qint64 done = 0, target = 0;
        int pips = 0;    // min(target, 5)
        int filled = 0;  // pips in the category's colour
        QString plus;    // "+N" once done exceeds the aim; empty otherwise
        bool operator==(const Row &) const = default;
    };
    struct Last {
        QString emoji;  // "✓" when the activity is gone
        QString text;   // "Last: Walk · 3:40 PM"
        bool operator==(const Last &) const = default;
    };
    struct Readout {
        QString blocks;  // "3/14 blocks"
        QList<Tile> tiles;
        bool showRows = true;
        QList<Row> rows;
        QStringList live;  // "Sam is cleaning Kitchen", one per live room
        std::optional<Last> last;
        bool operator==(const Readout &) const = default;
    };
    Readout readout() const;

    // Where everything goes in a card of `size`: a pure function of what it shows.
    struct Layout {
        QRectF frame;                          // the card's outline
        QPointF title;                         // "TODAY'S BALANCE", its top-left
        QPointF blocks;                        // the blocks text, its top-left
        QList<QRectF> tiles;                   // one per tile
        qreal tileValueY = 0, tileLabelY = 0;  // the centres of a tile's two lines, from its top
        QRectF rows;                           // the rows' scroll area (empty: no rows)
        qreal rowsHeight = 0;                  // all the rows, which scroll inside `rows`
        qreal rowHeight = 0;                   // one row; rows stand 7 apart
        QList<QRectF> closing;                 // the closing lines, top to bottom
        // The last break's mark and text, their top-lefts: a mark drawn by a text face
        // stands on the text's baseline, a colour emoji at the line's top.
        QPointF lastMark, lastText;
        qreal lastTextWidth = 0;
        bool operator==(const Layout &) const = default;
    };
    static Layout layoutOf(const Readout &r, QSizeF size);
    // The fonts of the last break's line: its mark's and its text's.
    static QFont lastMarkFont(const QString &mark);
    static QFont lastTextFont();
    const Layout &layout() const { return layout_; }
    QScrollArea *rowsArea() const { return scroll_; }

    // Reads the model again; lays out and repaints when what the card shows changed.
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    static void placeLast(Layout &l, const Last &last);
    void relayout();
    const Brain &b_;
    Readout shown_;
    Layout layout_;
    QScrollArea *scroll_;
    QWidget *rows_;  // the rows, painted from shown_ and layout_
};
