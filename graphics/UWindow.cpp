/*
 * Keeps one program-wide key-command table as a private copy, along with the procedure and context
 * that its commands go to. InstallKeyCommands replaces the copy, and GetKeyCommands hands back the
 * current one.
 */
#include "UWindow.h"
#include "UKeyboard.h"
#include "UMemory.h"

namespace {

SKeyCmd *gKeyCmds = nullptr;
u32 gKeyCmdCount = 0;
TMessageProc gKeyCmdProc = nullptr;
void *gKeyCmdContext = nullptr;

}

void UWindow::Init() {}

void UWindow::InstallKeyCommands(const SKeyCmd *inTable, u32 inCount, TMessageProc inProc, void *inContext)
{
	// The copy is made before the old table is disposed, so the installed table itself can be
	// passed back in. A null table or a zero count clears the table, but the procedure and context
	// are still stored.
	SKeyCmd *copy = inTable && inCount ? (SKeyCmd *)UMemory::New(inTable, (size_t)inCount * sizeof(SKeyCmd)) : nullptr;
	UMemory::Dispose((TPtr)gKeyCmds);
	gKeyCmds = copy;
	gKeyCmdCount = copy ? inCount : 0;
	gKeyCmdProc = inProc;
	gKeyCmdContext = inContext;
}

const SKeyCmd *UWindow::GetKeyCommands(u32 &outCount, TMessageProc &outProc, void *&outContext)
{
	outCount = gKeyCmdCount;
	outProc = gKeyCmdProc;
	outContext = gKeyCmdContext;
	return gKeyCmds;
}
