#include "UTimer.h"
#include "Win.h"

namespace {

void CALLBACK TimerProc(HWND, UINT, UINT_PTR inID, DWORD)
{
	_TMExpired(inID);
}

}

TSystemTimerID _TMStartWinTimer(u32 inMillisecs)
{
	return ::SetTimer(nullptr, 0, inMillisecs, TimerProc);
}

void _TMKillWinTimer(TSystemTimerID inID)
{
	::KillTimer(nullptr, inID);
}
