#pragma once
// Where the archive benchmark's time goes: the calls it makes into zlib, the memory blocks, the flattened stream,
// the writes and the other file-system calls, each counted and timed on its own (time spent in a call it makes
// counts for that one). Built on x86_64 only, where the linker routes these calls through the probe.
#include "Base.h"

struct SArchiveProbe {
	enum ESizes { kUnder4K, kUnder16K, kUnder64K, kUnder256K, kLarger, kSizeClasses };
	u64 inflateCalls, inflateTicks;
	u64 allocations, allocatedBytes, reallocations, moves, movedBytes, disposals, memoryTicks;
	u64 streamCalls, streamBytes, streamTicks;	// the flattened stream, less its writes
	u64 writes, writtenBytes, writeSizes[kSizeClasses], writeTicks;
	u64 opens, creates, existences, deletions, references, links, sizeCalls, fileSysTicks;
};

bool ArchiveProbeBuilt();
void ArchiveProbeStart();	// counts from zero until ArchiveProbeStop
SArchiveProbe ArchiveProbeStop();
double ArchiveProbeMillisecs(u64 inTicks);
// For the reference, which writes by itself: one WriteFile of that size and its ticks.
void ArchiveProbeWrite(u32 inSize, u64 inTicks);
u64 ArchiveProbeTicks();
