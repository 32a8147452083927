#pragma once
// Today's balance: work blocks against the daily capacity, the breaks done, the minutes
// off the screen and the streak, a row per category with its daily aim as pips, and who
// is cleaning a room now or else the last break. It reads the day model and changes nothing.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class Brain;

class BalanceCard : public QWidget {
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
    // Repaints when what the card shows differs from what it last painted.
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    const Brain &b_;
    std::optional<Readout> shown_;  // as last painted
};
