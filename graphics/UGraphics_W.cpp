/*
 * Keeps an image's GDI drawing state (origin, clip, pen, brush, ink colour and raster mode) and
 * does its basic line, rectangle, region and pixel drawing. UGraphics::Init runs once and creates
 * the shared pens and brushes, a palette, and a dummy image over a display information context.
 * Pen and brush changes go through _ReplaceImageObject, which deletes the displaced object unless
 * it is a null stock object or is held by a StDrawState on the image's savedStates chain.
 * StDrawState scopes therefore nest, and each one reselects its saved objects on destruction.
 * Callers see clip regions in origin-relative coordinates; they are shifted by the viewport origin
 * when selected into the device.
 */
#include "UGraphics_W.h"
#include "UError.h"
#include "UFontDesc.h"
#include "UMemory.h"
#include <algorithm>

HBRUSH _NULL_BRUSH, _3DFACE_BRUSH, _3DSHADOW_BRUSH, _3DDKSHADOW_BRUSH, _ACTIVECAPTION_BRUSH, _HALFTONE_BRUSH;
HPEN _NULL_PEN, _3DHILIGHT_PEN, _3DSHADOW_PEN, _3DDKSHADOW_PEN, _ACTIVECAPTION_PEN;
HPALETTE _MAC_PALETTE;
// A clip whose box equals this rectangle means no clipping; SetClip and GetClip convert in both
// directions.
const SRect _kWideOpenRect(-32768, -32768, 32767, 32767);

namespace {

// Non-null once Init has run, and serves as the guard that makes Init return early afterwards.
TImageObj *gDummyImage = nullptr;

// The 6x6x6 cube without black, the four ten-step ramps, then black.
void BuildStandardTable(u32 *outTable)
{
	// Fills exactly 256 entries: 215 cube colours (216 minus the skipped index 5,5,5), then 40
	// ramp entries, then the final zero. Each entry packs red in the low byte, then green, then
	// blue, in COLORREF order.
	static const u8 kCube[6] = { 0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00 };
	static const u8 kRamp[10] = { 0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11 };
	u32 n = 0;
	for (int r = 0; r < 6; r++)
		for (int g = 0; g < 6; g++)
			for (int b = 0; b < 6; b++)
				if (r != 5 || g != 5 || b != 5) outTable[n++] = kCube[r] | (kCube[g] << 8) | (kCube[b] << 16);
	for (int ramp = 0; ramp < 4; ramp++)
		for (u8 level : kRamp) {
			// Ramp 0 is red only, 1 is green only, 2 is blue only, and 3 sets all three channels
			// equal.
			u32 red = ramp == 0 || ramp == 3 ? level : 0;
			u32 green = ramp == 1 || ramp == 3 ? level : 0;
			u32 blue = ramp == 2 || ramp == 3 ? level : 0;
			outTable[n++] = red | (green << 8) | (blue << 16);
		}
	outTable[n++] = 0;
}

HPALETTE NewMacPalette(HDC inDisplay)
{
	u32 table[256];
	u32 count = 0;
	PALETTEENTRY sys[20];
	// Up to 20 system entries are placed first. They are then merged with the standard table into
	// a capacity of 256, and the returned count sizes the palette.
	UINT got = ::GetSystemPaletteEntries(inDisplay, 0, 20, sys);
	for (UINT i = 0; i < got && i < 20; i++)
		table[count++] = sys[i].peRed | (sys[i].peGreen << 8) | (sys[i].peBlue << 16);
	u32 standard[256];
	BuildStandardTable(standard);
	count = UGraphics::MergeColorTable(table, count, 256, standard, 256);
	// A LOGPALETTE with room for 256 entries. 0x300 is the version GDI expects.
	struct { WORD version, count; PALETTEENTRY entries[256]; } pal;
	pal.version = 0x300;
	pal.count = (WORD)count;
	for (u32 i = 0; i < count; i++)
		pal.entries[i] = { (BYTE)table[i], (BYTE)(table[i] >> 8), (BYTE)(table[i] >> 16), 0 };
	return ::CreatePalette((LOGPALETTE *)&pal);
}

HBRUSH NewHalftoneBrush()
{
	static const WORD kRows[8] = { 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA };
	// A 1-bit 8x8 bitmap. Each row is a WORD because monochrome bitmap rows are padded to 16 bits.
	HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, kRows);
	HBRUSH brush = ::CreatePatternBrush(bits);
	::DeleteObject(bits);
	return brush;
}

