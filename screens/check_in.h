#pragma once
// The card shown when a break is over: welcome back, the room's state for a chore, an
// optional note, and the two answers (did it / skipped) that close the break. The room
// state and the note live in the day model, so they survive a rebuild of the overlay.

#include "kit/hit_regions.h"

#include <QWidget>

class AppActions;
class Brain;
class QLineEdit;

class CheckIn : public QWidget {
public:
    CheckIn(const Brain &b, AppActions &app, QWidget *parent = nullptr);

    const HitRegions &regions() const { return regions_; }
    QLineEdit *noteField() const { return note_; }
    // The room-state option shown as selected (2 while none is picked).
    qint64 selectedMess() const;
    bool chore() const;

    void didIt();
    void skipped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void noteChanged();

    const Brain &b_;
    AppActions &app_;
    HitRegions regions_;
    QLineEdit *note_;
};
