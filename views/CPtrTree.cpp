#include "CPtrTree.h"
#include "UError.h"
#include "UMemory.h"
#include <algorithm>
#include <vector>

namespace {

const u32 kFirstSlots = 8;
const u32 kSpareSlotsKept = 32;
const u32 kMaxLevel = UINT16_MAX;
const u64 kMaxSlots = UINT32_MAX / sizeof(STreeItem);

struct SBlock {
	void *item;	// the child's, kept here so compares do not touch the node array
	u32 first;	// 0-based slot of the child
	u32 length;	// the child and its subtree
};

const size_t kInsertionRun = 8;

// Short runs first by insertion: a block moves left only past blocks that must come after it, so ties keep order.
void InsertionSortRuns(std::vector<SBlock> &ioBlocks, TCompareTreeProc inCompare, void *inContext)
{
	for (size_t start = 0; start < ioBlocks.size(); start += kInsertionRun) {
		size_t end = std::min(start + kInsertionRun, ioBlocks.size());
		for (size_t i = start + 1; i < end; i++) {
			SBlock moving = ioBlocks[i];
			size_t j = i;
			for (; j > start && inCompare(ioBlocks[j - 1].item, moving.item, inContext) > 0; j--)
				ioBlocks[j] = ioBlocks[j - 1];
			ioBlocks[j] = moving;
		}
	}
}

// Bottom-up merge sort: a right block goes first only when the left one must come after it, so ties keep order.
// Runs already in order are copied without merging, so sorted children cost one compare a run.
void MergeSortBlocks(std::vector<SBlock> &ioBlocks, TCompareTreeProc inCompare, void *inContext)
{
	size_t count = ioBlocks.size();
	InsertionSortRuns(ioBlocks, inCompare, inContext);
	std::vector<SBlock> scratch(count);
	for (size_t width = kInsertionRun; width < count; width *= 2) {
		for (size_t left = 0; left < count; left += 2 * width) {
			size_t mid = std::min(left + width, count), right = std::min(left + 2 * width, count);
			size_t i = left, j = mid, out = left;
			bool ordered = j < right && inCompare(ioBlocks[j - 1].item, ioBlocks[j].item, inContext) <= 0;
			while (!ordered && i < mid && j < right) {
				bool rightFirst = inCompare(ioBlocks[i].item, ioBlocks[j].item, inContext) > 0;
				scratch[out++] = rightFirst ? ioBlocks[j++] : ioBlocks[i++];
			}
			while (i < mid) scratch[out++] = ioBlocks[i++];
			while (j < right) scratch[out++] = ioBlocks[j++];
		}
		ioBlocks.swap(scratch);
	}
}

}

CVoidPtrTree::CVoidPtrTree()
	: mPtrTree(nullptr), mTreeCount(0), mRootCount(0), mMaxCount(0), mAppendParent(0), mAppendEnd(0)
{
}

CVoidPtrTree::~CVoidPtrTree()
{
	UMemory::Dispose((TPtr)mPtrTree);
}

// The array's byte size stays within 32 bits; the pointer and capacity change only after the allocation succeeded.
void CVoidPtrTree::SetMaxCount(u64 inSlots)
{
	if (inSlots > kMaxSlots) __Fail(errorType_Memory, 101);
	mPtrTree = (STreeItem *)UMemory::Reallocate((TPtr)mPtrTree, (size_t)inSlots * sizeof(STreeItem));
	mMaxCount = (u32)inSlots;
}

// Room for half as many again (at least 8 more), in multiples of 8: appends cost amortised O(1), and the
// first steps stay 8, 16, 24.
u64 CVoidPtrTree::GrownSlots(u64 inCount)
{
	u64 slots = (inCount + std::max<u64>(8, inCount / 2) + 7) / 8 * 8;
	return std::min(slots, std::max<u64>(kMaxSlots, inCount + 1));
}

// Shrinks only once less than half is used and more than 32 slots are spare, so removals and additions at one
// size never reallocate in turn.
bool CVoidPtrTree::KeepsSlots(u64 inCount, u64 inSlots)
{
	return inSlots - inCount <= kSpareSlotsKept || inCount * 2 >= inSlots;
}

// A refused shrink keeps the larger array: a removal never fails.
void CVoidPtrTree::ShrinkAfterRemove()
{
	if (mTreeCount == 0) {
		Clear();
		return;
	}
	if (KeepsSlots(mTreeCount, mMaxCount)) return;
	try {
		SetMaxCount(GrownSlots(mTreeCount));
	} catch (const SError &) {
	}
}

void CVoidPtrTree::RemoveRun(u32 inFirst, u32 inCount)
{
	mAppendParent = 0;
	u32 slot = inFirst - 1;
	UMemory::Copy(mPtrTree + slot, mPtrTree + slot + inCount, (mTreeCount - slot - inCount) * (u32)sizeof(STreeItem));
	mTreeCount -= inCount;
	ShrinkAfterRemove();
}

u32 CVoidPtrTree::GetSubtreeEnd(u32 inIndex) const
{
	if (inIndex == 0 || inIndex > mTreeCount) return 0;
	u16 level = Node(inIndex).nItemLevel;
	u32 end = inIndex;
	while (end < mTreeCount && mPtrTree[end].nItemLevel > level) end++;
	return end;
}

