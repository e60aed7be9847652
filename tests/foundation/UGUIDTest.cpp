/*
 * Tests conversion of SGUID records to and from a 16-byte flat form and 36-character text. Flatten
 * writes each field most significant byte first, and Unflatten reverses this, even when source and
 * destination are the same record. FromText yields the flat bytes rather than native fields, so
 * each text test calls Unflatten before comparing with IsEqual. ToText needs room for all 36
 * characters and writes no terminator.
 */
#include <gtest/gtest.h>
#include "UGUID.h"
#include "UMemory.h"
#include <cstring>
#include <string>

namespace {

// Here the flat bytes read the same as the text's hex digits, so kSampleFlat and the expected
// string can be checked by eye.
const SGUID kSample = {0x01234567, 0x89AB, 0xCDEF, 0x01, 0x23, {0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
const u8 kSampleFlat[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
	0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
// Each field holds different bytes, so a swapped or misordered field shows up; 0xA1B2C3D4 appears
// as A1 B2 C3 D4 at the start of kOtherFlat.
const SGUID kOther = {0xA1B2C3D4, 0x0102, 0x4F00, 0x8E, 0x07, {0x00, 0x11, 0x22, 0x33, 0x44, 0xFF}};
const u8 kOtherFlat[16] = {0xA1, 0xB2, 0xC3, 0xD4, 0x01, 0x02, 0x4F, 0x00,
	0x8E, 0x07, 0x00, 0x11, 0x22, 0x33, 0x44, 0xFF};
const char kOtherText[] = "A1B2C3D4-0102-4F00-8E07-0011223344FF";

TEST(UGUID, RecordHasNoPadding)
{
	EXPECT_EQ(16u, sizeof(SGUID));
}

TEST(UGUID, FlattenWritesBigEndianFields)
{
	const struct { const SGUID *guid; const u8 *flat; } cases[] = {{&kSample, kSampleFlat}, {&kOther, kOtherFlat}};
	for (const auto &c : cases) {
		// The 17th byte is preset to 0xEE to catch any write past the 16 flat bytes.
		u8 out[17];
		std::memset(out, 0xEE, sizeof(out));
		EXPECT_EQ(16u, UGUID::Flatten(*c.guid, out));
		EXPECT_EQ(0, std::memcmp(out, c.flat, 16));
		EXPECT_EQ(0xEE, out[16]);
		SGUID back;
		UGUID::Unflatten(back, c.flat);
		EXPECT_TRUE(UGUID::IsEqual(*c.guid, back));
	}
}

TEST(UGUID, UnflattenInPlace)
{
	SGUID guid;
	// Unflatten is given the same record as source and destination, which shows it copes with full
	// overlap.
	std::memcpy(&guid, kOtherFlat, 16);
	UGUID::Unflatten(guid, &guid);
	EXPECT_TRUE(UGUID::IsEqual(kOther, guid));
}

TEST(UGUID, IsEqualComparesEveryByte)
{
	EXPECT_TRUE(UGUID::IsEqual(kSample, kSample));
	for (int i = 0; i < 16; i++) {
		SGUID changed = kSample;
		((u8 *)&changed)[i] ^= 0x01;
		EXPECT_FALSE(UGUID::IsEqual(kSample, changed)) << "byte " << i;
	}
}

TEST(UGUID, ToTextNeedsRoomForAll36)
{
	char text[40];
	std::memset(text, '*', sizeof(text));
	// A size of 35 fails with 0 and leaves the buffer untouched; at 36 the text fits, and text[36]
	// still holding '*' shows no terminator is written.
	EXPECT_EQ(0u, UGUID::ToText(kSample, text, 35));
	EXPECT_EQ('*', text[0]);
	EXPECT_EQ(0u, UGUID::ToText(kSample, text, 0));
	EXPECT_EQ(36u, UGUID::ToText(kSample, text, 36));
	EXPECT_EQ("01234567-89AB-CDEF-0123-456789ABCDEF", std::string(text, 36));
	EXPECT_EQ('*', text[36]);
	EXPECT_EQ(36u, UGUID::ToText(kOther, text, sizeof(text)));
	EXPECT_EQ(kOtherText, std::string(text, 36));
}

TEST(UGUID, FromTextGivesFlattenedBytes)
{
	// Upper, lower and mixed case hex digits must all give the same bytes.
	const char *texts[] = {kOtherText, "a1b2c3d4-0102-4f00-8e07-0011223344ff", "A1b2C3d4-0102-4F00-8e07-0011223344fF"};
	for (const char *text : texts) {
		SGUID guid;
		ASSERT_TRUE(UGUID::FromText(guid, text, 36)) << text;
		EXPECT_EQ(0, std::memcmp(&guid, kOtherFlat, 16)) << text;
		UGUID::Unflatten(guid, &guid);
		EXPECT_TRUE(UGUID::IsEqual(kOther, guid)) << text;
	}
	// Text past the 36 characters is not read as part of the GUID.
	std::string longer = std::string(kOtherText) + "-99";
	SGUID guid;
	ASSERT_TRUE(UGUID::FromText(guid, longer.data(), (u32)longer.size()));
	EXPECT_EQ(0, std::memcmp(&guid, kOtherFlat, 16));
}

TEST(UGUID, FromTextRejectsWhatIsNoGUID)
{
	const struct { const char *text; u32 size; } cases[] = {
		{kOtherText, 35},
		{kOtherText, 0},
		{"A1B2C3D40-102-4F00-8E07-0011223344FF", 36},	// hyphen moved
		{"A1B2C3D4-0102-4F00-8E07+0011223344FF", 36},
		{"{A1B2C3D4-0102-4F00-8E07-00112233448}", 36},	// braces
		{"A1B2C3D4-0102-4F00-8E07-00112233G4FF", 36},	// not a digit
		{"A1B2C3D4-01 2-4F00-8E07-00112233444F", 36},
		{"A1B2C3D4-0102-4F00-8E07-00112233444-", 36},
	};
	for (const auto &c : cases) {
		// Presetting kSample lets the next check confirm that a rejected text leaves the
		// destination unchanged.
		SGUID guid = kSample;
		EXPECT_FALSE(UGUID::FromText(guid, c.text, c.size)) << c.text << " " << c.size;
		EXPECT_TRUE(UGUID::IsEqual(kSample, guid)) << c.text;
	}
}

TEST(UGUID, GeneratedGUIDsAreNewAndSurviveText)
{
	SGUID a, b;
	UGUID::Generate(a);
	UGUID::Generate(b);
	EXPECT_FALSE(UGUID::IsEqual(a, b));
	EXPECT_EQ(4, a.time_hi_and_version >> 12);	// the system makes random (version 4) GUIDs
	char text[36];
	ASSERT_EQ(36u, UGUID::ToText(a, text, sizeof(text)));
	SGUID back;
	ASSERT_TRUE(UGUID::FromText(back, text, sizeof(text)));
	UGUID::Unflatten(back, &back);
	EXPECT_TRUE(UGUID::IsEqual(a, back));
}

}
