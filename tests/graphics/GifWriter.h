/*
 * Builds GIF byte streams piece by piece for the tests: Header, Control, Extension and ImageBlock
 * each return one block, to be appended in file order. ImageBlock reorders pixels for interlacing,
 * LZW-encodes them with BitWriter packing codes least significant bit first, and splits the result
 * into length-prefixed sub-blocks. MakeImage and Pattern supply repeatable pixel data. The options
 * in SGifImage and SLzwOptions let a test vary code size, sub-block size, interlacing, the end
 * code and clearing.
 */
#pragma once
// GIF files written from the format's tables, with a small LZW encoder: for the decoder's and the views' tests.
#include "DecompressTest.h"
#include "CDecompressGif.h"
#include <algorithm>
#include <map>

inline void Append(Bytes &ioBytes, const Bytes &inMore)
{
	ioBytes.insert(ioBytes.end(), inMore.begin(), inMore.end());
}
inline void PutLE16(Bytes &ioBytes, u32 inValue)
{
	ioBytes.push_back((u8)inValue);
	ioBytes.push_back((u8)(inValue >> 8));
}

// LSB-first codes, as the decoder reads them.
class BitWriter {
public:
	void Put(u32 inCode, u32 inWidth)
	{
		// mAccum holds fewer than 8 pending bits between calls, so shifted codes stay within the
		// 32-bit accumulator for the widths used here.
		mAccum |= inCode << mCount;
		mCount += inWidth;
		while (mCount >= 8) {
			mBytes.push_back((u8)mAccum);
			mAccum >>= 8;
			mCount -= 8;
		}
	}
	Bytes Finish()
	{
		// Flushes a partial final byte, padded with zero bits above.
		if (mCount) mBytes.push_back((u8)mAccum);
		return mBytes;
	}
private:
	Bytes mBytes;
	u32 mAccum = 0, mCount = 0;
};

struct SLzwOptions {
	bool endCode = true;
	bool clearWhenFull = false;
};

inline Bytes LzwEncode(const Bytes &inPixels, u32 inMinSize, SLzwOptions inOptions = SLzwOptions())
{
	// With minimum size 2, clear is 4, end is 5, the first free code is 6, and codes start 3 bits
	// wide.
	const u32 clear = 1u << inMinSize, end = clear + 1;
	BitWriter out;
	std::map<std::pair<u32, u8>, u32> table;
	u32 width = inMinSize + 1, next = clear + 2;
	out.Put(clear, width);
	auto reset = [&] {
		table.clear();
		width = inMinSize + 1;
		next = clear + 2;
	};
	// The decoder adds its entry one code later, but widens at the same code as this count.
	auto emit = [&](u32 inCode) {
		out.Put(inCode, width);
		if (next < kGifCodeLimit) next++;
		// Widens when next passes 1<<width: at width 3, the emit that takes next from 8 to 9 makes
		// later codes 4 bits.
		if (next > (1u << width) && width < 12) width++;
	};
	if (inPixels.empty()) {
		out.Put(end, width);
		return out.Finish();
	}
	u32 prefix = inPixels[0];
	for (size_t i = 1; i < inPixels.size(); i++) {
		u8 pixel = inPixels[i];
		auto found = table.find({prefix, pixel});
		if (found != table.end()) {
			prefix = found->second;
			continue;
		}
		// Once next reaches kGifCodeLimit no entries are added. Without clearWhenFull, the encoder
		// keeps emitting from the frozen table at full width.
		if (next < kGifCodeLimit) table[{prefix, pixel}] = next;
		bool full = next >= kGifCodeLimit;
		emit(prefix);
		if (full && inOptions.clearWhenFull) {
			out.Put(clear, width);
			reset();
		}
		prefix = pixel;
	}
	emit(prefix);
	if (inOptions.endCode) out.Put(end, width);
	return out.Finish();
}

inline Bytes SubBlocks(const Bytes &inData, u32 inSize, bool inTerminator = true)
{
	Bytes out;
	for (size_t at = 0; at < inData.size(); at += inSize) {
		// The count is stored in one byte, so inSize must not exceed 255. For example, 600 bytes
		// at 255 give sub-blocks of 255, 255 and 90, then the zero terminator.
		size_t count = std::min<size_t>(inSize, inData.size() - at);
		out.push_back((u8)count);
		out.insert(out.end(), inData.begin() + at, inData.begin() + at + count);
	}
	if (inTerminator) out.push_back(0);
	return out;
}

