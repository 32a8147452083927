#pragma once

#include <QList>
#include <QRect>

// A screen as the warning panel's placement sees it: its whole frame and the
// part not taken by panels and docks.
struct ScreenFrames {
    QRect geometry;
    QRect available;
};

// Where the warning panel goes, in Qt's global coordinates (y grows downwards):
// on the screen with the largest frame (the first of equal ones; `fallback`
// when there is none), its top-right corner 24 px in from the right edge and
// 20 px below the top of that screen's available area.
QRect warningPanelRect(const QList<ScreenFrames> &screens, const ScreenFrames &fallback);

inline constexpr int warningPanelWidth = 472;
inline constexpr int warningPanelHeight = 94;
