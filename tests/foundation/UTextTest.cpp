#include <gtest/gtest.h>
#include "UText.h"
#include <climits>
#include <cstring>
#include <string>

namespace {

std::string F(const char *inFormat, ...)
{
	char buffer[256];
	va_list args;
	va_start(args, inFormat);
	u32 count = UText::FormatArg(buffer, sizeof(buffer), inFormat, args);
	va_end(args);
	return std::string(buffer, count);
}

struct SClassRange {
	int first, last;
	u8 bits;
};

TEST(UText, CharacterClassMap)
{
	const SClassRange ranges[] = {
		{0, 8, 0x01}, {9, 13, 0x02}, {14, 31, 0x01}, {32, 32, 0x04}, {33, 47, 0x08}, {48, 57, 0x30},
		{58, 64, 0x08}, {65, 70, 0xA0}, {71, 90, 0x80}, {91, 96, 0x08}, {97, 102, 0x60}, {103, 122, 0x40},
		{123, 126, 0x08}, {127, 127, 0x01}, {128, 255, 0x00},
	};
	int covered = 0;
	for (const SClassRange &r : ranges) {
		for (int b = r.first; b <= r.last; b++, covered++) EXPECT_EQ(r.bits, ___ctype_map[b]) << "byte " << b;
	}
	EXPECT_EQ(256, covered);
}

TEST(UText, CaseMapsTouchOnlyAsciiLetters)
{
	for (int b = 0; b < 256; b++) {
		bool upper = b >= 'A' && b <= 'Z', lower = b >= 'a' && b <= 'z';
		EXPECT_EQ(upper ? b + 32 : b, ___lower_map[b]) << "byte " << b;
		EXPECT_EQ(lower ? b - 32 : b, ___upper_map[b]) << "byte " << b;
	}
	char text[] = "Mixed \xC4 Case 9";
	UText::MakeUppercase(text, 15);
	EXPECT_STREQ("MIXED \xC4 CASE 9", text);
	UText::MakeLowercase(text, 5);
	EXPECT_STREQ("mixed \xC4 CASE 9", text);
}

TEST(UText, EqualAndCompare)
{
	EXPECT_TRUE(UText::Equal("Hello", 5, "hELLO", 5));
	EXPECT_FALSE(UText::Equal("Hello", 5, "hELLO", 5, 0, 1));
	EXPECT_TRUE(UText::Equal("Hello", 5, "Hello", 5, 0, 1));
	EXPECT_FALSE(UText::Equal("Hello", 5, "Hello", 4));
	EXPECT_TRUE(UText::Equal("", 0, "x", 0));

	EXPECT_EQ(-1, UText::Compare("zz", 2, "aaa", 3));	// shorter first, whatever the bytes
	EXPECT_EQ(1, UText::Compare("aaa", 3, "zz", 2));
	EXPECT_EQ(1, UText::Compare("\x80", 1, "\x01", 1));	// bytes are unsigned
	EXPECT_EQ(-1, UText::Compare("a", 1, "b", 1));
	EXPECT_EQ(0, UText::Compare("abc", 3, "abc", 3));
	EXPECT_EQ(-1, UText::Compare("B", 1, "a", 1));

	EXPECT_EQ(0, UText::CompareInsensitive("ABC", 3, "abc", 3));
	EXPECT_EQ(-1, UText::CompareInsensitive("abc", 3, "ABCD", 4));
	EXPECT_EQ(1, UText::CompareInsensitive("B", 1, "a", 1));
	EXPECT_EQ(-1, UText::CompareInsensitive("a", "B", 1));
	EXPECT_EQ(0, UText::CompareInsensitive("xYz", "XyZ", 3));
	EXPECT_EQ(1, UText::CompareInsensitive("\xE0", "\xC0", 1));	// no case outside ASCII
	EXPECT_EQ(0, UText::CompareInsensitive("a", "b", 0));
}

TEST(UText, SearchInsensitive)
{
	const char *text = "The Quick quick fox";
	EXPECT_EQ(text + 4, UText::SearchInsensitive("QUICK", 5, text, 19));
	EXPECT_EQ(text + 16, UText::SearchInsensitive("fox", 3, text, 19));
	EXPECT_EQ(nullptr, UText::SearchInsensitive("fox", 3, text, 18));	// runs past the text's end
	EXPECT_EQ(nullptr, UText::SearchInsensitive("", 0, text, 19));
	EXPECT_EQ(nullptr, UText::SearchInsensitive("longer than the text", 20, text, 3));
	EXPECT_EQ(text, UText::SearchInsensitive("the quick quick fox", 19, text, 19));
}

TEST(UText, ClassPredicates)
{
	struct SCase { u32 c; bool alnum, graph, printing, space; };
	const SCase cases[] = {
		{'a', true, true, true, false}, {'Z', true, true, true, false}, {'5', true, true, true, false},
		{'!', false, true, true, false}, {' ', false, false, true, true}, {'\t', false, false, false, true},
		{'\r', false, false, false, true}, {0, false, false, false, false}, {127, false, false, false, false},
		{0xE9, false, false, false, false}, {0x141, true, true, true, false},	// the low byte counts
	};
	for (const SCase &c : cases) {
		EXPECT_EQ(c.alnum, UText::IsAlphaNumeric(c.c)) << c.c;
		EXPECT_EQ(c.graph, UText::IsGraph(c.c)) << c.c;
		EXPECT_EQ(c.printing, UText::IsPrinting(c.c)) << c.c;
		EXPECT_EQ(c.space, UText::IsSpace(c.c)) << c.c;
	}
}

TEST(UText, ReplaceNonPrinting)
{
	char keepLines[] = "a\tb\r\n\x01\x7F\xE9 z";
	UText::ReplaceNonPrinting(keepLines, 10, 0, '?');
	EXPECT_STREQ("a\tb\r\n??? z", keepLines);
	char all[] = "a\tb\r\n\x01\x7F\xE9 z";
	UText::ReplaceNonPrinting(all, 10, 0, '?', 1);
	EXPECT_STREQ("a?b????? z", all);
}

TEST(UText, VisibleLengthAndWords)
{
	EXPECT_EQ(5u, UText::GetVisibleLength("a b c \t\r\n ", 10));
	EXPECT_EQ(0u, UText::GetVisibleLength("  \n", 3));
	EXPECT_EQ(0u, UText::GetVisibleLength("", 0));
	EXPECT_EQ(3u, UText::GetVisibleLength("ab.", 3));

	struct SCase { const char *text; u32 offset; bool found; u32 start, length; };
	const SCase cases[] = {
		{"hello   world", 2, true, 0, 5},
		{"hello   world", 0, true, 0, 5},
		{"hello   world", 6, true, 5, 3},	// inside the blanks: the blanks' run
		{"hello   world", 12, true, 8, 5},
		{"one\ttwo", 3, true, 3, 1},
		{"a,b c", 1, true, 0, 3},	// punctuation is not space
		{"hello", 5, false, 5, 0},
		{"hello", 99, false, 5, 0},
		{"", 0, false, 0, 0},
	};
	for (const SCase &c : cases) {
		u32 start = 77, length = 77;
		EXPECT_EQ(c.found, UText::FindWord(c.text, (u32)std::strlen(c.text), 0, c.offset, start, length))
			<< c.text << " @" << c.offset;
		EXPECT_EQ(c.start, start) << c.text << " @" << c.offset;
		EXPECT_EQ(c.length, length) << c.text << " @" << c.offset;
	}
}

TEST(UText, IntegerToText)
{
	struct SCase { s32 value; u32 options; u32 max; const char *expected; };
	const SCase cases[] = {
		{0, 0, 16, "0"}, {0, 1, 16, "0"}, {1234567, 1, 16, "1,234,567"}, {1234567, 0, 16, "1234567"},
		{-1000, 1, 16, "-1,000"}, {999, 1, 16, "999"}, {-999, 1, 16, "-999"}, {100000, 1, 16, "100,000"},
		{INT_MIN, 0, 16, "-2147483648"}, {INT_MIN, 1, 16, "-2,147,483,648"}, {INT_MAX, 1, 16, "2,147,483,647"},
		{1234567, 1, 4, "1,23"}, {-42, 0, 1, "-"}, {55, 0, 0, ""},
	};
	for (const SCase &c : cases) {
		char buffer[20];
		std::memset(buffer, '#', sizeof(buffer));
		u32 count = UText::IntegerToText(buffer, c.max, c.value, c.options);
		EXPECT_EQ(c.expected, std::string(buffer, count)) << c.value;
		EXPECT_EQ('#', buffer[count]) << c.value;
	}
}

TEST(UText, SizeToText)
{
	struct SCase { u32 size; u32 options; const char *expected; };
	const SCase cases[] = {
		{0, 0, "0K"}, {1, 1, "<1K"}, {1023, 1, "<1K"}, {1023, 0, "1023"}, {1, 0, "1"},
		{1024, 2, "1K"}, {1536, 2, "1.5K"}, {1536, 0, "1K"}, {1536, 1, "1K"}, {15360, 2, "15K"},
		{1024 + 922, 2, "1.9K"}, {1024 + 102, 2, "1K"}, {10239, 2, "9.9K"}, {1048575, 2, "1023K"},
		{1048576, 0, "1M"}, {1572864, 0, "1.5M"}, {1572864, 2, "1.5M"}, {1048576 + 104857, 0, "1M"},
		{0xFFFFFFFFu, 0, "4095.9M"},
	};
	for (const SCase &c : cases) {
		char buffer[16];
		u32 count = UText::SizeToText(c.size, buffer, sizeof(buffer), c.options);
		EXPECT_EQ(c.expected, std::string(buffer, count)) << c.size << " options " << c.options;
		EXPECT_LE(count, 7u);
	}
	char small[3];
	EXPECT_EQ(3u, UText::SizeToText(0xFFFFFFFFu, small, 3));
	EXPECT_EQ("409", std::string(small, 3));
}

TEST(UText, SecondsToText)
{
	struct SCase { u32 seconds; const char *expected; };
	const SCase cases[] = {
		{0, "0:00"}, {59, "0:59"}, {61, "1:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {86399, "23:59:59"},
		{86400, "1:00:00:00"}, {90061, "1:01:01:01"}, {0xFFFFFFFFu, "49710:06:28:15"},
	};
	for (const SCase &c : cases) {
		char buffer[32];
		u32 count = UText::SecondsToText(c.seconds, buffer, sizeof(buffer));
		EXPECT_EQ(c.expected, std::string(buffer, count)) << c.seconds;
	}
	char small[4];
	EXPECT_EQ(4u, UText::SecondsToText(90061, small, 4));
	EXPECT_EQ("1:01", std::string(small, 4));
}

TEST(UText, TextToNumbers)
{
	EXPECT_EQ(-26, UText::TextToInteger("  -0x1A", 7));
	EXPECT_EQ(15, UText::TextToInteger("017", 3));
	EXPECT_EQ(12, UText::TextToInteger("123", 2));	// the size bounds the text
	EXPECT_EQ(0, UText::TextToInteger("", 0));
	EXPECT_EQ(INT_MAX, UText::TextToInteger("99999999999", 11));
	EXPECT_EQ(255, UText::TextToInteger("ff", 2, 0, 16));
	EXPECT_EQ(4294967295u, UText::TextToUInteger("4294967295", 10));
	EXPECT_EQ(4294967295u, UText::TextToUInteger("-1", 2));
	EXPECT_EQ(0xABCu, UText::TextToUInteger("0xabc", 5));

	// Only 63 bytes are read: the 64th digit is not part of the number.
	std::string text(63, '0');
	text += "7";
	EXPECT_EQ(0, UText::TextToInteger(text.data(), (u32)text.size()));
	text = std::string(62, '0') + "78";
	EXPECT_EQ(7, UText::TextToInteger(text.data(), (u32)text.size()));
}

TEST(UTextFormat, Strings)
{
	const u8 pstr[] = {5, 'h', 'e', 'l', 'l', 'o', 'X'};
	EXPECT_EQ("hello", F("%#s", pstr));
	EXPECT_EQ("hel", F("%#.3s", pstr));
	EXPECT_EQ("hello", F("%#.9s", pstr));
	EXPECT_EQ("  hel|", F("%#5.3s|", pstr));
	EXPECT_EQ("[]", F("[%#s]", (const u8 *)"\0"));
	EXPECT_EQ("[]", F("[%#s]", (const u8 *)nullptr));
	EXPECT_EQ("abc", F("%s", "abc"));
	EXPECT_EQ("[]", F("[%s]", (const char *)nullptr));
	EXPECT_EQ("   ab|", F("%5s|", "ab"));
	EXPECT_EQ("ab   |", F("%-5s|", "ab"));
	EXPECT_EQ("ab", F("%.2s", "abcdef"));
	EXPECT_EQ("abc", F("%.*s", 3, "abcdef"));
	EXPECT_EQ("abcdef", F("%.*s", -1, "abcdef"));	// a negative precision is none
	EXPECT_EQ("", F("%.s", "abcdef"));
	const char unterminated[2] = {'x', 'y'};
	EXPECT_EQ("xy", F("%.2s", unterminated));
	EXPECT_EQ("A", F("%c", 'A' + 256));
	EXPECT_EQ("  A|A  |", F("%3c|%-3c|", 'A', 'A'));
	EXPECT_EQ("100%", F("%d%%", 100));
}

TEST(UTextFormat, Integers)
{
	EXPECT_EQ("  -42", F("%5d", -42));
	EXPECT_EQ("-42  |", F("%-5d|", -42));
	EXPECT_EQ("-0042", F("%05d", -42));
	EXPECT_EQ("00042", F("%05d", 42));
	EXPECT_EQ("+0042", F("%+05d", 42));
	EXPECT_EQ(" 0042", F("% 05d", 42));
	EXPECT_EQ("-42  |", F("%-05d|", -42));	// left-justify cancels zero fill
	EXPECT_EQ("+42 -42  42", F("%+d %+d % d", 42, -42, 42));
	EXPECT_EQ("     005", F("%8.3d", 5));
	EXPECT_EQ("     005", F("%08.3d", 5));	// a precision wins over zero fill
	EXPECT_EQ("005     |", F("%-8.3d|", 5));
	EXPECT_EQ("    -005", F("%8.3d", -5));
	EXPECT_EQ("-42", F("%02d", -42));
	EXPECT_EQ("0", F("%.0d", 0));
	EXPECT_EQ("0007", F("%.*d", 4, 7));
	EXPECT_EQ("7", F("%.*d", -3, 7));
	EXPECT_EQ("   42", F("%*d", 5, 42));
	EXPECT_EQ("42   |", F("%*d|", -5, 42));
	EXPECT_EQ("-2147483648 2147483647", F("%d %i", INT_MIN, INT_MAX));
	EXPECT_EQ("4294967295", F("%u", 0xFFFFFFFFu));
	EXPECT_EQ("4464", F("%hu", 70000));
	EXPECT_EQ("-1", F("%hi", 65535));
	EXPECT_EQ("-32768", F("%hd", 0x18000));
	EXPECT_EQ("07", F("%.2lu", 7));
	EXPECT_EQ("5 6", F("%ld %Lu", 5, 6));
}

TEST(UTextFormat, HexOctalAndPointers)
{
	EXPECT_EQ("deadbeef DEADBEEF", F("%x %X", 0xDEADBEEFu, 0xDEADBEEFu));
	EXPECT_EQ("0x0", F("%#x", 0));
	EXPECT_EQ("0xff 0XFF", F("%#x %#X", 255, 255));
	EXPECT_EQ("0x00ff", F("%#06x", 255));
	EXPECT_EQ("0X00FF", F("%#06X", 255));
	EXPECT_EQ("0x0001", F("%#.4x", 1));
	EXPECT_EQ("  0xff", F("%#6x", 255));
	EXPECT_EQ("0000ff", F("%06x", 255));
	EXPECT_EQ("ffff", F("%hx", 0x1FFFF));
	EXPECT_EQ("10 010 0", F("%o %#o %#o", 8, 8, 0));
	EXPECT_EQ("010", F("%#.3o", 8));	// already begins with 0: no second one
	EXPECT_EQ("00010", F("%#05o", 8));
	EXPECT_EQ("37777777777", F("%o", 0xFFFFFFFFu));

	void *pointer = reinterpret_cast<void *>(static_cast<uintptr_t>(0x12AB));
	EXPECT_EQ(sizeof(void *) == 8 ? "00000000000012AB" : "000012AB", F("%p", pointer));
	EXPECT_EQ(sizeof(void *) == 8 ? "0000000000000000" : "00000000", F("%p", (void *)nullptr));
}

TEST(UTextFormat, StopsAtTheEndOrAnUnknownConversion)
{
	EXPECT_EQ("ab", F("ab%"));
	EXPECT_EQ("ab", F("ab%qcd", 1));
	EXPECT_EQ("ab", F("ab%-05"));
	EXPECT_EQ("ab", F("ab%5.2"));
	EXPECT_EQ("", F(""));

	char buffer[8] = "#######";
	EXPECT_EQ(3u, UText::Format(buffer, 3, "abcdef"));
	EXPECT_EQ("abc####", std::string(buffer, 7));
	EXPECT_EQ(0u, UText::Format(nullptr, 10, "abc"));
	EXPECT_EQ(0u, UText::Format(buffer, 10, nullptr));
}

TEST(UTextFormat, StoresTheCount)
{
	int count = -1;
	short shortCount = -1;
	int neighbour[2] = {-1, -1};
	EXPECT_EQ("abc def", F("abc%n def%hn", &count, &shortCount));
	EXPECT_EQ(3, count);
	EXPECT_EQ(7, shortCount);
	EXPECT_EQ("x", F("x%hn", reinterpret_cast<short *>(&neighbour[0])));
	EXPECT_EQ(-1, neighbour[1]);
	EXPECT_EQ("xy", F("x%ny", (int *)nullptr));
}

// Output into a buffer followed by a guard that must survive.
class UTextFormatBounds : public ::testing::Test {
protected:
	static constexpr u32 kSize = 1024;
	char mBuffer[kSize + 32];
	u32 mMax = 0;
	u32 mCount = 0;

	void Format(u32 inMax, const char *inFormat, ...)
	{
		std::memset(mBuffer, 0x5A, sizeof(mBuffer));
		va_list args;
		va_start(args, inFormat);
		mMax = inMax;
		mCount = UText::FormatArg(mBuffer, inMax, inFormat, args);
		va_end(args);
	}
	// The count and the text written, with nothing touched after them.
	void Expect(const std::string &inText)
	{
		EXPECT_EQ(inText.size(), mCount);
		EXPECT_EQ(inText, std::string(mBuffer, mCount));
		for (u32 i = mCount; i < sizeof(mBuffer); i++) ASSERT_EQ(0x5A, (u8)mBuffer[i]) << "byte " << i;
	}
};

TEST_F(UTextFormatBounds, HugeWidthsAndPrecisionsStopAtTheMaximum)
{
	Format(64, "%999999d", 5);
	Expect(std::string(64, ' '));
	Format(64, "%-999999d", 5);
	Expect("5" + std::string(63, ' '));
	Format(kSize, "%99999999999999999999d", 5);	// the width saturates
	Expect(std::string(kSize, ' '));
	Format(kSize, "%*d", INT_MAX, 5);
	Expect(std::string(kSize, ' '));
	Format(kSize, "%*d", INT_MIN, 5);
	Expect("5" + std::string(kSize - 1, ' '));
	Format(kSize, "%.*d", INT_MAX, 5);
	Expect(std::string(kSize, '0'));
	Format(kSize, "%.99999999999999x", 5);
	Expect(std::string(kSize, '0'));
	Format(10, "ab%*s", INT_MAX, "x");
	Expect("ab" + std::string(8, ' '));
	Format(kSize, "%#.*s", INT_MAX, (const u8 *)"\3abc");
	Expect("abc");
}

TEST_F(UTextFormatBounds, LongFieldsPastTheOldBufferAreWhole)
{
	Format(kSize, "%.600d", 5);
	Expect(std::string(599, '0') + "5");
	Format(kSize, "%0600d", -5);
	Expect("-" + std::string(598, '0') + "5");
	Format(kSize, "%#0600x", 0xAB);
	Expect("0x" + std::string(596, '0') + "ab");
	Format(kSize, "%700.600x", 0xAB);
	Expect(std::string(100, ' ') + std::string(598, '0') + "ab");
	Format(kSize, "%-700.600x|", 0xAB);
	Expect(std::string(598, '0') + "ab" + std::string(100, ' ') + "|");
}

TEST_F(UTextFormatBounds, MaximumZeroAndExactFits)
{
	Format(0, "abc%999999d", 5);
	Expect("");
	Format(5, "%5d", -42);
	Expect("  -42");
	Format(4, "%5d", -42);
	Expect("  -4");
	Format(3, "%-5d|", -42);
	Expect("-42");
	Format(1, "%#x", 255);
	Expect("0");

	int count = -1;
	Format(2, "ab%ncd", &count);
	Expect("ab");
	EXPECT_EQ(-1, count);	// output stopped when full
}

}
