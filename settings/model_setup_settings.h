#pragma once

#include "brief/setup/setup_settings.h"

#include <functional>

class SettingsModel;

// The setup import's side of the settings model: its import line, reload,
// place and search, and tab go to the one model, reached (and so made) only
// when the import first needs it.
class ModelSetupSettings final : public SetupSettings {
public:
    explicit ModelSetupSettings(std::function<SettingsModel &()> model) : model_(std::move(model)) {}

    void setImportMsg(const QString &line) override;
    void reload() override;
    void setPlace(const QString &place) override;
    // `done` runs once the search ended, found or not.
    void findPlace(const QString &place, std::function<void()> done) override;
    void setTab(int tab) override;

private:
    std::function<SettingsModel &()> model_;
};
