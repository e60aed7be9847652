#include "ParkPointer.h"
#include "ViewTest.h"
#include "UApplication.h"
#include "Win.h"

void ParkPointer()
{
	TestApp();
	::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
	UApplication::Process();	// the leave it causes arrives before the test's own mouse messages
}
