#pragma once
// The manual break picker: every activity the user could take now as a grid of tiles
// under category chips; a tap starts that break at once, "Back to Wheel" returns.

#include "engine/records.h"
#include "kit/hit_regions.h"

#include <QWidget>

class AppActions;
class Brain;
class OverlayView;

class PickGrid : public QWidget {
public:
    PickGrid(const Brain &b, AppActions &app, OverlayView &overlay, QWidget *parent = nullptr);

    // The extra wheel activities not in the catalog, then the catalog's (without off or
    // after-day ones).
    QList<Activity> activities() const;
    // "all", then the categories of the list in ascending order.
    QStringList chips() const;
    // The list under the overlay's chosen filter.
    QList<Activity> filtered() const;

    const HitRegions &regions() const { return regions_; }
    void pick(const Activity &a);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void wheelEvent(QWheelEvent *) override;

private:
    static QStringList chipsOf(const QList<Activity> &all);
    QList<Activity> filter(const QList<Activity> &all) const;

    const Brain &b_;
    AppActions &app_;
    OverlayView &overlay_;
    HitRegions regions_;
    double gridScroll_ = 0, chipScroll_ = 0;
    double gridMax_ = 0, chipMax_ = 0;
    QRectF gridRect_, chipRect_;
};
