#pragma once
// A capsule that runs its action only after a press held for three seconds without
// moving more than ten pixels, or after Space or Enter held that long once it has the
// keyboard's focus. Time comes from the views' clock, so a test can hold it on a fake
// clock; a light timer polls while a hold or the fall-back runs.

#include "kit/painted_buttons.h"
#include "platform/core/clock.h"

#include <QWidget>
#include <functional>

class HoldToUnlock : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal holdSeconds = PaintedButtons::holdSeconds;
    static constexpr qreal maxDrift = PaintedButtons::maxDrift;
    static constexpr qreal fullWidth = 270.0;
    static constexpr qreal height = 36.0;
    static constexpr qreal shrinkSeconds = PaintedButtons::shrinkSeconds;

    HoldToUnlock(const Clock &clock, std::function<void()> action,
                 const QString &label = QStringLiteral("Hold 3s for emergency unlock"), QWidget *parent = nullptr);

    bool pressing() const { return !buttons_.holding().isEmpty(); }
    // The coral fill's width now: grows linearly over the hold, falls back ease-out in 0.2 s.
    qreal fillWidth() const;
    const QString &label() const { return label_; }
    QSize sizeHint() const override;
    // Checks the clock: completes a hold that has lasted long enough. Called by the timer.
    void poll() { buttons_.poll(); }
    const PaintedButtons &buttons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void placeHold();

    std::function<void()> action_;
    QString label_;
    PaintedButtons buttons_;
};
