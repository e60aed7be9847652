/*
 * Checks UBitString's bit addressing, its copies between overlapping ranges in either direction,
 * and its search for the first and last set bit, each against results worked out byte by byte.
 */
#include <gtest/gtest.h>
#include "UBitString.h"
#include <algorithm>
#include <vector>

namespace {

TEST(UBitString, BitOrderLeastSignificantFirst)
{
	u8 bytes[3] = {0, 0, 0};
	UBitString::Set(bytes, 0, true);
	UBitString::Set(bytes, 9, true);
	UBitString::Set(bytes, 23, true);
	// Bit n lives in byte n/8 under mask 1 << (n%8): bit 9 is byte 1 mask 0x02, bit 23 is byte 2
	// mask 0x80.
	EXPECT_EQ(0x01, bytes[0]);
	EXPECT_EQ(0x02, bytes[1]);
	EXPECT_EQ(0x80, bytes[2]);
	UBitString::Set(bytes, 0, false);
	EXPECT_EQ(0x00, bytes[0]);

	// 0xA0 sets bits 5 and 7 of byte 0, and 0x01 sets bit 8.
	const u8 pattern[2] = {0xA0, 0x01};
	EXPECT_TRUE(UBitString::Get(pattern, 5));
	EXPECT_FALSE(UBitString::Get(pattern, 6));
	EXPECT_TRUE(UBitString::Get(pattern, 7));
	EXPECT_TRUE(UBitString::Get(pattern, 8));
	EXPECT_FALSE(UBitString::Get(pattern, 9));
}

// Overlapping moves in both directions, against a copy made through a temporary.
TEST(UBitString, CopyIsOverlapSafe)
{
	// Includes a range copied onto itself and a zero count, which must change nothing.
	struct { u32 dest, source, count; } const cases[] = {
		{3, 0, 20}, {0, 3, 20}, {1, 0, 31}, {0, 1, 31}, {8, 0, 16}, {5, 5, 10}, {2, 9, 0},
	};
	const u8 start[4] = {0x5B, 0xC3, 0x9E, 0x71};
	for (const auto &c : cases) {
		u8 bytes[4];
		std::copy(start, start + 4, bytes);
		std::vector<bool> moved;
		// The expected bits are read from the untouched start array, so they are the source bits
		// as they stood before any overwrite.
		for (u32 i = 0; i < c.count; i++) moved.push_back(UBitString::Get(start, c.source + i));
		UBitString::Copy(bytes, c.dest, c.source, c.count);
		for (u32 bit = 0; bit < 32; bit++) {
			// Bits outside the destination range must keep their starting values.
			bool inside = bit >= c.dest && bit < c.dest + c.count;
			bool expected = inside ? moved[bit - c.dest] : UBitString::Get(start, bit);
			EXPECT_EQ(expected, UBitString::Get(bytes, bit)) << c.dest << "<-" << c.source << " bit " << bit;
		}
	}
}

TEST(UBitString, FirstAndLastSetWithinCount)
{
	const u8 bytes[4] = {0x00, 0x10, 0x00, 0x04};	// bits 12 and 26
	// Only bits below count are searched: with count 26, bit 26 is excluded and the last set bit
	// is still 12, while count 27 finds it.
	struct { u32 count; bool found; u32 first, last; } const cases[] = {
		{0, false, 0, 0}, {12, false, 0, 0}, {13, true, 12, 12}, {26, true, 12, 12}, {27, true, 12, 26}, {32, true, 12, 26},
	};
	for (const auto &c : cases) {
		u32 first = 99, last = 99;
		EXPECT_EQ(c.found, UBitString::GetFirstSet(bytes, c.count, first)) << c.count;
		EXPECT_EQ(c.found, UBitString::GetLastSet(bytes, c.count, last)) << c.count;
		if (c.found) {
			EXPECT_EQ(c.first, first);
			EXPECT_EQ(c.last, last);
		}
	}
}

}
