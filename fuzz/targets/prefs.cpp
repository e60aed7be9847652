// The preferences file: the 784-byte record, the tracker block after it, and the whole file read, written and read
// again through the files in memory.
#include "CorvanePrefs.h"
#include "FuzzPlatform.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "CMyTrackerList.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The path the in-memory file is registered under for the file checks; it is removed again after
// each input.
const char kPrefsPath[] = "C:\\Corvane\\Data\\Corvane Prefs";

// Each text here starts with a length byte, which must not exceed its field's room: 127 for the
// automatic response and the firewall, 31 for the user name.
void CheckTexts(const SMyPrefs &inRecord)
{
	if (inRecord.automaticResponseText[0] > 127 || inRecord.userName[0] > 31 || inRecord.firewall[0] > 127)
		std::abort();
}

void CheckState(const SMyPrefsState &inState)
{
	const SMyOptions &o = inState.options;
	if (inState.userName[0] > 31 || o.psAutomaticResponseText[0] > 127 || inState.firewallName[0] > 127) std::abort();
	// The window kinds must stay within the enumeration, whatever byte the record held.
	if (o.nFilesWindow > kWindowKind_explorer || o.nNewsWindow > kWindowKind_explorer) std::abort();
	// Each of the four colour records must keep kMinTextSize < textSize <= kMaxTextSize; the lower
	// bound itself is refused.
	for (const SMyColorInfo *c : {&o.ColorPublicChat, &o.ColorPrivateChat, &o.ColorNews, &o.ColorViewText})
		if (c->textSize <= kMinTextSize || c->textSize > kMaxTextSize) std::abort();
}

// Decoding cuts every text to its field, and a decoded record encodes to bytes that decode to the same again.
void CheckRecord(const u8 *inBytes)
{
	SMyPrefs first, second;
	CMyPrefs::DecodeRecord(inBytes, first);
	CheckTexts(first);
	// The first decode may cut or change wild bytes, so the input itself is never compared; from
	// the first decoded record on, encode and decode must repeat the same bytes exactly.
	std::vector<u8> once(kPrefsRecordSize), twice(kPrefsRecordSize);
	CMyPrefs::EncodeRecord(first, once.data());
	CMyPrefs::DecodeRecord(once.data(), second);
	CMyPrefs::EncodeRecord(second, twice.data());
	if (once != twice) std::abort();
	// Value-initialised, so members TakeRecord does not set read as zero rather than stack
	// contents.
	SMyPrefsState state = SMyPrefsState();
	CMyPrefs::TakeRecord(first, state);
	CheckState(state);
}

// Lengths first, then only that many bytes; bytes past the length never count.
bool SameText(const u8 *inA, const u8 *inB) { return inA[0] == inB[0] && !std::memcmp(inA + 1, inB + 1, inA[0]); }

bool SameTrackers(const CMyTrackerList &inA, const CMyTrackerList &inB)
{
	if (inA.GetTrackerCount() != inB.GetTrackerCount()) return false;
	// Tracker indices run from 1 to the count inclusive.
	for (u32 i = 1; i <= inA.GetTrackerCount(); i++) {
		const SMyTrackerInfo *a = inA.GetTrackerInfo(i), *b = inB.GetTrackerInfo(i);
		if (!SameText(a->Login, b->Login) || !SameText(a->Address, b->Address) || !SameText(a->Name, b->Name) ||
				!SameText(a->Comments, b->Comments) || a->hasAccount != b->hasAccount)
			return false;
	}
	return true;
}

