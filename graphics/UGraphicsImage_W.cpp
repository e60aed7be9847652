/*
 * Creates, copies and disposes the Windows-backed images behind UGraphics, and turns pixmaps into
 * icons. A TImageObj wraps a device context, and images from NewCompatibleImage also own a bitmap;
 * that bitmap is how DisposeImage tells them from the wrappers made by _NewDCImage. Each copy
 * first clips through ValidateCopyRects. It then either blits between contexts or builds a DIB
 * header, converting pixmap rows the display cannot take as they are. Temporary GDI objects live
 * in StGdi, so early returns and failures release them.
 */
#include "UGraphics_W.h"
#include "UError.h"
#include "UMemory.h"
#include "UPixmap.h"
#include <commctrl.h>
#include <commdlg.h>
#include <algorithm>

namespace {

// Releases on scope exit whatever is still held.
struct StGdi {
	HDC dc = nullptr;
	HBITMAP bitmap = nullptr;
	HGDIOBJ oldBitmap = nullptr;
	~StGdi()
	{
		if (dc && oldBitmap) ::SelectObject(dc, oldBitmap);
		if (dc) ::DeleteDC(dc);
		if (bitmap) ::DeleteObject(bitmap);
	}
};

void DeleteReplaced(HGDIOBJ inOld)
{
	if (inOld) ::DeleteObject(inOld);
}

SRect PixmapBounds(const SPixmap &inPixmap)
{
	return SRect(0, 0, (s32)std::min<u32>(inPixmap.width, INT32_MAX), (s32)std::min<u32>(inPixmap.height, INT32_MAX));
}

void RequirePixmap(TImage inImage, const SPixmap &inPixmap)
{
	Require(inImage);
	if (!UPixmap::IsValid(inPixmap)) {
		UDebug::DebugBreak("UGraphics::CopyPixels - invalid source pixmap");
		__Fail(errorType_General, 2);
	}
}

struct SDibInfo {
	BITMAPINFOHEADER header;
	RGBQUAD colors[256];
};

void SetDibHeader(SDibInfo &outInfo, s32 inWidth, s32 inHeight, u32 inDepth)
{
	outInfo.header = {};
	outInfo.header.biSize = sizeof(BITMAPINFOHEADER);
	outInfo.header.biWidth = inWidth;
	// A negative height makes the DIB top-down, matching the row order of SPixmap.
	outInfo.header.biHeight = -inHeight;
	outInfo.header.biPlanes = 1;
	outInfo.header.biBitCount = (WORD)inDepth;
	outInfo.header.biCompression = BI_RGB;
}

void SetDibColors(SDibInfo &outInfo, const SPixmap &inPixmap)
{
	u32 count = std::min<u32>(inPixmap.colorCount, 256);
	for (u32 i = 0; i < count; i++) {
		const u8 *e = (const u8 *)&inPixmap.colorTab[i];
		// Pixmap entries are the bytes red, green, blue, while RGBQUAD wants blue first.
		outInfo.colors[i] = { e[2], e[1], e[0], 0 };
	}
	outInfo.header.biClrUsed = count;
}

u8 *NewPixelBuffer(u32 inWidth, u32 inHeight, u32 inBits, u32 &outRowBytes)
{
	size_t size = _AlignedImageBytes(inWidth, inHeight, inBits);
	// A zero size means the buffer size cannot be computed, and that is reported as out of memory.
	if (!size) __Fail(errorType_Memory, 101);
	outRowBytes = (u32)(size / inHeight);
	return (u8 *)UMemory::New(size);
}

const u8 *PixmapRow(const SPixmap &inPixmap, u32 inRow)
{
	return (const u8 *)inPixmap.data + (size_t)inRow * inPixmap.rowBytes;
}

// Converts the clipped rectangle of a direct or unaligned pixmap into 4-byte aligned rows.
u8 *NewConvertedRows(const SPixmap &inPixmap, SPoint inSrc, u32 inWidth, u32 inHeight, u32 &outRowBytes)
{
	u8 *out = NewPixelBuffer(inWidth, inHeight, inPixmap.depth, outRowBytes);
	u32 bytesPerPixel = inPixmap.depth / 8;
	for (u32 y = 0; y < inHeight; y++) {
		const u8 *s = PixmapRow(inPixmap, inSrc.y + y) + (size_t)inSrc.x * bytesPerPixel;
		u8 *d = out + (size_t)y * outRowBytes;
		for (u32 x = 0; x < inWidth; x++, s += bytesPerPixel, d += bytesPerPixel) {
			switch (inPixmap.depth) {
				case 8: d[0] = s[0]; break;
				case 16: {
					u16 v;
					UMemory::Copy(&v, s, 2);
					// 16-bit pixels are rotated left by one bit: 0x8001 becomes 0x0003.
					v = (u16)((v << 1) | (v >> 15));
					UMemory::Copy(d, &v, 2);
					break;
				}
				// Red and blue swap into the DIB's blue-first order; the fourth byte of 32-bit
				// pixels is kept.
				case 24: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; break;
				case 32: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3]; break;
			}
		}
	}
	return out;
}

}

