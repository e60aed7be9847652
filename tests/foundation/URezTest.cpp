/*
 * Tests the resource reader on files built in memory. RezFile lays out a header, item data and a
 * type map, and Set32 damages single fields so tests can expect the error raised. Other tests
 * cover reference-counted loading, duplicate ids, large unordered maps, the search chain across
 * files, a file owned from the program folder, and error texts looked up through the chain. Each
 * TRez is disposed before its test ends, so the chain is left empty.
 */
#include <gtest/gtest.h>
#include "TestBytes.h"
#include "TestRez.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "URez.h"
#include "Win.h"
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const u32 kTEST = 0x54455354;
const u32 kEMSG = 0x454D5347;

TRez Open(const Bytes &inFile) { return NewMemoryRez(inFile); }

struct SItem {
	u32 type;
	u32 id;
	Bytes data;
};

// A file written out field by field; the map's offset word and sizes may be bent afterwards.
Bytes RezFile(const std::vector<SItem> &inItems)
{
	// Magic and version are padded to 24 bytes, followed by the map size and data size; data
	// starts at 32 and the map follows it. For one two-byte item the map starts at 32 + 2 = 34.
	Bytes data, map, file = {'K', 'L', 'R', 'Z', 0, 1};
	std::vector<u32> offsets;
	for (const SItem &item : inItems) {
		// Offsets are absolute in the file, counted from the data's start at 32.
		offsets.push_back(32 + (u32)data.size());
		data.insert(data.end(), item.data.begin(), item.data.end());
	}
	// The map begins with its own file offset, which the damaged-map test shifts by one to provoke
	// an error.
	Put32(map, 32 + (u32)data.size());
	std::vector<u32> types;
	// Types appear in first-seen order; each is followed by its item records of id, flags word,
	// size and offset, 16 bytes per record.
	for (const SItem &item : inItems)
		if (std::find(types.begin(), types.end(), item.type) == types.end()) types.push_back(item.type);
	Put32(map, (u32)types.size());
	for (u32 type : types) {
		Put32(map, type);
		u32 count = 0;
		for (const SItem &item : inItems) count += item.type == type;
		Put32(map, count);
		// Items of a type keep their input order, so duplicate ids reach the map in the order
		// given.
		for (size_t i = 0; i < inItems.size(); i++) {
			if (inItems[i].type != type) continue;
			Put32(map, inItems[i].id);
			Put32(map, 0xC0000000);
			Put32(map, (u32)inItems[i].data.size());
			Put32(map, offsets[i]);
		}
	}
	// Padding to 24 puts the map size at 24 and the data size at 28, the offsets the damage cases
	// patch.
	file.resize(24, 0);
	Put32(file, (u32)map.size());
	Put32(file, (u32)data.size());
	file.insert(file.end(), data.begin(), data.end());
	file.insert(file.end(), map.begin(), map.end());
	return file;
}

// Big-endian overwrite at a byte offset, for patching fields in a built file.
void Set32(Bytes &ioData, size_t inAt, u32 inValue)
{
	for (int i = 0; i < 4; i++) ioData[inAt + i] = (u8)(inValue >> (24 - 8 * i));
}

// Reads a handle's whole content; an empty handle gives an empty string without calling Read.
std::string Text(THdl inHdl)
{
	std::string s(UMemory::GetSize(inHdl), 0);
	if (!s.empty()) UMemory::Read(inHdl, 0, &s[0], (u32)s.size());
	return s;
}

TEST(URez, EmptyAndShortFiles)
{
	Bytes empty;
	TRez rez = Open(empty);
	// An empty file opens and simply finds nothing. A header plus an empty map is 32 + 8 = 40
	// bytes, so 39 bytes or fewer raise (6, 102).
	EXPECT_EQ(nullptr, URez::LoadItem(rez, kTEST, 1, true));
	URez::Dispose(rez);
	for (u32 n : {1u, 20u, 39u}) {
		Bytes shortFile = RezFile({});
		shortFile.resize(n);
		EXPECT_ERROR(Open(shortFile), 6, 102);
	}
}

