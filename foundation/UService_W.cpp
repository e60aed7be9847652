/*
 * Implements UService on the service control manager. Init records the name and the accepted
 * controls in a shared status block. Start hands ServiceMain to the dispatcher; ServiceMain
 * registers ControlHandler, reports running, and runs the program's main until it returns. Control
 * requests reach _ServiceControl on the dispatcher's thread, which reports the new state and posts
 * the control to a hidden window. That window's procedure runs on the thread that created it and
 * queues the message for the registered receiver. Every status report is serialised by one mutex
 * and also passed to the optional report procedure.
 */
#include "UService.h"
#include "UApplication.h"
#include "UError.h"
#include "Win.h"
#include "UHiddenWindow_W.h"
#include "UFileSys.h"
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// A private message number for the hidden window; the message code travels in wParam.
const UINT wm_ServiceControl = WM_APP + 0x113;

// The service name, NUL-terminated, which is also the title of every alert.
char gName[256];
SERVICE_STATUS_HANDLE gStatusHandle = nullptr;
SERVICE_STATUS gStatus;
std::mutex gStatusAccess;	// the control handler runs on the dispatcher's thread, the service main on its own
TMessageProc gReceiver = nullptr;
void *gReceiverContext = nullptr;
// Kept atomic because Post reads it on the dispatcher's thread while SetMessageHandler may set it
// on another thread.
std::atomic<HWND> gControlWindow(nullptr);
TServiceMainProc gMain = nullptr;
TServiceReportProc gReportProc = nullptr;

// Closes a control manager handle on scope exit.
class StServiceHandle {
public:
	explicit StServiceHandle(SC_HANDLE inHandle) : mHandle(inHandle) {}
	~StServiceHandle() { if (mHandle) ::CloseServiceHandle(mHandle); }
	StServiceHandle(const StServiceHandle &) = delete;
	StServiceHandle &operator=(const StServiceHandle &) = delete;
	operator SC_HANDLE() const { return mHandle; }
private:
	SC_HANDLE mHandle;
};

void Alert(const char *inText, UINT inIcon)
{
	::MessageBoxA(nullptr, inText, gName, MB_OK | inIcon | MB_SERVICE_NOTIFICATION);
}

void Report(DWORD inState, DWORD inCheckPoint = 0, DWORD inWaitHint = 0)
{
	// The lock is held through SetServiceStatus and the report procedure, so reports from the two
	// threads never interleave.
	std::lock_guard<std::mutex> lock(gStatusAccess);
	gStatus.dwCurrentState = inState;
	gStatus.dwCheckPoint = inCheckPoint;
	gStatus.dwWaitHint = inWaitHint;
	if (gStatusHandle) ::SetServiceStatus(gStatusHandle, &gStatus);
	if (gReportProc) gReportProc(inState, inCheckPoint, inWaitHint);
}

void ReportCurrent()
{
	DWORD state, checkPoint, waitHint;
	{
		// The status is copied under the lock and reported after the lock is released, because
		// Report takes the same non-recursive mutex.
		std::lock_guard<std::mutex> lock(gStatusAccess);
		state = gStatus.dwCurrentState;
		checkPoint = gStatus.dwCheckPoint;
		waitHint = gStatus.dwWaitHint;
	}
	Report(state, checkPoint, waitHint);
}

// The framework's queue belongs to the loop's thread: the control reaches it through a window of that thread.
void Post(u32 inMsg)
{
	// If no window has been made yet, the control is dropped.
	if (HWND window = gControlWindow) ::PostMessageA(window, wm_ServiceControl, inMsg, 0);
}

LRESULT CALLBACK ControlWindowProc(HWND inWindow, UINT inMsg, WPARAM inW, LPARAM inL)
{
	if (inMsg != wm_ServiceControl) return ::DefWindowProcA(inWindow, inMsg, inW, inL);
	try {
		// Exceptions are swallowed so that none crosses back through the system's call into the
		// window procedure.
		if (gReceiver) UApplication::PostMessage(u32(inW), nullptr, 0, 0, gReceiver, gReceiverContext, nullptr);
	} catch (...) {
	}
	return 0;
}

void MakeControlWindow()
{
	if (gControlWindow) return;
	// The window is created on the calling thread, so that thread's message loop handles the
	// posted controls.
	gControlWindow = _NewHiddenWindow("UService-control", ControlWindowProc);
}

void WINAPI ControlHandler(DWORD inControl)
{
	_ServiceControl(inControl);
}

void WINAPI ServiceMain(DWORD, LPSTR *)
{
	// Right after Init the status handle is still null, so this first report reaches only the
	// report procedure.
	Report(SERVICE_START_PENDING);
	SERVICE_STATUS_HANDLE handle = ::RegisterServiceCtrlHandlerA(gName, ControlHandler);
	{
		std::lock_guard<std::mutex> lock(gStatusAccess);
		// The handle is stored under the lock because reports on the dispatcher's thread read it.
		gStatusHandle = handle;
	}
	// If registration fails, the program's main never runs and only the stop is reported.
	if (handle) {
		Report(SERVICE_RUNNING);
		try {
			// An exception from the program's main is swallowed so that SERVICE_STOPPED is still
			// reported.
			gMain();
		} catch (...) {
		}
	}
	Report(SERVICE_STOPPED);
}

bool QuotedProgramPath(char *outPath, u32 inMaxSize)
{
	// Three bytes are reserved for the two quotes and the NUL, and the path is written after the
	// opening quote. With a 1040-byte buffer, the path may use 1037 bytes.
	u32 size = _FSGetModulePath(outPath + 1, inMaxSize - 3);
	if (!size) return false;
	// Unquoted, a path with blanks would start whatever program matches its first words.
	outPath[0] = '"';
	outPath[size + 1] = '"';
	outPath[size + 2] = 0;
	return true;
}

}

