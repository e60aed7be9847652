/*
 * Creates an invisible helper window of the named class. The class is registered with inProc only
 * when that name is not yet registered, so later calls keep the first procedure.
 */
#include "UHiddenWindow_W.h"
#include "UError.h"

HWND _NewHiddenWindow(const char *inClassName, WNDPROC inProc)
{
	HINSTANCE instance = ::GetModuleHandleA(nullptr);
	WNDCLASSA existing;
	if (!::GetClassInfoA(instance, inClassName, &existing)) {
		WNDCLASSA wc = {};
		wc.lpfnWndProc = inProc;
		wc.hInstance = instance;
		wc.lpszClassName = inClassName;
		if (!::RegisterClassA(&wc)) _FailLastWinError(__FILE__, __LINE__);
	}
	HWND window = ::CreateWindowExA(0, inClassName, "", WS_OVERLAPPED, 0, 0, 32, 32, nullptr, nullptr, instance,
		nullptr);
	if (!window) _FailLastWinError(__FILE__, __LINE__);
	return window;
}
