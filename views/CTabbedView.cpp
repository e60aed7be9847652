/*
 * A tabbed container view: a row of tabs runs across the top of its bounds, and below it a framed
 * content area, inset by kContentInset, shows only the current tab's subview. Each mTabInfo row
 * holds a tab's subview, its title handle and its measured width. Tabs are numbered from 1 and 0
 * means none, so row index is tab - 1. Mouse, key and drag messages go to the current subview
 * after ToContent shifts them into content coordinates, and refreshes and screen deltas from
 * subviews are shifted back by the same offset. A press on a non-current tab highlights it, and
 * releasing over that same tab makes it current.
 */
#include "CTabbedView.h"
#include "UError.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "URegion.h"

namespace {

// Tab row height until changed; kContentInset is the gap between the frame and the content on
// every side; kTabTitlePadding is added to each title's text width.
const u16 kDefaultTabHeight = 20;
const s32 kContentInset = 3;
const u16 kTabTitlePadding = 32;
const u32 kBoldEffect = 1;
const u32 kTitleAlign = align_CenterHoriz | align_CenterVert;

SColor Grey(u16 inValue)
{
	return SColor{inValue, inValue, inValue};
}

const SColor kBlack = Grey(0), kWhite = Grey(0xFFFF), kContentFill = Grey(0xDDDD);

// Half-open test: the right and bottom edges are outside, so a rect spanning 0 to 10 holds x = 9
// but not x = 10.
bool Contains(const SRect &inRect, SPoint inPoint)
{
	return inPoint.x >= inRect.left && inPoint.x < inRect.right && inPoint.y >= inRect.top && inPoint.y < inRect.bottom;
}

void Line(TImage inImage, const SColor &inColor, s32 inX1, s32 inY1, s32 inX2, s32 inY2)
{
	UGraphics::SetInkColor(inImage, inColor);
	UGraphics::DrawLine(inImage, SLine{SPoint(inX1, inY1), SPoint(inX2, inY2)});
}

void Pixel(TImage inImage, const SColor &inColor, s32 inX, s32 inY)
{
	UGraphics::SetPixel(inImage, SPoint(inX, inY), inColor);
}

void Fill(TImage inImage, const SColor &inColor, const SRect &inRect)
{
	UGraphics::SetInkColor(inImage, inColor);
	UGraphics::FillRect(inImage, inRect);
}

// New edge = new size - (old size - old edge), for the edges the sizing bits name.
void MoveSizedView(CView *inView, s32 inOldW, s32 inOldH, s32 inNewW, s32 inNewH)
{
	u8 bits = inView->mSizing;
	// A view with no sticky bits keeps its bounds as they are.
	if (!(bits & (sizing_LeftSticky | sizing_RightSticky | sizing_TopSticky | sizing_BottomSticky))) return;
	SRect r = inView->mBounds;
	// Example: old width 100, left 90, new width 150 gives left = 150 - (100 - 90) = 140, so the
	// edge stays 10 from the right.
	if (bits & sizing_LeftSticky) r.left = inNewW - (inOldW - r.left);
	if (bits & sizing_RightSticky) r.right = inNewW - (inOldW - r.right);
	if (bits & sizing_TopSticky) r.top = inNewH - (inOldH - r.top);
	if (bits & sizing_BottomSticky) r.bottom = inNewH - (inOldH - r.bottom);
	inView->SetBounds(r);
}

}

CTabbedView::CTabbedView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mFont(nullptr), mTabCount(0), mCurrentTab(0), mTabHeight(kDefaultTabHeight),
	  mHilitedTab(0), mMouseCaptureTab(0), mMouseDownInTabs(0), mIsDrawDisabled(0)
{
	// Focusable so that TabFocusNext and TabFocusPrev can pass focus into the current subview.
	mCanFocus = 1;
}

CTabbedView::~CTabbedView()
{
	// The font and every title handle belong to this view; InsertTab creates the titles.
	UFontDesc::Dispose(mFont);
	for (STabRow &row : mTabInfo) UMemory::Dispose(row.title);
}

