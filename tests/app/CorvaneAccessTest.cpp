/*
 * Tests the user access bit set. Bit n lives in byte n / 8 under the mask 0x80 >> (n % 8), and
 * only bits 0 to 63 exist. Received data replaces at most the first eight bytes. The access
 * editor's table holds 39 items: 6 headings and 33 distinct bits.
 */
#include "CorvaneAccess.h"
#include "UError.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>

TEST(CMyAccess, BitsRunFromTheHighBitOfTheFirstByte)
{
	// Bit 27 falls in byte 3 (27 / 8) with the mask 0x80 >> 3 = 0x10; bit 37 in byte 4 with 0x80
	// >> 5 = 0x04.
	struct { u32 bit; u32 byte; u8 mask; } cases[] = {
		{0, 0, 0x80}, {7, 0, 0x01}, {8, 1, 0x80}, {24, 3, 0x80}, {27, 3, 0x10}, {32, 4, 0x80}, {37, 4, 0x04},
		{63, 7, 0x01},
	};
	for (const auto &c : cases) {
		SMyUserAccess access = {};
		CMyAccess::SetAccess(access, c.bit, true);
		for (u32 i = 0; i < kUserAccessSize; i++)
			EXPECT_EQ(i == c.byte ? c.mask : 0, access.data[i]) << "bit " << c.bit << " byte " << i;
		// Every other bit must read false, so setting one bit touches no other.
		for (u32 bit = 0; bit < 64; bit++) EXPECT_EQ(bit == c.bit, CMyAccess::HasAccess(access, bit)) << bit;

		SMyUserAccess all;
		CMyAccess::SetAll(all);
		CMyAccess::SetAccess(all, c.bit, false);
		// Clearing one bit from a full set leaves its complement: bit 27 leaves 0xEF in byte 3.
		EXPECT_EQ((u8)~c.mask, all.data[c.byte]) << c.bit;
		EXPECT_FALSE(CMyAccess::HasAccess(all, c.bit));
	}
}

// A server of version 149 gets every bit; there is no bit 64 or above to have or set.
TEST(CMyAccess, AllSixtyFourAndNoneBeyond)
{
	SMyUserAccess access;
	// The 0x5A filler makes SetAll prove it writes every byte rather than relying on a zeroed
	// start.
	std::memset(&access, 0x5A, sizeof(access));
	CMyAccess::SetAll(access);
	for (u32 bit = 0; bit < 64; bit++) EXPECT_TRUE(CMyAccess::HasAccess(access, bit)) << bit;
	// Indexes past 63, up to the largest u32, read false, and setting them must leave every byte
	// as it was.
	for (u32 bit : {64u, 65u, 71u, 72u, 1000u, 0xFFFFFFFFu}) {
		EXPECT_FALSE(CMyAccess::HasAccess(access, bit)) << bit;
		SMyUserAccess before = access;
		CMyAccess::SetAccess(access, bit, false);
		EXPECT_EQ(0, std::memcmp(&before, &access, sizeof(access))) << bit;
	}
	CMyAccess::ClearAll(access);
	for (u32 bit = 0; bit < 64; bit++) EXPECT_FALSE(CMyAccess::HasAccess(access, bit)) << bit;
}

// A short set changes only its leading bytes; a long one gives only its first eight.
TEST(CMyAccess, ReceivedSetsTakeAtMostEightBytes)
{
	const u8 wire[10] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
	// Size 0 keeps all bits set, size 3 replaces three bytes, and size 10 replaces only eight.
	struct { u32 size; u8 expected[8]; } cases[] = {
		{0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
		{3, {0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
		{8, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
		{10, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
	};
	for (const auto &c : cases) {
		SMyUserAccess access;
		CMyAccess::SetAll(access);
		CMyAccess::SetFromData(access, wire, c.size);
		EXPECT_EQ(0, std::memcmp(c.expected, access.data, 8)) << c.size;
	}
	SMyUserAccess access;
	CMyAccess::SetAll(access);
	// Null data with a size of 8 leaves bit 0 set, so the null pointer is not read.
	CMyAccess::SetFromData(access, nullptr, 8);
	EXPECT_TRUE(CMyAccess::HasAccess(access, 0));
}

TEST(CMyAccess, TheEditorsTableHoldsEachBitOnceUnderItsHeadings)
{
	ASSERT_EQ(39u, CMyAccess::GetItemCount());
	std::set<u32> bits;
	u32 headings = 0;
	for (u32 i = 0; i < CMyAccess::GetItemCount(); i++) {
		const SMyAccessItem &item = CMyAccess::GetItem(i);
		// The length byte matches the text: a miscounted prefix would cut a name or run into the next.
		EXPECT_EQ(std::strlen((const char *)item.name + 1), item.name[0]) << i;
		if (item.type == kAccessItem_Heading) {
			headings++;
			EXPECT_EQ(0, item.accessID) << i;
		} else {
			EXPECT_EQ(kAccessItem_CheckBox, item.type) << i;
			EXPECT_TRUE(bits.insert(item.accessID).second) << "bit twice: " << item.accessID;
		}
	}
	EXPECT_EQ(6u, headings);
	EXPECT_EQ(33u, bits.size());
	// Bits that the table must not offer; 37 is the highest bit it lists.
	for (u32 none : {11u, 12u, 13u, 18u, 19u, 38u, 63u}) EXPECT_EQ(0u, bits.count(none)) << none;
	EXPECT_EQ(37u, *bits.rbegin());

	// Spot checks of position, bit and name; the last item, index 38, is bit 27.
	struct { u32 index; u16 bit; const char *name; } spots[] = {
		{0, 0, "File System Maintenance"}, {1, 2, "Can Download Files"}, {4, 0, "Can Delete Files"},
		{20, 24, "Can Get User Info"}, {24, 32, "Can Broadcast"}, {38, 27, "Don't Show Agreement"},
	};
	for (const auto &s : spots) {
		const SMyAccessItem &item = CMyAccess::GetItem(s.index);
		EXPECT_EQ(s.bit, item.accessID) << s.index;
		EXPECT_EQ(std::string(s.name), std::string((const char *)item.name + 1, item.name[0])) << s.index;
	}
	// Index 39 is one past the last item and must throw.
	EXPECT_THROW(CMyAccess::GetItem(39), SError);
}
