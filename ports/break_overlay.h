#pragma once

// The full-screen break windows, one per display. The controller shows and
// hides them; which screen they draw follows the day model's stage and peek.
class BreakOverlay {
public:
    virtual ~BreakOverlay() = default;
    // Covers every display; when already up it only brings the main window to the front.
    virtual void show() = 0;
    // Takes every overlay window down; nothing when it is down.
    virtual void hide() = 0;
    // True while at least one overlay window exists.
    virtual bool isUp() const = 0;
    // After a display, wake or unlock event: when up, hide and show again on the
    // current displays; when down, nothing.
    virtual void rebuild() {
        if (isUp()) {
            hide();
            show();
        }
    }
};
