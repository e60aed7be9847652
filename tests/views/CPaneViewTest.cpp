/*
 * Tests CPaneView, a container that sets its two child views side by side or one above the other,
 * with a draggable slider in the gap between them. MakePanes builds a visible, active pane view
 * and adds two visible children, and the view works out its orientation and slider from where
 * those children lie. Drag feeds a press, a series of moves and a release. The cases check
 * orientation, dragging within the minimums given by SetViewLimits, and how resizing pushes panes
 * back to their minimums, even below both.
 */
#include "ViewTest.h"
#include "CPaneView.h"
#include "GraphicsTest.h"
#include <memory>

namespace {

// The view is owned here. The two children are created with the view as their handler and are not
// deleted by the test.
struct SPanes {
	std::unique_ptr<CPaneView> view;
	CView *first;
	CView *second;
};

// A pane view at (inLeft, inTop) in its handler, shown and active, with two visible panes.
SPanes MakePanes(const SRect &inBounds, const SRect &inFirst, const SRect &inSecond)
{
	SPanes p;
	// No handler, so the view's coordinates are its own bounds in a bare frame.
	p.view.reset(new CPaneView(nullptr, inBounds));
	p.view->SetVisible(true);
	p.view->ChangeState(viewState_Active);
	p.first = new CView(p.view.get(), inFirst);
	p.second = new CView(p.view.get(), inSecond);
	p.first->SetVisible(true);
	p.second->SetVisible(true);
	return p;
}

void Drag(CPaneView &ioView, SPoint inFrom, std::initializer_list<SPoint> inTo)
{
	ioView.MouseDown(MouseAt(inFrom.x, inFrom.y));
	for (SPoint to : inTo) ioView.MouseMove(MouseAt(to.x, to.y));
	// Releases at the last move point, or at the press point when there were no moves.
	SPoint last = inTo.size() ? *(inTo.end() - 1) : inFrom;
	ioView.MouseUp(MouseAt(last.x, last.y));
}

}

TEST(PaneView, OrientationAndSliderFollowThePanes)
{
	struct SCase {
		SRect first, second;
		u32 orientation;
		SRect slider;	// in the handler, the pane view at (20, 10)
	} cases[] = {
		{SRect(0, 0, 100, 200), SRect(105, 0, 300, 200), paneOrient_LeftRight, SRect(120, 10, 125, 210)},
		{SRect(105, 0, 300, 200), SRect(0, 0, 100, 200), paneOrient_RightLeft, SRect(120, 10, 125, 210)},
		{SRect(0, 0, 300, 100), SRect(0, 104, 300, 200), paneOrient_TopBottom, SRect(20, 110, 320, 114)},
		{SRect(0, 104, 300, 200), SRect(0, 0, 280, 100), paneOrient_BottomTop, SRect(20, 110, 320, 114)},
		{SRect(0, 10, 100, 190), SRect(105, 0, 300, 200), paneOrient_LeftRight, SRect(120, 10, 125, 210)},
	};
	// The slider is the gap in handler coordinates. Side by side, the gap x 100..105 plus the
	// view's left of 20 gives 120..125, over the full height 10..210. Stacked, the gap y 100..104
	// plus the top of 10 gives 110..114, over the full width, even where one pane is narrower.
	for (auto &c : cases) {
		SPanes p = MakePanes(SRect(20, 10, 320, 210), c.first, c.second);
		EXPECT_EQ(p.view->mOrientation, c.orientation);
		EXPECT_EQ(p.view->mSliderRect, c.slider);
	}
	SPanes p = MakePanes(SRect(20, 10, 320, 210), SRect(0, 0, 100, 200), SRect(105, 0, 300, 200));
	// Moving the children from outside makes the view work out the orientation and slider again.
	p.first->SetBounds(SRect(0, 0, 300, 100));
	p.second->SetBounds(SRect(0, 104, 300, 200));
	EXPECT_EQ(p.view->mOrientation, (u32)paneOrient_TopBottom) << "a pane moved by its owner";
	EXPECT_EQ(p.view->mSliderRect, SRect(20, 110, 320, 114));
}

