/*
 * Reads the command line of a service start and acts on it. "-install" and "-uninstall", in any
 * case, install or remove the service. A line without a leading dash runs the service, or installs
 * it if it is not installed yet. Any other dashed option does nothing.
 */
#include "UService.h"
#include "UOperatingSystem.h"
#include "UText.h"
#include <cstring>

u32 _ServiceCommand(const char *inCmdLine)
{
	if (!inCmdLine || inCmdLine[0] != '-') return serviceCmd_Run;
	u32 size = (u32)std::strlen(inCmdLine);
	// Only a prefix is compared, so each size check first makes sure the dash and the whole word
	// are present.
	if (size >= 8 && UText::CompareInsensitive(inCmdLine + 1, "install", 7) == 0) return serviceCmd_Install;
	if (size > 9 && UText::CompareInsensitive(inCmdLine + 1, "uninstall", 9) == 0) return serviceCmd_Uninstall;
	return serviceCmd_None;
}

void _ServiceWinMain(const char *inCmdLine, TServiceMainProc inMain)
{
	u8 name[256];
	size_t size = std::strlen(_gServiceName);
	// The name is cut to 255 bytes so its length fits the one-byte prefix.
	name[0] = u8(size > 255 ? 255 : size);
	std::memcpy(name + 1, _gServiceName, name[0]);
	UService::Init(name, 6);
	switch (_ServiceCommand(inCmdLine)) {
		case serviceCmd_Install: UService::Install(1); break;
		case serviceCmd_Uninstall: UService::Uninstall(); break;
		case serviceCmd_Run:
			if (UService::IsInstalled()) UService::Start(inMain);
			else UService::Install(1);
			break;
	}
}