SRect CTabbedView::ContentArea() const
{
	// Example: bounds (0, 0, 200, 100) with tab height 20 give a content area of (3, 23, 197, 97).
	return SRect(mBounds.left + kContentInset, mBounds.top + mTabHeight + kContentInset,
		mBounds.right - kContentInset, mBounds.bottom - kContentInset);
}

CView *CTabbedView::CurrentView() const
{
	return mCurrentTab ? mTabInfo[mCurrentTab - 1].view : nullptr;
}

void CTabbedView::CheckTab(u16 inTab) const
{
	// Fails for 0 or beyond the count, so callers may index mTabInfo[inTab - 1] once this returns.
	if (inTab < 1 || inTab > mTabCount) __Fail(errorType_General, 2);
}

template <class M>
M CTabbedView::ToContent(const M &inMsg) const
{
	// Subtracts the content area's top-left corner. Example: bounds at (0, 0) with tab height 20
	// map loc (50, 40) to (47, 17).
	M local = inMsg;
	local.loc.x -= mBounds.left + kContentInset;
	local.loc.y -= mBounds.top + mTabHeight + kContentInset;
	return local;
}

void CTabbedView::InsertTab(u16 inTab, const void *inTitle, u32 inLength)
{
	// The title is copied into a new handle; if measuring or inserting throws, the handle is
	// disposed and the exception passes on.
	THdl title = UMemory::NewHandle(inTitle, inLength);
	// Clamps the position: past the end appends, and 0 inserts at the front. Example: with 3 tabs,
	// inTab 7 gives at = 4.
	u16 at = inTab > mTabCount ? mTabCount + 1 : (inTab ? inTab : 1);
	try {
		STabRow row = {nullptr, title, GetTabWidth(inTitle, inLength)};
		mTabInfo.insert(mTabInfo.begin() + (at - 1), row);
	} catch (...) {
		UMemory::Dispose(title);
		throw;
	}
	mTabCount++;
	if (mCurrentTab && at <= mCurrentTab) mCurrentTab++;	// the same row stays current
	// Refreshes from the new tab to the last one, since every later tab shifts right; RefreshTabs
	// clamps kAppendTab to the count, and 0 starts at the view's left edge.
	RefreshTabs(inTab ? at : 0, kAppendTab);
}

void CTabbedView::AddTab(const u8 *inTitle)
{
	// The title is length-prefixed: the first byte is the length, and the characters follow it.
	InsertTab(kAppendTab, inTitle + 1, inTitle[0]);
}

void CTabbedView::SetFont(TFontDesc inFont)
{
	// Takes ownership of inFont; the old font is disposed unless it is the same one.
	if (inFont != mFont) UFontDesc::Dispose(mFont);
	mFont = inFont;
}

void CTabbedView::SetTabView(u16 inTab, CView *inView)
{
	CheckTab(inTab);
	CView *old = mTabInfo[inTab - 1].view;
	if (old && old != inView) {
		// The row is cleared before the delete, so it never points at a deleted view.
		mTabInfo[inTab - 1].view = nullptr;
		delete old;
	}
	if (inView) {
		InstallView(inView);
		mTabInfo[inTab - 1].view = inView;
		bool current = inTab == mCurrentTab;
		// Only the current tab's view takes this view's state and becomes visible; a view for any
		// other tab is hidden.
		inView->ChangeState(current ? mState : (u16)viewState_Hidden);
		inView->SetVisible(current);
	}
	if (inTab == mCurrentTab) RefreshContent();
}

void CTabbedView::SetCurrentTab(u16 inTab)
{
	// Returns before CheckTab, so asking for the tab that is already current never fails.
	if (inTab == mCurrentTab) return;
	CheckTab(inTab);
	if (CView *old = CurrentView()) old->ChangeState(viewState_Hidden);
	mCurrentTab = inTab;
	if (CView *view = CurrentView()) {
		view->ChangeState(mState);
		view->SetVisible(true);
	}
	// Redraws the whole view, because the tab highlight, the frame opening and the content all
	// change.
	Refresh();
}

void CTabbedView::RefreshContent()
{
	Refresh(ContentArea());
}

