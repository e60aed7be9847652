/*
 * Byte stores share one interface. The public Read, Write and Copy clip offsets and counts to
 * GetSize, then hand the work to each store's IntRead, IntWrite and IntCopy. Handle stores check
 * again against the handle's real size, and constant stores raise on changes. A section maps its
 * offsets onto another store and calls that store's public methods, so each layer clips once more.
 * The comparator orders by size, then by bytes.
 */
#include "CData.h"
#include "UError.h"
#include "UMemory.h"

namespace {

// Copies of up to kMaxStackCopy bytes go through the 4096-byte stack buffer in pieces; larger ones
// try a heap buffer of the whole count.
const u32 kStackCopyBuffer = 4096;
const u32 kMaxStackCopy = 16384;
const u32 kComparePiece = 128;

u32 Min(u32 inA, u32 inB) { return inA < inB ? inA : inB; }

// A copy buffer of inSize bytes, or half that when the first is refused.
THdl NewCopyBuffer(u32 inSize, u32 &outSize)
{
	// Only one retry: if the half-size request also fails, its error propagates.
	try {
		outSize = inSize;
		return UMemory::NewHandle(inSize);
	} catch (const SError &) {
		outSize = inSize / 2;
		return UMemory::NewHandle(outSize);
	}
}

}

// Base defaults: no locking (false reports it was not locked before), no direct pointer, a 32-bit
// size limit and nothing to save.
bool CData::SetLock(bool) const { return false; }
CData::~CData() {}
bool CData::SupportsDataPtr() const { return false; }
const void *CData::GetDataPtr() const { __Fail(errorType_General, 3); }
void *CData::GetDataPtr() { __Fail(errorType_General, 3); }
bool CData::IsReadOnly() const { return false; }
u32 CData::GetMaxSize() const { return 4294967295u; }
void CData::Save() {}

u32 CData::Read(u32 inOffset, void *outData, u32 inCount) const
{
	u32 size = GetSize();
	// Example: with size 100, Read(90, buf, 20) asks IntRead for 10 bytes; Read at 100 returns 0
	// without calling it.
	if (inOffset >= size || inCount == 0) return 0;
	return IntRead(inOffset, outData, Min(inCount, size - inOffset));
}

u32 CData::Write(u32 inOffset, const void *inData, u32 inCount)
{
	u32 size = GetSize();
	if (inOffset >= size || inCount == 0) return 0;
	return IntWrite(inOffset, inData, Min(inCount, size - inOffset));
}

void CData::Copy(u32 inDestOffset, u32 inSourceOffset, u32 inCount)
{
	u32 size = GetSize();
	// Clipped so both ranges fit: with size 100, Copy(80, 10, 50) copies 20 bytes.
	if (inDestOffset >= size || inSourceOffset >= size || inCount == 0 || inDestOffset == inSourceOffset) return;
	IntCopy(inDestOffset, inSourceOffset, Min(inCount, Min(size - inDestOffset, size - inSourceOffset)));
}

// Through a buffer, piece by piece; from the end backwards when the source lies below the destination.
void CData::IntCopy(u32 inDestOffset, u32 inSourceOffset, u32 inCount)
{
	u8 stackBuffer[kStackCopyBuffer];
	u8 *buffer = stackBuffer;
	u32 bufferSize = kStackCopyBuffer;
	THdl hdl = nullptr;
	if (inCount > kMaxStackCopy) {
		hdl = NewCopyBuffer(inCount, bufferSize);
		buffer = (u8 *)UMemory::Lock(hdl);
	}
	try {
		// Example: with a halved 10000-byte buffer, copying 20000 bytes upward handles offsets
		// 10000 to 19999 first, then 0 to 9999, so no source byte is overwritten before it is
		// read.
		bool backwards = inSourceOffset < inDestOffset;
		u32 done = 0;
		while (done < inCount) {
			u32 piece = Min(bufferSize, inCount - done);
			u32 at = backwards ? inCount - done - piece : done;
			u32 got = IntRead(inSourceOffset + at, buffer, piece);
			IntWrite(inDestOffset + at, buffer, got);
			// A short read writes what it got and ends the copy without an error.
			if (got != piece) break;
			done += piece;
		}
	} catch (...) {
		UMemory::Dispose(hdl);
		throw;
	}
	UMemory::Dispose(hdl);
}

