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

    bool work;                // a work stage: the break screens are not the stage's own
    bool breakSide;           // the wheel, a break or its check-in: the relay syncs every 4 s
    bool inBreak;             // a break under way or waiting for its check-in (emergency unlock)
    bool lockScreen;          // the screen of a locked day (day off, evening)
    bool agentCanTrigger;     // the agent watcher may start a break (elastic mode)
    bool rollsOver;           // left over from the night, it goes back to workReady from 05:00
    bool reopenShowsScreens;  // a click on the launcher icon brings the break screens back
    Presence presence;
    TimeUp timeUp;
    const char *entrySound;  // the system sound played on entering, or nullptr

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

//                                 work   break  inBrk  lock   agent  roll   reopen presence            timeUp entry
//                                 sound
inline constexpr std::array<StageTraits, 9> kTable{{
    /* workReady  */ StageTraits{true, false, false, false, true, false, false, P::atWorkIfElastic, T::nothing,
                                 nullptr},
    /* working    */ StageTraits{true, false, false, false, true, true, false, P::atWork, T::block, nullptr},
    /* workPaused */ StageTraits{true, false, false, false, false, true, false, P::atWork, T::nothing, nullptr},
    /* choosing   */ StageTraits{false, true, false, false, false, true, true, P::away, T::nothing, "Glass"},
    /* onBreak    */ StageTraits{false, true, true, false, false, false, true, P::away, T::brk, nullptr},
    /* breakDone  */ StageTraits{false, true, true, false, false, true, true, P::away, T::nothing, "Hero"},
    /* morning    */ StageTraits{false, false, false, false, false, false, true, P::away, T::nothing, nullptr},
    /* dayOff     */ StageTraits{false, false, false, true, false, true, true, P::away, T::nothing, "Glass"},
    /* evening    */ StageTraits{false, false, false, true, false, true, false, P::away, T::nothing, "Glass"},
}};

static_assert(int(Stage::evening) + 1 == int(kTable.size()), "one row per stage, in the enum's order");

}  // namespace stage_traits_detail

inline const StageTraits &traitsOf(Stage s) { return stage_traits_detail::kTable[size_t(s)]; }
