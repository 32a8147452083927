#pragma once
// Stand-in for the morning, day-off and evening screens, which are not built yet: it
// names the stage and offers the controller's way out of it, so nobody is locked out.

#include "screens/kit/hit_regions.h"

#include <QWidget>

class AppActions;
class Brain;

class StagePlaceholder : public QWidget {
public:
    StagePlaceholder(const Brain &b, AppActions &app, QWidget *parent = nullptr);
    const HitRegions &regions() const { return regions_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    const Brain &b_;
    AppActions &app_;
    HitRegions regions_;
};
