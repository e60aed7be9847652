/*
 * Derived classes supply the item walk, count and rects, and CItemsView builds drawing, hit
 * testing, full size and per-item mouse events on them. CSelectableItemsView adds selection
 * through SetItemSelect and IsItemSelected, steered by the itemBehav bits. Its drag path is
 * watched by StItemsViewAlive in case the view is deleted.
 */
#pragma once
// Views of numbered items (1, 2, ... in display order; 0 is no item): geometry, drawing and per-item mouse
// events, and the selection rules chosen by a word of behaviour bits.
#include "CView.h"
#include "UDragAndDrop.h"

enum {
	// Applies to plain presses only: the other items are deselected.
	itemBehav_SingleSelect = 0x0001,
	itemBehav_ClickToggles = 0x0002,
	itemBehav_ShiftExtends = 0x0004,
	// Wins over ShiftExtends when both are set.
	itemBehav_ShiftToggles = 0x0008,
	itemBehav_CommandToggles = 0x0010,
	// Double-click, Return and Enter send itemHit_Open.
	itemBehav_OpenHit = 0x0020,
	// Button tracking drops the previous item; hover selection clears everything first.
	itemBehav_MoveSelect = 0x0040,
	// A plain press then changes nothing.
	itemBehav_DragArrange = 0x0080,
	// A plain press selects and arms a drag that the next move with the button down starts.
	itemBehav_Drag = 0x0100,
	// The release sends itemHit_Open for the tracked item.
	itemBehav_ReleaseHit = 0x0200,
	// Sends itemHit_SelectionChanged from modifier clicks, plain selecting presses and key moves.
	itemBehav_SelectHit = 0x0400,
	// Selects the item under the mouse while no button is down.
	itemBehav_HoverSelect = 0x0800
};

// The hit types item views send.
enum { itemHit_Open = 1, itemHit_SelectionChanged = 3 };

// The alignment a key move asks of the scroller.
const u16 kItemShowOptions = 0x180;

class CItemsView : public CView {
public:
	CItemsView(CViewHandler *inHandler, const SRect &inBounds);

	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseMove(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	void GetFullSize(u32 &outWidth, u32 &outHeight) const override;
	u32 GetFullHeight() const override;
	u32 GetFullWidth() const override;

	virtual bool IsValidItem(u32 inItem) const = 0;
	// From 0 this gives the first item; it returns false once past the last.
	virtual bool GetNextItem(u32 &ioItem) const = 0;
	// From 0 this gives the last item; it returns false once before the first.
	virtual bool GetPrevItem(u32 &ioItem) const = 0;
	virtual u32 GetItemCount() const = 0;
	virtual void GetItemRect(u32 inItem, SRect &outRect) const = 0;
	virtual void GetItemRegion(u32 inItem, TRegion outRegion) const;
	virtual u32 PointToItem(SPoint inPoint) const;
	virtual void ItemDraw(u32 inItem, TImage inImage, const SRect &inItemRect, const SRect &inUpdate, u32 inOptions);
	virtual void ItemMouseDown(u32 inItem, const SMouseMsgData &inMsg);
	virtual void ItemMouseUp(u32 inItem, const SMouseMsgData &inMsg);
	virtual void ItemMouseEnter(u32 inItem, const SMouseMsgData &inMsg);
	virtual void ItemMouseMove(u32 inItem, const SMouseMsgData &inMsg);
	virtual void ItemMouseLeave(u32 inItem, const SMouseMsgData &inMsg);
	virtual void ItemsInserted(u32 inFirst, u32 inCount);
	virtual void ItemsRemoved(u32 inFirst, u32 inCount);
	virtual void ItemsMoved(u32 inA, u32 inB, u32 inCount);
	virtual void ItemsSwapped(u32 inA, u32 inB, u32 inCount);

	void RefreshItem(u32 inItem);
	void MakeItemVisible(u32 inItem, u16 inOptions);

	// The item that took the press, 0 while none is held.
	u32 mMouseDownItem;
	// The item under the mouse, 0 for none.
	u32 mMouseWithinItem;

protected:
	void ResizeToSizing();
	void FollowMouse(const SMouseMsgData &inMsg);
};

class CSelectableItemsView : public CItemsView, public CDragAndDroppable {
public:
	CSelectableItemsView(CViewHandler *inHandler, const SRect &inBounds);
	~CSelectableItemsView() override;