void CTabbedView::RefreshTabs(u16 inFrom, u16 inTo)
{
	if (!mTabCount) return;
	u16 to = inTo < mTabCount ? inTo : mTabCount;
	// The refreshed strip runs from the left of inFrom, or from the view's left edge when inFrom
	// is 0, to the right of the clamped end tab.
	s32 left = inFrom ? GetTabLeft(inFrom) : mBounds.left;
	Refresh(SRect(left, mBounds.top, GetTabRight(to), mBounds.top + mTabHeight));
}

u16 CTabbedView::GetTabWidth(const void *inTitle, u32 inLength)
{
	TImage image = UGraphics::GetDummyImage();
	UGraphics::SetFont(image, mFont);
	// Measures with the current font on a dummy image. Example: text 40 wide gives a tab 72 wide.
	return (u16)(UGraphics::GetTextWidth(image, inTitle, inLength) + kTabTitlePadding);
}

s32 CTabbedView::GetTabLeft(u16 inTab)
{
	CheckTab(inTab);
	s32 left = mBounds.left;
	// Each earlier tab adds width - 1. Example: widths 72 and 60 put tab 3 at left + 71 + 59 =
	// left + 130.
	for (u16 i = 1; i < inTab; i++) left += mTabInfo[i - 1].width - 1;	// neighbours share a column
	return left;
}

s32 CTabbedView::GetTabRight(u16 inTab)
{
	// Goes through GetTabLeft, so CheckTab guards the index here too.
	return GetTabLeft(inTab) + mTabInfo[inTab - 1].width;
}

void CTabbedView::GetTabRect(u16 inTab, SRect &outRect)
{
	s32 left = GetTabLeft(inTab);
	outRect = SRect(left, mBounds.top, left + mTabInfo[inTab - 1].width, mBounds.top + mTabHeight);
}

u16 CTabbedView::PointToTab(SPoint inPoint, SRect *outRect)
{
	// The first hit wins, so a point on a column shared by two neighbours maps to the
	// lower-numbered tab; outRect is left untouched when 0 is returned.
	for (u16 tab = 1; tab <= mTabCount; tab++) {
		SRect r;
		GetTabRect(tab, r);
		if (!Contains(r, inPoint)) continue;
		if (outRect) *outRect = r;
		return tab;
	}
	return 0;
}

bool CTabbedView::UpdateDrawDisabled()
{
	// Draws disabled when not enabled or when blocked; returns true and refreshes only when this
	// changes.
	bool disabled = !mIsEnabled || mState == viewState_Blocked;
	if (disabled == (bool)mIsDrawDisabled) return false;
	mIsDrawDisabled = disabled;
	Refresh();
	return true;
}

bool CTabbedView::ChangeState(u16 inState)
{
	if (!CView::ChangeState(inState)) return false;
	UpdateDrawDisabled();
	// The state reaches only the current subview; views on other tabs stay hidden.
	if (CView *view = CurrentView()) view->ChangeState(inState);
	return true;
}

bool CTabbedView::SetEnable(bool inEnable)
{
	if (!CView::SetEnable(inEnable)) return false;
	UpdateDrawDisabled();
	return true;
}

bool CTabbedView::SetBounds(const SRect &inBounds)
{
	// The old size is read before the base call, so the sticky edges of every installed subview,
	// current or not, can keep their distance from the moved sides.
	s32 oldW = mBounds.GetWidth(), oldH = mBounds.GetHeight();
	if (!CView::SetBounds(inBounds)) return false;
	s32 newW = mBounds.GetWidth(), newH = mBounds.GetHeight();
	if (newW == oldW && newH == oldH) return true;
	for (u32 i = 1; i <= mViewList.GetItemCount(); i++) MoveSizedView(mViewList.GetItem(i), oldW, oldH, newW, newH);
	return true;
}

bool CTabbedView::KeyDown(const SKeyMsgData &inMsg)
{
	// Keys go to the current subview only; with no subview the key counts as unhandled.
	CView *view = CurrentView();
	return view ? view->KeyDown(inMsg) : false;
}

void CTabbedView::KeyUp(const SKeyMsgData &inMsg)
{
	if (CView *view = CurrentView()) view->KeyUp(inMsg);
}

bool CTabbedView::KeyRepeat(const SKeyMsgData &inMsg)
{
	CView *view = CurrentView();
	return view ? view->KeyRepeat(inMsg) : false;
}

