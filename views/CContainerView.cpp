/*
 * Child views are kept in mViewList, numbered from 1 with the bottom child first. Draw walks the
 * list upward and ChildAt walks it downward, so the topmost visible child gets the mouse. Local
 * moves every mouse and drag message into the container's own coordinates before a child sees it.
 * Each accepted press or key down leaves a record of its button or key code and the child that
 * took it, so the matching release goes to that same child even if the pointer has moved or the
 * focus has changed. HandleRemove clears both the records and the pointers for a child that is
 * leaving. The focus passes down a path of focused containers, and Tab walks the list to the next
 * child that takes the focus.
 */
#include "CContainerView.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "URegion.h"
#include <initializer_list>

namespace {

// One routing record holds a button or key code and the child that the down went to.
struct SRouteRecord {
	u16 code;
	CView *view;
};

// Grows by one record when full and never shrinks.
void AddRecord(THdl &ioData, u16 &ioCount, u16 inCode, CView *inView)
{
	// This is the byte size for one more record; for example, with 3 records held it is 4 times
	// sizeof(SRouteRecord). The handle is created at that size, or grown to it.
	u32 needed = (u32)(ioCount + 1) * sizeof(SRouteRecord);
	if (!ioData) ioData = UMemory::NewHandle(needed);
	else if (UMemory::GetSize(ioData) < needed) UMemory::SetSize(ioData, needed);
	SRouteRecord r = {inCode, inView};
	// The record is written through a locked pointer into the slot just past the last record, and
	// the handle is then unlocked.
	UMemory::Copy((u8 *)UMemory::Lock(ioData) + ioCount * sizeof(SRouteRecord), &r, sizeof(r));
	UMemory::Unlock(ioData);
	ioCount++;
}

SRouteRecord GetRecord(THdl inData, u16 inIndex)
{
	SRouteRecord r;
	UMemory::Read(inData, inIndex * (u32)sizeof(SRouteRecord), &r, sizeof(r));
	return r;
}

void RemoveRecord(THdl inData, u16 &ioCount, u16 inIndex)
{
	u8 *p = (u8 *)UMemory::Lock(inData);
	// The later records shift down one slot over the removed one; removing the last record moves
	// zero bytes.
	UMemory::Copy(p + inIndex * sizeof(SRouteRecord), p + (inIndex + 1) * sizeof(SRouteRecord),
		(u32)(ioCount - inIndex - 1) * sizeof(SRouteRecord));
	UMemory::Unlock(inData);
	ioCount--;
}

// Removes the first record of the code and gives its view.
CView *TakeRecordOfCode(THdl inData, u16 &ioCount, u16 inCode)
{
	// The search starts from the earliest record, so records with the same code are taken in the
	// order they were added.
	for (u16 i = 0; i < ioCount; i++) {
		SRouteRecord r = GetRecord(inData, i);
		if (r.code == inCode) {
			RemoveRecord(inData, ioCount, i);
			return r.view;
		}
	}
	return nullptr;
}

void RemoveRecordsOfView(THdl inData, u16 &ioCount, CView *inView)
{
	// After a removal the index stays put, because the next record has moved into that slot.
	for (u16 i = 0; i < ioCount;) {
		if (GetRecord(inData, i).view == inView) RemoveRecord(inData, ioCount, i);
		else i++;
	}
}

bool IsTabStop(const CView *inView)
{
	// A child is a tab stop only when it can take the focus and is enabled, visible and in an
	// active state.
	return inView->mCanFocus && inView->mIsEnabled && inView->mIsVisible && IsActiveState(inView->mState);
}

}

CContainerView::CContainerView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mFocusView(nullptr), mDefaultView(nullptr), mCancelView(nullptr),
	  mMouseWithinView(nullptr), mDragWithinView(nullptr), mMouseCapturedView(nullptr), mKeyData(nullptr),
	  mMouseData(nullptr), mKeyDataCount(0), mMouseDataCount(0), mIsTabKeyNav(1), mIsFocusViaTab(0)
{
	mCanFocus = 1;
}

