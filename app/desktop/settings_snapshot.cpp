/*
 * Builds one settings tab as a free-standing widget for a snapshot. The scene name is turned into
 * a tab number, and the tab is laid out in a dark frame that is also the parent of the settings
 * model and the quiet services, so one delete of the frame ends them all.
 */
#include "app/desktop/settings_snapshot.h"

#include "model/brain.h"
#include "screens/kit/theme.h"
#include "settings/settings_model.h"
#include "settings/window/quiet_settings_ports.h"
#include "settings/window/tab_pages.h"

#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace {

int tagOf(const QString &scene) {
    if (scene == QLatin1String("settings-activities")) return 0;
    if (scene == QLatin1String("settings-balance")) return 1;
    if (scene == QLatin1String("settings-schedule")) return 2;
    if (scene == QLatin1String("settings-morning")) return 3;
    if (scene == QLatin1String("settings-household")) return 5;
    // Names not listed above land here, so a misspelt "settings-balence" gives tab 4 and no error.
    return 4;
}

QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor::fromRgbF(0.12f, 0.12f, 0.13f));
    p.setColor(QPalette::Base, WFTheme::surface);
    p.setColor(QPalette::AlternateBase, WFTheme::surfaceHigh);
    p.setColor(QPalette::Button, WFTheme::surfaceHigh);
    // Setting a role without a colour group covers the active, inactive and disabled groups alike,
    // so disabled text gets the same ink.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        p.setColor(role, WFTheme::ink);
    p.setColor(QPalette::PlaceholderText, WFTheme::inkMuted);
    p.setColor(QPalette::Highlight, WFTheme::mint);
    p.setColor(QPalette::HighlightedText, WFTheme::canvas);
    return p;
}

// The stand-ins the scene's model uses; they go with the scene.
struct QuietServices : QObject {
    QuietClipboard clipboard;
    QuietPlaceSearch places;
};

}  // namespace

QWidget *makeSettingsScene(const QString &scene, Brain &b, AppActions &app) {
    auto *frame = new QWidget;
    frame->setPalette(darkPalette());
    frame->setAutoFillBackground(true);
    auto *services = new QuietServices;
    services->setParent(frame);
    auto *model = new SettingsModel(
        b, SettingsModelServices{services->clipboard, services->places, AISetup::ApplyTargets{}, {}, {}}, [] {}, frame);
    const Catalog cat = model->cat();
    // An empty catalog has no first entry to read, so nothing is selected then.
    model->setSel(cat.activities.isEmpty() ? std::nullopt : std::optional<QString>(cat.activities.first().id));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    // Adding the tab to the layout makes it a child of the frame, which then owns it too.
    layout->addWidget(SettingsTabs::make(tagOf(scene), TabContext{*model, b, app, SettingsPorts{}}));
    return frame;
}
