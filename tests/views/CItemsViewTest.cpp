/*
 * Tests selectable item views through CTestItems, which has fixed 10-pixel rows and keeps its
 * selection in a bool vector indexed from 1. A recording handler collects hits and refreshes, and
 * CShowHandler also collects make-visible requests. Press, Release and MoveTo send mouse messages
 * at a point 4 pixels into a row, and HitTypes flattens the hits into "type:part " pairs. The
 * table cases set a behaviour and a starting selection given as item digits, then compare the
 * resulting selection and hit string. Further tests cover tracking, hover, keys, drags and drops,
 * refreshes on state change and the default geometry.
 */
#include "CItemsView.h"
#include "ControlTest.h"
#include "UError.h"
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

const s32 kRow = 10;

// Items 1..count as rows of 10 pixels, the selection in a vector.
class CTestItems : public CSelectableItemsView {
public:
	// Slot 0 of mSelected is unused, so a count of items needs count + 1 entries and item numbers
	// start at 1.
	CTestItems(CViewHandler *inHandler, u32 inCount) : CSelectableItemsView(inHandler, SRect(0, 0, 100, 100)),
		mSelected(inCount + 1, false) {}
	// 0 and anything past the last item are invalid.
	bool IsValidItem(u32 inItem) const override { return inItem && inItem < mSelected.size(); }
	// Advances ioItem first, so stepping from the last item returns false.
	bool GetNextItem(u32 &ioItem) const override { return IsValidItem(++ioItem); }
	bool GetPrevItem(u32 &ioItem) const override
	{
		// Stepping back from 0 wraps to the last item, and stepping back from 1 reaches 0 and
		// returns false. With no items, 0 wraps to 0 and also returns false.
		ioItem = ioItem ? ioItem - 1 : GetItemCount();
		return ioItem != 0;
	}
	u32 GetItemCount() const override { return (u32)mSelected.size() - 1; }
	void GetItemRect(u32 inItem, SRect &outRect) const override
	{
		// For example, item 3 spans y 20 to 30 across the full width of 100.
		outRect = SRect(0, (s32)(inItem - 1) * kRow, 100, (s32)inItem * kRow);
	}
	void SetItemSelect(u32 inItem, bool inSelect) override { mSelected[inItem] = inSelect; }
	bool IsItemSelected(u32 inItem) const override { return mSelected[inItem]; }

	void Select(const std::string &inItems)
	{
		// Each digit names one item, so only items 1 to 9 can be named. "25" selects items 2 and
		// 5.
		for (char c : inItems) mSelected[(u32)(c - '0')] = true;
	}
	std::string Selection() const
	{
		std::string s;
		for (u32 i = 1; i < mSelected.size(); i++)
			if (mSelected[i]) s += (char)('0' + i);
		return s;
	}
	std::vector<bool> mSelected;
};

class CShowHandler : public CRecordingHandler {
public:
	// Keeps every rectangle asked into view, but only the latest options.
	void HandleMakeRectVisible(const SRect &inRect, u16 inOptions) override
	{
		shown.push_back(inRect);
		options = inOptions;
	}
	std::vector<SRect> shown;
	u16 options = 0;
};

// Item 3 gives (5, 24), inside its row of y 20 to 30.
SPoint RowPoint(u32 inItem) { return SPoint(5, (s32)(inItem - 1) * kRow + 4); }

void Press(CItemsView &ioView, u32 inItem, u16 inMods = 0)
{
	SPoint p = RowPoint(inItem);
	ioView.MouseDown(MouseAt(p.x, p.y, mouseButton_Left, inMods));
}

void Release(CItemsView &ioView, u32 inItem)
{
	SPoint p = RowPoint(inItem);
	ioView.MouseUp(MouseAt(p.x, p.y));
}

void MoveTo(CItemsView &ioView, u32 inItem)
{
	SPoint p = RowPoint(inItem);
	ioView.MouseMove(MouseAt(p.x, p.y, 0));
}

std::string HitTypes(const CRecordingHandler &inHandler)
{
	std::string s;
	for (const SHitMsgData &h : inHandler.hits) s += std::to_string(h.type) + ":" + std::to_string(h.part) + " ";
	return s;
}

struct SPressCase {
	u16 behaviour;
	const char *before;
	u32 item;
	u16 mods;
	const char *after;
	const char *hits;
};

