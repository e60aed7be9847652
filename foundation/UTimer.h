#pragma once
// One-shot and repeating timers, delivered as message 2 at priority -20, at most one pending per timer.
#include "Base.h"

class UTimer {
public:
	static void Init();
	static TTimer New(TMessageProc inProc, void *inContext);	// stopped; the caller Disposes it
	static TTimer StartNew(TMessageProc inProc, void *inContext, u32 inMillisecs, u32 inRepeat);
	static void Start(TTimer inTimer, u32 inMillisecs, u32 inRepeat);
	static void Stop(TTimer inTimer);
	static void Simulate(TTimer inTimer);
	static void Dispose(TTimer inTimer);
	static bool IsRunning(TTimer inTimer);
};

// Platform side: a system timer id, 0 when refused; and the expiry entry the platform calls. A start given the id of
// a running system timer restarts that one in the same call where it can (the answer is then that id).
typedef uintptr_t TSystemTimerID;
extern TSystemTimerID (*_gTMStartSystemTimer)(TSystemTimerID inRunning, u32 inMillisecs);
extern void (*_gTMKillSystemTimer)(TSystemTimerID inID);
TSystemTimerID _TMStartWinTimer(TSystemTimerID inRunning, u32 inMillisecs);
void _TMKillWinTimer(TSystemTimerID inID);
void _TMExpired(TSystemTimerID inID);
u32 _TMTimerCount();	// timers alive, for checks
