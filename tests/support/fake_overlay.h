/*
 * Stands in for the break overlay with one flag and a call log.
 */
#pragma once

#include "ports/break_overlay.h"

#include <QStringList>

// Tracks up/down and records "show", "hide" and "rebuild".
class FakeOverlay final : public BreakOverlay {
public:
    void show() override { calls << "show", up = true; }
    void hide() override { calls << "hide", up = false; }
    bool isUp() const override { return up; }
    void rebuild() override {
        calls << "rebuild";
        // Virtual calls made by the base version land here, so they are logged after "rebuild".
        BreakOverlay::rebuild();
    }
    int count(const QString &c) const { return int(calls.count(c)); }

    bool up = false;
    QStringList calls;
};
