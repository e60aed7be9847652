// The tunnel's receive side fed a GET response whole and in pieces, with reads and a restart between pieces:
// every way of cutting the bytes must give the same state and the same content.
#include "FuzzPlatform.h"
#include "UHttpTransport.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct SOutcome {
	CTunnelFrameReader::EState state;
	bool inDataFrame;
	std::vector<u8> content;
};

void ReadSome(CTunnelFrameReader &ioReader, u32 inMax, std::vector<u8> &ioContent)
{
	u8 piece[4096];
	if (inMax > sizeof(piece)) inMax = sizeof(piece);
	u32 before = ioReader.GetAvailable();
	u32 n = ioReader.Read(piece, inMax);
	if (n > inMax || ioReader.GetAvailable() != before - n) std::abort();
	ioContent.insert(ioContent.end(), piece, piece + n);
}

void Drain(CTunnelFrameReader &ioReader, std::vector<u8> &ioContent)
{
	while (ioReader.GetAvailable()) ReadSome(ioReader, 4096, ioContent);
}

SOutcome Whole(const u8 *inData, u32 inSize)
{
	CTunnelFrameReader reader;
	reader.Feed(inData, inSize);
	SOutcome out = {reader.GetState(), reader.IsInDataFrame(), {}};
	Drain(reader, out.content);
	return out;
}

// Pieces sized by the script; between pieces the owner reads a little.
SOutcome InPieces(const u8 *inData, u32 inSize, const u8 *inScript, u32 inScriptSize)
{
	CTunnelFrameReader reader;
	SOutcome out = {};
	u32 at = 0;
	for (u32 step = 0; at < inSize; step++) {
		u8 b = inScriptSize ? inScript[step % inScriptSize] : 0;
		u32 piece = (u32)(b & 0x3F) + 1;
		if (b & 0x40) piece *= 97;
		if (piece > inSize - at) piece = inSize - at;
		reader.Feed(inData + at, piece);
		at += piece;
		if (b & 0x80) ReadSome(reader, (u32)(b & 0x0F) * 3, out.content);
	}
	out.state = reader.GetState();
	out.inDataFrame = reader.IsInDataFrame();
	Drain(reader, out.content);
	return out;
}

void Exercise(CFuzzInput &ioInput)
{
	u32 scriptSize;
	const u8 *script = ioInput.Take(ioInput.TakeByte() & 0x0F, scriptSize);
	u32 size;
	const u8 *data = ioInput.TakeRest(size);
	SOutcome whole = Whole(data, size);
	SOutcome pieces = InPieces(data, size, script, scriptSize);
	if (whole.state != pieces.state || whole.inDataFrame != pieces.inDataFrame || whole.content != pieces.content)
		std::abort();
	if (whole.content.size() > size) std::abort();
	// A restart after a clean end takes a second response and keeps what was not read.
	CTunnelFrameReader reader;
	reader.Feed(data, size);
	u32 kept = reader.GetAvailable();
	reader.Restart();
	if (reader.GetState() != CTunnelFrameReader::state_Header || reader.GetAvailable() != kept) std::abort();
	reader.Feed(data, size);
	if (reader.GetAvailable() != kept + whole.content.size()) std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
