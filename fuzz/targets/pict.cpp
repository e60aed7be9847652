// A PICT file decoded whole and again fed in pieces: both must end the same, with the same pixels (for pictures of
// JPEG bands, the same image).
#include "CDecompressPict.h"
#include "FuzzPlatform.h"
#include "UError.h"
#include "UMemory.h"
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

bool _FuzzSameImages(TImage inA, TImage inB);

namespace {

// Larger JPEG bands only cost time: each scan of a progressive band is one pass over every pixel.
const u64 kMaxFuzzBandPixels = 128 * 128;

class CPictProbe : public CDecompressPict {
public:
	using CDecompressPict::CDecompressPict;
	const SPixmap &Pixmap() const { return mPixmap; }
	u32 ReadRows() const { return mReadRows; }
	bool HasBands() const { return mJpegStart != 0; }
};

// The largest picture any JPEG frame header in the input announces.
u64 AnnouncedBandPixels(const u8 *inData, u32 inSize)
{
	u64 most = 0;
	for (u32 i = 0; i + 8 < inSize; i++) {
		if (inData[i] != 0xFF || inData[i + 1] < 0xC0 || inData[i + 1] > 0xCF) continue;
		if (inData[i + 1] == 0xC4 || inData[i + 1] == 0xC8 || inData[i + 1] == 0xCC) continue;
		u64 height = u32(inData[i + 5]) << 8 | inData[i + 6], width = u32(inData[i + 7]) << 8 | inData[i + 8];
		if (width * height > most) most = width * height;
	}
	return most;
}

struct SImageDisposer {
	void operator()(TImage inImage) const { UGraphics::DisposeImage(inImage); }
};

struct SOutcome {
	std::string error;
	bool complete = false;
	u32 rows = 0;
	SPixmap pixmap = {};
	std::vector<u8> pixels, colours;
	std::unique_ptr<TImageObj, SImageDisposer> image;	// of a picture of bands, taken at the end
};

void Record(const CPictProbe &inDecoder, SOutcome &outOutcome)
{
	const SPixmap &pm = inDecoder.Pixmap();
	outOutcome.complete = inDecoder.IsComplete();
	outOutcome.rows = inDecoder.ReadRows();
	outOutcome.pixmap = pm;
	if (outOutcome.rows > pm.height) std::abort();
	// Only decoded rows: the rest is still zero, and a large pixmap is mostly the rest.
	if (pm.data) {
		const u8 *p = static_cast<const u8 *>(pm.data);
		outOutcome.pixels.assign(p, p + (size_t)pm.rowBytes * outOutcome.rows);
	}
	if (pm.colorTab) {
		const u8 *p = reinterpret_cast<const u8 *>(pm.colorTab);
		outOutcome.colours.assign(p, p + (size_t)pm.colorCount * 4);
		// Every index an indexed pixel can hold has an entry.
		if (pm.depth == 8 && pm.colorCount < 2) std::abort();
	}
}

std::string ErrorText(const SError &inError)
{
	return "SError " + std::to_string(inError.type) + "," + std::to_string(inError.id);
}

// Feeds the growing prefix in pieces of 1 to 64 bytes drawn from inSeed (inPieces false: all at once).
SOutcome Decode(const u8 *inFile, u32 inSize, bool inPieces, u8 inSeed, bool inFetch)
{
	SOutcome outcome;
	CPictProbe decoder(inSize, (inSeed & 1) != 0);
	u32 at = 0, state = inSeed * 2654435761u + 1;
	try {
		do {
			state = state * 1103515245u + 12345u;
			at = inPieces ? std::min(inSize, at + (state >> 16) % 64 + 1) : inSize;
			u32 rowsBefore = decoder.ReadRows();
			bool grew = decoder.Decompress(inFile, at);
			// A new pass of a progressive band changes the picture without new rows.
			bool rowsGrew = decoder.ReadRows() > rowsBefore;
			if (rowsGrew != grew && !(grew && decoder.HasBands())) std::abort();
			if (inFetch && grew) {
				// The stand-in's screen images are smaller than the decoder's cap: a refusal there is not the decoder's.
				try {
					decoder.GetImagePtr();
				} catch (const SError &) {
				}
			}
		} while (at < inSize);
	} catch (const CErrorMessage &error) {
		outcome.error.assign((const char *)error.mErrorMessage + 1, error.mErrorMessage[0]);
	} catch (const SError &error) {
		outcome.error = ErrorText(error);
	}
	Record(decoder, outcome);
	if (decoder.HasBands()) {
		try {
			outcome.image.reset(decoder.DetachImagePtr());
		} catch (const SError &) {
		}
	}
	return outcome;
}

bool SameOutcome(const SOutcome &a, const SOutcome &b)
{
	return a.error == b.error && a.complete == b.complete && a.rows == b.rows && a.pixmap.width == b.pixmap.width &&
		   a.pixmap.height == b.pixmap.height && a.pixmap.depth == b.pixmap.depth &&
		   a.pixmap.colorCount == b.pixmap.colorCount && a.pixels == b.pixels && a.colours == b.colours &&
		   _FuzzSameImages(a.image.get(), b.image.get());
}

void Exercise(CFuzzInput &ioInput)
{
	u8 seed = ioInput.TakeByte();
	bool fetch = (ioInput.TakeByte() & 1) != 0;
	u32 size;
	const u8 *file = ioInput.TakeRest(size);
	if (AnnouncedBandPixels(file, size) > kMaxFuzzBandPixels) return;
	SOutcome whole = Decode(file, size, false, seed, false);
	SOutcome pieces = Decode(file, size, true, seed, fetch);
	if (!SameOutcome(whole, pieces)) std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
