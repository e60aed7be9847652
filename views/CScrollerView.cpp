/*
 * Shows one content view (mView) placed at mDestRect in the scroller's own coordinates, clipped to
 * mContentRect, with optional bars in mVScrollRect and mHScrollRect. Layout is cached in two
 * steps: CalcRects derives the rectangles from bounds, options, margin and focus room, then
 * CalcValues derives each direction's value, maximum and enabled flag from them. Setters clear
 * mRectsValid and mValuesValid, and the next caller recomputes. Scrolling only ever moves
 * mDestRect, in SetScroll. Mouse, key and drag messages either drive the bars, with a repeat timer
 * for arrows and track, or go to the content shifted into content coordinates; the content's
 * handler requests are shifted back by mDestRect's top-left.
 */
#include "CScrollerView.h"
#include "CEditTextView.h"
#include "UDragAndDrop.h"
#include "UGraphics.h"
#include "URegion.h"
#include "UTimer.h"
#include "UUserInterface.h"

namespace {

const u16 kDefaultOptions = scrollerOpt_VertBar | scrollerOpt_StandardBox;
const s32 kBarThickness = 16;
const u32 kArrowStep = 16;	// at the press
// Each timer tick while an arrow stays pressed scrolls this far, twice the first step.
const u32 kArrowRepeatStep = 32;
// Timer periods in milliseconds as passed to StartTimer; the track repeats four times slower than
// the arrows.
const u32 kArrowRepeatTime = 25;
const u32 kPageRepeatTime = 100;
const u32 kFarthest = 0xFFFFFFFF;	// the clamp turns it into the maximum

// Relies on every arrow part lying in the contiguous range from scrollPart_FirstArrow to
// scrollPart_InnerDown.
bool IsArrowPart(u32 inPart)
{
	return inPart >= scrollPart_FirstArrow && inPart <= scrollPart_InnerDown;
}

bool IsTrackPart(u32 inPart)
{
	return inPart == scrollPart_TrackBefore || inPart == scrollPart_TrackAfter;
}

// Back parts lower the scroll value; any other arrow or track part raises it.
bool IsBackPart(u32 inPart)
{
	return inPart == scrollPart_FirstArrow || inPart == scrollPart_InnerUp || inPart == scrollPart_TrackBefore;
}

bool Contains(const SRect &inRect, SPoint inPoint)
{
	return inPoint.x >= inRect.left && inPoint.x < inRect.right && inPoint.y >= inRect.top && inPoint.y < inRect.bottom;
}

bool ContainsRect(const SRect &inOuter, const SRect &inInner)
{
	return inInner.left >= inOuter.left && inInner.top >= inOuter.top && inInner.right <= inOuter.right
		&& inInner.bottom <= inOuter.bottom;
}

SRect Outset(const SRect &inRect, s32 inBy)
{
	return SRect(inRect.left - inBy, inRect.top - inBy, inRect.right + inBy, inRect.bottom + inBy);
}

SRect Offset(const SRect &inRect, s32 inH, s32 inV)
{
	return SRect(inRect.left + inH, inRect.top + inV, inRect.right + inH, inRect.bottom + inV);
}

// Callers add signed deltas in s64 so that scrolling back past the start floors at 0 rather than
// wrapping: value 10 minus a step of 16 gives -6, which becomes 0.
u32 ClampOffset(s64 inOffset)
{
	if (inOffset < 0) return 0;
	return inOffset > (s64)kFarthest ? kFarthest : (u32)inOffset;
}

}

CScrollerView::CScrollerView(CViewHandler *inHandler, const SRect &inBounds)
	: CScrollerView(inHandler, inBounds, kDefaultOptions, 0)
{
}

// Both valid flags start at 0, so the first CalcRects or CalcValues computes everything; mDestRect
// starts as kZeroRect, which IntCalcRects reads as "no scroll yet".
CScrollerView::CScrollerView(CViewHandler *inHandler, const SRect &inBounds, u16 inOptions, u16 inMargin)
	: CView(inHandler, inBounds), mDestRect(kZeroRect), mContentRect(kZeroRect), mHScrollRect(kZeroRect),
	  mVScrollRect(kZeroRect), mHScrollVal(0), mVScrollVal(0), mHScrollMax(0), mVScrollMax(0), mHScrollPart(0),
	  mVScrollPart(0), mThumbDelta(0), mScrollTimer(nullptr), mOptions(inOptions), mMargin(inMargin),
	  mRectsValid(0), mValuesValid(0), mHScrollEnabled(0), mVScrollEnabled(0), mScrollTimerWentOff(0),
	  mIsDrawDisabled(0), mIsDrawFocus(0), mContentColor(color_White)
{
}

