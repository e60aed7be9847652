// The server banner's assembler, fed the transfer connection's bytes whole and in pieces and compared: it keeps
// exactly the announced size (the bytes' first part), drops what comes after, hands over only a whole image, and
// a size past the cap raises before anything is allocated.
#include "CMyBannerAssembler.h"
#include "FuzzPlatform.h"
#include "UError.h"
#include "UMemory.h"
#include <cstdlib>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;

struct SOutcome {
	bool raised = false;
	u32 received = 0, kept = 0;
	bool complete = false, released = false;
	Bytes image;
	bool operator==(const SOutcome &o) const
	{
		return raised == o.raised && received == o.received && kept == o.kept && complete == o.complete &&
			released == o.released && image == o.image;
	}
};

// inChunks 0: all at once; otherwise pieces of the sizes the choice bytes give, in turn.
SOutcome Feed(u32 inTotal, const u8 *inData, u32 inSize, const u8 *inChoices)
{
	SOutcome out;
	CMyBannerAssembler assembler;
	try {
		assembler.Start(inTotal);
	} catch (const SError &err) {
		if (err.type != errorType_Memory || CMyBannerAssembler::Fits(inTotal)) std::abort();
		out.raised = true;
		return out;
	}
	u32 at = 0, turn = 0;
	while (at < inSize) {
		u32 n = inChoices ? inChoices[turn++ % 4] % 61 + 1 : inSize;
		if (n > inSize - at) n = inSize - at;
		u32 owed = assembler.GetOwed();
		u32 kept = assembler.Add(inData + at, n);
		if (kept != (n < owed ? n : owed)) std::abort();
		out.kept += kept;
		at += n;
	}
	out.received = assembler.mReceived;
	out.complete = assembler.IsComplete();
	THdl image = assembler.Release();
	out.released = image != nullptr;
	if (image) {
		out.image.resize(UMemory::GetSize(image));
		UMemory::Read(image, 0, out.image.data(), (u32)out.image.size());
		UMemory::Dispose(image);
	}
	if (out.released && (assembler.Release() || assembler.mReceived)) std::abort();	// empty after the hand-over
	return out;
}

void Exercise(CFuzzInput &ioInput)
{
	u8 choices[4];
	for (u8 &c : choices) c = ioInput.TakeByte();
	u8 mode = ioInput.TakeByte();
	u32 total = ioInput.TakeWord();
	if (mode & 1) total += kMaxBannerBytes - 16;	// at and past the cap, allocating its size only 17 times
	u32 size = 0;
	const u8 *data = ioInput.TakeRest(size);
	SOutcome whole = Feed(total, data, size, nullptr);
	SOutcome pieces = Feed(total, data, size, choices);
	if (!(whole == pieces)) std::abort();
	if (whole.raised) return;
	bool full = size >= total;
	if (whole.complete != full || whole.received != (full ? total : size)) std::abort();
	if (whole.released != (full && total != 0)) std::abort();
	if (whole.released && (whole.image.size() != total || !UMemory::Equal(whole.image.data(), data, total)))
		std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
