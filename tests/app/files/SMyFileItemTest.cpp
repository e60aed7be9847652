/*
 * Tests the file listing items. Small builders write a field 200 record byte by byte as the table
 * lays it out, or make an item straight from SMyFileInfo. The tests check name comparing and
 * sorting, icons, record reading, the partial-upload check and local name rules.
 */
#include "SMyFileItem.h"
#include "CPtrList.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> TBytes;

// Packs four bytes big-endian: bytes 0x41, 0x42, 0x43, 0x44 give 0x41424344. Each byte goes
// through u8 first, so a byte past 0x7F is not sign-extended.
u32 Code(const char *inCode)
{
	return (u32)(u8)inCode[0] << 24 | (u32)(u8)inCode[1] << 16 | (u32)(u8)inCode[2] << 8 | (u8)inCode[3];
}

// Writes the high byte first: 0x1234 appends 0x12, then 0x34; bits above 16 are dropped.
void Put16(TBytes &ioBytes, u32 inValue)
{
	ioBytes.push_back((u8)(inValue >> 8));
	ioBytes.push_back((u8)inValue);
}

void Put32(TBytes &ioBytes, u32 inValue)
{
	// Writes two 16-bit halves, high half first, so 0x01020304 appends 01 02 03 04.
	Put16(ioBytes, inValue >> 16);
	Put16(ioBytes, inValue & 0xFFFF);
}

// A 200 record written from the table: type, creator, size, 4 reserved, u16 script, u16 name size, name.
TBytes Record(const char *inType, const char *inCreator, u32 inSize, const std::string &inName, s32 inNameSize = -1)
{
	TBytes b;
	for (int i = 0; i < 4; i++) b.push_back((u8)inType[i]);
	for (int i = 0; i < 4; i++) b.push_back((u8)inCreator[i]);
	Put32(b, inSize);
	Put32(b, 0xDEADBEEF);
	Put16(b, 0);
	// A non-negative inNameSize is written in place of the real name length, to build records
	// whose head claims more name than they hold.
	Put16(b, inNameSize < 0 ? (u32)inName.size() : (u32)inNameSize);
	b.insert(b.end(), inName.begin(), inName.end());
	return b;
}

std::string Name(const u8 *inName) { return std::string((const char *)inName + 1, inName[0]); }

struct SItemHolder {
	std::vector<SMyFileItem *> items;
	// Frees every collected item when the test's scope ends, also when an ASSERT leaves early.
	~SItemHolder()
	{
		for (SMyFileItem *item : items) FreeFileItem(item);
	}
};

// A sink for AddFileItemsFromFields that keeps each item in the SItemHolder passed as context,
// which then owns it.
void Collect(SMyFileItem *inItem, void *inContext) { static_cast<SItemHolder *>(inContext)->items.push_back(inItem); }

SMyFileItem *Item(const std::string &inName, const char *inType = "TEXT", const char *inCreator = "ttxt")
{
	// Zeroed, so every field but type, creator and name is 0; the name must fit in 255 bytes.
	SMyFileInfo info = {};
	info.type = Code(inType);
	info.creator = Code(inCreator);
	info.name[0] = (u8)inName.size();
	UMemory::Copy(info.name + 1, inName.data(), (u32)inName.size());
	return NewFileItem(info);
}

}

TEST(SMyFileItem, CompareNamesFoldsASCIILettersOnlyAndPutsAShorterPrefixFirst)
{
	struct {
		const char *a, *b;
		int sign;
	} cases[] = {
		{"abc", "ABC", 0}, {"abc", "abcd", -1}, {"ABC", "abcd", -1}, {"abd", "abc", 1}, {"", "a", -1}, {"", "", 0},
		{"Zeta", "alpha", 1}, {"a_b", "aZb", -1},	// 'Z' folds to 0x7A, past '_' (0x5F)
		{"\x8A" "x", "\x80" "x", 1},	// bytes past ASCII are compared as they are
		{"\xC0", "\xE0", -1},	// and not folded
	};
	for (const auto &c : cases) {
		SMyFileItem *a = Item(c.a), *b = Item(c.b);
		s32 r = CompareNames(a, b);
		EXPECT_EQ(c.sign, r < 0 ? -1 : r > 0 ? 1 : 0) << c.a << " vs " << c.b;
		FreeFileItem(a);
		FreeFileItem(b);
	}
}

