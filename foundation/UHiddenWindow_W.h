#pragma once
// The platform modules' hidden helper windows: never shown, 32 x 32 pixels, no title, each of a class of its own.
#include "Win.h"

// Registers the class on first use; a failure raises the mapped system error.
HWND _NewHiddenWindow(const char *inClassName, WNDPROC inProc);
