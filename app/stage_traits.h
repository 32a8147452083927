#pragma once

#include "model/day_records.h"

#include <array>

// What the controller does with each stage of the day machine, in one place:
// the tick, the wheel, the launcher icon, the morning peek and the presence
// tracker read these instead of listing stages of their own.
struct StageTraits {
    // How the presence tracker treats an open work session in this stage.
    enum class Presence {
        atWork,           // the session runs on while the user is at the keyboard
        atWorkIfElastic,  // only in elastic mode on an unlocked day after the morning check-in
        away,             // the session closes
    };
    // What the tick ends in this stage when its time is up.
    enum class TimeUp {
        nothing,
        block,  // the work block (classic: at endAt; elastic: the agent watcher or the snooze)
        brk,    // the break: on to its check-in
    };

    // A row names only what differs from these.
    bool work = false;                // a work stage: the break screens are not the stage's own
    bool breakSide = false;           // the wheel, a break or its check-in: the relay syncs every 4 s
    bool inBreak = false;             // a break under way or waiting for its check-in (emergency unlock)
    bool lockScreen = false;          // the screen of a locked day (day off, evening)
    bool agentCanTrigger = false;     // the agent watcher may start a break (elastic mode)
    bool rollsOver = false;           // left over from the night, it goes back to workReady from 05:00
    bool reopenShowsScreens = false;  // a click on the launcher icon brings the break screens back
    Presence presence = Presence::away;
    TimeUp timeUp = TimeUp::nothing;
    const char *entrySound = nullptr;  // the system sound played on entering, or nullptr

    // Screens are the stage's own outside the work stages.
    bool ownsScreens() const { return !work; }
    // The wheel may open from here: a work stage or a locked day's screen (a
    // wheel over a break, its check-in, a spin or the morning check-in would
    // abandon them with their reminders still set).
    bool wheelMayOpen() const { return work || lockScreen; }
};

namespace stage_traits_detail {

using P = StageTraits::Presence;
using T = StageTraits::TimeUp;

// One row per stage, in the enum's order.
inline constexpr std::array<StageTraits, 9> kTable{{
    /* workReady  */ {.work = true, .agentCanTrigger = true, .presence = P::atWorkIfElastic},
    /* working    */
    {.work = true, .agentCanTrigger = true, .rollsOver = true, .presence = P::atWork, .timeUp = T::block},
    /* workPaused */ {.work = true, .rollsOver = true, .presence = P::atWork},
    /* choosing   */ {.breakSide = true, .rollsOver = true, .reopenShowsScreens = true, .entrySound = "Glass"},
    /* onBreak    */ {.breakSide = true, .inBreak = true, .reopenShowsScreens = true, .timeUp = T::brk},
    /* breakDone  */
    {.breakSide = true, .inBreak = true, .rollsOver = true, .reopenShowsScreens = true, .entrySound = "Hero"},
    /* morning    */ {.reopenShowsScreens = true},
    /* dayOff     */ {.lockScreen = true, .rollsOver = true, .reopenShowsScreens = true, .entrySound = "Glass"},
    /* evening    */ {.lockScreen = true, .rollsOver = true, .entrySound = "Glass"},
}};

static_assert(int(Stage::evening) + 1 == int(kTable.size()), "one row per stage, in the enum's order");

}  // namespace stage_traits_detail

inline const StageTraits &traitsOf(Stage s) { return stage_traits_detail::kTable[size_t(s)]; }
