#pragma once

#include "ports/shared_settings.h"
#include "settings/settings_model.h"

// The settings model as the controller holds it: made once, on first use, by
// the program's maker; the windows and the setup import reach the same model.
class HeldSettingsModel final : public SharedSettings {
public:
    HeldSettingsModel(Brain &b, SettingsModelServices services, std::function<void()> changed)
        : model_(b, std::move(services), std::move(changed)) {}

    SettingsModel &model() { return model_; }
    void reload() override { model_.reload(); }

private:
    SettingsModel model_;
};