void _GetImageBounds(TImage inImage, SRect &outBounds)
{
	Require(inImage);
	POINT org;
	::GetViewportOrgEx(inImage->dc, &org);
	// Bounds are shifted by the viewport origin: origin (10,5) on a 100-pixel-wide image gives
	// left -10 and right 90. The sum is done in 64 bits so it cannot wrap.
	outBounds = SRect(-org.x, -org.y, (s32)(-org.x + (s64)inImage->width), (s32)(-org.y + (s64)inImage->height));
}

HDC _ImageToDC(TImage inImage)
{
	Require(inImage);
	return inImage->dc;
}

void _ReleaseImageObjects(TImage inImage)
{
	DeleteReplaced(::SelectObject(inImage->dc, ::GetStockObject(SYSTEM_FONT)));
	HGDIOBJ brush = ::SelectObject(inImage->dc, _NULL_BRUSH);
	if (brush != _NULL_BRUSH) DeleteReplaced(brush);
	HGDIOBJ pen = ::SelectObject(inImage->dc, _NULL_PEN);
	if (pen != _NULL_PEN) DeleteReplaced(pen);
	inImage->inkBrush = nullptr;
}

TImage _NewDCImage(HDC inDC, u32 inWidth, u32 inHeight)
{
	// The context is borrowed: _DisposeDCImage frees the selected objects and the record, never
	// the DC itself.
	TImageObj *image = (TImageObj *)UMemory::NewClear(sizeof(TImageObj));
	image->dc = inDC;
	image->width = inWidth;
	image->height = inHeight;
	::SetBkMode(inDC, TRANSPARENT);
	::SelectObject(inDC, ::CreatePen(PS_SOLID, 1, 0));
	image->inkBrush = ::CreateSolidBrush(0);
	::SelectObject(inDC, image->inkBrush);
	image->penSize = 1;
	::SetROP2(inDC, R2_COPYPEN);
	::SelectObject(inDC, ::GetStockObject(SYSTEM_FONT));
	return image;
}

void _DisposeDCImage(TImage inImage)
{
	if (!inImage) return;
	_ReleaseImageObjects(inImage);
	UMemory::Dispose((TPtr)inImage);
}

TImage UGraphics::NewCompatibleImage(u32 inWidth, u32 inHeight)
{
	HDC display = _ImageToDC(GetDummyImage());
	// Sizes are checked before any GDI object exists. Both must fit an int, and a 32-bit buffer of
	// that size must be computable.
	if (inWidth > INT32_MAX || inHeight > INT32_MAX || !_AlignedImageBytes(inWidth, inHeight, 32))
		__Fail(errorType_Memory, 101);
	StGdi gdi;
	gdi.dc = ::CreateCompatibleDC(display);
	if (!gdi.dc) __Fail(errorType_Memory, 101);
	_SelectMacPalette(gdi.dc);
	// The bitmap is made compatible with the display, not with the new memory DC, whose own bitmap
	// is monochrome.
	gdi.bitmap = ::CreateCompatibleBitmap(display, (int)inWidth, (int)inHeight);
	if (!gdi.bitmap) __Fail(errorType_Memory, 101);
	gdi.oldBitmap = ::SelectObject(gdi.dc, gdi.bitmap);
	::SetBkMode(gdi.dc, TRANSPARENT);
	TImageObj *image = (TImageObj *)UMemory::NewClear(sizeof(TImageObj));
	image->dc = gdi.dc;
	image->bitmap = gdi.bitmap;
	image->width = inWidth;
	image->height = inHeight;
	// Ownership passes to the image only after its record is allocated. Clearing these fields
	// stops StGdi from deleting them, and with dc null it leaves the selection alone too.
	gdi.dc = nullptr;
	gdi.bitmap = nullptr;
	return image;
}

