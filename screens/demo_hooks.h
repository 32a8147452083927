#pragma once
// Hooks through which the controller's wheel demo finds on-screen buttons by name and
// counts wheel frames.

#include <QHash>
#include <QRectF>
#include <QString>

// Named button frames in window coordinates (top-left origin), kept after the view goes.
QHash<QString, QRectF> &demoFrames();
// Frames the wheel drew while spinning.
int &spinFrames();
