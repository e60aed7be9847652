// JPEG files decoded from the whole file at once and from a growing prefix in pieces: both give the same result.
#include "FuzzPlatform.h"
#include "CDecompressJpeg.h"
#include "UError.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Larger pictures only cost time: each scan of a progressive file is one pass over every pixel.
const u64 kMaxFuzzPixels = 128 * 128;

class CFuzzJpeg : public CDecompressJpeg {
public:
	using CDecompressJpeg::CDecompressJpeg;
	const SPixmap &Pixmap() const { return mPixmap; }
	u32 Rows() const { return mReadRows; }
};

struct SOutcome {
	bool failed = false;
	bool complete = false;
	u8 message[256] = {};
	std::vector<u8> pixels;
	u32 width = 0, height = 0, depth = 0;
};

// The stand-in images are at most this wide and high.
const u32 kMaxFuzzSide = 4096;

// The largest picture any frame header of the input announces; one too wide or high for the stand-ins counts as
// too large.
u64 AnnouncedPixels(const u8 *inData, u32 inSize)
{
	u64 most = 0;
	for (u32 i = 0; i + 8 < inSize; i++) {
		if (inData[i] != 0xFF || inData[i + 1] < 0xC0 || inData[i + 1] > 0xCF) continue;
		if (inData[i + 1] == 0xC4 || inData[i + 1] == 0xC8 || inData[i + 1] == 0xCC) continue;
		u64 height = u32(inData[i + 5]) << 8 | inData[i + 6], width = u32(inData[i + 7]) << 8 | inData[i + 8];
		if (width > kMaxFuzzSide || height > kMaxFuzzSide) return UINT64_MAX;
		if (width * height > most) most = width * height;
	}
	return most;
}

void Finish(CFuzzJpeg &inDecoder, SOutcome &outOutcome)
{
	outOutcome.complete = inDecoder.IsComplete();
	const SPixmap &p = inDecoder.Pixmap();
	if (inDecoder.Rows() > p.height) std::abort();
	if (!p.data) return;
	if (p.rowBytes != p.width * (p.depth / 8)) std::abort();
	outOutcome.width = p.width;
	outOutcome.height = p.height;
	outOutcome.depth = p.depth;
	const u8 *rows = (const u8 *)p.data;
	outOutcome.pixels.assign(rows, rows + (size_t)p.rowBytes * p.height);
	inDecoder.GetImagePtr();
}

SOutcome Decode(const u8 *inFile, u32 inSize, u32 inTotal, const std::vector<u32> &inPieces)
{
	SOutcome outcome;
	std::vector<u8> received;
	CFuzzJpeg decoder(inTotal, true);
	try {
		size_t next = 0, piece = 0;
		do {
			size_t count = inPieces[piece++ % inPieces.size()];
			if (count > inSize - next) count = inSize - next;
			received.insert(received.end(), inFile + next, inFile + next + count);
			next += count;
			// A fresh copy each time, so a pointer kept from an earlier call shows.
			std::vector<u8> copy(received);
			decoder.Decompress(copy.data(), (u32)copy.size());
		} while (next < inSize && !decoder.IsComplete());
	} catch (const CErrorMessage &error) {
		outcome.failed = true;
		std::memcpy(outcome.message, error.mErrorMessage, sizeof outcome.message);
	} catch (const SError &) {
		outcome.failed = true;
	}
	Finish(decoder, outcome);
	return outcome;
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	FuzzPlatform::SCounts before = FuzzPlatform::Counts();
	CFuzzInput input(inData, inSize);
	u8 cut = input.TakeByte();
	std::vector<u32> pieces;
	for (u32 i = 0; i < 3; i++) pieces.push_back(input.TakeByte() % 255 * 16 + 16);
	u32 size;
	const u8 *file = input.TakeRest(size);
	if (AnnouncedPixels(file, size) > kMaxFuzzPixels) return 0;
	// Sometimes the file's stated size is less than the bytes given: the rest must never be read.
	u32 total = cut & 1 ? size - size * (cut >> 1) / 256 : size;
	SOutcome whole = Decode(file, size, total, {size ? size : 1});
	SOutcome pieced = Decode(file, size, total, pieces);
	if (whole.failed != pieced.failed || whole.complete != pieced.complete) std::abort();
	if (std::memcmp(whole.message, pieced.message, sizeof whole.message) != 0) std::abort();
	if (whole.complete && whole.pixels != pieced.pixels) std::abort();
	if (whole.complete == whole.failed && size) std::abort();
	FuzzPlatform::CheckNothingLeft(before);
	return 0;
}
