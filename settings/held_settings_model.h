#pragma once

#include "ports/shared_settings.h"
#include "settings/settings_model.h"

#include <functional>
#include <memory>

// The one settings model of the program, made from what it needs on its first
// use (the settings or first-run window, the setup import, the controller's
// reload) and kept: the controller, the windows and the setup import all reach
// this same model. `changed` runs after every change of its catalog copy.
class HeldSettingsModel final : public SharedSettings {
public:
    HeldSettingsModel(Brain &b, SettingsModelServices services, std::function<void()> changed)
        : b_(b), services_(std::move(services)), changed_(std::move(changed)) {}

    SettingsModel &model() {
        if (!model_) model_ = std::make_unique<SettingsModel>(b_, services_, changed_);
        return *model_;
    }
    void reload() override { model().reload(); }

private:
    Brain &b_;
    SettingsModelServices services_;
    std::function<void()> changed_;
    std::unique_ptr<SettingsModel> model_;
};
