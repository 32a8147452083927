/*
 * Passes the port's `show` and `hide` on to a controller held by value, widening the seconds to 64
 * bits; the window itself still waits for the first `show`.
 */
#pragma once

#include "agents/panel/microwave_warning_controller.h"
#include "ports/warning_panel.h"

// The warning panel as the day machine calls it.
class MicrowaveWarningPanel final : public WarningPanel {
public:
    void show(const QString &headline, const QString &subline, int secondsLeft) override {
        controller_.show(headline, subline, secondsLeft);
    }
    void hide() override { controller_.hide(); }
    MicrowaveWarningController &controller() { return controller_; }

private:
    MicrowaveWarningController controller_;
};
