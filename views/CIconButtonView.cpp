/*
 * Two icon buttons share the same press tracking: a press, or a re-entry with the button held,
 * sets the highlight; leaving or becoming disabled clears it; and only a release inside while
 * highlighted sends a hit. CIconButtonView draws a pixmap resource with an optional title through
 * UIconButton, can flash from the keyboard through ButtonParts, and sends hit 1 with the mouse
 * button and modifiers. CSimpleIconButtonView draws up to three owned icons for its normal,
 * disabled and pressed looks. It lightens or darkens the normal icon when the disabled or pressed
 * icon is missing, and it sends hit 2 for an Alt-click and hit 1 otherwise.
 */
#include "CIconButtonView.h"
#include "ButtonParts.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "UFontDesc.h"
#include "UIcon.h"
#include "UIconButton.h"
#include "UMemory.h"
#include "UPixmap.h"
#include "UTimer.h"

namespace {

const u16 kDefaultIconButtonOptions = 2;
const u16 kLowColorOption = 0x8000;

bool IsDisabledLook(bool inEnabled, u8 inState)
{
	// Both button classes use the disabled look when the view is disabled or blocked.
	return !inEnabled || inState == viewState_Blocked;
}

}

CIconButtonView::CIconButtonView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mTitle(nullptr), mFont(nullptr), mRez(kIconRezType, 0), mFlashTimer(nullptr),
	  mOptions(kDefaultIconButtonOptions), mIsHilited(0), mIsFlashHilited(0), mIsAltHit(0), mIsDrawDisabled(0)
{
}

CIconButtonView::CIconButtonView(CViewHandler *inHandler, const SRect &inBounds, u32 inCommandID, const u8 *inTitle,
	s32 inIconID, u16 inOptions, TFontDesc inFont)
	: CView(inHandler, inBounds), mTitle(nullptr), mFont(inFont), mRez(kIconRezType, inIconID), mFlashTimer(nullptr),
	  mOptions(inOptions), mIsHilited(0), mIsFlashHilited(0), mIsAltHit(0), mIsDrawDisabled(0)
{
	mCommandID = inCommandID;
	// The title is length-prefixed: the first byte is the count of bytes that follow. For example,
	// {2, 'O', 'K'} copies 2 bytes.
	if (inTitle) mTitle = UMemory::NewHandle(inTitle + 1, inTitle[0]);
}

CIconButtonView::~CIconButtonView()
{
	UFontDesc::Dispose(mFont);
	UMemory::Dispose(mTitle);
	UTimer::Dispose(mFlashTimer);
}

void CIconButtonView::SetTitle(const void *inData, u32 inSize)
{
	ButtonParts::SetTitle(*this, inData, inSize);
}

void CIconButtonView::SetFont(TFontDesc inFont)
{
	ButtonParts::SetFont(*this, inFont);
}

void CIconButtonView::SetOptions(u16 inOptions)
{
	if (inOptions == mOptions) return;
	mOptions = inOptions;
	Refresh();
}

void CIconButtonView::Flash()
{
	ButtonParts::StartFlash(*this);
}

bool CIconButtonView::SetEnable(bool inEnable)
{
	if (!CView::SetEnable(inEnable)) return false;
	UpdateDisabled();
	return true;
}

bool CIconButtonView::ChangeState(u16 inState)
{
	if (!CView::ChangeState(inState)) return false;
	UpdateDisabled();
	return true;
}

void CIconButtonView::UpdateDisabled()
{
	bool disabled = IsDisabledLook(mIsEnabled, mState);
	// Nothing is redrawn unless the disabled look actually changes.
	if (disabled == (bool)mIsDrawDisabled) return;
	mIsDrawDisabled = disabled;
	// Becoming disabled drops any press, so its release sends no hit.
	if (disabled) mIsHilited = 0;
	Refresh();
}

void CIconButtonView::Draw(TImage inImage, const SRect &, u32 inDepth)
{
	UGraphics::SetFont(inImage, mFont);
	SIconButtonInfo info = {};
	info.pixmap = mRez.hdl;
	info.options = mOptions;
	// Below a depth of 4, the low-colour option is added to the options drawn this time only;
	// mOptions itself is not changed.
	if (inDepth < 4) info.options |= kLowColorOption;
	ButtonParts::DrawWithTitle(mTitle, info, [&](const SIconButtonInfo &inInfo) { DrawLook(inImage, inInfo); });
}

void CIconButtonView::DrawLook(TImage inImage, const SIconButtonInfo &inInfo) const
{
	// Disabled takes priority; a press and a keyboard flash both draw the highlighted look.
	if (mIsDrawDisabled) UIconButton::DrawDisabled(inImage, mBounds, inInfo);
	else if (mIsHilited || mIsFlashHilited) UIconButton::DrawHilited(inImage, mBounds, inInfo);
	else UIconButton::Draw(inImage, mBounds, inInfo);
}

