#pragma once

#include "brief/script_runner.h"
#include "model/brain.h"
#include "platform/core/clock.h"

#include <QString>

#include <functional>
#include <optional>

// When the brief script runs. The morning gate tries from 5 a.m. until today's
// brief exists: at most three counted tries a day ("briefTryDay",
// "briefTries"), more than 1,200 seconds apart. The evening gate runs once a
// day ("eveningTried") at the first call under the evening lock, and only with
// "brief-style-evening.md". A forced call skips the timing rules. The two jobs
// never overlap. The user's agent asks for a run with "brief.run-now" or
// "brief-evening.run-now"; a trigger that cannot be removed starts one run,
// not one at every pick-up. A job counts as running from the moment it is
// readied (Hooks::beforeRun) until it is judged. A trigger picked up is set
// aside (its name with ".taken") until its job has started; should the program
// quit or crash before, the trigger is put back, at the quit or at the next
// start (never over a newer one, which then stands alone). Main thread only.
class BriefGates {
public:
    struct Hooks {
        std::function<std::optional<QString>()> briefScript;  // "brief.sh" when it exists
        std::function<void()> syncNow;                        // after every morning job
        // Readies a job (evening or not) before its script starts (the
        // calendar reads the context's days), then calls its argument, which
        // starts it; none: the script starts at once.
        std::function<void(bool evening, std::function<void()> start)> beforeRun;
    };

    BriefGates(Brain &brain, const Clock &clock, ScriptRunner &runner, Hooks hooks);
    ~BriefGates();
    BriefGates(const BriefGates &) = delete;
    BriefGates &operator=(const BriefGates &) = delete;

    void ensureBriefing(bool force);
    void ensureEvening(bool force);
    void pickUpRunNow();
    bool eveningRunning() const { return eveningRunning_; }

    // The trigger files.
    static const QString morningTrigger;
    static const QString eveningTrigger;

private:
    // True when the trigger is there and asks for a run: it was removed, or it
    // cannot be removed and this version of it has not started a run yet.
    bool takeTrigger(const QString &name, std::optional<QString> &stuck);
    void start(const QString &script, bool evening, ScriptRunner::Done done);

    Brain &brain_;
    const Clock &clock_;
    ScriptRunner &runner_;
    Hooks hooks_;
    std::optional<QDateTime> lastBriefTry_;  // none: the distant past
    bool eveningRunning_ = false;
    std::optional<QString> stuckMorning_, stuckEvening_;  // triggers that stayed after a run they started
    std::optional<QString> takenTrigger_;                 // the path of the trigger being handled
    std::optional<QString> waitingTrigger_;               // that of the trigger whose job is readied, not started
};
