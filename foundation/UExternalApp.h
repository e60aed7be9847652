#pragma once
// Starts other programs and ties file name extensions to this program in the system registry.
#include "Base.h"

const u32 kEAMaxCommandSize = 4096;

class UExternalApp {
public:
	// Started programs. The system keeps the objects to the end; null when the program could not start.
	static TExternalApp New(const void *inCommand, u32 inCommandSize, const void *inArg, u32 inArgSize);
	static TExternalApp LaunchApplication(TFileSysRef inProgram, const void *inArg, u32 inArgSize);
	static bool TryToActivate(TExternalApp inApp);

	// File associations under the classes root; extension (without the dot) and description are length-prefixed.
	static bool IsRegisteredAssociation(const u8 *inExtension);
	static bool RegisterAssociation(const u8 *inExtension, const u8 *inDescription);
};

// The command line New starts: the argument replaces the command from its first '%' (closing a quote opened just
// before it), or follows it quoted. NUL-terminated; returns the count without the NUL. Needs room for both plus 4.
u32 _EABuildCommandLine(const char *inCommand, u32 inCommandSize, const char *inArg, u32 inArgSize, char *outLine);
// The command line LaunchApplication starts: the path quoted, the argument quoted, no placeholder. Room: both plus 6.
u32 _EABuildProgramLine(const char *inPath, u32 inPathSize, const char *inArg, u32 inArgSize, char *outLine);
// The registry values for a program path: "path",0 and "path" "%l". NUL-terminated; return the count without it.
u32 _EAMakeIconValue(const char *inPath, u32 inPathSize, char *outValue, u32 inMaxSize);
u32 _EAMakeOpenCommand(const char *inPath, u32 inPathSize, char *outValue, u32 inMaxSize);

// The program path the associations name; null means the running program's module file name.
extern const char *_gEAProgramPath;
// For tests, which close what the application leaves to the system: the process handle, and the disposer.
void *_EAGetProcessHandle(TExternalApp inApp);
void _EADispose(TExternalApp inApp);	// closes the handles and frees the object