void CIconButtonView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	if (!mIsEnabled || !IsActiveState(mState)) return;
	mIsHilited = 1;
	Refresh();
}

void CIconButtonView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	if (mIsHilited || !IsMouseButtonDown() || !mIsEnabled || !IsActiveState(mState)) return;
	mIsHilited = 1;
	Refresh();
}

void CIconButtonView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	if (!mIsHilited) return;
	mIsHilited = 0;
	Refresh();
}

void CIconButtonView::MouseUp(const SMouseMsgData &inMsg)
{
	CView::MouseUp(inMsg);
	if (!mIsHilited) return;
	mIsHilited = 0;
	Refresh();
	// The hit carries the mouse button and the modifier keys, so the owner can tell kinds of click
	// apart.
	if (IsPointWithin(inMsg.loc)) Hit(1, inMsg.button, inMsg.mods);
}

bool CIconButtonView::KeyDown(const SKeyMsgData &inMsg)
{
	return ButtonParts::FlashOnKey(*this, inMsg);
}

void CIconButtonView::Timer(TTimer inTimer)
{
	ButtonParts::EndFlash(*this, inTimer);
}

CSimpleIconButtonView::CSimpleIconButtonView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mEnabledIcon(nullptr), mDisabledIcon(nullptr), mHilitedIcon(nullptr),
	  mIsHilited(0), mIsDrawDisabled(0)
{
}

CSimpleIconButtonView::~CSimpleIconButtonView()
{
	UIcon::Release(mEnabledIcon);
	UIcon::Release(mDisabledIcon);
	UIcon::Release(mHilitedIcon);
}

void CSimpleIconButtonView::SetIcons(TIcon inNormal, TIcon inDisabled, TIcon inPressed)
{
	// The old icons are released before the new ones are stored, and the view owns the three it is
	// given.
	UIcon::Release(mEnabledIcon);
	UIcon::Release(mDisabledIcon);
	UIcon::Release(mHilitedIcon);
	mEnabledIcon = inNormal;
	mDisabledIcon = inDisabled;
	mHilitedIcon = inPressed;
	Refresh();
}

void CSimpleIconButtonView::SetIconIDs(s32 inNormal, s32 inDisabled, s32 inPressed)
{
	SetIcons(UIcon::Load(inNormal), UIcon::Load(inDisabled), UIcon::Load(inPressed));
}

bool CSimpleIconButtonView::SetEnable(bool inEnable)
{
	if (!CView::SetEnable(inEnable)) return false;
	UpdateDisabled();
	return true;
}

bool CSimpleIconButtonView::ChangeState(u16 inState)
{
	if (!CView::ChangeState(inState)) return false;
	UpdateDisabled();
	return true;
}

void CSimpleIconButtonView::UpdateDisabled()
{
	bool disabled = IsDisabledLook(mIsEnabled, mState);
	if (disabled == (bool)mIsDrawDisabled) return;
	mIsDrawDisabled = disabled;
	if (disabled) mIsHilited = 0;
	Refresh();
}

void CSimpleIconButtonView::Draw(TImage inImage, const SRect &, u32)
{
	// A missing disabled icon is replaced by the normal icon drawn lighter, and a missing pressed
	// icon by the normal icon drawn darker.
	TIcon icon = mEnabledIcon;
	u16 mode = pixmapMode_Plain;
	if (mIsDrawDisabled) {
		if (mDisabledIcon) icon = mDisabledIcon;
		else mode = pixmapMode_Lighten;
	} else if (mIsHilited) {
		if (mHilitedIcon) icon = mHilitedIcon;
		else mode = pixmapMode_Darken;
	}
	// The icon is centred in the bounds, whatever their size.
	UIcon::Draw(icon, inImage, mBounds, align_CenterHoriz | align_CenterVert, mode);
}

void CSimpleIconButtonView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	if (!mIsEnabled || !IsActiveState(mState)) return;
	mIsHilited = 1;
	Refresh();
}

void CSimpleIconButtonView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	if (mIsHilited || !IsMouseButtonDown() || !mIsEnabled || !IsActiveState(mState)) return;
	mIsHilited = 1;
	Refresh();
}

void CSimpleIconButtonView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	if (!mIsHilited) return;
	mIsHilited = 0;
	Refresh();
}

void CSimpleIconButtonView::MouseUp(const SMouseMsgData &inMsg)
{
	CView::MouseUp(inMsg);
	if (!mIsHilited) return;
	mIsHilited = 0;
	Refresh();
	// A release inside with Alt held sends hit 2; any other release inside sends hit 1.
	if (IsPointWithin(inMsg.loc)) Hit((inMsg.mods & kMod_Alt) ? 2 : 1, 1);
}
