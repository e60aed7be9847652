/*
 * Checks that items read from resource data files beside the program hold the expected bytes.
 * StRezFile opens a file by its Windows path and builds a URez reader over it. The reader's read
 * and size callbacks both get the file ref back as their context. Item copies one loaded item into
 * a vector and releases it again. Hex, Text and operator+ build an expected leading run of bytes,
 * and Head cuts an item to that length so that both can be compared. The icon tests walk each
 * item's 48-byte layer records, which follow a 16-byte header, and read them big-endian at fixed
 * offsets.
 */
#include <gtest/gtest.h>
#include "UByteOrder.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "URez.h"
#include "Win.h"
#include <algorithm>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;

const u32 kMSGB = 0x4D534742, kPIXM = 0x5049584D, kICON = 0x49434F4E;

// Cuts the running module's full path at the last backslash, so the folder comes back without a
// trailing backslash and callers append "\\Data\\...". The icon tests cut one level more to reach
// the parent folder.
std::string ProgramFolder()
{
	char path[MAX_PATH];
	DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof(path));
	std::string folder(path, n);
	return folder.substr(0, folder.rfind('\\'));
}

// A resource data file opened by its Windows path, closed at scope exit.
class StRezFile {
public:
	// Opens the file read-only, then builds the reader on the open ref. The lambdas capture
	// nothing, so they convert to plain function pointers, and the ref travels as the untyped
	// context argument.
	explicit StRezFile(const std::string &inPath) : mRef(_FSNewRefFromWinPath(inPath.c_str(), (u32)inPath.size()))
	{
		UFileSys::Open(mRef.mRef, kFSPerm_Read);
		mRez = URez::New([](void *c, u32 o, void *d, u32 s) { return UFileSys::Read((TFileSysRef)c, o, d, s); },
			nullptr, [](void *c) { return UFileSys::GetSize((TFileSysRef)c); }, nullptr, nullptr, mRef.mRef, false);
	}
	~StRezFile() { URez::Dispose(mRez); }
	StRezFile(const StRezFile &) = delete;
	StRezFile &operator=(const StRezFile &) = delete;

	// Copies the item's bytes out before releasing it, because the handle is no longer used once
	// ReleaseItem returns. An empty handle gives an empty vector, and the read is skipped.
	Bytes Item(u32 inType, s32 inID)
	{
		THdl hdl = URez::LoadItem(mRez, inType, inID);
		Bytes data(UMemory::GetSize(hdl));
		if (!data.empty()) UMemory::Read(hdl, 0, data.data(), (u32)data.size());
		URez::ReleaseItem(mRez, inType, inID);
		return data;
	}

private:
	StFileSysRef mRef;
	TRez mRez = nullptr;
};

// Drops every space first, then parses the digits two at a time in base 16. "03E9 00" gives the
// three bytes 0x03, 0xE9, 0x00, and a lone trailing digit is ignored.
Bytes Hex(const char *inDigits)
{
	Bytes bytes;
	std::string digits;
	for (const char *p = inDigits; *p; p++)
		if (*p != ' ') digits += *p;
	for (size_t i = 0; i + 1 < digits.size(); i += 2) bytes.push_back((u8)std::stoul(digits.substr(i, 2), nullptr, 16));
	return bytes;
}

Bytes Text(const std::string &inText) { return Bytes(inText.begin(), inText.end()); }

// Takes the left side by value and appends to that copy, so chains such as Hex(...) + Text(...) +
// Hex(...) build from left to right.
Bytes operator+(Bytes inA, const Bytes &inB)
{
	inA.insert(inA.end(), inB.begin(), inB.end());
	return inA;
}

// Clamps the count to the item's size, so a short item yields a short prefix that then fails the
// equality instead of reading past its end.
Bytes Head(const Bytes &inItem, size_t inCount) { return Bytes(inItem.begin(), inItem.begin() + std::min(inCount, inItem.size())); }

}

