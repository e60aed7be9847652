/*
 * Tests a scrolling container view that holds one child content view inside a frame with optional
 * scroll bars. It covers rectangle layout, scroll range, keyboard and mouse scrolling, coordinate
 * mapping, refresh clipping, drawing and teardown. Most tests use SScrollerFixture, which places
 * the scroller at kScrollerBounds with a CLogView child of a given height. With the default
 * options 300 rows are visible, so the vertical maximum is the content height minus 300; 1000
 * gives 700. Tests read internal fields directly and compare drawing against UScrollBar and
 * UUserInterface reference drawings. Timed behaviour is driven by RunLoopUntil while the mouse is
 * held.
 */
#include "ControlTest.h"
#include "CScrollerView.h"
#include "ParkPointer.h"
#include "TestLoop.h"
#include "UApplication.h"
#include "UGraphics.h"
#include "UUserInterface.h"

namespace {

// Default options at (10, 10) in the window: the visible content area is 181 x 300 at (12, 12).
const SRect kScrollerBounds(10, 10, 210, 314);

// Builds a scroller in a test window with one visible logging content view. The members are
// declared log, w, scroller, content, so the log and the window are constructed before the
// initializer list uses them.
struct SScrollerFixture {
	// The default width of 181 equals the visible width, so only the vertical bar gets a range.
	// The height sets that range; for example 5000 gives a maximum of 4700.
	explicit SScrollerFixture(s32 inContentHeight, s32 inContentWidth = 181)
		: scroller(new CScrollerView(w.root, kScrollerBounds)),
		  content(new CLogView(scroller, SRect(0, 0, inContentWidth, inContentHeight), "content", log))
	{
		ParkPointer();
		content->SetVisible(true);
		scroller->SetVisible(true);
	}
	// Returns only the vertical offset, the value most tests check.
	u32 V()
	{
		u32 h, v;
		scroller->GetScroll(h, v);
		return v;
	}
	SPoint PartCenter(bool inVertical, u32 inPart)
	{
		// Values are recomputed first so the part rectangle reflects the current offset and range,
		// since the thumb and track parts move as the offset changes.
		scroller->CalcValues();
		// Fields are the current value, the maximum, the visible extent and the whole content
		// extent along the chosen axis.
		SScrollBarInfo info = inVertical
			? SScrollBarInfo{scroller->mVScrollVal, scroller->mVScrollMax, (u32)scroller->mContentRect.GetHeight(),
				  (u32)scroller->mDestRect.GetHeight()}
			: SScrollBarInfo{scroller->mHScrollVal, scroller->mHScrollMax, (u32)scroller->mContentRect.GetWidth(),
				  (u32)scroller->mDestRect.GetWidth()};
		SRect r;
		UScrollBar::GetPartRect(inVertical ? scroller->mVScrollRect : scroller->mHScrollRect, info, inPart, r);
		// An empty part rect would put the click somewhere else, so the test flags it.
		EXPECT_FALSE(r.IsEmpty()) << "part " << inPart;
		return SPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
	}
	void Mouse(u32 inMsg, SPoint inAt) { w.Mouse(inMsg, inAt.x, inAt.y); }
	// The predicate never turns true, so this just runs the loop for the given time and lets
	// timers fire.
	void Wait(u32 inMillisecs) { RunLoopUntil([] { return false; }, inMillisecs); }

	std::vector<std::string> log;
	StControlWindow w;
	CScrollerView *scroller;
	CLogView *content;
};

}

