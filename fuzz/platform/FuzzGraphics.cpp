// Off-screen images as plain pixel arrays, and the drawing calls the pixmap code makes. The pixel copies read every
// source byte and colour entry the SPixmap promises before they copy, so an item that promises more than it holds
// shows as an over-read.
#include "FuzzPlatform.h"
#include "UError.h"
#include "UGraphics.h"
#include "UPixmap.h"
#include <algorithm>
#include <cstdlib>
#include <vector>

// Backing of a TImage: depth 32 uses pixels, depth 8 uses indices and table, each width times
// height long; locks counts LockImage calls not yet undone.
struct TImageObj {
	u32 width;
	u32 height;
	u32 depth;	// 32: pixels blue, green, red, 0; 8: indices into table
	std::vector<u32> pixels;
	std::vector<u8> indices;
	std::vector<u32> table;
	SColor ink;
	u32 penSize;
	u32 locks;
};

namespace {

const u32 kMaxImageSide = 4096;

u32 PackedRowBytes(const SPixmap &inPixmap)
{
	// Bytes a row's pixels fill, padding left out: 10 pixels take (40 + 7) / 8 = 5 at depth 4 and
	// 30 at depth 24.
	return inPixmap.depth < 8 ? (inPixmap.width * inPixmap.depth + 7) / 8 : inPixmap.width * (inPixmap.depth / 8);
}

void ReadWholePixmap(const SPixmap &inPixmap)
{
	// Volatile so the reads are kept; each row is read to its packed length at the rowBytes
	// stride, then the colour table for depths of 8 or less.
	volatile u8 sum = 0;
	const u8 *rows = (const u8 *)inPixmap.data;
	u32 packed = PackedRowBytes(inPixmap);
	for (u32 y = 0; y < inPixmap.height; y++)
		for (u32 x = 0; x < packed; x++) sum = u8(sum + rows[(size_t)y * inPixmap.rowBytes + x]);
	if (inPixmap.depth <= 8)
		for (u32 i = 0; i < inPixmap.colorCount; i++) sum = u8(sum + (u8)inPixmap.colorTab[i]);
}

void RequirePixmap(TImage inImage, const SPixmap &inPixmap)
{
	Require(inImage);
	// IsValid runs before the full read, so only pixmaps it passes are read.
	if (!UPixmap::IsValid(inPixmap)) __Fail(errorType_General, 2);
	ReadWholePixmap(inPixmap);
}

SRect PixmapBounds(const SPixmap &inPixmap)
{
	// Sides beyond INT32_MAX are clamped to fit the signed rectangle.
	return SRect(0, 0, (s32)std::min<u32>(inPixmap.width, INT32_MAX), (s32)std::min<u32>(inPixmap.height, INT32_MAX));
}

u32 SourcePixel(const SPixmap &inPixmap, u32 inX, u32 inY)
{
	const u8 *row = (const u8 *)inPixmap.data + (size_t)inY * inPixmap.rowBytes;
	switch (inPixmap.depth) {
		case 1: case 2: case 4: {
			u32 bit = inX * inPixmap.depth;
			// Sub-byte pixels are packed from the high bits: at depth 2, x = 5 is bit 10, so byte
			// 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
			return (row[bit / 8] >> (8 - inPixmap.depth - bit % 8)) & ((1u << inPixmap.depth) - 1);
		}
		case 8: return row[inX];
		// Wider depths are read high byte first; depth 32 and any other depth take four bytes.
		case 16: return (u32)row[2 * inX] << 8 | row[2 * inX + 1];
		case 24: return (u32)row[3 * inX] << 16 | (u32)row[3 * inX + 1] << 8 | row[3 * inX + 2];
		default: return (u32)row[4 * inX] << 24 | (u32)row[4 * inX + 1] << 16 | (u32)row[4 * inX + 2] << 8 | row[4 * inX + 3];
	}
}

}

