/*
 * Unit tests of UFieldData's field list, checked against its byte layout. The layout the expected
 * bytes show is a two-byte big-endian count, then for each field a two-byte id, a two-byte size
 * and the data. Lists are built through the Add calls, or from raw bytes through ListFrom, and
 * each handle is compared byte by byte. Reading tests cover lookup by id and by one-based index,
 * lists whose count and bytes disagree, lookup after changes, room for the count after a header,
 * and header sizes near the 32-bit limit.
 */
#include "NetTest.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <functional>
#include <vector>

namespace {

typedef std::vector<u8> TBytes;

// Copies the handle's whole content; Read is skipped for an empty handle, so an empty vector's
// data() is never passed.
TBytes HandleBytes(THdl inHdl)
{
	TBytes out(UMemory::GetSize(inHdl));
	if (!out.empty()) UMemory::Read(inHdl, 0, out.data(), (u32)out.size());
	return out;
}

// Wraps the bytes as a list with no header; each test that uses it ends with Dispose.
TFieldData ListFrom(const TBytes &inBytes)
{
	return UFieldData::New(UMemory::NewHandle(inBytes.data(), (u32)inBytes.size()), 0);
}

}

TEST(UFieldData, EmptyListIsTwoZeroBytes)
{
	StFieldData list;
	EXPECT_EQ(0, UFieldData::GetFieldCount(list));
	EXPECT_EQ((TBytes{0, 0}), HandleBytes(UFieldData::GetDataHandle(list)));
	THdl detached = UFieldData::DetachDataHandle(list);
	EXPECT_EQ((TBytes{0, 0}), HandleBytes(detached));
	UMemory::Dispose(detached);
}

TEST(UFieldData, IntegersTakeTwoOrFourBytes)
{
	// Values 0 to 65535 take two big-endian bytes, and larger or negative ones take four. For
	// example, 300 is 0x012C, so its field is id 7, size 2, then 01 2C.
	struct { s32 value; TBytes field; } rows[] = {
		{300, {0, 7, 0, 2, 0x01, 0x2C}},
		{0, {0, 7, 0, 2, 0, 0}},
		{65535, {0, 7, 0, 2, 0xFF, 0xFF}},
		{65536, {0, 7, 0, 4, 0, 1, 0, 0}},
		{-1, {0, 7, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF}},
	};
	for (const auto &row : rows) {
		StFieldData list;
		UFieldData::AddInteger(list, 7, row.value);
		// Each expected list is the count 1 followed by the row's single field.
		TBytes expected = {0, 1};
		expected.insert(expected.end(), row.field.begin(), row.field.end());
		EXPECT_EQ(expected, HandleBytes(UFieldData::GetDataHandle(list))) << row.value;
		EXPECT_EQ(row.value, UFieldData::GetInteger(list, 7));
	}
}

TEST(UFieldData, AddingAppendsInWireOrder)
{
	StFieldData list;
	UFieldData::AddCString(list, 102, "ab");
	const u8 pstr[] = {3, 'x', 'y', 'z'};
	UFieldData::AddPString(list, 105, pstr);
	UFieldData::AddField(list, 102, "Q", 1);
	// Fields keep the order they were added in, including the repeated id 102. A C string is
	// stored without its terminator, and a P string without its length byte.
	EXPECT_EQ((TBytes{0, 3, 0, 102, 0, 2, 'a', 'b', 0, 105, 0, 3, 'x', 'y', 'z', 0, 102, 0, 1, 'Q'}),
		HandleBytes(UFieldData::GetDataHandle(list)));
	EXPECT_EQ(3, UFieldData::GetFieldCount(list));
	EXPECT_EQ(105, UFieldData::GetFieldID(list, 2));
	EXPECT_EQ(1u, UFieldData::GetFieldSizeByIndex(list, 3));
	// Indexes are one-based: index 0 and an index past the count both give id 0.
	EXPECT_EQ(0, UFieldData::GetFieldID(list, 0));
	EXPECT_EQ(0, UFieldData::GetFieldID(list, 4));
}

TEST(UFieldData, EmptyAddsChangeNothing)
{
	StFieldData list;
	UFieldData::AddInteger(list, 1, 5);
	const u8 empty[] = {0};
	UFieldData::AddPString(list, 2, empty);
	UFieldData::AddPString(list, 2, nullptr);
	UFieldData::AddCString(list, 3, "");
	UFieldData::AddField(list, 4, "x", 0);
	// Only the integer field is present: the empty P string, the null one, the empty C string and
	// the zero-size field each add nothing.
	EXPECT_EQ((TBytes{0, 1, 0, 1, 0, 2, 0, 5}), HandleBytes(UFieldData::GetDataHandle(list)));
}

