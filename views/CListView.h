#pragma once
// A selectable list of rows 1..count of one height from the top of the view, one selection bit per row.
// Subclasses give the count and draw the rows, and report their changes through the item notifications.
#include "CBoolArray.h"
#include "CItemsView.h"

class CListView : public CSelectableItemsView {
public:
	CListView(CViewHandler *inHandler, const SRect &inBounds);

	bool IsValidItem(u32 inItem) const override;
	bool GetNextItem(u32 &ioItem) const override;
	bool GetPrevItem(u32 &ioItem) const override;
	void GetItemRect(u32 inItem, SRect &outRect) const override;
	u32 PointToItem(SPoint inPoint) const override;
	void SetItemSelect(u32 inItem, bool inSelect) override;	// raises (1, 2) outside 1..count
	bool IsItemSelected(u32 inItem) const override;
	u32 GetFirstSelectedItem() const override;
	u32 GetLastSelectedItem() const override;
	void SetItemRangeSelect(u32 inFirst, u32 inLast, bool inSelect) override;
	void GetSelectedItemsRect(SRect &outRect) const override;
	void ItemsInserted(u32 inFirst, u32 inCount) override;
	void ItemsRemoved(u32 inFirst, u32 inCount) override;
	void ItemsMoved(u32 inA, u32 inB, u32 inCount) override;
	void ItemsSwapped(u32 inA, u32 inB, u32 inCount) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void GetFullSize(u32 &outWidth, u32 &outHeight) const override;
	u32 GetFullHeight() const override;
	u32 GetFullWidth() const override;
	void DragEnter(const SDragMsgData &inMsg) override;
	void DragLeave(const SDragMsgData &inMsg) override;

	CBoolArray mSelectData;
	u16 mCellHeight;

private:
	void RefreshFromRow(u32 inItem);
	void RefreshRows(u32 inA, u32 inB, u32 inCount);
};
