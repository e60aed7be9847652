// A bitmap file decoded whole, then again as it would arrive in pieces with the image fetched between them: both
// runs must end alike, with the same pixmap and the same screen image.
#include "CDecompressBmp.h"
#include "FuzzPlatform.h"
#include "UError.h"
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

bool _FuzzSameImages(TImage inA, TImage inB);

namespace {

// Keeps one input quick; larger sizes are the unit tests'. The stand-in images refuse longer sides.
const u64 kMaxPixels = 1u << 18;
const s64 kMaxSide = 4096;

class CFuzzBitmap : public CDecompressBitmap {
public:
	explicit CFuzzBitmap(u32 inSize) : CDecompressBitmap(inSize, true) {}
	const SPixmap &Pixmap() const { return mPixmap; }
	u32 ReadRows() const { return mReadRows; }
	u32 UpdateRows() const { return mUpdateRows; }
};

// The size as the file announces it, read on its own so that huge images are skipped.
bool IsSmall(const u8 *inFile, u32 inSize)
{
	if (inSize < 26) return true;
	u32 header = inFile[14] | inFile[15] << 8;
	s64 width, height;
	if (header == 12) {
		width = inFile[18] | inFile[19] << 8;
		height = inFile[20] | inFile[21] << 8;
	} else {
		width = (s32)((u32)inFile[18] | (u32)inFile[19] << 8 | (u32)inFile[20] << 16 | (u32)inFile[21] << 24);
		height = (s32)((u32)inFile[22] | (u32)inFile[23] << 8 | (u32)inFile[24] << 16 | (u32)inFile[25] << 24);
	}
	width = std::llabs(width);
	height = std::llabs(height);
	return width <= kMaxSide && height <= kMaxSide && (u64)width * (u64)height <= kMaxPixels;
}

// What a run ended with: "" when whole, else the error.
std::string Outcome(const std::function<void()> &inRun)
{
	try {
		inRun();
	} catch (const CErrorMessage &error) {
		return std::string((const char *)error.mErrorMessage + 1, error.mErrorMessage[0]);
	} catch (const SError &error) {
		return "SError " + std::to_string(error.type) + " " + std::to_string(error.id);
	}
	return "";
}

void CheckInvariants(const CFuzzBitmap &inDecoder)
{
	const SPixmap &p = inDecoder.Pixmap();
	if (inDecoder.ReadRows() > p.height || inDecoder.UpdateRows() > p.height) std::abort();
	if (p.data && p.depth <= 8 && p.colorCount != (1u << p.depth)) std::abort();
}

bool SamePixmaps(const SPixmap &inA, const SPixmap &inB)
{
	if (inA.width != inB.width || inA.height != inB.height || inA.depth != inB.depth ||
		inA.rowBytes != inB.rowBytes || inA.colorCount != inB.colorCount || !inA.data != !inB.data)
		return false;
	if (inA.colorCount && std::memcmp(inA.colorTab, inB.colorTab, inA.colorCount * 4)) return false;
	return !inA.data || !std::memcmp(inA.data, inB.data, (size_t)inA.rowBytes * inA.height);
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	CFuzzInput input(inData, inSize);
	u8 pieceChoice = input.TakeByte();
	u32 size;
	const u8 *file = input.TakeRest(size);
	if (!IsSmall(file, size)) return 0;
	FuzzPlatform::SCounts before = FuzzPlatform::Counts();
	{
		CFuzzBitmap whole(size), pieces(size);
		std::string wholeEnd = Outcome([&] {
			whole.Decompress(file, size);
			whole.GetImagePtr();
		});
		CheckInvariants(whole);
		u32 have = 0, step = pieceChoice % 61 + 1;
		std::string piecesEnd = Outcome([&] {
			do {
				have = std::min(size, have + step);
				bool more = pieces.Decompress(file, have);
				if (more || pieceChoice & 0x80) pieces.GetImagePtr();
				CheckInvariants(pieces);
			} while (have < size);
			pieces.GetImagePtr();
		});
		if (wholeEnd != piecesEnd || whole.IsComplete() != pieces.IsComplete()) std::abort();
		if (whole.ReadRows() != pieces.ReadRows() || !SamePixmaps(whole.Pixmap(), pieces.Pixmap())) std::abort();
		if (wholeEnd.empty() && !_FuzzSameImages(whole.GetImagePtr(), pieces.GetImagePtr())) std::abort();
	}
	FuzzPlatform::CheckNothingLeft(before);
	return 0;
}
