/*
 * Checks the ANSI wrappers. Exit and abort end the process, so they run in a child started by
 * RunChild in a registered mode, and each child reports through its exit code. The exit child
 * fills the exit table to its limit and puts marks in gOrder as procedures run. A static object's
 * destructor, which runs after the table, then compares those marks with the expected order. The
 * other tests call allocation, memory, length-prefixed string, number-parsing and sprintf wrappers
 * directly and pin down their edge cases.
 */
#include <gtest/gtest.h>
#include "ANSI.h"
#include "TestChild.h"
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The exit table and abort end the process, so they run in a copy of this program.
char gOrder[128];
// gOrder is static and so starts zeroed; Record stops one byte short of its end, so the marks
// always stay a terminated C string that can be compared with gExpectedOrder.
u32 gOrderCount = 0;
std::string gExpectedOrder;

void Record(char inMark) { if (gOrderCount < sizeof(gOrder) - 1) gOrder[gOrderCount++] = inMark; }
void ProcA() { Record('A'); }
// The table runs last first, so D, added while B runs, comes next after B and before A.
void ProcB() { Record('B'); ANSI::atexit([] { Record('D'); }); }	// there is room again: B left the table
void ProcC() { Record('C'); }
void Filler() { Record('f'); }
// Its code 99 would replace the 1 that abort must give, so the abort test fails if abort ran the
// table.
void MustNotRun() { std::_Exit(99); }

// Runs after the framework's table, among the runtime's static destructors.
struct SChildEnd {
	// Exits 42 only when the recorded marks equal the expected order; the 7 passed to exit is
	// never seen in the exit child.
	~SChildEnd() { std::_Exit(gExpectedOrder == gOrder ? 42 : 99); }
};

void RunExitChild()
{
	// Built before any registration, so its destructor runs among the runtime's static
	// destructors, which the test expects to come after the whole ANSI table.
	static SChildEnd sEnd;
	ANSI::atexit(ProcA);
	ANSI::atexit(ProcB);
	ANSI::atexit(ProcC);
	u32 fillers = 0;
	while (ANSI::atexit(Filler) == 0) fillers++;
	// With the three procedures, more than 61 fillers would mean a table of more than 64 entries;
	// a full table must also refuse one more registration with -1; either failure exits 98.
	if (fillers > 61 || ANSI::atexit(ProcA) != -1) std::_Exit(98);
	// Example with 61 fillers: the fillers run first, then C, B, D registered inside B, and A, so
	// the string is 61 'f' then "CBDA".
	gExpectedOrder = std::string(fillers, 'f') + "CBDA";
	ANSI::exit(7);
}

void RunAbortChild()
{
	static SChildEnd sEnd;
	ANSI::atexit(MustNotRun);
	gExpectedOrder = "never";
	ANSI::abort();
}

void RunPlainExitChild()
{
	ANSI::exit(7);
}

// Runs during static initialisation, so the modes are registered before any test asks RunChild for
// them.
[[maybe_unused]] const bool kChildModes = RegisterChildMode("ansi-exit", RunExitChild) &&
	RegisterChildMode("ansi-abort", RunAbortChild) && RegisterChildMode("ansi-plain", RunPlainExitChild);

TEST(ANSI, ExitRunsTheTableLastFirstThenStaticDestructors)
{
	EXPECT_EQ(42u, RunChild("ansi-exit"));
	EXPECT_EQ(7u, RunChild("ansi-plain"));
}

TEST(ANSI, AbortEndsAtOnceWithOne)
{
	EXPECT_EQ(1u, RunChild("ansi-abort"));
}

TEST(ANSI, Allocation)
{
	EXPECT_EQ(nullptr, ANSI::malloc(0));
	EXPECT_EQ(nullptr, ANSI::malloc(SIZE_MAX));
	EXPECT_EQ(nullptr, ANSI::calloc(0, 4));
	EXPECT_EQ(nullptr, ANSI::calloc(4, 0));
	// 0x10000 times 0x10000 is 2^32, one past the u32 range, so the size cannot be represented and
	// the call gives null.
	EXPECT_EQ(nullptr, ANSI::calloc(0x10000, 0x10000));	// 2^32: past 32 bits
	EXPECT_EQ(nullptr, ANSI::calloc(SIZE_MAX, 2));
	EXPECT_EQ(nullptr, ANSI::calloc(2, SIZE_MAX));
	ANSI::free(nullptr);

	u8 *block = static_cast<u8 *>(ANSI::malloc(100));
	ASSERT_NE(nullptr, block);
	std::memset(block, 0xEE, 100);
	ANSI::free(block);

	u32 *cleared = static_cast<u32 *>(ANSI::calloc(25, 4));
	ASSERT_NE(nullptr, cleared);
	for (int i = 0; i < 25; i++) EXPECT_EQ(0u, cleared[i]);
	ANSI::free(cleared);
}

