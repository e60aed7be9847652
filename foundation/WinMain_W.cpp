#include "ANSI.h"
#include "UApplication.h"
#include "UOperatingSystem.h"
#include "UService.h"
#include "Win.h"

// The application's main routine; mingw's start-up code owns the name main. Non-zero when the program
// ended through an error.
int AppMain();

// The runtime start-up has already skipped the program name and the blanks after it. The result goes to the
// framework's exit, which runs its exit table and then the static destructors (the system clean-ups among them).
int WINAPI WinMain(HINSTANCE inInstance, HINSTANCE, LPSTR inCmdLine, int inShowCmd)
{
	int code = 1;
	try {
		_KeepCommandLine(inCmdLine);
		_gProgramInstance = inInstance;
		_gStartupShowCmd = inShowCmd;
		if (_gServiceName) {
			_ServiceWinMain(inCmdLine, AppMain);
			code = 0;
		} else {
			code = AppMain();
		}
	} catch (...) {
	}
	ANSI::exit(code);
}
