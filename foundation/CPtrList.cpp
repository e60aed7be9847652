/*
 * Holds the pointers in one reallocated block of mMaxCount slots, of which the first mCount are in
 * use. Adding grows the block by 8 to 15 slots at a time. Removals shrink it once more than 32
 * slots stand spare. Sort reorders the block in place with a heap sort.
 */
#include "CPtrList.h"
#include "UError.h"
#include "UMemory.h"

namespace {

const u32 kFirstSlots = 8;
const u32 kSpareSlotsKept = 32;

// Rounds up to a multiple: RoundUp(13, 8) is 16, and 0 stays 0.
u64 RoundUp(u64 inValue, u64 inMultiple) { return (inValue + inMultiple - 1) / inMultiple * inMultiple; }

void Exchange(void **ioData, u32 inA, u32 inB)
{
	void *temp = ioData[inA];
	ioData[inA] = ioData[inB];
	ioData[inB] = temp;
}

// Heap of 0-based slots [0, inEnd): a parent is never smaller than its children.
void SiftDown(void **ioData, u32 inRoot, u32 inEnd, TComparePtrProc inCompare, void *inContext)
{
	// Moves the root down, each time swapping it with its larger child, until it is not smaller
	// than that child or has no children.
	for (;;) {
		u64 child = (u64)inRoot * 2 + 1;
		if (child >= inEnd) return;
		if (child + 1 < inEnd && inCompare(ioData[child], ioData[child + 1], inContext) < 0) child++;
		if (inCompare(ioData[inRoot], ioData[child], inContext) >= 0) return;
		Exchange(ioData, inRoot, (u32)child);
		inRoot = (u32)child;
	}
}

}

CVoidPtrList::CVoidPtrList() : mData(nullptr), mCount(0), mMaxCount(0) {}

CVoidPtrList::~CVoidPtrList()
{
	UMemory::Dispose((TPtr)mData);
}

// The array's byte size stays within 32 bits, so no slot arithmetic wraps; a larger count is refused as memory.
void CVoidPtrList::SetMaxCount(u64 inSlots)
{
	// With 8-byte pointers the limit is 536870911 slots.
	if (inSlots > UINT32_MAX / sizeof(void *)) __Fail(errorType_Memory, 101);
	mData = (void **)UMemory::Reallocate((TPtr)mData, (size_t)inSlots * sizeof(void *));
	mMaxCount = (u32)inSlots;
}

void CVoidPtrList::MakeRoomForOne()
{
	if (mCount < mMaxCount) return;
	// Growth example: 8 slots become 16, 16 become 24, and 10 become 24.
	SetMaxCount(mMaxCount == 0 ? kFirstSlots : ((u64)mMaxCount + 15) / 8 * 8);
}

// A refused shrink keeps the larger array: a removal never fails.
void CVoidPtrList::ShrinkAfterRemove()
{
	if (mMaxCount - mCount <= kSpareSlotsKept) return;
	try {
		// Example: 5 items in 40 slots leave 35 spare, so the block shrinks to 8 slots.
		SetMaxCount(RoundUp(mCount, 4));
	} catch (const SError &) {
	}
}

u32 CVoidPtrList::AddItem(void *inPtr)
{
	Require(inPtr);
	MakeRoomForOne();
	mData[mCount++] = inPtr;
	return mCount;
}

u32 CVoidPtrList::InsertItem(u32 inIndex, void *inPtr)
{
	Require(inPtr);
	if (inIndex == 0) inIndex = 1;
	if (inIndex > mCount) inIndex = mCount + 1;
	MakeRoomForOne();
	u32 slot = inIndex - 1;
	// Position 0 inserts at the front and any position past the end appends; the tail then moves
	// up one slot.
	UMemory::Copy(mData + slot + 1, mData + slot, (mCount - slot) * (u32)sizeof(void *));
	mData[slot] = inPtr;
	mCount++;
	return inIndex;
}

u32 CVoidPtrList::RemoveItem(void *inPtr)
{
	// Removes only the first match and returns its former position, or 0 when it is absent.
	u32 index = GetItemIndex(inPtr);
	if (index) RemoveItem(index);
	return index;
}

void *CVoidPtrList::RemoveItem(u32 inIndex)
{
	if (inIndex == 0 || inIndex > mCount) return nullptr;
	u32 slot = inIndex - 1;
	void *item = mData[slot];
	UMemory::Copy(mData + slot, mData + slot + 1, (mCount - inIndex) * (u32)sizeof(void *));
	mCount--;
	ShrinkAfterRemove();
	return item;
}

void *CVoidPtrList::GetItem(u32 inIndex) const
{
	return (inIndex == 0 || inIndex > mCount) ? nullptr : mData[inIndex - 1];
}

u32 CVoidPtrList::GetItemIndex(const void *inPtr) const
{
	if (!inPtr) return 0;
	for (u32 i = 0; i < mCount; i++)
		if (mData[i] == inPtr) return i + 1;
	return 0;
}

void CVoidPtrList::Preallocate(u32 inCount)
{
	if (mMaxCount - mCount >= inCount) return;
	SetMaxCount(RoundUp((u64)mCount + inCount, 8));
}

void CVoidPtrList::Truncate(u32 inCount)
{
	if (inCount >= mCount) return;
	mCount = inCount;
	ShrinkAfterRemove();
}

void CVoidPtrList::Clear()
{
	UMemory::Dispose((TPtr)mData);
	mData = nullptr;
	mCount = mMaxCount = 0;
}

void CVoidPtrList::Sort(TComparePtrProc inCompare, void *inContext)
{
	Require(inCompare);
	if (mCount < 2) return;
	// Builds a max-heap, then repeatedly swaps the largest item to the end of the shrinking range,
	// giving ascending order by inCompare; equal items may change order.
	for (u32 root = mCount / 2; root-- > 0;)
		SiftDown(mData, root, mCount, inCompare, inContext);
	for (u32 end = mCount - 1; end > 0; end--) {
		Exchange(mData, 0, end);
		SiftDown(mData, 0, end, inCompare, inContext);
	}
}
