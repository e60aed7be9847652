/*
 * Converts PICT row data into one byte per colour index or four bytes per pixel. PackBits runs are
 * unpacked into a bounded buffer, packed indices are split into single bytes, 16-bit pixels are
 * widened to 8-bit components, and component planes are interleaved. The functions keep no state
 * between calls.
 */
#include "CDecompressPictRows.h"
#include "UByteOrder.h"
#include "UMemory.h"

u32 UPictRows::UnpackPackBits(u8 *outDest, u32 inDestSize, const u8 *inSource, u32 inSourceSize, u32 inUnit)
{
	u32 in = 0, out = 0;
	while (in < inSourceSize && out < inDestSize) {
		u8 flag = inSource[in++];
		// A flag below 128 copies flag + 1 literal units, so flag 2 with 2-byte units copies 6
		// bytes. A short source copies only what is left.
		if (flag < 128) {
			u32 count = (flag + 1u) * inUnit;
			u32 avail = inSourceSize - in;
			u32 take = count < avail ? count : avail;
			u32 room = inDestSize - out;
			UMemory::Copy(outDest + out, inSource + in, take < room ? take : room);
			in += take;
			out += take < room ? take : room;
		} else if (flag > 128) {
			if (inSourceSize - in < inUnit) break;
			for (u32 n = 257u - flag; n && out < inDestSize; n--) {
				u32 room = inDestSize - out;
				UMemory::Copy(outDest + out, inSource + in, inUnit < room ? inUnit : room);
				out += inUnit < room ? inUnit : room;
			}
			in += inUnit;
		}
	}
	return out;
}

void UPictRows::ExpandBuf8(u8 *outDest, const u8 *inSource, u32 inCount, u32 inPixelSize)
{
	if (inPixelSize == 8) {
		UMemory::Copy(outDest, inSource, inCount);
		return;
	}
	u32 mask = (1u << inPixelSize) - 1;
	for (u32 x = 0; x < inCount; x++) {
		u32 bit = x * inPixelSize;
		// For 2-bit pixels, index 5 starts at bit 10, which is byte 1, shifted right by 8 - 2 - 2
		// = 4.
		u32 shift = 8 - inPixelSize - (bit & 7);
		outDest[x] = (u8)((inSource[bit >> 3] >> shift) & mask);
	}
}

void UPictRows::Expand16Bpp(u8 *outDest, u16 inPixel)
{
	// Widened so that 31 becomes 255: white stays white.
	for (u32 i = 0; i < 3; i++) {
		u32 v = (inPixel >> (10 - 5 * i)) & 31;
		outDest[i] = (u8)((v << 3) | (v >> 2));
	}
	outDest[3] = 255;
}

void UPictRows::ExpandBuf(u8 *outDest, const u8 *inSource, u32 inCount)
{
	for (u32 x = 0; x < inCount; x++) Expand16Bpp(outDest + x * 4, ReadBE16(inSource + x * 2));
}

void UPictRows::MergePlanes(u8 *outDest, const u8 *inSource, u32 inCount, u32 inComponents)
{
	// With 4 components the alpha plane comes first and each plane is inCount bytes long. With 3
	// components, alpha is set to 255.
	const u8 *alpha = inComponents == 4 ? inSource : nullptr;
	const u8 *red = inSource + (inComponents == 4 ? inCount : 0);
	const u8 *green = red + inCount, *blue = green + inCount;
	for (u32 x = 0; x < inCount; x++, outDest += 4) {
		outDest[0] = red[x];
		outDest[1] = green[x];
		outDest[2] = blue[x];
		outDest[3] = alpha ? alpha[x] : 255;
	}
}
