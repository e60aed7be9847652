#pragma once
// The framework's priority queue of messages: highest priority first, first posted first among equals.
#include "Base.h"

class UMessageSys {
public:
	static TMessageSys New();	// queues live as long as the process
	static void SetDefaultProc(TMessageSys inQueue, TMessageProc inProc, void *inContext);
	static void GetDefaultProc(TMessageSys inQueue, TMessageProc &outProc, void *&outContext);
	static void Post(TMessageSys inQueue, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority,
		TMessageProc inProc, void *inContext, void *inObject);
	static void Replace(TMessageSys inQueue, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority,
		TMessageProc inProc, void *inContext, void *inObject);
	static void Flush(TMessageSys inQueue, TMessageProc inProc, void *inContext, void *inObject);
	// inFilter: null, or message ids ended by 0. True when one message ran or was dropped.
	static bool Execute(TMessageSys inQueue, const u32 *inFilter);
	static u32 GetCount(TMessageSys inQueue);
	static bool HasPending(TMessageSys inQueue, s16 inMinPriority);	// a message of this priority or higher
};

enum { msg_Error = 1 };
