// The checks of what an input left behind, over the stand-ins of every floor, and the reading of fuzz input.
#include "FuzzPlatform.h"
#include "UApplication.h"
#include "UMessageSys.h"
#include "UTimer.h"
#include <cstdio>
#include <cstdlib>

// Counts kept by the stand-ins.
u32 _FuzzHandleCount();
u32 _FuzzOpenFileCount();
u32 _FuzzSystemTimerCount();
u32 _FuzzSoundOutputCount();
u32 _FuzzTransportCount();

// What is alive.
FuzzPlatform::SCounts FuzzPlatform::Counts()
{
	UApplication::Init();	// makes the queue once
	return SCounts{_FuzzHandleCount(), _TMTimerCount(), _FuzzSystemTimerCount(), _FuzzTransportCount(),
		_FuzzOpenFileCount(), _FuzzSoundOutputCount(), UMessageSys::GetCount(UApplication::GetQueue())};
}

void FuzzPlatform::CheckNothingLeft(const SCounts &inBefore)
{
	SCounts now = Counts();
	const char *names[] = {"handles", "timers", "system timers", "transports", "open files", "sound outputs",
		"queued messages"};
	const u32 *a = &inBefore.handles, *b = &now.handles;
	bool same = true;
	for (u32 i = 0; i < sizeof(SCounts) / sizeof(u32); i++)
		if (a[i] != b[i]) {
			std::fprintf(stderr, "left over after the input: %s %u, was %u\n", names[i], b[i], a[i]);
			same = false;
		}
	if (!same) std::abort();
}

int FuzzPlatform::RunChecked(const u8 *inData, size_t inSize, void (*inExercise)(CFuzzInput &ioInput))
{
	SCounts before = Counts();
	CFuzzInput input(inData, inSize);
	inExercise(input);
	CheckNothingLeft(before);
	return 0;
}

// Fuzz input.
u32 CFuzzInput::TakeChunkSize(u32 inMax)
{
	u32 n = TakeByte() % inMax + 1;
	return n < GetLeft() ? n : GetLeft();
}

const u8 *CFuzzInput::Take(u32 inSize, u32 &outSize)
{
	outSize = inSize < GetLeft() ? inSize : GetLeft();
	const u8 *p = mData + mOffset;
	mOffset += outSize;
	return p;
}
