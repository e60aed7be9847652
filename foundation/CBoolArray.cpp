/*
 * Keeps booleans packed one per bit in a zero-filled handle, with item n at bit n − 1. Insertion
 * and removal resize the handle through Resize, then shift the bits behind the position with
 * UBitString. Each access locks the handle only for that call. Removing every item releases the
 * handle, so an empty array holds none.
 */
#include "CBoolArray.h"
#include "UBitString.h"
#include "UError.h"
#include "UMemory.h"

namespace {

// Always at least one byte: 0 to 7 items take 1 byte, 8 take 2.
u32 BytesFor(u32 inCount) { return inCount / 8 + 1; }

}

CBoolArray::CBoolArray() : mData(nullptr), mDataSize(0), mCount(0) {}

CBoolArray::~CBoolArray()
{
	UMemory::Dispose(mData);
}

void CBoolArray::Clear()
{
	UMemory::Dispose(mData);
	mData = nullptr;
	mDataSize = mCount = 0;
}

// The handle only grows or shrinks here; the count follows once the bytes are there.
void CBoolArray::Resize(u32 inCount)
{
	u32 size = BytesFor(inCount);
	if (!mData) mData = UMemory::NewHandleClear(size);
	else if (size != mDataSize) UMemory::SetSize(mData, size);
	mDataSize = size;
}

u32 CBoolArray::InsertItems(u32 inIndex, u32 inCount, bool inValue)
{
	// Positions are clamped: 0 inserts at the front, any position past the end appends, and the
	// clamped position is returned.
	if (inIndex == 0) inIndex = 1;
	if (inIndex > mCount) inIndex = mCount + 1;
	if (inCount == 0) return inIndex;
	if (inCount > UINT32_MAX - mCount) __Fail(errorType_Memory, 101);
	Resize(mCount + inCount);
	// Example: with 5 items, inserting 2 at position 3 moves bits 2 to 4 up to 4 to 6, sets bits 2
	// and 3, and leaves 7 items.
	u32 first = inIndex - 1;
	u8 *bits = (u8 *)UMemory::Lock(mData);
	UBitString::Copy(bits, first + inCount, first, mCount - first);
	for (u32 i = 0; i < inCount; i++) UBitString::Set(bits, first + i, inValue);
	UMemory::Unlock(mData);
	mCount += inCount;
	return inIndex;
}

// Positions outside 1 to the count remove nothing.
void CBoolArray::RemoveItems(u32 inIndex, u32 inCount)
{
	if (inIndex == 0 || inIndex > mCount || inCount == 0) return;
	u32 first = inIndex - 1;
	// The count is cut to the items that exist: removing 5 from position 8 of 10 removes 3.
	if (inCount > mCount - first) inCount = mCount - first;
	if (inCount == mCount) {
		Clear();
		return;
	}
	u8 *bits = (u8 *)UMemory::Lock(mData);
	UBitString::Copy(bits, first, first + inCount, mCount - first - inCount);
	UMemory::Unlock(mData);
	mCount -= inCount;
	Resize(mCount);
}

// Drops the last inCount items; with 10 items, ShrinkData(3) removes positions 8 to 10.
void CBoolArray::ShrinkData(u32 inCount)
{
	if (inCount >= mCount) Clear();
	else RemoveItems(mCount - inCount + 1, inCount);
}

bool CBoolArray::GetItem(u32 inIndex) const
{
	if (inIndex == 0 || inIndex > mCount) return false;
	bool value = UBitString::Get(UMemory::Lock(mData), inIndex - 1);
	UMemory::Unlock(mData);
	return value;
}

void CBoolArray::SetItem(u32 inIndex, bool inValue)
{
	if (inIndex == 0 || inIndex > mCount) return;
	UBitString::Set(UMemory::Lock(mData), inIndex - 1, inValue);
	UMemory::Unlock(mData);
}

u32 CBoolArray::GetFirstSet() const
{
	// Results are 1-based positions, 0 when the array is empty or no bit is set.
	if (!mCount) return 0;
	u32 bit;
	bool found = UBitString::GetFirstSet(UMemory::Lock(mData), mCount, bit);
	UMemory::Unlock(mData);
	return found ? bit + 1 : 0;
}

u32 CBoolArray::GetLastSet() const
{
	if (!mCount) return 0;
	u32 bit;
	bool found = UBitString::GetLastSet(UMemory::Lock(mData), mCount, bit);
	UMemory::Unlock(mData);
	return found ? bit + 1 : 0;
}

void CBoolArray::MoveItems(u32 inTo, u32 inFrom, u32 inCount)
{
	if (inCount == 0) return;
	if (inCount > 1) {
		UDebug::DebugBreak("CBoolArray - MoveItems() can not yet move multiple items");
		__Fail(errorType_General, 4);
	}
	// Example: moving 2 to 5 saves bit 1, shifts bits 2 to 4 down one, then writes the saved bit
	// at bit 4.
	if (inTo == 0 || inFrom == 0 || inTo > mCount || inFrom > mCount || inTo == inFrom) return;
	u8 *bits = (u8 *)UMemory::Lock(mData);
	bool moved = UBitString::Get(bits, inFrom - 1);
	if (inFrom < inTo) UBitString::Copy(bits, inFrom - 1, inFrom, inTo - inFrom);
	else UBitString::Copy(bits, inTo, inTo - 1, inFrom - inTo);
	UBitString::Set(bits, inTo - 1, moved);
	UMemory::Unlock(mData);
}

void CBoolArray::SwapItems(u32 inA, u32 inB, u32 inCount)
{
	if (inCount == 0) return;
	if (inCount > 1) {
		UDebug::DebugBreak("CBoolArray - SwapItems() can not yet swap multiple items");
		return;
	}
	// Goes through GetItem and SetItem, so a position out of range reads as false and is not
	// written.
	bool a = GetItem(inA);
	bool b = GetItem(inB);
	SetItem(inA, b);
	SetItem(inB, a);
}
