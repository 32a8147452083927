#pragma once
// The six pages of the settings window, one maker each, in tab order.

#include "settings/window/settings_ports.h"

#include <QString>

class AppActions;
class Brain;
class QWidget;
class SettingsModel;

// What every page is built with.
struct TabContext {
    SettingsModel &m;
    Brain &b;
    AppActions &app;
    SettingsPorts ports;
};

namespace SettingsTabs {
inline constexpr int count = 6;
// The label of the tab with this tag (0 … 5).
QString label(int tag);
// A new page for the tab with this tag.
QWidget *make(int tag, const TabContext &c);

QWidget *activities(const TabContext &c);
QWidget *balance(const TabContext &c);
QWidget *schedule(const TabContext &c);
QWidget *morning(const TabContext &c);
QWidget *yourAi(const TabContext &c);
QWidget *household(const TabContext &c);
}  // namespace SettingsTabs
