/*
 * Gives the view handler empty default answers and gives CView its base behaviour: joining and
 * leaving a handler, refreshing through the handler when bounds, visibility or handler change,
 * tracking which mouse buttons are down, and driving tooltips. A tooltip starts in MouseEnter,
 * which captures the mouse so that moves outside the bounds still arrive. It ends when the pointer
 * leaves, a button is released, the state turns hidden or blocked, or the capture is lost. Hits
 * are packed into an SHitMsgData and handed to the handler. Timers reach a view through the static
 * TimerHandler, with the view as context.
 */
#include "CView.h"
#include "UApplication.h"
#include "UDragAndDrop.h"
#include "UError.h"
#include "UMemory.h"
#include "URegion.h"
#include "UTooltip.h"

void CViewHandler::HandleInstall(CView *) {}
void CViewHandler::HandleRemove(CView *) {}
void CViewHandler::HandleSetBounds(CView *, const SRect &) {}
void CViewHandler::HandleRefresh(CView *, const SRect &) {}
void CViewHandler::HandleSetVisible(CView *, bool) {}
void CViewHandler::HandleHit(CView *, const SHitMsgData &) {}

void CViewHandler::HandleGetScreenDelta(CView *, s32 &outH, s32 &outV)
{
	outH = outV = 0;
}

// The default claims no clipping and returns the view's full bounds with false.
bool CViewHandler::HandleGetVisibleRect(CView *inView, SRect &outRect)
{
	outRect = inView->mBounds;
	return false;
}

void CViewHandler::HandleMakeRectVisible(const SRect &, u16) {}
void CViewHandler::HandleCaptureMouse(CView *) {}
void CViewHandler::HandleReleaseMouse(CView *) {}

TWindow CViewHandler::HandleGetOwningWindow()
{
	return nullptr;
}

namespace {

// Pending counts as up, because a tooltip waiting to appear also holds the capture taken in
// MouseEnter.
bool IsTooltipUp()
{
	u16 state = UTooltip::GetState();
	return state == tooltipState_Pending || state == tooltipState_Shown;
}

// The text is length-prefixed: byte 0 is the length, so the copy is length + 1 bytes, and a length
// of 3 copies 4. Null or zero-length text yields null, which means no tooltip.
TPtr CopyText(const u8 *inText)
{
	if (!inText || !inText[0]) return nullptr;
	return UMemory::New(inText, (size_t)inText[0] + 1);
}

}

// mHandler stays null until HandleInstall returns, so a handler that throws from HandleInstall
// leaves the view without one.
CView::CView(CViewHandler *inHandler, const SRect &inBounds)
	: mHandler(nullptr), mBounds(inBounds), mID(0), mCommandID(0), mTooltipMsg1(nullptr), mTooltipMsg2(nullptr),
	  mSizing(0), mState(viewState_Hidden), mIsLeftMouseBtnDown(0), mIsRightMouseBtnDown(0),
	  mIsMiddleMouseBtnDown(0), mIsMouseWithin(0), mIsDragWithin(0), mIsDragHilited(0), mIsVisible(0),
	  mIsEnabled(1), mCanFocus(0), mHasChanged(0), mHasMouseCapture(0)
{
	if (inHandler) {
		inHandler->HandleInstall(this);
		mHandler = inHandler;
	}
}

CView::~CView()
{
	// Hides a tooltip showing for this view and drops queued timer messages that name it, so
	// TimerHandler never reaches a deleted view.
	UTooltip::HideFor(this);
	UApplication::FlushMessages(TimerHandler, this, nullptr);
	if (mHandler) {
		// The capture is released only if this view took it.
		if (mHasMouseCapture) mHandler->HandleReleaseMouse(this);
		mHandler->HandleRemove(this);
	}
	UMemory::Dispose(mTooltipMsg1);
	UMemory::Dispose(mTooltipMsg2);
}

void CView::SetHandler(CViewHandler *inHandler)
{
	if (inHandler == mHandler) return;
	if (mHandler) {
		// The old holder repaints the area the view leaves before it forgets the view; the new one
		// repaints after installing it.
		Refresh(mBounds);
		mHandler->HandleRemove(this);
		mHandler = nullptr;
	}
	if (inHandler) {
		inHandler->HandleInstall(this);
		mHandler = inHandler;
		Refresh(mBounds);
	}
}

bool CView::SetBounds(const SRect &inBounds)
{
	if (inBounds == mBounds) return false;
	// The union of old and new bounds is sent to Refresh, which clips it to the new bounds held by
	// then.
	SRect both = mBounds;
	both |= inBounds;
	mBounds = inBounds;
	Refresh(both);
	// The handler learns of the change after the repaint request.
	if (mHandler) mHandler->HandleSetBounds(this, inBounds);
	return true;
}

