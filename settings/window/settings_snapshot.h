#pragma once
// The settings tabs as the snapshot mode draws them: one tab on a settings
// model of its own over the staged day model, the first activity selected,
// in the dark scheme. Nothing is written.

#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

class AppActions;
class Brain;

namespace SettingsSnapshot {
inline constexpr QSize size{880, 760};
// Whether a scene of this name is drawn here.
bool built(const QString &scene);
// The scene's tab, owning its model; null for a name not built.
std::unique_ptr<QWidget> make(const QString &scene, Brain &b, AppActions &app);
}  // namespace SettingsSnapshot
