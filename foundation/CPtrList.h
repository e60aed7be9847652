#pragma once
// A growable array of non-null pointers with 1-based positions; 0 means none. The list never owns the items.
#include "Base.h"

typedef s32 (*TComparePtrProc)(void *inA, void *inB, void *inContext);

class CVoidPtrList {
public:
	CVoidPtrList();
	~CVoidPtrList();

	u32 AddItem(void *inPtr);
	u32 InsertItem(u32 inIndex, void *inPtr);
	u32 RemoveItem(void *inPtr);
	void *RemoveItem(u32 inIndex);
	void *GetItem(u32 inIndex) const;
	u32 GetItemIndex(const void *inPtr) const;
	u32 GetItemCount() const { return mCount; }
	void Preallocate(u32 inCount);
	void Truncate(u32 inCount);
	void Clear();
	void Sort(TComparePtrProc inCompare, void *inContext);

protected:
	void **mData;	// a pointer block; null while empty and never allocated
	u32 mCount;
	u32 mMaxCount;

private:
	CVoidPtrList(const CVoidPtrList &) = delete;
	CVoidPtrList &operator=(const CVoidPtrList &) = delete;
	void MakeRoomForOne();
	void SetMaxCount(u64 inSlots);
	void ShrinkAfterRemove();
};

// The typed face of CVoidPtrList; its destructor frees the array, not the items.
template <class T>
class CPtrList : public CVoidPtrList {
public:
	typedef s32 (*TCompareProc)(T *inA, T *inB, void *inContext);

	u32 AddItem(T *inPtr) { return CVoidPtrList::AddItem(inPtr); }
	u32 InsertItem(u32 inIndex, T *inPtr) { return CVoidPtrList::InsertItem(inIndex, inPtr); }
	u32 RemoveItem(T *inPtr) { return CVoidPtrList::RemoveItem((void *)inPtr); }
	T *RemoveItem(u32 inIndex) { return static_cast<T *>(CVoidPtrList::RemoveItem(inIndex)); }
	T *GetItem(u32 inIndex) const { return static_cast<T *>(CVoidPtrList::GetItem(inIndex)); }
	u32 GetItemIndex(const T *inPtr) const { return CVoidPtrList::GetItemIndex(inPtr); }
	void Sort(TCompareProc inCompare, void *inContext);

private:
	struct SSortContext {
		TCompareProc compare;
		void *context;
	};
	static s32 CompareTyped(void *inA, void *inB, void *inContext);
};

// A null compare must still raise in the base, so it is passed on as null.
template <class T>
void CPtrList<T>::Sort(TCompareProc inCompare, void *inContext)
{
	SSortContext typed = {inCompare, inContext};
	CVoidPtrList::Sort(inCompare ? CompareTyped : nullptr, &typed);
}

template <class T>
s32 CPtrList<T>::CompareTyped(void *inA, void *inB, void *inContext)
{
	SSortContext *typed = static_cast<SSortContext *>(inContext);
	return typed->compare(static_cast<T *>(inA), static_cast<T *>(inB), typed->context);
}
