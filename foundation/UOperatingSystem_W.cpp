/*
 * Runs the process start-up once: the Windows version gate, then OLE, then the error and memory
 * modules. A refused version or a module that fails to start ends the process with a failure code,
 * after a message box or a debug break. OLE start-up puts its own undo on the system clean-up list
 * and the automation server's undo on the application list, so UProgramCleanup tears both down.
 */
#include "UOperatingSystem.h"
#include "UError.h"
#include "UMemory.h"
#include "UOleAutomation.h"
#include "UProgramCleanup.h"
#include "Win.h"
#include <ole2.h>

void *_gProgramInstance = nullptr;
s32 _gStartupShowCmd = SW_SHOWDEFAULT;
const char *_gServiceName = nullptr;

namespace {

bool gOSInitDone = false;
bool gOLEInitDone = false;

// A refusal or an unusable start-up ends the process; it is a failure, so its exit code says so.
const UINT kExitStartupFailed = 1;

bool VersionAccepted()
{
	OSVERSIONINFOA info = {};
	info.dwOSVersionInfoSize = sizeof(info);
	BOOL ok = ::GetVersionExA(&info);
	return _IsWindowsVersionAccepted(ok != 0, info.dwPlatformId, info.dwMajorVersion);
}

void UninitOLE()
{
	::OleUninitialize();
}

}

void UOperatingSystem::Init()
{
	if (gOSInitDone) return;
	// The flag is set before the checks, so a second call returns at once even while the first is
	// still running.
	gOSInitDone = true;
	if (!VersionAccepted()) {
		::MessageBoxA(nullptr, "This program requires Windows 95 or Windows NT 4 or better.", "Error",
			MB_TASKMODAL | MB_ICONERROR | MB_OK);
		::ExitProcess(kExitStartupFailed);
	}
	_SafeOLEInit();
	try {
		UError::Init();
		UMemory::Init();
	} catch (...) {
		UDebug::DebugBreak("UOperatingSystem - failed to initialize (fatal)");
		::ExitProcess(kExitStartupFailed);
	}
}

void _SafeOLEInit()
{
	if (gOLEInitDone) return;
	// The flag is set before OleInitialize, so a start that failed is not tried again.
	gOLEInitDone = true;
	HRESULT result = ::OleInitialize(nullptr);
	if (FAILED(result)) {
		UDebug::DebugBreak("Error calling OLEInitialize() - result = %lu", (unsigned long)result);
		__Fail(errorType_General, 1);
	}
	try {
		UProgramCleanup::InstallSystem(UninitOLE);
	} catch (...) {
		::OleUninitialize();
		throw;
	}
	_InitOleAutomationServer();
	UProgramCleanup::InstallAppl(_UninitOleAutomationServer);
}
