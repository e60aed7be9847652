/*
 * Keeps message timers in a linked list of blocks, each holding a proc, a context, a one-shot flag
 * and the ID of the system timer driving it (0 when stopped). Start gets an ID through the
 * replaceable start hook. When the platform reports an ID as expired, _TMExpired finds its timer,
 * queues a timer message through ReplaceMessage and stops one-shot timers. Dispose stops, unlinks
 * and flushes a timer before freeing its block.
 */
#include "UTimer.h"
#include "UApplication.h"
#include "UError.h"
#include "UMemory.h"

struct TTimerObj {
	TTimerObj *next;
	TSystemTimerID systemTimer;	// 0 while stopped
	TMessageProc proc;
	void *context;
	u8 oneShot;
};

// The hooks default to the Windows timer functions; this module starts and kills system timers
// only through them.
TSystemTimerID (*_gTMStartSystemTimer)(TSystemTimerID, u32) = _TMStartWinTimer;
void (*_gTMKillSystemTimer)(TSystemTimerID) = _TMKillWinTimer;

namespace {

TTimerObj *gTimers = nullptr;

void Unlink(TTimer inTimer)
{
	for (TTimerObj **link = &gTimers; *link; link = &(*link)->next)
		if (*link == inTimer) {
			*link = inTimer->next;
			return;
		}
}

void KillSystemTimer(TTimer inTimer)
{
	if (inTimer->systemTimer) _gTMKillSystemTimer(inTimer->systemTimer);
	inTimer->systemTimer = 0;
}

}

void UTimer::Init() {}

TTimer UTimer::New(TMessageProc inProc, void *inContext)
{
	TTimer timer = (TTimer)UMemory::NewClear(sizeof(TTimerObj));
	timer->proc = inProc;
	timer->context = inContext;
	timer->next = gTimers;
	gTimers = timer;
	return timer;
}

TTimer UTimer::StartNew(TMessageProc inProc, void *inContext, u32 inMillisecs, u32 inRepeat)
{
	TTimer timer = New(inProc, inContext);
	try {
		Start(timer, inMillisecs, inRepeat);
	} catch (...) {
		Dispose(timer);	// unlinks it before the block goes
		throw;
	}
	return timer;
}

void UTimer::Start(TTimer inTimer, u32 inMillisecs, u32 inRepeat)
{
	Require(inTimer);
	inTimer->oneShot = inRepeat == 0;
	TSystemTimerID running = inTimer->systemTimer;
	// The running ID is passed so the hook may restart it in place; a different result means a
	// second system timer now exists.
	inTimer->systemTimer = _gTMStartSystemTimer(running, inMillisecs);
	// One the platform did not restart in place must not fire as well.
	if (running && inTimer->systemTimer != running) _gTMKillSystemTimer(running);
	// A zero ID means the hook failed, and it is reported as a memory error.
	if (!inTimer->systemTimer) __Fail(errorType_Memory, 101);
}

void UTimer::Stop(TTimer inTimer)
{
	if (inTimer) KillSystemTimer(inTimer);
}

void UTimer::Simulate(TTimer inTimer)
{
	if (inTimer) UApplication::ReplaceMessage(msg_Timer, nullptr, 0, -20, inTimer->proc, inTimer->context, inTimer);
}

void UTimer::Dispose(TTimer inTimer)
{
	if (!inTimer) return;
	KillSystemTimer(inTimer);
	Unlink(inTimer);
	UApplication::FlushMessages(inTimer->proc, inTimer->context, inTimer);
	UMemory::Dispose((TPtr)inTimer);
}

bool UTimer::IsRunning(TTimer inTimer)
{
	Require(inTimer);
	return inTimer->systemTimer != 0;
}

void _TMExpired(TSystemTimerID inID)
{
	TTimerObj *timer = gTimers;
	while (timer && timer->systemTimer != inID) timer = timer->next;
	if (!timer) return;
	try {
		// The Windows timer message has woken the loop already.
		UApplication::ReplaceMessage(msg_Timer, nullptr, 0, -20, timer->proc, timer->context, timer);
	} catch (...) {
	}
	// Repeating timers keep their ID and fire again.
	if (timer->oneShot) KillSystemTimer(timer);
}

u32 _TMTimerCount()
{
	u32 n = 0;
	for (TTimerObj *timer = gTimers; timer; timer = timer->next) n++;
	return n;
}