bool CView::SetVisible(bool inVisible)
{
	if ((bool)mIsVisible == inVisible) return false;
	u8 old = mIsVisible;
	// Refresh does nothing while mIsVisible is clear, so the flag is held at 1 during the refresh;
	// this lets hiding request a repaint of the area it leaves. Any throw restores the old flag.
	mIsVisible = 1;
	try {
		Refresh(mBounds);
		if (mHandler) mHandler->HandleSetVisible(this, inVisible);
	} catch (...) {
		mIsVisible = old;
		throw;
	}
	mIsVisible = inVisible;
	return true;
}

bool CView::SetEnable(bool inEnable)
{
	if ((bool)mIsEnabled == inEnable) return false;
	// Only the flag changes here; nothing is repainted.
	mIsEnabled = inEnable;
	return true;
}

void CView::SetCanFocus(bool inCanFocus)
{
	mCanFocus = inCanFocus;
}

void CView::Draw(TImage, const SRect &, u32) {}

void CView::MouseDown(const SMouseMsgData &inMsg)
{
	switch (inMsg.button) {
		case mouseButton_Left: mIsLeftMouseBtnDown = 1; break;
		case mouseButton_Right: mIsRightMouseBtnDown = 1; break;
		case mouseButton_Middle: mIsMiddleMouseBtnDown = 1; break;
		default: break;
	}
}

void CView::MouseUp(const SMouseMsgData &inMsg)
{
	switch (inMsg.button) {
		case mouseButton_Left: mIsLeftMouseBtnDown = 0; break;
		case mouseButton_Right: mIsRightMouseBtnDown = 0; break;
		case mouseButton_Middle: mIsMiddleMouseBtnDown = 0; break;
		default: break;
	}
	// The tooltip capture taken in MouseEnter ends with a button release.
	if (IsTooltipUp()) ReleaseMouse();
}

void CView::MouseEnter(const SMouseMsgData &inMsg)
{
	mIsMouseWithin = 1;
	if (!UTooltip::IsEnabled()) return;
	// The control modifier picks the second message, so a view can show different text while
	// control is held.
	TPtr text = (inMsg.mods & kMod_Control) ? mTooltipMsg2 : mTooltipMsg1;
	if (!text) return;
	// Capturing keeps moves outside the bounds coming here, where MouseMove ends the tooltip.
	CaptureMouse();
	UTooltip::Activate(this, (const u8 *)text);
}

void CView::MouseMove(const SMouseMsgData &inMsg)
{
	if (!IsPointWithin(inMsg.loc) && IsTooltipUp()) ReleaseMouse();
}

void CView::MouseLeave(const SMouseMsgData &)
{
	mIsMouseWithin = 0;
	if (IsTooltipUp()) {
		UTooltip::Hide();
		ReleaseMouse();
	}
}

void CView::MouseCaptureReleased()
{
	// Losing the capture hides a pending or shown tooltip.
	if (IsTooltipUp()) UTooltip::Hide();
}

bool CView::KeyDown(const SKeyMsgData &)
{
	return false;
}

void CView::KeyUp(const SKeyMsgData &) {}

bool CView::KeyRepeat(const SKeyMsgData &)
{
	return false;
}

bool CView::IsSelfDrag(TDrag) const
{
	return false;
}

void CView::DragEnter(const SDragMsgData &inMsg)
{
	UDragAndDrop::SetDragAction(inMsg.drag, 0);
	mIsDragWithin = 1;
}

void CView::DragMove(const SDragMsgData &inMsg)
{
	UDragAndDrop::SetDragAction(inMsg.drag, 0);
}

void CView::DragLeave(const SDragMsgData &)
{
	mIsDragWithin = 0;
}

bool CView::Drop(const SDragMsgData &)
{
	return false;
}

void CView::Timer(TTimer) {}

// Height is asked for before width; both default to the current bounds, so SetFullSize on a plain
// view changes nothing.
void CView::GetFullSize(u32 &outWidth, u32 &outHeight) const
{
	outHeight = GetFullHeight();
	outWidth = GetFullWidth();
}

u32 CView::GetFullHeight() const
{
	return (u32)mBounds.GetHeight();
}

u32 CView::GetFullWidth() const
{
	return (u32)mBounds.GetWidth();
}

bool CView::ChangeState(u16 inState)
{
	if (inState == mState) return false;
	mState = (u8)inState;
	// Hidden and blocked views give up a tooltip capture.
	if ((inState == viewState_Hidden || inState == viewState_Blocked) && IsTooltipUp()) ReleaseMouse();
	return true;
}

bool CView::TabFocusNext()
{
	// A view that cannot take focus, or is hidden or disabled, declines with false.
	if (!mCanFocus || !mIsVisible || !mIsEnabled) return false;
	// From Active it takes focus and returns true; from Focused it gives focus up and returns
	// false; other states change nothing.
	if (mState == viewState_Active) {
		ChangeState(viewState_Focused);
		return true;
	}
	if (mState == viewState_Focused) ChangeState(viewState_Active);
	return false;
}

