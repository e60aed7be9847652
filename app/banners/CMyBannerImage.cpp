/*
 * Turns the image-type field of an agreement or a server banner into a four-character type code,
 * makes the decoder for that code, and runs a decoder over a whole image held in memory. The
 * agreement sends a small integer that a table maps to a code, and the banner sends the code
 * itself as four big-endian bytes. Either result picks the decoder in NewBannerDecoder, which
 * DecodeBannerImage then drives round by round.
 */
#include "CMyBannerImage.h"
#include "CDecompressBmp.h"
#include "CDecompressGif.h"
#include "CDecompressJpeg.h"
#include "CDecompressPict.h"
#include "UByteOrder.h"
#include "UFieldData.h"

namespace {

enum : u16 { kField_ImageType = 152 };

// A GIF decoder stops after each image of the stream: enough rounds for any banner, and an end for a broken one.
const u32 kMaxDecodeRounds = 10000;

}

u32 ReadAgreementImageType(TFieldData inFields)
{
	if (!UFieldData::GetFieldSize(inFields, kField_ImageType)) return 0;
	s32 value = UFieldData::GetInteger(inFields, kField_ImageType);
	static const u32 kCodes[] = {0, kImageType_URL, 0, kImageType_JPEG, kImageType_GIF, kImageType_BMP, kImageType_PICT};
	// Example: value 4 gives kCodes[4], the GIF code, and value 2 gives 0.
	if (value >= 1 && value <= 6) return kCodes[value];
	// A code sent in the other byte order.
	u32 swapped = ((u32)value >> 24) | (((u32)value >> 8) & 0xFF00) | (((u32)value << 8) & 0xFF0000) |
		((u32)value << 24);
	// The swap reverses the four bytes, so a type code read as an integer in the other order still
	// matches. The zero entries are skipped, so a swapped 0 never passes.
	for (u32 code : kCodes)
		if (code && code == swapped) return code;
	return 0;
}

u32 ReadServerBannerType(TFieldData inFields)
{
	u8 code[4];
	if (UFieldData::GetFieldSize(inFields, kField_ImageType) != sizeof(code) ||
		UFieldData::GetField(inFields, kField_ImageType, code, sizeof(code)) != sizeof(code))
		return 0;
	return ReadBE32(code);
}

CDecompressImage *NewBannerDecoder(u32 inType, u32 inSize)
{
	switch (inType) {
		case kImageType_JPEG: return new CDecompressJpeg(inSize, true);
		case kImageType_GIF: return new CDecompressGif(inSize, true);
		case kImageType_PICT: return new CDecompressPict(inSize, true);
		case kImageType_BMP: return new CDecompressBitmap(inSize, true);
		default: return nullptr;
	}
}

bool DecodeBannerImage(CDecompressImage &ioDecoder, const void *inData, u32 inSize, void (*inRows)(void *inContext),
	void *inContext)
{
	try {
		for (u32 round = 0; round < kMaxDecodeRounds && !ioDecoder.IsComplete(); round++) {
			// Each round hands the decoder the whole buffer again. A round that gives no rows
			// while the image is still incomplete ends the decode as failed, and the round cap
			// ends a stream that keeps giving rows forever.
			if (ioDecoder.Decompress(inData, inSize)) inRows(inContext);
			else if (!ioDecoder.IsComplete()) return false;	// it wants bytes that will never come
		}
	} catch (const CErrorMessage &) {
		return false;
	}
	return ioDecoder.IsComplete();
}