void UGraphics::DisposeImage(TImage inImage)
{
	if (!inImage) return;
	// Only images from NewCompatibleImage own a bitmap; wrappers over borrowed contexts are
	// refused.
	if (!inImage->bitmap) {
		UDebug::DebugBreak("UGraphics - specified image should not be disposed");
		return;
	}
	// Objects are released before the DC goes, and the DC goes before the bitmap it holds.
	_ReleaseImageObjects(inImage);
	::DeleteDC(inImage->dc);
	::DeleteObject(inImage->bitmap);
	UMemory::Dispose((TPtr)inImage);
}

void UGraphics::LockImage(TImage) {}

void UGraphics::UnlockImage(TImage) {}

void UGraphics::CopyPixels(TImage inDest, SPoint inDestPt, TImage inSource, SPoint inSrcPt, u32 inWidth,
	u32 inHeight, u32)
{
	Require(inDest && inSource);
	SRect destBounds, srcBounds;
	_GetImageBounds(inDest, destBounds);
	_GetImageBounds(inSource, srcBounds);
	if (!ValidateCopyRects(destBounds, srcBounds, inDestPt, inSrcPt, inWidth, inHeight)) return;
	::BitBlt(inDest->dc, inDestPt.x, inDestPt.y, (int)inWidth, (int)inHeight, inSource->dc, inSrcPt.x, inSrcPt.y,
		SRCCOPY);
}

