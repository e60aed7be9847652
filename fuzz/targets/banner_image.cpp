// The agreement (109) and the server banner (122) as the server sends them: the image type from field 152, and an
// image that comes with it (151) through the decoder that type chooses, whole, as the banner window decodes it.
// A shown type always has a decoder, any other none, and a decoding ends.
#include "CDecompressImage.h"
#include "CMyBannerImage.h"
#include "FuzzPlatform.h"
#include "SMyServerTran.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Images announcing more are not decoded, and their blocks fail as in a full memory: their zeroed pixels alone
// make a run slow.
const u64 kMaxDecodedPixels = 1u << 20;
const size_t kLargestBlock = 4 * kMaxDecodedPixels;
const size_t kHeadSize = 2048;

struct SRows {
	CDecompressImage *decoder;
	u32 calls;
};

void Rows(void *inContext)
{
	SRows *rows = (SRows *)inContext;
	rows->calls++;
	u32 width, height;
	if (!rows->decoder->GetSize(width, height)) std::abort();	// rows come only once the size is known
}

bool IsShown(u32 inType)
{
	return inType == kImageType_JPEG || inType == kImageType_GIF || inType == kImageType_PICT ||
		inType == kImageType_BMP;
}

void Decode(u32 inType, const std::vector<u8> &inImage)
{
	std::unique_ptr<CDecompressImage> decoder(NewBannerDecoder(inType, (u32)inImage.size()));
	if (!decoder != !IsShown(inType)) std::abort();
	if (!decoder || inImage.empty()) return;
	SRows rows = {decoder.get(), 0};
	try {
		// A first call over the head learns the size, as a download's first bytes would; a large image is not
		// decoded further.
		decoder->Decompress(inImage.data(), (u32)std::min<size_t>(inImage.size(), kHeadSize));
		u32 width, height;
		if (decoder->GetSize(width, height) && (u64)width * height > kMaxDecodedPixels) return;
		bool complete = DecodeBannerImage(*decoder, inImage.data(), (u32)inImage.size(), Rows, &rows);
		if (complete != decoder->IsComplete()) std::abort();
	} catch (const CErrorMessage &) {	// the first call's; the banner window's own loop catches its own
	} catch (const SError &) {
	}
}

void Exercise(CFuzzInput &ioInput)
{
	FuzzPlatform::SetLargestBlock(kLargestBlock);
	u32 size;
	const u8 *bytes = ioInput.TakeRest(size);
	StFieldData list;
	UFieldData::SetDataHandle(list, UMemory::NewHandle(bytes, size), 0);
	std::vector<u8> image(UFieldData::GetFieldSize(list, 151));
	image.resize(UFieldData::GetField(list, 151, image.data(), (u32)image.size()));
	SMyAgreement agreement;
	ReadAgreement(list, agreement);
	Decode(agreement.imageType, image);
	SMyServerBanner banner;
	ReadServerBanner(list, banner);
	Decode(banner.type, image);
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