TEST(URez, DamagedMaps)
{
	const Bytes good = RezFile({{kTEST, 1, {'a', 'b'}}});
	const size_t map = 32 + 2;
	// Map fields relative to map: +0 its own offset, +4 type count, +8 first type, +12 item count,
	// then the record: +16 id, +24 size, +28 offset. A size of 3 at 32 ends at 35, past the map at
	// 34.
	struct SCase { const char *what; size_t at; u32 value; s16 type; s16 id; } cases[] = {
		{"magic", 0, 0x4B4C5259, 1, 8},
		{"map offset one off", map, 32 + 3, 6, 102},
		{"map size too small", 24, 4, 6, 102},
		{"map size past the end", 24, 0xFFFFFFF0, 6, 102},
		{"data size wraps", 28, 0xFFFFFFF0, 6, 102},
		{"type count past the map", map + 4, 0x40000000, 6, 102},
		{"zero type", map + 8, 0, 6, 102},
		{"item count past the map", map + 12, 0x10000001, 6, 102},
		{"zero id", map + 16, 0, 6, 102},
		{"item runs into the map", map + 24, 3, 6, 102},
		{"offset and size wrap", map + 28, 0xFFFFFFFF, 6, 102},
	};
	for (const SCase &c : cases) {
		Bytes file = good;
		Set32(file, c.at, c.value);
		try {
			TRez rez = Open(file);
			URez::Dispose(rez);
			ADD_FAILURE() << c.what;
		} catch (const SError &err) {
			EXPECT_EQ(c.type, err.type) << c.what;
			EXPECT_EQ(c.id, err.id) << c.what;
		}
	}
	// A version byte of 2 raises (1, 7) rather than a damage error.
	Bytes version = good;
	version[5] = 2;
	EXPECT_ERROR(Open(version), 1, 7);
	TRez rez = Open(good);	// the item ending exactly at the map
	EXPECT_EQ("ab", Text(URez::LoadItem(rez, kTEST, 1)));
	URez::ReleaseItem(rez, kTEST, 1);
	URez::Dispose(rez);
}

TEST(URez, LoadReleaseAndDuplicates)
{
	// Two entries for id 5: the later one, "new", is the one loaded.
	Bytes file = RezFile({{kTEST, 5, {'o', 'l', 'd'}}, {kTEST, 2, {}}, {kTEST, 5, {'n', 'e', 'w'}}, {kEMSG, 1, {'x'}}});
	TRez rez = Open(file);
	THdl first = URez::LoadItem(rez, kTEST, 5);
	EXPECT_EQ("new", Text(first));
	// A second load returns the same handle and adds a reference, so two releases are needed
	// before AddItem may replace it.
	EXPECT_EQ(first, URez::LoadItem(rez, kTEST, 5));
	URez::ReleaseItem(rez, kTEST, 5);
	EXPECT_ERROR(URez::AddItem(rez, kTEST, 5, 0, 1, 40, true), 6, 103);	// still referenced
	URez::ReleaseItem(rez, kTEST, 5);
	URez::ReleaseItem(rez, kTEST, 5);	// one too many: no effect
	THdl empty = URez::LoadItem(rez, kTEST, 2);
	EXPECT_EQ(0u, UMemory::GetSize(empty));
	URez::ReleaseItem(rez, kTEST, 2);
	// A missing item raises (6, 101) unless the last argument asks for null instead; a null rez
	// raises (1, 2).
	EXPECT_ERROR(URez::LoadItem(rez, kTEST, 9), 6, 101);
	EXPECT_ERROR(URez::LoadItem(rez, 0, 5), 6, 101);
	EXPECT_ERROR(URez::LoadItem(nullptr, kTEST, 5), 1, 2);
	EXPECT_EQ(nullptr, URez::LoadItem(rez, kTEST, 9, true));
	// A taken id raises (6, 104). Id 0 asks for the next free id: 1 first, then 3, because 2 and
	// the new 1 are taken.
	EXPECT_ERROR(URez::AddItem(rez, kTEST, 2, 0, 0, 0, false), 6, 104);
	EXPECT_EQ(1, URez::AddItem(rez, kTEST, 0, 0, 0, 0, false));
	EXPECT_EQ(3, URez::AddItem(rez, kTEST, 0, 0, 0, 0, false));	// the next id not taken
	URez::Dispose(rez);
}

