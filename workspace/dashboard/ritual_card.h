#pragma once
// The morning ritual card: the morning checklist with its ticks (the same as the morning
// screen's), a count and a progress bar; the list folds itself away once every item is
// ticked unless the user chose otherwise with the header.
#include "kit/hit_regions.h"

#include <QWidget>
#include <optional>

class AppActions;
class Brain;

class RitualCard : public QWidget {
public:
    RitualCard(const Brain &b, AppActions &app, QWidget *parent = nullptr);

    struct Readout {
        qint64 total = 1, done = 0;
        double fraction = 0;
        bool allDone = false;
        bool expanded = false;
        QString count;     // "3/7"
        QString subtitle;  // "All 7 habits checked off today", or empty
    };
    Readout readout() const;
    // The header's click: from automatic to the opposite of what is shown, then flips.
    void toggleExpanded();
    const HitRegions &regions() const { return regions_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return QSize(340, heightForWidth(340)); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    qreal layout(QPainter *p, qreal width);
    const Brain &b_;
    AppActions &app_;
    std::optional<bool> expanded_;  // absent: follows the ticks
    HitRegions regions_;
};
