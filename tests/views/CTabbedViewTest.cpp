/*
 * Tests a tab strip view whose tabs sit in a 20-pixel row across the top, where neighbouring tabs
 * share one column and each tab may own a page placed in the content area at offset (3, 23).
 * STabbedFixture builds three tabs with fixed widths and CLogView pages that all write to one
 * shared log. It then activates the view, makes tab 1 current and clears the log, so each test
 * starts from the same state. Tests drive the view through CView mouse calls and KeyDown, then
 * read its fields, the recording handler's refreshes and hits, and the drawn pixels.
 */
#include "ControlTest.h"
#include "CTabbedView.h"
#include "UError.h"
#include "UMemory.h"

namespace {

// Tabs measure their titles on the framework's measuring image.
class TabbedView : public ::testing::Test {
protected:
	void SetUp() override { TestApp(); }
};

const SRect kTabbedRect(0, 0, 300, 200);

// Tabs are numbered from 1 while mTabInfo is indexed from 0; the title's length is taken from the
// handle's size, not from a terminator.
std::string TitleOf(CTabbedView &inView, u16 inTab)
{
	THdl title = inView.mTabInfo[inTab - 1].title;
	StHandleLocker lock(title);
	return std::string((const char *)lock.Data(), UMemory::GetSize(title));
}

// Joins every title in tab order, so "AxBC" means the new tab x sits second.
std::string Titles(CTabbedView &inView)
{
	std::string all;
	for (u16 tab = 1; tab <= inView.mTabCount; tab++) all += TitleOf(inView, tab);
	return all;
}

// Three tabs of 60, 70 and 80 pixels, each with a logging page filling the content area.
struct STabbedFixture {
	STabbedFixture() : view(&handler, kTabbedRect)
	{
		const char *names[] = {"A", "B", "C"};
		const u16 widths[] = {60, 70, 80};
		for (int i = 0; i < 3; i++) {
			view.AddTab(SPStr(names[i]));
			// The measured width is overwritten so the geometry below does not depend on the font:
			// 60, 70 and 80 pixels.
			view.mTabInfo[i].width = widths[i];
			// Each page is 294 by 174, the content area's size, so it covers (3, 23) to (297,
			// 197).
			pages[i] = new CLogView(nullptr, SRect(0, 0, 294, 174), names[i], log);
			view.SetTabView((u16)(i + 1), pages[i]);
		}
		// Activating and choosing tab 1 make page entries in the log; clearing it leaves each test
		// only its own.
		Activate(&view);
		view.SetCurrentTab(1);
		log.clear();
	}
	// This body runs before any member is destroyed, so the view no longer has the handler when it
	// is torn down.
	~STabbedFixture() { view.SetHandler(nullptr); }
	void Mouse(void (CView::*inEvent)(const SMouseMsgData &), s32 inX, s32 inY, u16 inButton = mouseButton_Left)
	{
		(view.*inEvent)(MouseAt(inX, inY, inButton));
	}
	CRecordingHandler handler;
	std::vector<std::string> log;
	CTabbedView view;
	CLogView *pages[3];
};

}

// Each tab's left edge is one column left of the previous tab's right edge. Tab 1 ends at 60, so
// tab 2 spans 59 to 129 (59 + 70) and tab 3 spans 128 to 208. A shared column such as x 59 goes to
// the lower-numbered tab, while x 208 and y 20 fall outside every tab.
TEST_F(TabbedView, TabsShareOneColumnAndTheLowerNumberWins)
{
	STabbedFixture f;
	EXPECT_EQ(f.view.GetTabLeft(2), 59);
	EXPECT_EQ(f.view.GetTabRight(2), 129);
	EXPECT_EQ(f.view.GetTabLeft(3), 128);
	EXPECT_EQ(f.view.GetTabRight(3), 208);
	struct SCase {
		s32 x, y;
		u16 tab;
	} cases[] = {{0, 0, 1}, {59, 10, 1}, {60, 10, 2}, {128, 19, 2}, {129, 5, 3}, {207, 5, 3}, {208, 5, 0},
		{30, 20, 0}, {-1, 5, 0}};
	for (const SCase &c : cases) {
		SRect r = kZeroRect;
		EXPECT_EQ(f.view.PointToTab(SPoint(c.x, c.y), &r), c.tab) << c.x << "," << c.y;
		if (c.tab) {
			EXPECT_EQ(r, SRect(f.view.GetTabLeft(c.tab), 0, f.view.GetTabRight(c.tab), 20));
		}
	}

	// An empty view finds no tab even with a null rectangle pointer; a tab added without a forced
	// width measures its title's text width plus 32.
	CTabbedView empty(nullptr, kTabbedRect);
	EXPECT_EQ(empty.PointToTab(SPoint(0, 0), nullptr), 0);
	empty.AddTab(SPStr("Options"));
	TImage measure = UGraphics::GetDummyImage();
	UGraphics::SetFont(measure, (TFontDesc) nullptr);
	EXPECT_EQ(empty.mTabInfo[0].width, UGraphics::GetTextWidth(measure, "Options", 7) + 32);
}