// The sort compares the first 16 bytes apart from the items: names that differ only past them, only in letter case,
// by a zero byte against the end of a shorter name, or in bytes past ASCII still come out in CompareNames order.
TEST(SMyFileItem, SortingItemsKeepsTheNameOrderAcrossTheFirstSixteenBytes)
{
	const std::string zero("ab\0", 3), zeroLonger("ab\0c", 4);
	std::vector<std::string> names = {"File number 12345.txt", "File number 1234.txt", "file number 1234", "FILE NUMBER 1234",
		"file number 1234\x01", "File number 12340.txt", "ab", zero, zeroLonger, "ab\x01", "aB", "", "a",
		std::string(16, 'x') + "b", std::string(16, 'x') + "a", std::string(16, 'X'), std::string(255, 'x'),
		"\x8A" "x", "\x80" "x", "\xC0", "\xE0", "a_b", "aZb", "Zeta", "alpha"};
	// The 25 names are taken in five orders. Since 7 shares no factor with 25, (i * 7 + round * 3)
	// % 25 reaches each index once; round 1 starts at names[3], then names[10].
	for (u32 round = 0; round < 5; round++) {
		SItemHolder held;
		for (size_t i = 0; i < names.size(); i++) held.items.push_back(Item(names[(i * 7 + round * 3) % names.size()]));
		std::vector<SMyFileItem *> sorted = held.items;
		SortFileItems(sorted.data(), (u32)sorted.size());
		for (size_t i = 1; i < sorted.size(); i++)
			EXPECT_LE(CompareNames(sorted[i - 1], sorted[i]), 0) << "round " << round << " at " << i;
		std::vector<SMyFileItem *> before = held.items, after = sorted;
		// Sorting the pointers on both sides compares them as sets, so the sort neither lost nor
		// doubled an item.
		std::sort(before.begin(), before.end());
		std::sort(after.begin(), after.end());
		EXPECT_EQ(before, after);	// every item once
	}
}

TEST(SMyFileItem, TheIconRuleCoversEveryTypeOfTheTable)
{
	struct {
		const char *type;
		s32 icon;
	} cases[] = {
		{"SIT!", 403}, {"SIT5", 403}, {"SITD", 403}, {"DEXE", 407}, {"APPL", 407}, {"JPEG", 406}, {"8BPS", 406},
		{"PICT", 406}, {"GIFf", 406}, {"TEXT", 404}, {"CRtb", 408}, {"CRbm", 408}, {"CRss", 408}, {"ttro", 405},
		{"fldr", 401}, {"CRft", 402}, {"Seg1", 409}, {"Seg2", 409}, {"Seg3", 409}, {"SegN", 409}, {"MP3 ", 424},
		{"Mp3 ", 424}, {"RAE ", 424}, {"mp3!", 424}, {"SwaT", 424}, {"MPG ", 425}, {"AVI ", 425}, {"MooV", 425},
		{"ZIP ", 426}, {"rohd", 423}, {"dImg", 423}, {"alis", 422}, {"text", 400}, {"MP3!", 400}, {"\0\0\0\0", 400},
	};
	// Type codes compare exactly: MP3! gets the default 400 while mp3! gets 424, and a code not in
	// the table gives 400.
	for (const auto &c : cases) EXPECT_EQ(c.icon, CorvaneFileTypeToIcon(Code(c.type))) << c.type;
	struct {
		const char *name;
		s32 icon;
	} folders[] = {{"Upload", 421}, {"DROP BOX", 421}, {"my uploads", 421}, {"UpLoAd here", 421}, {"drop-box", 401},
		{"dropbox", 401}, {"Uploa", 401}, {"", 401}, {"Drop  Box", 401}};
	// A folder whose name holds upload or drop box, in any letter case and anywhere in the name,
	// gets 421; other spellings such as dropbox or a double space keep the folder's 401.
	for (const auto &f : folders) {
		u8 name[256];
		name[0] = (u8)strlen(f.name);
		memcpy(name + 1, f.name, name[0]);
		EXPECT_EQ(f.icon, CorvaneFolderIcon(name)) << f.name;
	}
}

