/*
 * CItemsView walks items only through the derived GetNextItem and GetItemRect. It tracks which
 * item the mouse is over and which took the press, and turns view mouse events into per-item ones.
 * CSelectableItemsView maps those presses, moves and keys onto SetItemSelect according to
 * mBehaviour and sends hits. mTrackedItem and mDragItem carry a press into later moves until the
 * release, and a drag that may delete the view runs under StItemsViewAlive.
 */
#include "CItemsView.h"
#include "UError.h"
#include "URegion.h"
#include <algorithm>

CItemsView::CItemsView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mMouseDownItem(0), mMouseWithinItem(0)
{
}

void CItemsView::GetItemRegion(u32 inItem, TRegion outRegion) const
{
	SRect r;
	GetItemRect(inItem, r);
	URegion::SetRect(outRegion, r);
}

u32 CItemsView::PointToItem(SPoint inPoint) const
{
	// The first item whose rect holds the point wins; right and bottom edges are excluded, so a
	// point on a shared border belongs to the item starting there.
	u32 item = 0;
	while (GetNextItem(item)) {
		SRect r;
		GetItemRect(item, r);
		if (inPoint.x >= r.left && inPoint.x < r.right && inPoint.y >= r.top && inPoint.y < r.bottom) return item;
	}
	return 0;
}

void CItemsView::ItemDraw(u32, TImage, const SRect &, const SRect &, u32) {}
void CItemsView::ItemMouseDown(u32, const SMouseMsgData &) {}
void CItemsView::ItemMouseUp(u32, const SMouseMsgData &) {}
void CItemsView::ItemMouseEnter(u32, const SMouseMsgData &) {}
void CItemsView::ItemMouseMove(u32, const SMouseMsgData &) {}
void CItemsView::ItemMouseLeave(u32, const SMouseMsgData &) {}
void CItemsView::ItemsMoved(u32, u32, u32) {}
void CItemsView::ItemsSwapped(u32, u32, u32) {}

void CItemsView::ItemsInserted(u32, u32)
{
	ResizeToSizing();
}

void CItemsView::ItemsRemoved(u32, u32)
{
	ResizeToSizing();
}

void CItemsView::ResizeToSizing()
{
	// Resizes only along the axes the sizing flags ask for; with neither flag the view keeps its
	// size.
	bool fullHeight = (mSizing & sizing_FullHeight) != 0;
	bool fullWidth = (mSizing & sizing_FullWidth) != 0;
	if (fullHeight && fullWidth)
		SetFullSize();
	else if (fullHeight)
		SetFullHeight();
	else if (fullWidth)
		SetFullWidth();
}

void CItemsView::Draw(TImage inImage, const SRect &inUpdate, u32)
{
	u32 item = 0;
	while (GetNextItem(item)) {
		SRect r;
		GetItemRect(item, r);
		if (r.Intersects(inUpdate)) ItemDraw(item, inImage, r, inUpdate, 0);
	}
}

void CItemsView::GetFullSize(u32 &outWidth, u32 &outHeight) const
{
	outWidth = GetFullWidth();
	outHeight = GetFullHeight();
}

u32 CItemsView::GetFullHeight() const
{
	// Starts from the current bottom, so the result never drops below the view's own height:
	// bounds top 10 and bottom 110, with items reaching 250, give 240.
	s32 bottom = mBounds.bottom;
	u32 item = 0;
	while (GetNextItem(item)) {
		SRect r;
		GetItemRect(item, r);
		bottom = std::max(bottom, r.bottom);
	}
	return (u32)(bottom - mBounds.top);
}

u32 CItemsView::GetFullWidth() const
{
	s32 right = mBounds.right;
	u32 item = 0;
	while (GetNextItem(item)) {
		SRect r;
		GetItemRect(item, r);
		right = std::max(right, r.right);
	}
	return (u32)(right - mBounds.left);
}

// The within-item is recorded before the item hears of it: a drag started from there may delete the view.
void CItemsView::FollowMouse(const SMouseMsgData &inMsg)
{
	u32 item = PointToItem(inMsg.loc);
	// Staying over the same item is a move for it; over no item nothing is sent.
	if (item == mMouseWithinItem) {
		if (item) ItemMouseMove(item, inMsg);
		return;
	}
	u32 old = mMouseWithinItem;
	mMouseWithinItem = 0;
	if (old) ItemMouseLeave(old, inMsg);
	mMouseWithinItem = item;
	if (item) ItemMouseEnter(item, inMsg);
}