bool IsKept(const TImageObj *inImage, HGDIOBJ inObject)
{
	// Walks from the innermost saved state outward, so an object saved by any enclosing scope
	// counts as kept.
	for (const SDrawState *s = inImage->savedStates; s; s = s->outer)
		if (s->font == inObject || s->pen == inObject || s->brush == inObject) return true;
	return false;
}

void DeleteUnlessShared(const TImageObj *inImage, HGDIOBJ inObject)
{
	// Null handles and the two null stock objects are never deleted.
	if (inObject && inObject != _NULL_PEN && inObject != _NULL_BRUSH && !IsKept(inImage, inObject))
		::DeleteObject(inObject);
}

void ReplacePen(TImageObj *inImage, HPEN inPen)
{
	_ReplaceImageObject(inImage, inPen);
}

void ReplaceBrush(TImageObj *inImage, HBRUSH inBrush)
{
	_ReplaceImageObject(inImage, inBrush);
	// The brush is also recorded as the ink brush used by FillRect, FrameRect and DrawRegion.
	inImage->inkBrush = inBrush;
}

// Selects the saved object again when another took its place, and deletes that one.
void PutBack(TImageObj *inImage, UINT inKind, void *inSaved)
{
	HGDIOBJ current = ::GetCurrentObject(inImage->dc, inKind);
	// A null saved handle, or a selection the scope never changed, leaves the context as it is.
	if (!inSaved || current == inSaved) return;
	::SelectObject(inImage->dc, (HGDIOBJ)inSaved);
	// The displaced object is deleted only after reselecting, because GDI will not delete an
	// object that is still selected.
	DeleteUnlessShared(inImage, current);
}

// The clip in device coordinates, as a new region; null when there is none.
HRGN GetDeviceClip(HDC inDC)
{
	HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
	// GetClipRgn returns 1 when a clip exists, 0 when none does and -1 on error. The latter two
	// delete the temporary region; a returned region belongs to the caller.
	if (::GetClipRgn(inDC, rgn) == 1) return rgn;
	::DeleteObject(rgn);
	return nullptr;
}

void SetDeviceClipAtOrigin(HDC inDC, HRGN inLogical)
{
	// The region is shifted in place, so callers pass a copy and delete it afterwards.
	// SelectClipRgn keeps its own copy.
	POINT org;
	::GetViewportOrgEx(inDC, &org);
	::OffsetRgn(inLogical, org.x, org.y);
	::SelectClipRgn(inDC, inLogical);
}

}

void _ReplaceImageObject(TImage inImage, HGDIOBJ inObject)
{
	// SelectObject returns the object it displaced, which is the one considered for deletion. A
	// failed selection returns null, which is skipped.
	DeleteUnlessShared(inImage, ::SelectObject(inImage->dc, inObject));
}

StDrawState::StDrawState(TImage inImage)
{
	Require(inImage);
	HDC dc = inImage->dc;
	// Captures the selected font, pen and brush, the image's own fields, and the context's text
	// colour, alignment and raster mode.
	mState = SDrawState{ inImage, inImage->savedStates, ::GetCurrentObject(dc, OBJ_FONT),
		::GetCurrentObject(dc, OBJ_PEN), ::GetCurrentObject(dc, OBJ_BRUSH), inImage->inkBrush, inImage->inkColor,
		inImage->penSize, inImage->fontSize, inImage->fontEffect, (u32)::GetTextColor(dc), (u32)::GetTextAlign(dc),
		(u32)::GetROP2(dc) };
	// Linking this state at the head of the chain protects its objects from deletion. The state
	// lives inside this object, so scopes must end in the reverse order of their creation.
	inImage->savedStates = &mState;
}