// The fixture items, as the builder writes them from tests/fixtures/.
TEST(RezFixtures, ItemsHoldTheirBytes)
{
	StRezFile file(ProgramFolder() + "\\Data\\fixtures.dat");
	// Each case gives the item's full size and its expected leading bytes. Picture sizes are
	// summed from a 16-byte header, 48 bytes per layer, 4 bytes per colour and the row data: item
	// 1001 is 16 + 48 + 2 * 4 + 8 * 3 = 96.
	struct { u32 type; s32 id; size_t size; Bytes head; } cases[] = {
		{ kMSGB, 1000, 50, Hex("03E9 0000 0001 0000 0000 0000") + Hex("06") + Text("Delete") + Hex("0B") + Text("Delete %#s?")
			+ Hex("06") + Text("Delete") + Hex("06") + Text("Cancel") + Hex("04") + Text("Keep") },
		{ kMSGB, 1001, 31, Hex("03EA 0000 0000 0000 0000 0000 04") + Text("Done") + Hex("0A") + Text("100%% done")
			+ Hex("00 00 00") },
		{ kMSGB, 1002, 24, Hex("0000 03E8 0000 0000 0000 0000 07") + Text("Picture") + Hex("00 00 00 00") },
		{ kMSGB, 1003, 24, Hex("0000 0000 0000 0000 0000 0000 07") + Text("Nothing") + Hex("00 00 00 00") },
		{ kMSGB, 1004, 20, Hex("03E9 0000 0000 0000 0000 0000 02 4869 20 4F6F7073") },
		{ kMSGB, 1005, 11, Hex("0001 0000 0000 0000 0000 00") },
		// Layer 1 of 3: 16 x 16, rowBytes 16, table at 0, rows after the 5 colours, transparent magenta, depth 8.
		{ kPIXM, 1000, 16 + 3 * 48 + 5 * 4 + 16 * 16 + 32 * 32 + 48 * 48, Hex("0000 0000 0000 0000 0000 0000 0000 0003"
			"00000010 00000010 00000010 00000000 00000000 00000014 00000000 FF00FF00 0000 0005 00000000 08 00000000 01 0000"
			"00000020 00000020 00000020 00000000 00000000 00000114") },
		// 6 x 3, rowBytes 8, opaque.
		{ kPIXM, 1001, 16 + 48 + 2 * 4 + 8 * 3, Hex("0000 0000 0000 0000 0000 0000 0000 0001"
			"00000006 00000003 00000008 00000000 00000000 00000008 00000000 00000000 0000 0002 00000000 08 00000000 00 0000"
			"FFFFFF00 00000000 0000000000000000") },
		{ kPIXM, 1002, 16 + 48 + 12, Hex("0000 0000 0000 0000 0000 0000 0000 0001"
			"00000004 00000002 00000004 00000000 00000000 00000100") },
	};
	// Both the size and the prefix are checked, and streaming the id labels whichever case fails.
	for (auto &c : cases) {
		Bytes item = file.Item(c.type, c.id);
		EXPECT_EQ(item.size(), c.size) << c.id;
		EXPECT_EQ(Head(item, c.head.size()), c.head) << c.id;
	}
}

