#pragma once
// Springs for the painted values of the screens and cards (a bar's fill, a tick, a fold, a
// row's place): a spring of a given response (its undamped period, in seconds) and damping
// fraction, run by a Qt animation for the time it takes to settle. A value moves only while
// its widget is on a screen; off screen (hidden, or drawn for a snapshot) it is at its
// target at once. Nothing runs while nothing moves: an animation that has ended stops, and
// with it Qt's animation timer.

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

namespace WFSpring {
struct Tuning {
    double response = 0.3;  // seconds
    double damping = 1.0;   // 1: no overshoot; below 1 overshoots a little

    // Where a spring released from 0 towards 1 is after `t` seconds.
    double position(double t) const {
        if (t <= 0) return 0;
        const double w0 = 2 * std::numbers::pi / response;
        if (damping >= 1) return 1 - std::exp(-w0 * t) * (1 + w0 * t);
        const double wd = w0 * std::sqrt(1 - damping * damping);
        const double decay = std::exp(-damping * w0 * t);
        return 1 - decay * (std::cos(wd * t) + damping * w0 / wd * std::sin(wd * t));
    }
    // The time until it stays within half a percent of its target, in milliseconds.
    int durationMs() const {
        const double w0 = 2 * std::numbers::pi / response;
        const double ln = std::log(200.0);
        // The envelope of the motion falls below 0.5 %: e^(-x)(1+x) for a critical spring,
        // e^(-ζω₀t)/√(1-ζ²) below it.
        double t;
        if (damping >= 1) {
            double x = ln;
            for (int i = 0; i < 8; ++i) x = ln + std::log(1 + x);
            t = x / w0;
        } else {
            t = (ln - 0.5 * std::log(1 - damping * damping)) / (damping * w0);
        }
        return int(std::ceil(t * 1000));
    }
    // The spring's position at `progress` (0 … 1) of its duration; 1 at the end.
    double at(double progress) const {
        return progress >= 1 ? 1 : position(progress * durationMs() / 1000.0);
    }
};

// The colour `t` of the way from `a` to `b` (premultiplied, so a clear end fades).
inline QColor between(const QColor &a, const QColor &b, double t) {
    const auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    const double aa = a.alphaF(), ba = b.alphaF(), alpha = lerp(aa, ba);
    if (alpha <= 0) return QColor::fromRgbF(0, 0, 0, 0);
    const auto channel = [&](double x, double y) { return float(lerp(x * aa, y * ba) / alpha); };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                            channel(a.blueF(), b.blueF()), float(alpha));
}

// Whether `w` is shown on a screen, where motion can be seen.
inline bool onScreen(const QWidget *w) {
    return w && w->isVisible() && !w->window()->testAttribute(Qt::WA_DontShowOnScreen);
}

// The animation that runs a spring: its value is the progress, 0 … 1, linear in time.
inline void prepare(QVariantAnimation &a, const Tuning &s) {
    a.setStartValue(0.0);
    a.setEndValue(1.0);
    a.setEasingCurve(QEasingCurve::Linear);
    a.setDuration(s.durationMs());
}
}  // namespace WFSpring

// One painted value that moves to a new target by a spring. `moved` runs on every frame
// (a repaint, a new layout) and once more when the value comes to rest.
class WFSpringValue {
public:
    WFSpringValue(QWidget *owner, WFSpring::Tuning tuning, std::function<void()> moved)
        : owner_(owner), tuning_(tuning), moved_(std::move(moved)) {
        WFSpring::prepare(anim_, tuning_);
        QObject::connect(&anim_, &QVariantAnimation::valueChanged, owner, [this] { moved_(); });
        QObject::connect(&anim_, &QAbstractAnimation::finished, owner, [this] {
            from_ = to_;
            moved_();
        });
    }
    WFSpringValue(const WFSpringValue &) = delete;
    WFSpringValue &operator=(const WFSpringValue &) = delete;

    // Sets the target: moves there by the spring (of `tuning` when given) when the owner is
    // on a screen, else jumps there.
    void setTarget(double to, std::optional<WFSpring::Tuning> tuning = std::nullopt) {
        if (to == to_ && (moving() || from_ == to_)) return;
        const double now = value();
        to_ = to;
        anim_.stop();
        if (!WFSpring::onScreen(owner_) || now == to) {
            from_ = to;
            moved_();
            return;
        }
        from_ = now;
        running_ = tuning.value_or(tuning_);
        WFSpring::prepare(anim_, running_);
        anim_.start();
    }
    // Puts the value at `to` at once.
    void jump(double to) {
        anim_.stop();
        from_ = to_ = to;
    }
    double value() const {
        if (!moving()) return to_;
        const double progress = anim_.currentValue().toDouble();
        return from_ + (to_ - from_) * running_.at(progress);
    }
    double target() const { return to_; }
    bool moving() const { return anim_.state() == QAbstractAnimation::Running; }

private:
    QWidget *owner_;
    WFSpring::Tuning tuning_, running_;
    std::function<void()> moved_;
    QVariantAnimation anim_;
    double from_ = 0, to_ = 0;
};
