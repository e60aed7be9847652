#pragma once
// Finds this process's visible system dialog, for test threads that press its buttons as a user would.
#include "Base.h"
#include "Win.h"

HWND FindOwnDialog();
// Looks every 50 ms; null when none came within the time.
HWND WaitForOwnDialog(u32 inMillisecs);
