// A resource data file as it lies beside the program: opened through the search chain, every item looked up,
// loaded, released and reloaded, error texts and sounds read through it, then closed.
#include "FuzzPlatform.h"
#include "UApplication.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UMemory.h"
#include "URez.h"
#include "USound.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kFilePath[] = "C:\\Corvane\\Data\\corvane.dat";
// The type whose items ReadErrorTexts also reads as text tables.
const u32 kEMSG = 0x454D5347;
const u32 kMaxEntries = 64;	// keeps one input quick
const u32 kMaxTextIDs = 16;
// Buffer sizes for the message readers, from no room at all to 255; a reader's result must never
// exceed the size it was given.
const u32 kTextSizes[] = {0, 1, 2, 29, 255};

// One map entry: type, id, the data's byte size and its offset from the start of the file, as
// CheckContent compares inFile + offset.
struct SEntry {
	u32 type, id, size, offset;
};

// The map as the file announces it, read on its own; only trusted once the loader has taken the file.
std::vector<SEntry> ReadEntries(const u8 *inFile, u32 inSize)
{
	std::vector<SEntry> entries;
	if (inSize < 32) return entries;
	// The header gives the map size at byte 24 and the map offset at byte 28, counted from byte
	// 32; the u64 sum keeps a huge offset from wrapping. An offset field of 100 and a size of 40
	// put the map at bytes 132 to 172.
	u64 mapOffset = 32 + (u64)ReadBE32(inFile + 28), mapSize = ReadBE32(inFile + 24);
	if (mapOffset + mapSize > inSize || mapSize < 8) return entries;
	const u8 *map = inFile + mapOffset;
	u64 pos = 8;
	// The map holds a type count at byte 4, then from byte 8 each type as its code and a count,
	// followed by that many 16-byte entries (id at 0, size at 8, offset at 12); both loops stop at
	// the map's end, so a false count only shortens the list.
	for (u32 t = 0, types = ReadBE32(map + 4); t < types && pos + 8 <= mapSize; t++) {
		u32 type = ReadBE32(map + pos), count = ReadBE32(map + pos + 4);
		pos += 8;
		for (u32 i = 0; i < count && pos + 16 <= mapSize; i++, pos += 16) {
			const u8 *e = map + pos;
			entries.push_back(SEntry{type, ReadBE32(e), ReadBE32(e + 8), ReadBE32(e + 12)});
		}
	}
	return entries;
}

// The later of two entries with one type and id is the one that loads.
bool IsLast(const std::vector<SEntry> &inEntries, size_t inIndex)
{
	for (size_t i = inIndex + 1; i < inEntries.size(); i++)
		if (inEntries[i].type == inEntries[inIndex].type && inEntries[i].id == inEntries[inIndex].id) return false;
	return true;
}

void CheckContent(THdl inHdl, const SEntry &inEntry, const u8 *inFile)
{
	u32 size = UMemory::GetSize(inHdl);
	// An entry with no size or no offset must load as an empty handle.
	if (!inEntry.size || !inEntry.offset) {
		if (size) std::abort();
		return;
	}
	if (size != inEntry.size) std::abort();
	// Locked so the data pointer holds still while it is compared.
	StHandleLocker lock(inHdl);
	if (std::memcmp(lock.Data(), inFile + inEntry.offset, size)) std::abort();
}

// Passes only when the call throws exactly this type and id; a normal return or any other error
// aborts.
void ExpectError(s16 inType, s16 inID, void (*inCall)(TRez, const SEntry &), TRez inRez, const SEntry &inEntry)
{
	try {
		inCall(inRez, inEntry);
	} catch (const SError &err) {
		if (err.type == inType && err.id == inID) return;
	}
	std::abort();
}

void LoadAndRelease(TRez inRez, const SEntry &inEntry, const u8 *inFile)
{
	s32 id = (s32)inEntry.id;
	// Every kept entry must be found through the search chain, since the file is on it.
	if (URez::SearchChain(inEntry.type, id) == nullptr) std::abort();
	THdl first = URez::LoadItem(inRez, inEntry.type, id);
	// A second load, with the flag set, must give back the same handle rather than a copy.
	THdl second = URez::LoadItem(inRez, inEntry.type, id, true);
	if (first != second) std::abort();
	CheckContent(first, inEntry, inFile);
	// Adding an id that exists must fail: 6/104 with the last flag false, 6/103 with it true.
	ExpectError(6, 104, [](TRez r, const SEntry &e) { URez::AddItem(r, e.type, (s32)e.id, 0, 0, 0, false); },
		inRez, inEntry);
	ExpectError(6, 103, [](TRez r, const SEntry &e) { URez::AddItem(r, e.type, (s32)e.id, 0, 0, 0, true); },
		inRez, inEntry);
	// Two releases balance the two loads above.
	URez::ReleaseItem(inRez, inEntry.type, id);
	URez::ReleaseItem(inRez, inEntry.type, id);
	URez::ReleaseItem(inRez, inEntry.type, id);	// one too many: changes nothing
	THdl again = URez::LoadItem(inRez, inEntry.type, id);
	CheckContent(again, inEntry, inFile);
	URez::ReleaseItem(inRez, inEntry.type, id);
	// From an empty stub, Reload fills in the item and returns the same handle on a second call
	// with the same type and id.
	SRezStub stub = {nullptr, nullptr, 0, 0};
	THdl held = URez::Reload(stub, inEntry.type, id);
	if (!held || URez::Reload(stub, inEntry.type, id) != held || stub.hdl != held) std::abort();
	CheckContent(stub.hdl, inEntry, inFile);
	// Reloading with type 0 must empty the stub, with every member back at zero.
	URez::Reload(stub, 0, id);
	if (stub.rez || stub.hdl || stub.type || stub.id) std::abort();
	// The loader finds the item by type and id alone, through the search chain.
	StRezLoader loader(inEntry.type, id);
	if (!loader.hdl) std::abort();
}

