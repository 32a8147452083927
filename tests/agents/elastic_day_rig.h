#pragma once

// A whole controller on the fake clock with the real agent watcher: the
// watcher reads a temporary home's transcripts and the given input sources
// (fakes, or the real X11 ones under Xvfb).

#include "agents/watcher/microwave_agent_watcher.h"
#include "day_rig.h"
#include "fake_input_sources.h"
#include "fake_random.h"
#include "transcript_fixture.h"

#include <functional>
#include <memory>

inline const QByteArray kToolUse = R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Bash"}]}})"
                                   "\n";

// The whole-day rig with the real agent watcher in place of the fake one, a
// random source that always says 0, the morning done and the program launched.
struct ElasticDay : DayRig {
    TranscriptHome home;
    FixedRandom fixedRandom;
    FakeKeyDownCounter *keys = nullptr;  // set when the rig runs on fakes
    FakeFrontmostApp *front = nullptr;
    std::shared_ptr<MicrowaveAgentWatcher> microwave;

    struct FakeInputs {
        FakeKeyDownCounter *keys;
        FakeFrontmostApp *front;
        InputSources sources;
    };
    static FakeInputs fakeInputs() {
        FakeInputs in{new FakeKeyDownCounter, new FakeFrontmostApp(QString("kitty")), {}};
        in.sources.keys.reset(in.keys);
        in.sources.front.reset(in.front);
        return in;
    }

    // On fakes: no key presses yet, a terminal in front.
    ElasticDay() : ElasticDay(fakeInputs()) {}
    explicit ElasticDay(FakeInputs in) : ElasticDay(std::move(in.sources)) {
        keys = in.keys;
        front = in.front;
    }

    explicit ElasticDay(InputSources sources) {
        morningDone();
        microwave = std::make_shared<MicrowaveAgentWatcher>(dir.path(), home.home(), false, std::move(sources));
        neighbours.agentWatcher = [this] { return std::static_pointer_cast<AgentWatcher>(microwave); };
        randomSource = &fixedRandom;
        start();
    }

    // Runs the day for up to `seconds` in half-second ticks, the agent writing
    // its transcript every 10 s; stops early once `until` holds.
    void agentWorks(
        double seconds, const std::function<void()> &write, const std::function<bool()> &until = [] { return false; }) {
        for (int tick = 0; tick < int(seconds * 2) && !until(); ++tick) {
            if (tick % 20 == 0) {
                home.now = clock.now();
                write();
            }
            scheduler.advance(0.5);
        }
    }
};