void UService::Init(const u8 *inName, u32 inOptions)
{
	Require(inName);
	// The name is length-prefixed. gName's 256 bytes hold the longest prefix, 255, plus the
	// terminator.
	std::memcpy(gName, inName + 1, inName[0]);
	gName[inName[0]] = 0;
	std::lock_guard<std::mutex> lock(gStatusAccess);
	gStatusHandle = nullptr;
	std::memset(&gStatus, 0, sizeof(gStatus));
	gStatus.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
	gStatus.dwCurrentState = SERVICE_STOPPED;
	// Only the controls chosen in inOptions are accepted: options 6 accept stop and shutdown but
	// not pause.
	if (inOptions & 1) gStatus.dwControlsAccepted |= SERVICE_ACCEPT_PAUSE_CONTINUE;
	if (inOptions & 2) gStatus.dwControlsAccepted |= SERVICE_ACCEPT_STOP;
	if (inOptions & 4) gStatus.dwControlsAccepted |= SERVICE_ACCEPT_SHUTDOWN;
	gReceiver = nullptr;
	gReceiverContext = nullptr;
}

bool UService::IsInstalled()
{
	StServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
	if (!manager) return false;
	// Existence is tested by opening the service with the least access needed.
	StServiceHandle service(::OpenServiceA(manager, gName, SERVICE_QUERY_STATUS));
	return service != nullptr;
}

bool UService::Install(u32 inStartKind)
{
	// A service that is already installed counts as success.
	if (IsInstalled()) {
		Alert("This service is already installed on your computer.", MB_ICONWARNING);
		return true;
	}
	DWORD start;
	switch (inStartKind) {
		case 1: start = SERVICE_AUTO_START; break;
		case 2: start = SERVICE_DEMAND_START; break;
		case 3: start = SERVICE_DISABLED; break;
		// An unknown start kind returns false without any alert.
		default: return false;
	}
	char path[MAX_PATH * 4];
	bool done = false;
	if (QuotedProgramPath(path, sizeof(path))) {
		StServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
		StServiceHandle service(manager ? ::CreateServiceA(manager, gName, gName, SERVICE_ALL_ACCESS,
			SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, start, SERVICE_ERROR_NORMAL, path,
			nullptr, nullptr, nullptr, nullptr, nullptr) : nullptr);
		done = service != nullptr;
	}
	if (done) Alert("Success installing Service. Please restart the computer.", MB_ICONINFORMATION);
	else Alert("Error installing Service.", MB_ICONERROR);
	return done;
}

bool UService::Uninstall()
{
	if (!IsInstalled()) {
		Alert("This service is not installed on your computer.", MB_ICONWARNING);
		return true;
	}
	StServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
	StServiceHandle service(manager ? ::OpenServiceA(manager, gName, SERVICE_STOP | DELETE) : nullptr);
	bool done = false;
	if (service) {
		SERVICE_STATUS status;
		::ControlService(service, SERVICE_CONTROL_STOP, &status);
		done = ::DeleteService(service) != 0;
	}
	if (done) Alert("Success uninstalling Service.", MB_ICONINFORMATION);
	else Alert("Error uninstalling Service.", MB_ICONERROR);
	return done;
}

bool UService::IsService()
{
	// True only after ServiceMain has registered its handler in this process.
	return gStatusHandle != nullptr;
}

void UService::Start(TServiceMainProc inMain)
{
	gMain = inMain;
	SERVICE_TABLE_ENTRYA table[] = {{gName, ServiceMain}, {nullptr, nullptr}};
	// This call blocks until the dispatcher returns, which happens after the service has stopped.
	if (!::StartServiceCtrlDispatcherA(table)) Alert("Error starting Service.", MB_ICONERROR);
}

void UService::SetMessageHandler(TMessageProc inProc, void *inContext)
{
	// The window exists before the receiver is set. Clearing the handler keeps the window but
	// stops the queuing.
	if (inProc) MakeControlWindow();
	gReceiver = inProc;
	gReceiverContext = inContext;
}

void _ServiceControl(u32 inControl)
{
	switch (inControl) {
		case SERVICE_CONTROL_STOP:
			// Stop reports pending with a 3-second hint and leaves the final SERVICE_STOPPED to
			// ServiceMain, after the program's main returns.
			Report(SERVICE_STOP_PENDING, 1, 3000);
			Post(msg_ServiceStop);
			break;
		case SERVICE_CONTROL_PAUSE:
			Report(SERVICE_PAUSE_PENDING, 0, 1000);
			Post(msg_ServicePause);
			// Pause and continue are reported complete right after the message is posted, without
			// waiting for it to be handled.
			Report(SERVICE_PAUSED);
			break;
		case SERVICE_CONTROL_CONTINUE:
			Report(SERVICE_CONTINUE_PENDING, 0, 1000);
			Post(msg_ServiceContinue);
			Report(SERVICE_RUNNING);
			break;
		case SERVICE_CONTROL_SHUTDOWN:
			Report(SERVICE_STOP_PENDING, 0, 3000);
			Post(msg_ServiceShutdown);
			break;
		default:
			// Any other control, such as an interrogate request, resends the current status.
			ReportCurrent();
			break;
	}
}

void _SetServiceReportProc(TServiceReportProc inProc)
{
	gReportProc = inProc;
}
