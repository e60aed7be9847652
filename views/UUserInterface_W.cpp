/*
 * Draws the standard three-dimensional frames with GDI. Small helpers paint inclusive pixel runs,
 * frames and fills. They use either system pens and brushes or pens and brushes made from a given
 * colour. The public box routines combine these helpers, with frame drawing clipped to the box's
 * rectangle. Pens and brushes made here are deleted by StGdiObject when the drawing returns.
 */
#include "UUserInterface_W.h"
#include "UGraphics.h"
#include "UUserInterface.h"
#include <algorithm>

namespace {

// Shading from a given colour moves each channel this far, stopping at 0 and 255.
const u32 kShadeStep = 51;
// An etched box narrower than this has no room for its title; the title keeps this far from each side.
const s32 kEtchedTitleMinWidth = 55;
const s32 kEtchedTitleInset = 16;

// A pen or brush made for one drawing, deleted at scope exit.
template <class T> class StGdiObject {
public:
	// Owns the handle and cannot be copied, so it is deleted exactly once. A null handle from a
	// failed creation is never deleted.
	explicit StGdiObject(T inObject) : mObject(inObject) {}
	~StGdiObject() { if (mObject) ::DeleteObject(mObject); }
	StGdiObject(const StGdiObject &) = delete;
	StGdiObject &operator=(const StGdiObject &) = delete;
	operator T() const { return mObject; }
private:
	T mObject;
};

u8 Darker(u16 inComponent)
{
	// Only the top 8 bits of each 16-bit channel are shaded. Example: 0x8000 gives 128, darkened
	// to 77, which Shaded returns as 0x4D00.
	u32 c = inComponent >> 8;
	return (u8)(c >= kShadeStep ? c - kShadeStep : 0);
}

u8 Lighter(u16 inComponent)
{
	u32 c = inComponent >> 8;
	// Tests headroom as 255 - c so the sum never passes 255. Example: 220 has 35 left, less than
	// 51, so it clamps to 255.
	return (u8)(255 - c >= kShadeStep ? c + kShadeStep : 255);
}

SColor Shaded(const SColor &inColor, u8 (*inShade)(u16))
{
	return SColor{ (u16)(inShade(inColor.red) << 8), (u16)(inShade(inColor.green) << 8),
		(u16)(inShade(inColor.blue) << 8) };
}

// Neither this nor DrawLowerRight reaches the bottom-left or top-right corner pixel. With a
// colour, DrawShadedBox sets those two pixels in the base colour; otherwise they keep what was
// there.
void DrawUpperLeft(HDC inDC, HPEN inPen, const SRect &inRect)
{
	_UIDrawRun(inDC, inPen, inRect.left + 1, inRect.top, inRect.right - 2, inRect.top);
	_UIDrawRun(inDC, inPen, inRect.left, inRect.top, inRect.left, inRect.bottom - 2);
}

void DrawLowerRight(HDC inDC, HPEN inPen, const SRect &inRect)
{
	_UIDrawRun(inDC, inPen, inRect.left + 1, inRect.bottom - 1, inRect.right - 2, inRect.bottom - 1);
	_UIDrawRun(inDC, inPen, inRect.right - 1, inRect.top + 1, inRect.right - 1, inRect.bottom - 1);
}

void DrawFocusRing(HDC inDC, const SRect &inRect)
{
	s32 l = inRect.left, t = inRect.top, r = inRect.right, b = inRect.bottom;
	// The four corner pixels are left out, which rounds the ring.
	_UIDrawRun(inDC, _ACTIVECAPTION_PEN, l, t + 1, l, b - 2);
	_UIDrawRun(inDC, _ACTIVECAPTION_PEN, l + 1, t, r - 2, t);
	_UIDrawRun(inDC, _ACTIVECAPTION_PEN, r - 1, t + 1, r - 1, b - 2);
	_UIDrawRun(inDC, _ACTIVECAPTION_PEN, l + 1, b - 1, r - 2, b - 1);
}

void FillWithColor(TImage inImage, const SRect &inRect, const SColor &inColor)
{
	HDC dc = _ImageToDC(inImage);
	StGdiObject<HBRUSH> brush(::CreateSolidBrush(_ColorToDevice(dc, inColor)));
	_UIFillRect(dc, brush, inRect);
}

// Sunken: dark upper-left and light lower-right; raised the other way round.
void DrawShadedBox(TImage inImage, const SRect &inRect, const SColor *inColor, bool inSunken)
{
	HDC dc = _ImageToDC(inImage);
	StClipToRect clip(dc, inRect);
	if (!inColor) {
		DrawUpperLeft(dc, inSunken ? _3DSHADOW_PEN : _3DHILIGHT_PEN, inRect);
		DrawLowerRight(dc, inSunken ? _3DHILIGHT_PEN : _3DSHADOW_PEN, inRect);
		return;
	}
	// Two pens one step darker and one step lighter in each channel, deleted when the function
	// returns.
	StGdiObject<HPEN> dark(::CreatePen(PS_SOLID, 1, _ColorToDevice(dc, Shaded(*inColor, Darker))));
	StGdiObject<HPEN> light(::CreatePen(PS_SOLID, 1, _ColorToDevice(dc, Shaded(*inColor, Lighter))));
	DrawUpperLeft(dc, inSunken ? dark : light, inRect);
	DrawLowerRight(dc, inSunken ? light : dark, inRect);
	COLORREF color = _ColorToDevice(dc, *inColor);
	::SetPixelV(dc, inRect.left, inRect.bottom - 1, color);
	::SetPixelV(dc, inRect.right - 1, inRect.top, color);
	// The fill sits one pixel inside the shaded edges.
	FillWithColor(inImage, SRect(inRect.left + 1, inRect.top + 1, inRect.right - 1, inRect.bottom - 1), *inColor);
}

void DrawPlainEtchedBox(HDC inDC, const SRect &inRect)
{
	StClipToRect clip(inDC, inRect);
	s32 l = inRect.left, t = inRect.top, r = inRect.right, b = inRect.bottom;
	// The shadow frame stops one pixel short at right and bottom. The highlight lines then take
	// the outer right and bottom edge and the inner top-left, which gives the two-tone groove.
	_UIFrameRect(inDC, _3DSHADOW_BRUSH, SRect(l, t, r - 1, b - 1));
	_UIDrawRun(inDC, _3DHILIGHT_PEN, l + 1, t + 1, r - 3, t + 1);
	_UIDrawRun(inDC, _3DHILIGHT_PEN, l + 1, t + 1, l + 1, b - 3);
	_UIDrawRun(inDC, _3DHILIGHT_PEN, l, b - 1, r - 1, b - 1);
	_UIDrawRun(inDC, _3DHILIGHT_PEN, r - 1, t, r - 1, b - 2);
}

// The frame's top row runs at mid-ascent and leaves a gap for the title of width inTitleWidth.
void DrawTitledEtchedFrame(HDC inDC, const SRect &inRect, s32 inAscent, s32 inTitleWidth)
{
	StClipToRect clip(inDC, inRect);
	s32 l = inRect.left, r = inRect.right, b = inRect.bottom;
	// Example: top 10 with ascent 12 puts the top row at 15. The gap runs from l + 12 to l + width
	// + 19, leaving 4 pixels on each side of the title at l + 16.
	s32 t = inRect.top + inAscent / 2 - 1, gapEnd = l + inTitleWidth + 20;
	_UIDrawRun(inDC, _3DSHADOW_PEN, l, t, l, b - 3);
	_UIDrawRun(inDC, _3DSHADOW_PEN, l, b - 2, r - 2, b - 2);
	_UIDrawRun(inDC, _3DSHADOW_PEN, r - 2, t, r - 2, b - 3);
	_UIDrawRun(inDC, _3DSHADOW_PEN, l, t, l + 11, t);
	_UIDrawRun(inDC, _3DSHADOW_PEN, gapEnd, t, r - 3, t);
	_UIDrawRun(inDC, _3DHILIGHT_PEN, l + 1, t + 1, l + 1, b - 3);
	_UIDrawRun(inDC, _3DHILIGHT_PEN, l, b - 1, r - 1, b - 1);
	_UIDrawRun(inDC, _3DHILIGHT_PEN, r - 1, t, r - 1, b - 2);
	_UIDrawRun(inDC, _3DHILIGHT_PEN, l + 2, t + 1, l + 11, t + 1);
	_UIDrawRun(inDC, _3DHILIGHT_PEN, gapEnd, t + 1, r - 3, t + 1);
}

void DrawTitledEtchedBox(TImage inImage, const SRect &inRect, const void *inTitle, u32 inTitleLength)
{
	HDC dc = _ImageToDC(inImage);
	TEXTMETRICA tm;
	// If the metrics call fails, the ascent is 0 and the title gets a rectangle of no height.
	s32 ascent = ::GetTextMetricsA(dc, &tm) ? (s32)tm.tmAscent : 0;
	// Caps the title so it stays 16 pixels from each side. DrawEtchedBox only comes here for
	// widths of 55 or more, so the cap is at least 23 and never wraps.
	s32 width = (s32)std::min<u32>(UGraphics::GetTextWidth(inImage, inTitle, inTitleLength),
		(u32)(inRect.GetWidth() - 2 * kEtchedTitleInset));
	DrawTitledEtchedFrame(dc, inRect, ascent, width);
	SColor text;
	UUserInterface::GetSysColor(6, text);
	// Swaps in the title's text colour and puts the old one back afterwards, so later text drawn
	// on the image is unaffected.
	COLORREF oldColor = ::SetTextColor(dc, _ColorToDevice(dc, text));
	s32 left = inRect.left + kEtchedTitleInset;
	_DrawTruncTextUnmapped(inImage, SRect(left, inRect.top, left + width, inRect.top + ascent), inTitle,
		inTitleLength, align_CenterHoriz);
	::SetTextColor(dc, oldColor);
}

}

