/*
 * Provides the framework's memory layer. Pointer blocks and the global new and delete all come
 * from one pool, which is created on first use inside the pool access. Handle edits that resize
 * keep one order: grow before moving bytes toward the end, and move bytes toward the start before
 * shrinking, so no byte is moved past either end. A failed allocation raises (Memory, 101), and a
 * zero-size pointer request raises (General, 2) instead of returning null. CRC-32 uses a table
 * built at compile time.
 */
#include "UMemory.h"
#include "MemPool.h"
#include "UError.h"
#include <cstring>
#include <new>

namespace {

// Zero-initialised before any static initialiser runs, so allocations made during start-up find it ready.
mem_pool_obj gPool;
// Set once by Pool(), inside the pool access.
bool gPoolReady;

const u32 kMaxHandleSize = 0x7FFFFFFF;

// Holds __malloc_pool_access for one pool operation.
class StPoolAccess {
public:
	StPoolAccess() { _MEEnterPoolAccess(); }
	~StPoolAccess() { _MELeavePoolAccess(); }
	StPoolAccess(const StPoolAccess &) = delete;
	StPoolAccess &operator=(const StPoolAccess &) = delete;
	// Callers must already hold the access, so the pool is initialised only once, inside it.
	mem_pool_obj *Pool()
	{
		if (!gPoolReady) {
			_MEInitPool(&gPool, _MESysAlloc, _MESysFree);
			gPoolReady = true;
		}
		return &gPool;
	}
};

void *PoolAlloc(size_t inSize)
{
	StPoolAccess access;
	return _MEPoolAlloc(access.Pool(), inSize);
}

void *PoolAllocClear(size_t inSize)
{
	StPoolAccess access;
	return _MEPoolAllocClear(access.Pool(), inSize);
}

void PoolFree(void *inPtr)
{
	if (!inPtr) return;
	StPoolAccess access;
	// A pool pointer can exist only after initialisation. The check turns a free before any
	// allocation into nothing.
	if (gPoolReady) _MEPoolFree(&gPool, inPtr);
}

// A handle's size grown by inAdd bytes; (3, 101) when a handle cannot hold it.
u32 GrownSize(u32 inSize, u32 inAdd)
{
	// Checks before adding: a size of 0x7FFFFFF0 grown by 0x20 would exceed 0x7FFFFFFF, so it
	// raises instead of wrapping.
	if (inSize > kMaxHandleSize || inAdd > kMaxHandleSize - inSize) __Fail(errorType_Memory, 101);
	return inSize + inAdd;
}

bool IsDelimiter(u8 inByte, const char *inDelimiters)
{
	for (const char *d = inDelimiters; d && *d; d++)
		if (u8(*d) == inByte) return true;
	return false;
}

int HexValue(u8 inChar)
{
	if (inChar >= '0' && inChar <= '9') return inChar - '0';
	if (inChar >= 'A' && inChar <= 'F') return inChar - 'A' + 10;
	if (inChar >= 'a' && inChar <= 'f') return inChar - 'a' + 10;
	return -1;
}

struct SCRCTable {
	u32 entry[256];
	constexpr SCRCTable() : entry()
	{
		for (u32 i = 0; i < 256; i++) {
			u32 crc = i << 24;
			// Builds the MSB-first (non-reflected) CRC-32 table for polynomial 0x04C11DB7. Each
			// entry is the index shifted to the top byte and divided one bit at a time.
			for (int bit = 0; bit < 8; bit++) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
			entry[i] = crc;
		}
	}
};
constexpr SCRCTable kCRCTable;

}

mem_pool_obj *_MEGlobalPool()
{
	StPoolAccess access;
	return access.Pool();
}

void UMemory::Init() {}

TPtr UMemory::New(size_t inSize)
{
	// Zero raises, which is why the operator new functions below ask for at least one byte.
	if (!inSize) __Fail(errorType_General, 2);
	void *p = PoolAlloc(inSize);
	if (!p) __Fail(errorType_Memory, 101);
	return (TPtr)p;
}

