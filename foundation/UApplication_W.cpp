#include "UApplication.h"
#include "UError.h"
#include "UOperatingSystem.h"
#include "Win.h"

namespace {

HWND gWakeWindow = nullptr;
ATOM gDummyClass = 0;

}

void _UAInitWakeWindow()
{
	// Only a service needs a window to be woken through; otherwise the thread's own queue serves.
	if (!_gServiceName || gWakeWindow) return;
	if (!gDummyClass) {
		WNDCLASSA wc = {};
		wc.lpfnWndProc = ::DefWindowProcA;
		wc.hInstance = ::GetModuleHandleA(nullptr);
		wc.lpszClassName = "UApplication-dummy";
		gDummyClass = ::RegisterClassA(&wc);
		if (!gDummyClass) _FailLastWinError(__FILE__, __LINE__);
	}
	gWakeWindow = ::CreateWindowExA(0, "UApplication-dummy", "", WS_OVERLAPPED, 0, 0, 32, 32, nullptr, nullptr,
		::GetModuleHandleA(nullptr), nullptr);
	if (!gWakeWindow) _FailLastWinError(__FILE__, __LINE__);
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
	if (::GetMessageA(&msg, nullptr, 0, 0) == 1) ::DispatchMessageA(&msg);
}

void _UAWake()
{
	// A null window posts to this thread's own queue; a refused post is of no consequence.
	::PostMessageA(gWakeWindow, WM_NULL, 0, 0);
}