void _UIDrawRun(HDC inDC, HPEN inPen, s32 inX0, s32 inY0, s32 inX1, s32 inY1)
{
	// A reversed run draws nothing. Example: in a box 2 pixels wide, r - 2 lies before l + 1, so
	// that edge simply vanishes.
	if (inX1 < inX0 || inY1 < inY0) return;
	// Selects the previous pen back afterwards, leaving the DC's pen as it was.
	HGDIOBJ old = ::SelectObject(inDC, inPen);
	::MoveToEx(inDC, inX0, inY0, nullptr);
	// The system leaves out a line's end point: end one pixel further on.
	if (inY0 == inY1) ::LineTo(inDC, inX1 + 1, inY1);
	else ::LineTo(inDC, inX1, inY1 + 1);
	::SelectObject(inDC, old);
}

// As with the GDI calls these wrap, right and bottom are exclusive.
void _UIFrameRect(HDC inDC, HBRUSH inBrush, const SRect &inRect)
{
	RECT r = { inRect.left, inRect.top, inRect.right, inRect.bottom };
	::FrameRect(inDC, &r, inBrush);
}

void _UIFillRect(HDC inDC, HBRUSH inBrush, const SRect &inRect)
{
	RECT r = { inRect.left, inRect.top, inRect.right, inRect.bottom };
	::FillRect(inDC, &r, inBrush);
}

