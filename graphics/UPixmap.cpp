/*
 * Reads and draws 'PIXM' items: a 16-byte header with a big-endian layer count, a table of 48-byte
 * layer records, then colour tables and pixel rows at offsets past that table. Each public call
 * locks the item through StPixmapItem, which clips the layer count to records that fit. Draw
 * validates the chosen layer, copies and may lighten or darken its colour table, then copies
 * pixels while the item is still locked, and falls back to a crossed box when anything fails. The
 * two _GRTransCopy routines copy 8-bit indexed rows into 32-bit or 8-bit rows, skipping the
 * transparent index.
 */
#include "UPixmap.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UMemory.h"
#include <algorithm>
#include <climits>

namespace {

enum : u32 {
	kItemHeaderSize = 16,
	kLayerCountOffset = 14,
	kLayerRecordSize = 48,
	kMaxColors = 256
};

// The item as stored; only layer records that lie wholly inside it count.
struct SPixmapItem {
	const u8 *data;
	u32 size;
	u32 count;
	// From the announced count, so a cut record table leaves every layer's data outside the item.
	u64 dataStart;
};

SPixmapItem ReadItem(const void *inData, u32 inSize)
{
	SPixmapItem item = { (const u8 *)inData, inSize, 0, 0 };
	// An item shorter than the header keeps count 0, so every caller sees no layers.
	if (inSize < kItemHeaderSize) return item;
	u32 announced = ReadBE16(item.data + kLayerCountOffset);
	item.count = std::min<u32>(announced, (inSize - kItemHeaderSize) / kLayerRecordSize);
	// Example: size 100 with 3 announced gives (100 - 16) / 48 = 1 usable record, and a data start
	// of 16 + 3 * 48 = 160, past the item, so no layer passes InsideItem.
	item.dataStart = kItemHeaderSize + (u64)announced * kLayerRecordSize;
	return item;
}

// Keeps the item locked while it is read.
class StPixmapItem {
public:
	// mLock is declared before mItem, so the handle is locked before ReadItem reads it.
	explicit StPixmapItem(THdl inPixmap) : mLock(inPixmap), mItem(ReadItem(mLock.Data(), UMemory::GetSize(inPixmap))) {}
	const SPixmapItem &Item() const { return mItem; }
private:
	StHandleLocker mLock;
	SPixmapItem mItem;
};

const u8 *LayerRecord(const SPixmapItem &inItem, u32 inLayer)
{
	// Layers count from 1; callers keep inLayer between 1 and count, and count covers only records
	// wholly inside the item.
	return inItem.data + kItemHeaderSize + (size_t)(inLayer - 1) * kLayerRecordSize;
}

u32 NearestLayer(const SPixmapItem &inItem, const SRect &inRect)
{
	// With 0 or 1 layers no sizes are read: 0 for none, else layer 1.
	if (inItem.count < 2) return inItem.count;
	s64 width = (s64)inRect.right - inRect.left, height = (s64)inRect.bottom - inRect.top;
	u32 best = 1;
	u64 bestDistance = UINT64_MAX;
	for (u32 layer = 1; layer <= inItem.count; layer++) {
		const u8 *record = LayerRecord(inItem, layer);
		s64 dw = (s64)ReadBE32(record) - width, dh = (s64)ReadBE32(record + 4) - height;
		// The score is the sum of the width and height differences, and strict less-than keeps the
		// first of equal scores. Example: for 32 by 32, layers of 16x16 and 48x48 both score 32
		// and the first wins; an exact 32x32 scores 0 and ends the loop.
		u64 distance = (u64)(dw < 0 ? -dw : dw) + (u64)(dh < 0 ? -dh : dh);
		if (distance < bestDistance) {
			best = layer;
			bestDistance = distance;
			if (!distance) break;
		}
	}
	return best;
}

struct SLayer {
	SPixmap pixmap;
	bool transparent;
	u32 transColor;		// as stored, like a colour table entry
	u32 table[kMaxColors];	// a copy, so it can be adjusted and is aligned
};

bool InsideItem(const SPixmapItem &inItem, u32 inOffset, u64 inLength)
{
	// Summed in 64 bits, so a large offset plus a long length cannot wrap below the item size.
	return inItem.dataStart + inOffset + inLength <= inItem.size;
}

// False when the record announces a layer that cannot be drawn or data that is not inside the item.
bool ReadLayer(const SPixmapItem &inItem, u32 inLayer, SLayer &outLayer)
{
	const u8 *record = LayerRecord(inItem, inLayer);
	SPixmap &p = outLayer.pixmap;
	p.width = ReadBE32(record);
	p.height = ReadBE32(record + 4);
	p.rowBytes = ReadBE32(record + 8);
	p.colorCount = ReadBE16(record + 34);
	p.depth = record[40];
	p.misc = 0;
	// Both offsets are relative to dataStart, the end of the announced record table.
	u32 tableOffset = ReadBE32(record + 16), rowsOffset = ReadBE32(record + 20);
	if (p.width > kMaxPixmapLayerSide || p.height > kMaxPixmapLayerSide || !UPixmap::IsValid(p)) return false;
	// Checked with the announced colour count before it is clipped to 256, so the whole announced
	// table must lie inside the item.
	if (!InsideItem(inItem, tableOffset, (u64)p.colorCount * 4)) return false;
	if (!InsideItem(inItem, rowsOffset, (u64)p.rowBytes * p.height)) return false;
	p.colorCount = std::min<u32>(p.colorCount, kMaxColors);
	UMemory::Copy(outLayer.table, inItem.data + inItem.dataStart + tableOffset, p.colorCount * 4);
	p.colorTab = outLayer.table;
	// Rows are not copied: p.data points into the locked item, so the layer must be drawn while
	// the lock is held.
	p.data = (void *)(inItem.data + inItem.dataStart + rowsOffset);
	UMemory::Copy(&outLayer.transColor, record + 28, 4);
	outLayer.transparent = record[45] & 1;
	return true;
}

// Lighter halves toward white (0 becomes 128, 255 stays 255); Darker halves toward black (255
// becomes 127).
u8 Lighter(u8 inValue) { return (u8)(inValue / 2 + 128); }
u8 Darker(u8 inValue) { return (u8)(inValue / 2); }

// The transparent colour changes with the table, so transparent pixels stay transparent.
void AdjustColors(SLayer &ioLayer, u16 inMode)
{
	// Only indexed layers have a table to adjust; deeper layers draw unchanged in every mode.
	if (ioLayer.pixmap.depth > 8) return;
	u8 (*adjust)(u8);
	if (inMode == pixmapMode_Lighten) adjust = Lighter;
	else if (inMode == pixmapMode_Darken) adjust = Darker;
	else return;
	u8 *bytes = (u8 *)ioLayer.table;
	// Every byte of each four-byte entry is adjusted, the fourth included.
	for (u32 i = 0; i < ioLayer.pixmap.colorCount * 4; i++) bytes[i] = adjust(bytes[i]);
	u8 *trans = (u8 *)&ioLayer.transColor;
	for (u32 i = 0; i < 4; i++) trans[i] = adjust(trans[i]);
}

bool DrawLayer(THdl inPixmap, u32 inLayer, TImage inImage, const SRect &inRect, u16 inAlign, u16 inMode)
{
	StPixmapItem locked(inPixmap);
	const SPixmapItem &item = locked.Item();
	// Layer 0 is matched here against the drawing rectangle.
	u32 layer = inLayer ? inLayer : NearestLayer(item, inRect);
	SLayer l;
	if (!layer || layer > item.count || !ReadLayer(item, layer, l)) return false;
	AdjustColors(l, inMode);
	const SPixmap &p = l.pixmap;
	// The layer keeps its own size and is placed inside inRect by inAlign.
	SRect dest(0, 0, (s32)p.width, (s32)p.height);
	dest.Align(inAlign, inRect);
	SPoint at(dest.left, dest.top);
	if (l.transparent)
		UGraphics::CopyPixelsTrans(inImage, at, p, kZeroPoint, p.width, p.height, l.transColor, 0);
	else
		UGraphics::CopyPixels(inImage, at, p, kZeroPoint, p.width, p.height, 0);
	return true;
}

// One pixel to the left, staying put at the end of the coordinate range.
s32 LeftOf(s32 inX) { return inX == INT32_MIN ? inX : inX - 1; }

void DrawMissing(TImage inImage, const SRect &inRect)
{
	SColor ink;
	UGraphics::GetSysColor(6, ink);	// the button text
	UGraphics::SetInkColor(inImage, ink);
	UGraphics::SetPenSize(inImage, 1);
	UGraphics::FrameRect(inImage, inRect);
	UGraphics::DrawLine(inImage, SLine{ SPoint(inRect.left, inRect.top), SPoint(inRect.right, inRect.bottom) });
	// The second diagonal mirrors the first, from the last column inside to one column left of the
	// rectangle; LeftOf keeps that step from overflowing.
	UGraphics::DrawLine(inImage, SLine{ SPoint(LeftOf(inRect.right), inRect.top), SPoint(LeftOf(inRect.left), inRect.bottom) });
}

}

