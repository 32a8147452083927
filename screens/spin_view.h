#pragma once
// The break wheel: a slot-machine strip of activity tiles under a selector, turning rays,
// the landing burst and flash, the landed card with its choices, and the idle emblem
// before the first spin. Every frame is a function of the day model and the frame time.
// What stays put between frames (the card's text blocks and button places, the selector,
// the caption) is laid out when the view is resized and when what it shows changes in the
// model; a paint draws that layout and the frame's moving parts, nothing else. Every frame
// is image copies and small shapes: the rays and the backdrop are computed by hand band by
// band, the tiles and the selector are images made once and kept while the strip is shown,
// dropped once the wheel has landed. A strip's first frame finds its tiles made when the
// spin starts or lands (their softening shared out over the view kit's row helpers); on
// screen a later frame makes only a few, the nearest made one standing in meanwhile. On
// screen each band of rows is filled and has the tiles and the selector drawn into it in
// place, the bands shared out over the view kit's row helpers. Once the frames rest the
// rays stop turning.

#include "engine/records.h"
#include "kit/backdrop.h"
#include "kit/big_button.h"
#include "kit/hit_regions.h"
#include "kit/painted_buttons.h"
#include "kit/rays.h"
#include "kit/text.h"
#include "screens/wheel_tiles.h"

#include <QCache>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class AppActions;
class Brain;
class Clock;

class SpinView : public QWidget {
    Q_OBJECT

public:
    enum class Tier { anchor, rare, usual };
    // What a button of the landed card does.
    enum class Choice { start, reroll, alreadyDone, snooze, pickMyself };
    static const QColor gold;
    static const QColor violet;

    // What the landed card shows, read from the model.
    struct CardFacts {
        Activity act;
        Tier tier = Tier::usual;
        QColor colour, catColour;
        QString standing;
        qint64 rerolls = 0;
        bool snoozed = false;
    };
    // A place on the card that takes a click, and what it does.
    struct Hit {
        Choice choice;
        QString name;  // "start", "reroll", "alreadyDone", "snooze", "pickMyself"
        QRectF rect;
        QString accessibleName;  // what a screen reader says: the button's title
    };
    struct CardButton {
        Choice choice;
        BigButtonStyle style;
        QRectF rect;
        QString note;  // the demo's name for it, or empty
    };
    // The landed card at rest in an area: every piece's place and text. Its entrance (the
    // badge's pop, the buttons' fade) is applied when it is drawn.
    struct CardLayout {
        QString emoji;
        QColor colour, catColour;
        QRectF badge;  // the badge's face
        QFont emojiFont;
        QString banner;  // empty: no banner
        QFont bannerFont;
        QRectF bannerRect;
        WFText::Prepared bannerText;
        QString name;
        QFont nameFont;
        QRectF nameRect;  // the name's box (1100k wide), two lines at most
        WFText::Prepared nameText;
        QString how;
        QFont howFont;
        QRectF howRect;    // the how text's box (860k wide)
        int howLines = 0;  // its line limit (0: as many as it needs); below 0: not shown
        WFText::Prepared howText;
        QString chip;
        QFont chipFont;
        QRectF chipRect;  // the capsule
        WFText::Prepared chipText;
        QList<CardButton> buttons;
        QFont pickFont;
        QRectF pickRect;
        WFText::Prepared pickText;
        QList<Hit> hits;  // the buttons, then the pick link
    };
    // Where the still parts of a frame go in an area W × H.
    struct Layout {
        QSizeF area;
        double k = 0;
        QFont captionFont;
        WFText::Prepared caption;  // one line across the area
        QRectF selector;           // the selector frame
        QFont arrowFont;
        std::optional<CardLayout> card;  // while landed
    };

    // `pickMyself` switches the overlay to the manual picker.
    SpinView(const Brain &b, AppActions &app, const Clock &clock, std::function<void()> pickMyself,
             QWidget *parent = nullptr);
    ~SpinView() override;

    // The card for `facts` in an area W × H: pure.
    static CardLayout layoutCard(const CardFacts &facts, QSizeF area);
    const Layout &layout() const { return layout_; }

    // Paints one frame of a W × H area at `now` (laid out for that area first when the
    // view is laid out for another). Counts a wheel frame while spinning. `tilesToMake`:
    // how many tile images the frame may make, as on screen (none: every one it needs).
    void render(QPainter &p, QSizeF area, const QDateTime &now, std::optional<int> tilesToMake = std::nullopt);

    Tier tier(const Activity &a) const;
    QColor colour(const Activity &a) const;
    QString standing(const Activity &a) const;
    // The card's places that take a click at the clock's now (none until its choices
    // have faded in), each doing what its button does.
    HitRegions regions() const;
    // The card's buttons, for the mouse, the keyboard (Tab, Shift+Tab, Enter, Space) and a
    // screen reader; pressed, each does what it does once the choices have faded in.
    const PaintedButtons &buttons() const { return buttons_; }
    void choose(Choice c) const;
    // True while frames move (waiting, spinning or celebrating).
    bool animating() const;
    // The default text colour of the tiles and the card (the overlay's ink, or white).
    void setForeground(const QColor &c);
    // The backdrop the wheel stands on, when it is the break screens' own: then the view
    // is opaque and paints it (with the rays over it) itself. Without one the view draws
    // over what its parent paints.
    void setBackdrop(const WFBackdrop &backdrop);
    // Tile images held, and the most a frame on screen makes (for tests and the benchmark).
    int cachedTiles() const { return tiles_.count(); }
    static constexpr int kTilesMadePerFrame = 2;