TEST(PaneView, OnePaneIsAPlainContainerAndAThirdRaises)
{
	std::unique_ptr<CPaneView> view(new CPaneView(nullptr, SRect(0, 0, 300, 200)));
	CView *only = new CView(view.get(), SRect(0, 0, 100, 200));
	only->mSizing = sizing_RightSticky;
	EXPECT_EQ(view->mOrientation, (u32)paneOrient_None);
	// With one pane, resizing acts like a plain container: the right-sticky child grows with the
	// view, from 100 to 200 wide.
	EXPECT_TRUE(view->SetBounds(SRect(0, 0, 400, 200)));
	EXPECT_EQ(only->mBounds, SRect(0, 0, 200, 200));
	new CView(view.get(), SRect(205, 0, 400, 200));
	// A third child raises an error and is not kept, so the list still holds two views.
	ExpectError(1, 3, [&] { new CView(view.get(), SRect(0, 0, 10, 10)); });
	EXPECT_EQ(view->mViewList.GetItemCount(), 2u);
	CView stranger(nullptr, SRect(0, 0, 10, 10));
	// Limits for a view that is not one of the panes are ignored, and both panes keep a minimum of
	// 0.
	view->SetViewLimits(&stranger, 50, 50);
	EXPECT_EQ(view->mLimit[0].minWidth, 0);
	EXPECT_EQ(view->mLimit[1].minWidth, 0);
}

TEST(PaneView, DragMovesTheCommonEdgeWithinTheMinimums)
{
	struct SCase {
		const char *what;
		SRect first, second;
		SPoint press;
		s32 delta;
		SRect firstAfter, secondAfter;
	} cases[] = {
		{"right, held by the second's minimum", SRect(0, 0, 100, 200), SRect(105, 0, 300, 200), SPoint(102, 50), 500,
			SRect(0, 0, 215, 200), SRect(220, 0, 300, 200)},
		{"left, held by the first's minimum", SRect(0, 0, 100, 200), SRect(105, 0, 300, 200), SPoint(102, 50), -500,
			SRect(0, 0, 60, 200), SRect(65, 0, 300, 200)},
		{"within the minimums", SRect(0, 0, 100, 200), SRect(105, 0, 300, 200), SPoint(102, 50), 30,
			SRect(0, 0, 130, 200), SRect(135, 0, 300, 200)},
		{"first on the right, dragged right", SRect(105, 0, 300, 200), SRect(0, 0, 100, 200), SPoint(102, 50), 500,
			SRect(240, 0, 300, 200), SRect(0, 0, 235, 200)},
		{"first on the right, dragged left", SRect(105, 0, 300, 200), SRect(0, 0, 100, 200), SPoint(102, 50), -500,
			SRect(85, 0, 300, 200), SRect(0, 0, 80, 200)},
		{"one above the other, down", SRect(0, 0, 300, 100), SRect(0, 104, 300, 200), SPoint(50, 102), 500,
			SRect(0, 0, 300, 160), SRect(0, 164, 300, 200)},
		{"one below the other, up", SRect(0, 104, 300, 200), SRect(0, 0, 300, 100), SPoint(50, 102), -500,
			SRect(0, 40, 300, 200), SRect(0, 0, 300, 36)},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.what);
		SPanes p = MakePanes(SRect(0, 0, 300, 200), c.first, c.second);
		// Limits: first 60 x 40, second 80 x 36 (widths for the side-by-side cases, heights otherwise).
		p.view->SetViewLimits(p.first, 60, 40);
		p.view->SetViewLimits(p.second, 80, 36);
		// Treats orientations up to paneOrient_RightLeft as side by side, as the table's
		// orientations imply.
		bool horiz = p.view->mOrientation <= paneOrient_RightLeft;
		SPoint to = horiz ? SPoint(c.press.x + c.delta, c.press.y) : SPoint(c.press.x, c.press.y + c.delta);
		// A one-pixel move first, then the jump to the target, then release there.
		Drag(*p.view, c.press, {SPoint(c.press.x + 1, c.press.y + 1), to});
		// Worked case, dragging right by 500: the second pane is held at its 80 width, so it
		// starts at 300 - 80 = 220, and the first pane ends 5 pixels before, at 215. When stacked,
		// the second pane is held at height 36, so it starts at 164 and the first ends at 160.
		EXPECT_EQ(p.first->mBounds, c.firstAfter);
		EXPECT_EQ(p.second->mBounds, c.secondAfter);
		// After the release no drag is in progress.
		EXPECT_FALSE(p.view->mMoving);
	}
}

TEST(PaneView, SliderTracksTheDragAndAReturnToThePressRestores)
{
	SPanes p = MakePanes(SRect(20, 10, 320, 210), SRect(0, 0, 100, 200), SRect(105, 0, 300, 200));
	// The view sits at (20, 10), so x 122 falls on the slider at 120..125 and starts a drag.
	p.view->MouseDown(MouseAt(122, 60));
	EXPECT_TRUE(p.view->mMoving);
	// Only the x change of +30 counts: the slider moves to 150..155, and the first pane's right
	// edge, in the view's own coordinates, goes to 130.
	p.view->MouseMove(MouseAt(152, 90));
	EXPECT_EQ(p.view->mSliderRect, SRect(150, 10, 155, 210));
	EXPECT_EQ(p.first->mBounds, SRect(0, 0, 130, 200));
	// Back at the press x, both panes and the slider return exactly to where they began.
	p.view->MouseMove(MouseAt(122, 10));
	EXPECT_EQ(p.view->mSliderRect, SRect(120, 10, 125, 210));
	EXPECT_EQ(p.first->mBounds, SRect(0, 0, 100, 200));
	EXPECT_EQ(p.second->mBounds, SRect(105, 0, 300, 200));
	p.view->MouseUp(MouseAt(122, 10));
	// After the release, moves no longer resize anything.
	p.view->MouseMove(MouseAt(200, 10));
	EXPECT_EQ(p.first->mBounds, SRect(0, 0, 100, 200)) << "released: no more drag";
}

