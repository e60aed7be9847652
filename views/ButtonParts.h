#pragma once
// What the push, icon and check buttons share member for member, though each is a plain view of its own: the
// kept title and font, and (push and icon buttons) the keyboard's flash and the hit that ends it.
#include "CButtonView.h"
#include "CContainerView.h"
#include "UFontDesc.h"
#include "UMemory.h"
#include "UTimer.h"

namespace ButtonParts {

template <class TButton> void SetTitle(TButton &ioButton, const void *inData, u32 inSize)
{
	if (!ioButton.mTitle) ioButton.mTitle = UMemory::NewHandle(inData, inSize);
	else UMemory::Set(ioButton.mTitle, inData, inSize);
	ioButton.Refresh();
}

template <class TButton> void SetFont(TButton &ioButton, TFontDesc inFont)
{
	if (inFont != ioButton.mFont) UFontDesc::Dispose(ioButton.mFont);
	ioButton.mFont = inFont;
	ioButton.Refresh();
}

// Calls the drawer with the info's title pointing into the locked title (none without one).
template <class TInfo, class TDraw> void DrawWithTitle(THdl inTitle, TInfo &ioInfo, TDraw inDraw)
{
	if (!inTitle) {
		inDraw(ioInfo);
		return;
	}
	StHandleLocker lock(inTitle);
	ioInfo.title = lock.Data();
	ioInfo.titleLength = UMemory::GetSize(inTitle);
	inDraw(ioInfo);
}

inline bool IsCancelKey(const SKeyMsgData &inMsg)
{
	return inMsg.keyCode == kKey_Escape || (inMsg.keyChar == '.' && (inMsg.mods & kMod_Command));
}

// Escape belongs to the cancel button: a focused OK button passes it on, so the container gives it to cancel.
inline bool IsCancelView(const CView &inView)
{
	CContainerView *container = dynamic_cast<CContainerView *>(inView.mHandler);
	return container && container->mCancelView == &inView;
}

template <class TButton> void StartFlash(TButton &ioButton)
{
	if (ioButton.mIsFlashHilited) return;
	UTimer::Dispose(ioButton.mFlashTimer);	// a flash that a press cancelled
	ioButton.mFlashTimer = nullptr;
	ioButton.mFlashTimer = UTimer::StartNew(TButton::TimerHandler, &ioButton, kButtonFlashTime, 0);
	ioButton.mIsFlashHilited = 1;
	if (!ioButton.mIsHilited) ioButton.Refresh();
}

// Return and Enter flash the button, and so does the cancel key when it is the cancel button; true when taken.
template <class TButton> bool FlashOnKey(TButton &ioButton, const SKeyMsgData &inMsg)
{
	if (!ioButton.mIsEnabled || !IsActiveState(ioButton.mState)) return false;
	bool isCancel = IsCancelKey(inMsg);
	if (inMsg.keyCode != kKey_Return && inMsg.keyCode != kKey_Enter && !isCancel) return false;
	if (isCancel && !IsCancelView(ioButton)) return false;
	if (!ioButton.mFlashTimer) {
		ioButton.mIsAltHit = (inMsg.mods & kMod_Alt) != 0;
		ioButton.Flash();
	}
	return true;
}

// The flash's timer: the look goes back and the hit is sent (2 with Alt), unless a press cancelled the flash.
template <class TButton> void EndFlash(TButton &ioButton, TTimer inTimer)
{
	if (!inTimer || inTimer != ioButton.mFlashTimer) return;
	ioButton.mFlashTimer = nullptr;
	UTimer::Dispose(inTimer);
	if (!ioButton.mIsFlashHilited) return;
	ioButton.mIsFlashHilited = 0;
	ioButton.Refresh();
	ioButton.Hit(ioButton.mIsAltHit ? 2 : 1, 1);
}

}