// Unkept first, so that what the scope made is deleted unless an outer scope saved it.
StDrawState::~StDrawState()
{
	TImageObj *image = mState.image;
	image->savedStates = mState.outer;
	PutBack(image, OBJ_FONT, mState.font);
	PutBack(image, OBJ_PEN, mState.pen);
	PutBack(image, OBJ_BRUSH, mState.brush);
	image->inkBrush = (HBRUSH)mState.inkBrush;
	image->inkColor = mState.inkColor;
	image->penSize = mState.penSize;
	image->fontSize = mState.fontSize;
	image->fontEffect = mState.fontEffect;
	::SetTextColor(image->dc, (COLORREF)mState.textColor);
	::SetTextAlign(image->dc, mState.textAlign);
	::SetROP2(image->dc, (int)mState.inkMode);
}

size_t _AlignedImageBytes(u32 inWidth, u32 inHeight, u32 inBits)
{
	// Rows are rounded up to whole 32-bit units and counted in bytes. For example, width 10 at 24
	// bits is 240 bits, rounded to 256, giving 32 bytes per row.
	u64 row = (((u64)inWidth * inBits + 31) / 32) * 4;
	// More than 16 bytes per pixel, that is depths above 128 bits, is refused. Zero width or
	// height also returns 0.
	if (inWidth && row / inWidth > 16) return 0;
	u64 total = row * inHeight;
	if (total > kMaxImageBytes) return 0;
	return (size_t)total;
}

void _SelectMacPalette(HDC inDC)
{
	// SelectPalette returns the previous palette, or null on failure. FALSE selects the palette
	// for foreground use.
	if (!::SelectPalette(inDC, _MAC_PALETTE, FALSE)) _FailLastWinError(__FILE__, __LINE__);
	if (::RealizePalette(inDC) == GDI_ERROR) _FailLastWinError(__FILE__, __LINE__);
}

namespace {

COLORREF ColorAtDepth(HDC inDC, u32 inDepth, const SColor &inColor)
{
	// Keeps the high byte of each 16-bit channel, so a red of 0x8000 becomes 0x80. PALETTERGB
	// makes GDI match against the selected palette.
	COLORREF c = PALETTERGB(inColor.red >> 8, inColor.green >> 8, inColor.blue >> 8);
	if (inDepth == 16) c = ::GetNearestColor(inDC, c);
	return c;
}

u32 ImageDepth(TImageObj *inImage)
{
	if (!inImage->depth) inImage->depth = (u32)::GetDeviceCaps(inImage->dc, BITSPIXEL);
	return inImage->depth;
}

}

COLORREF _ColorToDevice(HDC inDC, const SColor &inColor)
{
	// Asks for the depth on every call, unlike ImageDepth, which caches it on the image.
	return ColorAtDepth(inDC, (u32)::GetDeviceCaps(inDC, BITSPIXEL), inColor);
}

HBRUSH _InkBrush(TImage inImage)
{
	return inImage->inkBrush ? inImage->inkBrush : (HBRUSH)::GetCurrentObject(inImage->dc, OBJ_BRUSH);
}

void UGraphics::Init()
{
	if (gDummyImage) return;
	// An information context over the display, used for queries. It becomes the dummy image's
	// context.
	HDC display = ::CreateICA("DISPLAY", nullptr, nullptr, nullptr);
	// Failure raises a memory error with code 101; the same code is used when the palette cannot
	// be made.
	if (!display) __Fail(errorType_Memory, 101);
	_MAC_PALETTE = NewMacPalette(display);
	if (!_MAC_PALETTE) {
		::DeleteDC(display);
		__Fail(errorType_Memory, 101);
	}
	_NULL_BRUSH = (HBRUSH)::GetStockObject(NULL_BRUSH);
	_NULL_PEN = (HPEN)::GetStockObject(NULL_PEN);
	// System colour brushes belong to the system rather than to these images.
	_3DFACE_BRUSH = ::GetSysColorBrush(COLOR_BTNFACE);
	_3DSHADOW_BRUSH = ::GetSysColorBrush(COLOR_BTNSHADOW);
	_3DDKSHADOW_BRUSH = ::GetSysColorBrush(COLOR_3DDKSHADOW);
	_ACTIVECAPTION_BRUSH = ::GetSysColorBrush(COLOR_ACTIVECAPTION);
	_3DHILIGHT_PEN = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
	_3DSHADOW_PEN = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
	_3DDKSHADOW_PEN = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW));
	_ACTIVECAPTION_PEN = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_ACTIVECAPTION));
	_HALFTONE_BRUSH = NewHalftoneBrush();

	_UFInitDefaultFont();

	// The record is zeroed, so inkBrush, bitmap, depth and savedStates start at null or zero, and
	// the depth is asked for on first use.
	TImageObj *dummy = (TImageObj *)UMemory::NewClear(sizeof(TImageObj));
	dummy->dc = display;
	dummy->width = (u32)::GetDeviceCaps(display, HORZRES);
	dummy->height = (u32)::GetDeviceCaps(display, VERTRES);
	gDummyImage = dummy;
}