TEST(PaneView, PressOutsideTheSliderStartsNoDragAndReachesThePane)
{
	std::vector<std::string> log;
	std::unique_ptr<CPaneView> view(new CPaneView(nullptr, SRect(0, 0, 300, 200)));
	view->SetVisible(true);
	view->ChangeState(viewState_Active);
	CLogView *left = new CLogView(view.get(), SRect(0, 0, 100, 200), "left", log);
	CLogView *right = new CLogView(view.get(), SRect(105, 0, 300, 200), "right", log);
	left->SetVisible(true);
	right->SetVisible(true);
	// The press at (50, 50) is inside the left pane, not on the slider, so no drag starts and the
	// pane receives the press.
	view->MouseDown(MouseAt(50, 50));
	EXPECT_FALSE(view->mMoving);
	view->MouseMove(MouseAt(150, 50));
	view->MouseUp(MouseAt(150, 50));
	EXPECT_EQ(left->mBounds, SRect(0, 0, 100, 200));
	EXPECT_EQ(right->mBounds, SRect(105, 0, 300, 200));
	// CLogView writes "name:down" into the shared log when it is pressed.
	EXPECT_NE(std::find(log.begin(), log.end(), "left:down"), log.end());
}

TEST(PaneView, ResizingPushesThePanesBackToTheirMinimums)
{
	struct SCase {
		const char *what;
		SRect first, second;
		u8 firstSizing, secondSizing;
		SRect newBounds;
		SRect firstAfter, secondAfter;
	} cases[] = {
		{"the second, too narrow, takes from the first", SRect(0, 0, 100, 200), SRect(105, 0, 300, 200),
			sizing_BottomSticky, sizing_RightSticky | sizing_BottomSticky, SRect(0, 0, 180, 200),
			SRect(0, 0, 95, 200), SRect(100, 0, 180, 200)},
		{"the first, too narrow, pushes the second", SRect(0, 0, 100, 200), SRect(105, 0, 300, 200),
			sizing_RightSticky, sizing_LeftSticky | sizing_RightSticky, SRect(0, 0, 250, 200),
			SRect(0, 0, 60, 200), SRect(65, 0, 250, 200)},
		{"growing needs no push", SRect(0, 0, 100, 200), SRect(105, 0, 300, 200), 0, sizing_RightSticky,
			SRect(0, 0, 400, 200), SRect(0, 0, 100, 200), SRect(105, 0, 400, 200)},
		{"first on the right, the second too narrow", SRect(105, 0, 300, 200), SRect(0, 0, 100, 200),
			sizing_RightSticky, sizing_RightSticky, SRect(0, 0, 260, 200), SRect(125, 0, 260, 200), SRect(0, 0, 80, 200)},
		{"one above the other, the second too low", SRect(0, 0, 300, 100), SRect(0, 104, 300, 200), 0,
			sizing_BottomSticky, SRect(0, 0, 300, 130), SRect(0, 0, 300, 90), SRect(0, 94, 300, 130)},
		// Below both minimums: the second keeps its own, the first is left empty rather than inverted.
		{"side by side, smaller than both", SRect(0, 0, 100, 200), SRect(105, 0, 300, 200), sizing_RightSticky,
			sizing_LeftSticky | sizing_RightSticky, SRect(0, 0, 50, 200), SRect(0, 0, 0, 200), SRect(-30, 0, 50, 200)},
		{"first on the right, smaller than both", SRect(105, 0, 300, 200), SRect(0, 0, 100, 200), sizing_RightSticky,
			0, SRect(0, 0, 50, 200), SRect(50, 0, 50, 200), SRect(0, 0, 80, 200)},
		{"one below the other, smaller than both", SRect(0, 104, 300, 200), SRect(0, 0, 300, 100),
			sizing_BottomSticky, 0, SRect(0, 0, 300, 30), SRect(0, 30, 300, 30), SRect(0, 0, 300, 36)},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.what);
		SPanes p = MakePanes(SRect(0, 0, 300, 200), c.first, c.second);
		p.first->mSizing = c.firstSizing;
		p.second->mSizing = c.secondSizing;
		p.view->SetViewLimits(p.first, 60, 40);
		p.view->SetViewLimits(p.second, 80, 36);
		// Worked case: shrinking to 180 wide puts the right-sticky second pane at 105..180, 75
		// wide, under its minimum of 80. It is pushed to 100..180, and the first pane gives up
		// width to end at 95.
		EXPECT_TRUE(p.view->SetBounds(c.newBounds));
		EXPECT_EQ(p.first->mBounds, c.firstAfter);
		EXPECT_EQ(p.second->mBounds, c.secondAfter);
		// Even below both minimums, the first pane is left empty rather than inverted.
		EXPECT_GE(p.first->mBounds.GetWidth(), 0);
		EXPECT_GE(p.first->mBounds.GetHeight(), 0);
		// Setting the same bounds again reports no change.
		EXPECT_FALSE(p.view->SetBounds(c.newBounds)) << "unchanged bounds";
	}
}

