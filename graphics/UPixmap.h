#pragma once
// Layered pixmaps ('PIXM' items): one picture at several sizes, measured, matched to a rectangle and drawn.
#include "UGraphics.h"

enum {
	pixmapMode_Plain = 0,
	pixmapMode_Lighten = 1,
	pixmapMode_Darken = 0x4000
};

// Icons are layered pixmaps of this resource type.
enum : u32 { kIconRezType = 0x49434F4E };	// 'ICON'

// Layers whose sides are longer than this are taken for damaged items.
enum : u32 { kMaxPixmapLayerSide = 32767 };

class UPixmap {
public:
	// Layers count from 1; a nil handle or layer 0 raises (1, 2), a layer past the count (1, 12).
	static void GetLayerSize(THdl inPixmap, u32 inLayer, u32 &outWidth, u32 &outHeight);
	// The layer whose size is nearest the rectangle's; 0 when there is none.
	static u32 GetNearestLayer(THdl inPixmap, TImage inImage, const SRect &inRect);
	// Layer 0 is the nearest; a missing or damaged picture is drawn as a crossed box, never raised.
	static void Draw(THdl inPixmap, u32 inLayer, TImage inImage, const SRect &inRect, u16 inAlign, u16 inMode);
	static bool IsValid(const SPixmap &inPixmap);
};

// 8-bit rows with a transparent colour: pixels of the first table entry equal to it leave the destination.
// 32-bit destination pixels are the bytes blue, green, red, 0.
void _GRTransCopy8To32(u32 inTransColor, u32 *outRows, u32 inDestStride, const u8 *inSrcRows, u32 inSrcStride,
	u32 inWidth, u32 inRows, const u32 *inTable, u32 inCount);
// Source indices are mapped to the nearest destination colour unless the two tables are the same.
void _GRTransCopy8To8(u32 inTransColor, u8 *outRows, u32 inDestStride, const u8 *inSrcRows, u32 inSrcStride,
	u32 inWidth, u32 inRows, const u32 *inSrcTable, u32 inSrcCount, const u32 *inDestTable, u32 inDestCount);

