#include "UProgressBar.h"
#include "UUserInterface_W.h"

namespace {

// A finished bar is full, except that nothing done of nothing shows empty. Sizes of a transfer pass 32 bits once
// multiplied by the width: the share is worked out exactly in 64.
s32 FilledWidth(const SProgressBarInfo &inInfo, s32 inWidth)
{
	if (inWidth <= 0) return 0;
	if (inInfo.val < inInfo.max) return (s32)((u64)inInfo.val * (u64)inWidth / inInfo.max);
	return inInfo.val ? inWidth : 0;
}

}

void UProgressBar::Draw(TImage inImage, const SRect &inRect, const SProgressBarInfo &inInfo)
{
	HDC dc = _ImageToDC(inImage);
	StClipToRect clip(dc, inRect);
	s32 l = inRect.left, t = inRect.top, r = inRect.right, b = inRect.bottom;
	_UIDrawRun(dc, _3DSHADOW_PEN, l + 1, t, r - 2, t);
	_UIDrawRun(dc, _3DSHADOW_PEN, l, t, l, b - 2);
	_UIDrawRun(dc, _3DHILIGHT_PEN, l, b - 1, r - 2, b - 1);
	_UIDrawRun(dc, _3DHILIGHT_PEN, r - 1, t, r - 1, b - 1);
	_UIFrameRect(dc, _3DFACE_BRUSH, _UIInset(inRect, 1));
	s32 split = l + 2 + FilledWidth(inInfo, inRect.GetWidth() - 4);
	_UIFillRect(dc, _ACTIVECAPTION_BRUSH, SRect(l + 2, t + 2, split, b - 2));
	_UIFillRect(dc, _3DFACE_BRUSH, SRect(split, t + 2, r - 2, b - 2));
}
