#pragma once
// The break screens' overlay over a day on its break, not yet shown.

#include "screens/overlay.h"
#include "tests/screens/screen_fixture.h"

#include <optional>

struct OverlayOnBreak {
    ScreenFixture f;
    Overlay overlay{*f.app, f.clock, f.opener};

    // The break ends `endsInSecs` after the clock's now, when given.
    explicit OverlayOnBreak(std::optional<int> endsInSecs = std::nullopt) {
        f.b().setStage(Stage::onBreak);
        if (endsInSecs) f.b().setEndAt(f.clock.now().addSecs(*endsInSecs));
    }
};
