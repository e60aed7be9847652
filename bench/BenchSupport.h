#pragma once
// What the benchmarks share for their figures: the clocks, medians and extremes, and a wait in the event loop.
#include "Base.h"
#include <functional>
#include <vector>

// In milliseconds: the wall clock (the performance counter), and the processor time of this thread and of the
// whole process (their clocks tick coarsely: take means over runs).
double BenchWallMillisecs();
double BenchThreadCpuMillisecs();
double BenchProcessCpuMillisecs();

// 0 for no values; the median of an even count is the mean of the two middle ones.
double BenchMedian(std::vector<double> inValues);
double BenchMin(const std::vector<double> &inValues);
double BenchMax(const std::vector<double> &inValues);

// Runs the framework's messages until done() is true or the milliseconds ran out (false then). It looks between
// running the messages and sleeping, as the application's modal loops do: ProcessAndSleep would sleep on after the
// very message that fulfilled it. A thread timer of the tick keeps the sleep short enough to see the deadline.
bool BenchWaitUntil(const std::function<bool()> &inDone, u32 inMillisecs, u32 inTickMillisecs = 50);
