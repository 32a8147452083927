#pragma once
// The clock the screen tests move by hand: the shared manual clock.

#include "tests/support/fake_manual_clock.h"

using TestClock = ManualClock;
