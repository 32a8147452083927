#pragma once
// The break wheel: a slot-machine strip of activity tiles under a selector, turning rays,
// the landing burst and flash, the landed card with its choices, and the idle emblem
// before the first spin. Every frame is a function of the day model and the frame time;
// what does not change from frame to frame (tile images, the card's text layout, glows)
// is cached and dropped when what it shows changes in the model, not on its other changes.
// On screen, the blurred tiles of the moving strip are made on a worker thread; until one
// is ready the nearest ready tile stands in. The rays are painted there a frame ahead.

#include "engine/records.h"
#include "kit/hit_regions.h"
#include "kit/rays.h"

#include <QCache>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class AppActions;
class Brain;
class Clock;

class SpinView : public QWidget {
public:
    enum class Tier { anchor, rare, usual };
    static const QColor gold;
    static const QColor violet;

    // `pickMyself` switches the overlay to the manual picker.
    SpinView(const Brain &b, AppActions &app, const Clock &clock, std::function<void()> pickMyself,
             QWidget *parent = nullptr);
    ~SpinView() override;

    // Paints one frame of a W × H area at `now`; the click areas of the landed card are
    // kept for the mouse. Counts a wheel frame while spinning.
    void render(QPainter &p, QSizeF area, const QDateTime &now);

    Tier tier(const Activity &a) const;
    QColor colour(const Activity &a) const;
    QString standing(const Activity &a) const;
    const HitRegions &regions() const { return regions_; }
    // True while frames move (waiting, spinning or celebrating).
    bool animating() const;
    // The default text colour of the tiles and the card (the overlay's ink, or white).
    void setForeground(const QColor &c) {
        fg_ = c;
        tiles_.clear();
        update();
    }
    // Blurred tiles made on a worker thread (on screen) or at once (snapshots, the default).
    void setTilesInBackground(bool on) { background_ = on; }

    static double easeOutBack(double x);
    static double noise(int i, double x);
    // Seconds since 1 January 2001 00:00 UTC (the rays' and emblem's time base).
    static double referenceSeconds(const QDateTime &t);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override { updateTimer(); }
    void hideEvent(QHideEvent *) override {
        updateTimer();
        raysAhead_.clear();
    }

private:
    struct Frame;
    struct Card;
    void shownChanged();
    void updateTimer();
    QColor tintOf(const QString &category) const;
    Frame frameAt(QSizeF area, const QDateTime &now) const;
    WFRays::Look raysLook(const Frame &f) const;
    void rays(QPainter &p, const Frame &f);
    void reel(QPainter &p, const Frame &f);
    // The cache key of a tile's images without the blur level (`base`), which each appends.
    QString tileKey(const Activity &a, double k, int qStep) const;
    const QImage &tileImage(const Activity &a, double k, int qStep, int sStep);
    const QImage &stillTile(const QString &base, const Activity &a, double k, int qStep);
    const QImage &movingTile(const QString &base, const Activity &a, double k, int qStep, int sStep);
    void selector(QPainter &p, const Frame &f);
    void box(QPainter &p, const Frame &f);
    void burst(QPainter &p, const Frame &f);
    void reveal(QPainter &p, const Frame &f);
    const Card &card(double k, QSizeF area);
    void caption(QPainter &p, const Frame &f);

    const Brain &b_;
    AppActions &app_;
    const Clock &clock_;
    std::function<void()> pickMyself_;
    HitRegions regions_;
    QColor fg_;
    QTimer frames_;

    // Until what they show changes.
    mutable QHash<QString, QColor> tints_;
    QCache<QString, QImage> tiles_;
    std::unique_ptr<Card> card_;

    // On screen: the rays painted a frame ahead.
    RaysAhead raysAhead_;

    // Blurred tiles being made in the background, by key.
    bool background_ = false;
    QSet<QString> pending_;
    QThreadPool blurring_;  // last: waited for before anything it hands results to goes
};