bool CView::TabFocusPrev()
{
	// The qualified call runs the base logic even when TabFocusNext is overridden, so backward
	// tabbing on a plain view behaves like forward tabbing.
	return CView::TabFocusNext();
}

void CView::SetHasChanged(bool inChanged)
{
	mHasChanged = inChanged;
}

bool CView::IsPointWithin(SPoint inPoint) const
{
	// The bounds are half-open: for bounds (0, 0, 10, 10), the point (9, 9) is within and (10, 5)
	// is not.
	return inPoint.x >= mBounds.left && inPoint.x < mBounds.right && inPoint.y >= mBounds.top
		&& inPoint.y < mBounds.bottom;
}

void CView::GetRegion(TRegion outRegion) const
{
	URegion::SetRect(outRegion, mBounds);
}

void CView::Refresh(const SRect &inRect)
{
	// There is no repaint without a holder, while the visibility flag is clear, or in the hidden
	// state; the rectangle is clipped to the bounds and dropped if empty.
	if (!mHandler || !mIsVisible || mState == viewState_Hidden) return;
	SRect r = inRect;
	r.Constrain(mBounds);
	if (!r.IsEmpty()) mHandler->HandleRefresh(this, r);
}

void CView::Hit(u32 inType, u32 inPart, u32 inParam, const void *inData, u32 inSize)
{
	if (!mHandler) return;
	// More than kMaxHitDataSize bytes would not fit in data, so the code breaks into the debugger
	// and raises instead.
	if (inSize > kMaxHitDataSize) {
		UDebug::DebugBreak("CView - hit data cannot exceed 256 bytes");
		__Fail(errorType_General, 2);
	}
	SHitMsgData hit;
	hit.view = this;
	hit.id = mID;
	hit.cmd = mCommandID;
	hit.type = inType;
	hit.part = inPart;
	hit.param = inParam;
	hit.dataSize = (u16)inSize;
	// Only inSize bytes are copied, and HitRecordSize tells receivers how much of the record
	// counts. With no data or a zero size, dataSize becomes 0.
	if (inData && inSize) UMemory::Copy(hit.data, inData, inSize);
	else hit.dataSize = 0;
	mHandler->HandleHit(this, hit);
}

void CView::CaptureMouse()
{
	if (mHandler) mHandler->HandleCaptureMouse(this);
	mHasMouseCapture = 1;
}

void CView::ReleaseMouse()
{
	if (mHandler) mHandler->HandleReleaseMouse(this);
	mHasMouseCapture = 0;
}

void CView::GetScreenDelta(s32 &outH, s32 &outV)
{
	if (mHandler) mHandler->HandleGetScreenDelta(this, outH, outV);
	else outH = outV = 0;
}

bool CView::GetVisibleRect(SRect &outRect)
{
	// Without a handler, the full bounds are returned with false.
	if (mHandler) return mHandler->HandleGetVisibleRect(this, outRect);
	outRect = mBounds;
	return false;
}

void CView::MakeRectVisible(const SRect &inRect, u16 inOptions)
{
	if (mHandler) mHandler->HandleMakeRectVisible(inRect, inOptions);
}

TWindow CView::GetOwningWindow()
{
	return mHandler ? mHandler->HandleGetOwningWindow() : nullptr;
}

void CView::SetTooltipMsg(const u8 *inText1, const u8 *inText2)
{
	UMemory::Dispose(mTooltipMsg1);
	UMemory::Dispose(mTooltipMsg2);
	mTooltipMsg1 = mTooltipMsg2 = nullptr;	// nothing freed stays held should a copy fail
	mTooltipMsg1 = CopyText(inText1);
	mTooltipMsg2 = CopyText(inText2);
}

void CView::SetFullSize()
{
	u32 w, h;
	GetFullSize(w, h);
	// Keeps the top-left corner and takes the size from GetFullSize; SetBounds ignores an
	// unchanged rectangle.
	SetBounds(SRect(mBounds.left, mBounds.top, mBounds.left + (s32)w, mBounds.top + (s32)h));
}

void CView::SetFullHeight()
{
	SetBounds(SRect(mBounds.left, mBounds.top, mBounds.right, mBounds.top + (s32)GetFullHeight()));
}

void CView::SetFullWidth()
{
	SetBounds(SRect(mBounds.left, mBounds.top, mBounds.left + (s32)GetFullWidth(), mBounds.bottom));
}

void CView::TimerHandler(void *inContext, void *inObject, u32, const void *, u32)
{
	// The context is the view and the object is the timer; a null context is ignored.
	if (inContext) static_cast<CView *>(inContext)->Timer((TTimer)inObject);
}