SRect _UIInset(const SRect &inRect, s32 inBy)
{
	return SRect(inRect.left + inBy, inRect.top + inBy, inRect.right - inBy, inRect.bottom - inBy);
}

void UUserInterface::DrawStandardBox(TImage inImage, const SRect &inRect, const SColor *inFill, bool inDisabled,
	bool inFocusRoom, bool inFocused)
{
	HDC dc = _ImageToDC(inImage);
	StClipToRect clip(dc, inRect);
	SRect box = inRect;
	// The focus ring appears only when room is reserved, the field is focused and it is not
	// disabled. The ring and a second caption-coloured frame then replace the sunken edges.
	if (inFocusRoom && inFocused && !inDisabled) {
		DrawFocusRing(dc, box);
		box = _UIInset(box, 1);
		_UIFrameRect(dc, _ACTIVECAPTION_BRUSH, box);
	} else {
		// An unfocused field leaves the reserved outer pixel undrawn, so its inner frame and fill
		// stay put whether or not it has focus.
		if (inFocusRoom) box = _UIInset(box, 1);
		DrawUpperLeft(dc, _3DSHADOW_PEN, box);
		DrawLowerRight(dc, _3DHILIGHT_PEN, box);
	}
	// Example: a 100-wide field with focus room gets its dark inner frame at inset 2 and a fill 94
	// pixels wide at inset 3.
	box = _UIInset(box, 1);
	_UIFrameRect(dc, _3DDKSHADOW_BRUSH, box);
	if (inFill) FillWithColor(inImage, _UIInset(box, 1), *inFill);
}

