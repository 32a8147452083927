#pragma once
// A capsule that runs its action only after a press held for three seconds without
// moving more than ten pixels. Time comes from the views' clock, so a test can hold it
// on a fake clock; a light timer polls while a press or the fall-back runs.

#include "platform/core/clock.h"

#include <QDateTime>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <functional>

class HoldToUnlock : public QWidget {
public:
    static constexpr qreal holdSeconds = 3.0;
    static constexpr qreal maxDrift = 10.0;
    static constexpr qreal fullWidth = 270.0;
    static constexpr qreal height = 36.0;
    static constexpr qreal shrinkSeconds = 0.2;

    HoldToUnlock(const Clock &clock, std::function<void()> action,
                 const QString &label = QStringLiteral("Hold 3s for emergency unlock"), QWidget *parent = nullptr);

    bool pressing() const { return pressing_; }
    // The coral fill's width now: grows linearly over the hold, falls back ease-out in 0.2 s.
    qreal fillWidth() const;
    const QString &label() const { return label_; }
    QSize sizeHint() const override;
    // Checks the clock: completes a hold that has lasted long enough. Called by the timer.
    void poll();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void endPress();
    qreal seconds(const QDateTime &since) const;

    const Clock &clock_;
    std::function<void()> action_;
    QString label_;
    bool pressing_ = false;
    QDateTime pressedAt_;
    QPointF pressPos_;
    QDateTime releasedAt_;
    qreal releaseWidth_ = 0;
    QTimer poll_;
};
