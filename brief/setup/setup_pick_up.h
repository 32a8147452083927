#pragma once

#include "brief/setup/setup_apply.h"
#include "brief/setup/setup_settings.h"
#include "platform/core/clock.h"

#include <QDateTime>

#include <functional>
#include <optional>

class Brain;

// Imports the "setup.json" the user's AI saves in the app folder: once it is
// more than two seconds old, parses and applies it, answers in
// "setup-status.json", moves it aside ("setup.imported-<s>.json" or
// "setup.failed-<s>.json"; a kill before the move leaves it to be imported
// and answered again at the next start), tells the settings model's import line, rewrites the
// brief's context and prompt, and brings up the settings (after the first
// run) or first-run window. A file that was handled and could not be moved is
// not handled again until its size or modification time changes. Main thread only.
class SetupPickUp {
public:
    enum class Step { applied, answered, movedAside };
    struct Hooks {
        std::function<void()> writeContext;
        std::function<void()> writeMorningPrompt;
        std::function<void()> showSettings;
        std::function<void()> showWelcome;
        std::function<void()> settingsChanged;
        // Called after each step of an attempt that changes the app folder
        // (where the tests kill the program).
        std::function<void(Step)> stepDone;
    };

    SetupPickUp(Brain &brain, const Clock &clock, SetupSettings &settings, AISetup::ApplyTargets targets, Hooks hooks);

    void pickUp();

    static QString notUtf8Message();
    static QString tooLargeMessage();

private:
    struct Seen {
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const Seen &) const = default;
    };
    // The setup's text, or why it cannot be used; nothing: leave the file.
    struct Read {
        std::optional<QString> text;
        QString error;
    };
    Read read(const QString &path, qint64 size) const;
    void writeStatus(bool ok, const QString &key, const QString &text) const;
    void call(const std::function<void()> &f) const {
        if (f) f();
    }
    void stepDone(Step step) const {
        if (hooks_.stepDone) hooks_.stepDone(step);
    }

    Brain &brain_;
    const Clock &clock_;
    SetupSettings &settings_;
    AISetup::ApplyTargets targets_;
    Hooks hooks_;
    std::optional<Seen> handled_;
};