// Keeps the state SetLock(true) reports so the destructor restores exactly that, which lets
// lockers nest.
StObjectLocker::StObjectLocker(const CData &inData) : mData(inData), mWasLocked(inData.SetLock(true)) {}

StObjectLocker::~StObjectLocker()
{
	mData.SetLock(mWasLocked);
}

CHandleDataND::CHandleDataND(THdl inHdl) : mHdl(inHdl), mSize(0)
{
	Require(inHdl);
	// Caches the handle's size; GetSize reports this cache, which only SetSize updates.
	mSize = UMemory::GetSize(inHdl);
}

void CHandleDataND::SetSize(u32 inSize)
{
	UMemory::SetSize(mHdl, inSize);
	mSize = inSize;
}

u32 CHandleDataND::GetSize() const { return mSize; }

// Checked against the handle itself too: it may have been resized behind the store.
void CHandleDataND::IntCopy(u32 inDestOffset, u32 inSourceOffset, u32 inCount)
{
	u32 size = UMemory::GetSize(mHdl);
	if (inDestOffset >= size || inSourceOffset >= size) return;
	inCount = Min(inCount, Min(size - inDestOffset, size - inSourceOffset));
	u8 *data = (u8 *)UMemory::Lock(mHdl);
	UMemory::Copy(data + inDestOffset, data + inSourceOffset, inCount);
	UMemory::Unlock(mHdl);
}

u32 CHandleDataND::IntRead(u32 inOffset, void *outData, u32 inCount) const
{
	u32 size = UMemory::GetSize(mHdl);
	if (inOffset >= size) return 0;
	inCount = Min(inCount, size - inOffset);
	UMemory::Copy(outData, (u8 *)UMemory::Lock(mHdl) + inOffset, inCount);
	UMemory::Unlock(mHdl);
	return inCount;
}

u32 CHandleDataND::IntWrite(u32 inOffset, const void *inData, u32 inCount)
{
	u32 size = UMemory::GetSize(mHdl);
	if (inOffset >= size) return 0;
	inCount = Min(inCount, size - inOffset);
	UMemory::Copy((u8 *)UMemory::Lock(mHdl) + inOffset, inData, inCount);
	UMemory::Unlock(mHdl);
	return inCount;
}

CHandleData::CHandleData(THdl inHdl) : CHandleDataND(inHdl) {}

CHandleData::~CHandleData()
{
	UMemory::Dispose(mHdl);
}

CConstData::CConstData(const void *inData, u32 inSize) : mData(inData), mSize(inSize)
{
	// Null memory is accepted only together with a zero size.
	if (!inData && inSize) __Fail(errorType_General, 2);
}

// Every change to a constant store raises the same general error.
void CConstData::SetSize(u32) { __Fail(errorType_General, 2); }
u32 CConstData::GetSize() const { return mSize; }
bool CConstData::SupportsDataPtr() const { return true; }
const void *CConstData::GetDataPtr() const { return mData; }
void *CConstData::GetDataPtr() { __Fail(errorType_General, 2); }
bool CConstData::IsReadOnly() const { return true; }
u32 CConstData::GetMaxSize() const { return mSize; }
void CConstData::IntCopy(u32, u32, u32) { __Fail(errorType_General, 2); }
u32 CConstData::IntWrite(u32, const void *, u32) { __Fail(errorType_General, 2); }

u32 CConstData::IntRead(u32 inOffset, void *outData, u32 inCount) const
{
	if (inOffset >= mSize) return 0;
	return UMemory::Copy(outData, (const u8 *)mData + inOffset, Min(inCount, mSize - inOffset));
}

CDataSection::CDataSection(CData *inData, u32 inStart, u32 inSize) : mData(inData), mStart(inStart), mSize(inSize)
{
	Require(inData);
}