CScrollerView::~CScrollerView()
{
	UTimer::Dispose(mScrollTimer);
	mScrollTimer = nullptr;
}

// Shifts a message's location into content coordinates: with the content rect's left at 3 and 40
// pixels scrolled, mDestRect.left is -37, so a click at x 10 becomes 47.
template <class T>
T CScrollerView::ToContent(const T &inMsg) const
{
	T local = inMsg;
	local.loc.x -= mDestRect.left;
	local.loc.y -= mDestRect.top;
	return local;
}

// Room for the focus ring is reserved only while the view can take focus and
// scrollerOpt_NoFocusRoom is off.
bool CScrollerView::HasFocusRoom() const
{
	return mCanFocus && !(mOptions & scrollerOpt_NoFocusRoom);
}

// Standard box 2, black frame 1, no frame 0, plus 1 for focus room: a standard box with focus room
// is inset 3.
s32 CScrollerView::FrameInset() const
{
	s32 f = (mOptions & scrollerOpt_StandardBox) ? 2 : (mOptions & scrollerOpt_BlackFrame) ? 1 : 0;
	return HasFocusRoom() ? f + 1 : f;
}

void CScrollerView::IntCalcRects()
{
	const SRect &b = mBounds;
	s32 f = FrameInset(), m = mMargin;
	// o is the overlap by which each bar reaches over the frame line when there is a frame.
	s32 o = (mOptions & (scrollerOpt_StandardBox | scrollerOpt_BlackFrame)) ? 1 : 0;
	bool h = mOptions & scrollerOpt_HorizBar, v = mOptions & scrollerOpt_VertBar;
	SRect oldContent = mContentRect;
	// Content rect is the bounds inset by frame and margin; each bar then takes its thickness back
	// less the overlap. With bounds 0 to 200 wide, a standard box, no focus room and margin 0, the
	// content right is 198 + 1 - 16 = 183 and the vertical bar runs from 183 to 199.
	mContentRect = SRect(b.left + f + m, b.top + f + m, b.right - f - m, b.bottom - f - m);
	if (v) {
		mContentRect.right += o - kBarThickness;
		mVScrollRect = SRect(b.right - f - kBarThickness + o, b.top + f - o, b.right - f + o,
			h ? b.bottom - f - 14 : b.bottom - f + o);
	}
	if (h) {
		mContentRect.bottom += o - kBarThickness;
		mHScrollRect = SRect(b.left + f - o, b.bottom - f - kBarThickness + o, v ? b.right - f - 14 : b.right - f + o,
			b.bottom - f + o);
	}
	SPoint topLeft(mContentRect.left, mContentRect.top);
	// Keeps the current scroll across a relayout: the old distance from the content rect to the
	// content's origin is carried over to the new content rect, so a resize does not jump back to
	// the top.
	if (mDestRect != kZeroRect) {
		topLeft.x -= oldContent.left - mDestRect.left;
		topLeft.y -= oldContent.top - mDestRect.top;
	}
	// The destination takes the content view's size; with no content it is empty at the computed
	// top-left.
	s32 w = mView ? mView->mBounds.GetWidth() : 0, ht = mView ? mView->mBounds.GetHeight() : 0;
	mDestRect = SRect(topLeft.x, topLeft.y, topLeft.x + w, topLeft.y + ht);
}

// A direction whose content fits has the maximum 0, never a wrapped difference.
void CScrollerView::IntCalcValues()
{
	u32 fullV = (u32)mDestRect.GetHeight(), visibleV = (u32)mContentRect.GetHeight();
	u32 fullH = (u32)mDestRect.GetWidth(), visibleH = (u32)mContentRect.GetWidth();
	// Compared as signed before subtracting unsigned sizes.
	mVScrollEnabled = mDestRect.GetHeight() > mContentRect.GetHeight();
	mHScrollEnabled = mDestRect.GetWidth() > mContentRect.GetWidth();
	mVScrollMax = mVScrollEnabled ? fullV - visibleV : 0;
	mHScrollMax = mHScrollEnabled ? fullH - visibleH : 0;
	// The value is how far the content's top sits above the content rect's top: content top 3 and
	// destination top -37 give 40. It is not clamped here.
	mVScrollVal = (u32)(mContentRect.top - mDestRect.top);
	mHScrollVal = (u32)(mContentRect.left - mDestRect.left);
}

