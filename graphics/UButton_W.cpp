/*
 * Draws push buttons with Windows GDI on the device context of an image. Each UButton entry point
 * picks a helper by the default flag and the button state. The helper draws a face, then an
 * optional focus rectangle, then the title in a system colour. Titles are single-line, unclipped,
 * with no prefix processing and a transparent background. Disabled titles are drawn embossed.
 */
#include "UButton.h"
#include "UButton_W.h"
#include <algorithm>
#include <climits>

namespace {

const UINT kCentredTitle = DT_CENTER | DT_VCENTER;

void DrawPushFace(HDC inDC, const SRect &inRect, bool inPressed)
{
	RECT r = _ToRECT(inRect);
	::DrawFrameControl(inDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (inPressed ? DFCS_PUSHED : 0));
}

void DrawFocusInset(HDC inDC, const SRect &inRect)
{
	// Inset 3 at top-left and 4 at bottom-right: a rectangle of 0,0,80,24 gives 3,3,76,20.
	_DrawFocusRect(inDC, SRect(inRect.left + 3, inRect.top + 3, inRect.right - 4, inRect.bottom - 4));
}

}

void _DrawControlTitle(HDC inDC, const SRect &inRect, const void *inTitle, u32 inLength, UINT inFormat,
	int inSysColor)
{
	// Without a title nothing is drawn and the device context is left as it is.
	if (!_HasTitle(inTitle, inLength)) return;
	RECT r = _ToRECT(inRect);
	// The previous text colour and background mode are restored after drawing. The length is
	// clamped to INT_MAX because DrawTextA takes an int count.
	COLORREF oldColor = ::SetTextColor(inDC, ::GetSysColor(inSysColor));
	int oldMode = ::SetBkMode(inDC, TRANSPARENT);
	::DrawTextA(inDC, (const char *)inTitle, (int)std::min<u32>(inLength, INT_MAX), &r,
		inFormat | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
	::SetBkMode(inDC, oldMode);
	::SetTextColor(inDC, oldColor);
}

void _DrawEmbossedTitle(HDC inDC, const SRect &inRect, const void *inTitle, u32 inLength, UINT inFormat)
{
	// The highlight copy is drawn first, offset by _MovedByOne, and the shadow copy over it, so
	// only the highlight's edge shows.
	_DrawControlTitle(inDC, _MovedByOne(inRect), inTitle, inLength, inFormat, COLOR_BTNHIGHLIGHT);
	_DrawControlTitle(inDC, inRect, inTitle, inLength, inFormat, COLOR_BTNSHADOW);
}

void _DrawCorner(HDC inDC, HPEN inPen, POINT inFrom, POINT inCorner, POINT inTo)
{
	StSelectObject pen(inDC, inPen);
	::MoveToEx(inDC, inFrom.x, inFrom.y, nullptr);
	::LineTo(inDC, inCorner.x, inCorner.y);
	::LineTo(inDC, inTo.x, inTo.y);
}

void _DrawFocusRect(HDC inDC, const SRect &inRect)
{
	RECT r = _ToRECT(inRect);
	::DrawFocusRect(inDC, &r);
}

void _DrawButton(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength, bool inEnabled,
	bool inFocused)
{
	HDC dc = _ImageToDC(inImage);
	DrawPushFace(dc, inRect, false);
	// A disabled button never shows focus, even when inFocused is set.
	if (inEnabled && inFocused) DrawFocusInset(dc, inRect);
	if (inEnabled) _DrawControlTitle(dc, inRect, inTitle, inLength, kCentredTitle, COLOR_BTNTEXT);
	else _DrawEmbossedTitle(dc, inRect, inTitle, inLength, kCentredTitle);
}

void _DrawButtonHilited(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength, bool inFocused)
{
	HDC dc = _ImageToDC(inImage);
	DrawPushFace(dc, inRect, true);
	if (inFocused) DrawFocusInset(dc, inRect);
	// The title is offset by one pixel so the pressed face looks pushed in.
	_DrawControlTitle(dc, _MovedByOne(inRect), inTitle, inLength, kCentredTitle, COLOR_BTNTEXT);
}

void _DrawButtonDefault(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength, bool inFocused)
{
	HDC dc = _ImageToDC(inImage);
	s32 l = inRect.left, t = inRect.top, r = inRect.right, b = inRect.bottom;
	// The default look is drawn by hand: the face fill inset 2 and 3 pixels, a dark outer frame,
	// then three bevel strokes.
	RECT face = { l + 2, t + 2, r - 3, b - 3 };
	::FillRect(dc, &face, _3DFACE_BRUSH);
	RECT frame = _ToRECT(inRect);
	::FrameRect(dc, &frame, _3DDKSHADOW_BRUSH);
	// The light stroke runs along the top and left edges, and the shadow and dark-shadow strokes
	// run along the bottom and right at 3 and 2 pixels in.
	_DrawCorner(dc, _3DHILIGHT_PEN, { r - 2, t + 1 }, { l + 1, t + 1 }, { l + 1, b - 1 });
	_DrawCorner(dc, _3DSHADOW_PEN, { l + 2, b - 3 }, { r - 3, b - 3 }, { r - 3, t + 1 });
	_DrawCorner(dc, _3DDKSHADOW_PEN, { l + 1, b - 2 }, { r - 2, b - 2 }, { r - 2, t });
	if (inFocused) DrawFocusInset(dc, inRect);
	_DrawControlTitle(dc, inRect, inTitle, inLength, kCentredTitle, COLOR_BTNTEXT);
}

void UButton::Draw(TImage inImage, const SRect &inRect, const SButtonInfo &inInfo)
{
	// Draw always passes unfocused. buttonFlag_LowColor is not read anywhere in these drawers.
	if (inInfo.flags & buttonFlag_Default) _DrawButtonDefault(inImage, inRect, inInfo.title, inInfo.titleLength, false);
	else _DrawButton(inImage, inRect, inInfo.title, inInfo.titleLength, true, false);
}

void UButton::DrawFocused(TImage inImage, const SRect &inRect, const SButtonInfo &inInfo)
{
	if (inInfo.flags & buttonFlag_Default) _DrawButtonDefault(inImage, inRect, inInfo.title, inInfo.titleLength, true);
	else _DrawButton(inImage, inRect, inInfo.title, inInfo.titleLength, true, true);
}

void UButton::DrawHilited(TImage inImage, const SRect &inRect, const SButtonInfo &inInfo)
{
	// The hilited look always shows the focus inset and ignores the default flag.
	_DrawButtonHilited(inImage, inRect, inInfo.title, inInfo.titleLength, true);
}

void UButton::DrawDisabled(TImage inImage, const SRect &inRect, const SButtonInfo &inInfo)
{
	// The default flag is ignored, so a disabled default button looks like a disabled plain one.
	_DrawButton(inImage, inRect, inInfo.title, inInfo.titleLength, false, false);
}