TEST(CSelectableItemsView, PressRulesByBehaviour)
{
	const SPressCase cases[] = {
		{0x0401, "25", 3, 0, "3", "3:1 "},	// single select, selection hit
		{0x0400, "25", 3, 0, "235", "3:1 "},	// adds without single select
		{0x0402, "25", 5, 0, "2", ""},	// click toggles, no hit
		{0x0080, "25", 3, 0, "25", ""},	// arrange mode does nothing
		{0x040C, "25", 5, kMod_Shift, "2", "3:1 "},	// shift toggles before extending
		{0x0404, "", 4, kMod_Shift, "4", "3:1 "},
		{0x0404, "3", 6, kMod_Shift, "3456", "3:1 "},
		{0x0404, "45", 2, kMod_Shift, "2345", "3:1 "},
		{0x0404, "23456", 4, kMod_Shift, "234", "3:1 "},	// inside: cut after the item
		{0x0401, "25", 3, kMod_Shift, "3", "3:1 "},	// shift without its bit: a plain press
		{0x0410, "25", 2, kMod_Command, "5", "3:1 "},
		{0x0421, "25", 5, kMod_DoubleClick, "25", "1:0 "},	// open hit, selection kept
		{0x0401, "25", 5, kMod_DoubleClick, "5", "3:1 "},	// without the open bit: a plain press
		{0x0501, "25", 3, 0, "3", ""},	// drag mode: selects an unselected item, no hit
		{0x0501, "25", 5, 0, "25", ""},	// drag mode on a selected item keeps the selection
	};
	// Each case starts with 8 items and a fresh handler. An empty hit string means no hit was
	// sent.
	for (const SPressCase &c : cases) {
		CRecordingHandler handler;
		CTestItems view(&handler, 8);
		view.SetBehaviour(c.behaviour);
		view.Select(c.before);
		Press(view, c.item, c.mods);
		EXPECT_EQ(view.Selection(), c.after) << std::hex << c.behaviour << " on " << c.item;
		EXPECT_EQ(HitTypes(handler), c.hits) << std::hex << c.behaviour << " on " << c.item;
	}
}

TEST(CSelectableItemsView, DoubleClickHitCarriesTheModifiers)
{
	CRecordingHandler handler;
	CTestItems view(&handler, 3);
	// The second press carries the double-click flag with Shift, and the one hit's param must hold
	// both bits unchanged.
	view.SetBehaviour(0x0161);
	Press(view, 2);
	Release(view, 2);
	Press(view, 2, kMod_DoubleClick | kMod_Shift);
	ASSERT_EQ(handler.hits.size(), 1u);
	EXPECT_EQ(handler.hits[0].param, (u32)(kMod_DoubleClick | kMod_Shift));
}

TEST(CSelectableItemsView, TrackingMovesOrAddsTheSelection)
{
	struct {
		u16 behaviour;
		const char *after;
	} cases[] = {{0x0041, "7"}, {0x0001, "34567"}};
	// A press on 3, then moves through 4 to 7. One behaviour leaves only 7 selected. The other
	// selects the span 3 to 7 and drops the earlier 1.
	for (const auto &c : cases) {
		CRecordingHandler handler;
		CTestItems view(&handler, 8);
		view.SetBehaviour(c.behaviour);
		view.Select("1");
		Press(view, 3);
		for (u32 item = 4; item <= 7; item++) view.MouseMove(MouseAt(5, RowPoint(item).y, 0));
		EXPECT_EQ(view.Selection(), c.after) << std::hex << c.behaviour;
		Release(view, 7);
		// The release ends tracking in both cases.
		EXPECT_EQ(view.mTrackedItem, 0u);
	}
}

TEST(CSelectableItemsView, ReleaseAfterTrackingSendsTheTrackedItem)
{
	CRecordingHandler handler;
	CTestItems view(&handler, 8);
	view.SetBehaviour(0x0241);
	Press(view, 2);
	view.MouseMove(MouseAt(5, RowPoint(4).y, 0));
	view.MouseUp(MouseAt(5, 300));	// released outside: still the pressed item's release
	// The part is 4, the row last moved over, not 2 where the press began.
	EXPECT_EQ(HitTypes(handler), "1:4 ");
}

TEST(CSelectableItemsView, TrackedItemRemovedEndsTracking)
{
	CRecordingHandler handler;
	CTestItems view(&handler, 8);
	view.SetBehaviour(0x0041);
	Press(view, 6);
	// Items 1 to 4 remain, so the tracked item 6 is now invalid. The next move must clear both
	// tracking and the selection.
	view.mSelected.resize(5);	// items 5.. gone while the button is held
	view.MouseMove(MouseAt(5, RowPoint(3).y, 0));
	EXPECT_EQ(view.mTrackedItem, 0u);
	EXPECT_EQ(view.Selection(), "");
}

TEST(CSelectableItemsView, HoverSelects)
{
	CRecordingHandler handler;
	CTestItems view(&handler, 5);
	// Moving over rows with no press moves the single selection along and sends no hit.
	view.SetBehaviour(0x0840);
	view.Select("1");
	MoveTo(view, 3);
	MoveTo(view, 4);
	EXPECT_EQ(view.Selection(), "4");
	EXPECT_TRUE(handler.hits.empty());
}

