#pragma once
// Running the program as a Windows NT service: installing and removing it, and its run under the control manager.
#include "Base.h"

typedef int (*TServiceMainProc)();

class UService {
public:
	static void Init(const u8 *inName, u32 inOptions);	// length-prefixed name; options 1 pause, 2 stop, 4 shutdown
	static bool IsInstalled();
	static bool Install(u32 inStartKind);	// 1 automatic, 2 on demand, 3 disabled
	static bool Uninstall();
	static bool IsService();
	static void Start(TServiceMainProc inMain);	// the thread runs the dispatcher; the service main runs inMain
	// The control messages go to this receiver, on the caller's thread; none is posted without one.
	static void SetMessageHandler(TMessageProc inProc, void *inContext);
};

// Control messages: no data, priority 0.
enum {
	msg_ServicePause = 200,
	msg_ServiceContinue = 201,
	msg_ServiceStop = 202,
	msg_ServiceShutdown = 203
};

// What the command line of a start in service mode asks for.
enum { serviceCmd_Run, serviceCmd_Install, serviceCmd_Uninstall, serviceCmd_None };
u32 _ServiceCommand(const char *inCmdLine);
// WinMain's service path, for the service named by _gServiceName.
void _ServiceWinMain(const char *inCmdLine, TServiceMainProc inMain);

// The control manager's calls, and each status report, for tests.
void _ServiceControl(u32 inControl);
typedef void (*TServiceReportProc)(u32 inState, u32 inCheckPoint, u32 inWaitHint);
void _SetServiceReportProc(TServiceReportProc inProc);
