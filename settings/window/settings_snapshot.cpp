#include "settings/window/settings_snapshot.h"

#include "model/brain.h"
#include "platform/clipboard/clipboard.h"
#include "platform/places/place_search.h"
#include "settings/settings_model.h"
#include "settings/window/tab_pages.h"

#include <QPalette>
#include <QVBoxLayout>

namespace {

// Quiet services: the scenes paste nothing and search nothing.
struct QuietServices final : QObject {
    Q_OBJECT
public:
    struct NoClipboard final : Clipboard {
        std::optional<QString> text() const override { return std::nullopt; }
        void setText(const QString &) override {}
    } clipboard;
    // The answer callback is dropped without being called, so a search started here stays
    // unanswered.
    struct NoPlaces final : PlaceSearch {
        void search(const QString &, std::function<void(PlaceAnswer)>) override {}
    } places;
    using QObject::QObject;
};

QPalette darkScheme() {
    QPalette p;
    const QColor window = QColor::fromRgbF(0.12f, 0.12f, 0.13f);
    const QColor base = QColor::fromRgbF(0.17f, 0.17f, 0.18f);
    const QColor button = QColor::fromRgbF(0.23f, 0.23f, 0.24f);
    const QColor text = QColor::fromRgbF(0.92f, 0.92f, 0.93f);
    const QColor muted = QColor::fromRgbF(0.60f, 0.60f, 0.63f);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, button);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::Light, button.lighter(140));
    p.setColor(QPalette::Midlight, button.lighter(120));
    p.setColor(QPalette::Mid, QColor::fromRgbF(0.30f, 0.30f, 0.32f));
    p.setColor(QPalette::Dark, window.darker(140));
    p.setColor(QPalette::Shadow, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        p.setColor(role, text);
    p.setColor(QPalette::PlaceholderText, muted);
    // Setting a role without a group fills the disabled group too, so these muted colours must
    // come after the loop above or it would overwrite them.
    p.setColor(QPalette::Disabled, QPalette::Text, muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
    p.setColor(QPalette::Disabled, QPalette::WindowText, muted);
    p.setColor(QPalette::Highlight, QColor::fromRgbF(0.20f, 0.45f, 0.85f));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, text);
    return p;
}

// The exact names must be tested before the prefix, which would catch them all:
// "settings-household" gives 5, while plain "settings" or a misspelt "settings-mornin" falls
// through to 4, and "timeline" gives -1. The numbers are the tags that SettingsTabs::make switches
// on.
int tabOf(const QString &scene) {
    if (scene == QLatin1String("settings-activities")) return 0;
    if (scene == QLatin1String("settings-balance")) return 1;
    if (scene == QLatin1String("settings-schedule")) return 2;
    if (scene == QLatin1String("settings-morning")) return 3;
    if (scene == QLatin1String("settings-household")) return 5;
    // Any other name beginning with "settings": the Your AI tab.
    return scene.startsWith(QLatin1String("settings")) ? 4 : -1;
}

}  // namespace

namespace SettingsSnapshot {

bool built(const QString &scene) { return tabOf(scene) >= 0; }

std::unique_ptr<QWidget> make(const QString &scene, Brain &b, AppActions &app) {
    const int tag = tabOf(scene);
    if (tag < 0) return nullptr;
    auto frame = std::make_unique<QWidget>();
    frame->setPalette(darkScheme());
    frame->setAutoFillBackground(true);
    // Parented to the frame because the model goes on using these services after this function
    // returns.
    auto *quiet = new QuietServices(frame.get());
    SettingsModelServices services{quiet->clipboard, quiet->places, {}, [] { return AISetup::ParseServices{}; }, {}};
    auto *model = new SettingsModel(b, std::move(services), {}, frame.get());
    const Catalog &cat = model->cat();
    // An empty catalog has no first entry to take, so the selection is then left as it is.
    if (!cat.activities.isEmpty()) model->setSel(cat.activities.first().id);
    auto *layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsTabs::make(tag, TabContext{*model, b, app, {}}));
    return frame;
}

}  // namespace SettingsSnapshot

#include "settings_snapshot.moc"
