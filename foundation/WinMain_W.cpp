#include "UApplication.h"
#include "UOperatingSystem.h"
#include "Win.h"

// The application's main routine; mingw's start-up code owns the name main. Non-zero when the program
// ended through an error.
int AppMain();

// The runtime start-up has already skipped the program name and the blanks after it.
int WINAPI WinMain(HINSTANCE inInstance, HINSTANCE, LPSTR inCmdLine, int inShowCmd)
{
	try {
		_KeepCommandLine(inCmdLine);
		_gProgramInstance = inInstance;
		_gStartupShowCmd = inShowCmd;
		return AppMain();
	} catch (...) {
		return 1;
	}
}