void UPixmap::GetLayerSize(THdl inPixmap, u32 inLayer, u32 &outWidth, u32 &outHeight)
{
	Require(inPixmap && inLayer);
	StPixmapItem locked(inPixmap);
	// Only the record count is checked here; the sizes come back without the checks ReadLayer
	// applies.
	if (inLayer > locked.Item().count) __Fail(errorType_General, 12);
	const u8 *record = LayerRecord(locked.Item(), inLayer);
	outWidth = ReadBE32(record);
	outHeight = ReadBE32(record + 4);
}

u32 UPixmap::GetNearestLayer(THdl inPixmap, TImage, const SRect &inRect)
{
	Require(inPixmap);
	StPixmapItem locked(inPixmap);
	return NearestLayer(locked.Item(), inRect);
}

void UPixmap::Draw(THdl inPixmap, u32 inLayer, TImage inImage, const SRect &inRect, u16 inAlign, u16 inMode)
{
	bool drawn = false;
	if (inPixmap) {
		// An SError from locking or reading the item is turned into the crossed box instead of
		// being raised.
		try {
			drawn = DrawLayer(inPixmap, inLayer, inImage, inRect, inAlign, inMode);
		} catch (const SError &) {
			drawn = false;
		}
	}
	// Also reached for a null handle, no layers, a layer past the count, or a record ReadLayer
	// rejects.
	if (!drawn) DrawMissing(inImage, inRect);
}