TImage UGraphics::NewCompatibleImage(u32 inWidth, u32 inHeight)
{
	// Zero sides or sides over 4096 fail, bounding an image at 4096 by 4096 pixels.
	if (!inWidth || !inHeight || inWidth > kMaxImageSide || inHeight > kMaxImageSide) __Fail(errorType_General, 2);
	TImage image = new TImageObj{inWidth, inHeight, 32, std::vector<u32>((size_t)inWidth * inHeight), {}, {}, {}, 1, 0};
	return image;
}

// An 8-bit image with its own colour table, for the 8-bit transparent copy.
TImage _FuzzNewIndexedImage(u32 inWidth, u32 inHeight, const u32 *inTable, u32 inCount)
{
	TImage image = UGraphics::NewCompatibleImage(inWidth, inHeight);
	image->depth = 8;
	image->pixels.clear();
	image->indices.assign((size_t)inWidth * inHeight, 0);
	// At most 256 entries are kept; every index starts at 0.
	image->table.assign(inTable, inTable + std::min<u32>(inCount, 256));
	return image;
}

void UGraphics::DisposeImage(TImage inImage)
{
	// Disposing a locked image, like unlocking one with no locks, aborts, so an unbalanced lock
	// stops the run.
	if (inImage && inImage->locks) std::abort();
	delete inImage;
}

void UGraphics::LockImage(TImage inImage)
{
	Require(inImage);
	inImage->locks++;
}

void UGraphics::UnlockImage(TImage inImage)
{
	Require(inImage);
	if (!inImage->locks) std::abort();
	inImage->locks--;
}

void UGraphics::FillRect(TImage inImage, const SRect &inRect)
{
	Require(inImage);
	// The rectangle is clipped to the image in 64 bits, so an empty or outside rectangle writes
	// nothing.
	s64 left = std::max<s64>(inRect.left, 0), top = std::max<s64>(inRect.top, 0);
	s64 right = std::min<s64>(inRect.right, inImage->width), bottom = std::min<s64>(inRect.bottom, inImage->height);
	// Each ink channel shifted down by eight gives one byte, red lowest and blue at bits 16 to 23;
	// an 8-bit image gets index 0 instead.
	u32 value = (u32)(inImage->ink.red >> 8) | (u32)(inImage->ink.green >> 8) << 8 | (u32)(inImage->ink.blue >> 8) << 16;
	for (s64 y = top; y < bottom; y++)
		for (s64 x = left; x < right; x++) {
			size_t at = (size_t)y * inImage->width + (size_t)x;
			if (inImage->depth == 8) inImage->indices[at] = 0;
			else inImage->pixels[at] = value;
		}
}

void UGraphics::CopyPixels(TImage inDest, SPoint inDestPt, TImage inSource, SPoint inSrcPt, u32 inWidth, u32 inHeight,
	u32)
{
	Require(inDest);
	Require(inSource);
	SRect destBounds, srcBounds;
	_GetImageBounds(inDest, destBounds);
	_GetImageBounds(inSource, srcBounds);
	// Nothing is copied when ValidateCopyRects answers false or the depths differ; no conversion
	// between depths is done.
	if (!ValidateCopyRects(destBounds, srcBounds, inDestPt, inSrcPt, inWidth, inHeight)) return;
	if (inDest->depth != inSource->depth) return;
	for (u32 y = 0; y < inHeight; y++)
		for (u32 x = 0; x < inWidth; x++) {
			size_t to = (size_t)(inDestPt.y + y) * inDest->width + inDestPt.x + x;
			size_t from = (size_t)(inSrcPt.y + y) * inSource->width + inSrcPt.x + x;
			if (inDest->depth == 8) inDest->indices[to] = inSource->indices[from];
			else inDest->pixels[to] = inSource->pixels[from];
		}
}

void _GetImageBounds(TImage inImage, SRect &outBounds)
{
	Require(inImage);
	outBounds = SRect(0, 0, (s32)inImage->width, (s32)inImage->height);
}

