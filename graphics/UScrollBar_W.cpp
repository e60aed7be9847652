/*
 * Draws scroll bars with the system's 3D pens and brushes over the parts _SBGetParts computes:
 * tracks first as halftone rectangles, then the arrow buttons, then the thumb as a raised face. A
 * bar too short for its parts is drawn as one raised face. The disabled form draws the tracks as
 * one unpressed area, draws the arrows with the dimmer pen, and draws no thumb.
 */
#include "UScrollBar.h"
#include "UButton_W.h"

namespace {

enum class EArrow { up, down, left, right };

void DrawRaisedFace(HDC inDC, const SRect &inRect)
{
	RECT frame = _ToRECT(inRect);
	::FrameRect(inDC, &frame, _3DDKSHADOW_BRUSH);
	s32 l = inRect.left + 1, t = inRect.top + 1, r = inRect.right - 1, b = inRect.bottom - 1;
	// Inside the dark frame, a highlight runs along the top and left edges and a shadow along the
	// bottom and right.
	_DrawCorner(inDC, _3DHILIGHT_PEN, { r - 2, t }, { l, t }, { l, b - 1 });
	_DrawCorner(inDC, _3DSHADOW_PEN, { l + 1, b - 1 }, { r - 1, b - 1 }, { r - 1, t });
	// The two corner pixels where highlight and shadow meet are set back to the face colour.
	COLORREF face = ::GetSysColor(COLOR_BTNFACE);
	::SetPixel(inDC, l, b - 1, face);
	::SetPixel(inDC, r - 1, t, face);
	// The fill starts inside both the frame and the bevel lines.
	RECT inside = { l + 1, t + 1, r - 1, b - 1 };
	::FillRect(inDC, &inside, _3DFACE_BRUSH);
}

void DrawPressedFace(HDC inDC, const SRect &inRect)
{
	RECT frame = _ToRECT(inRect);
	::FrameRect(inDC, &frame, _3DDKSHADOW_BRUSH);
	RECT inside = { inRect.left + 1, inRect.top + 1, inRect.right - 1, inRect.bottom - 1 };
	::FillRect(inDC, &inside, _3DSHADOW_BRUSH);
}

// The halftone's two colours are the context's text and background colours.
void DrawTrack(HDC inDC, const SRect &inRect, bool inPressed)
{
	// A pressed track uses black on the shadow colour, any other white on the scroll-bar colour;
	// both colours are restored afterwards.
	COLORREF oldText = ::SetTextColor(inDC, inPressed ? RGB(0, 0, 0) : RGB(255, 255, 255));
	COLORREF oldBack = ::SetBkColor(inDC, ::GetSysColor(inPressed ? COLOR_BTNSHADOW : COLOR_SCROLLBAR));
	{
		StSelectObject pen(inDC, _3DDKSHADOW_PEN), brush(inDC, _HALFTONE_BRUSH);
		::Rectangle(inDC, inRect.left, inRect.top, inRect.right, inRect.bottom);
	}
	::SetBkColor(inDC, oldBack);
	::SetTextColor(inDC, oldText);
}

void DrawLine(HDC inDC, s32 inX, s32 inY, s32 inLength, bool inAcross)
{
	::MoveToEx(inDC, inX, inY, nullptr);
	// LineTo stops short of its end point, so exactly inLength pixels are drawn.
	if (inAcross) ::LineTo(inDC, inX + inLength, inY);
	else ::LineTo(inDC, inX, inY + inLength);
}

// A solid triangle of four lines, centred in the part.
void DrawArrow(HDC inDC, const SRect &inRect, EArrow inArrow, bool inEnabled)
{
	StSelectObject pen(inDC, inEnabled ? _3DDKSHADOW_PEN : _3DSHADOW_PEN);
	s32 w = inRect.right - inRect.left, h = inRect.bottom - inRect.top;
	bool across = inArrow == EArrow::up || inArrow == EArrow::down;
	// Centring treats the arrow as 7 by 4 for up and down and 4 by 7 for left and right. Example:
	// in a 16 by 16 part an up arrow starts at left + 4, top + 6.
	s32 x0 = inRect.left + (w - (across ? 7 : 4)) / 2, y0 = inRect.top + (h - (across ? 4 : 7)) / 2;
	for (s32 i = 0; i < 4; i++) {
		switch (inArrow) {
			// Four rows or columns, from an 8-pixel base to a 2-pixel tip on the side the arrow
			// points to.
			case EArrow::up: DrawLine(inDC, x0 + 3 - i, y0 + i, 2 + 2 * i, true); break;
			case EArrow::down: DrawLine(inDC, x0 + i, y0 + i, 8 - 2 * i, true); break;
			case EArrow::left: DrawLine(inDC, x0 + 3 - i, y0 + i, 8 - 2 * i, false); break;
			case EArrow::right: DrawLine(inDC, x0 + i, y0 + i, 8 - 2 * i, false); break;
		}
	}
}

void DrawArrowPart(HDC inDC, const SRect &inRect, EArrow inArrow, bool inPressed, bool inEnabled)
{
	// Inner arrows are empty on short bars and are skipped here.
	if (inRect.IsEmpty()) return;
	if (inPressed) DrawPressedFace(inDC, inRect);
	else DrawRaisedFace(inDC, inRect);
	DrawArrow(inDC, inRect, inArrow, inEnabled);
}

// Parts 1 to 4 with their arrows: toward the start for 1 and 3, toward the end for 2 and 4.
void DrawArrowParts(HDC inDC, const SRect &inRect, const SRect inParts[], u32 inPressedPart, bool inEnabled)
{
	bool vertical = _SBIsVertical(inRect);
	EArrow back = vertical ? EArrow::up : EArrow::left, forward = vertical ? EArrow::down : EArrow::right;
	for (u32 part = scrollPart_FirstArrow; part <= scrollPart_InnerDown; part++) {
		EArrow arrow = part == scrollPart_FirstArrow || part == scrollPart_InnerUp ? back : forward;
		DrawArrowPart(inDC, inParts[part - 1], arrow, inPressedPart == part, inEnabled);
	}
}

// A bar too short for its parts is one raised face.
bool GetPartsOrDrawFace(HDC inDC, const SRect &inRect, const SScrollBarInfo &inInfo, SRect outParts[])
{
	// outParts must hold all seven parts.
	_SBGetParts(inRect, inInfo, outParts);
	if (!outParts[scrollPart_FirstArrow - 1].IsEmpty()) return true;
	DrawRaisedFace(inDC, inRect);
	return false;
}

}

