// The flattened file stream both ways: arriving streams written whole and in pieces, files flattened and
// unflattened back, interrupted downloads resumed through their resume record, and resume records from the wire.
#include "FuzzPlatform.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;

const char *const kReceived = "C:\\Temp\\received.bin";
const char *const kSent[] = {"C:\\Temp\\a", "C:\\Temp\\notes.TXT", "C:\\Temp\\noext",
	"C:\\Temp\\a-name-longer-than-what-the-info-fork-carries-so-it-is-cut-short.jpg"};
const u32 kMaxData = 16384;	// keeps one input well under the time a target may take
const u32 kMaxChunk = 128 * 61;

struct SOutcome {
	bool raised = false;
	s16 type = 0, id = 0;
	Bytes file;
	bool operator==(const SOutcome &inOther) const
	{
		return raised == inOther.raised && type == inOther.type && id == inOther.id && file == inOther.file;
	}
};

// Chunk sizes chosen at the front, taken in turn.
class CChunks {
public:
	explicit CChunks(CFuzzInput &ioInput)
	{
		for (u8 &size : mSizes) size = ioInput.TakeByte();
	}
	u32 Next()
	{
		u8 c = mSizes[mAt++ % 4];
		return c < 0x80 ? c + 1u : (c - 0x7Fu) * 61;
	}
private:
	u8 mSizes[4];
	u32 mAt = 0;
};

TFileSysRef NewRef(const char *inPath) { return _FSNewRefFromWinPath(inPath, (u32)std::strlen(inPath)); }

Bytes FileBytes(const char *inPath)
{
	Bytes data;
	FuzzPlatform::GetFile(inPath, data);
	return data;
}

Bytes RecordBytes(THdl inRecord)
{
	Bytes bytes(UMemory::GetSize(inRecord));
	UMemory::Read(inRecord, 0, bytes.data(), (u32)bytes.size());
	UMemory::Dispose(inRecord);
	return bytes;
}

// A resume record as the receiver writes it: one DATA entry holding what it has.
void CheckRecord(const Bytes &inRecord, u32 inHeld)
{
	u8 expected[58] = {'R', 'F', 'L', 'T', 0, 1};
	WriteBE16(expected + 40, 2);
	std::memcpy(expected + 42, "DATA", 4);
	WriteBE32(expected + 46, inHeld);
	if (inRecord.size() != sizeof expected || std::memcmp(inRecord.data(), expected, sizeof expected)) std::abort();
}

void Feed(TFileSysRef inRef, const u8 *inData, u32 inSize, CChunks *inChunks)
{
	for (u32 at = 0; at < inSize;) {
		u32 n = inChunks ? inChunks->Next() : inSize;
		if (n > inSize - at) n = inSize - at;
		if (!UFileSys::ProcessUnflatten(inRef, inData + at, n)) std::abort();
		at += n;
	}
	if (UFileSys::ProcessUnflatten(inRef, inData, 0)) std::abort();
}

SOutcome Receive(const Bytes &inBefore, bool inResume, const u8 *inStream, u32 inSize, CChunks *inChunks)
{
	FuzzPlatform::AddFile(kReceived, inBefore.data(), (u32)inBefore.size());
	StFileSysRef ref(NewRef(kReceived));
	u32 open = FuzzPlatform::Counts().openFiles;
	SOutcome outcome;
	try {
		if (inResume) CheckRecord(RecordBytes(UFileSys::ResumeUnflatten(ref.mRef)), (u32)inBefore.size());
		else UFileSys::StartUnflatten(ref.mRef);
		Feed(ref.mRef, inStream, inSize, inChunks);
	} catch (const SError &err) {
		outcome.raised = true;
		outcome.type = err.type;
		outcome.id = err.id;
	}
	UFileSys::StopUnflatten(ref.mRef);
	if (FuzzPlatform::Counts().openFiles != open || UFileSys::IsFlattening(ref.mRef)) std::abort();
	outcome.file = FileBytes(kReceived);
	return outcome;
}

// Produces the rest of the stream, in the chosen chunks or at once, and ends the flattening.
Bytes Produce(TFileSysRef inRef, CChunks *inChunks)
{
	u32 announced = UFileSys::GetFlattenSize(inRef);
	Bytes out, buffer(inChunks ? kMaxChunk : announced + 1);
	for (;;) {
		u32 want = inChunks ? inChunks->Next() : (u32)buffer.size();
		u32 n = UFileSys::ProcessFlatten(inRef, buffer.data(), want);
		if (n > want) std::abort();
		out.insert(out.end(), buffer.begin(), buffer.begin() + n);
		if (n < want) break;
	}
	if (UFileSys::ProcessFlatten(inRef, buffer.data(), 1) != 0 || out.size() != announced) std::abort();
	UFileSys::Close(inRef);
	if (UFileSys::IsFlattening(inRef)) std::abort();
	return out;
}

void Put(Bytes &ioData, const void *inData, u32 inSize)
{
	const u8 *p = static_cast<const u8 *>(inData);
	ioData.insert(ioData.end(), p, p + inSize);
}

void Put16(Bytes &ioData, u16 inValue) { u8 b[2]; WriteBE16(b, inValue); Put(ioData, b, 2); }
void Put32(Bytes &ioData, u32 inValue) { u8 b[4]; WriteBE32(b, inValue); Put(ioData, b, 4); }

void PutFork(Bytes &ioData, const char *inType, u32 inSize)
{
	Put(ioData, inType, 4);
	Put32(ioData, 0);
	Put32(ioData, 0);
	Put32(ioData, inSize);
}