void CTabbedView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	// Reset on every press; it is set only by a press on a non-current tab, which then only
	// highlights that tab. A press on the current tab is consumed.
	mMouseDownInTabs = 0;
	if (!mMouseCaptureTab) {
		u16 tab = PointToTab(inMsg.loc, nullptr);
		if (tab && tab != mCurrentTab) {
			mHilitedTab = tab;
			mMouseDownInTabs = 1;
			RefreshTabs(tab, tab);
			return;
		}
		if (tab) return;
	}
	CView *view = CurrentView();
	if (!view || !Contains(ContentArea(), inMsg.loc)) return;
	SMouseMsgData local = ToContent(inMsg);
	// While a subview has the mouse captured, presses in the content area reach the current view
	// even outside its bounds.
	if (!mMouseCaptureTab && !Contains(view->mBounds, local.loc)) return;
	// The view is entered first, so it sees the pointer arrive before the press.
	if (!view->mIsMouseWithin) view->MouseEnter(local);
	view->MouseDown(local);
}

void CTabbedView::TrackTabs(SPoint inPoint)
{
	u16 tab = PointToTab(inPoint, nullptr);
	// Moves the highlight to the tab under the pointer: the old one is cleared and redrawn first,
	// and the current tab is never highlighted.
	if (tab == mHilitedTab) return;
	if (mHilitedTab) {
		u16 old = mHilitedTab;
		mHilitedTab = 0;
		RefreshTabs(old, old);
	}
	if (tab && tab != mCurrentTab) {
		mHilitedTab = tab;
		RefreshTabs(tab, tab);
	}
}

void CTabbedView::PassMouseMove(const SMouseMsgData &inMsg)
{
	// Tab tracking runs only while the button is held after a press that began on a tab.
	if (IsMouseButtonDown() && mMouseDownInTabs) TrackTabs(inMsg.loc);
	CView *view = CurrentView();
	if (!view) return;
	SMouseMsgData local = ToContent(inMsg);
	// The current view is entered, moved or left according to whether the point lies inside both
	// the content area and the view's bounds.
	if (Contains(ContentArea(), inMsg.loc) && Contains(view->mBounds, local.loc)) {
		if (view->mIsMouseWithin) view->MouseMove(local);
		else view->MouseEnter(local);
	} else if (view->mIsMouseWithin) {
		view->MouseLeave(local);
	}
}

void CTabbedView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	PassMouseMove(inMsg);
}

void CTabbedView::MouseMove(const SMouseMsgData &inMsg)
{
	CView::MouseMove(inMsg);
	PassMouseMove(inMsg);
}

void CTabbedView::MouseUp(const SMouseMsgData &inMsg)
{
	CView::MouseUp(inMsg);
	CView *view = CurrentView();
	u16 tab = mHilitedTab;
	// With no highlighted tab the release belongs to the current view, if it holds the button.
	if (!tab) {
		if (view && view->IsMouseButtonDown()) view->MouseUp(ToContent(inMsg));
		return;
	}
	mHilitedTab = 0;
	// Releasing off the highlighted tab cancels the switch and just redraws that tab.
	if (PointToTab(inMsg.loc, nullptr) != tab || tab == mCurrentTab) {
		RefreshTabs(tab, tab);
		return;
	}
	// The old view gets its release and leave before the switch, so it holds no stale press or
	// inside state once hidden.
	if (view && view->IsMouseButtonDown()) view->MouseUp(ToContent(inMsg));
	if (view && view->mIsMouseWithin) view->MouseLeave(ToContent(inMsg));
	SetCurrentTab(tab);
}

void CTabbedView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	// Leaving the view drops any tab highlight.
	if (mHilitedTab) {
		u16 old = mHilitedTab;
		mHilitedTab = 0;
		RefreshTabs(old, old);
	}
	CView *view = CurrentView();
	if (view && view->mIsMouseWithin) view->MouseLeave(ToContent(inMsg));
}

void CTabbedView::DragEnter(const SDragMsgData &inMsg)
{
	CView::DragEnter(inMsg);
	// The qualified call runs this class's DragMove directly, not an override, so the current view
	// is entered right away.
	CTabbedView::DragMove(inMsg);
}

