/*
 * Test helpers that build expected byte images by hand and check raised errors; each helper
 * appends bytes in the order they should appear.
 */
#pragma once
// Small helpers shared by the file and resource tests: raised pairs, length-prefixed names, big-endian bytes.
#include <gtest/gtest.h>
#include "UError.h"
#include <cstring>
#include <string>
#include <vector>

typedef std::vector<u8> Bytes;

// Passes only when the statement throws an SError with both the given type and id; finishing
// normally records a failure, and other exception types are not caught.
#define EXPECT_ERROR(statement, errType, errID) \
	do { \
		try { statement; ADD_FAILURE() << "no error"; } \
		catch (const SError &err) { EXPECT_EQ(errType, err.type); EXPECT_EQ(errID, err.id); } \
	} while (0)

struct SPStr {
	u8 text[256];
	explicit SPStr(const std::string &inText)
	{
		// The first byte holds the length and the characters follow, so "ab" becomes 02 'a' 'b'.
		text[0] = (u8)inText.size();
		std::memcpy(text + 1, inText.data(), inText.size());
	}
	operator const u8 *() const { return text; }
};

inline void Put32(Bytes &ioData, u32 inValue)
{
	// Most significant byte first: 0x01020304 appends 01 02 03 04.
	for (int shift = 24; shift >= 0; shift -= 8) ioData.push_back((u8)(inValue >> shift));
}

inline void Put16(Bytes &ioData, u16 inValue)
{
	ioData.push_back((u8)(inValue >> 8));
	ioData.push_back((u8)inValue);
}