// Each case builds a detached scroller and checks the rectangles CalcRects derives. With options
// 0x0A, allowing focus pulls the content in by one pixel on each side and the bar one pixel left,
// while 0x2A leaves no room for that. With margin 2 and only a horizontal bar, the content bottom
// 296 sits two pixels above the bar top 298.
TEST(ScrollerView, RectanglesFollowFrameFocusRoomMarginAndBars)
{
	struct SCase {
		u16 options, margin;
		bool canFocus;
		SRect content, vbar, hbar;
	} cases[] = {
		{0x0A, 0, false, SRect(12, 12, 193, 312), SRect(193, 11, 209, 313), kZeroRect},
		{0x0A, 0, true, SRect(13, 13, 192, 311), SRect(192, 12, 208, 312), kZeroRect},
		{0x2A, 0, true, SRect(12, 12, 193, 312), SRect(193, 11, 209, 313), kZeroRect},
		{0x13, 4, false, SRect(15, 15, 190, 294), SRect(194, 10, 210, 299), SRect(10, 298, 195, 314)},
		{0x01, 2, false, SRect(12, 12, 208, 296), kZeroRect, SRect(10, 298, 210, 314)},
		{0x00, 3, false, SRect(13, 13, 207, 311), kZeroRect, kZeroRect},
	};
	for (const SCase &c : cases) {
		CScrollerView s(nullptr, kScrollerBounds, c.options, c.margin);
		s.SetCanFocus(c.canFocus);
		s.CalcRects();
		SCOPED_TRACE(testing::Message() << "options " << c.options << " margin " << c.margin << " focus "
					 << c.canFocus);
		EXPECT_EQ(s.mContentRect, c.content);
		// Bar rectangles are compared only when their option bit is set.
		if (c.options & scrollerOpt_VertBar) {
			EXPECT_EQ(s.mVScrollRect, c.vbar);
		}
		if (c.options & scrollerOpt_HorizBar) {
			EXPECT_EQ(s.mHScrollRect, c.hbar);
		}
	}
}

// 100 rows of content fit in the 300 visible rows, so the maximum is 0, the bar is disabled and
// the view already counts as at its end.
TEST(ScrollerView, ShortContentHasNoRangeAndIsAtItsEnd)
{
	SScrollerFixture f(100);
	EXPECT_TRUE(f.scroller->IsScrolledToBottom()) << "a short chat follows its end";
	EXPECT_EQ(f.scroller->mVScrollMax, 0u);
	EXPECT_FALSE(f.scroller->mVScrollEnabled);
	// Requests past the maximum clamp to it, here 0. The page key is still reported as handled.
	f.scroller->SetScroll(0, 50);
	EXPECT_EQ(f.V(), 0u);
	f.scroller->ScrollToBottom();
	EXPECT_EQ(f.V(), 0u);
	EXPECT_TRUE(f.scroller->KeyDown(Key(kKey_PageDown)));
	EXPECT_EQ(f.V(), 0u);

	StImage drawn(220, 320), expected(220, 320);
	Clear(drawn, kWhite);
	Clear(expected, kWhite);
	f.scroller->Draw(drawn, f.scroller->mBounds, 32);
	// The reference bar is drawn disabled with value and maximum 0, 300 visible rows and 100
	// content rows. Only pixels inside the bar rect are compared.
	SScrollBarInfo info = {0, 0, 300, 100};
	UScrollBar::DrawDisabled(expected, f.scroller->mVScrollRect, info);
	EXPECT_TRUE(SamePixels(drawn, expected, f.scroller->mVScrollRect)) << "a bar with nothing to scroll is grey";
}

TEST(ScrollerView, IsScrolledToBottomSeesAChangeNotYetMeasured)
{
	SScrollerFixture f(1000);
	f.scroller->ScrollToBottom();
	ASSERT_TRUE(f.scroller->IsScrolledToBottom());
	// Adding the horizontal bar shrinks the visible height while the offset stays at 700, so
	// IsScrolledToBottom has to judge against the new geometry, not the old maximum. Scrolling
	// again reaches the new end.
	f.scroller->SetOptions(scrollerOpt_VertBar | scrollerOpt_HorizBar | scrollerOpt_StandardBox);
	EXPECT_FALSE(f.scroller->IsScrolledToBottom()) << "the horizontal bar took 15 rows of the visible height";
	f.scroller->ScrollToBottom();
	EXPECT_TRUE(f.scroller->IsScrolledToBottom());
}

TEST(ScrollerView, MarginChangeRemeasuresTheRange)
{
	SScrollerFixture f(1000);
	f.scroller->ScrollToBottom();
	// 1000 content rows minus 300 visible rows.
	ASSERT_EQ(f.V(), 700u);
	// A margin of 10 takes 20 rows, so the end becomes 1000 - 280 = 720.
	f.scroller->SetMargin(10);
	f.scroller->ScrollToBottom();
	EXPECT_EQ(f.V(), 720u) << "the visible height shrank by twice the margin";
	// At the end the content's bottom edge lines up with the visible area's bottom.
	EXPECT_EQ(f.scroller->mDestRect.bottom, f.scroller->mContentRect.bottom);
}

