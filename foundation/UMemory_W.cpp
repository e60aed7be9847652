/*
 * Windows backing for the framework's memory layer: a lock around the allocator's pools, raw
 * blocks with the alignment the pools need, and relocatable handles built on movable global
 * memory. Each handle holds a 4-byte size prefix ahead of its data. NewHandle and SetSize write
 * the prefix, GetSize reads it, and Lock returns the address just past it, so callers see only
 * their own bytes. _HdlToWinHdl strips the prefix to give a bare system handle.
 */
#include "UMemory.h"
#include "MemPool.h"
#include "UError.h"
#include "Win.h"
#include <atomic>
#include <cstring>

namespace {

// Created on first use: static initialisers allocate before any start-up code of ours runs.
CRITICAL_SECTION __malloc_pool_access;
INIT_ONCE gPoolAccessOnce = INIT_ONCE_STATIC_INIT;
std::atomic<bool> gPoolAccessReady(false);

BOOL CALLBACK CreatePoolAccess(PINIT_ONCE, PVOID, PVOID *)
{
	::InitializeCriticalSection(&__malloc_pool_access);
	// The ready flag lets later entries skip the one-time call; this release store pairs with the
	// acquire load in _MEEnterPoolAccess, so the section is seen initialised.
	gPoolAccessReady.store(true, std::memory_order_release);
	return TRUE;
}

// GlobalAlloc promises 8-byte alignment; a larger one is made by over-allocating, the system's pointer kept below.
const size_t kGlobalAllocAlign = 8;
// Keeps inSize + 4 within a u32: 0x7FFFFFFF + 4 still fits.
const u32 kMaxHandleSize = 0x7FFFFFFF;

HGLOBAL WinHdl(THdl inHdl) { return (HGLOBAL)inHdl; }

void SetPrefix(THdl inHdl, u32 inSize)
{
	void *p = ::GlobalLock(WinHdl(inHdl));
	if (!p) __Fail(errorType_Memory, 101);
	std::memcpy(p, &inSize, 4);
	::GlobalUnlock(WinHdl(inHdl));
}

}

void _MEEnterPoolAccess()
{
	if (!gPoolAccessReady.load(std::memory_order_acquire))
		::InitOnceExecuteOnce(&gPoolAccessOnce, CreatePoolAccess, nullptr, nullptr);
	::EnterCriticalSection(&__malloc_pool_access);
}

void _MELeavePoolAccess()
{
	::LeaveCriticalSection(&__malloc_pool_access);
}

void *_MESysAlloc(size_t inSize)
{
	if (kMEAlign <= kGlobalAllocAlign) return ::GlobalAlloc(GMEM_FIXED, inSize);
	u8 *base = (u8 *)::GlobalAlloc(GMEM_FIXED, inSize + kMEAlign);
	if (!base) return nullptr;
	// Rounds base up past itself to the next multiple of kMEAlign; the mask needs a power of two.
	// With kMEAlign 16 and base 0x1008, chunk is 0x1010 and the pointer goes at 0x1008. With base
	// 0x1010, chunk is 0x1020. Because base is 8-aligned, chunk is 8 to kMEAlign bytes above it,
	// which leaves room for the saved pointer inside the extra kMEAlign bytes.
	u8 *chunk = (u8 *)((uintptr_t(base) + kMEAlign) & ~uintptr_t(kMEAlign - 1));
	std::memcpy(chunk - sizeof base, &base, sizeof base);
	return chunk;
}

void _MESysFree(void *inMem)
{
	if (kMEAlign <= kGlobalAllocAlign) {
		::GlobalFree(inMem);
		return;
	}
	u8 *base;
	// Reads back the pointer that _MESysAlloc stored just below the chunk, so only its chunks may
	// come here.
	std::memcpy(&base, (u8 *)inMem - sizeof base, sizeof base);
	::GlobalFree(base);
}

THdl UMemory::NewHandle(u32 inSize, u32)
{
	if (inSize > kMaxHandleSize) __Fail(errorType_Memory, 101);
	// The 4 extra bytes hold the size prefix; GlobalSize can report more than was asked, so the
	// asked size is kept here.
	HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, inSize + 4);
	if (!mem) __Fail(errorType_Memory, 101);
	StHdl hdl((THdl)mem);
	SetPrefix(hdl, inSize);
	return hdl.Release();
}

THdl UMemory::Clone(THdl inHdl)
{
	Require(inHdl);
	const void *source = ::GlobalLock(WinHdl(inHdl));
	if (!source) return NewHandle(0);
	SIZE_T size = ::GlobalSize(WinHdl(inHdl));
	HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, size);
	void *dest = mem ? ::GlobalLock(mem) : nullptr;
	if (dest) {
		std::memcpy(dest, source, size);
		::GlobalUnlock(mem);
	}
	::GlobalUnlock(WinHdl(inHdl));
	if (!dest) {
		if (mem) ::GlobalFree(mem);
		__Fail(errorType_Memory, 101);
	}
	return (THdl)mem;
}

void UMemory::Dispose(THdl inHdl)
{
	if (inHdl) ::GlobalFree(WinHdl(inHdl));
}

void UMemory::SetSize(THdl inHdl, u32 inSize)
{
	Require(inHdl);
	if (inSize > kMaxHandleSize) __Fail(errorType_Memory, 101);
	if (!::GlobalReAlloc(WinHdl(inHdl), inSize + 4, GMEM_MOVEABLE)) __Fail(errorType_Memory, 101);
	SetPrefix(inHdl, inSize);
}

u32 UMemory::GetSize(THdl inHdl)
{
	Require(inHdl);
	const void *p = ::GlobalLock(WinHdl(inHdl));
	if (!p) return 0;
	u32 size;
	std::memcpy(&size, p, 4);
	::GlobalUnlock(WinHdl(inHdl));
	return size;
}

void *UMemory::Lock(THdl inHdl)
{
	Require(inHdl);
	u8 *p = (u8 *)::GlobalLock(WinHdl(inHdl));
	if (!p) __Fail(errorType_Memory, 101);
	return p + 4;
}

void UMemory::Unlock(THdl inHdl)
{
	if (inHdl) ::GlobalUnlock(WinHdl(inHdl));
}

void UMemory::SetDiscardable(THdl inHdl)
{
	Require(inHdl);
	::GlobalReAlloc(WinHdl(inHdl), 0, GMEM_MODIFY | GMEM_MOVEABLE | GMEM_DISCARDABLE);
}

bool UMemory::ClearDiscardable(THdl inHdl)
{
	Require(inHdl);
	UINT flags = ::GlobalFlags(WinHdl(inHdl));
	if (flags == GMEM_INVALID_HANDLE) return false;
	if (flags & GMEM_DISCARDABLE) ::GlobalReAlloc(WinHdl(inHdl), 0, GMEM_MODIFY | GMEM_MOVEABLE);
	return (flags & GMEM_DISCARDED) != 0;
}

void *_HdlToWinHdl(THdl inHdl, u32 &outSize)
{
	u8 *data = (u8 *)UMemory::Lock(inHdl);
	std::memcpy(&outSize, data - 4, 4);
	// Slides the data down over the prefix so the system handle starts with the caller's bytes;
	// afterwards the handle has no prefix, and GetSize or Lock would misread it.
	std::memmove(data - 4, data, outSize);
	UMemory::Unlock(inHdl);
	return WinHdl(inHdl);
}