void ReadErrorTexts(s16 inType, const u8 *inBlob, u32 inBlobSize, u16 inExtraID)
{
	// Ids 0, 1 and the input's extra id, plus up to 16 from the item's own data: a count at byte
	// 12, then an id every 8 bytes from byte 16, cut to s16.
	std::vector<s16> ids = {0, 1, (s16)inExtraID};
	if (inBlobSize >= 16) {
		u32 count = ReadBE32(inBlob + 12);
		for (u32 i = 0; i < count && i < kMaxTextIDs && 16 + 8 * (u64)i + 4 <= inBlobSize; i++)
			ids.push_back((s16)ReadBE32(inBlob + 16 + 8 * i));
	}
	// Shared for every call; max never passes 255, so 256 bytes always hold the text.
	static char text[256];
	for (s16 id : ids)
		for (u32 max : kTextSizes) {
			SError err(inType, id, "rez.cpp", 7, false, false);
			if (UError::GetMessage(err, text, max) > max) std::abort();
			err.special = 32;
			if (UError::GetDetailMessage(err, text, max) > max) std::abort();
		}
}

void PlaySounds(TRez inRez, const std::vector<SEntry> &inEntries, bool inMute)
{
	USound::SetCanPlay(!inMute);
	for (const SEntry &e : inEntries) {
		if (e.type != kSoundRezType) continue;
		// Each sound is played through the given file and again with no file.
		for (TRez rez : {inRez, (TRez) nullptr}) {
			try {
				USound::Play(rez, (s32)e.id);
			} catch (const SError &) {
			}
		}
	}
	UApplication::Process();
	// Playing is switched back on, so the next input starts with it allowed.
	USound::SetCanPlay(true);
}

void Exercise(TRez inRez, const u8 *inFile, u32 inSize, u32 inExtraType, s32 inExtraID, u16 inTextID, bool inMute)
{
	std::vector<SEntry> entries = ReadEntries(inFile, inSize);
	if (entries.size() > kMaxEntries) entries.resize(kMaxEntries);
	for (size_t i = 0; i < entries.size(); i++) {
		// Only the entry that actually loads for a type and id is checked; an earlier duplicate's
		// bytes would not match.
		if (!IsLast(entries, i)) continue;
		LoadAndRelease(inRez, entries[i], inFile);
		// Error-text items with an id that fits s16 and a nonzero offset hand their own bytes to
		// ReadErrorTexts.
		if (entries[i].type == kEMSG && entries[i].id <= 0x7FFF && entries[i].offset)
			ReadErrorTexts((s16)entries[i].id, inFile + entries[i].offset, entries[i].size, inTextID);
	}
	// With no blob only the three fixed ids are read.
	ReadErrorTexts((s16)inExtraID, nullptr, 0, inTextID);
	// The extra type and id may not exist: release follows only a successful load, then one more
	// release must do no harm.
	if (URez::LoadItem(inRez, inExtraType, inExtraID, true)) URez::ReleaseItem(inRez, inExtraType, inExtraID);
	URez::ReleaseItem(inRez, inExtraType, inExtraID);
	PlaySounds(inRez, entries, false);
	if (inMute) PlaySounds(inRez, entries, true);
	// New entries in memory: the next free id, and one whose bytes lie past the file.
	try {
		s32 id = URez::AddItem(inRez, inExtraType, 0, 0, 4, inSize, false);
		if (URez::LoadItem(inRez, inExtraType, id, true) && inSize) std::abort();	// empty when the offset is 0
	} catch (const SError &) {
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	FuzzPlatform::SCounts before = FuzzPlatform::Counts();
	CFuzzInput input(inData, inSize);
	// Input layout: a flags byte, a 4-byte extra type, a 4-byte extra id, a 2-byte text id, then
	// the file.
	u8 flags = input.TakeByte();
	u32 extraType = input.TakeLong();
	s32 extraID = (s32)input.TakeLong();
	u16 textID = input.TakeWord();
	u32 size;
	const u8 *file = input.TakeRest(size);
	FuzzPlatform::AddFile(kFilePath, file, size);
	TRez rez = nullptr, second = nullptr;
	// When the file cannot be opened, rez stays null and Exercise is skipped.
	try {
		rez = URez::AddProgramFileToSearchChain((const u8 *)kRezDataFileName);
		// Flag bit 1 opens the same file twice, so every lookup runs through two copies of one
		// file.
		if (flags & 1) {
			second = URez::AddProgramFileToSearchChain((const u8 *)kRezDataFileName);
			URez::AddSearchChainEnd(rez);	// the second now comes first
		}
	} catch (const SError &) {
	}
	if (rez) Exercise(second ? second : rez, file, size, extraType, extraID, textID, flags & 2);
	URez::Dispose(second);
	URez::Dispose(rez);
	// Once both files are disposed, the chain must find neither a sound nor an error item.
	if (URez::SearchChain(kSoundRezType, 1) || URez::SearchChain(kEMSG, 1)) std::abort();
	FuzzPlatform::RemoveAllFiles();
	// Compares the platform's counts with those taken at the start, so anything allocated here and
	// not freed shows.
	FuzzPlatform::CheckNothingLeft(before);
	return 0;
}
