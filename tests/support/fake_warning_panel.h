/*
 * Keeps what a test needs to check a warning: a growing list of countdowns, one per show, beside
 * the latest texts, which each show overwrites.
 */
#pragma once

#include "ports/warning_panel.h"

#include <QList>

// Records every show (with its countdown) and hide.
class FakeWarningPanel final : public WarningPanel {
public:
    void show(const QString &headline, const QString &subline, int secondsLeft) override {
        shown << secondsLeft;
        lastHeadline = headline, lastSubline = subline;
        visible = true;
    }
    void hide() override { ++hides, visible = false; }

    QList<int> shown;
    QString lastHeadline, lastSubline;
    int hides = 0;
    bool visible = false;
};