struct SKeyCase {
	const char *before;
	u16 code;
	u16 mods;
	const char *after;
	u32 shown;	// the row asked into view, 0 for none
};

TEST(CSelectableItemsView, KeysMoveTheSelectionIntoView)
{
	const SKeyCase cases[] = {
		{"25", kKey_Down, 0, "3", 3},	// after the first selected item
		{"25", kKey_Right, 0, "3", 3},
		{"25", kKey_Up, 0, "1", 1},
		{"", kKey_Down, 0, "1", 1},
		{"", kKey_Up, 0, "1", 1},
		{"3", kKey_Down, kMod_Command, "6", 6},
		{"3", kKey_Left, kMod_Command, "1", 1},
		{"4", kKey_Home, 0, "1", 1},
		{"2", kKey_End, 0, "6", 6},
		{"1", kKey_Up, 0, "1", 0},	// at the top: nothing changes
		{"6", kKey_Down, 0, "6", 0},	// at the bottom
		{"16", kKey_Down, 0, "2", 2},
	};
	// Each case has 6 items. When the selection moves, the new selected row must be asked into
	// view with kItemShowOptions, and one hit must be sent. For example, "16" with Down selects 2,
	// the item after the first selected one.
	for (const SKeyCase &c : cases) {
		CShowHandler handler;
		CTestItems view(&handler, 6);
		view.SetBehaviour(0x0461);
		view.Select(c.before);
		EXPECT_TRUE(view.KeyDown(Key(c.code, 0, c.mods)));
		EXPECT_EQ(view.Selection(), c.after) << c.before << " key " << c.code;
		// When nothing moves, no make-visible request and no hit are sent.
		if (!c.shown) {
			EXPECT_TRUE(handler.shown.empty());
			EXPECT_TRUE(handler.hits.empty());
			continue;
		}
		ASSERT_EQ(handler.shown.size(), 1u) << c.before << " key " << c.code;
		SRect row;
		view.GetItemRect(c.shown, row);
		EXPECT_EQ(handler.shown[0], row);
		EXPECT_EQ(handler.options, kItemShowOptions);
		EXPECT_EQ(HitTypes(handler), "3:1 ");
	}
}

TEST(CSelectableItemsView, KeysOnAnEmptyViewAndReturn)
{
	CRecordingHandler handler;
	CTestItems view(&handler, 0);
	view.SetBehaviour(0x0461);
	// With no items, the arrow, Home and End keys are still taken, but they select nothing and
	// send nothing.
	for (u16 code : {kKey_Up, kKey_Down, kKey_Home, kKey_End}) EXPECT_TRUE(view.KeyDown(Key(code)));
	EXPECT_TRUE(handler.hits.empty());
	EXPECT_TRUE(view.KeyDown(Key(kKey_Return, 13)));
	EXPECT_TRUE(view.KeyDown(Key(kKey_Enter)));
	EXPECT_EQ(HitTypes(handler), "1:1 1:1 ");
	// Under this behaviour Return is still taken but sends no hit, and a letter key is not taken
	// at all.
	view.SetBehaviour(0x0441);
	EXPECT_TRUE(view.KeyDown(Key(kKey_Return, 13)));
	EXPECT_FALSE(view.KeyDown(Key('A', 'a')));
	EXPECT_EQ(handler.hits.size(), 2u);
}

// Counts drags and can delete the view from inside the drag.
class CDragCounter : public CDragAndDropHandler {
public:
	// Records the location passed with the drag, then runs onDrag if it is set. One test uses
	// onDrag to destroy the view in the middle of the drag.
	void HandleDrag(CDragAndDroppable *inSource, const SMouseMsgData &inMsg) override
	{
		drags++;
		loc = inMsg.loc;
		if (onDrag) onDrag(inSource);
	}
	int drags = 0;
	SPoint loc = {0, 0};
	std::function<void(CDragAndDroppable *)> onDrag;
};

TEST(CSelectableItemsView, FirstMovementStartsOneDragFromThePress)
{
	CRecordingHandler handler;
	CDragCounter drags;
	CTestItems view(&handler, 5);
	view.SetBehaviour(0x0161);
	view.SetDragAndDropHandler(&drags);
	// The move at the press point starts nothing. The next move starts one drag whose location is
	// the press point (7, 14), not the move point.
	view.MouseDown(MouseAt(7, RowPoint(2).y));
	view.MouseMove(MouseAt(7, RowPoint(2).y, 0));	// no distance at all
	view.MouseMove(MouseAt(8, RowPoint(3).y, 0));
	EXPECT_EQ(drags.drags, 1);
	EXPECT_EQ(drags.loc.x, 7);
	EXPECT_EQ(drags.loc.y, RowPoint(2).y);
	EXPECT_EQ(view.Selection(), "2");
	EXPECT_TRUE(handler.hits.empty());
}

