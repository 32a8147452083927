/*
 * Plays the user through one break by polling: each step acts on the model's current stage through
 * the app's actions, then books the next, until the report is written.
 */
#include "app/desktop/break_demo.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "platform/core/scheduler.h"
#include "platform/defaults/safe_files.h"

BreakDemo::BreakDemo(AppActions &app, Scheduler &scheduler, QString reportFile)
    : app_(app), scheduler_(scheduler), reportFile_(std::move(reportFile)) {}

void BreakDemo::start() {
    scheduler_.after(0.5, [this] { step(); });
}

// Looks at the stage twice a second and answers as a user would.
void BreakDemo::step() {
    const Brain &b = app_.brain();
    switch (b.stage()) {
        case Stage::choosing:
            if (b.act() && !b.spinning() && !b.celebrating()) app_.goBreak();
            break;
        case Stage::onBreak:
            breakTaken_ = true;
            break;
        case Stage::breakDone:
            breakTaken_ = true;
            app_.finishBreak(true);
            break;
        case Stage::working:
            // A work block seen before any break leaves the flag false, so polling goes on; after
            // one, returning without booking another step ends it.
            if (breakTaken_) {
                SafeFiles::writeAtomic(reportFile_, QByteArrayLiteral("done\n"));
                return;
            }
            break;
        default:
            break;
    }
    scheduler_.after(0.5, [this] { step(); });
}
