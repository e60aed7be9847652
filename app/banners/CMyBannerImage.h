#pragma once
// A banner's or an agreement's image: its type as field 152 gives it, and its bytes through the decoder of that
// type.
#include "Base.h"

class CDecompressImage;

// Image types of banners and agreements.
enum : u32 {
	kImageType_JPEG = 0x4A504547,	// 'JPEG'
	kImageType_GIF = 0x47494666,	// 'GIFf'
	kImageType_PICT = 0x50494354,	// 'PICT'
	kImageType_BMP = 0x424D5020,	// 'BMP '
	kImageType_URL = 0x55524C20	// 'URL '
};

// The agreement's (109) field 152, an integer: 1 a page, 3 JPEG, 4 GIF, 5 BMP, 6 PICT, or one of those codes in the
// other byte order; 0 for anything else or no field.
u32 ReadAgreementImageType(TFieldData inFields);
// The server banner's (122) field 152: exactly four bytes, the type code; 0 otherwise.
u32 ReadServerBannerType(TFieldData inFields);

// The decoder of a shown type (JPEG, GIF, PICT, BMP) for an image of inSize bytes; null for other types. The
// caller deletes it.
CDecompressImage *NewBannerDecoder(u32 inType, u32 inSize);
// The whole image through the decoder, with inRows told after each call that gave rows; true when it came out
// complete. A broken image ends, whatever it announces.
bool DecodeBannerImage(CDecompressImage &ioDecoder, const void *inData, u32 inSize, void (*inRows)(void *inContext),
	void *inContext);
