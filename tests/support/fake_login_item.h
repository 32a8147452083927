#pragma once

#include "platform/autostart/login_item.h"

#include <QStringList>

// A start at login in memory; `works` false makes every change fail.
class FakeLoginItem final : public LoginItem {
public:
    bool enabled() const override { return on; }
    bool setEnabled(bool value) override {
        calls << (value ? "setEnabled(true)" : "setEnabled(false)");
        if (!works) return false;
        on = value;
        return true;
    }

    bool on = false;
    bool works = true;
    QStringList calls;
};
