#pragma once
// Two clean-up lists: the application's, run by UApplication::Quit, and the system's, run at process exit.
#include "Base.h"

typedef void (*TCleanupProc)();

class UProgramCleanup {
public:
	static void InstallSystem(TCleanupProc inProc);
	static void InstallAppl(TCleanupProc inProc);
	static void CleanupAppl();
	static void CleanupSystem();	// run by the destructor of gProgramCleanup at exit

	~UProgramCleanup();

	static UProgramCleanup gProgramCleanup;

	u16 mSystemCount;
	THdl mSystemList;
	u16 mApplCount;
	THdl mApplList;
};