TPtr UMemory::New(const void *inData, size_t inSize)
{
	TPtr p = New(inSize);
	// With null inData the block of inSize bytes is left uninitialised.
	if (inData) std::memcpy(p, inData, inSize);
	return p;
}

TPtr UMemory::NewClear(size_t inSize)
{
	if (!inSize) __Fail(errorType_General, 2);
	void *p = PoolAllocClear(inSize);
	if (!p) __Fail(errorType_Memory, 101);
	return (TPtr)p;
}

void UMemory::Dispose(TPtr inPtr)
{
	PoolFree(inPtr);
}

TPtr UMemory::Reallocate(TPtr inPtr, size_t inSize)
{
	if (!inPtr && !inSize) return nullptr;
	void *p;
	{
		StPoolAccess access;
		p = _MEPoolRealloc(access.Pool(), inPtr, inSize);
	}
	// A null result counts as failure only when a size was asked for.
	if (!p && inSize) __Fail(errorType_Memory, 101);
	return (TPtr)p;
}

// Standard C++ wants a unique pointer even for size 0, so that asks for one byte.
void *operator new(size_t inSize) { return UMemory::New(inSize ? inSize : 1); }
void *operator new[](size_t inSize) { return UMemory::New(inSize ? inSize : 1); }
// The nothrow forms call the pool directly, so a failure returns null instead of raising.
void *operator new(size_t inSize, const std::nothrow_t &) noexcept { return PoolAlloc(inSize ? inSize : 1); }
void *operator new[](size_t inSize, const std::nothrow_t &) noexcept { return PoolAlloc(inSize ? inSize : 1); }
void operator delete(void *inPtr) noexcept { PoolFree(inPtr); }
void operator delete[](void *inPtr) noexcept { PoolFree(inPtr); }
void operator delete(void *inPtr, size_t) noexcept { PoolFree(inPtr); }
void operator delete[](void *inPtr, size_t) noexcept { PoolFree(inPtr); }
void operator delete(void *inPtr, const std::nothrow_t &) noexcept { PoolFree(inPtr); }
void operator delete[](void *inPtr, const std::nothrow_t &) noexcept { PoolFree(inPtr); }

THdl UMemory::NewHandle(const void *inData, u32 inSize, u32 inFlags)
{
	// If copying raises, StHdl disposes the new handle. Release hands it to the caller only after
	// success.
	StHdl hdl(NewHandle(inSize, inFlags));
	if (inData && inSize) {
		StHandleLocker lock(hdl);
		std::memcpy(lock.Data(), inData, inSize);
	}
	return hdl.Release();
}

THdl UMemory::NewHandleClear(u32 inSize, u32 inFlags)
{
	StHdl hdl(NewHandle(inSize, inFlags));
	{
		StHandleLocker lock(hdl);
		std::memset(lock.Data(), 0, inSize);
	}
	return hdl.Release();
}

void UMemory::Reallocate(THdl inHdl, u32 inSize)
{
	ClearDiscardable(inHdl);
	SetSize(inHdl, inSize);
}

void UMemory::ReallocateClear(THdl inHdl, u32 inSize)
{
	ClearDiscardable(inHdl);
	SetSize(inHdl, inSize);
	StHandleLocker lock(inHdl);
	// Clears the whole handle, old contents included, not only the added part.
	std::memset(lock.Data(), 0, inSize);
}

void UMemory::Set(THdl inHdl, const void *inData, u32 inSize)
{
	SetSize(inHdl, inSize);
	// The size is set even with null data, so Set(h, nullptr, n) only resizes.
	if (!inData || !inSize) return;
	StHandleLocker lock(inHdl);
	std::memcpy(lock.Data(), inData, inSize);
}

void UMemory::Append(THdl inHdl, const void *inData, u32 inSize)
{
	Require(inHdl);
	if (!inSize) return;
	u32 size = GetSize(inHdl);
	// Grows first, then copies at the old end; null inData just extends the handle.
	SetSize(inHdl, GrownSize(size, inSize));
	if (!inData) return;
	StHandleLocker lock(inHdl);
	std::memcpy((u8 *)lock.Data() + size, inData, inSize);
}

