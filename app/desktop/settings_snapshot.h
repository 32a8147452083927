#pragma once

#include <QString>

class AppActions;
class Brain;
class QWidget;

// The settings tab a snapshot scene names ("settings-activities", "-balance",
// "-schedule", "-morning", "-household"; any other "settings…" name the Your AI
// tab), on a settings model of its own whose selected activity is the
// catalog's first, with stand-ins for every outside service: no relay
// credentials or token, no calendar, no start at login, nothing copied or
// opened. Dark, on the snapshot's background. The caller owns the widget
// (the model goes with it).
QWidget *makeSettingsScene(const QString &scene, Brain &b, AppActions &app);