CContainerView::~CContainerView()
{
	UMemory::Dispose(mKeyData);
	UMemory::Dispose(mMouseData);
	mKeyData = mMouseData = nullptr;
	mKeyDataCount = mMouseDataCount = 0;
}

template <class T>
T CContainerView::Local(const T &inMsg) const
{
	T local = inMsg;
	// The point is shifted by the container's top-left corner. For example, a point at (50, 30) in
	// a container whose bounds start at (40, 10) reaches the children as (10, 20).
	local.loc.x -= mBounds.left;
	local.loc.y -= mBounds.top;
	return local;
}

CView *CContainerView::ChildAt(SPoint inLocalPoint) const
{
	// The last item is the topmost child. The loop counts down and stops at 1, so with an empty
	// list it does not run and the unsigned index never wraps.
	for (u32 i = mViewList.GetItemCount(); i >= 1; i--) {
		CView *v = mViewList.GetItem(i);
		if (v->mIsVisible && v->IsPointWithin(inLocalPoint)) return v;
	}
	return nullptr;
}

bool CContainerView::SetBounds(const SRect &inBounds)
{
	// The old size is read before the base call changes mBounds.
	s32 oldWidth = mBounds.GetWidth(), oldHeight = mBounds.GetHeight();
	if (!CView::SetBounds(inBounds)) return false;
	s32 dw = inBounds.GetWidth() - oldWidth, dh = inBounds.GetHeight() - oldHeight;
	// A move that keeps the size leaves the children where they are.
	if (!dw && !dh) return true;
	for (u32 i = 1; i <= mViewList.GetItemCount(); i++) {
		CView *v = mViewList.GetItem(i);
		if (!v->mSizing) continue;
		SRect r = v->mBounds;
		// Each sticky edge moves by the change in size. When the container widens from 200 to 260,
		// a child with both the left and right sticky bits shifts 60 to the right, and a child
		// with only the right sticky bit grows 60 wider.
		if (v->mSizing & sizing_LeftSticky) r.left += dw;
		if (v->mSizing & sizing_RightSticky) r.right += dw;
		if (v->mSizing & sizing_TopSticky) r.top += dh;
		if (v->mSizing & sizing_BottomSticky) r.bottom += dh;
		// Children with no sizing bits keep their bounds.
		v->SetBounds(r);
	}
	return true;
}

void CContainerView::Draw(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	// The update rectangle is moved into local coordinates to match the children's bounds.
	SRect update(inUpdate.left - mBounds.left, inUpdate.top - mBounds.top, inUpdate.right - mBounds.left,
		inUpdate.bottom - mBounds.top);
	// The clip is moved and the origin shifted so that children draw in container coordinates.
	// Both steps are undone on both the normal exit and the exception exit.
	UGraphics::MoveClip(inImage, -mBounds.left, -mBounds.top);
	UGraphics::AddOrigin(inImage, mBounds.left, mBounds.top);
	TRegion saved = nullptr;
	try {
		if (mViewList.GetItemCount()) {
			saved = URegion::New();
			UGraphics::GetClip(inImage, saved);
			for (u32 i = 1; i <= mViewList.GetItemCount(); i++) {
				CView *v = mViewList.GetItem(i);
				SRect part;
				// Hidden children, and children outside the update rectangle, are skipped; each
				// child gets only the part of the update that overlaps it.
				if (!v->mIsVisible || !v->mBounds.GetIntersection(update, part)) continue;
				// The clip becomes the saved clip cut to the child's bounds, so a child cannot
				// paint outside itself.
				UGraphics::IntersectClip(inImage, saved, v->mBounds);
				// Each child starts from the container's state: a font or ink one left would reach the next only
				// when both are drawn in one pass, so a part redrawn alone would look otherwise.
				StDrawState state(inImage);
				v->Draw(inImage, part, inDepth);
			}
			// The container's clip is put back after the last child.
			UGraphics::SetClip(inImage, saved);
		}
	} catch (...) {
		// If a child throws, the clip and origin are restored before rethrowing, so the caller's
		// image is left as it was given.
		if (saved) {
			UGraphics::SetClip(inImage, saved);
			URegion::Dispose(saved);
		}
		UGraphics::AddOrigin(inImage, -mBounds.left, -mBounds.top);
		UGraphics::MoveClip(inImage, mBounds.left, mBounds.top);
		throw;
	}
	URegion::Dispose(saved);
	UGraphics::AddOrigin(inImage, -mBounds.left, -mBounds.top);
	UGraphics::MoveClip(inImage, mBounds.left, mBounds.top);
}