void CTabbedView::DragMove(const SDragMsgData &inMsg)
{
	CView::DragMove(inMsg);
	CView *view = CurrentView();
	if (!view) return;
	SDragMsgData local = ToContent(inMsg);
	if (Contains(ContentArea(), inMsg.loc) && Contains(view->mBounds, local.loc)) {
		if (view->mIsDragWithin) view->DragMove(local);
		else view->DragEnter(local);
	} else if (view->mIsDragWithin) {
		view->DragLeave(local);
	}
}

void CTabbedView::DragLeave(const SDragMsgData &inMsg)
{
	CView::DragLeave(inMsg);
	CView *view = CurrentView();
	if (view && view->mIsDragWithin) view->DragLeave(ToContent(inMsg));
}

bool CTabbedView::Drop(const SDragMsgData &inMsg)
{
	CView *view = CurrentView();
	// A drop goes only to a current view that the drag is inside; otherwise it is refused.
	return view && view->mIsDragWithin ? view->Drop(ToContent(inMsg)) : false;
}

bool CTabbedView::TabFocusNext()
{
	// This view is Focused while its current subview holds focus, and falls back to Active when
	// the subview has no more focus stops.
	if (!mCanFocus || !mIsVisible || !mIsEnabled || !mCurrentTab) return false;
	CView *view = CurrentView();
	if (view && view->TabFocusNext()) {
		if (mState == viewState_Active) ChangeState(viewState_Focused);
		return true;
	}
	if (mState == viewState_Focused) ChangeState(viewState_Active);
	return false;
}

bool CTabbedView::TabFocusPrev()
{
	if (!mCanFocus || !mIsVisible || !mIsEnabled || !mCurrentTab) return false;
	CView *view = CurrentView();
	if (view && view->TabFocusPrev()) {
		if (mState == viewState_Active) ChangeState(viewState_Focused);
		return true;
	}
	if (mState == viewState_Focused) ChangeState(viewState_Active);
	return false;
}

void CTabbedView::HandleRemove(CView *inView)
{
	CMultiViewContainer::HandleRemove(inView);
	// Clears rows that point at the removed view, so CurrentView never returns it.
	for (STabRow &row : mTabInfo)
		if (row.view == inView) row.view = nullptr;
}

void CTabbedView::HandleRefresh(CView *inView, const SRect &inRect)
{
	// Only the current view's refreshes matter; the rect is moved from content coordinates into
	// this view's coordinates and clipped to the content area.
	if (!inView || inView != CurrentView()) return;
	SRect content = ContentArea();
	SRect r(inRect.left + content.left, inRect.top + content.top, inRect.right + content.left,
		inRect.bottom + content.top);
	r.Constrain(content);
	Refresh(r);
}

void CTabbedView::HandleHit(CView *inView, const SHitMsgData &inHit)
{
	if (mHandler) mHandler->HandleHit(inView, inHit);
}

void CTabbedView::HandleGetScreenDelta(CView *, s32 &outH, s32 &outV)
{
	GetScreenDelta(outH, outV);
	outH += mBounds.left + kContentInset;
	// Adds the content offset, so subview coordinates map to the screen the same way messages were
	// mapped in.
	outV += mBounds.top + mTabHeight + kContentInset;
}

void CTabbedView::HandleCaptureMouse(CView *inView)
{
	mMouseCaptureTab = 0;
	// Records which tab's view took the capture; stays 0 when inView is null or in no row.
	// MouseDown reads it.
	for (u16 tab = 1; tab <= mTabCount && inView; tab++)
		if (mTabInfo[tab - 1].view == inView) mMouseCaptureTab = tab;
	CaptureMouse();
}

void CTabbedView::HandleReleaseMouse(CView *)
{
	ReleaseMouse();
	mMouseCaptureTab = 0;
}

TWindow CTabbedView::HandleGetOwningWindow()
{
	return GetOwningWindow();
}

