/*
 * Turns calls into data a test can inspect: some classes append a name to a string list, which
 * keeps the order of the calls, and others bump an integer. No fake shares state with another, so
 * order is known within one object but not across two. The state is public, and the test sets or
 * reads it directly.
 */
#pragma once

// Recording fakes of the smaller neighbours: the brief writer, the app
// windows, the settings model, the status item, the focus guard and the test modes.

#include "ports/app_windows.h"
#include "ports/brief_writer.h"
#include "ports/focus_guard.h"
#include "ports/shared_settings.h"
#include "ports/status_item.h"
#include "ports/test_modes.h"

#include <QStringList>

#include <functional>

class FakeBriefWriter final : public BriefWriter {
public:
    void writeContext() override { calls << "writeContext"; }
    void writeBriefPrompt(bool evening) override {
        // The parameter hides the field of the same name, so the text depends on the argument and
        // not on what eveningRunning() returns.
        calls << (evening ? "writeBriefPrompt(evening)" : "writeBriefPrompt");
    }
    void ensureBriefing(bool force) override { calls << (force ? "ensureBriefing(force)" : "ensureBriefing"); }
    void ensureEvening(bool force) override { calls << (force ? "ensureEvening(force)" : "ensureEvening"); }
    void pickUpSetupFile() override { calls << "pickUpSetupFile"; }
    void pickUpRunNow() override { calls << "pickUpRunNow"; }
    void copyBriefRequest() override { calls << "copyBriefRequest"; }
    void pasteBrief() override { calls << "pasteBrief"; }
    bool eveningRunning() const override { return evening; }
    // Matches the whole string, so a flag makes a separate entry: after ensureBriefing(true),
    // count("ensureBriefing") is 0 and count("ensureBriefing(force)") is 1.
    int count(const QString &c) const { return int(calls.count(c)); }
    QStringList calls;
    bool evening = false;
};

class FakeAppWindows final : public AppWindows {
public:
    void showDash() override { calls << "showDash"; }
    void showHouse() override { calls << "showHouse"; }
    void showSettings(bool above) override { calls << (above ? "showSettings(above)" : "showSettings"); }
    void showWelcome(bool above) override { calls << (above ? "showWelcome(above)" : "showWelcome"); }
    void closeSetupWindows() override { calls << "closeSetupWindows"; }
    int count(const QString &c) const { return int(calls.count(c)); }
    QStringList calls;
};

// Counts its making and reloads.
class FakeSharedSettings final : public SharedSettings {
public:
    void reload() override {
        ++reloads;
        // Runs after the count goes up, so the callback already sees this reload included; an
        // empty function is skipped.
        if (onReload) onReload();
    }
    int made = 0;
    int reloads = 0;
    std::function<void()> onReload;
};

class FakeStatusItem final : public StatusItem {
public:
    void install() override { ++installs; }
    void render() override { ++renders; }
    int installs = 0;
    int renders = 0;
};

class FakeFocusGuard final : public FocusGuard {
public:
    void start() override { ++starts; }
    int starts = 0;
};

class FakeTestModes final : public TestModes {
public:
    void testDing() override { calls << "testDing"; }
    void houseSelfTest() override { calls << "houseSelfTest"; }
    void startSpinDemo() override { calls << "startSpinDemo"; }
    QStringList calls;
};
