/*
 * Picks the screen with the largest frame but places the panel inside that screen's available
 * area.
 */
#include "agents/panel/warning_placement.h"

QRect warningPanelRect(const QList<ScreenFrames> &screens, const ScreenFrames &fallback) {
    const ScreenFrames *best = nullptr;
    // Starting below zero lets even an empty frame win over no screen.
    qint64 bestArea = -1;
    for (const ScreenFrames &s : screens) {
        const qint64 area = qint64(s.geometry.width()) * s.geometry.height();
        if (area > bestArea) {
            bestArea = area;
            best = &s;
        }
    }
    const QRect avail = (best ? *best : fallback).available;
    // With an available area 1920 px wide starting at 0, x is 1920 - 472 - 24 = 1424.
    const int x = avail.x() + avail.width() - warningPanelWidth - 24;
    const int y = avail.y() + 20;
    return QRect(x, y, warningPanelWidth, warningPanelHeight);
}
