#pragma once
// A packed growable array of booleans with 1-based positions; 0 means none.
#include "Base.h"

class CBoolArray {
public:
	CBoolArray();
	~CBoolArray();

	u32 InsertItems(u32 inIndex, u32 inCount, bool inValue);
	u32 InsertItem(u32 inIndex, bool inValue) { return InsertItems(inIndex, 1, inValue); }
	void RemoveItems(u32 inIndex, u32 inCount);
	void RemoveItem(u32 inIndex) { RemoveItems(inIndex, 1); }
	bool GetItem(u32 inIndex) const;
	void SetItem(u32 inIndex, bool inValue);
	u32 GetItemCount() const { return mCount; }
	u32 GetFirstSet() const;
	u32 GetLastSet() const;
	void MoveItems(u32 inTo, u32 inFrom, u32 inCount);
	void SwapItems(u32 inA, u32 inB, u32 inCount);
	void Clear();

protected:
	THdl mData;		// null while empty
	u32 mDataSize;	// mCount / 8 + 1 while data exists
	u32 mCount;

	void ShrinkData(u32 inCount);

private:
	CBoolArray(const CBoolArray &) = delete;
	CBoolArray &operator=(const CBoolArray &) = delete;
	void Resize(u32 inCount);
};