void CContainerView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	if (!mIsEnabled || !IsActiveState(mState)) return;
	SMouseMsgData local = Local(inMsg);
	// A child that has captured the mouse takes every press, wherever the pointer is.
	CView *target = mMouseCapturedView ? mMouseCapturedView : ChildAt(local.loc);
	if (target != mMouseWithinView) {
		if (CView *old = mMouseWithinView) {
			// The pointer is cleared before the old child hears MouseLeave, so the container never
			// names a child it has already told was left.
			mMouseWithinView = nullptr;
			old->MouseLeave(local);
		}
		if (target) {
			target->MouseEnter(local);
			mMouseWithinView = target;
		}
	}
	// A disabled child still hears MouseEnter but gets no press.
	if (!target || !target->mIsEnabled) return;
	// A click moves the focus to a focusable child only while this container is itself focused;
	// otherwise mFocusView stays as it is.
	if (mState == viewState_Focused && target->mCanFocus && target != mFocusView) {
		if (mFocusView) mFocusView->ChangeState(viewState_Active);
		target->ChangeState(viewState_Focused);
		mFocusView = target;
	}
	// The record is added before the call and withdrawn if the child throws, so no MouseUp reaches
	// a child that did not finish its press.
	AddRecord(mMouseData, mMouseDataCount, local.button, target);
	try {
		target->MouseDown(local);
	} catch (...) {
		RemoveRecordsOfView(mMouseData, mMouseDataCount, target);
		throw;
	}
}

void CContainerView::MouseUp(const SMouseMsgData &inMsg)
{
	// Every child that took a press of this button gets the release, even if the pointer is
	// elsewhere now or the container has been disabled since.
	CView::MouseUp(inMsg);
	SMouseMsgData local = Local(inMsg);
	while (CView *v = TakeRecordOfCode(mMouseData, mMouseDataCount, local.button)) v->MouseUp(local);
}

void CContainerView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	// Entering counts as a move, so the child under the pointer hears MouseEnter at once. The
	// qualified call keeps a subclass's MouseMove out of it.
	CContainerView::MouseMove(inMsg);
}

void CContainerView::MouseMove(const SMouseMsgData &inMsg)
{
	CView::MouseMove(inMsg);
	SMouseMsgData local = Local(inMsg);
	CView *under = ChildAt(local.loc);
	// When the pointer is still over the same child, the move is simply passed on to it.
	if (under == mMouseWithinView) {
		if (under) under->MouseMove(local);
		return;
	}
	if (CView *old = mMouseWithinView) {
		mMouseWithinView = nullptr;
		old->MouseLeave(local);
	}
	// While a child holds the capture, no other child is entered and the captured child keeps
	// getting the moves. Over empty space no child is entered either.
	if (!under || (mMouseCapturedView && under != mMouseCapturedView)) {
		if (mMouseCapturedView) mMouseCapturedView->MouseMove(local);
		return;
	}
	mMouseWithinView = under;
	under->MouseEnter(local);
}