TImage UGraphics::GetDummyImage()
{
	return gDummyImage;
}

void UGraphics::SetOrigin(TImage inImage, SPoint inOrigin)
{
	Require(inImage);
	// The clip is shifted by the change of origin so it stays at the same logical place. For
	// example, moving the origin from (0,0) to (10,5) moves the clip by (10,5).
	POINT old;
	::GetViewportOrgEx(inImage->dc, &old);
	::SetViewportOrgEx(inImage->dc, inOrigin.x, inOrigin.y, nullptr);
	::OffsetClipRgn(inImage->dc, inOrigin.x - old.x, inOrigin.y - old.y);
}

void UGraphics::GetOrigin(TImage inImage, SPoint &outOrigin)
{
	Require(inImage);
	POINT org;
	::GetViewportOrgEx(inImage->dc, &org);
	outOrigin = SPoint(org.x, org.y);
}

void UGraphics::AddOrigin(TImage inImage, s32 inDH, s32 inDV)
{
	// Moves the origin and the clip together, as SetOrigin does.
	Require(inImage);
	::OffsetViewportOrgEx(inImage->dc, inDH, inDV, nullptr);
	::OffsetClipRgn(inImage->dc, inDH, inDV);
}

void UGraphics::SetClip(TImage inImage, TRegion inRegion)
{
	Require(inImage && inRegion);
	HRGN rgn = (HRGN)inRegion;
	RECT box;
	::GetRgnBox(rgn, &box);
	// A region whose bounding box is exactly the wide-open rectangle removes clipping instead of
	// being selected.
	if (box.left == _kWideOpenRect.left && box.top == _kWideOpenRect.top && box.right == _kWideOpenRect.right
		&& box.bottom == _kWideOpenRect.bottom) {
		::SelectClipRgn(inImage->dc, nullptr);
		return;
	}
	// The copy is needed because SetDeviceClipAtOrigin offsets the region in place, which would
	// otherwise move the caller's region.
	HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
	if (!copy) return;
	::CombineRgn(copy, rgn, nullptr, RGN_COPY);
	SetDeviceClipAtOrigin(inImage->dc, copy);
	::DeleteObject(copy);
}

void UGraphics::GetClip(TImage inImage, TRegion outRegion)
{
	Require(inImage && outRegion);
	HRGN out = (HRGN)outRegion;
	HRGN clip = GetDeviceClip(inImage->dc);
	// No clip is reported as the wide-open rectangle, which SetClip turns back into no clip.
	if (!clip) {
		::SetRectRgn(out, _kWideOpenRect.left, _kWideOpenRect.top, _kWideOpenRect.right, _kWideOpenRect.bottom);
		return;
	}
	POINT org;
	::GetViewportOrgEx(inImage->dc, &org);
	::OffsetRgn(clip, -org.x, -org.y);
	::CombineRgn(out, clip, nullptr, RGN_COPY);
	::DeleteObject(clip);
}

void UGraphics::IntersectClip(TImage inImage, const SRect &inRect)
{
	// IntersectClipRect takes logical coordinates, so no origin adjustment is needed.
	Require(inImage);
	::IntersectClipRect(inImage->dc, inRect.left, inRect.top, inRect.right, inRect.bottom);
}