// The stream that a file of these bytes under this path gives, its DATA fork starting at the offset.
Bytes ExpectedStream(const char *inPath, const Bytes &inData, u32 inOffset)
{
	const char *name = std::strrchr(inPath, '\\') + 1;
	u32 n = (u32)std::strlen(name), kept = n < 63 ? n : 63, type, creator;
	UFileSys::GetExtensionCodes(name, n, type, creator);
	Bytes s;
	Put(s, "FILP", 4);
	Put16(s, 1);
	s.resize(22, 0);
	Put16(s, 2);
	PutFork(s, "INFO", 74 + kept);
	Put(s, "MWIN", 4);
	Put(s, &type, 4);
	Put(s, &creator, 4);
	s.resize(s.size() + 58, 0);
	Put16(s, (u16)kept);
	Put(s, name, kept);
	Put16(s, 0);
	u32 start = inOffset < inData.size() ? inOffset : (u32)inData.size();
	PutFork(s, "DATA", (u32)inData.size() - start);
	s.insert(s.end(), inData.begin() + start, inData.end());
	return s;
}

// The same arriving stream, at once and in pieces, leaves the same file and the same error.
void ReceiveBothWays(u8 inFlags, u32 inHeld, const u8 *inStream, u32 inSize, CChunks &ioChunks)
{
	Bytes before(inHeld);
	for (u32 i = 0; i < inHeld; i++) before[i] = u8(i * 13 + 1);
	bool resume = inFlags & 1;
	SOutcome whole = Receive(before, resume, inStream, inSize, nullptr);
	SOutcome pieces = Receive(before, resume, inStream, inSize, &ioChunks);
	if (!(whole == pieces)) std::abort();
	// Bytes before the resume offset are never touched.
	if (resume && (whole.file.size() < inHeld || !std::equal(before.begin(), before.end(), whole.file.begin())))
		std::abort();
}

// A file flattened and unflattened comes back whole, also when the transfer breaks off and resumes.
void RoundTrip(const char *inPath, const Bytes &inData, u32 inCutChoice, CChunks &ioChunks)
{
	FuzzPlatform::AddFile(inPath, inData.data(), (u32)inData.size());
	FuzzPlatform::AddFile(kReceived, nullptr, 0);
	StFileSysRef source(NewRef(inPath)), dest(NewRef(kReceived));
	Bytes expected = ExpectedStream(inPath, inData, 0);
	UFileSys::StartFlatten(source.mRef);
	Bytes stream = Produce(source.mRef, &ioChunks);
	UFileSys::StartFlatten(source.mRef);
	if (stream != expected || Produce(source.mRef, nullptr) != expected) std::abort();

	u32 cut = inCutChoice % (stream.size() + 1);
	UFileSys::StartUnflatten(dest.mRef);
	Feed(dest.mRef, stream.data(), cut, &ioChunks);
	UFileSys::StopUnflatten(dest.mRef);
	u32 prefix = (u32)(stream.size() - inData.size());
	u32 held = cut > prefix ? cut - prefix : 0;
	if (FileBytes(kReceived) != Bytes(inData.begin(), inData.begin() + held)) std::abort();

	Bytes record = RecordBytes(UFileSys::ResumeUnflatten(dest.mRef));
	CheckRecord(record, held);
	UFileSys::ResumeFlatten(source.mRef, record.data(), (u32)record.size());
	Bytes rest = Produce(source.mRef, &ioChunks);
	if (rest != ExpectedStream(inPath, inData, held)) std::abort();
	Feed(dest.mRef, rest.data(), (u32)rest.size(), &ioChunks);
	UFileSys::Close(dest.mRef);
	if (FileBytes(kReceived) != inData) std::abort();
}

// A resume record from the wire is refused with its error and leaves nothing open, or is honoured.
void HostileRecord(const char *inPath, const Bytes &inData, const u8 *inRecord, u32 inSize, CChunks &ioChunks)
{
	FuzzPlatform::AddFile(inPath, inData.data(), (u32)inData.size());
	StFileSysRef source(NewRef(inPath));
	u32 open = FuzzPlatform::Counts().openFiles;
	try {
		UFileSys::ResumeFlatten(source.mRef, inRecord, inSize);
	} catch (const SError &err) {
		if (UFileSys::IsFlattening(source.mRef) || FuzzPlatform::Counts().openFiles != open)
			std::abort();
		if (err.type != errorType_General || (err.id != 2 && err.id != 7 && err.id != 8)) std::abort();
		return;
	}
	u32 offset = 0;
	for (u32 pos = 42; pos + 16 <= inSize; pos += 16)
		if (!std::memcmp(inRecord + pos, "DATA", 4)) offset = ReadBE32(inRecord + pos + 4);
	if (Produce(source.mRef, &ioChunks) != ExpectedStream(inPath, inData, offset)) std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	u8 flags = ioInput.TakeByte();
	u32 held = ioInput.TakeByte() * 3u;
	u32 cut = ioInput.TakeWord();
	CChunks chunks(ioInput);
	u32 recordSize, size;
	const u8 *record = ioInput.Take(ioInput.TakeByte(), recordSize);
	const u8 *rest = ioInput.TakeRest(size);
	if (size > kMaxData) size = kMaxData;
	const char *path = kSent[(flags >> 1) % 4];
	Bytes data(rest, rest + size);

	ReceiveBothWays(flags, held, rest, size, chunks);
	RoundTrip(path, data, cut, chunks);
	HostileRecord(path, data, record, recordSize, chunks);
	FuzzPlatform::RemoveAllFiles();
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