// A page is the 300 visible rows, and each move clamps to 0..700. From 700, PageUp gives 400, 100,
// then 0; PageDown from 0 gives 300, 600, then 700 rather than 900.
TEST(ScrollerView, KeysMoveByPagesAndToTheEnds)
{
	SScrollerFixture f(1000);
	struct SStep {
		u16 key;
		u32 expected;
	} steps[] = {
		{kKey_End, 700}, {kKey_PageUp, 400}, {kKey_PageUp, 100}, {kKey_PageUp, 0}, {kKey_PageDown, 300},
		{kKey_PageDown, 600}, {kKey_PageDown, 700}, {kKey_Home, 0},
	};
	for (const SStep &s : steps) {
		EXPECT_TRUE(f.scroller->KeyDown(Key(s.key)));
		EXPECT_EQ(f.V(), s.expected) << "after key " << s.key;
	}
	// Key repeat pages like a key press; from Home at 0 it reaches 300.
	EXPECT_TRUE(f.scroller->KeyRepeat(Key(kKey_PageDown)));
	EXPECT_EQ(f.V(), 300u);
	EXPECT_FALSE(f.scroller->KeyDown(Key(kKey_Down))) << "other keys go to the content, which does not take them";
	EXPECT_FALSE(f.scroller->IsScrolledToBottom());
}

TEST(ScrollerView, HeldArrowScrollsAtOnceThenRepeatsUntilTheMouseLeaves)
{
	SScrollerFixture f(5000);
	SPoint down = f.PartCenter(true, scrollPart_LastArrow);
	f.Mouse(msg_MouseDown, down);
	// The press itself scrolls 16 rows before any timer fires.
	EXPECT_EQ(f.V(), 16u);
	EXPECT_EQ(f.scroller->mVScrollPart, scrollPart_LastArrow);
	ASSERT_TRUE(RunLoopUntil([&] { return f.V() >= 16 + 3 * 32; })) << "repeats every 25 ms while held";
	// Each repeat step adds 32 rows, so the offset stays 16 plus a multiple of 32.
	EXPECT_EQ((f.V() - 16) % 32, 0u);

	// Moving outside the scroller stops the steps without releasing the part. 200 ms would cover
	// several repeat periods if they were running.
	f.Mouse(msg_MouseMove, SPoint(300, 200));
	u32 paused = f.V();
	f.Wait(200);
	EXPECT_EQ(f.V(), paused) << "outside the scroller the repeat pauses";
	f.Mouse(msg_MouseMove, down);
	ASSERT_TRUE(RunLoopUntil([&] { return f.V() > paused; })) << "and resumes when the mouse is back";

	// Release ends tracking and clears the pressed part, so no later tick scrolls.
	f.Mouse(msg_MouseUp, down);
	u32 released = f.V();
	f.Wait(150);
	EXPECT_EQ(f.V(), released);
	EXPECT_EQ(f.scroller->mVScrollPart, 0);

	// At 4700 the arrow step would pass the maximum and is clamped. From 10, the up arrow's 16-row
	// step is clamped to 0.
	f.scroller->ScrollToBottom();
	f.Mouse(msg_MouseDown, down);
	EXPECT_EQ(f.V(), 4700u) << "never past the maximum";
	f.Mouse(msg_MouseUp, down);
	SPoint up = f.PartCenter(true, scrollPart_FirstArrow);
	f.scroller->SetScroll(0, 10);
	f.Mouse(msg_MouseDown, up);
	EXPECT_EQ(f.V(), 0u) << "never below 0";
	f.Mouse(msg_MouseUp, up);
}