TEST(UFieldData, FieldSizeLimitAndBadArguments)
{
	StFieldData list;
	std::vector<u8> big(65536, 0xAB);
	// 65535 bytes is the largest size the two-byte size field holds. One byte more throws (1, 10)
	// and leaves the single field in place.
	UFieldData::AddField(list, 9, big.data(), 65535);
	EXPECT_EQ(65535u, UFieldData::GetFieldSize(list, 9));
	EXPECT_SERROR(1, 10, UFieldData::AddField(list, 9, big.data(), 65536));
	EXPECT_EQ(1, UFieldData::GetFieldCount(list));
	// Id 0 and a null list or handle make the writing calls throw (1, 2), while the reading calls
	// return 0 for a null list.
	EXPECT_SERROR(1, 2, UFieldData::AddField(list, 0, "x", 1));
	EXPECT_SERROR(1, 2, UFieldData::AddField(nullptr, 1, "x", 1));
	EXPECT_SERROR(1, 2, UFieldData::DeleteAllFields(nullptr));
	EXPECT_SERROR(1, 2, UFieldData::SetDataHandle(list, nullptr, 0));
	EXPECT_EQ(0, UFieldData::GetFieldCount(nullptr));
	EXPECT_EQ(0u, UFieldData::GetFieldSize(nullptr, 9));
}

TEST(UFieldData, ReadingIntegersAndStrings)
{
	// The fields have sizes 1, 3, 8, 40 and 0. They probe GetInteger: the one-byte field reads as
	// its byte, the three-byte and empty ones read as 0, and the eight-byte one reads as its first
	// four bytes.
	TFieldData list = ListFrom({0, 5,
		0, 1, 0, 1, 0xFE,
		0, 2, 0, 3, 1, 2, 3,
		0, 3, 0, 8, 0x12, 0x34, 0x56, 0x78, 9, 9, 9, 9,
		0, 4, 0, 40, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's',
		't', 'u', 'v', 'w', 'x', 'y', 'z', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N',
		0, 5, 0, 0});
	EXPECT_EQ(0xFE, UFieldData::GetInteger(list, 1));
	EXPECT_EQ(0, UFieldData::GetInteger(list, 2));
	EXPECT_EQ(0x12345678, UFieldData::GetInteger(list, 3));
	EXPECT_EQ(0, UFieldData::GetInteger(list, 5));
	EXPECT_EQ(0, UFieldData::GetInteger(list, 77));
	u8 pstr[32];
	// Field 4 holds 40 bytes, but the 32-byte buffer keeps a length byte and 31 characters. Those
	// are 26 lower-case letters and then A to E, so the last is 'E'.
	UFieldData::GetPString(list, 4, pstr, sizeof(pstr));
	EXPECT_EQ(31, pstr[0]);
	EXPECT_EQ('a', pstr[1]);
	EXPECT_EQ('E', pstr[31]);
	char cstr[5];
	// The five-byte buffer keeps four characters and the terminator; an absent field gives an
	// empty string.
	UFieldData::GetCString(list, 4, cstr, sizeof(cstr));
	EXPECT_STREQ("abcd", cstr);
	UFieldData::GetCString(list, 77, cstr, sizeof(cstr));
	EXPECT_STREQ("", cstr);
	u8 part[4];
	// ReadField copies from an offset within the field. Field 3 has 8 bytes, so offset 6 leaves 2
	// (the first is a 9) and offset 8 leaves none; index 2 gives field 2's three bytes.
	EXPECT_EQ(2u, UFieldData::ReadField(list, 3, 6, part, 4));
	EXPECT_EQ(9, part[0]);
	EXPECT_EQ(0u, UFieldData::ReadField(list, 3, 8, part, 4));
	EXPECT_EQ(3u, UFieldData::ReadFieldByIndex(list, 2, 0, part, 4));
	UFieldData::Dispose(list);
}

TEST(UFieldData, ShortOrOverlongListsReadAsTheirCompleteFields)
{
	// The count read is the smaller of the announced count and the number of fields whose data
	// lies wholly inside the handle. A handle too short for both count bytes reads as 0 fields.
	struct { TBytes bytes; u16 count; } rows[] = {
		{{0, 5, 0, 1, 0, 1, 'a', 0, 2, 0, 1, 'b', 0, 3, 0, 1, 'c'}, 3},	// announces 5, holds 3
		{{0, 2, 0, 1, 0, 1, 'a', 0, 2, 0, 9, 'b'}, 1},	// the last field is cut short
		{{0, 1, 0, 1, 0, 1, 'a', 0, 2, 0, 1, 'b'}, 1},	// bytes behind the count
		{{0}, 0},
		{{0, 1}, 0},
		{{0, 1, 0}, 0},
	};
	for (const auto &row : rows) {
		TFieldData list = ListFrom(row.bytes);
		EXPECT_EQ(row.count, UFieldData::GetFieldCount(list));
		UFieldData::Dispose(list);
	}
}

