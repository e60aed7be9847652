#pragma once
// The Windows version gate and OLE start-up, and the globals kept at start-up.
#include "Base.h"

class UOperatingSystem {
public:
	static void Init();
};

void _SafeOLEInit();
// Windows 95 and later, and Windows NT 4 and later, are accepted.
bool _IsWindowsVersionAccepted(bool inQueryOK, u32 inPlatformID, u32 inMajorVersion);

extern void *_gProgramInstance;
extern s32 _gStartupShowCmd;
extern const char *_gServiceName;	// set only when running as an NT service