// A track press does not scroll at once. A release before the timer fires pages once by 300 rows;
// a held press pages on the timer, and its release adds nothing.
TEST(ScrollerView, QuickTrackClickPagesOnceOnReleaseHeldTrackPagesOnTheTimer)
{
	SScrollerFixture f(5000);
	SPoint track = f.PartCenter(true, scrollPart_TrackAfter);
	f.Mouse(msg_MouseDown, track);
	EXPECT_EQ(f.V(), 0u) << "a track press does not scroll at once";
	f.Mouse(msg_MouseUp, track);
	EXPECT_EQ(f.V(), 300u);

	// The thumb moved to 300, so the track-after part is measured again.
	track = f.PartCenter(true, scrollPart_TrackAfter);
	f.Mouse(msg_MouseDown, track);
	ASSERT_TRUE(RunLoopUntil([&] { return f.V() >= 900; }));
	f.Mouse(msg_MouseUp, track);
	u32 held = f.V();
	// Timer pages are whole pages of 300 rows.
	EXPECT_EQ(held % 300, 0u);
	f.Wait(250);
	EXPECT_EQ(f.V(), held) << "no extra page on release after the timer paged";

	track = f.PartCenter(true, scrollPart_TrackBefore);
	f.Mouse(msg_MouseDown, track);
	f.Mouse(msg_MouseUp, track);
	// One quick click on the track before the thumb goes back exactly one page.
	EXPECT_EQ(f.V(), held - 300);
}

// Horizontal-only scroller with margin 0. A track click pages by the visible width, 198 pixels
// here, and leaves the vertical offset at 0 because 100 rows fit.
TEST(ScrollerView, HorizontalTrackPagesByTheVisibleWidth)
{
	std::vector<std::string> log;
	StControlWindow w;
	ParkPointer();
	CScrollerView *s = new CScrollerView(w.root, kScrollerBounds, scrollerOpt_HorizBar | scrollerOpt_BlackFrame, 0);
	(new CLogView(s, SRect(0, 0, 2000, 100), "wide", log))->SetVisible(true);
	s->SetVisible(true);
	s->CalcValues();
	ASSERT_TRUE(s->mHScrollEnabled);
	SRect track;
	// Nothing is scrolled yet, so the info uses value 0 and the 2000-pixel content width.
	UScrollBar::GetPartRect(s->mHScrollRect, {0, s->mHScrollMax, (u32)s->mContentRect.GetWidth(), 2000},
		scrollPart_TrackAfter, track);
	// The click lands 2 pixels inside the track-after part, near its left end.
	w.Mouse(msg_MouseDown, track.left + 2, (track.top + track.bottom) / 2);
	w.Mouse(msg_MouseUp, track.left + 2, (track.top + track.bottom) / 2);
	u32 h, v;
	s->GetScroll(h, v);
	EXPECT_EQ(h, s->GetVisibleContentWidth());
	EXPECT_EQ(s->GetVisibleContentWidth(), 198u);
	EXPECT_EQ(v, 0u);
}

TEST(ScrollerView, ThumbFollowsTheMouseByItsGrabOffset)
{
	SScrollerFixture f(3000);
	SPoint grab = f.PartCenter(true, scrollPart_Thumb);
	f.Mouse(msg_MouseDown, grab);
	EXPECT_EQ(f.scroller->mVScrollPart, scrollPart_Thumb);
	EXPECT_EQ(f.V(), 0u) << "grabbing does not move it";
	SScrollBarInfo atTop = {0, 2700, 300, 3000};
	SPoint to(grab.x - 50, grab.y + 100);	// off the bar sideways, over the content, still drags
	f.Mouse(msg_MouseMove, to);
	// The expected value comes from the mouse point and the thumb offset recorded at the press. It
	// uses the range at the start of the drag: 0 of 2700, 300 visible of 3000.
	u32 expected = UScrollBar::GetThumbValue(f.scroller->mVScrollRect, atTop, to, f.scroller->mThumbDelta);
	EXPECT_GT(expected, 0u);
	EXPECT_EQ(f.V(), expected);
	// y 312 is the content rect's bottom, and dragging there pins the value at the maximum 2700.
	// Returning to the grab point restores 0.
	f.Mouse(msg_MouseMove, SPoint(grab.x, 312));
	EXPECT_EQ(f.V(), 2700u);
	f.Mouse(msg_MouseMove, grab);
	EXPECT_EQ(f.V(), 0u);
	f.Mouse(msg_MouseUp, grab);
	f.Mouse(msg_MouseMove, SPoint(grab.x, grab.y + 100));
	EXPECT_EQ(f.V(), 0u) << "released: moving does nothing";
}

