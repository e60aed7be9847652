/*
 * Keeps two lists of clean-up procedures in the single static gProgramCleanup. Each list is a
 * handle of packed function pointers with a 16-bit count. InstallSystem and InstallAppl append to
 * a list. CleanupAppl and CleanupSystem run one list in install order and then empty it, and the
 * static's destructor runs the system list.
 */
#include "UProgramCleanup.h"
#include "UError.h"
#include "UMemory.h"

UProgramCleanup UProgramCleanup::gProgramCleanup;

namespace {

void Append(THdl &ioList, u16 &ioCount, TCleanupProc inProc)
{
	Require(inProc);
	// The count is 16-bit, so the 65536th install fails instead of wrapping to 0.
	if (ioCount == 0xFFFF) __Fail(errorType_General, 11);
	if (!ioList) ioList = UMemory::NewHandle(0);
	UMemory::Append(ioList, &inProc, sizeof(inProc));
	ioCount++;
}

// Runs the procedures first installed first; one that throws does not stop the others. The list goes afterwards.
void Run(THdl &ioList, u16 &ioCount)
{
	THdl list = ioList;
	u16 count = ioCount;
	// The list is detached before it runs, so a procedure that installs another one starts a new
	// list instead of changing the list being read.
	ioList = nullptr;
	ioCount = 0;
	if (!list) return;
	for (u16 i = 0; i < count; i++) {
		TCleanupProc proc;
		if (UMemory::Read(list, i * sizeof(proc), &proc, sizeof(proc)) != sizeof(proc)) break;
		try {
			proc();
		} catch (...) {
		}
	}
	UMemory::Dispose(list);
}

}

void UProgramCleanup::InstallSystem(TCleanupProc inProc)
{
	Append(gProgramCleanup.mSystemList, gProgramCleanup.mSystemCount, inProc);
}

void UProgramCleanup::InstallAppl(TCleanupProc inProc)
{
	Append(gProgramCleanup.mApplList, gProgramCleanup.mApplCount, inProc);
}

void UProgramCleanup::CleanupAppl()
{
	Run(gProgramCleanup.mApplList, gProgramCleanup.mApplCount);
}

void UProgramCleanup::CleanupSystem()
{
	Run(gProgramCleanup.mSystemList, gProgramCleanup.mSystemCount);
}

UProgramCleanup::~UProgramCleanup()
{
	if (this == &gProgramCleanup) CleanupSystem();
}
