/*
 * Checks the error layer: _WinToGenError maps a signed Windows code to a type and id pair and
 * falls back to 1 and 1 outside its table, while __Fail and _FailWinError throw an SError whose
 * fields the catch blocks read back. Each throwing call is followed by FAIL(), so a call that
 * returns instead of throwing fails the test.
 */
#include <gtest/gtest.h>
#include "UError.h"

namespace {

struct SWinCodeCase {
	s32 code;
	s16 type;
	s16 id;
};

TEST(UError, TranslatesWindowsCodes)
{
	const SWinCodeCase cases[] = {
		{2, 4, 103},      // first row
		{11002, 8, 101},  // last row
		{10060, 8, 103},
		{5, 4, 117},
		{1400, 3, 102},
		{1413, 1, 11},
		{10061, 8, 104},
		{0, 1, 1},        // below the table
		{9999, 1, 1},     // a gap
		{11003, 1, 1},    // above the table
		{-5, 1, 1},       // comparisons are signed
	};
	for (const SWinCodeCase &c : cases) {
		// Both outputs start at 0, a value no case expects, so a translation that leaves either
		// one unwritten shows up as a mismatch.
		s16 type = 0, id = 0;
		_WinToGenError(c.code, type, id);
		EXPECT_EQ(c.type, type) << "code " << c.code;
		EXPECT_EQ(c.id, id) << "code " << c.code;
	}
}

TEST(UError, FailThrowsPlainRecord)
{
	try {
		__Fail(3, 101);
		FAIL();
	} catch (const SError &err) {
		EXPECT_EQ(3, err.type);
		EXPECT_EQ(101, err.id);
		EXPECT_STREQ("", err.file);
		EXPECT_EQ(0u, err.line);
		EXPECT_EQ(0, err.special);
		EXPECT_FALSE(err.fatal);
		EXPECT_FALSE(err.silent);
	}
}

TEST(UError, FailWithSourceAndFlags)
{
	try {
		__Fail(8, 102, "x.cpp", 42, false, true);
		FAIL();
	} catch (const SError &err) {
		EXPECT_EQ(8, err.type);
		EXPECT_EQ(102, err.id);
		EXPECT_STREQ("x.cpp", err.file);
		EXPECT_EQ(42u, err.line);
		EXPECT_TRUE(err.silent);
		EXPECT_FALSE(err.fatal);
		EXPECT_EQ(0, err.special);
	}
}

TEST(UError, WinErrorKeepsRawCode)
{
	try {
		_FailWinError(10054, "t.cpp", 7);
		FAIL();
	} catch (const SError &err) {
		EXPECT_EQ(8, err.type);
		EXPECT_EQ(100, err.id);
		EXPECT_EQ(10054, err.special);
		EXPECT_STREQ("t.cpp", err.file);
		EXPECT_EQ(7u, err.line);
	}
	// Code 777 has no row, so type and id fall back to 1 and 1 while special still keeps 777; a
	// null file reads back as an empty string.
	try {
		_FailWinError(777, nullptr, 0);
		FAIL();
	} catch (const SError &err) {
		EXPECT_EQ(1, err.type);
		EXPECT_EQ(1, err.id);
		EXPECT_EQ(777, err.special);
		EXPECT_STREQ("", err.file);
	}
}

}
