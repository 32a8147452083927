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
    };
    struct Row {
        QString key, title;
        QColor color;
        qint64 done = 0, target = 0;
        int pips = 0;    // min(target, 5)
        int filled = 0;  // pips in the category's colour
        QString plus;    // "+N" once done exceeds the aim; empty otherwise
    };
    struct Last {
        QString emoji;  // "✓" when the activity is gone
        QString text;   // "Last: Walk · 3:40 PM"
    };
    struct Readout {
        QString blocks;  // "3/14 blocks"
        QList<Tile> tiles;
        bool showRows = true;
        QList<Row> rows;
        QStringList live;  // "Sam is cleaning Kitchen", one per live room
        std::optional<Last> last;
    };
    Readout readout() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    const Brain &b_;
};
