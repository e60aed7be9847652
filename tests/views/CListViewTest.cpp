/*
 * Tests CListView through a subclass whose rows exist only as a count, covering hit-testing,
 * walking, selection, redraw areas, drawing and resizing. CTestList logs each ItemDraw call, so a
 * test can see which rows a Draw reached and with which rectangles. Its Selection method turns the
 * selected items into a string. Rows are kCell pixels high, so row n spans (n-1)*19 to n*19 below
 * the view's top.
 */
#include "CListView.h"
#include "ControlTest.h"
#include "UError.h"
#include <string>
#include <vector>

namespace {

// Row height shared by every list here, so all expected rectangles are multiples of it; for
// example, row 3 spans 38 to 57.
const u16 kCell = 19;

// A list whose rows are only counted; drawing logs the row numbers.
class CTestList : public CListView {
public:
	CTestList(CViewHandler *inHandler, u32 inCount, const SRect &inBounds = SRect(0, 0, 200, 95))
		: CListView(inHandler, inBounds)
	{
		// Set before SetCount, because the ItemsInserted call there can size the view from the row
		// height: with full-height sizing, 10 rows give 190.
		mCellHeight = kCell;
		SetCount(inCount);
	}
	u32 GetItemCount() const override { return mCount; }
	void ItemDraw(u32 inItem, TImage, const SRect &inRect, const SRect &, u32) override
	{
		drawn.push_back(inItem);
		rects.push_back(inRect);
	}
	void SetCount(u32 inCount)
	{
		u32 old = mCount;
		mCount = inCount;
		// Only growth is reported; lowering the count just changes mCount. Items are 1-based, so
		// going from 3 to 5 reports ItemsInserted(4, 2).
		if (inCount > old) ItemsInserted(old + 1, inCount - old);
	}
	std::string Selection() const
	{
		std::string s;
		// Walks items 1..mCount and appends each selected number with a trailing space, so rows 2
		// and 4 give "2 4 ".
		for (u32 i = 1; i <= mCount; i++)
			if (IsItemSelected(i)) s += std::to_string(i) + " ";
		return s;
	}
	u32 mCount = 0;
	std::vector<u32> drawn;
	std::vector<SRect> rects;
};

TEST(CListView, EmptyList)
{
	CRecordingHandler handler;
	CTestList list(&handler, 0);
	// Even with these behaviour bits set, no call on the empty list may report a hit, select
	// anything or give a height.
	list.SetBehaviour(0x0461);
	u32 item = 0;
	EXPECT_FALSE(list.GetNextItem(item));
	item = 0;
	EXPECT_FALSE(list.GetPrevItem(item));
	// With no rows, PointToItem answers 0, the index that names no item.
	EXPECT_EQ(list.PointToItem(SPoint(5, 5)), 0u);
	list.MouseDown(MouseAt(5, 5));
	list.SetItemRangeSelect(1, 4, true);
	EXPECT_TRUE(handler.hits.empty());
	EXPECT_EQ(list.GetFirstSelectedItem(), 0u);
	EXPECT_EQ(list.GetFullHeight(), 0u);
}

TEST(CListView, PointsNameRowsByHeightOnly)
{
	CTestList list(nullptr, 5);
	const struct {
		SPoint p;
		u32 item;
	} cases[] = {
		{{5, 0}, 1}, {{5, 18}, 1}, {{5, 19}, 2}, {{5, 94}, 5}, {{5, 200}, 5}, {{5, -3}, 1}, {{-50, 40}, 3},
	};
	// Only y decides the row, and it is clamped to the rows: y 19 starts row 2, y 200 gives the
	// last row 5, y -3 gives row 1, and x -50 with y 40 still gives row 3 (40 / 19 = 2).
	for (const auto &c : cases) EXPECT_EQ(list.PointToItem(c.p), c.item) << c.p.x << "," << c.p.y;
	CRecordingHandler handler;
	CTestList pressed(&handler, 5);
	pressed.SetBehaviour(0x0061);
	// A press below the last row picks the last row, as PointToItem does.
	pressed.MouseDown(MouseAt(5, 200));
	EXPECT_EQ(pressed.Selection(), "5 ");
}

TEST(CListView, RowsAndWalk)
{
	CTestList list(nullptr, 3, SRect(10, 20, 110, 80));
	SRect r;
	list.GetItemRect(4, r);	// beyond the count: still a rectangle
	// Row 4's top is 20 + 3*19 = 77 and its bottom is 96, past the view's bottom at 80.
	EXPECT_EQ(r, SRect(10, 77, 110, 96));
	u32 item = 3;
	EXPECT_FALSE(list.GetNextItem(item));
	item = 0;
	// Walking back from 0 starts at the last item, 3.
	EXPECT_TRUE(list.GetPrevItem(item));
	EXPECT_EQ(item, 3u);
	item = 1;
	EXPECT_FALSE(list.GetPrevItem(item));
	EXPECT_TRUE(list.IsValidItem(3));
	EXPECT_FALSE(list.IsValidItem(4));
	EXPECT_FALSE(list.IsValidItem(0));
}

TEST(CListView, RangeSelectRedrawsOnceOrNotAtAll)
{
	CRecordingHandler handler;
	CTestList list(&handler, 5);
	Activate(&list);
	handler.refreshes.clear();
	// The range may be given high to low. The single refresh covers row 2's top (19) to row 4's
	// bottom (76).
	list.SetItemRangeSelect(4, 2, true);
	EXPECT_EQ(list.Selection(), "2 3 4 ");
	ASSERT_EQ(handler.refreshes.size(), 1u);
	EXPECT_EQ(handler.refreshes[0], SRect(0, 19, 200, 76));
	// Selecting rows that are already selected changes nothing, so no second refresh is asked for.
	list.SetItemRangeSelect(2, 4, true);
	EXPECT_EQ(handler.refreshes.size(), 1u);
	list.SetItemRangeSelect(0, 99, false);	// clamped
	EXPECT_EQ(list.Selection(), "");
}

TEST(CListView, SelectOutsideTheItemsRaises)
{
	CTestList list(nullptr, 3);
	list.SetItemSelect(2, true);
	// Items 0 and 4 lie outside 1..3, so both raise SError and the earlier selection of 2 stays.
	for (u32 item : {0u, 4u}) EXPECT_THROW(list.SetItemSelect(item, true), SError);
	EXPECT_EQ(list.Selection(), "2 ");
}

TEST(CListView, SelectionFollowsInsertsRemovesAndMoves)
{
	CTestList list(nullptr, 5);
	list.SetItemSelect(2, true);
	// The count is raised before each notification so GetItemCount already reports the new size.
	list.mCount = 8;
	// Three items inserted at 2 push the selected item 2 down to 5.
	list.ItemsInserted(2, 3);
	EXPECT_EQ(list.Selection(), "5 ");
	list.mCount = 6;
	// Removing items 1 and 2 brings item 5 back to 3.
	list.ItemsRemoved(1, 2);
	EXPECT_EQ(list.Selection(), "3 ");
	// The selected item 3 ends up at 6.
	list.ItemsMoved(6, 3, 1);
	EXPECT_EQ(list.Selection(), "6 ");
	list.ItemsSwapped(6, 1, 1);
	EXPECT_EQ(list.Selection(), "1 ");
	// This move of two items is refused with an SError.
	EXPECT_THROW(list.ItemsMoved(1, 3, 2), SError);
}

TEST(CListView, SelectedRectSpansFirstToLast)
{
	CTestList list(nullptr, 5);
	SRect r;
	list.GetSelectedItemsRect(r);
	// With nothing selected, the rectangle is all zeros.
	EXPECT_EQ(r, SRect(0, 0, 0, 0));
	list.SetItemSelect(2, true);
	list.SetItemSelect(4, true);
	list.GetSelectedItemsRect(r);
	// Spans row 2's top (19) to row 4's bottom (76), taking in the unselected row 3 between them.
	EXPECT_EQ(r, SRect(0, 19, 200, 76));
}

TEST(CListView, DrawsOnlyTheRowsInTheUpdate)
{
	const struct {
		SRect update;
		std::vector<u32> rows;
	} cases[] = {
		{SRect(0, 0, 200, 95), {1, 2, 3, 4}},	// three rows and the top of row 4 (the view ends at 95)
		{SRect(0, 20, 200, 40), {2, 3}},
		{SRect(0, -50, 200, 10), {1}},
		{SRect(0, 400, 200, 500), {}},
	};
	for (const auto &c : cases) {
		CTestList list(nullptr, 4, SRect(0, 0, 200, 95));
		// Only rows meeting the update rectangle are drawn: the update from -50 to 10 reaches only
		// row 1, and 400 to 500 reaches none.
		list.Draw(nullptr, c.update, 0);
		EXPECT_EQ(list.drawn, c.rows) << c.update.top << ".." << c.update.bottom;
	}
	CTestList list(nullptr, 4);
	list.Draw(nullptr, SRect(0, 0, 200, 95), 0);
	ASSERT_EQ(list.rects.size(), 4u);
	// Row 4 is drawn at 3*19 = 57 to 76.
	EXPECT_EQ(list.rects[3], SRect(0, 57, 200, 76));
}

TEST(CListView, InsertsResizeByTheSizingBits)
{
	const struct {
		u8 sizing;
		SRect after;
	} cases[] = {
		{0, SRect(0, 0, 200, 95)},
		{sizing_FullHeight, SRect(0, 0, 200, 190)},
		{sizing_FullHeight | sizing_FullWidth, SRect(0, 0, 200, 190)},
	};
	for (const auto &c : cases) {
		CTestList list(nullptr, 0);
		// Sizing is set on an empty list, so the only growth is SetCount(10). With full-height
		// sizing the bounds become 10*19 = 190 high; without it they stay 95, and the width never
		// changes, even with full-width sizing.
		list.mSizing = c.sizing;
		list.SetCount(10);
		EXPECT_EQ(list.mBounds, c.after) << (int)c.sizing;
	}
}

}	// namespace
