#include "ANSI.h"
#include "UApplication.h"
#include "UOperatingSystem.h"
#include "UService.h"
#include "Win.h"

// The application's main routine; mingw's start-up code owns the name main. Non-zero when the program
// ended through an error.
int AppMain();

// The runtime start-up cuts an unquoted program name at its first blank, which leaves part of a path with blanks
// (and then "-Embedding" unseen) in the given line: the arguments are taken from the whole command line instead.
// The result goes to the framework's exit, which runs its exit table and then the static destructors (the system
// clean-ups among them).
int WINAPI WinMain(HINSTANCE inInstance, HINSTANCE, LPSTR, int inShowCmd)
{
	int code = 1;
	try {
		const char *arguments = _GetCommandLineArguments();
		_KeepCommandLine(arguments);
		_gProgramInstance = inInstance;
		_gStartupShowCmd = inShowCmd;
		if (_gServiceName) {
			_ServiceWinMain(arguments, AppMain);
			code = 0;
		} else {
			code = AppMain();
		}
	} catch (...) {
	}
	ANSI::exit(code);
}
