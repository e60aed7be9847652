#include "UApplication.h"
#include "UError.h"
#include "UOperatingSystem.h"
#include "Win.h"
#include "UHiddenWindow_W.h"
#include "UFileSys.h"

namespace {

HWND gWakeWindow = nullptr;

}

void _UAInitWakeWindow()
{
	// Only a service needs a window to be woken through; otherwise the thread's own queue serves.
	if (!_gServiceName || gWakeWindow) return;
	gWakeWindow = _NewHiddenWindow("UApplication-dummy", ::DefWindowProcA);
}

void _UADrainWindowsQueue()
{
	// Key messages are never translated into character messages.
	MSG msg;
	while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
}

void _UAWaitForWindowsMessage()
{
	MSG msg;
	BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
	_UAWoken();
	if (got == 1) ::DispatchMessageA(&msg);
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