void UGraphics::IntersectClip(TImage inImage, TRegion inRegion, const SRect &inRect)
{
	Require(inImage && inRegion);
	// Replaces the clip with the intersection of inRegion and the rectangle, ignoring the current
	// clip. inRegion itself is not changed.
	HRGN rect = ::CreateRectRgn(inRect.left, inRect.top, inRect.right, inRect.bottom);
	if (!rect) return;
	HRGN both = ::CreateRectRgn(0, 0, 0, 0);
	if (!both) {
		::DeleteObject(rect);
		return;
	}
	::CombineRgn(both, (HRGN)inRegion, rect, RGN_AND);
	SetDeviceClipAtOrigin(inImage->dc, both);
	::DeleteObject(both);
	::DeleteObject(rect);
}

void UGraphics::MoveClip(TImage inImage, s32 inDH, s32 inDV)
{
	Require(inImage);
	// A zero move skips the system call.
	if (inDH || inDV) ::OffsetClipRgn(inImage->dc, inDH, inDV);
}

void UGraphics::Reset(TImage inImage)
{
	Require(inImage);
	// The pen and brush become solid with colour 0 and the pen width 1, and the mode becomes copy.
	// The replaced objects are deleted unless saved; the text colour and font are left alone.
	ReplacePen(inImage, ::CreatePen(PS_SOLID, 1, 0));
	ReplaceBrush(inImage, ::CreateSolidBrush(0));
	inImage->inkColor = 0;
	inImage->penSize = 1;
	::SetROP2(inImage->dc, R2_COPYPEN);
}

void UGraphics::SetPenSize(TImage inImage, u32 inWidth)
{
	Require(inImage);
	// The pen is rebuilt in the current ink colour. penSize keeps the requested value even when
	// the pen is capped at kMaxPenWidth.
	ReplacePen(inImage, ::CreatePen(PS_SOLID, (int)std::min<u32>(inWidth, kMaxPenWidth), inImage->inkColor));
	inImage->penSize = inWidth;
}

void UGraphics::SetInkColor(TImage inImage, const SColor &inColor)
{
	Require(inImage);
	// One colour drives the pen, the brush and the text colour, and the pen keeps the current
	// size.
	COLORREF c = ColorAtDepth(inImage->dc, ImageDepth(inImage), inColor);
	ReplacePen(inImage, ::CreatePen(PS_SOLID, (int)std::min<u32>(inImage->penSize, kMaxPenWidth), c));
	inImage->inkColor = c;
	ReplaceBrush(inImage, ::CreateSolidBrush(c));
	::SetTextColor(inImage->dc, c);
}

void UGraphics::GetInkColor(TImage inImage, SColor &outColor)
{
	Require(inImage);
	// Multiplying by 257 spreads a byte over 16 bits: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
	outColor.red = (u16)(GetRValue(inImage->inkColor) * 257);
	outColor.green = (u16)(GetGValue(inImage->inkColor) * 257);
	outColor.blue = (u16)(GetBValue(inImage->inkColor) * 257);
}

bool UGraphics::GetSysColor(u32 inKind, SColor &outColor)
{
	// Kind 2 (white) is not taken from the system.
	static const int kSystemIndex[] = { -1, COLOR_WINDOW, -1, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW,
		COLOR_BTNTEXT, COLOR_BTNTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT };
	if (inKind == 2) {
		outColor = color_White;
		return true;
	}
	// Kinds past the table, or marked -1 in it, give black and return false.
	if (inKind >= sizeof(kSystemIndex) / sizeof(kSystemIndex[0]) || kSystemIndex[inKind] < 0) {
		outColor = color_Black;
		return false;
	}
	COLORREF c = ::GetSysColor(kSystemIndex[inKind]);
	outColor = SColor{ (u16)(GetRValue(c) * 257), (u16)(GetGValue(c) * 257), (u16)(GetBValue(c) * 257) };
	return true;
}

void UGraphics::SetInkMode(TImage inImage, u32 inMode, const SColor *)
{
	Require(inImage);
	// Modes 10 and 13 leave the raster mode unchanged, and every value outside 8 to 13 resets it
	// to copy. The colour argument is ignored.
	switch (inMode) {
		case 8: case 11: ::SetROP2(inImage->dc, R2_MASKPEN); break;
		case 9: case 12: ::SetROP2(inImage->dc, R2_MERGEPEN); break;
		case 10: case 13: break;
		default: ::SetROP2(inImage->dc, R2_COPYPEN); break;
	}
}