bool CDataSection::SetLock(bool inLock) const { return mData->SetLock(inLock); }
u32 CDataSection::GetSize() const { return mSize; }
bool CDataSection::SupportsDataPtr() const { return mData->SupportsDataPtr(); }
// The pointer is the underlying store's pointer advanced by the window start.
const void *CDataSection::GetDataPtr() const { return (const u8 *)static_cast<const CData *>(mData)->GetDataPtr() + mStart; }
void *CDataSection::GetDataPtr() { return (u8 *)mData->GetDataPtr() + mStart; }

// Growing moves the bytes after the window up; shrinking moves them down and keeps the underlying size.
void CDataSection::SetSize(u32 inSize)
{
	if (inSize == mSize) return;
	u32 end = mData->GetSize();
	u64 windowEnd = (u64)mStart + mSize;
	// Example: a 100-byte store with a window at 20 of size 30 has windowEnd 50, and 50 bytes
	// follow. Growing to 40 makes the store 110 and copies those bytes from 50 to 60. Shrinking to
	// 25 copies them from 50 to 45, and the store stays at 100.
	u32 following = windowEnd < end ? end - (u32)windowEnd : 0;
	if (inSize > mSize) {
		u32 growth = inSize - mSize;
		if ((u64)end + growth > UINT32_MAX) __Fail(errorType_Memory, 101);
		mData->SetSize(end + growth);
		if (following) mData->Copy((u32)windowEnd + growth, (u32)windowEnd, following);
	} else if (following) {
		mData->Copy(mStart + inSize, (u32)windowEnd, following);
	}
	mSize = inSize;
}

// The underlying offset of inOffset, with ioCount cut to the underlying store's end.
u32 CDataSection::UnderlyingOffset(u32 inOffset, u32 &ioCount) const
{
	u64 offset = (u64)mStart + inOffset;
	u32 end = mData->GetSize();
	// An offset at or past the underlying end raises instead of returning 0 as the public calls
	// do.
	if (offset >= end) __Fail(errorType_General, 2);
	ioCount = Min(ioCount, end - (u32)offset);
	return (u32)offset;
}

void CDataSection::IntCopy(u32 inDestOffset, u32 inSourceOffset, u32 inCount)
{
	// Both calls cut inCount, so the count fits after both the destination and the source.
	u32 dest = UnderlyingOffset(inDestOffset, inCount);
	u32 source = UnderlyingOffset(inSourceOffset, inCount);
	mData->Copy(dest, source, inCount);
}

u32 CDataSection::IntRead(u32 inOffset, void *outData, u32 inCount) const
{
	u32 offset = UnderlyingOffset(inOffset, inCount);
	return mData->Read(offset, outData, inCount);
}

u32 CDataSection::IntWrite(u32 inOffset, const void *inData, u32 inCount)
{
	u32 offset = UnderlyingOffset(inOffset, inCount);
	return mData->Write(offset, inData, inCount);
}

CDataComparator::~CDataComparator() {}

s32 CDataComparator::Compare(const CData &inA, const CData &inB) const
{
	u32 size = inA.GetSize();
	u32 sizeB = inB.GetSize();
	// Sizes decide first: a 10-byte store orders before a 12-byte one whatever their bytes.
	if (size != sizeB) return size < sizeB ? -1 : 1;
	if (size == 0) return 0;
	if (inA.SupportsDataPtr() && inB.SupportsDataPtr()) {
		StObjectLocker lockA(inA);
		StObjectLocker lockB(inB);
		return UMemory::Compare(inA.GetDataPtr(), inB.GetDataPtr(), size);
	}
	// Otherwise 128-byte pieces are read from each store; a shorter read orders first, and equal
	// short reads end the comparison as equal.
	u8 pieceA[kComparePiece], pieceB[kComparePiece];
	for (u32 offset = 0; offset < size;) {
		u32 piece = Min(kComparePiece, size - offset);
		u32 gotA = inA.Read(offset, pieceA, piece);
		u32 gotB = inB.Read(offset, pieceB, piece);
		s32 order = UMemory::Compare(pieceA, pieceB, Min(gotA, gotB));
		if (order) return order;
		if (gotA != gotB) return gotA < gotB ? -1 : 1;
		if (gotA != piece) return 0;
		offset += piece;
	}
	return 0;
}

bool CDataComparator::IsEqual(const CData &inA, const CData &inB) const
{
	return Compare(inA, inB) == 0;
}
