/*
 * Push buttons highlight while the mouse is pressed inside them and send a hit on release within
 * their bounds. They also flash and then hit when Return, Enter or the cancel key reaches them.
 * Their look follows flags in order of priority: disabled, then pressed or flashing, then focused,
 * then plain. UpdateActive keeps the focus and disabled flags in step with enable and state
 * changes. The builders centre 80 x 24 buttons in a rectangle and register them as the container's
 * default or cancel view.
 */
#include "CButtonView.h"
#include "ButtonParts.h"
#include "CContainerView.h"
#include "UButton.h"
#include "UFontDesc.h"
#include "UMemory.h"
#include "UTimer.h"

namespace {

const s32 kBuiltWidth = 80, kBuiltHeight = 24;

s32 HalfOfRoom(s32 inSize, s32 inTaken)
{
	// Centres one size in another: 80 in a room of 100 gives 10, and in a room of 60 gives 0, so a
	// button that does not fit starts at the rectangle's edge.
	s32 half = (inSize - inTaken) / 2;
	return half < 0 ? 0 : half;
}

}

CButtonView::CButtonView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mTitle(nullptr), mFont(nullptr), mFlashTimer(nullptr), mIsDefault(0),
	  mIsFocused(0), mIsHilited(0), mIsFlashHilited(0), mIsAltHit(0), mIsDrawDisabled(0)
{
	// Push buttons can take keyboard focus.
	mCanFocus = 1;
}

CButtonView::CButtonView(CViewHandler *inHandler, const SRect &inBounds, u32 inCommandID, const u8 *inTitle,
	bool inDefault, TFontDesc inFont)
	: CButtonView(inHandler, inBounds)
{
	// The delegated constructor has already set the flags; here the title is copied and the font
	// is taken over.
	mCommandID = inCommandID;
	mIsDefault = inDefault;
	mFont = inFont;
	if (inTitle) mTitle = UMemory::NewHandle(inTitle + 1, inTitle[0]);
}

CButtonView::~CButtonView()
{
	UFontDesc::Dispose(mFont);
	UMemory::Dispose(mTitle);
	UTimer::Dispose(mFlashTimer);
}

void CButtonView::SetTitle(const void *inData, u32 inSize)
{
	ButtonParts::SetTitle(*this, inData, inSize);
}

void CButtonView::SetFont(TFontDesc inFont)
{
	ButtonParts::SetFont(*this, inFont);
}

void CButtonView::SetDefault(bool inDefault)
{
	if (inDefault == (bool)mIsDefault) return;
	mIsDefault = inDefault;
	Refresh();
}

void CButtonView::Flash()
{
	ButtonParts::StartFlash(*this);
}

bool CButtonView::SetEnable(bool inEnable)
{
	if (!CView::SetEnable(inEnable)) return false;
	UpdateActive();
	return true;
}

bool CButtonView::ChangeState(u16 inState)
{
	if (!CView::ChangeState(inState)) return false;
	UpdateActive();
	return true;
}

void CButtonView::UpdateActive()
{
	bool changed = false;
	// Focus counts only while enabled. Gaining focus, or being drawn disabled, clears any press or
	// flash highlight.
	bool focused = mIsEnabled && mState == viewState_Focused;
	if (focused != (bool)mIsFocused) {
		mIsFocused = focused;
		if (focused) mIsFlashHilited = mIsHilited = mIsDrawDisabled = 0;
		changed = true;
	}
	bool disabled = !mIsEnabled || mState == viewState_Blocked;
	if (disabled != (bool)mIsDrawDisabled) {
		mIsDrawDisabled = disabled;
		if (disabled) mIsFlashHilited = mIsHilited = 0;
		changed = true;
	}
	// One refresh covers both changes.
	if (changed) Refresh();
}

void CButtonView::Draw(TImage inImage, const SRect &, u32 inDepth)
{
	UGraphics::SetFont(inImage, mFont);
	SButtonInfo info = {};
	if (mIsDefault) info.flags |= buttonFlag_Default;
	// Depths below 4 get the low-colour look.
	if (inDepth < 4) info.flags |= buttonFlag_LowColor;
	ButtonParts::DrawWithTitle(mTitle, info, [&](const SButtonInfo &inInfo) { DrawLook(inImage, inInfo); });
}

void CButtonView::DrawLook(TImage inImage, const SButtonInfo &inInfo) const
{
	if (mIsDrawDisabled) UButton::DrawDisabled(inImage, mBounds, inInfo);
	else if (mIsHilited || mIsFlashHilited) UButton::DrawHilited(inImage, mBounds, inInfo);
	else if (mIsFocused) UButton::DrawFocused(inImage, mBounds, inInfo);
	else UButton::Draw(inImage, mBounds, inInfo);
}

