#pragma once
// Native windows. For now only what the application base needs: start-up and the key-command table.
#include "Base.h"

struct SKeyCmd;

class UWindow {
public:
	static void Init();
	// Keeps a copy of the table; message 8 goes to the procedure.
	static void InstallKeyCommands(const SKeyCmd *inTable, u32 inCount, TMessageProc inProc, void *inContext);
	static const SKeyCmd *GetKeyCommands(u32 &outCount, TMessageProc &outProc, void *&outContext);
};