void CTabbedView::DrawTab(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength,
	const SColor &inOutline, const SColor &inFill, const SColor &inLight, const SColor &inShade, const SColor &inText)
{
	// Top corners are cut at 3 pixels, with two light columns on the left, two light rows on top
	// and shade on the right. The fill reaches the bottom and the bottom edge gets no outline. The
	// title is centred in the whole tab rect.
	s32 l = inRect.left, t = inRect.top, r = inRect.right, b = inRect.bottom;
	UGraphics::SetPenSize(inImage, 1);
	Fill(inImage, inFill, SRect(l + 3, t + 3, r - 3, b));
	Line(inImage, inOutline, l, t + 3, l, b - 1);
	Line(inImage, inOutline, r - 1, t + 3, r - 1, b - 1);
	Line(inImage, inOutline, l + 3, t, r - 4, t);
	Line(inImage, inOutline, l, t + 3, l + 3, t);
	Line(inImage, inOutline, r - 1, t + 3, r - 4, t);
	Line(inImage, inLight, l + 1, t + 3, l + 1, b - 1);
	Line(inImage, inLight, l + 2, t + 2, l + 2, b - 1);
	Line(inImage, inLight, l + 3, t + 1, r - 6, t + 1);
	Line(inImage, inLight, l + 3, t + 2, r - 6, t + 2);
	Pixel(inImage, inLight, l + 3, t + 3);
	Line(inImage, inShade, r - 2, t + 3, r - 2, b - 1);
	Line(inImage, inShade, r - 3, t + 2, r - 3, b - 1);
	Pixel(inImage, inShade, r - 4, t + 1);
	Pixel(inImage, inShade, r - 5, t + 1);
	Pixel(inImage, inShade, r - 4, t + 2);
	Pixel(inImage, inShade, r - 5, t + 2);
	Pixel(inImage, inShade, r - 4, t + 3);
	if (!inTitle || !inLength) return;
	UGraphics::SetInkColor(inImage, inText);
	UGraphics::DrawText(inImage, inRect, inTitle, inLength, 0, kTitleAlign);
}

void CTabbedView::DrawEnabledTab(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength, bool inOn)
{
	// An on tab has a black outline and a lighter fill than an off tab.
	if (inOn) DrawTab(inImage, inRect, inTitle, inLength, kBlack, Grey(0xDDDD), kWhite, Grey(0xAAAA), kBlack);
	else DrawTab(inImage, inRect, inTitle, inLength, Grey(0x3333), Grey(0xCCCC), Grey(0xEEEE), Grey(0x9999), kBlack);
}

void CTabbedView::DrawDisabledTab(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength, bool inOn)
{
	SColor grey = Grey(0x7777);
	DrawTab(inImage, inRect, inTitle, inLength, grey, Grey(0xDDDD), inOn ? kWhite : Grey(0xEEEE), Grey(0xBBBB), grey);
}

void CTabbedView::DrawTitledTab(TImage inImage, u16 inTab, const SRect &inRect, bool inOn)
{
	THdl title = mTabInfo[inTab - 1].title;
	StHandleLocker lock(title);
	// The handle's size is the title length; the handle stays locked while the title is drawn.
	u32 length = UMemory::GetSize(title);
	if (mIsDrawDisabled) DrawDisabledTab(inImage, inRect, lock.Data(), length, inOn);
	else DrawEnabledTab(inImage, inRect, lock.Data(), length, inOn);
}

void CTabbedView::Draw(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	s32 L = mBounds.left, T = mBounds.top, R = mBounds.right, B = mBounds.bottom, H = mTabHeight;
	// Disabled drawing swaps black for mid grey and lightens the shade.
	SColor k = mIsDrawDisabled ? Grey(0x7777) : kBlack, s = mIsDrawDisabled ? Grey(0xBBBB) : Grey(0xAAAA);
	UGraphics::SetPenSize(inImage, 1);
	Fill(inImage, kContentFill, ContentArea());
	Line(inImage, k, L, T + H, L, B - 1);
	Line(inImage, k, R - 1, T + H, R - 1, B - 1);
	Line(inImage, k, L, B - 1, R - 1, B - 1);
	Line(inImage, kWhite, L + 1, T + H + 1, L + 1, B - 2);
	Line(inImage, kWhite, L + 2, T + H + 1, L + 2, B - 3);
	Line(inImage, s, R - 2, T + H + 1, R - 2, B - 2);
	Line(inImage, s, R - 3, T + H + 1, R - 3, B - 2);
	Line(inImage, s, L + 1, B - 2, R - 2, B - 2);
	Line(inImage, s, L + 2, B - 3, R - 2, B - 3);
	UGraphics::SetFont(inImage, mFont);
	SRect current = kZeroRect;
	for (u16 tab = 1; tab <= mTabCount; tab++) {
		SRect r;
		GetTabRect(tab, r);
		// The current tab is drawn last, in bold, so it covers the columns it shares with its
		// neighbours.
		if (tab == mCurrentTab) current = r;
		else if (r.Intersects(inUpdate)) DrawTitledTab(inImage, tab, r, !mIsDrawDisabled && tab == mHilitedTab);
	}
	if (mCurrentTab && current.Intersects(inUpdate)) {
		UGraphics::SetFontEffect(inImage, kBoldEffect);
		DrawTitledTab(inImage, mCurrentTab, current, true);
	}
	// Drawn after the tabs, so the opening joins the current tab's fill to the content area.
	DrawFrame(inImage, mCurrentTab ? current : kZeroRect);
	DrawCurrentView(inImage, inUpdate, inDepth);
}