void UUserInterface::DrawEtchedBox(TImage inImage, const SRect &inRect, const void *inTitle, u32 inTitleLength)
{
	// With no title, or in a box narrower than 55 pixels, the frame is drawn plain with no gap in
	// its top row.
	if (inTitle && inTitleLength && inRect.GetWidth() >= kEtchedTitleMinWidth)
		DrawTitledEtchedBox(inImage, inRect, inTitle, inTitleLength);
	else
		DrawPlainEtchedBox(_ImageToDC(inImage), inRect);
}

void UUserInterface::DrawSunkenBox(TImage inImage, const SRect &inRect, const SColor *inColor)
{
	DrawShadedBox(inImage, inRect, inColor, true);
}

void UUserInterface::DrawRaisedBox(TImage inImage, const SRect &inRect, const SColor *inColor)
{
	DrawShadedBox(inImage, inRect, inColor, false);
}

void UUserInterface::DrawBarBox(TImage inImage, const SRect &inRect)
{
	HDC dc = _ImageToDC(inImage);
	StClipToRect clip(dc, inRect);
	s32 l = inRect.left, t = inRect.top, r = inRect.right, b = inRect.bottom;
	// An outer raised edge, with a sunken edge 3 pixels inside it.
	_UIDrawRun(dc, _3DHILIGHT_PEN, l, t, r - 2, t);
	_UIDrawRun(dc, _3DHILIGHT_PEN, l, t, l, b - 2);
	_UIDrawRun(dc, _3DHILIGHT_PEN, l + 4, b - 4, r - 4, b - 4);
	_UIDrawRun(dc, _3DHILIGHT_PEN, r - 4, t + 4, r - 4, b - 5);
	_UIDrawRun(dc, _3DSHADOW_PEN, l + 3, t + 3, r - 5, t + 3);
	_UIDrawRun(dc, _3DSHADOW_PEN, l + 3, t + 4, l + 3, b - 5);
	_UIDrawRun(dc, _3DSHADOW_PEN, l + 1, b - 1, r - 1, b - 1);
	_UIDrawRun(dc, _3DSHADOW_PEN, r - 1, t + 1, r - 1, b - 2);
}

void UUserInterface::GetHighlightColor(SColor *outBackground, SColor *outText)
{
	if (outBackground) GetSysColor(8, *outBackground);
	if (outText) GetSysColor(9, *outText);
}

bool UUserInterface::GetSysColor(u32 inKind, SColor &outColor)
{
	return UGraphics::GetSysColor(inKind, outColor);
}
