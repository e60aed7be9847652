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
	// A copy of exactly the file, so a read past the bytes shows.
	std::vector<u8> bytes(file, file + size);
	SOutcome whole = Decode(bytes.data(), size, seed, false), pieces = Decode(bytes.data(), size, seed, true);
	if (whole.images != pieces.images || whole.error != pieces.error || whole.complete != pieces.complete)
		std::abort();
	FuzzPlatform::CheckNothingLeft(before);
	return 0;
}