void CButtonView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	if (!mIsEnabled || !IsActiveState(mState)) return;
	// A press ends the look of a pending flash, so EndFlash sends no hit for it.
	mIsFlashHilited = 0;
	mIsHilited = 1;
	Refresh();
}

void CButtonView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	// The highlight returns only while the mouse button is still down, as when a press leaves the
	// button and comes back.
	if (mIsHilited || !IsMouseButtonDown() || !mIsEnabled || !IsActiveState(mState)) return;
	mIsHilited = 1;
	Refresh();
}

void CButtonView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	if (!mIsHilited) return;
	mIsHilited = 0;
	Refresh();
}

void CButtonView::MouseUp(const SMouseMsgData &inMsg)
{
	CView::MouseUp(inMsg);
	if (!mIsHilited) return;
	mIsHilited = 0;
	Refresh();
	// After leaving, a release outside sends nothing; with Alt held, hit 2 is sent instead of 1.
	if (IsPointWithin(inMsg.loc)) Hit((inMsg.mods & kMod_Alt) ? 2 : 1, 1);
}

bool CButtonView::KeyDown(const SKeyMsgData &inMsg)
{
	return ButtonParts::FlashOnKey(*this, inMsg);
}

void CButtonView::Timer(TTimer inTimer)
{
	ButtonParts::EndFlash(*this, inTimer);
}

CButtonView *CButtonView::Make(CContainerView *inContainer, const SRect &inRect, const SButtons &inButton)
{
	CButtonView *button = new CButtonView(inContainer, inRect);
	// buttonOpt_CommandID decides whether the id becomes the command sent or the view's own id.
	if (inButton.options & buttonOpt_CommandID) button->mCommandID = inButton.id;
	else button->mID = inButton.id;
	if (inButton.title) button->SetTitle(inButton.title + 1, inButton.title[0]);
	return button;
}

bool CButtonView::BuildButton(CContainerView *inContainer, const SRect &inRect, const SButtons *inButton)
{
	if (!inContainer || !inButton) return false;
	// At least one of plain, default or cancel must be set; when both default and cancel are set,
	// default wins.
	if (!(inButton->options & (buttonOpt_Plain | buttonOpt_Default | buttonOpt_Cancel))) return false;
	// A button in (0, 0, 100, 40) lands at (10, 8, 90, 32).
	s32 left = inRect.left + HalfOfRoom(inRect.GetWidth(), kBuiltWidth);
	s32 top = inRect.top + HalfOfRoom(inRect.GetHeight(), kBuiltHeight);
	CButtonView *button = Make(inContainer, SRect(left, top, left + kBuiltWidth, top + kBuiltHeight), *inButton);
	if (inButton->options & buttonOpt_Default) {
		button->SetDefault(true);
		inContainer->mDefaultView = button;
	} else if (inButton->options & buttonOpt_Cancel) {
		inContainer->mCancelView = button;
	}
	button->SetVisible(true);
	if (inButton->outBtn) *inButton->outBtn = button;
	return true;
}

bool CButtonView::BuildButtons(CContainerView *inContainer, const SRect &inRect, const SButtons *inPair)
{
	if (!inContainer || !inPair) return false;
	auto is = [](const SButtons &b, u32 inOption) { return (b.options & inOption) != 0; };
	const SButtons *def, *cancel;
	// Either order is accepted; any other combination makes no buttons.
	if (is(inPair[0], buttonOpt_Default) && is(inPair[1], buttonOpt_Cancel)) def = &inPair[0], cancel = &inPair[1];
	else if (is(inPair[0], buttonOpt_Cancel) && is(inPair[1], buttonOpt_Default)) cancel = &inPair[0], def = &inPair[1];
	else return false;
	s32 top = inRect.top + HalfOfRoom(inRect.GetHeight(), kBuiltHeight);
	// The default button sits at the left edge and the cancel button flush with the right edge,
	// both centred vertically.
	CButtonView *d = Make(inContainer, SRect(inRect.left, top, inRect.left + kBuiltWidth, top + kBuiltHeight), *def);
	d->SetDefault(true);
	inContainer->mDefaultView = d;
	d->SetVisible(true);
	if (def->outBtn) *def->outBtn = d;
	CButtonView *c = Make(inContainer, SRect(inRect.right - kBuiltWidth, top, inRect.right, top + kBuiltHeight), *cancel);
	inContainer->mCancelView = c;
	c->SetVisible(true);
	if (cancel->outBtn) *cancel->outBtn = c;
	return true;
}