TEST(CSelectableItemsView, StillDoubleClickOpensAndDoesNotDrag)
{
	CRecordingHandler handler;
	CDragCounter drags;
	CTestItems view(&handler, 5);
	view.SetBehaviour(0x0161);
	view.SetDragAndDropHandler(&drags);
	Press(view, 3);
	Release(view, 3);
	// After a double click and its release, a move over the same row starts no drag, and the only
	// hit is the open hit 1:0.
	Press(view, 3, kMod_DoubleClick);
	Release(view, 3);
	MoveTo(view, 3);
	EXPECT_EQ(drags.drags, 0);
	EXPECT_EQ(HitTypes(handler), "1:0 ");
	EXPECT_EQ(view.Selection(), "3");
}

TEST(CSelectableItemsView, ViewDeletedDuringItsDragIsNotTouched)
{
	CRecordingHandler handler;
	CDragCounter drags;
	// Static storage outlives the view. After onDrag destroys the view and fills every byte with
	// 0xA5, the test can check that MouseMove wrote nothing there after the drag returned.
	alignas(CTestItems) static u8 storage[sizeof(CTestItems)];
	CTestItems *view = new (storage) CTestItems(&handler, 5);
	view->SetBehaviour(0x0161);
	view->SetDragAndDropHandler(&drags);
	drags.onDrag = [&](CDragAndDroppable *) {
		view->~CTestItems();
		std::memset(storage, 0xA5, sizeof storage);
	};
	Press(*view, 2);
	view->MouseMove(MouseAt(5, RowPoint(3).y, 0));	// enters a new row: the drag starts from the enter
	EXPECT_EQ(drags.drags, 1);
	u32 touched = 0;
	for (u8 b : storage) touched += b != 0xA5;
	EXPECT_EQ(touched, 0u);
}

TEST(CSelectableItemsView, DropGoesToTheHandler)
{
	struct CDropper : CDragAndDropHandler {
		bool HandleDrop(CDragAndDroppable *, const SDragMsgData &) override { return true; }
	} dropper;
	CTestItems view(nullptr, 2);
	SDragMsgData msg = {};
	// With no drag-and-drop handler, Drop returns false. Once one is set, Drop returns its
	// HandleDrop result.
	EXPECT_FALSE(view.Drop(msg));
	view.SetDragAndDropHandler(&dropper);
	EXPECT_TRUE(view.Drop(msg));
}

TEST(CSelectableItemsView, StateChangeRedrawsTheSelectedItems)
{
	CRecordingHandler handler;
	CTestItems view(&handler, 6);
	Activate(&view);
	// Set directly so that entering the focused state refreshes the selected items.
	view.mRefreshSelectedOnSetActive = 1;
	view.Select("24");
	handler.refreshes.clear();
	EXPECT_TRUE(view.ChangeState(viewState_Focused));
	ASSERT_EQ(handler.refreshes.size(), 1u);
	// Items 2 and 4 span y 10 to 20 and 30 to 40. The single refresh is their union, 0,10 to
	// 100,40, which also covers the unselected item 3.
	EXPECT_EQ(handler.refreshes[0], SRect(0, 10, 100, 40));
	EXPECT_FALSE(view.ChangeState(viewState_Focused));
	// Hiding counts as a state change but adds no refresh.
	EXPECT_TRUE(view.ChangeState(viewState_Hidden));
	EXPECT_EQ(handler.refreshes.size(), 1u);
}

TEST(CItemsView, GeometryDefaults)
{
	CTestItems view(nullptr, 15);
	EXPECT_EQ(view.PointToItem(SPoint(0, 0)), 1u);
	// (99,149) is the last pixel of item 15, whose row spans y 140 to 150.
	EXPECT_EQ(view.PointToItem(SPoint(99, 149)), 15u);
	EXPECT_EQ(view.PointToItem(SPoint(100, 5)), 0u);	// right edge exclusive
	EXPECT_EQ(view.PointToItem(SPoint(5, 150)), 0u);
	// The full height is 15 rows x 10 = 150, and the full width is the view's 100.
	EXPECT_EQ(view.GetFullHeight(), 150u);
	EXPECT_EQ(view.GetFullWidth(), 100u);
	CTestItems few(nullptr, 3);
	EXPECT_EQ(few.GetFullHeight(), 100u);	// never smaller than the view
	SPoint offset;
	// Asking this view for its selected items' image throws SError.
	EXPECT_THROW(few.GetSelectedItemsImage(offset), SError);
}

}	// namespace
