#include <gtest/gtest.h>
#include "UIDVarArray.h"
#include "Win.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> TBytes;

// Holds a blob so that its last byte ends a page and the next page is inaccessible: any read past it crashes.
class CGuardedBlob {
public:
	explicit CGuardedBlob(const TBytes &inBytes) : mSize((u32)inBytes.size())
	{
		mPages = (u8 *)::VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
		DWORD old;
		::VirtualProtect(mPages + kPage, kPage, PAGE_NOACCESS, &old);
		mBlob = mPages + kPage - mSize;
		if (mSize) std::memcpy(mBlob, inBytes.data(), mSize);
	}
	~CGuardedBlob() { ::VirtualFree(mPages, 0, MEM_RELEASE); }
	const void *Data() const { return mBlob; }
	u32 Size() const { return mSize; }

private:
	static const u32 kPage = 4096;
	u8 *mPages;
	u8 *mBlob;
	u32 mSize;
};

// Runs the lookup on the guarded copy; the bytes after the copied count must stay untouched.
std::string Lookup(const TBytes &inBlob, u32 inID, u32 inMax = 16)
{
	CGuardedBlob blob(inBlob);
	char buffer[17];
	std::memset(buffer, '#', sizeof(buffer));
	u32 count = UIDVarArray::GetItem(blob.Data(), blob.Size(), inID, buffer, inMax);
	EXPECT_LE(count, inMax);
	EXPECT_EQ('#', buffer[count]) << "wrote past the count";
	return std::string(buffer, count);
}

// n = 1: entry 0 {id 5, offset 0}, entry 1 {offset 3}, data ABC.
const TBytes kOneItem = {
	'I', 'V', 'A', '1', 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 1,
	0, 0, 0, 5, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 3,
	'A', 'B', 'C',
};

// n = 4, ids sorted as unsigned numbers, data "aabbbcdd"; the item 0x80000000 is "c".
const TBytes kFourItems = {
	'I', 'V', 'A', '1', 9, 9, 9, 9, 9, 9, 9, 9,
	0, 0, 0, 4,
	0x00, 0x00, 0x00, 0x02, 0, 0, 0, 0,
	0x00, 0x00, 0x00, 0x07, 0, 0, 0, 2,
	0x80, 0x00, 0x00, 0x00, 0, 0, 0, 5,
	0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 6,
	0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 8,
	'a', 'a', 'b', 'b', 'b', 'c', 'd', 'd',
};

TEST(UIDVarArray, OneItem)
{
	EXPECT_EQ("ABC", Lookup(kOneItem, 5));
	EXPECT_EQ("", Lookup(kOneItem, 4));
	EXPECT_EQ("", Lookup(kOneItem, 6));
	EXPECT_EQ("", Lookup(kOneItem, 0));
	EXPECT_EQ("AB", Lookup(kOneItem, 5, 2));
	EXPECT_EQ("", Lookup(kOneItem, 5, 0));
}

TEST(UIDVarArray, BinarySearchOverUnsignedIDs)
{
	struct { u32 id; const char *item; } const cases[] = {
		{2, "aa"}, {7, "bbb"}, {0x80000000u, "c"}, {0xFFFFFFFEu, "dd"},
		{1, ""}, {3, ""}, {8, ""}, {0x7FFFFFFFu, ""}, {0x80000001u, ""}, {0xFFFFFFFFu, ""}, {0xAAAAAAAAu, ""},
	};
	for (const auto &c : cases) EXPECT_EQ(c.item, Lookup(kFourItems, c.id)) << std::hex << c.id;
}

TBytes WithWord(TBytes inBlob, u32 inOffset, u32 inValue)
{
	for (int i = 0; i < 4; i++) inBlob[inOffset + i] = (u8)(inValue >> (24 - 8 * i));
	return inBlob;
}

// Hostile blobs: every row gives nothing, and the guard page shows that nothing past the blob was read.
TEST(UIDVarArray, HostileBlobs)
{
	TBytes noMagic = kOneItem;
	noMagic[3] = '2';
	struct { const char *name; TBytes blob; u32 id; } const cases[] = {
		{"empty", {}, 5},
		{"23 bytes", TBytes(kOneItem.begin(), kOneItem.begin() + 23), 5},
		{"31 bytes, table cut", TBytes(kOneItem.begin(), kOneItem.begin() + 31), 5},
		{"wrong magic", noMagic, 5},
		{"count 0", WithWord(kOneItem, 12, 0), 5},
		{"count with a high byte", WithWord(kOneItem, 12, 0x01000001u), 5},
		{"count 2^24 - 1", WithWord(kOneItem, 12, 0x00FFFFFFu), 5},
		{"count wrapping times 8", WithWord(kOneItem, 12, 0x1FFFFFFFu), 5},
		{"count 2", WithWord(kOneItem, 12, 2), 5},
		{"end past the data", WithWord(kOneItem, 28, 4), 5},
		{"end near 2^32", WithWord(kOneItem, 28, 0xFFFFFFFFu), 5},
		{"start after end", WithWord(WithWord(kOneItem, 20, 3), 28, 1), 5},
		{"start equals end", WithWord(kOneItem, 20, 3), 5},
		{"start near 2^32", WithWord(WithWord(kOneItem, 20, 0xFFFFFFF0u), 28, 0xFFFFFFFFu), 5},
		{"last end past the data", WithWord(kFourItems, 52, 9), 0xFFFFFFFEu},
	};
	for (const auto &c : cases) EXPECT_EQ("", Lookup(c.blob, c.id)) << c.name;
	EXPECT_EQ("bbb", Lookup(WithWord(kFourItems, 52, 9), 7)) << "the other items stay readable";
}

TEST(UIDVarArray, NullArguments)
{
	char buffer[4];
	EXPECT_EQ(0u, UIDVarArray::GetItem(nullptr, 35, 5, buffer, 4));
	EXPECT_EQ(0u, UIDVarArray::GetItem(kOneItem.data(), (u32)kOneItem.size(), 5, nullptr, 4));
}

}
