#pragma once
// 'PIXM' items written byte by byte for the tests: 14 unread bytes, a big-endian u16 layer count, 48-byte layer
// records, then the data area that the records' offsets point into.
#include "UMemory.h"
#include <vector>

struct SPixmapRecord {
	u32 width, height, rowBytes;
	u32 tableOffset, rowsOffset;	// from the start of the data area
	u32 transRGB;			// 0xRRGGBB, stored as a colour entry r, g, b, 0
	u16 colorCount;
	u8 depth, flags;
};

class CPixmapBytes {
public:
	std::vector<SPixmapRecord> records;
	std::vector<u8> data;

	// An 8-bit layer filled with one index; colours as 0xRRGGBB; a transparent index of -1 for none.
	SPixmapRecord &AddIndexed(u32 inWidth, u32 inHeight, const std::vector<u32> &inColors, u8 inFill,
		int inTransIndex = -1)
	{
		SPixmapRecord r = { inWidth, inHeight, inWidth, 0, 0, 0, (u16)inColors.size(), 8, 0 };
		r.tableOffset = (u32)data.size();
		for (u32 c : inColors) { u8 e[4] = { (u8)(c >> 16), (u8)(c >> 8), (u8)c, 0 }; data.insert(data.end(), e, e + 4); }
		r.rowsOffset = (u32)data.size();
		data.insert(data.end(), (size_t)inWidth * inHeight, inFill);
		if (inTransIndex >= 0) {
			r.transRGB = inColors[inTransIndex];
			r.flags = 1;
		}
		records.push_back(r);
		return records.back();
	}
	// A 24-bit layer of one colour, bytes red, green, blue.
	SPixmapRecord &AddRGB(u32 inWidth, u32 inHeight, u32 inRGB)
	{
		SPixmapRecord r = { inWidth, inHeight, inWidth * 3, 0, (u32)data.size(), 0, 0, 24, 0 };
		for (u32 i = 0; i < inWidth * inHeight; i++) {
			u8 p[3] = { (u8)(inRGB >> 16), (u8)(inRGB >> 8), (u8)inRGB };
			data.insert(data.end(), p, p + 3);
		}
		records.push_back(r);
		return records.back();
	}
	// inCount < 0: the number of records; the unread bytes are 0xEE, so nothing may depend on them.
	std::vector<u8> Bytes(int inCount = -1) const
	{
		std::vector<u8> out(14, 0xEE);
		u16 count = inCount < 0 ? (u16)records.size() : (u16)inCount;
		out.push_back((u8)(count >> 8));
		out.push_back((u8)count);
		for (const SPixmapRecord &r : records) {
			u8 rec[48];
			for (u8 &b : rec) b = 0xEE;
			Put32(rec + 0, r.width);
			Put32(rec + 4, r.height);
			Put32(rec + 8, r.rowBytes);
			Put32(rec + 16, r.tableOffset);
			Put32(rec + 20, r.rowsOffset);
			rec[28] = (u8)(r.transRGB >> 16);
			rec[29] = (u8)(r.transRGB >> 8);
			rec[30] = (u8)r.transRGB;
			rec[31] = 0;
			rec[34] = (u8)(r.colorCount >> 8);
			rec[35] = (u8)r.colorCount;
			rec[40] = r.depth;
			rec[45] = r.flags;
			out.insert(out.end(), rec, rec + 48);
		}
		out.insert(out.end(), data.begin(), data.end());
		return out;
	}
	THdl NewHandle(int inCount = -1) const
	{
		std::vector<u8> bytes = Bytes(inCount);
		return UMemory::NewHandle(bytes.data(), (u32)bytes.size());
	}

private:
	static void Put32(u8 *outBytes, u32 inValue)
	{
		outBytes[0] = (u8)(inValue >> 24);
		outBytes[1] = (u8)(inValue >> 16);
		outBytes[2] = (u8)(inValue >> 8);
		outBytes[3] = (u8)inValue;
	}
};

// 0xRRGGBB as PixelAt reads it (0xBBGGRR).
inline u32 PixelOf(u32 inRGB) { return ((inRGB & 0xFF) << 16) | (inRGB & 0xFF00) | ((inRGB >> 16) & 0xFF); }
