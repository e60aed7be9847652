// Pointer blocks and handles straight over malloc, so that the address sanitizer sees every block on its own: the
// pool is left out of this build, and a resized handle always moves, so a pointer kept across a resize shows.
#include "FuzzPlatform.h"
#include "MemPool.h"
#include "UError.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>
#include <malloc.h>

// A handle: its own malloc block, the size asked for, and a discardable flag that is set and
// cleared here but not read.
struct THdlObj {
	u8 *data;
	u32 size;
	bool discardable;
};

namespace {

const u32 kMaxHandleSize = 0x7FFFFFFF;
u32 gHandles = 0;
// SetLargestBlock lowers this cap, never above kMEMaxSize, so larger pool requests fail as if
// memory ran out.
size_t gLargestBlock = kMEMaxSize;

void *Allocate(size_t inSize)
{
	return inSize == 0 || inSize > gLargestBlock ? nullptr : std::malloc(inSize);
}

// At least one byte, so a zero-size handle still has its own block.
u8 *NewData(u32 inSize) { return (u8 *)std::malloc(inSize ? inSize : 1); }

}

void FuzzPlatform::SetLargestBlock(size_t inSize) { gLargestBlock = inSize < kMEMaxSize ? inSize : kMEMaxSize; }

void _MEEnterPoolAccess() {}
void _MELeavePoolAccess() {}
void *_MESysAlloc(size_t inSize) { return std::malloc(inSize); }
void _MESysFree(void *inMem) { std::free(inMem); }

void _MEInitPool(mem_pool_obj *outPool, TMESysAllocProc inAlloc, TMESysFreeProc inFree)
{
	// The pool is zeroed and keeps only the two procedures; the pool allocators below ignore it.
	std::memset(outPool, 0, sizeof *outPool);
	outPool->sysAlloc = inAlloc;
	outPool->sysFree = inFree;
}

void *_MEPoolAlloc(mem_pool_obj *, size_t inSize) { return Allocate(inSize); }

void *_MEPoolAllocClear(mem_pool_obj *, size_t inSize)
{
	void *p = Allocate(inSize);
	if (p) std::memset(p, 0, inSize);
	return p;
}

void _MEPoolFree(mem_pool_obj *, void *inPtr) { std::free(inPtr); }

void *_MEPoolRealloc(mem_pool_obj *ioPool, void *inPtr, size_t inSize)
{
	if (!inPtr) return Allocate(inSize);
	if (!inSize) {
		_MEPoolFree(ioPool, inPtr);
		return nullptr;
	}
	void *p = Allocate(inSize);
	if (!p) return nullptr;
	// The smaller of the old and new sizes is copied into the fresh block before the old one is
	// freed.
	size_t old = malloc_usable_size(inPtr);	// the size asked for, under the address sanitizer
	std::memcpy(p, inPtr, old < inSize ? old : inSize);
	_MEPoolFree(ioPool, inPtr);
	return p;
}

THdl UMemory::NewHandle(u32 inSize, u32)
{
	if (inSize > kMaxHandleSize) __Fail(errorType_Memory, 101);
	THdl h = (THdl)std::calloc(1, sizeof(THdlObj));
	h->data = NewData(inSize);
	if (!h->data) {
		std::free(h);
		__Fail(errorType_Memory, 101);
	}
	h->size = inSize;
	// Counted so the harness can compare live handles before and after an input; Dispose lowers
	// it, and a null handle leaves it alone.
	gHandles++;
	return h;
}

THdl UMemory::Clone(THdl inHdl)
{
	Require(inHdl);
	THdl h = NewHandle(inHdl->size);
	std::memcpy(h->data, inHdl->data, inHdl->size);
	return h;
}

void UMemory::Dispose(THdl inHdl)
{
	if (!inHdl) return;
	std::free(inHdl->data);
	std::free(inHdl);
	gHandles--;
}

void UMemory::SetSize(THdl inHdl, u32 inSize)
{
	Require(inHdl);
	if (inSize > kMaxHandleSize) __Fail(errorType_Memory, 101);
	u8 *data = NewData(inSize);
	if (!data) __Fail(errorType_Memory, 101);
	// The smaller of the two sizes is copied; growing leaves the new tail unset.
	std::memcpy(data, inHdl->data, inHdl->size < inSize ? inHdl->size : inSize);
	std::free(inHdl->data);
	inHdl->data = data;
	inHdl->size = inSize;
}

u32 UMemory::GetSize(THdl inHdl)
{
	Require(inHdl);
	return inHdl->size;
}

void *UMemory::Lock(THdl inHdl)
{
	Require(inHdl);
	return inHdl->data;
}

void UMemory::Unlock(THdl) {}

void UMemory::SetDiscardable(THdl inHdl)
{
	Require(inHdl);
	inHdl->discardable = true;
}

bool UMemory::ClearDiscardable(THdl inHdl)
{
	Require(inHdl);
	inHdl->discardable = false;
	return false;	// never discarded here
}

u32 _FuzzHandleCount() { return gHandles; }