TEST(SMyFileItem, ARecordIsBoundedByItsFieldAndCutTo255)
{
	// The empty-name record is exactly the 20-byte head, cut below to 19.
	TBytes empty = Record("TEXT", "ttxt", 12, "");
	struct {
		TBytes field;
		bool taken;
		std::string name;
	} cases[] = {
		{Record("TEXT", "ttxt", 12, "readme"), true, "readme"},
		{Record("TEXT", "ttxt", 12, ""), true, ""},
		{Record("TEXT", "ttxt", 12, std::string(255, 'n')), true, std::string(255, 'n')},
		{Record("TEXT", "ttxt", 12, std::string(300, 'n')), true, std::string(255, 'n')},
		// A name size past the field takes what the field holds, never the bytes after it.
		{Record("TEXT", "ttxt", 12, "abc", 200), true, "abc"},
		{Record("TEXT", "ttxt", 12, "", 65535), true, ""},
		// 19 bytes cannot hold the head.
		{TBytes(empty.begin(), empty.begin() + 19), false, ""},
		{TBytes(), false, ""},
	};
	for (const auto &c : cases) {
		SMyFileInfo info;
		// Filled with 0xEE, so a name the reader left unset would show as garbage, not as an empty
		// name.
		std::memset(&info, 0xEE, sizeof(info));
		EXPECT_EQ(c.taken, ReadFileInfo(c.field.empty() ? nullptr : c.field.data(), (u32)c.field.size(), info));
		if (c.taken) {
			EXPECT_EQ(c.name, Name(info.name));
		}
	}
	SMyFileInfo info;
	// The creator of four zero bytes reads as 0, and the size, read big-endian, as 0x01020304.
	TBytes folder = Record("fldr", "\0\0\0\0", 0x01020304, "F");
	ASSERT_TRUE(ReadFileInfo(folder.data(), (u32)folder.size(), info));
	EXPECT_EQ(kFileType_Folder, info.type);
	EXPECT_EQ(0u, info.creator);
	EXPECT_EQ(0x01020304u, info.fileSize);
}

TEST(SMyFileItem, TheReaderTakesEveryField200InOrderAndSkipsShortOnes)
{
	StFieldData fields;
	TBytes a = Record("TEXT", "ttxt", 5, "a"), f = Record("fldr", "\0\0\0\0", 3, "F"), c = Record("CRft", "CRVC", 1, "c");
	UFieldData::AddField(fields, 200, a.data(), (u32)a.size());
	UFieldData::AddField(fields, 100, "error", 5);
	// A 19-byte record is short of the 20-byte head and is skipped, as is the field 100 before it.
	UFieldData::AddField(fields, 200, a.data(), 19);
	UFieldData::AddField(fields, 200, f.data(), (u32)f.size());
	UFieldData::AddField(fields, 200, c.data(), (u32)c.size());
	SItemHolder all, folders;
	EXPECT_EQ(3u, AddFileItemsFromFields(fields, false, Collect, &all));
	ASSERT_EQ(3u, all.items.size());
	EXPECT_EQ("a", Name(all.items[0]->name));
	EXPECT_EQ("F", Name(all.items[1]->name));
	EXPECT_EQ("c", Name(all.items[2]->name));
	EXPECT_EQ(5u, all.items[0]->fileSize);
	EXPECT_EQ(0u, all.items[0]->nameSize);
	EXPECT_TRUE(IsFolderItem(all.items[1]));
	// With the folders-only flag, only the fldr record is taken.
	EXPECT_EQ(1u, AddFileItemsFromFields(fields, true, Collect, &folders));
	EXPECT_EQ(0u, AddFileItemsFromFields(nullptr, false, Collect, &folders));
	// A sink that fails gets no item to keep: the reader frees it and the failure passes on.
	auto failing = [](SMyFileItem *, void *) { throw 7; };
	EXPECT_THROW(AddFileItemsFromFields(fields, false, failing, nullptr), int);
}