void UGraphics::SetInkColor(TImage inImage, const SColor &inColor)
{
	Require(inImage);
	inImage->ink = inColor;
}

void UGraphics::SetInkMode(TImage inImage, u32, const SColor *) { Require(inImage); }

void UGraphics::SetPenSize(TImage inImage, u32 inWidth)
{
	Require(inImage);
	inImage->penSize = inWidth;
}

void UGraphics::FrameRect(TImage inImage, const SRect &) { Require(inImage); }

void UGraphics::DrawLine(TImage inImage, const SLine &, u32) { Require(inImage); }

bool UGraphics::GetSysColor(u32 inKind, SColor &outColor)
{
	// Every kind answers black; only kinds 1 to 9 report true.
	outColor = color_Black;
	return inKind >= 1 && inKind <= 9;
}

void UGraphics::CopyPixels(TImage inDest, SPoint inDestPt, const SPixmap &inSource, SPoint inSrcPt, u32 inWidth,
	u32 inHeight, u32)
{
	RequirePixmap(inDest, inSource);
	SRect destBounds;
	_GetImageBounds(inDest, destBounds);
	if (!ValidateCopyRects(destBounds, PixmapBounds(inSource), inDestPt, inSrcPt, inWidth, inHeight)) return;
	for (u32 y = 0; y < inHeight; y++)
		for (u32 x = 0; x < inWidth; x++) {
			u32 value = SourcePixel(inSource, inSrcPt.x + x, inSrcPt.y + y);
			// Indexed sources go through their colour table, an index at or past colorCount giving
			// 0; an 8-bit destination keeps only the low byte.
			if (inSource.depth <= 8) value = value < inSource.colorCount ? inSource.colorTab[value] : 0;
			size_t at = (size_t)(inDestPt.y + y) * inDest->width + inDestPt.x + x;
			if (inDest->depth == 8) inDest->indices[at] = (u8)value;
			else inDest->pixels[at] = value;
		}
}

void UGraphics::CopyPixelsTrans(TImage inDest, SPoint inDestPt, const SPixmap &inSource, SPoint inSrcPt,
	u32 inWidth, u32 inHeight, u32 inTransColor, u32)
{
	RequirePixmap(inDest, inSource);
	SRect destBounds;
	_GetImageBounds(inDest, destBounds);
	if (!ValidateCopyRects(destBounds, PixmapBounds(inSource), inDestPt, inSrcPt, inWidth, inHeight)) return;
	// Only 8-bit sources are copied; the source pointer starts at the first byte of the source
	// rectangle.
	if (inSource.depth != 8) return;
	const u8 *src = (const u8 *)inSource.data + (size_t)inSrcPt.y * inSource.rowBytes + inSrcPt.x;
	size_t at = (size_t)inDestPt.y * inDest->width + inDestPt.x;
	// The destination stride is passed as width for index bytes but width times 4 for 32-bit
	// pixels, and an indexed destination also passes its own table.
	if (inDest->depth == 8)
		_GRTransCopy8To8(inTransColor, inDest->indices.data() + at, inDest->width, src, inSource.rowBytes, inWidth,
			inHeight, inSource.colorTab, inSource.colorCount, inDest->table.data(), (u32)inDest->table.size());
	else
		_GRTransCopy8To32(inTransColor, inDest->pixels.data() + at, inDest->width * 4, src, inSource.rowBytes, inWidth,
			inHeight, inSource.colorTab, inSource.colorCount);
}

// True when both images have the same size, depth and pixels.
bool _FuzzSameImages(TImage inA, TImage inB)
{
	// Two nulls are equal and one null is not; the colour table and ink are not compared.
	if (!inA || !inB) return inA == inB;
	return inA->width == inB->width && inA->height == inB->height && inA->depth == inB->depth &&
		inA->pixels == inB->pixels && inA->indices == inB->indices;
}