TEST_F(TabbedView, InsertingPlacesTheTabAndKeepsTheSameRowCurrent)
{
	// Position 0 puts the tab first and positions past the count append it. When the new tab lands
	// at or before the current one, the current number moves up so the same title stays current:
	// current 2 with an insert at 2 becomes 3, while an insert at 3 leaves it at 2.
	struct SCase {
		u16 current, at;
		const char *titles;
		u16 currentAfter;
	} cases[] = {{0, 2, "AxBC", 0}, {0, kAppendTab, "ABCx", 0}, {0, 4, "ABCx", 0}, {0, 0, "xABC", 0},
		{2, 1, "xABC", 3}, {2, 2, "AxBC", 3}, {2, 3, "ABxC", 2}, {3, kAppendTab, "ABCx", 3}};
	for (const SCase &c : cases) {
		CRecordingHandler h;
		CTabbedView view(&h, kTabbedRect);
		for (const char *t : {"A", "B", "C"}) view.AddTab(SPStr(t));
		if (c.current) view.SetCurrentTab(c.current);
		std::string currentTitle = c.current ? TitleOf(view, c.current) : "";
		view.InsertTab(c.at, "x", 1);
		EXPECT_EQ(view.mTabCount, 4u);
		EXPECT_EQ(Titles(view), c.titles) << c.current << " " << c.at;
		EXPECT_EQ(view.mCurrentTab, c.currentAfter) << c.current << " " << c.at;
		if (c.current) {
			EXPECT_EQ(TitleOf(view, view.mCurrentTab), currentTitle);
		}
	}
	// Inserting at 7 into a view with no tabs gives a single tab.
	CTabbedView first(nullptr, kTabbedRect);
	first.InsertTab(7, "only", 4);
	EXPECT_EQ(Titles(first), "only");
}

TEST_F(TabbedView, TabNumbersOutOfRangeRaiseAndChangeNothing)
{
	STabbedFixture f;
	// Tab 0, one past the count, and the largest u16 all throw SError; afterwards tab 1 is still
	// current, page 1 is still attached and nothing was deleted.
	for (u16 tab : {0, 4, 0xFFFF}) {
		EXPECT_THROW(f.view.SetCurrentTab(tab), SError) << tab;
		EXPECT_THROW(f.view.SetTabView(tab, nullptr), SError) << tab;
		EXPECT_THROW(f.view.GetTabLeft(tab), SError) << tab;
	}
	EXPECT_EQ(f.view.mCurrentTab, 1);
	EXPECT_EQ(f.view.mTabInfo[0].view, f.pages[0]);
	EXPECT_TRUE(f.log.empty()) << "no page deleted";
}