TEST(RezFixtures, DataFileHoldsTheAlertIcons)
{
	std::string folder = ProgramFolder();
	StRezFile file(folder.substr(0, folder.rfind('\\')) + "\\Data\\corvane.dat");
	for (s32 id : { 1001, 1002 }) {
		Bytes item = file.Item(kICON, id);
		ASSERT_GE(item.size(), 16u + 2 * 48) << id;
		// The big-endian 16-bit value at byte 14 of the header is the layer count, two for these
		// icons.
		EXPECT_EQ(ReadBE16(&item[14]), 2) << id;
		const u32 sides[] = { 32, 16 };
		for (u32 layer = 0; layer < 2; layer++) {
			// Layer records follow the header at 48-byte steps. Each holds both sides at 0 and 4,
			// row bytes at 8, table and row offsets at 16 and 20, the transparent colour at 28,
			// and the depth byte at 40.
			const u8 *record = &item[16 + 48 * layer];
			EXPECT_EQ(ReadBE32(record), sides[layer]) << id;
			EXPECT_EQ(ReadBE32(record + 4), sides[layer]) << id;
			EXPECT_EQ(record[40], 8) << id;
			EXPECT_EQ(record[45] & 1, 1) << "transparent background " << id;
			// Table and row offsets count from the end of the records: 16 + 2 * 48 = 112 here.
			const size_t data = 16 + 2 * 48, table = data + ReadBE32(record + 16), rows = data + ReadBE32(record + 20);
			// Guards all row data before item[rows] is read. The u64 cast keeps the row-bytes
			// product from wrapping in 32 bits.
			ASSERT_LE(rows + (u64)ReadBE32(record + 8) * sides[layer], item.size()) << id;
			// The top-left pixel is background: its entry is the transparent colour.
			ASSERT_LT(table + 4 * (item[rows] + 1), item.size()) << id;
			EXPECT_EQ(Bytes(&item[table + 4 * item[rows]], &item[table + 4 * item[rows] + 4]), Bytes(record + 28, record + 32))
				<< id;
		}
	}
}

// The outline triangles: one 16 x 16 layer each, the wide edge on the left (closed) or on top (open), in a colour
// dark enough to stay visible when a selected row darkens it.
TEST(RezFixtures, DataFileHoldsTheOutlineTriangles)
{
	std::string folder = ProgramFolder();
	StRezFile file(folder.substr(0, folder.rfind('\\')) + "\\Data\\corvane.dat");
	// column5 and row5 count the opaque pixels in column 5 and in row 5. For the closed triangle,
	// 10 and 3 match an edge that is wide on the left.
	struct { s32 id; u32 column5, row5; } const cases[] = { { 240, 10, 3 }, { 241, 3, 10 } };
	for (const auto &c : cases) {
		Bytes item = file.Item(kICON, c.id);
		ASSERT_GE(item.size(), 16u + 48) << c.id;
		EXPECT_EQ(ReadBE16(&item[14]), 1) << c.id;
		const u8 *record = &item[16];
		ASSERT_EQ(ReadBE32(record), 16u) << c.id;
		ASSERT_EQ(ReadBE32(record + 4), 16u) << c.id;
		EXPECT_EQ(record[45] & 1, 1) << "transparent background " << c.id;
		const size_t data = 16 + 48, table = data + ReadBE32(record + 16), rows = data + ReadBE32(record + 20);
		const u32 rowBytes = ReadBE32(record + 8);
		ASSERT_LE(rows + (u64)rowBytes * 16, item.size()) << c.id;
		// A pixel counts as opaque when its colour table entry differs, in all four bytes, from
		// the layer's transparent colour at record + 28.
		auto opaque = [&](u32 x, u32 y) {
			const u8 *entry = &item[table + 4 * item[rows + y * rowBytes + x]];
			return !std::equal(entry, entry + 4, record + 28);
		};
		u32 column5 = 0, row5 = 0;
		for (u32 i = 0; i < 16; i++) {
			column5 += opaque(5, i);
			row5 += opaque(i, 5);
			for (u32 x = 0; x < 16; x++) {
				if (!opaque(x, i)) continue;
				const u8 *entry = &item[table + 4 * item[rows + i * rowBytes + x]];
				// The first three bytes of each opaque entry may sum to at most 3 * 0x60 = 288, so
				// their mean stays at or below 0x60.
				EXPECT_LE(entry[0] + entry[1] + entry[2], 3 * 0x60) << c.id << " at " << x << "," << i;
			}
		}
		EXPECT_EQ(c.column5, column5) << c.id;
		EXPECT_EQ(c.row5, row5) << c.id;
	}
}
