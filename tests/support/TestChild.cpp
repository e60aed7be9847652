/*
 * Starts the test program again with a --test-child= flag naming a mode, and lets a registered
 * procedure run in that child. RegisterChildMode checks the process's own command line for the
 * flag and runs the procedure when the mode matches. RunChild builds that command line, waits up
 * to kTestPatience and returns the child's exit code.
 */
#include "TestChild.h"
#include "TestLoop.h"
#include "Win.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kChildFlag[] = "--test-child=";

}

bool RegisterChildMode(const char *inMode, void (*inRun)())
{
	const char *flag = std::strstr(::GetCommandLineA(), kChildFlag);
	// The mode is compared with everything after the flag, so the flag must end the command line,
	// as RunChild writes it.
	if (flag && std::strcmp(flag + sizeof(kChildFlag) - 1, inMode) == 0) inRun();
	return true;
}

u32 RunChild(const char *inMode, const char *inProgram)
{
	char path[MAX_PATH];
	::GetModuleFileNameA(nullptr, path, sizeof(path));
	std::string command = std::string("\"") + (inProgram ? inProgram : path) + "\" " + kChildFlag + inMode;
	STARTUPINFOA startup = {};
	startup.cb = sizeof(startup);
	PROCESS_INFORMATION process = {};
	if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
		std::fprintf(stderr, "RunChild: %s did not start, system error %lu\n", command.c_str(), ::GetLastError());
		return 0xFFFFFFFF;
	}
	DWORD code = 0xFFFFFFFE;
	// On a timeout the child is killed, but code keeps 0xFFFFFFFE, so the caller still sees the
	// timeout rather than the kill's 0.
	if (::WaitForSingleObject(process.hProcess, kTestPatience) == WAIT_OBJECT_0) ::GetExitCodeProcess(process.hProcess, &code);
	else ::TerminateProcess(process.hProcess, 0);
	::CloseHandle(process.hThread);
	::CloseHandle(process.hProcess);
	return code;
}