// A map of many entries in no order, each type's records split in two and ids from the whole unsigned range, with
// some ids twice: every item loads as the later entry of its id says, absent ids stay absent, and new ids are handed
// out past the taken ones.
TEST(URez, AMapOfManyEntriesLoadsAsItsEntriesSay)
{
	const u32 kTypes[] = {0xFFFFFFF0, kTEST, 1, kEMSG};
	const u32 kPerType = 5000, kDuplicates = 300;
	struct SEntry {
		u32 type, id, offset;
		u8 byte;
	};
	std::vector<SEntry> entries;
	u32 seed = 12345;
	// A linear congruential generator with a fixed seed, so the map is the same on every run.
	auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
	for (u32 t = 0; t < 4; t++)
		for (u32 i = 0; i < kPerType; i++) {
			u32 id = i < 3 ? i + 1 : (next() | 1) ^ (i % 2 ? 0x80000000u : 0);	// 1 to 3 taken, then odd ids
			entries.push_back({kTypes[t], id, 0, (u8)next()});
		}
	for (u32 i = 0; i < kDuplicates; i++) {
		// Each duplicate copies a random earlier entry with its byte increased by one, so the
		// loaded byte shows which copy won.
		SEntry again = entries[next() % entries.size()];
		again.byte = (u8)(again.byte + 1);
		entries.push_back(again);
	}
	Bytes data;
	// Every entry, duplicates included, gets a one-byte data item of its own.
	for (SEntry &e : entries) {
		e.offset = 32 + (u32)data.size();
		data.push_back(e.byte);
	}
	// Two records of each type: its even entries first, in the map's order of types, then its odd ones.
	Bytes map;
	Put32(map, 32 + (u32)data.size());
	// 8 type records: each of the 4 types appears twice.
	Put32(map, 8);
	for (u32 half = 0; half < 2; half++)
		for (u32 type : kTypes) {
			std::vector<const SEntry *> part;
			// The split is by index in the whole entries list, so a duplicate may land in either
			// of its type's records.
			for (size_t i = 0; i < entries.size(); i++)
				if (entries[i].type == type && (i % 2 == half)) part.push_back(&entries[i]);
			Put32(map, type);
			Put32(map, (u32)part.size());
			for (const SEntry *e : part) {
				Put32(map, e->id);
				Put32(map, 0);
				Put32(map, 1);
				Put32(map, e->offset);
			}
		}
	Bytes file = {'K', 'L', 'R', 'Z', 0, 1};
	file.resize(24, 0);
	Put32(file, (u32)map.size());
	Put32(file, (u32)data.size());
	file.insert(file.end(), data.begin(), data.end());
	file.insert(file.end(), map.begin(), map.end());
	// What each id must load: the entry read last in map order.
	std::map<std::pair<u32, u32>, u8> expected;
	// Walking even indexes, then odd ones, and overwriting on each id leaves the entry the map
	// lists last.
	for (u32 half = 0; half < 2; half++)
		for (size_t i = half; i < entries.size(); i += 2) expected[{entries[i].type, entries[i].id}] = entries[i].byte;
	TRez rez = Open(file);
	for (const auto &item : expected) {
		THdl hdl = URez::LoadItem(rez, item.first.first, (s32)item.first.second, true);
		ASSERT_NE(nullptr, hdl) << item.first.first << "/" << item.first.second;
		EXPECT_EQ(std::string(1, (char)item.second), Text(hdl)) << item.first.first << "/" << item.first.second;
		URez::ReleaseItem(rez, item.first.first, (s32)item.first.second);
	}
	// 2 is the only even id ever taken, so the other probes must be absent; type + 1 matches no
	// type in the map.
	for (u32 type : kTypes) {
		for (u32 id : {2u, 4u, 0x80000000u, 0xFFFFFFFEu})
			EXPECT_EQ(expected.count({type, id}) != 0, URez::LoadItem(rez, type, (s32)id, true) != nullptr) << id;
		EXPECT_EQ(nullptr, URez::LoadItem(rez, type + 1, 1, true));
	}
	EXPECT_EQ(4, URez::AddItem(rez, kTEST, 0, 0, 0, 0, false));	// 1 to 3 are taken
	URez::Dispose(rez);
}