// A new root goes after the last node, never between the last root and its children.
u32 CVoidPtrTree::AddItem(u32 inParent, void *inItem)
{
	if (inParent > mTreeCount || !inItem) return 0;
	if (inParent && Node(inParent).nItemLevel >= kMaxLevel) return 0;
	if (mTreeCount >= mMaxCount) SetMaxCount(mMaxCount == 0 ? kFirstSlots : GrownSlots(mTreeCount));
	u32 end = inParent && inParent == mAppendParent ? mAppendEnd : inParent ? GetSubtreeEnd(inParent) : 0;
	u32 position = inParent ? end + 1 : mTreeCount + 1;
	u32 slot = position - 1;
	UMemory::Copy(mPtrTree + slot + 1, mPtrTree + slot, (mTreeCount - slot) * (u32)sizeof(STreeItem));
	STreeItem &node = mPtrTree[slot];
	node.nItemLevel = inParent ? (u16)(Node(inParent).nItemLevel + 1) : 1;
	node.nChildCount = 0;
	node.pItem = inItem;
	if (inParent)
		Node(inParent).nChildCount++;
	else
		mRootCount++;
	mTreeCount++;
	mAppendParent = inParent;
	mAppendEnd = position;
	return position;
}

void *CVoidPtrTree::RemoveItem(u32 inIndex)
{
	if (inIndex == 0 || inIndex > mTreeCount) return nullptr;
	void *item = Node(inIndex).pItem;
	u32 parent = GetParentIndex(inIndex);
	if (parent)
		Node(parent).nChildCount--;
	else
		mRootCount--;
	RemoveRun(inIndex, GetSubtreeEnd(inIndex) - inIndex + 1);
	return item;
}

bool CVoidPtrTree::RemoveChildTree(u32 inIndex)
{
	if (inIndex == 0 || inIndex > mTreeCount) return false;
	if (Node(inIndex).nChildCount == 0) return true;
	Node(inIndex).nChildCount = 0;
	RemoveRun(inIndex + 1, GetSubtreeEnd(inIndex) - inIndex);
	return true;
}

void CVoidPtrTree::Clear()
{
	mAppendParent = 0;
	UMemory::Dispose((TPtr)mPtrTree);
	mPtrTree = nullptr;
	mTreeCount = mRootCount = mMaxCount = 0;
}

void *CVoidPtrTree::GetItem(u32 inIndex) const
{
	return (inIndex == 0 || inIndex > mTreeCount) ? nullptr : Node(inIndex).pItem;
}

u32 CVoidPtrTree::GetItemLevel(u32 inIndex) const
{
	return (inIndex == 0 || inIndex > mTreeCount) ? 0 : Node(inIndex).nItemLevel;
}

u32 CVoidPtrTree::GetChildTreeCount(u32 inIndex) const
{
	if (inIndex == 0) return mRootCount;
	return inIndex > mTreeCount ? 0 : Node(inIndex).nChildCount;
}

void *CVoidPtrTree::GetParentItem(u32 inIndex, u32 *outParent) const
{
	u32 parent = GetParentIndex(inIndex);
	if (!parent) return nullptr;
	if (outParent) *outParent = parent;
	return Node(parent).pItem;
}

u32 CVoidPtrTree::GetParentIndex(u32 inIndex) const
{
	if (inIndex == 0 || inIndex > mTreeCount) return 0;
	u16 level = Node(inIndex).nItemLevel;
	if (level == 1) return 0;	// a root: no scan back over the whole forest
	for (u32 i = inIndex - 1; i >= 1; i--)
		if (Node(i).nItemLevel < level) return i;
	return 0;
}

bool CVoidPtrTree::GetNext(void *&ioItem, u32 &ioIndex, bool inSiblingsOnly) const
{
	if (ioIndex >= mTreeCount) return false;
	u32 next = ioIndex + 1;
	if (inSiblingsOnly && ioIndex != 0) {
		next = GetSubtreeEnd(ioIndex) + 1;
		if (next > mTreeCount || Node(next).nItemLevel != Node(ioIndex).nItemLevel) return false;
	}
	ioIndex = next;
	ioItem = Node(next).pItem;
	return true;
}

bool CVoidPtrTree::GetPrev(void *&ioItem, u32 &ioIndex, bool inSiblingsOnly) const
{
	if (ioIndex <= 1 || ioIndex > mTreeCount + 1) return false;
	u32 prev = ioIndex - 1;
	if (inSiblingsOnly && ioIndex <= mTreeCount) {
		u16 level = Node(ioIndex).nItemLevel;
		while (prev > 1 && Node(prev).nItemLevel > level) prev--;
		if (Node(prev).nItemLevel != level) return false;
	}
	ioIndex = prev;
	ioItem = Node(prev).pItem;
	return true;
}

// Each child moves with its subtree; the children's order comes from a stable merge, n log n compares.
void CVoidPtrTree::Sort(u32 inParent, TCompareTreeProc inCompare, void *inContext)
{
	Require(inCompare);
	mAppendParent = 0;
	if (mRootCount == 0 || inParent > mTreeCount) return;
	if (inParent && Node(inParent).nChildCount == 0) return;
	u32 first = inParent + 1;
	u32 last = inParent ? GetSubtreeEnd(inParent) : mTreeCount;
	std::vector<SBlock> blocks;
	blocks.reserve(GetChildTreeCount(inParent));
	for (u32 child = first, end; child <= last; child = end + 1) {
		end = GetSubtreeEnd(child);
		blocks.push_back({Node(child).pItem, child - 1, end - child + 1});
	}
	if (blocks.size() < 2) return;
	MergeSortBlocks(blocks, inCompare, inContext);
	u32 bytes = (last - first + 1) * (u32)sizeof(STreeItem);
	STreeItem *scratch = (STreeItem *)UMemory::New(bytes);
	STreeItem *out = scratch;
	for (const SBlock &block : blocks) {
		UMemory::Copy(out, mPtrTree + block.first, block.length * (u32)sizeof(STreeItem));
		out += block.length;
	}
	UMemory::Copy(mPtrTree + first - 1, scratch, bytes);
	UMemory::Dispose((TPtr)scratch);
}