TEST(ANSI, MemoryAndStrings)
{
	u8 bytes[6] = {1, 2, 3, 4, 5, 6};
	// Only the low byte of 0x1AB, 0xAB, is stored.
	EXPECT_EQ(bytes, ANSI::memset(bytes, 0x1AB, 4));
	const u8 filled[6] = {0xAB, 0xAB, 0xAB, 0xAB, 5, 6};
	EXPECT_EQ(0, std::memcmp(filled, bytes, 6));

	u8 copy[6] = {};
	EXPECT_EQ(copy, ANSI::memcpy(copy, filled, 5));
	const u8 copied[6] = {0xAB, 0xAB, 0xAB, 0xAB, 5, 0};
	EXPECT_EQ(0, std::memcmp(copied, copy, 6));

	EXPECT_EQ(0, ANSI::memcmp("abc", "abc", 3));
	EXPECT_EQ(1, ANSI::memcmp("\x80", "\x01", 1));
	EXPECT_EQ(-1, ANSI::memcmp("abc", "abd", 3));
	EXPECT_EQ(0, ANSI::memcmp("abc", "abd", 2));
	EXPECT_EQ(0, ANSI::memcmp(nullptr, nullptr, 0));

	char text[8] = "xxxxxxx";
	EXPECT_EQ(text, ANSI::strcpy(text, "abc"));
	EXPECT_EQ(0, std::memcmp("abc\0xxx", text, 8));
	EXPECT_EQ(0, ANSI::strcmp("abc", "abc"));
	// The result is the difference of the first differing bytes: the terminator 0 minus 'c'.
	EXPECT_EQ(-'c', ANSI::strcmp("ab", "abc"));
	EXPECT_EQ(0x7F, ANSI::strcmp("a\x80", "a\x01"));	// bytes are unsigned
	EXPECT_EQ(0, ANSI::strcmp("", ""));
}

TEST(ANSI, LengthPrefixedStrings)
{
	u8 dest[256];
	std::memset(dest, '#', sizeof(dest));
	// Copies the length byte and that many bytes; the trailing X stays behind.
	EXPECT_EQ(dest, ANSI::pstrcpy(dest, (const u8 *)"\3abcX"));
	EXPECT_EQ(0, std::memcmp("\3abc#", dest, 5));

	std::memset(dest, '#', sizeof(dest));
	EXPECT_EQ(dest, ANSI::pstrncpy(dest, (const u8 *)"\5hello", 2));
	EXPECT_EQ(0, std::memcmp("\2he#", dest, 4));
	ANSI::pstrncpy(dest, (const u8 *)"\2hi", 200);
	EXPECT_EQ(0, std::memcmp("\2hi", dest, 3));

	u8 ten[11] = {10};
	std::memset(ten + 1, 'b', 10);
	dest[0] = 250;
	std::memset(dest + 1, 'a', 250);
	// 250 plus 10 is capped at 255, so only five 'b' bytes fit; a full string or a null source
	// leaves the length at 255.
	EXPECT_EQ(dest, ANSI::pstrcat(dest, ten));
	EXPECT_EQ(255, dest[0]);
	EXPECT_EQ('a', dest[250]);
	EXPECT_EQ('b', dest[251]);
	EXPECT_EQ('b', dest[255]);
	ANSI::pstrcat(dest, ten);
	EXPECT_EQ(255, dest[0]);
	ANSI::pstrcat(dest, nullptr);
	EXPECT_EQ(255, dest[0]);

	u8 two[4] = {2, 'x', 'y', '#'};
	ANSI::pstrcat(two, (const u8 *)"\0z");
	EXPECT_EQ(0, std::memcmp("\2xy#", two, 4));

	// The shorter string orders first whatever its bytes, so the lengths are compared before the
	// content.
	EXPECT_LT(ANSI::pstrcmp((const u8 *)"\2zz", (const u8 *)"\3aaa"), 0);
	EXPECT_GT(ANSI::pstrcmp((const u8 *)"\3aaa", (const u8 *)"\2zz"), 0);
	EXPECT_EQ(0, ANSI::pstrcmp((const u8 *)"\3abc", (const u8 *)"\3abc"));
	EXPECT_EQ(-1, ANSI::pstrcmp((const u8 *)"\3abc", (const u8 *)"\3abd"));
	EXPECT_EQ(0, ANSI::pstrcmp((const u8 *)"\0x", (const u8 *)"\0y"));
}

