/*
 * Drives tooltips with mouse moves over test windows and checks the states UTooltip reports.
 * Entering a view with a tip message makes the state Pending, and the tip shows after
 * kTooltipDelay. Leaving hides it and gives JustHidden, a grace time in which the next view's tip
 * shows at once, after which the state goes back to Idle. The shown tip is found as the front
 * window of the popup layer. Its bounds are compared with a rectangle measured with the same font
 * and padding the tip uses. Further tests cover disabling, empty and longest texts, and deleting
 * views.
 */
#include "ControlTest.h"
#include "ParkPointer.h"
#include "TestLoop.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UTooltip.h"
#include <string>

namespace {

// Tooltips idle, whatever an earlier test left.
void ResetTooltips()
{
	// Parking the pointer and disabling then enabling again brings the tooltip state back to Idle,
	// whatever an earlier test left.
	ParkPointer();
	UTooltip::SetEnable(false);
	UTooltip::SetEnable(true);
	ASSERT_EQ(UTooltip::GetState(), tooltipState_Idle);
}

CView *TipView(CContainerView *inRoot, const SRect &inBounds, const std::string &inText)
{
	CView *v = new CView(inRoot, inBounds);
	v->SetTooltipMsg(SPStr(inText));
	v->SetVisible(true);
	return v;
}

TWindow TipWindow()
{
	CWindow *w = CWindow::GetFront(windowLayer_Popup);
	return w ? w->mWindow : nullptr;
}

bool TipShown()
{
	TWindow w = TipWindow();
	return w && UWindow::IsVisible(w);
}

void Wait(u32 inMillisecs)
{
	// The condition is never true, so this runs the loop for the whole time and lets timers fire.
	RunLoopUntil([] { return false; }, inMillisecs);
}

// The tip's expected content rectangle on the screen, measured as the tip measures it.
SRect ExpectedTip(const SRect &inTarget, const std::string &inText)
{
	TImage image = UGraphics::GetDummyImage();
	// Uses the system font at size 9. The tip's width is the text width + 7 and its height is the
	// font height + 3; it is centred on the target and sits 3 pixels below the target's bottom.
	// The tests pass the view rectangle offset by 100 on both axes.
	TFontDesc font = UFontDesc::New((const void *)(intptr_t)fontID_System, 0, 9, 0);
	UGraphics::SetFont(image, font);
	s32 w = (s32)UGraphics::GetTextWidth(image, inText.data(), (u32)inText.size()) + 7;
	s32 h = (s32)UGraphics::GetFontHeight(image) + 3;
	UFontDesc::Dispose(font);
	s32 left = inTarget.left + (inTarget.GetWidth() - w) / 2;
	return SRect(left, inTarget.bottom + 3, left + w, inTarget.bottom + 3 + h);
}

}

TEST(Tooltip, RestShowsTheTipCentredThreePixelsBelowTheView)
{
	ResetTooltips();
	StControlWindow w;
	TipView(w.root, SRect(50, 40, 150, 60), "Send the file");
	// The unsigned difference of tick counts stays right across a wrap of GetTickCount.
	DWORD entered = ::GetTickCount();
	w.Mouse(msg_MouseMove, 60, 50);
	EXPECT_EQ(UTooltip::GetState(), tooltipState_Pending);
	Wait(500);
	bool early = TipShown();
	// A stalled test may look after the second: then a tip proves nothing.
	EXPECT_FALSE(early && ::GetTickCount() - entered < kTooltipDelay) << "not before a second's rest";
	ASSERT_TRUE(RunLoopUntil(TipShown));
	EXPECT_EQ(UTooltip::GetState(), tooltipState_Shown);
	SRect bounds;
	UWindow::GetBounds(TipWindow(), bounds);
	EXPECT_EQ(bounds, ExpectedTip(SRect(150, 140, 250, 160), "Send the file"));
	// Leaving the view hides the tip at once and starts the grace time.
	w.Mouse(msg_MouseMove, 300, 250);
	EXPECT_FALSE(TipShown());
	EXPECT_EQ(UTooltip::GetState(), tooltipState_JustHidden);
}

TEST(Tooltip, LeavingBeforeTheDelayShowsNothing)
{
	ResetTooltips();
	StControlWindow w;
	TipView(w.root, SRect(50, 40, 150, 60), "Quick");
	// The mouse must leave within the second; a stalled try starts again.
	for (int tries = 1;; tries++) {
		DWORD entered = ::GetTickCount();
		w.Mouse(msg_MouseMove, 60, 50);
		Wait(300);
		w.Mouse(msg_MouseMove, 300, 250);
		if (::GetTickCount() - entered < kTooltipDelay) break;
		ASSERT_LT(tries, 10) << "the mouse never left within a second";
		ResetTooltips();
	}
	Wait(1200);
	EXPECT_FALSE(TipShown());
	// A view left before the delay stays Pending with no timer running, so no tip ever follows.
	EXPECT_EQ(UTooltip::GetState(), tooltipState_Pending) << "waiting with no timer: the next view restarts it";
}