TEST(SMyFileItem, APartialUploadIsTheLocalNameWithALowerCaseSuffix)
{
	struct {
		std::string item;
		const char *type, *creator;
		bool isFolderCheck;
		std::string local;
		bool partial;
	} cases[] = {
		{"song.mp3.cpf", "CRft", "CRVC", false, "song.mp3", true},
		{"song.mp3.CPF", "CRft", "CRVC", false, "song.mp3", false},
		{"song.mp3", "CRft", "CRVC", false, "song.mp3", true},	// no suffix: compared whole
		{"song.mp3.cpf", "CRft", "ttxt", false, "song.mp3", false},
		{"song.mp3.cpf", "TEXT", "CRVC", false, "song.mp3", false},
		{".cpf", "CRft", "CRVC", false, "", true},
		{"Docs", "fldr", "\0\0\0\0", true, "Docs", true},
		{"Docs", "fldr", "\0\0\0\0", true, "docs", false},
		{"Docs", "fldr", "MACS", true, "Docs", false},
		{"Docs", "TEXT", "ttxt", true, "Docs", false},
	};
	// A partial is the local name plus .cpf in lower case, with type CRft and creator CRVC. In the
	// folder check it is a fldr with zero creator and the same name in the same case.
	for (const auto &c : cases) {
		StFieldData fields;
		TBytes r = Record(c.type, c.creator, 0, c.item);
		UFieldData::AddField(fields, 200, r.data(), (u32)r.size());
		u8 local[256];
		local[0] = (u8)c.local.size();
		memcpy(local + 1, c.local.data(), c.local.size());
		EXPECT_EQ(c.partial, HasPartialFile(fields, local, c.isFolderCheck)) << c.item << " / " << c.local;
	}
	// A length byte of 1 and the name a; with no field list there is nothing to match.
	u8 name[] = "\x01" "a";
	EXPECT_FALSE(HasPartialFile(nullptr, name, false));
}

TEST(SMyFileItem, LocalNamesFollowTheNameRules)
{
	// Hostile names from a listing: none may name a level, another folder, a drive, a share or a device, and a
	// partial file's ".cpf" still fits.
	struct {
		std::string server;
		std::string local;
	} cases[] = {
		{"..", "--"}, {".", "-"}, {"..\\x", "-.-x"}, {"a/b", "a-b"}, {"C:x", "C-x"}, {"\\\\h\\s", "--h-s"},
		{"CON", "-ON"}, {"nul.txt", "-ul.txt"}, {"COM1", "-OM1"}, {"LPT\xB9", "-PT\xB9"}, {"x.", "x-"}, {"x ", "x-"},
		{"a:b", "a-b"}, {"*?", "--"}, {"", ""}, {"ok name.txt", "ok name.txt"},
		{std::string(255, 'n'), std::string(251, 'n')}, {std::string(252, 'n'), std::string(251, 'n')},
		{std::string(250, 'n') + "..", std::string(250, 'n') + "-"},	// the cut leaves a dot at the end
	};
	// As the cases show, a leading or trailing dot or a trailing space becomes a dash, as does
	// each slash, backslash, colon or wildcard, and a device name loses its first letter to a
	// dash.
	for (const auto &c : cases) {
		u8 server[256], local[256];
		server[0] = (u8)c.server.size();
		memcpy(server + 1, c.server.data(), c.server.size());
		MakeLocalFileName(server, local);
		EXPECT_EQ(c.local, Name(local)) << c.server;
		// Four bytes stay free for .cpf, so a local name is at most 251 bytes: 255 or 252 n are
		// both cut to 251.
		EXPECT_LE(local[0] + 4u, 255u);
	}
}
