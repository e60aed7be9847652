#include "UApplication.h"
#include "UError.h"
#include "UOperatingSystem.h"
#include "Win.h"
#include "UHiddenWindow_W.h"
#include "UFileSys.h"

namespace {

HWND gWakeWindow = nullptr;
const UINT kAllButPaint = PM_QS_INPUT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
const DWORD kMaxPaintDelay = 100;	// milliseconds painting may wait for framework work
bool gPaintHeld = false;	// a drain left painting for later, and nothing has painted since
DWORD gPaintHeldSince = 0;

DWORD HeldFor()
{
	return gPaintHeld ? ::GetTickCount() - gPaintHeldSince : 0;
}

// How much longer painting may wait for an awaited reply; the bound runs from the first pass that held it, so a
// stream of requests cannot starve it either.
DWORD ReplyHoldLeft()
{
	DWORD left = _UAReplyHoldLeft(), held = HeldFor();
	if (!left || held >= _gUAReplyPaintHold) return 0;
	return left < _gUAReplyPaintHold - held ? left : _gUAReplyPaintHold - held;
}

bool MayHoldPaintBack()
{
	if (_UAHasPendingWork() && HeldFor() < kMaxPaintDelay) return true;
	return ReplyHoldLeft() != 0;
}

void NotePaintHeld(bool inHeld)
{
	if (!inHeld) gPaintHeld = false;
	else if (!gPaintHeld) {
		gPaintHeld = true;
		gPaintHeldSince = ::GetTickCount();
	}
}

}

void _UAInitWakeWindow()
{
	// Only a service needs a window to be woken through; otherwise the thread's own queue serves.
	if (!_gServiceName || gWakeWindow) return;
	gWakeWindow = _NewHiddenWindow("UApplication-dummy", ::DefWindowProcA);
}

// Key messages are never translated into character messages. While framework messages are pending (a socket
// event's transport message, a task to run), painting waits: the work runs first, so a request goes out before the
// windows it changed are drawn, and the drawing overlaps the wait for the answer. It waits at most a tenth of a
// second, so a stream of events cannot starve it. While a reply is awaited it waits a shorter while for it, so
// that a prompt answer is handled before the drawing and the windows show it in the same paint.
void _UADrainWindowsQueue(bool inPaintAfterWork)
{
	MSG msg;
	for (;;) {
		bool holdBack = inPaintAfterWork && MayHoldPaintBack();
		if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | (holdBack ? kAllButPaint : 0))) {
			NotePaintHeld(holdBack);
			return;
		}
		if (msg.message == WM_PAINT) gPaintHeld = false;
		::DispatchMessageA(&msg);
	}
}

// With painting held for an awaited reply, the wait takes anything but painting, for no longer than the hold; a
// wait that ends empty returns, and the next pass paints.
void _UAWaitForWindowsMessage()
{
	MSG msg;
	DWORD hold = gPaintHeld ? ReplyHoldLeft() : 0;
	bool got;
	if (hold) {
		::MsgWaitForMultipleObjectsEx(0, nullptr, hold, QS_ALLINPUT & ~QS_PAINT, MWMO_INPUTAVAILABLE);
		got = ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | kAllButPaint) != 0;
	} else
		got = ::GetMessageA(&msg, nullptr, 0, 0) == 1;
	_UAWoken();
	if (got && msg.message == WM_PAINT) gPaintHeld = false;
	if (got) ::DispatchMessageA(&msg);
}

void _UAWake()
{
	// A null window posts to this thread's own queue; a refused post is of no consequence.
	::PostMessageA(gWakeWindow, WM_NULL, 0, 0);
}

// The system may start the program with its path unquoted, blanks and all, when it comes from a registry
// command; the name is therefore matched against the program's own path, not cut at the first blank.
const char *_GetCommandLineArguments()
{
	static char longPath[2048], shortPath[2048];
	if (!_FSGetModulePath(longPath, sizeof(longPath))) longPath[0] = 0;
	DWORD m = longPath[0] ? ::GetShortPathNameA(longPath, shortPath, sizeof(shortPath)) : 0;
	if (m == 0 || m >= sizeof(shortPath)) shortPath[0] = 0;
	return _SkipProgramName(::GetCommandLineA(), longPath, shortPath);
}