void CContainerView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	if (CView *old = mMouseWithinView) {
		mMouseWithinView = nullptr;
		old->MouseLeave(Local(inMsg));
	}
}

void CContainerView::MouseCaptureReleased()
{
	CView::MouseCaptureReleased();
	if (CView *captured = mMouseCapturedView) {
		// The capture is cleared before the child is told, and the base class is told first.
		mMouseCapturedView = nullptr;
		captured->MouseCaptureReleased();
	}
}

bool CContainerView::RouteKey(CView *inView, const SKeyMsgData &inMsg, bool inRepeat)
{
	// A null, hidden or disabled target takes no key.
	if (!inView || !inView->mIsVisible || !inView->mIsEnabled) return false;
	// Repeats leave no record; only a KeyDown that a child accepts adds one for KeyUp.
	if (inRepeat) return inView->KeyRepeat(inMsg);
	if (!inView->KeyDown(inMsg)) return false;
	AddRecord(mKeyData, mKeyDataCount, inMsg.keyCode, inView);
	return true;
}

bool CContainerView::KeyTo(const SKeyMsgData &inMsg, bool inRepeat)
{
	// Keys are handled only while this container is enabled and focused.
	if (!mIsEnabled || mState != viewState_Focused) return false;
	// Tab (character 9) moves the focus instead of reaching a child. If the first try fails, the
	// walk ran off the end and cleared the focus, so the second try starts again from the first or
	// last child and the focus wraps around.
	if (mIsTabKeyNav && inMsg.keyChar == 9) {
		bool back = (inMsg.mods & kMod_Shift) != 0;
		bool moved = back ? TabFocusPrev() : TabFocusNext();
		if (!moved) moved = back ? TabFocusPrev() : TabFocusNext();
		return moved;
	}
	// The focus view gets the key first. Return or Enter then goes to the default view, and Escape
	// or Command-period goes to the cancel view.
	if (RouteKey(mFocusView, inMsg, inRepeat)) return true;
	if ((inMsg.keyCode == kKey_Return || inMsg.keyCode == kKey_Enter) && RouteKey(mDefaultView, inMsg, inRepeat))
		return true;
	bool isCancel = inMsg.keyCode == kKey_Escape || (inMsg.keyChar == '.' && (inMsg.mods & kMod_Command));
	return isCancel && RouteKey(mCancelView, inMsg, inRepeat);
}

bool CContainerView::KeyDown(const SKeyMsgData &inMsg)
{
	return KeyTo(inMsg, false);
}

bool CContainerView::KeyRepeat(const SKeyMsgData &inMsg)
{
	SKeyMsgData repeat = inMsg;
	repeat.mods |= 0x8000;
	return KeyTo(repeat, true);
}

void CContainerView::KeyUp(const SKeyMsgData &inMsg)
{
	// Only the child that took the matching key down hears the release; a key up with no record is
	// dropped.
	if (CView *v = TakeRecordOfCode(mKeyData, mKeyDataCount, inMsg.keyCode)) v->KeyUp(inMsg);
}

void CContainerView::DragEnter(const SDragMsgData &inMsg)
{
	CView::DragEnter(inMsg);
	// A drag that enters counts as a move, in the same way as MouseEnter.
	CContainerView::DragMove(inMsg);
}

void CContainerView::DragMove(const SDragMsgData &inMsg)
{
	CView::DragMove(inMsg);
	SDragMsgData local = Local(inMsg);
	CView *under = ChildAt(local.loc);
	if (under == mDragWithinView) {
		if (under) under->DragMove(local);
		return;
	}
	if (CView *old = mDragWithinView) {
		mDragWithinView = nullptr;
		old->DragLeave(local);
	}
	if (under) {
		under->DragEnter(local);
		mDragWithinView = under;
	}
}

void CContainerView::DragLeave(const SDragMsgData &inMsg)
{
	CView::DragLeave(inMsg);
	if (CView *old = mDragWithinView) {
		mDragWithinView = nullptr;
		old->DragLeave(Local(inMsg));
	}
}