// A window shrunk below both minimums and grown again: the arrangement never flips, and the panes come back
// side by side with their gap, each at least its minimum.
TEST(PaneView, ShrinkBelowBothMinimumsAndGrowBack)
{
	struct SCase {
		const char *what;
		SRect first, second;
		u8 firstSizing, secondSizing;
		SRect small;
	} cases[] = {
		{"the second stretches", SRect(0, 0, 100, 200), SRect(105, 0, 300, 200), sizing_BottomSticky,
			sizing_RightSticky | sizing_BottomSticky, SRect(0, 0, 50, 200)},
		{"the first stretches", SRect(0, 0, 100, 200), SRect(105, 0, 300, 200), sizing_RightSticky,
			sizing_LeftSticky | sizing_RightSticky, SRect(0, 0, 50, 200)},
		{"to nothing", SRect(0, 0, 100, 200), SRect(105, 0, 300, 200), sizing_BottomSticky,
			sizing_RightSticky | sizing_BottomSticky, SRect(0, 0, 0, 200)},
		{"first on the right", SRect(105, 0, 300, 200), SRect(0, 0, 100, 200), sizing_RightSticky, 0,
			SRect(0, 0, 50, 200)},
		{"one above the other", SRect(0, 0, 300, 100), SRect(0, 104, 300, 200), 0,
			sizing_BottomSticky, SRect(0, 0, 300, 20)},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.what);
		SPanes p = MakePanes(SRect(0, 0, 300, 200), c.first, c.second);
		p.first->mSizing = c.firstSizing;
		p.second->mSizing = c.secondSizing;
		p.view->SetViewLimits(p.first, 60, 40);
		p.view->SetViewLimits(p.second, 80, 36);
		u32 orientation = p.view->mOrientation;
		bool horiz = orientation <= paneOrient_RightLeft;
		// The gap is the slider's size across the split, 5 wide for side by side or 4 high for
		// stacked.
		s32 gap = horiz ? p.view->mSliderRect.GetWidth() : p.view->mSliderRect.GetHeight();
		ASSERT_TRUE(p.view->SetBounds(c.small));
		EXPECT_EQ(orientation, p.view->mOrientation) << "shrunk";
		// Shrunk below both minimums, the first pane is empty, the second keeps its minimum and
		// the gap keeps its size.
		EXPECT_EQ(0, horiz ? p.first->mBounds.GetWidth() : p.first->mBounds.GetHeight());
		EXPECT_EQ(horiz ? 80 : 36, horiz ? p.second->mBounds.GetWidth() : p.second->mBounds.GetHeight());
		EXPECT_EQ(gap, horiz ? p.view->mSliderRect.GetWidth() : p.view->mSliderRect.GetHeight());
		// Growing back to the first size must restore a valid arrangement without flipping the
		// panes.
		ASSERT_TRUE(p.view->SetBounds(SRect(0, 0, 300, 200)));
		EXPECT_EQ(orientation, p.view->mOrientation) << "grown again";
		EXPECT_EQ(gap, horiz ? p.view->mSliderRect.GetWidth() : p.view->mSliderRect.GetHeight()) << "grown again";
		EXPECT_GE(horiz ? p.first->mBounds.GetWidth() : p.first->mBounds.GetHeight(), horiz ? 60 : 40);
		EXPECT_GE(horiz ? p.second->mBounds.GetWidth() : p.second->mBounds.GetHeight(), horiz ? 80 : 36);
		EXPECT_GE(horiz ? p.first->mBounds.left : p.first->mBounds.top, 0) << "the first pane inside the view";
		EXPECT_LE(horiz ? p.second->mBounds.right : p.second->mBounds.bottom, horiz ? 300 : 200);
	}
}
