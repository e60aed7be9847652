#pragma once
// The boundary-tag pool behind pointer blocks: a circular free list searched next-fit from a rover, over chunks
// taken from a system allocator. The caller holds the pool's lock around every call.
#include "Base.h"

// Payloads are aligned to kMEAlign; block sizes are multiples of it, with a 4-byte header just before the payload.
const size_t kMEAlign = sizeof(void *) == 4 ? 8 : 16;
// A free block holds its header, two list links and a footer.
const u32 kMEMinBlock = sizeof(void *) == 4 ? 16 : 32;
// Chunk links, padding and the start marker before the first block, and the end marker after the last.
const u32 kMEChunkOverhead = (2 * sizeof(void *) + 8 + kMEAlign - 1) & ~(kMEAlign - 1);
const u32 kMEChunkSize = 32768;
// The largest block whose size fits the header word and whose chunk size fits a size_t.
const u32 kMEMaxBlock = (sizeof(size_t) == 4 ? 0xFFFFFFFFu - kMEChunkOverhead : 0xFFFFFFF0u) & ~u32(kMEAlign - 1);
const size_t kMEMaxSize = kMEMaxBlock - 4;

typedef void *(*TMESysAllocProc)(size_t inSize);	// memory aligned to kMEAlign, or null
typedef void (*TMESysFreeProc)(void *inMem);

struct mem_pool_obj {
	u8 *rover;
	u8 freeHead[4 + 2 * sizeof(void *)];	// a free block of size 0: the sentinel of the free list
	TMESysAllocProc sysAlloc;
	TMESysFreeProc sysFree;
	u32 chunkSize;
	u32 poolLargeRequests;
	u8 *lastChunk;
	u32 chunkCount;
	u32 sysAllocCount;
	u32 sysFreeCount;
};

void _MEInitPool(mem_pool_obj *outPool, TMESysAllocProc inAlloc, TMESysFreeProc inFree);
void *_MEPoolAlloc(mem_pool_obj *ioPool, size_t inSize);
void *_MEPoolAllocClear(mem_pool_obj *ioPool, size_t inSize);
void *_MEPoolRealloc(mem_pool_obj *ioPool, void *inPtr, size_t inSize);
void _MEPoolFree(mem_pool_obj *ioPool, void *inPtr);

// For tests and the bench.
struct SMEPoolCensus {
	u32 chunks;
	u32 usedBlocks;
	u32 freeBlocks;
	size_t freeBytes;
};
u32 _MEBlockSize(const void *inPtr);
// Walks every chunk and the free list: null when the pool is sound, else what is wrong. Allocates nothing.
const char *_MEPoolCheck(const mem_pool_obj *inPool, SMEPoolCensus *outCensus = nullptr);
// The process-wide pool behind UMemory (initialised by this call if need be).
mem_pool_obj *_MEGlobalPool();

// The platform side (UMemory_W.cpp): chunk memory, and the critical section around every pool operation.
void *_MESysAlloc(size_t inSize);
void _MESysFree(void *inMem);
void _MEEnterPoolAccess();
void _MELeavePoolAccess();
