/*
 * A colour swatch draws a standard box with a white ring inside it and the colour inside that,
 * plus a black frame while it is pressed. The mouse handlers track a press the way a button does.
 * A release inside opens UGraphics::UserSelectColor on the current colour; if the user confirms,
 * the new colour is stored and hit 1 is sent.
 */
#include "CColorView.h"
#include "UGraphics.h"
#include "UUserInterface.h"

namespace {

// Shrinks the rectangle by the same amount on every side.
SRect Inset(const SRect &inRect, s32 inBy)
{
	return SRect(inRect.left + inBy, inRect.top + inBy, inRect.right - inBy, inRect.bottom - inBy);
}

}

CColorView::CColorView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mColor(color_White), mIsHilited(0)
{
}

bool CColorView::SetEnable(bool inEnable)
{
	if (!CView::SetEnable(inEnable)) return false;
	// Enabling or disabling drops any press, and the whole swatch is redrawn so the box can take
	// its disabled look.
	mIsHilited = 0;
	Refresh();
	return true;
}

void CColorView::Draw(TImage inImage, const SRect &, u32)
{
	UUserInterface::DrawStandardBox(inImage, mBounds, nullptr, !mIsEnabled, false, false);
	UGraphics::SetInkColor(inImage, color_White);
	// Inset 2 is painted white and inset 4 is painted in the colour, which leaves a white ring 2
	// pixels wide between the box and the colour.
	UGraphics::FillRect(inImage, Inset(mBounds, 2));
	UGraphics::SetInkColor(inImage, mColor);
	UGraphics::FillRect(inImage, Inset(mBounds, 4));
	if (!mIsHilited) return;
	UGraphics::SetPenSize(inImage, 1);
	UGraphics::SetInkColor(inImage, color_Black);
	UGraphics::FrameRect(inImage, Inset(mBounds, 2));
}

void CColorView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	if (!mIsEnabled || !IsActiveState(mState)) return;
	mIsHilited = 1;
	Refresh();
}

void CColorView::MouseUp(const SMouseMsgData &inMsg)
{
	CView::MouseUp(inMsg);
	if (!mIsHilited) return;
	mIsHilited = 0;
	Refresh();
	// A release outside the swatch opens no chooser.
	if (!IsPointWithin(inMsg.loc)) return;
	SColor chosen = mColor;
	// If the chooser is cancelled, mColor stays as it was and no hit is sent.
	if (!UGraphics::UserSelectColor(chosen, nullptr)) return;
	mColor = chosen;
	Refresh();
	Hit(1, 1);
}

void CColorView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	if (mIsHilited || !IsMouseButtonDown() || !mIsEnabled || !IsActiveState(mState)) return;
	mIsHilited = 1;
	Refresh();
}

void CColorView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	if (!mIsHilited) return;
	mIsHilited = 0;
	Refresh();
}

bool CColorView::ChangeState(u16 inState)
{
	if (!CView::ChangeState(inState)) return false;
	// Moving to an inactive state while pressed drops the press, so its release opens no chooser.
	if (mIsHilited && !IsActiveState(inState)) {
		mIsHilited = 0;
		Refresh();
	}
	return true;
}

void CColorView::SetColor(const SColor &inColor)
{
	if (inColor == mColor) return;
	mColor = inColor;
	Refresh();
}
