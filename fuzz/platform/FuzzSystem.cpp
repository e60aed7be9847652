// The clock, timers, the application's wake-ups, alerts and sound outputs, natively.
#include "FuzzPlatform.h"
#include "UApplication.h"
#include "UDateTime.h"
#include "UError.h"
#include "UMessageSys.h"
#include "USound.h"
#include "UTimer.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The fuzz clock only moves through AdvanceClock, so FuzzPlatform::GetMilliseconds and
// UDateTime::GetMilliseconds always return the same value.
u32 gClock = 1000;
// Ids start at 1 because _TMStartWinTimer treats an inRunning of 0 as no timer at all.
TSystemTimerID gNextTimer = 1;
// Ids of the running system timers, in the order they started; FireTimers walks them in this
// order.
std::vector<TSystemTimerID> *gRunning = new std::vector<TSystemTimerID>;
// Goes up in NewOutput and down in DisposeOutput, so a nonzero value after an input means an
// output was never disposed.
u32 gSoundOutputs = 0;

}

// The block comes from calloc, so scratch starts zeroed; GetOutputScratch hands it out for the
// output's lifetime.
struct TSoundOutputObj {
	TMessageProc proc;
	void *context;
	u8 scratch[kSoundOutputScratchSize];
};

// Clock and timers.
u32 FuzzPlatform::GetMilliseconds() { return gClock; }
// The u32 addition wraps past 0xFFFFFFFF.
void FuzzPlatform::AdvanceClock(u32 inMillisecs) { gClock += inMillisecs; }
u32 UDateTime::GetMilliseconds() { return gClock; }

// Restarting a timer that is still running keeps its id and its place in the firing order; any
// other call appends a fresh id. The interval is ignored, because timers fire only when FireTimers
// runs.
TSystemTimerID _TMStartWinTimer(TSystemTimerID inRunning, u32)
{
	if (inRunning && std::find(gRunning->begin(), gRunning->end(), inRunning) != gRunning->end()) return inRunning;
	gRunning->push_back(gNextTimer);
	return gNextTimer++;
}

// Every copy of the id is erased; an id that is not running is ignored.
void _TMKillWinTimer(TSystemTimerID inID)
{
	gRunning->erase(std::remove(gRunning->begin(), gRunning->end(), inID), gRunning->end());
}

void FuzzPlatform::FireTimers()
{
	// The loop runs over a copy because _TMExpired may start or kill timers. Each id is looked up
	// again, so a timer killed earlier in the same round does not fire; timers started during the
	// round first fire on the next call.
	std::vector<TSystemTimerID> running(*gRunning);
	for (TSystemTimerID id : running)
		if (std::find(gRunning->begin(), gRunning->end(), id) != gRunning->end()) _TMExpired(id);
}

// Counts whole years and then months from inStamp.year. For example, 59 days plus 3661 seconds in
// a non-leap year gives day 59, minus January's 31 and February's 28, so March 1 at 01:01:01. The
// year loop fails past 30000; afterwards day is below that year's length, so the month loop stops
// by December.
bool _StampToCalendar(const SDateTimeStamp &inStamp, SCalendarDate &outDate, u16 &outMsecs)
{
	static const u16 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
	u32 day = inStamp.seconds / 86400, second = inStamp.seconds % 86400;
	u16 year = inStamp.year;
	for (;;) {
		u32 days = UDateTime::IsLeapYear(0, year) ? 366 : 365;
		if (day < days) break;
		day -= days;
		if (++year > 30000) return false;
	}
	u16 month = 0;
	for (;; month++) {
		u32 days = kDays[month] + (month == 1 && UDateTime::IsLeapYear(0, year));
		if (day < days) break;
		day -= days;
	}
	outDate = SCalendarDate{year, u16(month + 1), u16(day + 1), u16(second / 3600), u16(second / 60 % 60),
		u16(second % 60), 0, 0};
	outMsecs = inStamp.msecs;
	return true;
}

// The event loop's wake-ups: nothing waits here, the target runs the queue itself.
void _UAInitWakeWindow() {}
void _UADrainWindowsQueue(bool) {}
void _UAWaitForWindowsMessage() {}
void _UAWake() {}

void UError::Alert(const SError &) {}

// The fuzz platform has no OS last-error value, so code 1 is reported.
[[noreturn]] void _FailLastWinError(const char *inFile, u32 inLine) { _FailWinError(1, inFile, inLine); }

// Sound outputs take the samples at once, read them through, and report them played. They refuse what the wave
// output refuses.
TSoundOutput USound::NewOutput(u32 inChannels, u32 inSampleRate, u32 inBytesPerSample, u32, u32, TMessageProc inProc,
	void *inContext, u32)
{
	// A zero channel count, sample rate or sample size raises General 2.
	if (!inChannels || !inSampleRate || !inBytesPerSample) __Fail(errorType_General, 2);
	u64 blockAlign = (u64)inChannels * inBytesPerSample;
	// The math is done in u64 so it cannot overflow. The block align must fit 16 bits and the byte
	// rate 32 bits, else General 4; for example, 2 channels × 2 bytes × 44100 gives 176400, which
	// passes.
	if (blockAlign > 0xFFFF || blockAlign * inSampleRate > 0xFFFFFFFF) __Fail(errorType_General, 4);
	auto *output = (TSoundOutput)std::calloc(1, sizeof(TSoundOutputObj));
	output->proc = inProc;
	output->context = inContext;
	gSoundOutputs++;
	return output;
}

// A zero size raises an error. Every sample byte is read into a volatile sum, so a sanitizer
// catches a read past the samples. The samples are then reported done at once.
void USound::EnqueueOutput(TSoundOutput inOutput, const void *inSamples, u32 inSize)
{
	Require(inOutput);
	Require(inSamples);
	if (!inSize) __Fail(errorType_General, 2);
	volatile u8 sum = 0;
	for (u32 i = 0; i < inSize; i++) sum = u8(sum + ((const u8 *)inSamples)[i]);
	SSoundDoneMsgData done = {inSamples, inSize};
	// The output is posted as the message object, so DisposeOutput can flush anything still queued
	// for it.
	UApplication::PostMessage(msg_SoundFinished, &done, sizeof done, 0, inOutput->proc, inOutput->context, inOutput);
}

void *USound::GetOutputScratch(TSoundOutput inOutput)
{
	Require(inOutput);
	return inOutput->scratch;
}

void USound::DisposeOutput(TSoundOutput inOutput)
{
	if (!inOutput) return;
	// Queued messages for this output are flushed first, so none is delivered after the block is
	// freed.
	UApplication::FlushMessages(inOutput->proc, inOutput->context, inOutput);
	std::free(inOutput);
	gSoundOutputs--;
}

u32 _FuzzSystemTimerCount() { return (u32)gRunning->size(); }
u32 _FuzzSoundOutputCount() { return gSoundOutputs; }