    static double easeOutBack(double x);
    static double noise(int i, double x);
    // Seconds since 1 January 2001 00:00 UTC (the rays' and emblem's time base).
    static double referenceSeconds(const QDateTime &t);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override { updateTimer(); }
    void hideEvent(QHideEvent *) override;

private:
    struct Frame;
    void shownChanged();
    void relayout(QSizeF area);
    void updateTimer();
    void frameTick();
    void dropTiles();
    CardFacts cardFacts() const;
    bool choicesLive() const;
    QColor tintOf(const QString &category) const;
    Frame frameAt(QSizeF area, const QDateTime &now) const;
    // `budget`: how many tile images the frame may still make (none: as many as it needs).
    void paint(QPainter &p, const QDateTime &now, std::optional<int> budget);
    // The rays, and the images `over` them.
    void rays(QPainter &p, const Frame &f, const QList<WFImageDraw> &over);
    // Whether a frame shows the strip: while it turns and as it lands.
    static bool stripShown(const Frame &f);
    // A slot of the strip in a frame: its tile, its nearness to the centre (in eighths),
    // where its middle lies and how opaque it is.
    struct Slot {
        const Activity *act;
        int qStep;
        double cy, opacity;
    };
    // The slots a frame shows, top down, and the strip's speed in sixths (the tiles' blur
    // radius and stretch); moving: drawn from softened pictures.
    struct Strip {
        QList<Slot> shown;
        int sStep = 0;
        bool moving = false;
    };
    Strip strip(const Frame &f) const;
    // The strip's tiles as images to draw (making those it may).
    void reel(QPainter &p, const Frame &f, QList<WFImageDraw> &out);
    // A tile's picture: still (drawn as it is) or softened (half size, blurred for motion).
    struct TileArt {
        const QImage *image = nullptr;
        bool soft = false;
    };
    // A tile picture to make, and its cache key.
    struct TileOrder {
        QString key;
        WFWheelTiles::Look look;
        bool moving = false;
    };
    WFWheelTiles::Look tileLook(const Activity &a, double k, int qStep) const;
    static QImage picture(const TileOrder &order);
    // The pictures a frame of this strip will make, in the order it makes them (as many as
    // `budget` allows and those with nothing made to stand in; none: every one missing).
    QList<TileOrder> tilesToMake(const Strip &s, double k, std::optional<int> budget) const;
    // Makes them, shared out over the view kit's row helpers, for tileArt to take.
    void makeTiles(const QList<TileOrder> &orders);
    // Makes the pictures the next frame's strip shows, before it: when a spin starts and
    // when the strip lands (so that no single frame makes a whole strip).
    void prepareTiles();
    // Makes the landed card's badge glow before the card's first frame, when the strip lands.
    void prepareBadge() const;
    std::optional<QString> standIn(const Activity &a, double k, int qStep, bool moving,
                                   const std::function<bool(const QString &)> &made) const;
    void drawTile(QPainter &p, const TileArt &art, QPointF centre, QSize still, int sStep, double opacity,
                  const Frame &f, QList<WFImageDraw> &out) const;
    // The cache key of a tile's images without the blur level (`base`), which each appends.
    QString tileKey(const Activity &a, double k, int qStep) const;
    // The picture of a tile at a nearness (in eighths), still or moving; on screen a frame
    // makes only a few, the nearest made one standing in.
    TileArt tileArt(const Activity &a, double k, int qStep, bool moving);
    WFImageDraw selector(const QPainter &p, const Frame &f);
    void flash(QPainter &p, const Frame &f) const;
    void box(QPainter &p, const Frame &f) const;
    void burst(QPainter &p, const Frame &f) const;
    void reveal(QPainter &p, const CardLayout &c, const Frame &f) const;
    void badge(QPainter &p, const CardLayout &c, double pop) const;
    void choices(QPainter &p, const CardLayout &c, double fade) const;
    void caption(QPainter &p, const Frame &f) const;

    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    std::function<void()> pickMyself_;
    QColor fg_;
    QTimer frames_;
    // When the frames came to rest (landed, the celebration over): the rays stand at their
    // angle of then while nothing moves, so a part painted later matches the rest.
    std::optional<QDateTime> restedAt_;
    Layout layout_;
    PaintedButtons buttons_;

    std::optional<WFBackdrop> backdrop_;
    WFRays::Layer rays_;

    // Until what they show changes.
    mutable QHash<QString, QColor> tints_;
    QCache<QString, QImage> tiles_;
    std::optional<int> tileBudget_;  // tile images the frame being painted may still make
    QHash<QString, QImage> made_;    // pictures made for the frame being painted to take
    QImage uncached_;                // a tile larger than the whole budget
    // The selector at one step of its slowness, placed on whole device pixels.
    struct Still {
        QImage image;
        QPointF at;
        QString key;
    };
    Still selector_;
};
