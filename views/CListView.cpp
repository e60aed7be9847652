/*
 * Rows of mCellHeight pixels stacked from the view's top. Selection bits live in mSelectData,
 * which the Items notifications keep in step before repainting the rows that shift. Drawing and
 * full height come from the row height, with no walk over items.
 */
#include "CListView.h"
#include "UError.h"
#include <algorithm>

CListView::CListView(CViewHandler *inHandler, const SRect &inBounds)
	: CSelectableItemsView(inHandler, inBounds), mCellHeight(0)
{
}

bool CListView::IsValidItem(u32 inItem) const
{
	return inItem != 0 && inItem <= GetItemCount();
}

bool CListView::GetNextItem(u32 &ioItem) const
{
	ioItem++;
	return ioItem <= GetItemCount();
}

bool CListView::GetPrevItem(u32 &ioItem) const
{
	u32 count = GetItemCount();
	if (ioItem == 0) {
		ioItem = count;
		return count != 0;
	}
	ioItem--;
	return ioItem != 0 && ioItem <= count;
}

void CListView::GetItemRect(u32 inItem, SRect &outRect) const
{
	// Row n starts n - 1 rows down: top 0 and height 16 put row 3 at 32 to 48.
	s32 top = mBounds.top + (s32)(inItem - 1) * mCellHeight;
	outRect = SRect(mBounds.left, top, mBounds.right, top + mCellHeight);
}

// Only the height counts: a press anywhere in a non-empty list lands on a row.
u32 CListView::PointToItem(SPoint inPoint) const
{
	if (mCellHeight == 0) return 0;
	s32 dy = inPoint.y - mBounds.top;
	// Points above the top go to row 1 and points below the last row go to the last row: height 16
	// and y 40 give row 3.
	u32 item = dy <= 0 ? 1 : (u32)dy / mCellHeight + 1;
	return std::min(item, GetItemCount());
}

void CListView::SetItemSelect(u32 inItem, bool inSelect)
{
	if (!IsValidItem(inItem)) __Fail(errorType_General, 2);
	// Rows beyond the selection data, and rows already in the asked state, are left alone without
	// a repaint.
	if (inItem > mSelectData.GetItemCount() || mSelectData.GetItem(inItem) == inSelect) return;
	mSelectData.SetItem(inItem, inSelect);
	RefreshItem(inItem);
}

bool CListView::IsItemSelected(u32 inItem) const
{
	return mSelectData.GetItem(inItem);
}

u32 CListView::GetFirstSelectedItem() const
{
	return mSelectData.GetFirstSet();
}

u32 CListView::GetLastSelectedItem() const
{
	return mSelectData.GetLastSet();
}

void CListView::SetItemRangeSelect(u32 inFirst, u32 inLast, bool inSelect)
{
	u32 count = GetItemCount();
	// Reversed bounds are swapped, and both ends are clamped to the rows and to the selection
	// data.
	if (inFirst > inLast) std::swap(inFirst, inLast);
	if (count == 0) return;
	inFirst = std::max(inFirst, 1u);
	inLast = std::min({inLast, count, mSelectData.GetItemCount()});
	SRect changed(0, 0, 0, 0);
	for (u32 item = inFirst; item <= inLast; item++) {
		if (mSelectData.GetItem(item) == inSelect) continue;
		mSelectData.SetItem(item, inSelect);
		// The bit is already set, so CListView's own SetItemSelect returns at once; an override
		// still hears of each change, and one repaint covers the changed band.
		SetItemSelect(item, inSelect);
		SRect r;
		GetItemRect(item, r);
		changed |= r;
	}
	if (!changed.IsEmpty()) Refresh(changed);
}

void CListView::GetSelectedItemsRect(SRect &outRect) const
{
	GetSelectedRowsRect(outRect);
}

void CListView::RefreshFromRow(u32 inItem)
{
	SRect r;
	GetItemRect(inItem, r);
	// Every row from here down moves, so the repaint runs to the bottom.
	r.bottom = mBounds.bottom;
	Refresh(r);
}

void CListView::ItemsInserted(u32 inFirst, u32 inCount)
{
	mSelectData.InsertItems(inFirst, inCount, false);
	RefreshFromRow(inFirst);
	ResizeToSizing();
}

void CListView::ItemsRemoved(u32 inFirst, u32 inCount)
{
	mSelectData.RemoveItems(inFirst, inCount);
	RefreshFromRow(inFirst);
	ResizeToSizing();
}

void CListView::ItemsMoved(u32 inA, u32 inB, u32 inCount)
{
	mSelectData.MoveItems(inA, inB, inCount);
	RefreshRows(inA, inB, inCount);
}

void CListView::ItemsSwapped(u32 inA, u32 inB, u32 inCount)
{
	mSelectData.SwapItems(inA, inB, inCount);
	RefreshRows(inA, inB, inCount);
}

void CListView::RefreshRows(u32 inA, u32 inB, u32 inCount)
{
	SRect r, last;
	GetItemRect(std::min(inA, inB), r);
	// One band spans both blocks: rows 2 and 7 with count 3 repaint rows 2 to 9.
	GetItemRect(std::max(inA, inB) + inCount - 1, last);
	r.bottom = last.bottom;
	Refresh(r);
}

void CListView::Draw(TImage inImage, const SRect &inUpdate, u32)
{
	u32 count = GetItemCount();
	if (mCellHeight == 0 || count == 0) return;
	u32 first = 1;
	// Only the rows the update touches are drawn: top 0, height 16 and an update from 20 to 50
	// draw rows 2 to 4.
	if (inUpdate.top > mBounds.top) first = (u32)(inUpdate.top - mBounds.top) / mCellHeight + 1;
	if (first > count) return;
	s32 bottom = std::min(inUpdate.bottom, mBounds.bottom) - mBounds.top;
	if (bottom < 0) return;
	u32 last = std::min((u32)bottom / mCellHeight + 1, count);
	for (u32 item = first; item <= last; item++) {
		SRect r;
		GetItemRect(item, r);
		ItemDraw(item, inImage, r, inUpdate, 0);
	}
}

void CListView::GetFullSize(u32 &outWidth, u32 &outHeight) const
{
	outWidth = GetFullWidth();
	// The qualified call uses this height even if a subclass overrides GetFullHeight.
	outHeight = CListView::GetFullHeight();
}

u32 CListView::GetFullHeight() const
{
	// Unlike the base, this is not held at the view's own height: 10 rows of 16 give 160.
	return GetItemCount() * mCellHeight;
}

u32 CListView::GetFullWidth() const
{
	return (u32)mBounds.GetWidth();
}

void CListView::DragEnter(const SDragMsgData &inMsg)
{
	CView::DragEnter(inMsg);
}

void CListView::DragLeave(const SDragMsgData &inMsg)
{
	CView::DragLeave(inMsg);
}