void CItemsView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	if (mMouseDownItem) return;
	u32 item = PointToItem(inMsg.loc);
	// The within-item is brought up to date first, so the pressed item has been entered before it
	// is pressed.
	if (item != mMouseWithinItem) {
		u32 old = mMouseWithinItem;
		mMouseWithinItem = 0;
		if (old) ItemMouseLeave(old, inMsg);
		mMouseWithinItem = item;
		if (item) ItemMouseEnter(item, inMsg);
	}
	if (!item) return;
	mMouseDownItem = item;
	ItemMouseDown(item, inMsg);
}

void CItemsView::MouseUp(const SMouseMsgData &inMsg)
{
	CView::MouseUp(inMsg);
	// The release goes to the pressed item wherever the mouse now is, and the press is cleared
	// first, so the handler already sees none in progress.
	u32 item = mMouseDownItem;
	if (!item) return;
	mMouseDownItem = 0;
	ItemMouseUp(item, inMsg);
}

void CItemsView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	FollowMouse(inMsg);
}

void CItemsView::MouseMove(const SMouseMsgData &inMsg)
{
	CView::MouseMove(inMsg);
	FollowMouse(inMsg);
}

void CItemsView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	u32 old = mMouseWithinItem;
	mMouseWithinItem = 0;
	if (old) ItemMouseLeave(old, inMsg);
}

void CItemsView::RefreshItem(u32 inItem)
{
	SRect r;
	GetItemRect(inItem, r);
	Refresh(r);
}

void CItemsView::MakeItemVisible(u32 inItem, u16 inOptions)
{
	if (!IsValidItem(inItem)) return;
	SRect r;
	GetItemRect(inItem, r);
	MakeRectVisible(r, inOptions);
}

CSelectableItemsView::CSelectableItemsView(CViewHandler *inHandler, const SRect &inBounds)
	: CItemsView(inHandler, inBounds), mBehaviour(0), mTrackedItem(0), mDragItem(0), mDragMouseLoc(0, 0),
	  mRefreshSelectedOnSetActive(0), mAlive(nullptr)
{
}

CSelectableItemsView::~CSelectableItemsView()
{
	// Tells the innermost StItemsViewAlive that the view is gone; it passes the news outwards.
	if (mAlive) *mAlive = false;
}

u32 CSelectableItemsView::FirstItem() const
{
	// Walks start at 0: forward gives the first item, backward the last, and 0 comes back for an
	// empty view.
	u32 item = 0;
	return GetNextItem(item) ? item : 0;
}

u32 CSelectableItemsView::LastItem() const
{
	u32 item = 0;
	return GetPrevItem(item) ? item : 0;
}

bool CSelectableItemsView::GetNextSelectedItem(u32 &ioItem) const
{
	while (GetNextItem(ioItem))
		if (IsItemSelected(ioItem)) return true;
	return false;
}

u32 CSelectableItemsView::GetFirstSelectedItem() const
{
	u32 item = 0;
	return GetNextSelectedItem(item) ? item : 0;
}

u32 CSelectableItemsView::GetLastSelectedItem() const
{
	u32 item = 0;
	while (GetPrevItem(item))
		if (IsItemSelected(item)) return item;
	return 0;
}

void CSelectableItemsView::SetItemRangeSelect(u32 inFirst, u32 inLast, bool inSelect)
{
	// Walks from inFirst through inLast inclusive, stopping at the last item. If inLast is never
	// reached, as when it lies before inFirst, every item from inFirst on is set. An invalid
	// inFirst sets nothing.
	u32 item = inFirst;
	if (!IsValidItem(item)) return;
	for (;;) {
		SetItemSelect(item, inSelect);
		if (item == inLast || !GetNextItem(item)) return;
	}
}

void CSelectableItemsView::GetSelectedItemsRegion(TRegion outRegion) const
{
	URegion::SetEmpty(outRegion);
	// One scratch region is reused for every item; the result is empty when nothing is selected.
	StRegion itemRegion(URegion::New());
	u32 item = 0;
	while (GetNextSelectedItem(item)) {
		GetItemRegion(item, itemRegion);
		URegion::Add(outRegion, itemRegion);
	}
}

void CSelectableItemsView::GetSelectedItemsRect(SRect &outRect) const
{
	outRect = SRect(0, 0, 0, 0);
	u32 item = 0;
	while (GetNextSelectedItem(item)) {
		SRect r;
		GetItemRect(item, r);
		outRect |= r;
	}
}