void CScrollerView::CalcRects()
{
	if (mRectsValid) return;
	IntCalcRects();
	mRectsValid = 1;
}

// Cached; invalidated by the setters and by SetScroll.
void CScrollerView::CalcValues()
{
	if (mValuesValid) return;
	CalcRects();
	IntCalcValues();
	// Marked valid before the SetScroll below, since SetScroll calls CalcValues again and would
	// recurse otherwise.
	mValuesValid = 1;
	// A direction that can no longer scroll but still has an offset, as after the content shrank
	// to fit, is scrolled back to 0.
	if ((!mHScrollEnabled && mHScrollVal) || (!mVScrollEnabled && mVScrollVal))
		SetScroll(mHScrollEnabled ? mHScrollVal : 0, mVScrollEnabled ? mVScrollVal : 0);
}

// Recomputes values and refreshes only the bars whose value, maximum or enabled state changed, as
// one union when both did.
void CScrollerView::CalcValuesAndRefresh()
{
	if (!mValuesValid) {
		u32 oldH = mHScrollVal, oldV = mVScrollVal, oldHMax = mHScrollMax, oldVMax = mVScrollMax;
		bool oldHOn = mHScrollEnabled, oldVOn = mVScrollEnabled;
		CalcRects();
		IntCalcValues();
		mValuesValid = 1;
		SRect r = kZeroRect;
		if (oldH != mHScrollVal || oldHMax != mHScrollMax || oldHOn != (bool)mHScrollEnabled) r = mHScrollRect;
		if (oldV != mVScrollVal || oldVMax != mVScrollMax || oldVOn != (bool)mVScrollEnabled) {
			if (r.IsEmpty()) r = mVScrollRect;
			else r |= mVScrollRect;
		}
		if (!r.IsEmpty()) Refresh(r);
	}
	// Fills a blank gap left after the content shrank: with a view 150 high scrolled by 200 over
	// content 300 high, shrinking the content to 250 puts its bottom 100 above the view's, and
	// scrolling to the end gives value 100. When the content is shorter than the view, the maximum
	// is 0 and SetScroll returns at its no-change test, so this does not loop.
	if (mDestRect.bottom < mContentRect.bottom) SetScroll(mHScrollVal, kFarthest);
	if (mDestRect.right < mContentRect.right) SetScroll(kFarthest, mVScrollVal);
}

// Clamps each request, turns it into the content's new top-left (content origin minus offset) and
// moves mDestRect there, keeping its size.
void CScrollerView::SetScroll(u32 inH, u32 inV)
{
	CalcValues();
	u32 h = mHScrollEnabled ? (inH < mHScrollMax ? inH : mHScrollMax) : 0;
	u32 v = mVScrollEnabled ? (inV < mVScrollMax ? inV : mVScrollMax) : 0;
	s32 left = mContentRect.left - (s32)h, top = mContentRect.top - (s32)v;
	// No change means no invalidation and no refresh.
	if (left == mDestRect.left && top == mDestRect.top) return;
	mDestRect = Offset(mDestRect, left - mDestRect.left, top - mDestRect.top);
	// Values are made stale before CalcValuesAndRefresh, so it recomputes them and refreshes
	// whichever bars changed.
	mValuesValid = 0;
	if (mView) Refresh(mContentRect);
	CalcValuesAndRefresh();
}

void CScrollerView::GetScroll(u32 &outH, u32 &outV)
{
	CalcValues();
	outH = mHScrollVal;
	outV = mVScrollVal;
}

void CScrollerView::ScrollToTop()
{
	CalcValues();
	SetScroll(mHScrollVal, 0);
}

void CScrollerView::ScrollToBottom()
{
	CalcValues();
	SetScroll(mHScrollVal, kFarthest);
}

// The rectangle is in content coordinates, so visible is the content rect shifted into them as
// well.
void CScrollerView::ScrollToRect(const SRect &inRect, u16 inOptions)
{
	CalcValues();
	SRect visible = Offset(mContentRect, -mDestRect.left, -mDestRect.top);
	if ((inOptions & scrollToRect_IfNotVisible) && ContainsRect(visible, inRect)) return;
	SRect aligned = inRect;
	// Align moves a copy into visible according to the options. Where it lands relative to
	// visible's top-left is where the rectangle should appear, so the scroll is its content
	// position minus that: a rectangle at top 400 that Align puts 130 below visible's top gives a
	// scroll of 270.
	aligned.Align(inOptions | align_InsideHoriz | align_InsideVert, visible);
	s64 h = (s64)inRect.left - (aligned.left - visible.left);
	s64 v = (s64)inRect.top - (aligned.top - visible.top);
	SetScroll(ClampOffset(h), ClampOffset(v));
}

