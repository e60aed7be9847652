/*
 * Wraps the Windows clocks in milliseconds, gives order statistics over run times, and runs the
 * event loop until a condition holds or a deadline passes.
 */
#include "BenchSupport.h"
#include "UApplication.h"
#include "Win.h"
#include <algorithm>

namespace {

double FileTimeMillisecs(const FILETIME &inTime)
{
	// FILETIME counts 100-nanosecond units, so 10,000 of them make a millisecond.
	return (double)((u64)inTime.dwHighDateTime << 32 | inTime.dwLowDateTime) / 10000.0;
}

}

double BenchWallMillisecs()
{
	LARGE_INTEGER t, f;
	::QueryPerformanceCounter(&t);
	::QueryPerformanceFrequency(&f);
	return 1000.0 * (double)t.QuadPart / (double)f.QuadPart;
}

double BenchThreadCpuMillisecs()
{
	FILETIME created, exited, kernel, user;
	::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
	return FileTimeMillisecs(kernel) + FileTimeMillisecs(user);
}

double BenchProcessCpuMillisecs()
{
	FILETIME created, exited, kernel, user;
	::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
	return FileTimeMillisecs(kernel) + FileTimeMillisecs(user);
}

double BenchMedian(std::vector<double> inValues)
{
	if (inValues.empty()) return 0;
	std::sort(inValues.begin(), inValues.end());
	size_t n = inValues.size();
	// Example: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5; the vector is a copy,
	// so the caller's order is kept.
	return n % 2 ? inValues[n / 2] : (inValues[n / 2 - 1] + inValues[n / 2]) / 2;
}

double BenchMin(const std::vector<double> &inValues)
{
	return inValues.empty() ? 0 : *std::min_element(inValues.begin(), inValues.end());
}

double BenchMax(const std::vector<double> &inValues)
{
	return inValues.empty() ? 0 : *std::max_element(inValues.begin(), inValues.end());
}

bool BenchWaitUntil(const std::function<bool()> &inDone, u32 inMillisecs, u32 inTickMillisecs)
{
	UINT_PTR tick = ::SetTimer(nullptr, 0, inTickMillisecs, nullptr);
	DWORD start = ::GetTickCount();
	bool done = inDone();
	// The unsigned tick difference stays right across GetTickCount's wraparound.
	while (!done && ::GetTickCount() - start < inMillisecs) {
		UApplication::Process();
		done = inDone();
		if (!done) UApplication::Sleep();
	}
	::KillTimer(nullptr, tick);
	return done;
}
