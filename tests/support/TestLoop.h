#pragma once
// Runs the framework's loop in tests, always under a watchdog so a missing message fails instead of hanging.
#include "Base.h"
#include <functional>

// How long a test waits for what must come: generous, since a loaded machine may stall a program for seconds,
// and a wait that succeeds returns at once.
const u32 kTestPatience = 60000;

// True when done() became true; false when the watchdog's milliseconds ran out first.
bool RunLoopUntil(const std::function<bool()> &inDone, u32 inMillisecs = kTestPatience);