// Fresh values: a short content is at its end, and a change not yet measured counts.
bool CScrollerView::IsScrolledToBottom()
{
	CalcValues();
	return mVScrollVal >= mVScrollMax;
}

u32 CScrollerView::GetVisibleContentHeight()
{
	CalcRects();
	return (u32)mContentRect.GetHeight();
}

u32 CScrollerView::GetVisibleContentWidth()
{
	CalcRects();
	return (u32)mContentRect.GetWidth();
}

// Options change the frame inset and which bars exist, so both caches are reset and the whole view
// is redrawn.
void CScrollerView::SetOptions(u16 inOptions)
{
	if (inOptions == mOptions) return;
	mOptions = inOptions;
	mRectsValid = mValuesValid = 0;
	Refresh();
}

// The values follow the rectangles: a maximum kept from the old size would clamp wrongly.
void CScrollerView::SetMargin(u16 inMargin)
{
	if (inMargin == mMargin) return;
	mMargin = inMargin;
	mRectsValid = mValuesValid = 0;
	Refresh();
}

// Focus room depends on mCanFocus, so the frame inset and the whole layout may change.
void CScrollerView::SetCanFocus(bool inCanFocus)
{
	if (inCanFocus == (bool)mCanFocus) return;
	CView::SetCanFocus(inCanFocus);
	mRectsValid = mValuesValid = 0;
	Refresh();
}

void CScrollerView::SetContentColor(const SColor &inColor)
{
	if (inColor == mContentColor) return;
	mContentColor = inColor;
	Refresh();
}

// Reads cached fields only, so every caller has run CalcValues or CalcRects first.
SScrollBarInfo CScrollerView::BarInfo(bool inVertical) const
{
	if (inVertical)
		return {mVScrollVal, mVScrollMax, (u32)mContentRect.GetHeight(), (u32)mDestRect.GetHeight()};
	return {mHScrollVal, mHScrollMax, (u32)mContentRect.GetWidth(), (u32)mDestRect.GetWidth()};
}

void CScrollerView::Draw(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	CalcRects();
	CalcValues();
	// The fill also covers the margin, hence the outset by mMargin, and is painted only under a
	// frame.
	bool fills = (mOptions & (scrollerOpt_StandardBox | scrollerOpt_BlackFrame))
		&& !(mOptions & scrollerOpt_NoContentFill);
	SRect fill;
	if (fills && Outset(mContentRect, mMargin).GetIntersection(inUpdate, fill)) {
		UGraphics::SetInkColor(inImage, mContentColor);
		UGraphics::FillRect(inImage, fill);
	}
	DrawContent(inImage, inUpdate, inDepth);
	if (mIsDragHilited) UDragAndDrop::DrawHilite(inImage, Outset(mContentRect, mMargin));
	// An update lying wholly inside the content rect cannot touch the frame or bars.
	if (ContainsRect(mContentRect, inUpdate)) return;
	DrawFrame(inImage);
	if (mOptions & scrollerOpt_VertBar) DrawBar(inImage, true, inUpdate);
	if (mOptions & scrollerOpt_HorizBar) DrawBar(inImage, false, inUpdate);
}

// Clips to the content rect within the existing clip, then shifts the clip and origin by the
// destination offset so the content draws in its own coordinates. Origin and clip are restored
// before any exception is rethrown, and the region is disposed on every path.
void CScrollerView::DrawContent(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	SRect update;
	if (!mView || !mView->mIsVisible || !mContentRect.GetIntersection(inUpdate, update)) return;
	TRegion saved = URegion::New();
	s32 dh = mDestRect.left, dv = mDestRect.top;
	try {
		UGraphics::GetClip(inImage, saved);
		UGraphics::IntersectClip(inImage, saved, mContentRect);
		UGraphics::MoveClip(inImage, -dh, -dv);
		UGraphics::AddOrigin(inImage, dh, dv);
		try {
			mView->Draw(inImage, Offset(update, -dh, -dv), inDepth);
		} catch (...) {
			UGraphics::AddOrigin(inImage, -dh, -dv);
			throw;
		}
		UGraphics::AddOrigin(inImage, -dh, -dv);
		UGraphics::SetClip(inImage, saved);
	} catch (...) {
		UGraphics::SetClip(inImage, saved);
		URegion::Dispose(saved);
		throw;
	}
	URegion::Dispose(saved);
}