TEST_F(TabbedView, ClickingATabShowsItsPageWithoutAHit)
{
	STabbedFixture f;
	// A press on the already current tab highlights nothing.
	f.Mouse(&CView::MouseDown, 30, 10);
	EXPECT_EQ(f.view.mHilitedTab, 0) << "the current tab";
	f.Mouse(&CView::MouseUp, 30, 10);

	// The highlight follows the held pointer from tab to tab and clears outside the strip; a
	// release there keeps tab 1 current.
	f.Mouse(&CView::MouseDown, 90, 10);
	EXPECT_EQ(f.view.mHilitedTab, 2);
	f.Mouse(&CView::MouseMove, 150, 10);
	EXPECT_EQ(f.view.mHilitedTab, 3) << "tracked while held";
	f.Mouse(&CView::MouseMove, 250, 100);
	EXPECT_EQ(f.view.mHilitedTab, 0);
	f.handler.refreshes.clear();
	f.Mouse(&CView::MouseUp, 250, 100);
	EXPECT_EQ(f.view.mCurrentTab, 1) << "released outside every tab";

	// Released off every tab, the pressed tab's rectangle (59 to 129, the strip's height) is
	// redrawn to drop its highlight.
	f.Mouse(&CView::MouseDown, 90, 10);
	f.handler.refreshes.clear();
	f.Mouse(&CView::MouseUp, 270, 10);
	EXPECT_EQ(f.view.mCurrentTab, 1);
	ASSERT_FALSE(f.handler.refreshes.empty());
	EXPECT_EQ(f.handler.refreshes.back(), SRect(59, 0, 129, 20)) << "the pressed tab is redrawn";

	// The tab under the release, not the one pressed, becomes current; its page turns active and
	// visible, page 1 is hidden, and the handler gets no hit.
	f.Mouse(&CView::MouseDown, 90, 10);
	f.Mouse(&CView::MouseMove, 150, 10);
	f.Mouse(&CView::MouseUp, 150, 10);
	EXPECT_EQ(f.view.mCurrentTab, 3);
	EXPECT_EQ(f.pages[2]->mState, viewState_Active);
	EXPECT_TRUE(f.pages[2]->mIsVisible);
	EXPECT_EQ(f.pages[0]->mState, viewState_Hidden);
	EXPECT_TRUE(f.handler.hits.empty()) << "no hit for a tab change";
}

TEST_F(TabbedView, OnlyTheCurrentPageGetsEventsInContentCoordinates)
{
	STabbedFixture f;
	// Page coordinates are the view's minus (3, 23), so the press at (50, 60) reaches page A as
	// (47, 37); the move to y 10 on the strip makes the page leave.
	f.Mouse(&CView::MouseEnter, 50, 60);
	f.Mouse(&CView::MouseDown, 50, 60);
	f.Mouse(&CView::MouseUp, 50, 60);
	f.Mouse(&CView::MouseMove, 30, 10);
	EXPECT_EQ(f.log, (std::vector<std::string>{"A:enter", "A:down", "A:up", "A:leave"}));
	EXPECT_EQ(f.pages[0]->mLastLoc.x, 47);
	EXPECT_EQ(f.pages[0]->mLastLoc.y, 37);
	f.log.clear();
	// Both Returns reach page A, as the two key entries show; the return value only tells whether
	// the page took the key.
	EXPECT_FALSE(f.view.KeyDown(Key(kKey_Return, 13)));
	f.pages[0]->mTakesKeys = true;
	EXPECT_TRUE(f.view.KeyDown(Key(kKey_Return, 13)));
	EXPECT_EQ(f.log, (std::vector<std::string>{"A:key", "A:key"}));

	// A refresh from a hidden page is dropped; one from the current page is passed up shifted by
	// (3, 23).
	f.handler.refreshes.clear();
	f.pages[1]->Refresh(SRect(0, 0, 10, 10));
	EXPECT_TRUE(f.handler.refreshes.empty()) << "a hidden page's redraw is ignored";
	f.pages[0]->Refresh(SRect(0, 0, 10, 10));
	ASSERT_EQ(f.handler.refreshes.size(), 1u);
	EXPECT_EQ(f.handler.refreshes[0], SRect(3, 23, 13, 33));

	// With no tabs, or with a current tab that has no page, there is nothing to focus or to send
	// keys to.
	CTabbedView none(nullptr, kTabbedRect);
	Activate(&none);
	EXPECT_FALSE(none.TabFocusNext());
	EXPECT_FALSE(none.KeyDown(Key(kKey_Return, 13)));
	none.AddTab(SPStr("Empty"));
	none.SetCurrentTab(1);
	EXPECT_FALSE(none.TabFocusNext()) << "a tab without a page";
}