u32 UMemory::Insert(THdl inHdl, u32 inOffset, const void *inData, u32 inSize)
{
	Require(inHdl);
	if (!inSize) return inOffset;
	u32 size = GetSize(inHdl);
	// An offset past the end becomes an append.
	if (inOffset > size) inOffset = size;
	SetSize(inHdl, GrownSize(size, inSize));
	StHandleLocker lock(inHdl);
	u8 *p = (u8 *)lock.Data();
	// The ranges overlap, so memmove is used. With size 10, offset 4 and 3 bytes inserted, bytes 4
	// to 9 move to 7 to 12, and 4 to 6 receive inData.
	std::memmove(p + inOffset + inSize, p + inOffset, size - inOffset);
	if (inData) std::memcpy(p + inOffset, inData, inSize);
	return inOffset;
}

u32 UMemory::Remove(THdl inHdl, u32 inOffset, u32 inSize)
{
	Require(inHdl);
	if (!inSize) return inOffset;
	u32 size = GetSize(inHdl);
	if (inOffset >= size) return size;
	if (inSize > size - inOffset) inSize = size - inOffset;
	{
		StHandleLocker lock(inHdl);
		u8 *p = (u8 *)lock.Data();
		// The tail moves down while the handle still holds it; the handle shrinks only afterwards.
		std::memmove(p + inOffset, p + inOffset + inSize, size - inOffset - inSize);
	}
	SetSize(inHdl, size - inSize);
	return inOffset;
}

u32 UMemory::Replace(THdl inHdl, u32 inOffset, u32 inOldSize, const void *inData, u32 inSize)
{
	Require(inHdl);
	u32 size = GetSize(inHdl);
	if (inOffset > size) inOffset = size;
	// Clamps the old range to what exists: size 10, offset 8 and old size 5 give old size 2 and a
	// tail of 0.
	if (inOldSize > size - inOffset) inOldSize = size - inOffset;
	u32 tail = size - inOffset - inOldSize;
	if (inSize > inOldSize) {
		SetSize(inHdl, GrownSize(size, inSize - inOldSize));
		StHandleLocker lock(inHdl);
		u8 *p = (u8 *)lock.Data() + inOffset;
		std::memmove(p + inSize, p + inOldSize, tail);
	} else if (inSize < inOldSize) {
		{
			StHandleLocker lock(inHdl);
			u8 *p = (u8 *)lock.Data() + inOffset;
			std::memmove(p + inSize, p + inOldSize, tail);
		}
		SetSize(inHdl, size - (inOldSize - inSize));
	}
	if (inData && inSize) {
		StHandleLocker lock(inHdl);
		std::memcpy((u8 *)lock.Data() + inOffset, inData, inSize);
	}
	return inOffset;
}

u32 UMemory::Read(THdl inHdl, u32 inOffset, void *outData, u32 inSize)
{
	if (!inHdl) return 0;
	u32 size = GetSize(inHdl);
	if (inOffset >= size) return 0;
	if (inSize > size - inOffset) inSize = size - inOffset;
	StHandleLocker lock(inHdl);
	std::memcpy(outData, (const u8 *)lock.Data() + inOffset, inSize);
	return inSize;
}

u32 UMemory::ReadLong(THdl inHdl, u32 inOffset)
{
	u32 value = 0;
	if (inHdl) {
		u32 size = GetSize(inHdl);
		// Testing inOffset <= size first keeps size - inOffset from wrapping. The value is copied
		// in native byte order.
		if (inOffset <= size && size - inOffset >= 4) {
			StHandleLocker lock(inHdl);
			std::memcpy(&value, (const u8 *)lock.Data() + inOffset, 4);
		}
	}
	return value;
}

void UMemory::WriteLong(THdl inHdl, u32 inOffset, u32 inValue)
{
	Require(inHdl);
	u32 size = GetSize(inHdl);
	// An out-of-range write is silently ignored; only a null handle fails.
	if (inOffset > size || size - inOffset < 4) return;
	StHandleLocker lock(inHdl);
	std::memcpy((u8 *)lock.Data() + inOffset, &inValue, 4);
}

