/*
 * Check boxes and radio buttons keep a mark, a style and four bit flags, and the flags decide
 * which of UCheckBox's four looks DrawLook uses. The mouse handlers set and clear the pressed
 * highlight, and redraw only the box square through RefreshBox. A release inside the bounds, or
 * the Space key, calls Mark, which changes the mark and then sends the hit. SetEnable and
 * ChangeState both end in UpdateActive, which works out the focused and disabled looks again and
 * drops the highlight when either one applies. SetMark changes the mark without a hit, so owners
 * can set it directly.
 */
#include "CCheckBoxView.h"
#include "ButtonParts.h"
#include "UCheckBox.h"
#include "UFontDesc.h"
#include "UMemory.h"

namespace {

const s32 kBoxSize = 13;	// the drawers' box and radio mark

}

CCheckBoxView::CCheckBoxView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mTitle(nullptr), mFont(nullptr), mNext(nullptr), mStyle(0), mMark(0),
	  mIsAutoMark(1), mIsFocused(0), mIsHilited(0), mIsDrawDisabled(0)
{
	// Lets the view take the focus, which UpdateActive then shows with the focused look.
	mCanFocus = 1;
}

CCheckBoxView::~CCheckBoxView()
{
	// The view owns both the font and the title, so the destructor releases both.
	UFontDesc::Dispose(mFont);
	UMemory::Dispose(mTitle);
}

bool CCheckBoxView::SetEnable(bool inEnable)
{
	if (!CView::SetEnable(inEnable)) return false;
	UpdateActive();
	return true;
}

bool CCheckBoxView::ChangeState(u16 inState)
{
	if (!CView::ChangeState(inState)) return false;
	UpdateActive();
	return true;
}

void CCheckBoxView::UpdateActive()
{
	bool changed = false;
	// The focused look needs the view to be enabled as well: a disabled view in the focused state
	// never draws focused.
	bool focused = mIsEnabled && mState == viewState_Focused;
	if (focused != (bool)mIsFocused) {
		mIsFocused = focused;
		// A focused view is enabled and not blocked, so neither the pressed flag nor the disabled
		// flag can apply while it is focused.
		if (focused) mIsHilited = mIsDrawDisabled = 0;
		changed = true;
	}
	bool disabled = !mIsEnabled || mState == viewState_Blocked;
	if (disabled != (bool)mIsDrawDisabled) {
		mIsDrawDisabled = disabled;
		// A view that becomes disabled loses any pending press, so a later MouseUp finds no
		// highlight and sends no hit.
		if (disabled) mIsHilited = 0;
		changed = true;
	}
	// Only one redraw is made, even when both flags changed.
	if (changed) Refresh();
}

void CCheckBoxView::Draw(TImage inImage, const SRect &, u32)
{
	if (mFont) UGraphics::SetFont(inImage, mFont);
	// DrawWithTitle takes the title and this info, and calls DrawLook back with the info it
	// passes; the lambda captures the image.
	SCheckBoxInfo info = {mStyle, mMark, nullptr, 0};
	ButtonParts::DrawWithTitle(mTitle, info, [&](const SCheckBoxInfo &inInfo) { DrawLook(inImage, inInfo); });
}

void CCheckBoxView::DrawLook(TImage inImage, const SCheckBoxInfo &inInfo) const
{
	// Disabled takes priority over pressed, and pressed over focused, so a focused view that is
	// being pressed draws pressed.
	if (mIsDrawDisabled) UCheckBox::DrawDisabled(inImage, mBounds, inInfo);
	else if (mIsHilited) UCheckBox::DrawHilited(inImage, mBounds, inInfo);
	else if (mIsFocused) UCheckBox::DrawFocused(inImage, mBounds, inInfo);
	else UCheckBox::Draw(inImage, mBounds, inInfo);
}

void CCheckBoxView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	// The base class still sees every press, but a disabled or inactive view ignores it.
	if (!mIsEnabled || !IsActiveState(mState)) return;
	mIsHilited = 1;
	// Only the box square is marked for redraw; the title does not change when the box is pressed.
	RefreshBox();
}

void CCheckBoxView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	// Leaving while pressed drops the highlight, so a release outside the view marks nothing.
	if (!mIsHilited) return;
	mIsHilited = 0;
	RefreshBox();
}

void CCheckBoxView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	// Coming back in with the button still held restores the press. Entering with the button up,
	// or into a disabled or inactive view, does nothing.
	if (mIsHilited || !IsMouseButtonDown() || !mIsEnabled || !IsActiveState(mState)) return;
	mIsHilited = 1;
	Refresh();
}

void CCheckBoxView::MouseUp(const SMouseMsgData &inMsg)
{
	CView::MouseUp(inMsg);
	// A release with no press pending, for example after MouseLeave, changes nothing.
	if (!mIsHilited) return;
	mIsHilited = 0;
	RefreshBox();
	// The mark changes only when the button is released inside the view's bounds.
	if (IsPointWithin(inMsg.loc)) Mark();
}

bool CCheckBoxView::KeyDown(const SKeyMsgData &inMsg)
{
	// Only Space is taken, and only while the view is enabled and active. Other keys return false,
	// so the container can pass them on.
	if (!mIsEnabled || !IsActiveState(mState) || inMsg.keyCode != kKey_Space) return false;
	Mark();
	return true;
}

// In a ring, marking this button clears the others; a lone box toggles.
void CCheckBoxView::Mark()
{
	// A radio button that is already marked stays marked: clicking it again clears nothing and
	// sends no hit.
	if (mNext) {
		if (mMark) return;
		// The walk stops when it comes back to this view or reaches a null link, so a ring that is
		// not closed still ends.
		for (CCheckBoxView *v = mNext; v && v != this; v = v->mNext) v->SetMark(0);
		SetMark(1);
	} else {
		// A lone box with auto-marking off keeps its mark and sends no hit.
		if (!mIsAutoMark) return;
		SetMark(mMark ? 0 : 1);
	}
	// The hit goes out only after all the marks have changed, so a handler reads the new state.
	Hit(3, 1);
}

void CCheckBoxView::SetTitle(const void *inData, u32 inSize)
{
	ButtonParts::SetTitle(*this, inData, inSize);
}

void CCheckBoxView::SetFont(TFontDesc inFont)
{
	ButtonParts::SetFont(*this, inFont);
}

void CCheckBoxView::SetStyle(u16 inStyle)
{
	if (inStyle == mStyle) return;
	// The style is narrowed to a byte, and only the box square is redrawn.
	mStyle = (u8)inStyle;
	RefreshBox();
}

void CCheckBoxView::SetMark(u16 inMark)
{
	// The comparison is made after narrowing to a byte, so a value of 256 compares equal to a mark
	// of 0 and changes nothing.
	if ((u8)inMark == mMark) return;
	mMark = (u8)inMark;
	// The view is flagged as changed, but no hit is sent.
	SetHasChanged(true);
	RefreshBox();
}

void CCheckBoxView::RefreshBox()
{
	// The box is 13 pixels square, 2 in from the left and centred on the view's height. For a view
	// with top 0 and height 20, top = 0 + 10 - 6 = 4, so rows 4 up to 17 are redrawn.
	s32 top = mBounds.top + mBounds.GetHeight() / 2 - 6;
	Refresh(SRect(mBounds.left + 2, top, mBounds.left + 2 + kBoxSize, top + kBoxSize));
}