bool CContainerView::Drop(const SDragMsgData &inMsg)
{
	// A drop goes only to the child that the drag is over now; with no such child the drop is
	// refused.
	return mDragWithinView ? mDragWithinView->Drop(Local(inMsg)) : false;
}

bool CContainerView::ChangeState(u16 inState)
{
	// The base ChangeState is not called here: the container sets mState and passes the change on
	// to its children itself.
	if (inState == mState) return false;
	u16 old = mState;
	mState = (u8)inState;
	// From active to focused, only the focus view has to change, because the other children are
	// already active.
	if (inState == viewState_Focused && old == viewState_Active) {
		if (mFocusView) mFocusView->ChangeState(viewState_Focused);
	} else if (inState == viewState_Focused) {
		// From any other state to focused, every other child is first brought to active, and then
		// the focus view becomes focused.
		for (u32 i = 1; i <= mViewList.GetItemCount(); i++)
			if (mViewList.GetItem(i) != mFocusView) mViewList.GetItem(i)->ChangeState(viewState_Active);
		if (mFocusView) mFocusView->ChangeState(viewState_Focused);
	} else if (inState == viewState_Active && old == viewState_Focused) {
		// From focused to active, only the focus view drops its focus.
		if (mFocusView) mFocusView->ChangeState(viewState_Active);
	} else {
		// Every other change, such as to the blocked state, goes to every child unchanged, the
		// focus view included.
		for (u32 i = 1; i <= mViewList.GetItemCount(); i++) mViewList.GetItem(i)->ChangeState(inState);
	}
	return true;
}

// The focus moves from the focus view (or from the first or last child when there is none) to the next child
// that takes it; past the end the focus leaves this container.
bool CContainerView::TabWalk(bool inForward)
{
	if (!mIsTabKeyNav || !mCanFocus || !mIsVisible || !mIsEnabled) return false;
	u32 count = mViewList.GetItemCount();
	CView *old = mFocusView;
	// Starting at the focus view itself lets a child container move its focus inward before the
	// walk moves on to the next child.
	u32 index = old ? mViewList.GetItemIndex(old) : (inForward ? 1 : count);
	for (bool first = true; index >= 1 && index <= count; first = false) {
		CView *v = mViewList.GetItem(index);
		bool took = inForward ? v->TabFocusNext() : v->TabFocusPrev();
		// With no earlier focus, the first child gets a second try. This lets a child container
		// whose own walk just ran off its end wrap back to its first child.
		if (!took && first && !old) took = inForward ? v->TabFocusNext() : v->TabFocusPrev();
		if (took) {
			// The old focus view loses its focus only when a different child took it.
			if (old && old != v) old->ChangeState(viewState_Active);
			// A child container that took the focus joins the focus path, or keys stop at it.
			if (mState == viewState_Focused) v->ChangeState(viewState_Focused);
			mFocusView = v;
			mIsFocusViaTab = 1;
			return true;
		}
		index = inForward ? index + 1 : index - 1;
	}
	// When the walk runs off the end, the focus is dropped so that KeyTo, or the parent's walk,
	// can start again from the other end.
	if (old) old->ChangeState(viewState_Active);
	mFocusView = nullptr;
	return false;
}

bool CContainerView::TabFocusNext()
{
	return TabWalk(true);
}

bool CContainerView::TabFocusPrev()
{
	return TabWalk(false);
}

bool CContainerView::SetFocusView(CView *inView)
{
	// The call is refused for the current focus view or for a view that cannot take the focus;
	// passing null clears the focus.
	if (inView == mFocusView || (inView && !inView->mCanFocus)) return false;
	// Children change state only while this container is focused; otherwise just the pointer
	// changes, and ChangeState applies it later.
	if (mState == viewState_Focused) {
		if (mFocusView) mFocusView->ChangeState(viewState_Active);
		if (inView) inView->ChangeState(viewState_Focused);
	}
	mFocusView = inView;
	return true;
}

