#pragma once

// The break wheel in one of its moving phases, as the wheel benchmark and the frame
// writer draw it: a view of its own over a fresh day, the clock at the phase's start.

#include "kit/theme.h"
#include "model/brain.h"
#include "platform/stores/memory_defaults.h"
#include "screens/spin_view.h"
#include "tests/support/fake_app_actions.h"
#include "tests/support/fake_ding_port.h"
#include "tests/support/fake_manual_clock.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <optional>

struct WheelScene {
    enum class Phase { idle, spinning, landing };

    // `live`: over the break screens' backdrop, making a few tile images a frame (as on
    // screen); otherwise drawn whole over transparent, as snapshots are.
    WheelScene(Phase phase, bool live, QSize size) : live(live), size(size) {
        if (live) view.setBackdrop(WFBackdrop(WFTheme::canvas, WFTheme::mint));
        view.resize(size);
        const QList<Activity> reel = brain.catalog().activities.mid(0, 14);
        brain.setStage(Stage::choosing);
        brain.setReel(reel);
        if (phase == Phase::spinning) {
            brain.setReelAnim(Brain::ReelAnim{0, 3.0 * reel.size() + 4, start, 4.0});
            brain.setSpinning(true);
            span = 4.0;
        } else if (phase == Phase::landing) {
            brain.setReelPos(3.0 * reel.size() + 4);
            brain.setAct(reel[4]);
            brain.setLandedAt(start);
            brain.setCelebrating(true);
            span = 2.8;
        }
    }

    // An image to draw the frames into.
    QImage image() const { return QImage(size, live ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied); }

    // Sets the clock `ms` after the phase's start.
    void at(qint64 ms) { clock.set(start.addMSecs(ms)); }
    // Draws the frame of the clock's moment into `frame`.
    void draw(QImage &frame) {
        QPainter p(&frame);
        view.render(p, size, clock.now(), live ? std::optional<int>(SpinView::kTilesMadePerFrame) : std::nullopt);
    }

    const bool live;
    const QSize size;
    double span = 1;  // the phase's length in seconds

private:
    QTemporaryDir dir;
    MemoryDefaults defaults;
    ManualClock clock{QDateTime(QDate(2026, 3, 11), QTime(10, 0), Qt::UTC)};
    const QDateTime start = clock.now();
    FakeDingPort ding;
    Brain brain{defaults, dir.path(), clock, ding, 60.0};
    FakeAppActions actions{&brain};
    SpinView view{brain, actions, clock, {}};
};