// Whatever the block gave, its list written out reads back whole, with no password in it.
void CheckBlock(const u8 *inBytes, u32 inSize)
{
	std::vector<u8> own(inBytes, inBytes + inSize);	// its own block, so a read past the end shows
	CMyTrackerList tracker;
	try {
		// An empty block is passed as a null pointer, so a reader that touches the data at size 0
		// faults.
		tracker.ReadBlock(inSize ? own.data() : nullptr, inSize);
	} catch (const SError &err) {
		// Only General error 1 is an accepted refusal; the list then falls back to the default
		// tracker, so the write below still has content.
		if (err.type != errorType_General || err.id != 1) std::abort();
		tracker.SetDefaultTracker();
	}
	// An empty list is allowed only when the block was too short to hold its header.
	if (!tracker.GetTrackerCount() && inSize < kTrackerBlockHeaderSize) std::abort();
	StHdl block(tracker.NewBlock());
	std::vector<u8> written(UMemory::GetSize(block));
	UMemory::Read(block, 0, written.data(), (u32)written.size());
	FuzzPlatform::ForgetPasswords();	// so that what comes back came from the block alone
	CMyTrackerList again;
	// Reading a block it wrote must report the block's size plus 18; for a 100-byte block, 118.
	u32 figure = again.ReadBlock(written.data(), (u32)written.size());
	if (!SameTrackers(tracker, again) || figure != written.size() + 18) std::abort();
	for (u32 i = 1; i <= again.GetTrackerCount(); i++)
		if (again.GetTrackerInfo(i)->Pass[0]) std::abort();
}

bool SameState(const SMyPrefsState &inA, const SMyPrefsState &inB)
{
	const SMyOptions &a = inA.options, &b = inB.options;
	return SameText(inA.userName, inB.userName) && inA.iconID == inB.iconID &&
		inA.totalBytesUploaded == inB.totalBytesUploaded && inA.totalSecsOnline == inB.totalSecsOnline &&
		SameText(inA.firewallName, inB.firewallName) &&
		SameText(a.psAutomaticResponseText, b.psAutomaticResponseText) && a.nFilesWindow == b.nFilesWindow &&
		a.nNewsWindow == b.nNewsWindow && a.bAutomaticResponse == b.bAutomaticResponse &&
		a.bUseHttp == b.bUseHttp && a.ColorNews.textSize == b.ColorNews.textSize &&
		!std::memcmp(&a.SoundPrefs, &b.SoundPrefs, sizeof(a.SoundPrefs));
}

// Read, write, read: the second reading finds a sound file and the same state.
void CheckFile(const u8 *inBytes, u32 inSize)
{
	// The whole input, record and block together, becomes the file the reads below find.
	FuzzPlatform::AddFile(kPrefsPath, inBytes, inSize);
	{
		StFileSysRef ref(CMyPrefs::NewPrefsRef());
		CMyTrackerList tracker;
		SMyPrefsState state = SMyPrefsState();
		SMyPrefs record;
		// The first Read's result is not checked: a damaged file may fail, yet Write must still
		// produce a file the second Read accepts.
		CMyPrefs::Read(ref.mRef, &tracker, state, record);
		CheckState(state);
		CMyPrefs::Write(ref.mRef, &tracker, state, record);

		CMyTrackerList again;
		SMyPrefsState stateAgain = SMyPrefsState();
		SMyPrefs recordAgain;
		if (!CMyPrefs::Read(ref.mRef, &again, stateAgain, recordAgain)) std::abort();
		if (!SameState(state, stateAgain) || !SameTrackers(tracker, again)) std::abort();
		if (std::memcmp(record.winRect, recordAgain.winRect, sizeof(record.winRect))) std::abort();
		// The port follows from the firewall name alone: 0 when the name holds a ':', else 1080.
		bool hasPort = std::memchr(stateAgain.firewallName + 1, ':', stateAgain.firewallName[0]) != nullptr;
		if (stateAgain.firewallPort != (hasPort ? 0 : 1080)) std::abort();
	}
	FuzzPlatform::RemoveAllFiles();
}

void Exercise(CFuzzInput &ioInput)
{
	u32 size = 0;
	const u8 *bytes = ioInput.TakeRest(size);
	// The record check runs only on a whole record; shorter inputs reach only the block and file
	// checks.
	if (size >= kPrefsRecordSize) {
		std::vector<u8> record(bytes, bytes + kPrefsRecordSize);
		CheckRecord(record.data());
	}
	// The block begins right after the record, or at the end of a short input, which leaves it
	// empty; an input of kPrefsRecordSize + 16 bytes gives a 16-byte block.
	u32 blockStart = size < kPrefsRecordSize ? size : kPrefsRecordSize;
	CheckBlock(bytes + blockStart, size - blockStart);
	CheckFile(bytes, size);
	// Clears any passwords stored while reading, so the next input starts without them.
	FuzzPlatform::ForgetPasswords();
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