void UGraphics::DrawLine(TImage inImage, const SLine &inLine, u32 inOptions)
{
	Require(inImage);
	u32 w = inImage->penSize;
	SPoint start = inLine.start, end = inLine.end;
	// Without option bit 1, a zero-width pen draws nothing and width 1 is stroked. Wider pens fill
	// the four corners from GetLinePoly with the brush, while the null pen keeps the outline from
	// being stroked.
	if (!(inOptions & 1)) {
		if (w == 0) return;
		if (w > 1) {
			SPoint c[4];
			GetLinePoly(start, end, w, c);
			::BeginPath(inImage->dc);
			::MoveToEx(inImage->dc, c[0].x, c[0].y, nullptr);
			for (int i = 1; i < 4; i++) ::LineTo(inImage->dc, c[i].x, c[i].y);
			::CloseFigure(inImage->dc);
			::EndPath(inImage->dc);
			HGDIOBJ oldPen = ::SelectObject(inImage->dc, _NULL_PEN);
			::FillPath(inImage->dc);
			::SelectObject(inImage->dc, oldPen);
			return;
		}
	} else if (w > 5 && (w & 1)) {
		// With the bit set, odd pens wider than 5 are stroked one pixel further down and to the
		// right.
		start = SPoint(start.x + 1, start.y + 1);
		end = SPoint(end.x + 1, end.y + 1);
	}
	::MoveToEx(inImage->dc, start.x, start.y, nullptr);
	::LineTo(inImage->dc, end.x, end.y);
}

void UGraphics::FillRect(TImage inImage, const SRect &inRect)
{
	Require(inImage);
	RECT r = { inRect.left, inRect.top, inRect.right, inRect.bottom };
	::FillRect(inImage->dc, &r, _InkBrush(inImage));
}

void UGraphics::FrameRect(TImage inImage, const SRect &inRect)
{
	Require(inImage);
	u32 w = inImage->penSize;
	HBRUSH brush = _InkBrush(inImage);
	RECT r = { inRect.left, inRect.top, inRect.right, inRect.bottom };
	// A width of 0 or 1 uses FrameRect's one-pixel border.
	if (w <= 1) {
		::FrameRect(inImage->dc, &r, brush);
		return;
	}
	// A border as wide as the rectangle, or wider, fills it entirely.
	if ((s64)w >= (s64)inRect.right - inRect.left || (s64)w >= (s64)inRect.bottom - inRect.top) {
		::FillRect(inImage->dc, &r, brush);
		return;
	}
	// The pen is centred on the outline, which is inset by half the width. Even widths extend the
	// right and bottom limits by one. For example, width 4 on 0..20 draws Rectangle(2,2,19,19).
	s32 half = (s32)(w / 2), e = (w & 1) ? 0 : 1;
	// The null brush keeps the interior unfilled while the pen draws the border.
	HGDIOBJ oldBrush = ::SelectObject(inImage->dc, _NULL_BRUSH);
	::Rectangle(inImage->dc, inRect.left + half, inRect.top + half, inRect.right - half + e,
		inRect.bottom - half + e);
	::SelectObject(inImage->dc, oldBrush);
}

void UGraphics::DrawRegion(TImage inImage, TRegion inRegion, u32 inMode)
{
	Require(inImage);
	// Modes 1 and 2 frame the region with the ink brush, using the pen size clamped to
	// 1..kMaxPenWidth; other non-zero modes fill it.
	if (!inRegion || !inMode) return;
	HBRUSH brush = _InkBrush(inImage);
	if (inMode == 1 || inMode == 2) {
		int w = (int)std::min<u32>(std::max<u32>(inImage->penSize, 1), kMaxPenWidth);
		::FrameRgn(inImage->dc, (HRGN)inRegion, brush, w, w);
	} else {
		::FillRgn(inImage->dc, (HRGN)inRegion, brush);
	}
}

void UGraphics::SetPixel(TImage inImage, SPoint inPoint, const SColor &inColor)
{
	// The colour is passed as palette-relative high bytes, without the 16-bit snapping that
	// ColorAtDepth applies.
	Require(inImage);
	::SetPixel(inImage->dc, inPoint.x, inPoint.y,
		PALETTERGB(inColor.red >> 8, inColor.green >> 8, inColor.blue >> 8));
}