// Rows stacked top to bottom: the band from the first selected row to the last, the first one's width.
void CSelectableItemsView::GetSelectedRowsRect(SRect &outRect) const
{
	u32 first = GetFirstSelectedItem();
	if (!first) {
		outRect = SRect(0, 0, 0, 0);
		return;
	}
	SRect last;
	GetItemRect(first, outRect);
	GetItemRect(GetLastSelectedItem(), last);
	outRect.bottom = last.bottom;
}

TImage CSelectableItemsView::GetSelectedItemsImage(SPoint &)
{
	__Fail(errorType_General, 4);
}

void CSelectableItemsView::ItemDrag(u32, const SMouseMsgData &inMsg)
{
	if (mDragAndDropHandler) mDragAndDropHandler->HandleDrag(this, inMsg);
}

bool CSelectableItemsView::Drop(const SDragMsgData &inMsg)
{
	return mDragAndDropHandler ? mDragAndDropHandler->HandleDrop(this, inMsg) : false;
}

void CSelectableItemsView::DeselectAll()
{
	u32 first = FirstItem(), last = LastItem();
	if (first && last) SetItemRangeSelect(first, last, false);
}

void CSelectableItemsView::SelectHit()
{
	// The selection-changed hit is sent only when the behaviour asks for it.
	if (IsSet(itemBehav_SelectHit)) Hit(itemHit_SelectionChanged, 1, 0);
}

void CSelectableItemsView::ToggleItem(u32 inItem)
{
	SetItemSelect(inItem, !IsItemSelected(inItem));
}

void CSelectableItemsView::DeselectOthers(u32 inItem)
{
	u32 first = FirstItem(), last = LastItem();
	// Clears the ranges on either side, relying on consecutive numbers: with items 1 to 5, inItem
	// 3 clears 1 to 2 and 4 to 5, and inItem 1 clears only 2 to 5.
	if (first && inItem > first) SetItemRangeSelect(first, inItem - 1, false);
	if (last && inItem < last) SetItemRangeSelect(inItem + 1, last, false);
}

void CSelectableItemsView::ShiftExtend(u32 inItem)
{
	// With 3 to 7 selected, 9 selects 3 to 9 and 1 selects 1 to 7, while 5 selects 3 to 5 and
	// clears 6 to the end. With nothing selected, only the item is chosen.
	u32 first = GetFirstSelectedItem(), last = GetLastSelectedItem();
	if (!first) {
		SetItemSelect(inItem, true);
	} else if (inItem >= last) {
		SetItemRangeSelect(first, inItem, true);
	} else if (inItem < first) {
		SetItemRangeSelect(inItem, last, true);
	} else {
		SetItemRangeSelect(first, inItem, true);
		u32 end = LastItem();
		if (inItem < end) SetItemRangeSelect(inItem + 1, end, false);
	}
}

void CSelectableItemsView::PlainPress(u32 inItem, const SMouseMsgData &inMsg)
{
	// Behaviour bits are tried in this order; DragArrange makes a plain press do nothing.
	if (IsSet(itemBehav_ClickToggles)) {
		ToggleItem(inItem);
	} else if (IsSet(itemBehav_DragArrange)) {
	} else if (IsSet(itemBehav_Drag)) {
		// Drag mode selects without a hit and arms a drag that the first move with the button down
		// starts from the press point.
		if (!IsItemSelected(inItem)) {
			if (IsSet(itemBehav_SingleSelect)) DeselectOthers(inItem);
			SetItemSelect(inItem, true);
		}
		mDragMouseLoc = inMsg.loc;
		mDragItem = inItem;
	} else {
		if (IsSet(itemBehav_SingleSelect)) DeselectOthers(inItem);
		SetItemSelect(inItem, true);
		SelectHit();
		mTrackedItem = inItem;
	}
}

void CSelectableItemsView::ItemMouseDown(u32 inItem, const SMouseMsgData &inMsg)
{
	// Modifier cases come first and each skips the plain press; ShiftToggles wins over
	// ShiftExtends, and a double-click with OpenHit opens without touching the selection.
	if ((inMsg.mods & kMod_Shift) && IsSet(itemBehav_ShiftToggles | itemBehav_ShiftExtends)) {
		if (IsSet(itemBehav_ShiftToggles))
			ToggleItem(inItem);
		else
			ShiftExtend(inItem);
		SelectHit();
	} else if ((inMsg.mods & kMod_Command) && IsSet(itemBehav_CommandToggles)) {
		ToggleItem(inItem);
		SelectHit();
	} else if ((inMsg.mods & kMod_DoubleClick) && IsSet(itemBehav_OpenHit)) {
		Hit(itemHit_Open, 0, inMsg.mods);
	} else {
		PlainPress(inItem, inMsg);
	}
}

