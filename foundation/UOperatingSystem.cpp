/*
 * Accepts a Windows version unless the query failed, the platform is Win32s, or it is NT below
 * major version 4.
 */
#include "UOperatingSystem.h"

bool _IsWindowsVersionAccepted(bool inQueryOK, u32 inPlatformID, u32 inMajorVersion)
{
	enum { platform_Win32s = 0, platform_Windows = 1, platform_NT = 2 };
	if (!inQueryOK || inPlatformID == platform_Win32s) return false;
	return inPlatformID != platform_NT || inMajorVersion >= 4;
}