bool UPixmap::IsValid(const SPixmap &inPixmap)
{
	u64 packed;
	switch (inPixmap.depth) {
		// The fewest bytes a row can hold. Example: width 10 at depth 4 needs (40 + 7) / 8 = 5,
		// and width 10 at depth 24 needs 30.
		case 1: case 2: case 4: packed = ((u64)inPixmap.width * inPixmap.depth + 7) / 8; break;
		case 8: case 16: case 24: case 32: packed = (u64)inPixmap.width * (inPixmap.depth / 8); break;
		default: return false;
	}
	if (inPixmap.rowBytes < packed) return false;
	// Indexed depths also need at least one colour entry.
	return inPixmap.depth > 8 || inPixmap.colorCount != 0;
}

void _GRTransCopy8To32(u32 inTransColor, u32 *outRows, u32 inDestStride, const u8 *inSrcRows, u32 inSrcStride,
	u32 inWidth, u32 inRows, const u32 *inTable, u32 inCount)
{
	u32 count = std::min<u32>(inCount, kMaxColors);
	// Zero-filled, so an index at or past the count writes 0 and never reads past the table.
	u32 table[kMaxColors] = {};
	for (u32 i = 0; i < count; i++) {
		const u8 *e = (const u8 *)&inTable[i];
		// The entry's first three bytes are written in reverse order with a zero fourth, the
		// destination layout the header gives.
		const u8 pixel[4] = { e[2], e[1], e[0], 0 };
		UMemory::Copy(&table[i], pixel, 4);
	}
	u32 transIndex;
	// When no entry equals the transparent colour, skip is false and every pixel is written.
	bool skip = UGraphics::GetExactColor(inTransColor, inTable, count, transIndex);
	for (u32 y = 0; y < inRows; y++) {
		const u8 *s = inSrcRows + (size_t)y * inSrcStride;
		u32 *d = (u32 *)((u8 *)outRows + (size_t)y * inDestStride);
		for (u32 x = 0; x < inWidth; x++)
			if (!skip || s[x] != transIndex) d[x] = table[s[x]];
	}
}

void _GRTransCopy8To8(u32 inTransColor, u8 *outRows, u32 inDestStride, const u8 *inSrcRows, u32 inSrcStride,
	u32 inWidth, u32 inRows, const u32 *inSrcTable, u32 inSrcCount, const u32 *inDestTable, u32 inDestCount)
{
	u32 srcCount = std::min<u32>(inSrcCount, kMaxColors), destCount = std::min<u32>(inDestCount, kMaxColors);
	u8 map[kMaxColors];
	bool same = srcCount == destCount && UMemory::Equal(inSrcTable, inDestTable, srcCount * 4);
	for (u32 i = 0; i < kMaxColors; i++)
		map[i] = same || i >= srcCount ? (u8)i : (u8)UGraphics::GetNearestColor(inSrcTable[i], inDestTable, destCount);
	u32 transIndex;
	bool skip = UGraphics::GetExactColor(inTransColor, inSrcTable, srcCount, transIndex);
	for (u32 y = 0; y < inRows; y++) {
		const u8 *s = inSrcRows + (size_t)y * inSrcStride;
		u8 *d = outRows + (size_t)y * inDestStride;
		for (u32 x = 0; x < inWidth; x++)
			if (!skip || s[x] != transIndex) d[x] = map[s[x]];
	}
}
