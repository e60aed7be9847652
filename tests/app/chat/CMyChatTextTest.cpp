// The text rules of chat, the scrambled form and the hidden box's codes, without windows.
#include "ChatTest.h"
#include "CMyChatScram.h"
#include "CMyChatText.h"
#include <cstring>
#include <set>

namespace {

// CleanChatText works in place and returns the cleaned length. Only that prefix is kept, so a
// dropped trailing return shortens the string.
std::string Clean(std::string inText)
{
	u32 n = CleanChatText((u8 *)&inText[0], (u32)inText.size());
	return inText.substr(0, n);
}

std::string Line(EMyChatLine inKind, const std::string &inA, const std::string &inB = "")
{
	// The names are passed length-prefixed (byte 0 is the count), as FormatChatLine reads them.
	// The result has the same form, and its body is returned without the count byte.
	u8 a[256], b[256], line[kChatLineMax + 1];
	a[0] = (u8)inA.size();
	std::memcpy(a + 1, inA.data(), inA.size());
	b[0] = (u8)inB.size();
	std::memcpy(b + 1, inB.data(), inB.size());
	FormatChatLine(line, inKind, a, b);
	return std::string((const char *)line + 1, line[0]);
}

struct STables {
	u8 scram[kScramTableSize], unscram[kScramTableSize];
	// Builds the scramble table and its inverse from a three-character value.
	explicit STables(const char *inThree) { BuildScramTables((const u8 *)inThree, scram, unscram); }
};

std::string Mapped(std::string inText, const u8 *inTable)
{
	// The table is applied in place to the copy passed by value.
	ChatScram((u8 *)&inText[0], (u32)inText.size(), inTable);
	return inText;
}

}	// namespace

TEST(ChatText, WhatTheEntrySends)
{
	struct {
		std::string typed, sent;
	} cases[] = {
		{"hello", "hello"},
		{"pasted\r", "pasted"},	// one trailing return is dropped
		{"two\r\r", "two\r"},
		{"tab\there\nline\x0B\x0C", "tab\there\nline\x0B\x0C"},
		{std::string("caf\x8E ctl\x01\x7F\xFF", 11), "caf  ctl   "},
		{"", ""},
		{"\r", ""},
	};
	for (const auto &c : cases) EXPECT_EQ(Clean(c.typed), c.sent) << c.typed;
}

TEST(ChatText, WhatATranscriptTakes)
{
	struct {
		std::string text;
		bool empty;
		bool adds;
		std::string added;
	} cases[] = {
		{"\r", true, false, ""},	// a lone return on an empty transcript adds nothing
		{"\r", false, true, "\r"},	// later it is an empty line
		{"\r bob: hi", true, true, " bob: hi"},
		{"\r bob: hi", false, true, "\r bob: hi"},
		{"hi", true, true, "hi"},
		{"", true, false, ""},
		{"", false, false, ""},
	};
	for (const auto &c : cases) {
		u32 offset, size;
		// offset and size are checked only when a range is reported. On an empty transcript the
		// leading return is skipped: "\r bob: hi" gives offset 1 and size 8.
		bool adds = GetChatInsertRange((const u8 *)c.text.data(), (u32)c.text.size(), c.empty, offset, size);
		EXPECT_EQ(adds, c.adds) << c.text << c.empty;
		if (adds) {
			EXPECT_EQ(c.text.substr(offset, size), c.added);
		}
	}
}

TEST(ChatText, LinesHoldWholeNames)
{
	std::string longName(63, 'n'), other(63, 'o');
	EXPECT_EQ(Line(chatLine_Rename, "ann", "anne"), "\r <<< ann is now known as anne >>>");
	EXPECT_EQ(Line(chatLine_Joined, "ann"), "\r <<<   ann has joined   >>>");
	EXPECT_EQ(Line(chatLine_Left, "ann"), "\r <<<   ann has left   >>>");
	EXPECT_EQ(Line(chatLine_Date, "1/2/03"), "\r <<<   1/2/03    >>>");
	EXPECT_EQ(Line(chatLine_ChatJoined, "ann"), "\r <<< ann has joined the chat >>>");
	EXPECT_EQ(Line(chatLine_ChatLeft, "ann"), "\r <<<  ann has left the chat  >>>");
	EXPECT_EQ(Line(chatLine_ChatDate, "1/2/03"), "\r <<<    1/2/03     >>>");
	// Two 63-byte names make a 153-byte line, and it is expected whole.
	EXPECT_EQ(Line(chatLine_Rename, longName, other), "\r <<< " + longName + " is now known as " + other + " >>>");
	// A format character in a name is printed, not followed.
	EXPECT_EQ(Line(chatLine_Joined, "%s%n"), "\r <<<   %s%n has joined   >>>");
}

