#pragma once

#include "settings/window/settings_ports.h"

#include <QSize>
#include <QWidget>

class AppActions;
class Brain;
class QTabWidget;
class SettingsModel;

// The content of the settings window: six tabs whose selection is the
// settings model's `tab`, both ways (choosing a tab writes it; writing it
// switches the visible tab). When the window becomes active, the model reloads
// the catalog if the file was changed by someone else. Escape closes the window.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize minimum{820, 600};

    SettingsView(SettingsModel &m, Brain &b, AppActions &app, SettingsPorts ports = {}, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return tabs_; }

protected:
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    SettingsModel &m_;
    QTabWidget *tabs_;
};