u16 UMemory::ReadWord(THdl inHdl, u32 inOffset)
{
	u16 value = 0;
	if (inHdl) {
		u32 size = GetSize(inHdl);
		if (inOffset <= size && size - inOffset >= 2) {
			StHandleLocker lock(inHdl);
			std::memcpy(&value, (const u8 *)lock.Data() + inOffset, 2);
		}
	}
	return value;
}

u32 UMemory::SearchAndReplaceAll(THdl inHdl, u32 inOffset, const void *inPattern, u32 inPatternSize,
	const void *inReplacement, u32 inReplacementSize)
{
	Require(inHdl);
	u32 size = GetSize(inHdl);
	if (inOffset >= size) return 0;
	u32 remaining = size - inOffset, count = 0;
	// Different sizes resize the handle, so each match goes through Replace with the lock
	// released. The search resumes after the inserted replacement, which is never rescanned. With
	// offset 0, 10 bytes remaining, a 2-byte pattern matched at 3, and a 5-byte replacement,
	// remaining becomes 10 - 5 = 5 and the next search starts at 8.
	if (inPatternSize != inReplacementSize) {
		u32 offset = inOffset;
		while (remaining) {
			u32 match;
			{
				StHandleLocker lock(inHdl);
				const u8 *p = (const u8 *)lock.Data();
				const u8 *found = (const u8 *)Search(inPattern, inPatternSize, p + offset, remaining);
				if (!found) break;
				// Kept as an offset, because Replace may move the block.
				match = u32(found - p);
			}
			Replace(inHdl, match, inPatternSize, inReplacement, inReplacementSize);
			count++;
			remaining -= match - offset + inPatternSize;
			offset = match + inReplacementSize;
		}
		return count;
	}
	// Equal sizes are replaced in place under one lock.
	StHandleLocker lock(inHdl);
	u8 *p = (u8 *)lock.Data() + inOffset;
	if (inPatternSize == 1) {
		u8 from = *(const u8 *)inPattern, to = *(const u8 *)inReplacement;
		for (u32 i = 0; i < remaining; i++)
			if (p[i] == from) {
				p[i] = to;
				count++;
			}
		return count;
	}
	u8 *end = p + remaining;
	while (u8 *found = (u8 *)Search(inPattern, inPatternSize, p, u32(end - p))) {
		std::memcpy(found, inReplacement, inReplacementSize);
		count++;
		// Matches do not overlap: "aa" in "aaa" is replaced once.
		p = found + inPatternSize;
	}
	return count;
}

void UMemory::Fill(void *outData, u32 inSize, u8 inByte)
{
	std::memset(outData, inByte, inSize);
}

void UMemory::Clear(void *outData, u32 inSize)
{
	std::memset(outData, 0, inSize);
}

u32 UMemory::Copy(void *outDest, const void *inSource, u32 inSize)
{
	// Uses memmove, so overlapping ranges are allowed; Unflatten relies on this.
	std::memmove(outDest, inSource, inSize);
	return inSize;
}

void __copy_mem(void *outDest, const void *inSource, u32 inSize)
{
	std::memcpy(outDest, inSource, inSize);
}

void __move_mem(void *outDest, const void *inSource, u32 inSize)
{
	std::memmove(outDest, inSource, inSize);
}

bool UMemory::Equal(const void *inA, const void *inB, u32 inSize)
{
	return std::memcmp(inA, inB, inSize) == 0;
}

s32 UMemory::Compare(const void *inA, const void *inB, u32 inSize)
{
	int result = std::memcmp(inA, inB, inSize);
	return result < 0 ? -1 : result > 0 ? 1 : 0;
}

s32 UMemory::Compare(const void *inA, u32 inSizeA, const void *inB, u32 inSizeB)
{
	// Sizes decide first, so a shorter block is less whatever its content: "b" sorts before "aa".
	if (inSizeA != inSizeB) return inSizeA < inSizeB ? -1 : 1;
	return Compare(inA, inB, inSizeA);
}