// The standard box draws its own focus ring; the black frame is drawn one pixel inside when focus
// room is reserved.
void CScrollerView::DrawFrame(TImage inImage)
{
	if (mOptions & scrollerOpt_StandardBox) {
		UUserInterface::DrawStandardBox(inImage, mBounds, nullptr, !mIsEnabled, HasFocusRoom(), mIsDrawFocus);
	} else if (mOptions & scrollerOpt_BlackFrame) {
		UGraphics::SetInkColor(inImage, color_Black);
		UGraphics::FrameRect(inImage, HasFocusRoom() ? Outset(mBounds, -1) : mBounds);
	}
}

// The disabled look is used both when a direction cannot scroll and when the whole view looks
// disabled; otherwise the pressed part is drawn pressed.
void CScrollerView::DrawBar(TImage inImage, bool inVertical, const SRect &inUpdate)
{
	const SRect &bar = inVertical ? mVScrollRect : mHScrollRect;
	if (!bar.Intersects(inUpdate)) return;
	SScrollBarInfo info = BarInfo(inVertical);
	bool canScroll = inVertical ? mVScrollEnabled : mHScrollEnabled;
	if (!canScroll || mIsDrawDisabled) UScrollBar::DrawDisabled(inImage, bar, info);
	else UScrollBar::Draw(inImage, bar, info, inVertical ? mVScrollPart : mHScrollPart);
}

// Signed delta: ClampOffset floors the result at 0 and SetScroll caps it at the maximum.
void CScrollerView::ScrollBy(bool inVertical, s64 inDelta)
{
	CalcValues();
	if (inVertical) SetScroll(mHScrollVal, ClampOffset((s64)mVScrollVal + inDelta));
	else SetScroll(ClampOffset((s64)mHScrollVal + inDelta), mVScrollVal);
}

void CScrollerView::RefreshBarPart(bool inVertical, u32 inPart)
{
	SRect r;
	UScrollBar::GetPartRect(inVertical ? mVScrollRect : mHScrollRect, BarInfo(inVertical), inPart, r);
	Refresh(r);
}

// The timer is created once, reused for each press and disposed in the destructor; its first delay
// equals its repeat period.
void CScrollerView::StartTimer(u32 inMillisecs)
{
	if (!mScrollTimer) mScrollTimer = UTimer::New(TimerHandler, static_cast<CView *>(this));
	UTimer::Start(mScrollTimer, inMillisecs, inMillisecs);
}

void CScrollerView::PressBar(bool inVertical, SPoint inPoint)
{
	// A bar that cannot scroll takes no press at all.
	if (!(inVertical ? mVScrollEnabled : mHScrollEnabled)) return;
	const SRect &bar = inVertical ? mVScrollRect : mHScrollRect;
	u16 &pressed = inVertical ? mVScrollPart : mHScrollPart;
	u32 part = UScrollBar::PointToPart(bar, BarInfo(inVertical), inPoint);
	// A press on the part already pressed changes nothing.
	if (part == pressed) return;
	pressed = (u16)part;
	// An arrow scrolls one step at the press and then repeats from the timer; the thumb records
	// where in it the press fell, so MouseMove can drag it without a jump.
	if (IsArrowPart(part)) ScrollBy(inVertical, IsBackPart(part) ? -(s64)kArrowStep : (s64)kArrowStep);
	else if (part == scrollPart_Thumb) mThumbDelta = UScrollBar::GetThumbDelta(bar, BarInfo(inVertical), inPoint);
	RefreshBarPart(inVertical, part);
	if (IsArrowPart(part)) StartTimer(kArrowRepeatTime);
	else if (IsTrackPart(part)) {
		// A track press does not scroll yet: if released before the first tick, ReleaseBar pages
		// once; otherwise each tick pages.
		mScrollTimerWentOff = 0;
		StartTimer(kPageRepeatTime);
	}
}