TEST(UFieldData, LookupByIDAfterChangesAndRepeatedIDs)
{
	StFieldData list;
	// Ids go in out of order, with 10 twice, and each value is id * 2. Ids 5, 25 and 55 fall
	// before, between and after the stored ones.
	for (u16 id : {50, 10, 40, 20, 30, 10}) UFieldData::AddInteger(list, id, id * 2);
	for (u16 id : {10, 20, 30, 40, 50}) EXPECT_EQ(id * 2, UFieldData::GetInteger(list, id));
	EXPECT_EQ(0, UFieldData::GetInteger(list, 5));
	EXPECT_EQ(0, UFieldData::GetInteger(list, 25));
	EXPECT_EQ(0, UFieldData::GetInteger(list, 55));
	EXPECT_EQ(0u, UFieldData::GetFieldSize(list, 60));
	UFieldData::AddInteger(list, 60, 7);
	EXPECT_EQ(2u, UFieldData::GetFieldSize(list, 60));	// the cache went with the change
	EXPECT_EQ(100, UFieldData::GetInteger(list, 50));
	// DeleteAllFields leaves a usable empty list: later lookups give 0 rather than throwing.
	UFieldData::DeleteAllFields(list);
	EXPECT_EQ(0, UFieldData::GetInteger(list, 50));
	EXPECT_EQ(0, UFieldData::GetFieldCount(list));
}

TEST(UFieldData, SetDataHandleAdoptsAReceivedList)
{
	StFieldData list;
	UFieldData::AddInteger(list, 1, 1);
	TBytes received = {0, 1, 0, 9, 0, 2, 0, 42};
	// The received bytes replace the list's content, so the earlier field 1 is gone and field 9
	// reads 42.
	UFieldData::SetDataHandle(list, UMemory::NewHandle(received.data(), (u32)received.size()), 0);
	EXPECT_EQ(0, UFieldData::GetInteger(list, 1));
	EXPECT_EQ(42, UFieldData::GetInteger(list, 9));
}

TEST(UFieldData, AddingNeedsRoomForTheCountAfterTheHeader)
{
	// Handle size and header size of lists that hold no count: adding would read and write it outside the handle.
	const struct {
		u32 handleSize, headerSize;
	} kNoCount[] = {{0, 0}, {1, 0}, {4, 4}, {5, 4}, {3, 7}};
	for (const auto &c : kNoCount) {
		TBytes bytes(c.handleSize, 0);
		// In each case there is no room for two count bytes after the header. {3, 7} has a header
		// longer than the handle, and {5, 4} leaves one byte. The add throws (1, 9) and the bytes
		// stay as they were.
		TFieldData list = UFieldData::New(UMemory::NewHandle(bytes.data(), c.handleSize), c.headerSize);
		EXPECT_SERROR(1, 9, UFieldData::AddInteger(list, 1, 5));
		EXPECT_EQ(bytes, HandleBytes(UFieldData::GetDataHandle(list))) << c.handleSize << "/" << c.headerSize;
		UFieldData::Dispose(list);
	}
	TBytes headed = {'H', 'D', 0, 0};
	// With header size 2 in a 4-byte handle, the count sits at bytes 2 and 3, and "HD" stays ahead
	// of it.
	TFieldData list = UFieldData::New(UMemory::NewHandle(headed.data(), 4), 2);
	UFieldData::AddInteger(list, 1, 5);
	EXPECT_EQ((TBytes{'H', 'D', 0, 1, 0, 1, 0, 2, 0, 5}), HandleBytes(UFieldData::GetDataHandle(list)));
	UFieldData::Dispose(list);
}

// A list without a handle makes one of the header size plus the list: sums past 4 GB are refused, not wrapped into
// a small block that the count is then written far past.
TEST(UFieldData, HeaderSizesNearFourGigabytesAreRefused)
{
	const struct {
		u32 headerSize;
		bool emptiedFirst;	// the handle went with DeleteAllFields
		bool emptyRefused;	// GetDataHandle and DetachDataHandle too; adding one byte is refused in every row
	} kCases[] = {
		{0xFFFFFFF9, false, false}, {0xFFFFFFF9, true, false}, {0xFFFFFFFE, false, true}, {0xFFFFFFFF, false, true},
		{0xFFFFFFFF, true, true},
	};
	// For 0xFFFFFFF9, adding the two count bytes gives 0xFFFFFFFB, which fits, so an empty list
	// can have its handle. Adding a field of 4 header bytes and 1 data byte would reach
	// 0x100000000, so the add throws (3, 101). For 0xFFFFFFFE, the count alone reaches
	// 0x100000000, so even the empty handle is refused.
	for (const auto &c : kCases) {
		TBytes headed(8, 0);
		TFieldData list = UFieldData::New(c.emptiedFirst ? UMemory::NewHandle(headed.data(), 8) : nullptr, c.headerSize);
		if (c.emptiedFirst) UFieldData::DeleteAllFields(list);
		EXPECT_SERROR(3, 101, UFieldData::AddField(list, 1, "x", 1));
		// A refused add leaves the list with no fields.
		EXPECT_EQ(0, UFieldData::GetFieldCount(list)) << c.headerSize;
		if (c.emptyRefused) {
			EXPECT_SERROR(3, 101, UFieldData::GetDataHandle(list));
			EXPECT_SERROR(3, 101, UFieldData::DetachDataHandle(list));
		}
		UFieldData::Dispose(list);
	}
}