void CSelectableItemsView::MoveOver(u32 inItem, const SMouseMsgData &inMsg)
{
	if (IsMouseButtonDown()) {
		if (mTrackedItem) {
			// A tracked item that is no longer valid ends the tracking for this press.
			if (!IsValidItem(mTrackedItem)) {
				mTrackedItem = 0;
				return;
			}
			if (inItem == mTrackedItem) return;
			// With MoveSelect the selection follows the mouse as one item; without it, items
			// passed over stay selected.
			if (IsSet(itemBehav_MoveSelect)) SetItemSelect(mTrackedItem, false);
			SetItemSelect(inItem, true);
			mTrackedItem = inItem;
		} else if (mDragItem && IsSet(itemBehav_Drag)) {
			u32 item = mDragItem;
			// The drag starts once, since mDragItem is cleared first, and it gets the press point,
			// not the current one. Nothing touches the view after ItemDrag, which may delete it.
			mDragItem = 0;
			SMouseMsgData msg = inMsg;
			msg.loc = mDragMouseLoc;
			StItemsViewAlive alive(this);
			ItemDrag(item, msg);
		}
	} else if (IsSet(itemBehav_HoverSelect)) {
		// With no button down, HoverSelect selects what the mouse is over; with MoveSelect,
		// everything is cleared first.
		if (IsSet(itemBehav_MoveSelect)) DeselectAll();
		SetItemSelect(inItem, true);
	}
}

void CSelectableItemsView::ItemMouseMove(u32 inItem, const SMouseMsgData &inMsg)
{
	MoveOver(inItem, inMsg);
}

void CSelectableItemsView::ItemMouseEnter(u32 inItem, const SMouseMsgData &inMsg)
{
	MoveOver(inItem, inMsg);
}

void CSelectableItemsView::ItemMouseLeave(u32, const SMouseMsgData &) {}

void CSelectableItemsView::ItemMouseUp(u32, const SMouseMsgData &)
{
	if (IsSet(itemBehav_ReleaseHit) && mTrackedItem) Hit(itemHit_Open, mTrackedItem, 0);
	mTrackedItem = 0;
	mDragItem = 0;
}

u32 CSelectableItemsView::KeyTarget(const SKeyMsgData &inMsg, bool &outIsMove) const
{
	// Arrows step from the first selected item, back for Up and Left and forward for Down and
	// Right. Command jumps to the matching end, and with no selection both directions go to the
	// first item. Stepping off the list returns 0 with outIsMove true.
	outIsMove = true;
	bool command = (inMsg.mods & kMod_Command) != 0;
	u32 first = GetFirstSelectedItem();
	u32 item = first;
	switch (inMsg.keyCode) {
		case kKey_Up:
		case kKey_Left:
			if (command || !first) return FirstItem();
			return GetPrevItem(item) ? item : 0;
		case kKey_Down:
		case kKey_Right:
			if (command) return LastItem();
			if (!first) return FirstItem();
			return GetNextItem(item) ? item : 0;
		case kKey_Home: return FirstItem();
		case kKey_End: return LastItem();
	}
	outIsMove = false;
	return 0;
}

bool CSelectableItemsView::KeyDown(const SKeyMsgData &inMsg)
{
	bool isMove;
	u32 target = KeyTarget(inMsg, isMove);
	if (isMove) {
		// Move keys are consumed even with nowhere to go; a move replaces the whole selection with
		// the target.
		if (!target) return true;
		DeselectAll();
		SetItemSelect(target, true);
		MakeItemVisible(target, kItemShowOptions);
		SelectHit();
		return true;
	}
	if (inMsg.keyChar == 13 || inMsg.keyCode == kKey_Enter) {
		if (IsSet(itemBehav_OpenHit)) Hit(itemHit_Open, 1, 0);
		return true;
	}
	return false;
}

void CSelectableItemsView::KeyUp(const SKeyMsgData &) {}

bool CSelectableItemsView::KeyRepeat(const SKeyMsgData &inMsg)
{
	return KeyDown(inMsg);
}

bool CSelectableItemsView::ChangeState(u16 inState)
{
	if (!CView::ChangeState(inState)) return false;
	// When the flag asks, the selected items are repainted on any state change other than hiding.
	if (mRefreshSelectedOnSetActive && inState != viewState_Hidden) {
		SRect r;
		GetSelectedItemsRect(r);
		Refresh(r);
	}
	return true;
}