void UGraphics::CopyPixels(TImage inDest, SPoint inDestPt, const SPixmap &inSource, SPoint inSrcPt, u32 inWidth,
	u32 inHeight, u32)
{
	RequirePixmap(inDest, inSource);
	SRect destBounds;
	_GetImageBounds(inDest, destBounds);
	if (!ValidateCopyRects(destBounds, PixmapBounds(inSource), inDestPt, inSrcPt, inWidth, inHeight)) return;
	u32 depth = inSource.depth;
	SDibInfo info;
	const u8 *bits;
	s32 dibWidth, srcX;
	if (depth <= 8 && (inSource.rowBytes % 4 == 0) && inSource.rowBytes <= INT32_MAX / 8) {
		// Indexed rows that are already aligned go to the display as they are.
		dibWidth = (s32)(inSource.rowBytes * 8 / depth);
		// The whole stored row is the DIB row: depth 4 with 12 row bytes gives 24 pixels, and srcX
		// picks the column within it. bits start at the first copied row, so row 0 of the DIB is
		// inSrcPt.y.
		srcX = inSrcPt.x;
		bits = PixmapRow(inSource, inSrcPt.y);
	} else if (depth < 8) {
		UDebug::DebugBreak("UGraphics::CopyPixels - this version can only handle 4-byte aligned rowBytes");
		__Fail(errorType_General, 4);
	} else {
		u32 rowBytes;
		// Unaligned 8-bit rows and all direct depths are copied into a fresh aligned buffer
		// holding just the clipped rectangle, so the source column becomes 0.
		u8 *rows = NewConvertedRows(inSource, inSrcPt, inWidth, inHeight, rowBytes);
		// StPtr frees the buffer at the end of this block, after StretchDIBits has used it.
		StPtr owned((TPtr)rows);
		bits = rows;
		dibWidth = (s32)inWidth;
		srcX = 0;
		SetDibHeader(info, dibWidth, (s32)inHeight, depth);
		if (depth == 8) SetDibColors(info, inSource);
		::StretchDIBits(inDest->dc, inDestPt.x, inDestPt.y, (int)inWidth, (int)inHeight, srcX, 0, (int)inWidth,
			(int)inHeight, bits, (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
		return;
	}
	SetDibHeader(info, dibWidth, (s32)inHeight, depth);
	SetDibColors(info, inSource);
	::StretchDIBits(inDest->dc, inDestPt.x, inDestPt.y, (int)inWidth, (int)inHeight, srcX, 0, (int)inWidth,
		(int)inHeight, bits, (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
}

void UGraphics::CopyPixelsMasked(TImage inDest, SPoint inDestPt, TImage inSource, SPoint inSrcPt, u32 inWidth,
	u32 inHeight, TImage inMask, u32)
{
	Require(inDest && inSource && inMask);
	// Source and mask must be the same size, or nothing is drawn.
	if (inSource->width != inMask->width || inSource->height != inMask->height) return;
	SRect destBounds, srcBounds;
	_GetImageBounds(inDest, destBounds);
	_GetImageBounds(inSource, srcBounds);
	if (!ValidateCopyRects(destBounds, srcBounds, inDestPt, inSrcPt, inWidth, inHeight)) return;
	int w = (int)inWidth, h = (int)inHeight;
	// The clipped area of both source and mask is copied, from the same source point, into bitmaps
	// of exactly that size. Any creation failure draws nothing, and StGdi frees whatever was made.
	StGdi color, mask;
	color.dc = ::CreateCompatibleDC(inSource->dc);
	color.bitmap = ::CreateCompatibleBitmap(inSource->dc, w, h);
	mask.dc = ::CreateCompatibleDC(inMask->dc);
	mask.bitmap = ::CreateCompatibleBitmap(inMask->dc, w, h);
	if (!color.dc || !color.bitmap || !mask.dc || !mask.bitmap) return;
	color.oldBitmap = ::SelectObject(color.dc, color.bitmap);
	mask.oldBitmap = ::SelectObject(mask.dc, mask.bitmap);
	::BitBlt(color.dc, 0, 0, w, h, inSource->dc, inSrcPt.x, inSrcPt.y, SRCCOPY);
	::BitBlt(mask.dc, 0, 0, w, h, inMask->dc, inSrcPt.x, inSrcPt.y, SRCCOPY);
	// The image list takes the bitmaps only while they are not selected anywhere.
	::SelectObject(color.dc, color.oldBitmap);
	::SelectObject(mask.dc, mask.oldBitmap);
	color.oldBitmap = mask.oldBitmap = nullptr;
	HIMAGELIST list = ::ImageList_Create(w, h, ILC_COLOR32 | ILC_MASK, 1, 0);
	if (!list) return;
	// The image is drawn only if the pair was added. The list is destroyed either way, and StGdi
	// then deletes both bitmaps and both DCs.
	if (::ImageList_Add(list, color.bitmap, mask.bitmap) >= 0)
		::ImageList_Draw(list, 0, inDest->dc, inDestPt.x, inDestPt.y, ILD_TRANSPARENT);
	::ImageList_Destroy(list);
}

void UGraphics::CopyPixelsTrans(TImage inDest, SPoint inDestPt, const SPixmap &inSource, SPoint inSrcPt,
	u32 inWidth, u32 inHeight, u32 inTransColor, u32)
{
	RequirePixmap(inDest, inSource);
	SRect destBounds;
	_GetImageBounds(inDest, destBounds);
	if (!ValidateCopyRects(destBounds, PixmapBounds(inSource), inDestPt, inSrcPt, inWidth, inHeight)) return;
	if (inSource.depth != 8) {
		UDebug::DebugBreak("UGraphics::CopyPixelsTrans - only 8-bit source implemented");
		return;
	}
	SDibInfo info = {};
	u32 destCount = 0;
	u32 destTable[256];
	// SelectObject returns what it replaces, so selecting a throwaway empty bitmap reveals the
	// bitmap now in the destination. Its format is read, and it is put back straight after.
	HBITMAP probe = ::CreateBitmap(0, 0, 1, 1, nullptr);
	HGDIOBJ current = ::SelectObject(inDest->dc, probe);
	BITMAP bm = {};
	::GetObjectA(current, sizeof(bm), &bm);
	// Destinations of 8 bits or fewer are worked on as 8-bit with their own palette; deeper ones
	// are worked on as 32-bit.
	u32 depth = bm.bmBitsPixel <= 8 ? 8 : 32;
	if (depth == 8) {
		info.header.biSize = sizeof(BITMAPINFOHEADER);
		info.header.biWidth = bm.bmWidth;
		info.header.biHeight = bm.bmHeight;
		info.header.biPlanes = 1;
		info.header.biBitCount = 8;
		::GetDIBits(inDest->dc, (HBITMAP)current, 0, 0, nullptr, (BITMAPINFO *)&info, DIB_RGB_COLORS);
		destCount = info.header.biClrUsed == 0 || info.header.biClrUsed > 256 ? 256 : info.header.biClrUsed;
		for (u32 i = 0; i < destCount; i++)
			destTable[i] = info.colors[i].rgbRed | (info.colors[i].rgbGreen << 8) | (info.colors[i].rgbBlue << 16);
	}
	::SelectObject(inDest->dc, current);
	::DeleteObject(probe);

	SetDibHeader(info, (s32)inWidth, (s32)inHeight, depth);
	// The header is reset, but info.colors still holds the destination palette, so the work DIB's
	// indices mean the same colours as the destination's.
	if (depth == 8) info.header.biClrUsed = destCount;
	void *bits = nullptr;
	StGdi work;
	work.dc = ::CreateCompatibleDC(inDest->dc);
	if (!work.dc) return;
	work.bitmap = ::CreateDIBSection(inDest->dc, (BITMAPINFO *)&info, DIB_RGB_COLORS, &bits, nullptr, 0);
	if (!work.bitmap || !bits) return;
	// The destination area is copied in first, so transparent pixels keep what is already there.
	// GdiFlush makes GDI finish before the bits are written directly.
	work.oldBitmap = ::SelectObject(work.dc, work.bitmap);
	::BitBlt(work.dc, 0, 0, (int)inWidth, (int)inHeight, inDest->dc, inDestPt.x, inDestPt.y, SRCCOPY);
	::GdiFlush();
	u32 stride = (u32)_AlignedImageBytes(inWidth, 1, depth);
	const u8 *src = PixmapRow(inSource, inSrcPt.y) + inSrcPt.x;
	if (depth == 8)
		_GRTransCopy8To8(inTransColor, (u8 *)bits, stride, src, inSource.rowBytes, inWidth, inHeight,
			inSource.colorTab, inSource.colorCount, destTable, destCount);
	else
		_GRTransCopy8To32(inTransColor, (u32 *)bits, stride, src, inSource.rowBytes, inWidth, inHeight,
			inSource.colorTab, inSource.colorCount);
	::BitBlt(inDest->dc, inDestPt.x, inDestPt.y, (int)inWidth, (int)inHeight, work.dc, 0, 0, SRCCOPY);
}

namespace {

// Gives the context back to its owner on scope exit.
struct StDCImage {
	TImage image;
	~StDCImage() { _DisposeDCImage(image); }
};

// The pixels of the pixmap's nearest layer drawn over a background of one colour.
void DrawOver(THdl inPixmap, TImage inImage, u32 inSide, const SColor &inBack)
{
	SRect all(0, 0, (s32)inSide, (s32)inSide);
	UGraphics::SetInkColor(inImage, inBack);
	UGraphics::FillRect(inImage, all);
	// Layer 0 is drawn centred in the square. GdiFlush then makes the DIB bits hold the result
	// before they are read.
	UPixmap::Draw(inPixmap, 0, inImage, all, align_CenterHoriz | align_CenterVert, pixmapMode_Plain);
	::GdiFlush();
}

}

// Drawn once over black and once over white: the pixels alike in both are the icon's, the others show through.
HICON _NewIconFromPixmap(THdl inPixmap, u32 inSide)
{
	Require(inPixmap && inSide && inSide <= kMaxIconSide);
	SDibInfo info = {};
	SetDibHeader(info, (s32)inSide, (s32)inSide, 32);
	StGdi gdi;
	gdi.dc = ::CreateCompatibleDC(nullptr);
	void *bits = nullptr;
	if (gdi.dc) gdi.bitmap = ::CreateDIBSection(gdi.dc, (BITMAPINFO *)&info, DIB_RGB_COLORS, &bits, nullptr, 0);
	if (!gdi.bitmap || !bits) return nullptr;
	gdi.oldBitmap = ::SelectObject(gdi.dc, gdi.bitmap);
	u32 count = inSide * inSide, *pixels = (u32 *)bits;
	StPtr overBlack(UMemory::New(count * 4));
	{
		StDCImage image = {_NewDCImage(gdi.dc, inSide, inSide)};
		DrawOver(inPixmap, image.image, inSide, SColor{0, 0, 0});
		UMemory::Copy(overBlack, pixels, count * 4);
		DrawOver(inPixmap, image.image, inSide, SColor{0xFFFF, 0xFFFF, 0xFFFF});
	}
	::SelectObject(gdi.dc, gdi.oldBitmap);
	gdi.oldBitmap = nullptr;
	// The mask's rows are whole 16-bit words; a set bit shows the background.
	u32 maskRow = (inSide + 15) / 16 * 2;
	// The row length comes from the side: a side of 20 gives (35 / 16) * 2 = 4 bytes per mask row.
	StPtr maskBits(UMemory::NewClear(maskRow * inSide));
	const u32 *black = (const u32 *)(TPtr)overBlack;
	u8 *mask = (u8 *)(TPtr)maskBits;
	for (u32 y = 0; y < inSide; y++)
		for (u32 x = 0; x < inSide; x++) {
			u32 i = y * inSide + x;
			// A pixel that is the same over black and over white belongs to the icon. One that
			// changed shows the background, since an uncovered pixel goes from black to white.
			if ((pixels[i] & 0xFFFFFF) == (black[i] & 0xFFFFFF)) continue;
			// Transparent pixels get colour 0 and a set mask bit, so they leave the screen
			// unchanged. The leftmost pixel is the high bit: x = 9 sets 0x40 in byte 1.
			pixels[i] = 0;
			mask[y * maskRow + x / 8] |= (u8)(0x80 >> (x % 8));
		}
	HBITMAP maskBitmap = ::CreateBitmap((int)inSide, (int)inSide, 1, 1, mask);
	if (!maskBitmap) return nullptr;
	ICONINFO icon = {TRUE, 0, 0, maskBitmap, gdi.bitmap};
	// The mask bitmap is deleted once the icon exists, and StGdi deletes the colour bitmap.
	HICON made = ::CreateIconIndirect(&icon);
	::DeleteObject(maskBitmap);
	return made;
}

bool UGraphics::UserSelectColor(SColor &ioColor, const void *, u32)
{
	static COLORREF sCustom[16];
	CHOOSECOLORA cc = {};
	cc.lStructSize = sizeof(cc);
	// 16-bit channels drop to 8 bits here; on the way back, * 257 spreads them again, so 0x80
	// becomes 0x8080 and 0xFF becomes 0xFFFF.
	cc.rgbResult = RGB(ioColor.red >> 8, ioColor.green >> 8, ioColor.blue >> 8);
	cc.lpCustColors = sCustom;
	cc.Flags = CC_RGBINIT;
	// Cancelling returns false and leaves ioColor as it was; the prompt and the encoding are
	// unused.
	if (!::ChooseColorA(&cc)) return false;
	ioColor.red = (u16)(GetRValue(cc.rgbResult) * 257);
	ioColor.green = (u16)(GetGValue(cc.rgbResult) * 257);
	ioColor.blue = (u16)(GetBValue(cc.rgbResult) * 257);
	return true;
}