// At 700 the content shrinks to 500 rows, and the offset clamps to the new maximum 200 so the end
// stays at the visible bottom. At 120 rows nothing scrolls and the view counts as at its end.
TEST(ScrollerView, ContentShrinkingPastTheOffsetPullsItsEndToTheBottom)
{
	SScrollerFixture f(1000);
	f.scroller->ScrollToBottom();
	f.content->SetBounds(SRect(0, 0, 181, 500));
	EXPECT_EQ(f.V(), 200u);
	EXPECT_EQ(f.scroller->mDestRect.bottom, f.scroller->mContentRect.bottom);
	f.content->SetBounds(SRect(0, 0, 181, 120));
	EXPECT_EQ(f.V(), 0u);
	EXPECT_TRUE(f.scroller->IsScrolledToBottom());
}

// Visible rows start at the offset 100 and span 300. Rect 150..200 is inside, so nothing moves.
// 500..520 is below, so its bottom is brought to the visible bottom: 520 - 300 = 220. With flags
// 0, 50..70 is brought to the top, giving 50. align_Top at 980 would need 980 and clamps to 700.
TEST(ScrollerView, ScrollToRectMovesOnlyAsFarAsNeeded)
{
	SScrollerFixture f(1000);
	f.scroller->SetScroll(0, 100);
	f.scroller->ScrollToRect(SRect(0, 150, 50, 200), scrollToRect_IfNotVisible);
	EXPECT_EQ(f.V(), 100u) << "already visible";
	f.content->MakeRectVisible(SRect(0, 500, 50, 520), scrollToRect_IfNotVisible);
	EXPECT_EQ(f.V(), 220u) << "its bottom meets the visible bottom";
	f.content->MakeRectVisible(SRect(0, 50, 50, 70), 0);
	EXPECT_EQ(f.V(), 50u) << "its top meets the visible top";
	f.scroller->ScrollToRect(SRect(0, 980, 50, 1100), align_Top);
	EXPECT_EQ(f.V(), 700u) << "clamped to the maximum";
	SRect visible;
	// GetVisibleRect reports the visible part in content coordinates: rows 700..1000 at the full
	// width of 181.
	EXPECT_TRUE(f.content->GetVisibleRect(visible));
	EXPECT_EQ(visible, SRect(0, 700, 181, 1000));
}

// With offset 250, the window point (40, 60) maps into the content by subtracting the content
// rect's origin (12, 12) and adding the offset, giving (28, 298).
TEST(ScrollerView, ContentSeesItsOwnCoordinates)
{
	SScrollerFixture f(1000);
	f.content->mColor = {0xFFFF, 0, 0};
	f.scroller->SetScroll(0, 250);
	f.Mouse(msg_MouseDown, SPoint(40, 60));
	f.Mouse(msg_MouseUp, SPoint(40, 60));
	EXPECT_EQ(f.content->mLastLoc.x, 40 - 12);
	EXPECT_EQ(f.content->mLastLoc.y, 60 - 12 + 250);
	s32 h, v;
	// The screen deltas agree: the content's delta is the scroller's, shifted by the origin 12 and
	// moved back by the vertical offset.
	f.content->GetScreenDelta(h, v);
	s32 sh, sv;
	f.scroller->GetScreenDelta(sh, sv);
	EXPECT_EQ(h, sh + 12);
	EXPECT_EQ(v, sv + 12 - 250);

	StImage image(220, 320);
	Clear(image, kWhite);
	// The content paints red. Finding no non-red in the content rect and no red above row 12 or
	// below row 312 shows it is painted exactly there.
	f.scroller->Draw(image, f.scroller->mBounds, 32);
	EXPECT_EQ(CountOther(image, f.scroller->mContentRect, kRed), 0u) << "the content fills the visible area";
	EXPECT_EQ(CountPixels(image, SRect(0, 0, 220, 12), kRed), 0u) << "and is clipped to it";
	EXPECT_EQ(CountPixels(image, SRect(0, 312, 220, 320), kRed), 0u);
}

