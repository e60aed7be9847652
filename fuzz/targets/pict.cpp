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

// Larger pictures only cost time: the pixels are cleared when allocated, and each scan of a progressive JPEG band
// is one pass over every pixel.
const u64 kMaxFuzzPixels = 512 * 512;
const u64 kMaxFuzzBandPixels = 128 * 128;

class CPictProbe : public CDecompressPict {
public:
	using CDecompressPict::CDecompressPict;
	const SPixmap &Pixmap() const { return mPixmap; }
	u32 ReadRows() const { return mReadRows; }
	bool HasBands() const { return mJpegStart != 0; }
};

u32 BE16(const u8 *inData)
{
	return u32(inData[0]) << 8 | inData[1];
}

// Whether the bounds after anything that may be a pixel opcode, or any JPEG frame header, announce a picture too
// large for the target. Opcodes are bytes in version 1 pictures, else words at even offsets.
bool AnnouncesLargePicture(const u8 *inData, u32 inSize)
{
	u32 version = 522;
	while (version < inSize && !inData[version]) version++;
	bool byteOpcodes = version + 1 < inSize && inData[version] == 0x11 && inData[version + 1] == 1;
	for (u32 i = 1; i + 14 < inSize; i++) {
		u8 op = inData[i];
		if (op < 0x90 || op > 0x9B || (op > 0x91 && op < 0x98)) continue;
		if (!byteOpcodes && ((i & 1) == 0 || inData[i - 1])) continue;
		const u8 *bounds = inData + i + 1 + (op >= 0x9A ? 6 : 2);
		s32 height = s32(s16(BE16(bounds + 4))) - s16(BE16(bounds));
		s32 width = s32(s16(BE16(bounds + 6))) - s16(BE16(bounds + 2));
		if (height > 0 && width > 0 && u64(height) * u64(width) > kMaxFuzzPixels) return true;
	}
	for (u32 i = 0; i + 8 < inSize; i++) {
		if (inData[i] != 0xFF || inData[i + 1] < 0xC0 || inData[i + 1] > 0xCF) continue;
		if (inData[i + 1] == 0xC4 || inData[i + 1] == 0xC8 || inData[i + 1] == 0xCC) continue;
		if (u64(BE16(inData + i + 5)) * BE16(inData + i + 7) > kMaxFuzzBandPixels) return true;
	}
	return false;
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
	bool bands = false;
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
	outcome.bands = decoder.HasBands();
	if (outcome.bands) {
		try {
			outcome.image.reset(decoder.DetachImagePtr());
		} catch (const SError &) {
		}
	}
	return outcome;
}

bool SameOutcome(const SOutcome &a, const SOutcome &b)
{
	// A band that fails may have given rows before, when its bytes came in pieces: then only the error counts.
	if (a.bands && b.bands && !a.error.empty()) return a.error == b.error;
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
	if (AnnouncesLargePicture(file, size)) return;
	SOutcome whole = Decode(file, size, false, seed, false);
	SOutcome pieces = Decode(file, size, true, seed, fetch);
	if (!SameOutcome(whole, pieces)) std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