struct SNumberCase {
	const char *text;
	int base;
	long long expected;
	// Expected distance from the start of the text to where the end pointer lands.
	int endOffset;
};

TEST(ANSI, Strtol)
{
	// Overflow saturates at INT_MAX or INT_MIN yet consumes every digit; "08" in base 0 stops at
	// the 8 (octal); a prefix with no digit after it, a bad base or no digits leaves the end at
	// the start.
	const SNumberCase cases[] = {
		{"  -0x1A", 0, -26, 7}, {"08", 0, 0, 1}, {"99999999999", 10, INT_MAX, 11},
		{"-99999999999", 10, INT_MIN, 12}, {"2147483647", 10, INT_MAX, 10}, {"2147483648", 10, INT_MAX, 10},
		{"-2147483648", 10, INT_MIN, 11}, {"-2147483649", 10, INT_MIN, 11}, {"z", 10, 0, 0},
		{"  +17x", 10, 17, 5}, {"\t\n\v\f\r 42", 10, 42, 8}, {"017", 0, 15, 3}, {"0XfF", 0, 255, 4},
		{"ff", 16, 255, 2}, {"0x1g", 16, 1, 3}, {"0x", 16, 0, 0}, {"0", 0, 0, 1}, {"zz", 36, 1295, 2},
		{"1010", 2, 10, 4}, {"12", 2, 1, 1}, {"", 10, 0, 0}, {"-", 10, 0, 0}, {"  ", 10, 0, 0},
		{"12", 1, 0, 0}, {"12", 37, 0, 0}, {"12", -10, 0, 0}, {"\xA0" "5", 10, 0, 0},
	};
	for (const SNumberCase &c : cases) {
		char *end = nullptr;
		EXPECT_EQ(c.expected, ANSI::strtol(c.text, &end, c.base)) << '"' << c.text << "\" base " << c.base;
		EXPECT_EQ(c.endOffset, end - c.text) << '"' << c.text << "\" base " << c.base;
	}
	// A null end pointer is accepted, and base 16 still takes the 0x prefix.
	EXPECT_EQ(-26, ANSI::strtol("-0x1A", nullptr, 16));
}

TEST(ANSI, Strtoul)
{
	// A minus sign negates modulo 2^32: "-1" gives 4294967295 and "-4294967295" gives 1, while a
	// magnitude past 32 bits saturates at 4294967295 even with the sign.
	const SNumberCase cases[] = {
		{"4294967295", 10, 4294967295LL, 10}, {"4294967296", 10, 4294967295LL, 10},
		{"99999999999", 10, 4294967295LL, 11}, {"-99999999999", 10, 4294967295LL, 12},	// no wrapped small number
		{"-4294967296", 10, 4294967295LL, 11}, {"-1", 10, 4294967295LL, 2}, {"-4294967295", 10, 1, 11},
		{"0xFFFFFFFF", 0, 4294967295LL, 10}, {"0x100000000", 0, 4294967295LL, 11}, {"037777777777", 0, 4294967295LL, 12},
		{"  +12", 10, 12, 5}, {"x", 10, 0, 0},
	};
	for (const SNumberCase &c : cases) {
		char *end = nullptr;
		EXPECT_EQ((u32)c.expected, ANSI::strtoul(c.text, &end, c.base)) << '"' << c.text << '"';
		EXPECT_EQ(c.endOffset, end - c.text) << '"' << c.text << '"';
	}
}

TEST(ANSI, SprintfUsesTheWindowsFormatter)
{
	char buffer[64];
	// The result is the number of characters written, without the terminator.
	EXPECT_EQ(5, ANSI::sprintf(buffer, "%d-%s", 42, "ab"));
	EXPECT_STREQ("42-ab", buffer);
	EXPECT_EQ(8, ANSI::sprintf(buffer, "%08lX", 0xBEEFul));
	EXPECT_STREQ("0000BEEF", buffer);
	EXPECT_EQ(0, ANSI::sprintf(buffer, ""));
	EXPECT_STREQ("", buffer);
}

}
