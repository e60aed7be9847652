#pragma once
// The pixel row formats of PICT files: PackBits runs and the expansion of stored pixels to the decoder's pixmap.
#include "Base.h"

class UPictRows {
public:
	// Unpacks PackBits data of 1- or 2-byte units; never writes past inDestSize bytes (the surplus is dropped).
	// Returns the bytes written.
	static u32 UnpackPackBits(u8 *outDest, u32 inDestSize, const u8 *inSource, u32 inSourceSize, u32 inUnit);
	// inCount indices of 1, 2, 4 or 8 bits, most significant bits first, to one byte each.
	static void ExpandBuf8(u8 *outDest, const u8 *inSource, u32 inCount, u32 inPixelSize);
	// inCount big-endian 16-bit pixels (5 bits a colour) to red, green, blue, 255.
	static void ExpandBuf(u8 *outDest, const u8 *inSource, u32 inCount);
	static void Expand16Bpp(u8 *outDest, u16 inPixel);
	// inCount pixels from component planes: 3 (red, green, blue) or 4 (alpha, red, green, blue).
	static void MergePlanes(u8 *outDest, const u8 *inSource, u32 inCount, u32 inComponents);
};
