#pragma once
// A forest of item pointers kept as one array of nodes in pre-order: every node is followed by its
// whole subtree. Nodes are addressed by 1-based tree index; 0 is "none", or the invisible root as a parent.
// The tree never owns the items.
#include "Base.h"

struct STreeItem {
	u16 nItemLevel;	// 1 for a root
	u32 nChildCount;	// direct children only
	void *pItem;
};

typedef s32 (*TCompareTreeProc)(void *inA, void *inB, void *inContext);

class CVoidPtrTree {
public:
	CVoidPtrTree();
	~CVoidPtrTree();

	u32 AddItem(u32 inParent, void *inItem);
	void *RemoveItem(u32 inIndex);
	bool RemoveChildTree(u32 inIndex);
	void Clear();

	void *GetItem(u32 inIndex) const;
	u32 GetItemLevel(u32 inIndex) const;
	u32 GetTreeCount() const { return mTreeCount; }
	u32 GetRootCount() const { return mRootCount; }
	u32 GetChildTreeCount(u32 inIndex) const;
	void *GetParentItem(u32 inIndex, u32 *outParent) const;
	u32 GetParentIndex(u32 inIndex) const;
	bool GetNext(void *&ioItem, u32 &ioIndex, bool inSiblingsOnly) const;
	bool GetPrev(void *&ioItem, u32 &ioIndex, bool inSiblingsOnly) const;
	void Sort(u32 inParent, TCompareTreeProc inCompare, void *inContext);

	// The end of the node's subtree: the index of its last descendant, or the node itself.
	u32 GetSubtreeEnd(u32 inIndex) const;

	// The capacity rule, shared with the outline's row index: the slots for a count, and whether slots are kept.
	static u64 GrownSlots(u64 inCount);
	static bool KeepsSlots(u64 inCount, u64 inSlots);

protected:
	STreeItem *mPtrTree;	// null while empty
	u32 mTreeCount;
	u32 mRootCount;
	u32 mMaxCount;

private:
	// The subtree end of the parent last appended to, while nothing else has changed: filling one folder with
	// many children appends each without a scan over the ones before it.
	u32 mAppendParent;
	u32 mAppendEnd;

	CVoidPtrTree(const CVoidPtrTree &) = delete;
	CVoidPtrTree &operator=(const CVoidPtrTree &) = delete;
	void SetMaxCount(u64 inSlots);
	void ShrinkAfterRemove();
	void RemoveRun(u32 inFirst, u32 inCount);
	STreeItem &Node(u32 inIndex) const { return mPtrTree[inIndex - 1]; }
};

// The typed face of CVoidPtrTree.
template <class T>
class CPtrTree : public CVoidPtrTree {
public:
	typedef s32 (*TCompareProc)(T *inA, T *inB, void *inContext);

	u32 AddItem(u32 inParent, T *inItem) { return CVoidPtrTree::AddItem(inParent, inItem); }
	T *RemoveItem(u32 inIndex) { return static_cast<T *>(CVoidPtrTree::RemoveItem(inIndex)); }
	T *GetItem(u32 inIndex) const { return static_cast<T *>(CVoidPtrTree::GetItem(inIndex)); }
	T *GetParentItem(u32 inIndex, u32 *outParent) const
	{
		return static_cast<T *>(CVoidPtrTree::GetParentItem(inIndex, outParent));
	}
	bool GetNext(T *&ioItem, u32 &ioIndex, bool inSiblingsOnly) const { return Step(ioItem, ioIndex, inSiblingsOnly, true); }
	bool GetPrev(T *&ioItem, u32 &ioIndex, bool inSiblingsOnly) const { return Step(ioItem, ioIndex, inSiblingsOnly, false); }
	void Sort(u32 inParent, TCompareProc inCompare, void *inContext)
	{
		SSortContext typed = {inCompare, inContext};
		CVoidPtrTree::Sort(inParent, inCompare ? CompareTyped : nullptr, &typed);
	}

private:
	struct SSortContext {
		TCompareProc compare;
		void *context;
	};
	static s32 CompareTyped(void *inA, void *inB, void *inContext)
	{
		SSortContext *typed = static_cast<SSortContext *>(inContext);
		return typed->compare(static_cast<T *>(inA), static_cast<T *>(inB), typed->context);
	}
	bool Step(T *&ioItem, u32 &ioIndex, bool inSiblingsOnly, bool inForward) const
	{
		void *item = ioItem;
		bool found = inForward ? CVoidPtrTree::GetNext(item, ioIndex, inSiblingsOnly)
							   : CVoidPtrTree::GetPrev(item, ioIndex, inSiblingsOnly);
		if (found) ioItem = static_cast<T *>(item);
		return found;
	}
};