// Inactive or disabled views still let the base class see the press but ignore it.
void CScrollerView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	CalcValues();
	if (!mIsEnabled || !IsActiveState(mState)) return;
	if (Contains(mContentRect, inMsg.loc)) {
		if (mView) mView->MouseDown(ToContent(inMsg));
	} else if ((mOptions & scrollerOpt_VertBar) && Contains(mVScrollRect, inMsg.loc)) {
		PressBar(true, inMsg.loc);
	} else if ((mOptions & scrollerOpt_HorizBar) && Contains(mHScrollRect, inMsg.loc)) {
		PressBar(false, inMsg.loc);
	}
}

void CScrollerView::Timer(TTimer)
{
	// While the pointer is outside or the button is up, ticks do nothing but the timer keeps
	// running until ReleaseBar stops it.
	if (!mIsMouseWithin || !IsMouseButtonDown()) return;
	CalcValues();
	// Only one bar can be pressed at a time, since MouseDown picks one, so a non-zero vertical
	// part settles the direction.
	bool vertical = mVScrollPart != 0;
	u32 part = vertical ? mVScrollPart : mHScrollPart;
	// A page is the visible length in that direction.
	s64 page = vertical ? mContentRect.GetHeight() : mContentRect.GetWidth();
	if (IsArrowPart(part)) ScrollBy(vertical, IsBackPart(part) ? -(s64)kArrowRepeatStep : (s64)kArrowRepeatStep);
	else if (IsTrackPart(part)) {
		mScrollTimerWentOff = 1;
		ScrollBy(vertical, IsBackPart(part) ? -page : page);
	}
}

void CScrollerView::ReleaseBar(bool inVertical)
{
	u16 &pressed = inVertical ? mVScrollPart : mHScrollPart;
	u32 part = pressed;
	if ((IsArrowPart(part) || IsTrackPart(part)) && mScrollTimer) UTimer::Stop(mScrollTimer);
	// A track click released before the first tick still pages once, here.
	if (IsTrackPart(part) && !mScrollTimerWentOff) {
		s64 page = inVertical ? mContentRect.GetHeight() : mContentRect.GetWidth();
		ScrollBy(inVertical, IsBackPart(part) ? -page : page);
	}
	RefreshBarPart(inVertical, part);
	// Cleared after the refresh so RefreshBarPart still gets the part that was pressed.
	pressed = 0;
}

void CScrollerView::MouseUp(const SMouseMsgData &inMsg)
{
	CView::MouseUp(inMsg);
	CalcValues();
	// Only one bar can hold a press, so only one is released.
	if (mVScrollPart) ReleaseBar(true);
	else if (mHScrollPart) ReleaseBar(false);
	// The content gets the release only if it reports the button down.
	if (mView && mView->IsMouseButtonDown()) mView->MouseUp(ToContent(inMsg));
}

void CScrollerView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	// Qualified so the scroller's own move logic runs, forwarding entry to the content or
	// continuing a thumb drag.
	CScrollerView::MouseMove(inMsg);
}

void CScrollerView::MouseMove(const SMouseMsgData &inMsg)
{
	CView::MouseMove(inMsg);
	if (!mIsEnabled || !IsActiveState(mState)) return;
	CalcValues();
	// A thumb drag sets the scroll from the pointer and the offset recorded at the press.
	if (mVScrollPart == scrollPart_Thumb) {
		SetScroll(mHScrollVal, UScrollBar::GetThumbValue(mVScrollRect, BarInfo(true), inMsg.loc, mThumbDelta));
	} else if (mHScrollPart == scrollPart_Thumb) {
		SetScroll(UScrollBar::GetThumbValue(mHScrollRect, BarInfo(false), inMsg.loc, mThumbDelta), mVScrollVal);
	} else if (mView) {
		SMouseMsgData local = ToContent(inMsg);
		// Entry, move and leave for the content are derived from whether the pointer is inside the
		// content rect.
		if (!Contains(mContentRect, inMsg.loc)) {
			if (mView->mIsMouseWithin) mView->MouseLeave(local);
		} else if (!mView->mIsMouseWithin) mView->MouseEnter(local);
		else mView->MouseMove(local);
	}
}

void CScrollerView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	if (mView && mView->mIsMouseWithin) mView->MouseLeave(ToContent(inMsg));
}

// Only vertical scrolling: Home and End go to the ends and a page is the visible height;
// horizontal scroll is kept.
bool CScrollerView::PageKey(u16 inKeyCode)
{
	CalcValues();
	switch (inKeyCode) {
		case kKey_Home: SetScroll(mHScrollVal, 0); return true;
		case kKey_End: SetScroll(mHScrollVal, kFarthest); return true;
		case kKey_PageUp: ScrollBy(true, -(s64)mContentRect.GetHeight()); return true;
		case kKey_PageDown: ScrollBy(true, mContentRect.GetHeight()); return true;
		default: return false;
	}
}

