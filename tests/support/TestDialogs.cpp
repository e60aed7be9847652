/*
 * Walks the top-level windows with EnumWindows and takes the first one of this process that is
 * visible and has the system dialog class "#32770". WaitForOwnDialog repeats that search after
 * each 50 ms sleep.
 */
#include "TestDialogs.h"
#include <cstring>

namespace {

BOOL CALLBACK Find(HWND inWindow, LPARAM inParam)
{
	char cls[16];
	DWORD pid = 0;
	::GetWindowThreadProcessId(inWindow, &pid);
	if (pid == ::GetCurrentProcessId() && ::GetClassNameA(inWindow, cls, sizeof(cls)) && !std::strcmp(cls, "#32770")
		&& ::IsWindowVisible(inWindow)) {
		*(HWND *)inParam = inWindow;
		// FALSE stops the enumeration at the first match.
		return FALSE;
	}
	return TRUE;
}

}

HWND FindOwnDialog()
{
	HWND dialog = nullptr;
	::EnumWindows(Find, (LPARAM)&dialog);
	return dialog;
}

HWND WaitForOwnDialog(u32 inMillisecs)
{
	HWND dialog = nullptr;
	for (u32 waited = 0; waited < inMillisecs && !dialog; waited += 50) {
		::Sleep(50);
		dialog = FindOwnDialog();
	}
	return dialog;
}