TEST(URez, SearchChainOrderAndReload)
{
	// a and b both hold item 1, and the chain is searched from its start, so a answers first.
	// Adding a again moves it behind b.
	Bytes a = RezFile({{kTEST, 1, {'a'}}}), b = RezFile({{kTEST, 1, {'b'}}, {kTEST, 2, {'B'}}});
	TRez ra = Open(a), rb = Open(b);
	URez::AddSearchChainEnd(ra);
	URez::AddSearchChainEnd(rb);
	EXPECT_EQ(ra, URez::SearchChain(kTEST, 1));
	EXPECT_EQ(rb, URez::SearchChain(kTEST, 2));
	URez::AddSearchChainEnd(ra);
	EXPECT_EQ(rb, URez::SearchChain(kTEST, 1));
	SRezStub stub = {nullptr, nullptr, 0, 0};
	THdl held = URez::Reload(stub, kTEST, 1);
	EXPECT_EQ(held, URez::Reload(stub, kTEST, 1));	// the new reference comes before the old one goes
	EXPECT_EQ("b", Text(stub.hdl));
	// A missing id returns null and clears the stub's rez and type.
	EXPECT_EQ(nullptr, URez::Reload(stub, kTEST, 77));
	EXPECT_EQ(nullptr, stub.rez);
	EXPECT_EQ(0u, stub.type);
	{
		// Loads item 2 of kTEST through the chain into hdl for this scope.
		StRezLoader loader(kTEST, 2);
		EXPECT_EQ("B", Text(loader.hdl));
	}
	URez::Dispose(ra);
	URez::Dispose(rb);
	// Once both files are disposed, the chain no longer finds item 1.
	EXPECT_EQ(nullptr, URez::SearchChain(kTEST, 1));
}

// A file opened from the program folder belongs to its object: disposing the object closes it.
TEST(URez, ProgramFileClosesWithItsObject)
{
	// A length-prefixed name: the first byte gives its 15 characters.
	const u8 kName[] = "\x0F" "URezOwnFile.dat";
	Bytes file = RezFile({{kTEST, 1, {'a'}}});
	StFileSysRef ref(UFileSys::New(kProgramFolder, nullptr, kName, 0, nullptr));
	UFileSys::CreateFileAndOpen(ref.mRef, 0, 0, kFSCreateAlways, kFSPerm_ReadWrite);
	UFileSys::Write(ref.mRef, 0, file.data(), (u32)file.size());
	UFileSys::Close(ref.mRef);
	TRez rez = URez::AddProgramFileToSearchChain(kName);
	EXPECT_EQ(rez, URez::SearchChain(kTEST, 1));
	EXPECT_ERROR(UFileSys::Open(ref.mRef, kFSPerm_ReadWrite), 4, 116);	// open, denying others writing
	URez::Dispose(rez);
	// After Dispose the file opens for writing again, so disposing the object closed it.
	UFileSys::Open(ref.mRef, kFSPerm_ReadWrite);
	UFileSys::Close(ref.mRef);
	UFileSys::DeleteFile(ref.mRef);
}

// Formats the error text into a 256-byte buffer capped at inMax characters and keeps exactly the
// length GetMessage reports.
std::string Message(s16 inType, s16 inID, u32 inMax = 255)
{
	char text[256];
	return std::string(text, UError::GetMessage(SError(inType, inID), text, inMax));
}