// Home and End move a text's caret to its ends (and so scroll it into view): the text has them first, and the
// scroller scrolls for them only when the text leaves them.
bool CScrollerView::TextTakesKey(const SKeyMsgData &inMsg, bool inRepeat)
{
	// Only an edit-text content gets the first try, and its return says whether it used the key.
	if (inMsg.keyCode != kKey_Home && inMsg.keyCode != kKey_End) return false;
	if (!dynamic_cast<CEditTextView *>(mView)) return false;
	return inRepeat ? mView->KeyRepeat(inMsg) : mView->KeyDown(inMsg);
}

bool CScrollerView::KeyDown(const SKeyMsgData &inMsg)
{
	if (TextTakesKey(inMsg, false) || PageKey(inMsg.keyCode)) return true;
	return mView ? mView->KeyDown(inMsg) : false;
}

bool CScrollerView::KeyRepeat(const SKeyMsgData &inMsg)
{
	if (TextTakesKey(inMsg, true) || PageKey(inMsg.keyCode)) return true;
	return mView ? mView->KeyRepeat(inMsg) : false;
}

void CScrollerView::KeyUp(const SKeyMsgData &inMsg)
{
	// Swallows key-ups for codes from kKey_Home to kKey_PageDown, matching the key-downs PageKey
	// consumes; this relies on those codes being contiguous.
	if (inMsg.keyCode >= kKey_Home && inMsg.keyCode <= kKey_PageDown) return;
	if (mView) mView->KeyUp(inMsg);
}

void CScrollerView::DragEnter(const SDragMsgData &inMsg)
{
	// Qualified so the scroller's own DragMove passes the entry on to the content.
	CView::DragEnter(inMsg);
	CScrollerView::DragMove(inMsg);
}

void CScrollerView::DragMove(const SDragMsgData &inMsg)
{
	CView::DragMove(inMsg);
	if (!mView) return;
	// Only the rectangles are read here, so the values are not recomputed.
	CalcRects();
	SDragMsgData local = ToContent(inMsg);
	if (!Contains(mContentRect, inMsg.loc)) {
		if (mView->mIsDragWithin) mView->DragLeave(local);
	} else if (mView->mIsDragWithin) {
		mView->DragMove(local);
	} else {
		mView->DragEnter(local);
		// mView is tested again because the content's DragEnter could lead to HandleRemove, which
		// clears it. The hilite is drawn only for a drag from elsewhere that has an action.
		if (mView && !mView->IsSelfDrag(inMsg.drag) && UDragAndDrop::GetDragAction(inMsg.drag)) {
			mIsDragHilited = 1;
			Refresh(Outset(mContentRect, mMargin));
		}
	}
}

void CScrollerView::DragLeave(const SDragMsgData &inMsg)
{
	CView::DragLeave(inMsg);
	if (mIsDragHilited) {
		mIsDragHilited = 0;
		Refresh(Outset(mContentRect, mMargin));
	}
	if (mView && mView->mIsDragWithin) mView->DragLeave(ToContent(inMsg));
}

bool CScrollerView::Drop(const SDragMsgData &inMsg)
{
	return mView ? mView->Drop(ToContent(inMsg)) : false;
}

void CScrollerView::UpdateActive()
{
	// Disabled means not enabled or blocked; the focus ring shows only on a focused standard box
	// with focus room.
	bool disabled = !(mIsEnabled && mState != viewState_Blocked);
	bool focus = !disabled && mCanFocus && mState == viewState_Focused && (mOptions & scrollerOpt_StandardBox)
		&& !(mOptions & scrollerOpt_NoFocusRoom);
	// A focus change redraws the whole view for the frame; a change in the disabled look alone
	// redraws just the bars that can scroll.
	if (focus != (bool)mIsDrawFocus) {
		mIsDrawFocus = focus;
		mIsDrawDisabled = disabled;
		Refresh();
	} else if (disabled != (bool)mIsDrawDisabled) {
		mIsDrawDisabled = disabled;
		if ((mOptions & scrollerOpt_VertBar) && mVScrollEnabled) Refresh(mVScrollRect);
		if ((mOptions & scrollerOpt_HorizBar) && mHScrollEnabled) Refresh(mHScrollRect);
	}
}

