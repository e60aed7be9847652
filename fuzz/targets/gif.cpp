// A GIF stream decoded whole and fed in pieces as a download gives it; both must give the same images and the
// same error.
#include "CDecompressGif.h"
#include "FuzzPlatform.h"
#include "UError.h"
#include "UGraphics.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Larger images are decoded but not copied for the comparison, nor masked.
const size_t kMaxComparedBytes = 1u << 16;
// Inputs that announce larger images are skipped: their zeroed pixels alone make a run slow.
const u64 kMaxDecodedPixels = 1u << 20;
const u32 kMaxCalls = 1u << 16;

class CGifProbe : public CDecompressGif {
public:
	using CDecompressGif::CDecompressGif;
	const SPixmap &Pixmap() const { return mPixmap; }
};

struct SOutcome {
	std::vector<std::string> images;
	std::string error;
	bool complete = false;
};

std::string Describe(CGifProbe &ioDecoder)
{
	const SPixmap &p = ioDecoder.Pixmap();
	std::string text = std::to_string(p.width) + "x" + std::to_string(p.height) + " " +
		std::to_string(ioDecoder.mCtrBlock.flags) + "/" + std::to_string(ioDecoder.mCtrBlock.transparent_colour);
	size_t size = (size_t)p.rowBytes * p.height;
	if (p.depth != 8 || p.rowBytes != p.width || p.colorCount != 256 || !p.data || !p.colorTab) std::abort();
	if (size > kMaxComparedBytes) return text;
	text.append((const char *)p.data, size);
	text.append((const char *)p.colorTab, 256 * 4);
	TImage mask = ioDecoder.GetTransMask();
	if (mask) UGraphics::DisposeImage(mask);
	return text;
}

u32 ReadLE16(const u8 *inData) { return (u32)inData[0] | (u32)inData[1] << 8; }

u32 SkipSubBlocks(const u8 *inData, u32 inSize, u32 inAt)
{
	while (inAt < inSize && inData[inAt]) inAt += inData[inAt] + 1u;
	return inAt + 1;
}

// A rough walk over the blocks: false when an image descriptor announces more than the cap.
bool AnnouncesSmallImages(const u8 *inData, u32 inSize)
{
	if (inSize < 13) return true;
	u32 at = 13 + ((inData[10] & 0x80) ? 3u << ((inData[10] & 7) + 1) : 0);
	while (at < inSize) {
		u8 separator = inData[at++];
		if (separator == ',') {
			if (at + 9 > inSize) return true;
			if ((u64)ReadLE16(inData + at + 4) * ReadLE16(inData + at + 6) > kMaxDecodedPixels) return false;
			u8 flags = inData[at + 8];
			at += 9 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0) + 1;
			at = SkipSubBlocks(inData, inSize, at);
		} else if (separator == '!') {
			at = SkipSubBlocks(inData, inSize, at + 1);
		} else if (separator != 0) {
			break;
		}
	}
	return true;
}

// One call and the images it completes, as the animated view takes them.
bool Step(CGifProbe &ioDecoder, const u8 *inData, u32 inSize, SOutcome &ioOutcome)
{
	for (u32 call = 0; call < kMaxCalls; call++) {
		bool rows = ioDecoder.Decompress(inData, inSize);
		if (ioDecoder.mIsCompleteImage) ioOutcome.images.push_back(Describe(ioDecoder));
		else if (!rows || ioDecoder.IsComplete()) return true;
	}
	return false;
}

SOutcome Decode(const u8 *inData, u32 inSize, u8 inPieceSeed, bool inPieces)
{
	SOutcome outcome;
	CGifProbe decoder(inSize, true);
	try {
		u32 given = inPieces ? 0 : inSize, state = inPieceSeed;
		do {
			state = state * 1103515245u + 12345u;
			if (inPieces) given = std::min(inSize, given + 1 + (state >> 16) % 64);
			if (!Step(decoder, inData, given, outcome)) std::abort();
		} while (given < inSize);
	} catch (const CErrorMessage &error) {
		outcome.error = std::string((const char *)error.mErrorMessage + 1, error.mErrorMessage[0]);
	} catch (const SError &error) {
		outcome.error = std::to_string(error.type) + "," + std::to_string(error.id);
	}
	outcome.complete = decoder.IsComplete();
	return outcome;
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	FuzzPlatform::SCounts before = FuzzPlatform::Counts();
	CFuzzInput input(inData, inSize);
	u8 seed = input.TakeByte();
	u32 size;
	const u8 *file = input.TakeRest(size);
	if (!AnnouncesSmallImages(file, size)) return 0;
	// A copy of exactly the file, so a read past the bytes shows.
	std::vector<u8> bytes(file, file + size);
	SOutcome whole = Decode(bytes.data(), size, seed, false), pieces = Decode(bytes.data(), size, seed, true);
	if (whole.images != pieces.images || whole.error != pieces.error || whole.complete != pieces.complete)
		std::abort();
	FuzzPlatform::CheckNothingLeft(before);
	return 0;
}