TEST(URez, ErrorTextsComeFromTheChain)
{
	// With no data file in the chain, some errors have built-in texts and the rest fall back to
	// the unknown-error text.
	EXPECT_EQ("Not enough memory.  Try closing windows.", Message(3, 101));
	EXPECT_EQ("An unknown error has occured.", Message(3, 102));
	EXPECT_EQ("An unknown error has occured.", Message(4, 117, 200).substr(0, 29));
	// A cap of 10 cuts the text to exactly 10 characters.
	EXPECT_EQ(10u, Message(1, 99, 10).size());
	// Item 4 of kEMSG supplies the text for error (4, 117); other ids of type 4 still fall back.
	Bytes blob = {'I', 'V', 'A', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 117, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5,
		'D', 'e', 'n', 'y', '!'};
	Bytes file = RezFile({{kEMSG, 4, blob}});
	TRez rez = Open(file);
	URez::AddSearchChainEnd(rez);
	// In the chain, the item's text takes the place of the fallback and is capped like any other
	// text.
	EXPECT_EQ("Deny!", Message(4, 117));
	EXPECT_EQ("Den", Message(4, 117, 3));
	EXPECT_EQ("An unknown error has occured.", Message(4, 118));
	URez::Dispose(rez);
}

// The data file the build puts beside the program holds a text for every error the system raises.
TEST(URez, BuiltDataFileHoldsEveryErrorText)
{
	// The data file is looked for in the Data folder beside the folder that holds the test
	// program.
	char path[MAX_PATH];
	DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof(path));
	std::string dir(path, n);
	dir = dir.substr(0, dir.rfind('\\'));
	dir = dir.substr(0, dir.rfind('\\')) + "\\Data\\corvane.dat";
	StFileSysRef ref(_FSNewRefFromWinPath(dir.c_str(), (u32)dir.size()));
	UFileSys::Open(ref.mRef, kFSPerm_Read);
	// Built through URez::New with read and size callbacks, using the open file reference as their
	// context.
	TRez rez = URez::New([](void *c, u32 o, void *d, u32 s) { return UFileSys::Read((TFileSysRef)c, o, d, s); },
		nullptr, [](void *c) { return UFileSys::GetSize((TFileSysRef)c); }, nullptr, nullptr, ref.mRef, false);
	URez::AddSearchChainEnd(rez);
	const s16 pairs[][2] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 7}, {1, 8}, {1, 9}, {1, 10}, {1, 11}, {1, 12}, {1, 14},
		{3, 101}, {3, 102}, {4, 101}, {4, 102}, {4, 103}, {4, 104}, {4, 105}, {4, 106}, {4, 110}, {4, 111}, {4, 112},
		{4, 115}, {4, 116}, {4, 117}, {4, 119}, {4, 124}, {4, 125}, {4, 128}, {4, 129}, {6, 100}, {6, 101}, {6, 102},
		{6, 103}, {6, 104}, {8, 100}, {8, 101}, {8, 102}, {8, 103}, {8, 104}, {8, 106}, {8, 107}, {8, 109}, {8, 111},
		{8, 112}, {8, 113}, {8, 114}};
	for (const auto &pair : pairs) {
		std::string text = Message(pair[0], pair[1]);
		EXPECT_NE("An unknown error has occured.", text) << pair[0] << "/" << pair[1];
		EXPECT_FALSE(text.empty());
	}
	// Windows error codes must map through _WinToGenError to pairs that also have texts.
	for (s32 code : {2, 3, 5, 8, 14, 15, 17, 19, 32, 50, 52, 80, 108, 112, 120, 123, 161, 183, 206, 1393, 1400, 1413,
			10048, 10050, 10053, 10060, 10061, 10064, 10065, 11001}) {
		s16 type, id;
		_WinToGenError(code, type, id);
		EXPECT_NE("An unknown error has occured.", Message(type, id)) << code;
	}
	EXPECT_EQ("The file is in use.", Message(4, 116));
	URez::Dispose(rez);
	// Beside the test program there is no data file: a missing file is raised, not added.
	EXPECT_ERROR(URez::AddProgramFileToSearchChain((const u8 *)kRezDataFileName), 4, 103);
	// The failed add leaves the chain without the item.
	EXPECT_EQ(nullptr, URez::SearchChain(kEMSG, 4));
}

}
