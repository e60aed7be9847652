/*
 * Pumps the framework's loop until the predicate holds or the time runs out, checking the
 * predicate once before pumping at all.
 */
#include "TestLoop.h"
#include "UApplication.h"
#include "Win.h"

bool RunLoopUntil(const std::function<bool()> &inDone, u32 inMillisecs)
{
	UINT_PTR tick = ::SetTimer(nullptr, 0, 20, nullptr);	// keeps GetMessage waking up to check the deadline
	DWORD start = ::GetTickCount();
	bool done = inDone();
	// The unsigned subtraction stays right across a GetTickCount wrap.
	while (!done && ::GetTickCount() - start < inMillisecs) {
		UApplication::ProcessAndSleep();
		done = inDone();
	}
	::KillTimer(nullptr, tick);
	return done;
}
