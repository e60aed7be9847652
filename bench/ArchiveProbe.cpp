/*
 * Counts and times the calls the archive benchmark makes into zlib, memory, the flattened stream
 * and the file system, all into the one record gProbe. With CORVANE_ARCHIVE_PROBE defined, each
 * __wrap_ function stands in for the real one: while gOn is false it passes straight through,
 * otherwise it bumps its counters and then times the real call inside an StTimed scope. StTimed
 * scopes nest through a static pointer, so each probed call is charged only the time not spent in
 * probed calls it makes itself. ArchiveProbeStart zeroes the record and turns counting on;
 * ArchiveProbeStop turns it off and returns a copy.
 */
#include "ArchiveProbe.h"
#include "MemPool.h"
#include "Win.h"
#include <zlib.h>
#include <cstring>

namespace {

// Zeroed by ArchiveProbeStart and returned by ArchiveProbeStop.
SArchiveProbe gProbe;
// While false, every wrapper and ArchiveProbeWrite leave gProbe untouched.
bool gOn;

// Times a call exclusive of the probed calls it makes.
class StTimed {
public:
	// Pushes itself as the innermost timer; scopes must close in the reverse order they opened,
	// which holds because each is a local of its wrapper.
	explicit StTimed(u64 &ioTicks) : mTicks(ioTicks), mParent(sCurrent), mStart(ArchiveProbeTicks()) { sCurrent = this; }
	~StTimed()
	{
		// Example: an outer call spanning 10 ticks whose inner probed call spans 4 is charged 6
		// and the inner 4, and the outer's own parent adds the full 10 to its child time.
		u64 spent = ArchiveProbeTicks() - mStart;
		mTicks += spent - mChildren;
		if (mParent) mParent->mChildren += spent;
		sCurrent = mParent;
	}
	StTimed(const StTimed &) = delete;
	StTimed &operator=(const StTimed &) = delete;

private:
	// The innermost open timer, null outside every probed call.
	static StTimed *sCurrent;
	u64 &mTicks;
	StTimed *mParent;
	// Ticks spent in timers opened while this one was innermost, subtracted from its own span.
	u64 mStart, mChildren = 0;
};
StTimed *StTimed::sCurrent;

void CountWrite(u32 inSize)
{
	gProbe.writes++;
	gProbe.writtenBytes += inSize;
	// Each class is bounded from above: 1,460 bytes is kUnder4K, exactly 4,096 is kUnder16K, and
	// 262,144 or more is kLarger.
	u32 c = inSize < 4096 ? SArchiveProbe::kUnder4K : inSize < 16384 ? SArchiveProbe::kUnder16K
		: inSize < 65536 ? SArchiveProbe::kUnder64K : inSize < 262144 ? SArchiveProbe::kUnder256K : SArchiveProbe::kLarger;
	gProbe.writeSizes[c]++;
}

}

u64 ArchiveProbeTicks()
{
	LARGE_INTEGER t;
	::QueryPerformanceCounter(&t);
	return (u64)t.QuadPart;
}

double ArchiveProbeMillisecs(u64 inTicks)
{
	LARGE_INTEGER f;
	::QueryPerformanceFrequency(&f);
	// Ticks to milliseconds: 3,000,000 ticks at a 10 MHz frequency give 300 ms.
	return 1000.0 * (double)inTicks / (double)f.QuadPart;
}

void ArchiveProbeStart()
{
	// Every counter starts from zero, so each run's figures are its own.
	std::memset(&gProbe, 0, sizeof gProbe);
	gOn = true;
}

SArchiveProbe ArchiveProbeStop()
{
	gOn = false;
	// A copy, so later runs do not change the figures already returned.
	return gProbe;
}

void ArchiveProbeWrite(u32 inSize, u64 inTicks)
{
	// The reference's own WriteFile lands in the same counters the wrapped UFileSys::Write fills,
	// so both sides' writes compare class by class.
	if (!gOn) return;
	CountWrite(inSize);
	gProbe.writeTicks += inTicks;
}

#ifndef CORVANE_ARCHIVE_PROBE

// Without the define no wrapper exists and the benchmark skips its probed round.
bool ArchiveProbeBuilt() { return false; }

#else

bool ArchiveProbeBuilt() { return true; }

