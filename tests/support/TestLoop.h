#pragma once
// Runs the framework's loop in tests, always under a watchdog so a missing message fails instead of hanging.
#include "Base.h"
#include <functional>

// True when done() became true; false when the watchdog's milliseconds ran out first.
bool RunLoopUntil(const std::function<bool()> &inDone, u32 inMillisecs = 5000);