TEST(ChatScram, EachClassMapsOntoItselfAndTheTablesAreInverses)
{
	const char *values[] = {"123", "000", "999", "9z~", " !/", "\xFF\x80\x01", "505", "abc"};
	for (const char *v : values) {
		STables t(v);
		std::set<u8> seen;
		for (u32 i = 0; i < kScramTableSize; i++) {
			seen.insert(t.scram[i]);
			// Every entry must lead back to its index through unscram.
			EXPECT_EQ(t.unscram[t.scram[i]], i) << v;
		}
		// As many distinct outputs as entries means no two characters scramble to the same byte.
		EXPECT_EQ(seen.size(), kScramTableSize) << v;
		for (u32 k = 0; k < kScramClassCount; k++) {
			const u8 *cls = GetScramClass(k);
			// A class is laid out as a count byte followed by its members, and every member must
			// map to a member of the same class.
			std::set<u8> members(cls + 1, cls + 1 + cls[0]);
			for (u8 c : members) EXPECT_TRUE(members.count(t.scram[c])) << v << " class " << k;
		}
		for (u32 i = 0; i < kScramTableSize; i++) {
			bool inClass = false;
			for (u32 k = 0; k < kScramClassCount; k++) {
				const u8 *cls = GetScramClass(k);
				inClass = inClass || std::memchr(cls + 1, (int)i, cls[0]);
			}
			if (!inClass) {
				// Characters in no class must map to themselves.
				EXPECT_EQ(t.scram[i], i) << v;
			}
		}
		// A scramble worth the name: with a first step, most characters of the classes move.
		u32 fixed = 0, members = 0;
		for (u32 k = 0; k < kScramClassCount; k++) {
			const u8 *cls = GetScramClass(k);
			for (u32 j = 1; j <= cls[0]; j++, members++) fixed += t.scram[cls[j]] == cls[j];
		}
		// A leading '0' has step 0, so those values are exempt from the movement check.
		if (v[0] != '0') {
			EXPECT_LT(fixed, members / 2) << v;
		}
	}
	// The four classes hold 21, 21, 19 and 10 characters, 71 in all.
	EXPECT_EQ(GetScramClass(0)[0], 21);
	EXPECT_EQ(GetScramClass(1)[0], 21);
	EXPECT_EQ(GetScramClass(2)[0], 19);
	EXPECT_EQ(GetScramClass(3)[0], 10);
}

TEST(ChatScram, StepsOfTheValueCharacters)
{
	struct {
		u8 c;
		u32 step;
	} cases[] = {{'0', 0}, {'5', 5}, {'9', 9}, {':', 9}, {'z', 9}, {'/', 9}, {' ', 9}, {0, 9}, {0xFF, 9}};
	// Digits give their own value. Every other character shown, above '9' or below '0', gives 9.
	for (const auto &c : cases) EXPECT_EQ(ScramStep(c.c), c.step) << (int)c.c;
	// Characters below '0' count as 9: the tables are those of "9".
	STables low(" !\""), nines("999");
	EXPECT_EQ(0, std::memcmp(low.scram, nines.scram, kScramTableSize));
}

TEST(ChatScram, QuotedWordsStayAndTheReceiverReadsItBack)
{
	STables t("123");
	std::string typed = "hello \"keep this\" world 42";
	std::string wire = Mapped(typed, t.scram);
	ASSERT_EQ(wire.size(), typed.size());
	// The quoted part, indices 6 to 16, is left as typed.
	EXPECT_EQ(wire.substr(6, 11), "\"keep this\"");
	EXPECT_NE(wire.substr(0, 5), "hello");
	EXPECT_NE(wire.substr(18), "world 42");
	EXPECT_EQ(wire[5], ' ');
	// An opening quote without its closing one leaves the rest.
	EXPECT_EQ(Mapped("ab \"cd ef", t.scram).substr(3), "\"cd ef");
	// The server puts the sender's name and a colon in front; the marker ends it.
	std::string received = "\r Bob:  " + wire + "\xCA";
	std::string shown = received;
	// ChatUnscram reports whether it changed the text. The colon after the name becomes 0xA5, and
	// the text between it and the marker is restored.
	ASSERT_TRUE(ChatUnscram((u8 *)&shown[0], (u32)shown.size(), t.unscram));
	EXPECT_EQ(shown, "\r Bob\xA5  " + typed + "\xCA");
	// Without a colon, or without the marker, nothing changes.
	for (std::string text : {std::string("no colon \xCA"), std::string("\r Bob:  abc")}) {
		std::string before = text;
		EXPECT_FALSE(ChatUnscram((u8 *)&text[0], (u32)text.size(), t.unscram));
		EXPECT_EQ(text, before);
	}
}

TEST(ChatScram, SecretCodes)
{
	struct {
		const char *code;
		EMySecretCommand command;
	} cases[] = {{"\x04" "brag", secret_Statistics}, {"\x05" "LEECH", secret_Ratio}, {"\x04" "mask", secret_Icon},
		{"\x05" "ghost", secret_Icon410}, {"\x05" "Crown", secret_Icon2019}, {"\x04" "pipe", secret_SendBuffer},
		{"\x05" "bacon", secret_Joke}, {"\x06" "cipher", secret_Scramble}, {"\x06" "ciphe2", secret_None},
		{"\x00", secret_None}, {"\x05" "brag ", secret_None}};
	// The codes are length-prefixed. Case does not matter ("LEECH", "Crown"), but the length must
	// match exactly: "ciphe2", "brag " and the empty code give secret_None.
	for (const auto &c : cases) EXPECT_EQ(IdentifySecretCode((const u8 *)c.code), c.command) << c.code + 1;
}
