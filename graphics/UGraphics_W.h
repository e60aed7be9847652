#pragma once
// The drawing target record and the shared drawing objects, for the platform modules of graphics.
#include "UGraphics.h"
#include "Win.h"

struct TImageObj {
	HDC dc;
	COLORREF inkColor;	// PALETTERGB form
	u32 penSize;
	u32 fontSize;
	u32 fontEffect;
	HBRUSH inkBrush;
	HBITMAP bitmap;		// null when the image only wraps a context it does not own
	u32 width;
	u32 height;
	u32 depth;	// bits per pixel of dc, asked once (0 until then): under Wine the query costs more than a list row
	SDrawState *savedStates;	// the innermost state kept by StDrawState; its objects are not deleted when replaced
};

extern HBRUSH _NULL_BRUSH;
extern HPEN _NULL_PEN;
extern HBRUSH _3DFACE_BRUSH, _3DSHADOW_BRUSH, _3DDKSHADOW_BRUSH, _ACTIVECAPTION_BRUSH;
extern HPEN _3DHILIGHT_PEN, _3DSHADOW_PEN, _3DDKSHADOW_PEN, _ACTIVECAPTION_PEN;
extern HBRUSH _HALFTONE_BRUSH;
extern HPALETTE _MAC_PALETTE;

// Larger bitmaps or pixel buffers are refused as out of memory before anything is allocated.
enum : u64 { kMaxImageBytes = 256u * 1024 * 1024 };
// Wider pens are drawn at this width (the system takes a signed int).
enum : u32 { kMaxPenWidth = 32767 };

// Bytes of 4-byte aligned rows of inWidth pixels at inBits, times inHeight; 0 when past kMaxImageBytes.
size_t _AlignedImageBytes(u32 inWidth, u32 inHeight, u32 inBits);
// Selects and realises the system palette; a failure raises the translated system error.
void _SelectMacPalette(HDC inDC);
// The colour as drawn: high bytes, palette-relative, snapped to the device on 16-bit targets.
COLORREF _ColorToDevice(HDC inDC, const SColor &inColor);
struct TFontDescObj {
	LOGFONTA font;
	u32 size;
	u32 effect;
	u32 align;
	SColor color;
	bool locked;
};

// The default font record, made once by UGraphics::Init.
void _UFInitDefaultFont();
TFontDescObj *_UFGetDefaultFont();
// The logical font of a face (a font id or a length-prefixed name), pixel size and effect bits.
void _UFMakeLogFont(LOGFONTA &outFont, const void *inFace, u32 inSize, u32 inEffect);
// Puts the object into the image's context and deletes the one it replaces, unless a saved state will select it
// again.
void _ReplaceImageObject(TImage inImage, HGDIOBJ inObject);
// The ink brush, or the context's own brush before an ink colour was set.
HBRUSH _InkBrush(TImage inImage);
// DrawTruncText without the character mapping: the bytes are drawn as they are.
void _DrawTruncTextUnmapped(TImage inImage, const SRect &inRect, const void *inText, u32 inLength, u32 inAlign);
// The wide-open rectangle that stands for no clipping.
extern const SRect _kWideOpenRect;

// A target over a context the caller owns; _DisposeDCImage frees the record and leaves the context.
TImage _NewDCImage(HDC inDC, u32 inWidth, u32 inHeight);
void _DisposeDCImage(TImage inImage);
HDC _ImageToDC(TImage inImage);
// Puts the stock font, null brush and null pen into the image's context and deletes its own.
void _ReleaseImageObjects(TImage inImage);
// A system icon of the pixmap's layer nearest a square of the side, transparent where the layer is; the caller
// destroys it. Null when the system makes none.
enum : u32 { kMaxIconSide = 256 };
HICON _NewIconFromPixmap(THdl inPixmap, u32 inSide);