	bool KeyDown(const SKeyMsgData &inMsg) override;
	void KeyUp(const SKeyMsgData &inMsg) override;
	bool KeyRepeat(const SKeyMsgData &inMsg) override;
	bool Drop(const SDragMsgData &inMsg) override;
	bool ChangeState(u16 inState) override;
	void ItemMouseDown(u32 inItem, const SMouseMsgData &inMsg) override;
	void ItemMouseUp(u32 inItem, const SMouseMsgData &inMsg) override;
	void ItemMouseEnter(u32 inItem, const SMouseMsgData &inMsg) override;
	void ItemMouseMove(u32 inItem, const SMouseMsgData &inMsg) override;
	void ItemMouseLeave(u32 inItem, const SMouseMsgData &inMsg) override;

	virtual void SetItemSelect(u32 inItem, bool inSelect) = 0;
	virtual bool IsItemSelected(u32 inItem) const = 0;
	virtual u32 GetFirstSelectedItem() const;
	virtual u32 GetLastSelectedItem() const;
	virtual void SetItemRangeSelect(u32 inFirst, u32 inLast, bool inSelect);
	virtual void SetBehaviour(u16 inBehaviour) { mBehaviour = inBehaviour; }
	virtual bool GetNextSelectedItem(u32 &ioItem) const;
	virtual void GetSelectedItemsRegion(TRegion outRegion) const;
	virtual void GetSelectedItemsRect(SRect &outRect) const;
	virtual TImage GetSelectedItemsImage(SPoint &outOffset);	// not provided: raises (1, 4)
	virtual void ItemDrag(u32 inItem, const SMouseMsgData &inMsg);

	void DeselectAll();

	u16 mBehaviour;
	// The item a held-button selection follows, 0 when not tracking.
	u32 mTrackedItem;
	// The pressed item waiting for its first held move to start a drag.
	u32 mDragItem;
	// Where that press was; the drag starts from here.
	SPoint mDragMouseLoc;
	u8 mRefreshSelectedOnSetActive : 1;

protected:
	void GetSelectedRowsRect(SRect &outRect) const;	// for item views of rows: no walk over the selection

private:
	friend class StItemsViewAlive;
	bool *mAlive;	// the innermost drag's liveness flag, cleared when the view goes

	bool IsSet(u16 inBits) const { return (mBehaviour & inBits) != 0; }
	void SelectHit();
	void ToggleItem(u32 inItem);
	void DeselectOthers(u32 inItem);
	void ShiftExtend(u32 inItem);
	void PlainPress(u32 inItem, const SMouseMsgData &inMsg);
	void MoveOver(u32 inItem, const SMouseMsgData &inMsg);
	u32 KeyTarget(const SKeyMsgData &inMsg, bool &outIsMove) const;
	u32 FirstItem() const;
	u32 LastItem() const;
};

// Watches the view through a call that may delete it; nested watches pass a death outwards.
class StItemsViewAlive {
public:
	// Links in front of the view's current watch, so the view's destructor clears this one's flag.
	explicit StItemsViewAlive(CSelectableItemsView *inView) : mView(inView), mOuter(inView->mAlive)
	{
		inView->mAlive = &mIsAlive;
	}
	~StItemsViewAlive()
	{
		// Alive: the outer flag goes back to the view. Dead: the view must not be touched, so only
		// the outer flag is cleared. With watches A around B, a deletion under B clears B's flag,
		// then A's.
		if (mIsAlive)
			mView->mAlive = mOuter;
		else if (mOuter)
			*mOuter = false;
	}
	StItemsViewAlive(const StItemsViewAlive &) = delete;
	StItemsViewAlive &operator=(const StItemsViewAlive &) = delete;
	bool IsAlive() const { return mIsAlive; }

private:
	CSelectableItemsView *mView;
	bool *mOuter;
	bool mIsAlive = true;
};