void *UMemory::Search(const void *inPattern, u32 inPatternSize, const void *inData, u32 inDataSize)
{
	if (!inPatternSize || inPatternSize > inDataSize) return nullptr;
	const u8 *pattern = (const u8 *)inPattern, *p = (const u8 *)inData;
	// The last start at which the whole pattern still fits. memchr jumps to each candidate first
	// byte.
	const u8 *last = p + (inDataSize - inPatternSize);
	while (p <= last) {
		p = (const u8 *)std::memchr(p, pattern[0], size_t(last - p) + 1);
		if (!p) return nullptr;
		if (std::memcmp(p, pattern, inPatternSize) == 0) return (void *)p;
		p++;
	}
	return nullptr;
}

void *UMemory::SearchByte(u8 inByte, const void *inData, u32 inSize)
{
	return inSize ? const_cast<void *>(std::memchr(inData, inByte, inSize)) : nullptr;
}

void *UMemory::SearchByteBackwards(u8 inByte, const void *inData, u32 inSize)
{
	const u8 *p = (const u8 *)inData;
	// Tests, then decrements, scanning from the last byte down to the first.
	while (inSize--)
		if (p[inSize] == inByte) return (void *)(p + inSize);
	return nullptr;
}

u32 *UMemory::SearchLongArray(u32 inValue, const u32 *inArray, u32 inCount)
{
	if (!inArray) return nullptr;
	for (u32 i = 0; i < inCount; i++)
		if (inArray[i] == inValue) return (u32 *)(inArray + i);
	return nullptr;
}

u32 UMemory::Checksum(const void *inData, u32 inSize)
{
	const u8 *p = (const u8 *)inData;
	u32 sum = 0;
	while (inSize--) sum += *p++;
	return sum;
}

u32 UMemory::CRC(const void *inData, u32 inSize, u32 inInitial)
{
	const u8 *p = (const u8 *)inData;
	u32 crc = inInitial;
	while (inSize--) crc = (crc << 8) ^ kCRCTable.entry[(crc >> 24) ^ *p++];
	return crc;
}

u32 UMemory::AdlerSum(const void *inData, u32 inSize, u32 inInitial)
{
	// 5552 is the longest run in which b cannot overflow 32 bits before the modulo.
	const u32 kModulus = 65521, kRun = 5552;
	const u8 *p = (const u8 *)inData;
	// inInitial is split like the result: a in the low 16 bits, b in the high 16.
	u32 a = inInitial & 0xFFFF, b = inInitial >> 16;
	while (inSize) {
		u32 run = inSize < kRun ? inSize : kRun;
		inSize -= run;
		while (run--) {
			a += *p++;
			b += a;
		}
		a %= kModulus;
		b %= kModulus;
	}
	return (b << 16) | a;
}

bool UMemory::Token(const void *inData, u32 inSize, const char *inDelimiters, u32 &ioOffset, u32 &ioLength)
{
	const u8 *p = (const u8 *)inData;
	// Resumes after the previous token, or at the end when offset and length are out of range. In
	// "ab,,cd" with delimiter "," and a previous token at 0 of length 2, it returns offset 4,
	// length 2.
	u32 i = (ioOffset <= inSize && ioLength <= inSize - ioOffset) ? ioOffset + ioLength : inSize;
	while (i < inSize && IsDelimiter(p[i], inDelimiters)) i++;
	ioOffset = i;
	while (i < inSize && !IsDelimiter(p[i], inDelimiters)) i++;
	ioLength = i - ioOffset;
	return ioLength != 0;
}

u32 UMemory::HexToData(const void *inText, u32 inSize, void *outData, u32 inMaxSize)
{
	const u8 *text = (const u8 *)inText;
	u8 *out = (u8 *)outData;
	u32 i = 0, written = 0;
	while (i < inSize && written < inMaxSize) {
		int high = HexValue(text[i++]);
		// Non-hex bytes such as hyphens are skipped.
		if (high < 0) continue;
		int low = i < inSize ? HexValue(text[i++]) : -1;
		// A digit followed by a non-hex byte, or by nothing, stands alone, and that following byte
		// is consumed: "A-B" gives 0x0A, then 0x0B.
		out[written++] = u8(low < 0 ? high : high * 16 + low);
	}
	return written;
}
