#pragma once
// The manual break picker: every activity the user could take now as a grid of tiles
// under category chips; a tap starts that break at once, "Back to Wheel" returns. The
// chosen chip is the picker's own state and lives as long as the picker (as long as the
// overlay's view). Laid out when its size, its list or its chip changes; a scroll only
// moves what is drawn.

#include "engine/records.h"
#include "kit/big_button.h"
#include "kit/painted_buttons.h"
#include "kit/text.h"

#include <QHash>
#include <QWidget>
#include <functional>

class AppActions;
class Brain;

class PickGrid : public QWidget {
    Q_OBJECT

public:
    // `leave` closes the picker (back to the wheel, or on to the break).
    PickGrid(const Brain &b, AppActions &app, std::function<void()> leave, QWidget *parent = nullptr);

    // The extra wheel activities not in the catalog, then the catalog's (without off or
    // after-day ones).
    QList<Activity> activities() const;
    // "all", then the categories of the list in ascending order.
    QStringList chips() const;
    // The list under the chosen chip.
    QList<Activity> filtered() const;
    // The chosen chip's key ("all" at first).
    const QString &category() const { return category_; }
    void setCategory(const QString &key);
    void pick(const Activity &a);

    // What the picker shows.
    struct Facts {
        QList<Activity> all;
        QString category;
        QHash<QString, QColor> tints;  // by category
    };
    Facts facts() const;

    enum Action { back, chooseChip, pickTile };
    struct Chip {
        QString key;
        QRectF rect;  // before the chips' scroll
        bool selected = false, dot = false;
        QColor tint;
        QPointF textAt;
        WFText::Prepared label;
    };
    struct Tile {
        QString id, emoji;
        QRectF rect;  // before the grid's scroll; the rest from the tile's corner
        QColor tint;
        QRectF glyph;
        QPointF nameAt, howAt;
        qreal textWidth = 0;
        WFText::Prepared name, how;
    };
    // Where everything goes on a screen of a size, for the facts.
    struct Layout {
        QSizeF size;
        WFText::Prepared kicker, title;
        QPointF kickerAt, titleAt;
        qreal titleWidth = 0;
        QRectF back;
        BigButtonStyle backStyle;
        QRectF chipRow, grid;  // the two scrolling areas
        QList<Chip> chips;
        QList<Tile> tiles;
        qreal chipMax = 0, gridMax = 0;  // how far each scrolls
    };
    static Layout layout(const Facts &facts, const QSizeF &size);
    // The buttons of a layout scrolled so far: what shows of the chips and tiles takes clicks.
    static QList<PaintedButton> buttonsFor(const Layout &layout, qreal gridScroll, qreal chipScroll);

    const Layout &currentLayout() const { return layout_; }
    const PaintedButtons &buttons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void wheelEvent(QWheelEvent *) override;

private:
    static QStringList chipsOf(const QList<Activity> &all);
    QList<Activity> filter(const QList<Activity> &all) const;
    void relayout();
    void scrolled();
    void act(const PaintedButton &b);
    void reveal(const QString &button);
    void paintHeader(QPainter &p) const;
    void paintChips(QPainter &p) const;
    void paintTiles(QPainter &p) const;

    const Brain &b_;
    AppActions &app_;
    std::function<void()> leave_;
    PaintedButtons buttons_;
    QString category_ = QStringLiteral("all");
    Facts facts_;
    Layout layout_;
    double gridScroll_ = 0, chipScroll_ = 0;
};