bool CScrollerView::SetEnable(bool inEnable)
{
	// The base returns false when nothing changed, and then the content is left alone.
	if (!CView::SetEnable(inEnable)) return false;
	if (mView) mView->SetEnable(inEnable);
	UpdateActive();
	return true;
}

bool CScrollerView::ChangeState(u16 inState)
{
	// The scroller's own look is updated before the content hears of the state.
	if (!CView::ChangeState(inState)) return false;
	UpdateActive();
	if (mView) mView->ChangeState(inState);
	return true;
}

bool CScrollerView::SetBounds(const SRect &inBounds)
{
	// Old size taken before the base call replaces mBounds.
	s32 oldW = mBounds.GetWidth(), oldH = mBounds.GetHeight();
	if (!CView::SetBounds(inBounds)) return false;
	mRectsValid = mValuesValid = 0;
	s32 dw = inBounds.GetWidth() - oldW, dh = inBounds.GetHeight() - oldH;
	// Sticky edges of the content move by the size change: a scroller 40 wider moves a
	// right-sticky content's right edge by 40.
	if (mView && mView->mSizing && (dw || dh)) {
		SRect r = mView->mBounds;
		if (mView->mSizing & sizing_LeftSticky) r.left += dw;
		if (mView->mSizing & sizing_RightSticky) r.right += dw;
		if (mView->mSizing & sizing_TopSticky) r.top += dh;
		if (mView->mSizing & sizing_BottomSticky) r.bottom += dh;
		mView->SetBounds(r);
		FitContent();
		FitContent();	// a new width can change the full height, as with wrapped text
	}
	// Recomputes the values and may scroll back to fill a gap left by the new size.
	CalcValuesAndRefresh();
	return true;
}

// Content sized to its full height or width keeps its top-left and takes its own full size.
void CScrollerView::FitContent()
{
	if (!mView) return;
	SRect r = mView->mBounds;
	if (mView->mSizing & sizing_FullHeight) r.bottom = r.top + (s32)mView->GetFullHeight();
	if (mView->mSizing & sizing_FullWidth) r.right = r.left + (s32)mView->GetFullWidth();
	mView->SetBounds(r);
}

void CScrollerView::HandleInstall(CView *inView)
{
	if (inView == mView) return;
	// The new content takes the scroller's state before the base class installs it.
	if (inView) inView->ChangeState(mState);
	CSingleViewContainer::HandleInstall(inView);
	// The destination size follows the content, so the layout is redone.
	mRectsValid = mValuesValid = 0;
	Refresh();
}

void CScrollerView::HandleRemove(CView *inView)
{
	if (inView != mView) return;
	mView = nullptr;
	mRectsValid = mValuesValid = 0;
	Refresh();
}

// The content's size changed, so the destination size and maximums are redone, possibly scrolling
// to fill a gap.
void CScrollerView::HandleSetBounds(CView *, const SRect &)
{
	mRectsValid = mValuesValid = 0;
	CalcValuesAndRefresh();
}

void CScrollerView::HandleRefresh(CView *, const SRect &inRect)
{
	CalcRects();
	// Maps a content-coordinate rectangle into the scroller by the destination offset and trims it
	// to the visible content rect.
	SRect r = Offset(inRect, mDestRect.left, mDestRect.top);
	r.Constrain(mContentRect);
	Refresh(r);
}

void CScrollerView::HandleHit(CView *inView, const SHitMsgData &inHit)
{
	if (mHandler) mHandler->HandleHit(inView, inHit);
}

void CScrollerView::HandleGetScreenDelta(CView *, s32 &outH, s32 &outV)
{
	// The content's screen delta is the scroller's plus the content's origin within it.
	GetScreenDelta(outH, outV);
	outH += mDestRect.left;
	outV += mDestRect.top;
}

bool CScrollerView::HandleGetVisibleRect(CView *, SRect &outRect)
{
	CalcRects();
	// The visible part in content coordinates.
	outRect = Offset(mContentRect, -mDestRect.left, -mDestRect.top);
	return true;
}

void CScrollerView::HandleMakeRectVisible(const SRect &inRect, u16 inOptions)
{
	ScrollToRect(inRect, inOptions);
}

void CScrollerView::HandleCaptureMouse(CView *)
{
	CaptureMouse();
}

void CScrollerView::HandleReleaseMouse(CView *)
{
	ReleaseMouse();
}

TWindow CScrollerView::HandleGetOwningWindow()
{
	return GetOwningWindow();
}