TEST_F(TabbedView, APageHoldingTheCaptureGetsContentPressesAndTheStripIsIgnored)
{
	STabbedFixture f;
	// Shrunk to 50 by 50, page A misses the content press at (200, 150), page point (197, 127),
	// until it captures the mouse; then the press is delivered anyway.
	f.pages[0]->SetBounds(SRect(0, 0, 50, 50));
	f.Mouse(&CView::MouseDown, 200, 150);
	EXPECT_TRUE(f.log.empty()) << "outside the page";
	f.view.HandleCaptureMouse(f.pages[0]);
	EXPECT_EQ(f.view.mMouseCaptureTab, 1);
	f.Mouse(&CView::MouseDown, 200, 150);
	EXPECT_EQ(f.log, (std::vector<std::string>{"A:enter", "A:down"}));
	f.Mouse(&CView::MouseUp, 200, 150);
	f.log.clear();
	// While the page holds the capture, a strip press highlights no tab and reaches no page.
	f.Mouse(&CView::MouseDown, 90, 10);
	EXPECT_EQ(f.view.mHilitedTab, 0);
	EXPECT_TRUE(f.log.empty());
	f.view.HandleReleaseMouse(f.pages[0]);
	EXPECT_EQ(f.view.mMouseCaptureTab, 0);
}

TEST_F(TabbedView, ReplacingAndRemovingPages)
{
	STabbedFixture f;
	// Replacing tab 2's page deletes the old page, as its log entry shows; the new page stays
	// hidden because tab 1 is current.
	CLogView *second = new CLogView(nullptr, SRect(0, 0, 20, 20), "B2", f.log);
	f.view.SetTabView(2, second);
	EXPECT_EQ(f.log, (std::vector<std::string>{"B:deleted"}));
	EXPECT_FALSE(second->mIsVisible) << "not the current tab";
	// Deleting page 3 directly clears its tab slot and its view-list entry, so switching to tab 3
	// afterwards touches no page.
	delete f.pages[2];
	EXPECT_EQ(f.view.mTabInfo[2].view, nullptr);
	EXPECT_EQ(f.view.mViewList.GetItemCount(), 2u);
	f.log.clear();
	f.view.SetCurrentTab(3);
	EXPECT_TRUE(f.log.empty());
}

TEST_F(TabbedView, TheCurrentTabOpensIntoTheFramedPage)
{
	STabbedFixture f;
	f.pages[2]->mColor = SColor{0, 0, 0xFFFF};
	f.view.SetCurrentTab(3);
	StImage image(300, 200);
	Clear(image, kWhite);
	// Tab 3 spans 128 to 208, and the content's top line at y 20 is broken under it: the fill
	// colour runs from 131 to 205 for three rows, black lies on either side, and 129 and 206 hold
	// the opening's white and 0xAAAAAA edges.
	f.view.Draw(image, kTabbedRect, 32);
	const u32 kFill = 0xDDDDDD;
	EXPECT_EQ(CountPixels(image, SRect(3, 23, 297, 197), kBlue), 294u * 174u) << "the page fills the content";
	EXPECT_EQ(CountPixels(image, SRect(131, 20, 205, 23), kFill), 74u * 3u) << "open under tab 3";
	EXPECT_EQ(CountPixels(image, SRect(0, 20, 128, 21), kBlack), 128u);
	EXPECT_EQ(CountPixels(image, SRect(207, 20, 299, 21), kBlack), 92u);
	EXPECT_EQ(PixelAt(image, 129, 20), kWhite);
	EXPECT_EQ(PixelAt(image, 206, 20), 0xAAAAAAu);
	EXPECT_EQ(PixelAt(image, 0, 199), kBlack);
	EXPECT_EQ(PixelAt(image, 1, 30), kWhite);
	EXPECT_EQ(PixelAt(image, 298, 30), 0xAAAAAAu);
	EXPECT_EQ(PixelAt(image, 140, 4), kFill) << "the current tab's face";
	EXPECT_EQ(PixelAt(image, 90, 4), 0xCCCCCCu) << "another tab's face";
	EXPECT_EQ(PixelAt(image, 128, 10), kBlack) << "the current tab's outline over the shared column";

	// When disabled, the outer outline turns 0x777777 and every tab face, not only the current
	// one, takes the fill colour.
	f.view.SetEnable(false);
	EXPECT_TRUE(f.view.mIsDrawDisabled);
	Clear(image, kWhite);
	f.view.Draw(image, kTabbedRect, 32);
	EXPECT_EQ(PixelAt(image, 0, 199), 0x777777u);
	EXPECT_EQ(PixelAt(image, 90, 4), kFill) << "a disabled tab's face";
}