struct SGifImage {
	u32 width = 1, height = 1;
	Bytes pixels;	// rows from the top, as shown
	bool interlaced = false;
	Bytes localTable;	// red, green, blue entries; a power of two of them, or none
	u32 minCodeSize = 2;
	SLzwOptions lzw;
	u32 subBlockSize = 255;
	u32 left = 0, top = 0;
};

inline u8 TableBits(const Bytes &inTable)
{
	// Gives log2 of the entry count, rounded up, minus one, as the packed field stores it: 4
	// entries give 1, 256 give 7, and 2 give 0.
	u32 entries = (u32)inTable.size() / 3, bits = 1;
	while ((1u << bits) < entries) bits++;
	return (u8)(bits - 1);
}

inline Bytes StreamOrder(const SGifImage &inImage)
{
	if (!inImage.interlaced) return inImage.pixels;
	Bytes out;
	// Interlaced rows are stored in four passes; e.g. height 5 yields rows 0, 4, 2, 1, 3.
	const u32 starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
	for (u32 pass = 0; pass < 4; pass++)
		for (u32 row = starts[pass]; row < inImage.height; row += steps[pass])
			out.insert(out.end(), inImage.pixels.begin() + row * inImage.width,
				inImage.pixels.begin() + (row + 1) * inImage.width);
	return out;
}

inline Bytes ImageBlock(const SGifImage &inImage)
{
	Bytes out = {','};
	PutLE16(out, inImage.left);
	PutLE16(out, inImage.top);
	PutLE16(out, inImage.width);
	PutLE16(out, inImage.height);
	// 0x40 marks interlacing; 0x80 marks a local table, with its size bits below.
	u8 flags = (u8)(inImage.interlaced ? 0x40 : 0);
	if (!inImage.localTable.empty()) flags |= (u8)(0x80 | TableBits(inImage.localTable));
	out.push_back(flags);
	Append(out, inImage.localTable);
	out.push_back((u8)inImage.minCodeSize);
	Append(out, SubBlocks(LzwEncode(StreamOrder(inImage), inImage.minCodeSize, inImage.lzw), inImage.subBlockSize));
	return out;
}

inline Bytes Header(u32 inWidth, u32 inHeight, const Bytes &inGlobalTable, const char *inVersion = "89a")
{
	Bytes out = {'G', 'I', 'F'};
	for (u32 i = 0; i < 3; i++) out.push_back((u8)inVersion[i]);
	PutLE16(out, inWidth);
	PutLE16(out, inHeight);
	// The background colour index and the aspect ratio are both written as zero.
	out.push_back((u8)(inGlobalTable.empty() ? 0 : 0x80 | TableBits(inGlobalTable)));
	out.push_back(0);
	out.push_back(0);
	Append(out, inGlobalTable);
	return out;
}

inline Bytes Control(u8 inFlags, u16 inDelay, u8 inTransparent)
{
	// A graphic control extension: a fixed 4-byte body of flags, little-endian delay and
	// transparent index, then the block terminator.
	Bytes out = {'!', 0xF9, 4, inFlags};
	PutLE16(out, inDelay);
	out.push_back(inTransparent);
	out.push_back(0);
	return out;
}

inline Bytes Extension(u8 inLabel, const Bytes &inData)
{
	Bytes out = {'!', inLabel};
	// Five-byte sub-blocks, so any payload longer than five bytes spans several.
	Append(out, SubBlocks(inData, 5));
	return out;
}

// Red, green, blue and white.
inline const Bytes kFourColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

inline Bytes Pattern(u32 inCount, u32 inColours, u32 inSeed)
{
	Bytes out(inCount);
	u32 state = inSeed;
	for (auto &pixel : out) {
		// A multiply-and-add state update: the same seed always yields the same pixels, each in
		// 0..inColours-1.
		state = state * 1103515245u + 12345u;
		pixel = (u8)((state >> 16) % inColours);
	}
	return out;
}

inline SGifImage MakeImage(u32 inWidth, u32 inHeight, u32 inColours = 4, u32 inSeed = 1)
{
	SGifImage image;
	image.width = inWidth;
	image.height = inHeight;
	image.pixels = Pattern(inWidth * inHeight, inColours, inSeed);
	return image;
}