// The next (or previous) tab stop after the focus view, to the end, then once through the whole list.
CView *CContainerView::TabScan(bool inForward) const
{
	// Signed indices let the backward scan step down to 0 and stop, where an unsigned index would
	// wrap.
	s64 count = mViewList.GetItemCount();
	if (!count) return nullptr;
	// With no focus view, a forward scan starts checking at 2 and the second loop then checks 1.
	// With the focus on child 3 of 5, it checks 4 and 5 and then 1 to 5, child 3 included.
	s64 start = mFocusView ? mViewList.GetItemIndex(mFocusView) : (inForward ? 1 : count);
	s64 step = inForward ? 1 : -1;
	for (s64 i = start + step; i >= 1 && i <= count; i += step)
		if (IsTabStop(mViewList.GetItem((u32)i))) return mViewList.GetItem((u32)i);
	for (s64 i = inForward ? 1 : count; i >= 1 && i <= count; i += step)
		if (IsTabStop(mViewList.GetItem((u32)i))) return mViewList.GetItem((u32)i);
	return nullptr;
}

CView *CContainerView::GetNextTabView() const
{
	return TabScan(true);
}

CView *CContainerView::GetPrevTabView() const
{
	return TabScan(false);
}

void CContainerView::HandleInstall(CView *inView)
{
	// A new child arrives hidden and takes the container's state, except that focused is given as
	// active, because only one child can hold the focus.
	inView->SetVisible(false);
	inView->ChangeState(mState == viewState_Focused ? (u16)viewState_Active : (u16)mState);
	CMultiViewContainer::HandleInstall(inView);
}

void CContainerView::HandleRemove(CView *inView)
{
	// Nothing is cleaned up while the container is being destroyed, and a null view is ignored.
	if (mIsDestructing || !inView) return;
	CMultiViewContainer::HandleRemove(inView);
	// Each stored pointer to the leaving child is cleared.
	for (CView **ref : {&mFocusView, &mDefaultView, &mCancelView, &mMouseWithinView, &mDragWithinView,
			 &mMouseCapturedView})
		if (*ref == inView) *ref = nullptr;
	// Every record: with two buttons down a later release must not reach a deleted view.
	if (mKeyData) RemoveRecordsOfView(mKeyData, mKeyDataCount, inView);
	if (mMouseData) RemoveRecordsOfView(mMouseData, mMouseDataCount, inView);
}

void CContainerView::HandleRefresh(CView *, const SRect &inRect)
{
	// The child's rectangle is moved into the container's own coordinates before being passed up.
	Refresh(SRect(inRect.left + mBounds.left, inRect.top + mBounds.top, inRect.right + mBounds.left,
		inRect.bottom + mBounds.top));
}

void CContainerView::HandleHit(CView *inView, const SHitMsgData &inHit)
{
	// Hits are passed up unchanged, still naming the child as the sender.
	if (mHandler) mHandler->HandleHit(inView, inHit);
}

void CContainerView::HandleGetScreenDelta(CView *, s32 &outH, s32 &outV)
{
	GetScreenDelta(outH, outV);
	// The delta is the container's own delta plus its offset within its parent.
	outH += mBounds.left;
	outV += mBounds.top;
}

void CContainerView::HandleCaptureMouse(CView *inView)
{
	// The child is noted as the capture owner, and then the container asks its own handler for the
	// capture.
	mMouseCapturedView = inView;
	CaptureMouse();
}

void CContainerView::HandleReleaseMouse(CView *inView)
{
	// Only the child that captured the mouse can release it.
	if (inView == mMouseCapturedView) ReleaseMouse();
}

TWindow CContainerView::HandleGetOwningWindow()
{
	return GetOwningWindow();
}
