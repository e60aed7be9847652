#include "UTimer.h"
#include "Win.h"

namespace {

void CALLBACK TimerProc(HWND, UINT, UINT_PTR inID, DWORD)
{
	_TMExpired(inID);
}

}

// A thread timer given the id of one of its own is reset in place, under that id.
TSystemTimerID _TMStartWinTimer(TSystemTimerID inRunning, u32 inMillisecs)
{
	return ::SetTimer(nullptr, inRunning, inMillisecs, TimerProc);
}

void _TMKillWinTimer(TSystemTimerID inID)
{
	::KillTimer(nullptr, inID);
}