// Content rect (0, 390, 50, 420) at offset 400 keeps rows 400..420. These map to rows 0..20 of the
// visible area and then by (12, 12) into the frame, giving (12, 12, 62, 32). Rows 900..920 lie
// past the last visible row 700, so no refresh is passed on.
TEST(ScrollerView, ContentRefreshIsMovedAndClippedIntoTheVisibleArea)
{
	CRecordingHandler handler;
	CScrollerView s(&handler, kScrollerBounds);
	std::vector<std::string> log;
	CLogView *c = new CLogView(&s, SRect(0, 0, 181, 1000), "c", log);
	Activate(&s);
	s.SetScroll(0, 400);
	// Refreshes caused by scrolling and by showing the content are discarded, so only the explicit
	// ones are counted.
	handler.refreshes.clear();
	c->SetVisible(true);
	handler.refreshes.clear();
	c->Refresh(SRect(0, 390, 50, 420));
	ASSERT_EQ(handler.refreshes.size(), 1u);
	EXPECT_EQ(handler.refreshes[0], SRect(12, 12, 62, 32));
	handler.refreshes.clear();
	c->Refresh(SRect(0, 900, 50, 920));
	EXPECT_TRUE(handler.refreshes.empty()) << "nothing of it is visible";
}

// Only options 0x0A leave room for the ring. The focused flag and the standard box's last two
// flags follow that, and the frame's top band is compared.
TEST(ScrollerView, FocusRingDrawnOnlyWithRoomForIt)
{
	for (u16 options : {0x0A, 0x2A}) {
		CRecordingHandler handler;
		CScrollerView s(&handler, kScrollerBounds, options, 0);
		s.SetCanFocus(true);
		Activate(&s);
		s.ChangeState(viewState_Focused);
		EXPECT_EQ((bool)s.mIsDrawFocus, options == 0x0A) << "options " << options;
		StImage drawn(220, 320), expected(220, 320);
		Clear(drawn, kWhite);
		Clear(expected, kWhite);
		s.Draw(drawn, s.mBounds, 32);
		UUserInterface::DrawStandardBox(expected, s.mBounds, nullptr, false, options == 0x0A, options == 0x0A);
		EXPECT_TRUE(SamePixels(drawn, expected, SRect(10, 10, 192, 13))) << "options " << options;
	}
}

TEST(ScrollerView, DisabledScrollerIgnoresTheBarsAndGreysThem)
{
	SScrollerFixture f(1000);
	// Disabling reaches the content and greys the bars, and a press on an arrow then changes
	// nothing.
	f.scroller->SetEnable(false);
	EXPECT_FALSE(f.content->mIsEnabled);
	EXPECT_TRUE(f.scroller->mIsDrawDisabled);
	SPoint down = f.PartCenter(true, scrollPart_LastArrow);
	f.Mouse(msg_MouseDown, down);
	f.Mouse(msg_MouseUp, down);
	EXPECT_EQ(f.V(), 0u);
	f.scroller->SetEnable(true);
	EXPECT_FALSE(f.scroller->mIsDrawDisabled);
	// Once re-enabled, the press scrolls 16 rows and starts the repeat timer.
	f.Mouse(msg_MouseDown, down);
	EXPECT_EQ(f.V(), 16u);
	delete f.scroller;	// with its repeat timer running
	// Running the loop after deleting the scroller with its timer started leaves the content's
	// deletion as the last log entry.
	f.Wait(100);
	EXPECT_EQ(f.log.back(), "content:deleted");
}

// With the drag highlight flag set, drawing puts the highlight colour in the first and last
// columns of the content rect; without it those pixels differ.
TEST(ScrollerView, ADragOverTheContentFramesIt)
{
	SScrollerFixture f(100);
	const u32 kHilite = 0xCC9966;
	for (bool hilited : {false, true}) {
		StImage image(260, 360);
		Clear(image, kWhite);
		f.scroller->mIsDragHilited = hilited;
		f.scroller->Draw(image, kScrollerBounds, 32);
		SRect content = f.scroller->mContentRect;
		EXPECT_EQ(PixelAt(image, content.left, content.top + 50) == kHilite, hilited);
		EXPECT_EQ(PixelAt(image, content.right - 1, content.top + 50) == kHilite, hilited);
	}
	f.scroller->mIsDragHilited = 0;
}