// The frame's top edge, open under the current tab.
void CTabbedView::DrawFrame(TImage inImage, const SRect &inCurrentTab)
{
	s32 L = mBounds.left, T = mBounds.top, R = mBounds.right, H = mTabHeight;
	SColor k = mIsDrawDisabled ? Grey(0x7777) : kBlack, s = mIsDrawDisabled ? Grey(0xBBBB) : Grey(0xAAAA);
	if (!mCurrentTab) {
		Line(inImage, k, L, T + H, R - 1, T + H);
		Line(inImage, kWhite, L + 1, T + H + 1, R - 3, T + H + 1);
		Line(inImage, kWhite, L + 1, T + H + 2, R - 4, T + H + 2);
		return;
	}
	s32 cl = inCurrentTab.left, cr = inCurrentTab.right;
	// The black top edge stops at the current tab's left and resumes at its right; the fill below
	// clears the tab's bottom into the content colour, and the pixels keep the bevel at both
	// corners.
	Line(inImage, k, L, T + H, cl, T + H);
	Line(inImage, k, cr - 1, T + H, R - 1, T + H);
	Line(inImage, kWhite, L + 1, T + H + 1, cl + 2, T + H + 1);
	Line(inImage, kWhite, L + 1, T + H + 2, cl + 2, T + H + 2);
	Line(inImage, kWhite, cr - 3, T + H + 1, R - 3, T + H + 1);
	Line(inImage, kWhite, cr - 3, T + H + 2, R - 4, T + H + 2);
	Fill(inImage, kContentFill, SRect(cl + 3, T + H, cr - 3, T + H + 3));
	Pixel(inImage, kWhite, cl + 1, T + H);
	Pixel(inImage, kWhite, cl + 2, T + H);
	Pixel(inImage, s, cr - 2, T + H);
	Pixel(inImage, s, cr - 3, T + H);
}

void CTabbedView::DrawCurrentView(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	CView *view = CurrentView();
	if (!view) return;
	SRect content = ContentArea(), update;
	if (!content.GetIntersection(inUpdate, update)) return;
	s32 dh = content.left, dv = content.top;
	// The update rect is moved into content coordinates; drawing is skipped when it misses the
	// view.
	update = SRect(update.left - dh, update.top - dv, update.right - dh, update.bottom - dv);
	if (!update.Intersects(view->mBounds)) return;
	StRegion saved(URegion::New());
	UGraphics::GetClip(inImage, saved);
	// The clip becomes the old clip limited to the content area, shifted along with the origin so
	// the view draws in its own coordinates. Both the normal path and the exception path restore
	// the origin and the clip.
	UGraphics::IntersectClip(inImage, saved, content);
	UGraphics::MoveClip(inImage, -dh, -dv);
	UGraphics::AddOrigin(inImage, dh, dv);
	try {
		view->Draw(inImage, update, inDepth);
	} catch (...) {
		UGraphics::AddOrigin(inImage, -dh, -dv);
		UGraphics::SetClip(inImage, saved);
		throw;
	}
	UGraphics::AddOrigin(inImage, -dh, -dv);
	UGraphics::SetClip(inImage, saved);
}