void UScrollBar::Draw(TImage inImage, const SRect &inRect, const SScrollBarInfo &inInfo, u32 inPressedPart)
{
	HDC dc = _ImageToDC(inImage);
	SRect parts[kScrollBarPartCount];
	if (!GetPartsOrDrawFace(dc, inRect, inInfo, parts)) return;
	// Tracks come first, so the arrows and thumb drawn after them cover their one-pixel overlaps.
	for (u32 part = scrollPart_TrackBefore; part <= scrollPart_TrackAfter; part++)
		if (!parts[part - 1].IsEmpty()) DrawTrack(dc, parts[part - 1], inPressedPart == part);
	DrawArrowParts(dc, inRect, parts, inPressedPart, true);
	if (!parts[scrollPart_Thumb - 1].IsEmpty()) DrawRaisedFace(dc, parts[scrollPart_Thumb - 1]);
}

void UScrollBar::DrawDisabled(TImage inImage, const SRect &inRect, const SScrollBarInfo &inInfo)
{
	HDC dc = _ImageToDC(inImage);
	SRect parts[kScrollBarPartCount];
	if (!GetPartsOrDrawFace(dc, inRect, inInfo, parts)) return;
	SRect track = parts[scrollPart_TrackBefore - 1];
	// The two track parts are combined and drawn once, with no thumb over them.
	track |= parts[scrollPart_TrackAfter - 1];
	if (!track.IsEmpty()) DrawTrack(dc, track, false);
	// Pressed part 0 leaves every arrow raised, and false selects the dimmer pen.
	DrawArrowParts(dc, inRect, parts, 0, false);
}