// The linker's --wrap sends each call below here first; __real_ names the function itself.
extern "C" {

int __real_inflate(z_streamp, int);
int __wrap_inflate(z_streamp inStream, int inFlush)
{
	if (!gOn) return __real_inflate(inStream, inFlush);
	gProbe.inflateCalls++;
	// The call is counted before the timer opens, so the counting is left out of inflateTicks.
	StTimed timed(gProbe.inflateTicks);
	return __real_inflate(inStream, inFlush);
}

// UMemory::New(size_t), NewClear(size_t), Reallocate(TPtr, size_t), Dispose(TPtr)
TPtr __real__ZN7UMemory3NewEy(size_t);
TPtr __wrap__ZN7UMemory3NewEy(size_t inSize)
{
	if (!gOn) return __real__ZN7UMemory3NewEy(inSize);
	gProbe.allocations++;
	gProbe.allocatedBytes += inSize;
	StTimed timed(gProbe.memoryTicks);
	return __real__ZN7UMemory3NewEy(inSize);
}

TPtr __real__ZN7UMemory8NewClearEy(size_t);
TPtr __wrap__ZN7UMemory8NewClearEy(size_t inSize)
{
	if (!gOn) return __real__ZN7UMemory8NewClearEy(inSize);
	gProbe.allocations++;
	gProbe.allocatedBytes += inSize;
	StTimed timed(gProbe.memoryTicks);
	return __real__ZN7UMemory8NewClearEy(inSize);
}

TPtr __real__ZN7UMemory10ReallocateEP7TPtrObjy(TPtr, size_t);
TPtr __wrap__ZN7UMemory10ReallocateEP7TPtrObjy(TPtr inPtr, size_t inSize)
{
	if (!gOn) return __real__ZN7UMemory10ReallocateEP7TPtrObjy(inPtr, inSize);
	gProbe.reallocations++;
	// The old block's size is taken before the real call; a null pointer counts as 0 bytes.
	u32 before = inPtr ? _MEBlockSize(inPtr) - 4 : 0;
	StTimed timed(gProbe.memoryTicks);
	TPtr p = __real__ZN7UMemory10ReallocateEP7TPtrObjy(inPtr, inSize);
	// A changed pointer counts as a move of the smaller of the old and new sizes: 100 bytes grown
	// to 300 count 100 moved.
	if (inPtr && p != inPtr) {
		gProbe.moves++;
		gProbe.movedBytes += before < inSize ? before : inSize;
	}
	return p;
}

void __real__ZN7UMemory7DisposeEP7TPtrObj(TPtr);
void __wrap__ZN7UMemory7DisposeEP7TPtrObj(TPtr inPtr)
{
	if (!gOn) return __real__ZN7UMemory7DisposeEP7TPtrObj(inPtr);
	// Disposing null is passed on but not counted.
	if (inPtr) gProbe.disposals++;
	StTimed timed(gProbe.memoryTicks);
	__real__ZN7UMemory7DisposeEP7TPtrObj(inPtr);
}

// UFileSys::ProcessUnflatten(TFileSysRef, const void *, u32)
bool __real__ZN8UFileSys16ProcessUnflattenEP14TFileSysRefObjPKvj(TFileSysRef, const void *, u32);
bool __wrap__ZN8UFileSys16ProcessUnflattenEP14TFileSysRefObjPKvj(TFileSysRef inRef, const void *inData, u32 inSize)
{
	if (!gOn) return __real__ZN8UFileSys16ProcessUnflattenEP14TFileSysRefObjPKvj(inRef, inData, inSize);
	gProbe.streamCalls++;
	gProbe.streamBytes += inSize;
	// Writes made from within the stream open their own nested timer, so streamTicks leaves their
	// time out.
	StTimed timed(gProbe.streamTicks);
	return __real__ZN8UFileSys16ProcessUnflattenEP14TFileSysRefObjPKvj(inRef, inData, inSize);
}

// UFileSys::Write(TFileSysRef, u32, const void *, u32, u32)
u32 __real__ZN8UFileSys5WriteEP14TFileSysRefObjjPKvjj(TFileSysRef, u32, const void *, u32, u32);
u32 __wrap__ZN8UFileSys5WriteEP14TFileSysRefObjjPKvjj(TFileSysRef inRef, u32 inOffset, const void *inData, u32 inSize,
	u32 inOptions)
{
	if (!gOn) return __real__ZN8UFileSys5WriteEP14TFileSysRefObjjPKvjj(inRef, inOffset, inData, inSize, inOptions);
	CountWrite(inSize);
	StTimed timed(gProbe.writeTicks);
	return __real__ZN8UFileSys5WriteEP14TFileSysRefObjjPKvjj(inRef, inOffset, inData, inSize, inOptions);
}

// The other file-system calls of unpacking: opening for the stream, creating, existence, deleting, references,
// shortcut checks and sizes.
void __real__Z16_FSOpenForStreamP14TFileSysRefObjb(TFileSysRef, bool);
void __wrap__Z16_FSOpenForStreamP14TFileSysRefObjb(TFileSysRef inRef, bool inWrite)
{
	if (!gOn) return __real__Z16_FSOpenForStreamP14TFileSysRefObjb(inRef, inWrite);
	gProbe.opens++;
	// All calls of this group share fileSysTicks; only their counts are kept apart.
	StTimed timed(gProbe.fileSysTicks);
	__real__Z16_FSOpenForStreamP14TFileSysRefObjb(inRef, inWrite);
}

void __real__ZN8UFileSys10CreateFileEP14TFileSysRefObjjj(TFileSysRef, u32, u32);
void __wrap__ZN8UFileSys10CreateFileEP14TFileSysRefObjjj(TFileSysRef inRef, u32 inType, u32 inCreator)
{
	if (!gOn) return __real__ZN8UFileSys10CreateFileEP14TFileSysRefObjjj(inRef, inType, inCreator);
	gProbe.creates++;
	StTimed timed(gProbe.fileSysTicks);
	__real__ZN8UFileSys10CreateFileEP14TFileSysRefObjjj(inRef, inType, inCreator);
}

bool __real__ZN8UFileSys6ExistsEP14TFileSysRefObjPb(TFileSysRef, bool *);
bool __wrap__ZN8UFileSys6ExistsEP14TFileSysRefObjPb(TFileSysRef inRef, bool *outIsFolder)
{
	if (!gOn) return __real__ZN8UFileSys6ExistsEP14TFileSysRefObjPb(inRef, outIsFolder);
	gProbe.existences++;
	StTimed timed(gProbe.fileSysTicks);
	return __real__ZN8UFileSys6ExistsEP14TFileSysRefObjPb(inRef, outIsFolder);
}

void __real__ZN8UFileSys10DeleteFileEP14TFileSysRefObj(TFileSysRef);
void __wrap__ZN8UFileSys10DeleteFileEP14TFileSysRefObj(TFileSysRef inRef)
{
	if (!gOn) return __real__ZN8UFileSys10DeleteFileEP14TFileSysRefObj(inRef);
	gProbe.deletions++;
	StTimed timed(gProbe.fileSysTicks);
	__real__ZN8UFileSys10DeleteFileEP14TFileSysRefObj(inRef);
}

// UFileSys::New(TFileSysRef, const void *, u32, const u8 *, u32, u16 *)
TFileSysRef __real__ZN8UFileSys3NewEP14TFileSysRefObjPKvjPKhjPt(TFileSysRef, const void *, u32, const u8 *, u32,
	u16 *);
TFileSysRef __wrap__ZN8UFileSys3NewEP14TFileSysRefObjPKvjPKhjPt(TFileSysRef inRoot, const void *inPath, u32 inSize,
	const u8 *inName, u32 inOptions, u16 *outType)
{
	if (!gOn)
		return __real__ZN8UFileSys3NewEP14TFileSysRefObjPKvjPKhjPt(inRoot, inPath, inSize, inName, inOptions, outType);
	gProbe.references++;
	StTimed timed(gProbe.fileSysTicks);
	return __real__ZN8UFileSys3NewEP14TFileSysRefObjPKvjPKhjPt(inRoot, inPath, inSize, inName, inOptions, outType);
}

bool __real__ZN8UFileSys6IsLinkEP14TFileSysRefObj(TFileSysRef);
bool __wrap__ZN8UFileSys6IsLinkEP14TFileSysRefObj(TFileSysRef inRef)
{
	if (!gOn) return __real__ZN8UFileSys6IsLinkEP14TFileSysRefObj(inRef);
	gProbe.links++;
	StTimed timed(gProbe.fileSysTicks);
	return __real__ZN8UFileSys6IsLinkEP14TFileSysRefObj(inRef);
}

// UFileSys::GetSize(TFileSysRef, u32)
u32 __real__ZN8UFileSys7GetSizeEP14TFileSysRefObjj(TFileSysRef, u32);
u32 __wrap__ZN8UFileSys7GetSizeEP14TFileSysRefObjj(TFileSysRef inRef, u32 inOptions)
{
	if (!gOn) return __real__ZN8UFileSys7GetSizeEP14TFileSysRefObjj(inRef, inOptions);
	gProbe.sizeCalls++;
	StTimed timed(gProbe.fileSysTicks);
	return __real__ZN8UFileSys7GetSizeEP14TFileSysRefObjj(inRef, inOptions);
}

}

#endif