TEST(Tooltip, NextTipComesAtOnceWithinTheGraceThenWaitsAgain)
{
	ResetTooltips();
	StControlWindow w;
	TipView(w.root, SRect(20, 20, 120, 40), "First");
	TipView(w.root, SRect(200, 20, 300, 40), "Second one");
	w.Mouse(msg_MouseMove, 30, 30);
	ASSERT_TRUE(RunLoopUntil(TipShown));
	// Within the grace time the second view's tip shows without waiting, placed under that view.
	w.Mouse(msg_MouseMove, 210, 30);
	EXPECT_TRUE(TipShown()) << "at once";
	EXPECT_EQ(UTooltip::GetState(), tooltipState_Shown);
	SRect bounds;
	UWindow::GetBounds(TipWindow(), bounds);
	EXPECT_EQ(bounds, ExpectedTip(SRect(300, 120, 400, 140), "Second one"));

	w.Mouse(msg_MouseMove, 300, 250);
	// Once the grace time has run out, entering a view waits the full delay again.
	ASSERT_TRUE(RunLoopUntil([] { return UTooltip::GetState() == tooltipState_Idle; }));
	w.Mouse(msg_MouseMove, 30, 30);
	EXPECT_FALSE(TipShown()) << "after the grace it waits again";
	EXPECT_EQ(UTooltip::GetState(), tooltipState_Pending);
	w.Mouse(msg_MouseMove, 300, 250);
}

TEST(Tooltip, EmptyTextChangesNothing)
{
	ResetTooltips();
	StControlWindow w;
	CView *v = TipView(w.root, SRect(20, 20, 120, 40), "x");
	// A length byte of 0 marks an empty tip message. Neither it nor a null message moves the state
	// from Idle.
	const u8 empty[1] = {0};
	UTooltip::Activate(v, empty);
	UTooltip::Activate(v, nullptr);
	EXPECT_EQ(UTooltip::GetState(), tooltipState_Idle);
}

TEST(Tooltip, DisablingHidesTheTipAndStopsOneWaiting)
{
	ResetTooltips();
	StControlWindow w;
	TipView(w.root, SRect(20, 20, 120, 40), "Shown");
	w.Mouse(msg_MouseMove, 30, 30);
	ASSERT_TRUE(RunLoopUntil(TipShown));
	UTooltip::SetEnable(false);
	EXPECT_FALSE(TipShown());
	Wait(1200);
	// Disabling hides the tip, and the grace timer that then runs out does not bring back an
	// enabled state.
	EXPECT_EQ(UTooltip::GetState(), tooltipState_Disabled) << "the grace timer does not enable it again";
	EXPECT_FALSE(UTooltip::IsEnabled());
	w.Mouse(msg_MouseMove, 300, 250);

	UTooltip::SetEnable(true);
	// Enabling twice still gives Idle.
	UTooltip::SetEnable(true);
	EXPECT_EQ(UTooltip::GetState(), tooltipState_Idle);
	w.Mouse(msg_MouseMove, 30, 30);
	ASSERT_EQ(UTooltip::GetState(), tooltipState_Pending);
	UTooltip::SetEnable(false);
	Wait(1300);
	EXPECT_FALSE(TipShown()) << "a tip waiting when disabled never appears";
	EXPECT_EQ(UTooltip::GetState(), tooltipState_Disabled);
	UTooltip::SetEnable(true);
}

TEST(Tooltip, LongestTextShownWholeOnOneLine)
{
	ResetTooltips();
	StControlWindow w;
	// 255 is the most a one-byte length can hold. A bounds width over 1000 shows the tip stays on
	// one line rather than wrapping.
	std::string text(255, 'W');
	CView *v = TipView(w.root, SRect(150, 20, 250, 40), text);
	UTooltip::Activate(v, SPStr(text));
	ASSERT_TRUE(RunLoopUntil(TipShown));
	SRect bounds;
	UWindow::GetBounds(TipWindow(), bounds);
	EXPECT_EQ(bounds, ExpectedTip(SRect(250, 120, 350, 140), text));
	EXPECT_GT(bounds.GetWidth(), 1000);
	UTooltip::Hide();
}

TEST(Tooltip, DeletedViewTakesItsTipAway)
{
	ResetTooltips();
	StControlWindow w;
	CView *shown = TipView(w.root, SRect(20, 20, 120, 40), "Going");
	w.Mouse(msg_MouseMove, 30, 30);
	ASSERT_TRUE(RunLoopUntil(TipShown));
	// Deleting the view whose tip is shown hides it. Deleting another view leaves a Pending wait
	// alone, while deleting the waiting view means no tip ever appears.
	delete shown;
	EXPECT_FALSE(TipShown());
	EXPECT_EQ(UTooltip::GetState(), tooltipState_JustHidden);

	ASSERT_TRUE(RunLoopUntil([] { return UTooltip::GetState() == tooltipState_Idle; }));
	CView *waiting = TipView(w.root, SRect(20, 60, 120, 80), "Gone too");
	CView *other = TipView(w.root, SRect(200, 60, 300, 80), "Stays");
	w.Mouse(msg_MouseMove, 30, 70);
	ASSERT_EQ(UTooltip::GetState(), tooltipState_Pending);
	delete other;	// not the one the tip waits for
	EXPECT_EQ(UTooltip::GetState(), tooltipState_Pending);
	delete waiting;
	Wait(1300);
	EXPECT_FALSE(TipShown()) << "no tip for a view that is gone";
}
