/*
 * Passes each call on to the settings model, which the accessor is asked for at every call.
 */
#include "settings/model_setup_settings.h"

#include "settings/settings_model.h"

void ModelSetupSettings::setImportMsg(const QString &line) { model_().setImportMsg(line); }

void ModelSetupSettings::reload() { model_().reload(); }

void ModelSetupSettings::setPlace(const QString &place) { model_().setPlace(place); }

void ModelSetupSettings::findPlace(const QString &place, std::function<void()> done) {
    SettingsModel &m = model_();
    // Set first, since the model's search takes its query from the place it holds.
    m.setPlace(place);
    m.findPlace([done = std::move(done)](std::optional<QString>) {
        if (done) done();
    });
}

void ModelSetupSettings::setTab(int tab) { model_().setTab(tab); }
