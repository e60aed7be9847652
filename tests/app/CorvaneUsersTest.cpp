/*
 * Checks how user records are decoded from big-endian field bytes, and how the client's own
 * information is packed into a field list. Record builds a record from four 16-bit big-endian
 * values (id, icon, flags, name size) followed by the name bytes, and the stated size is free to
 * disagree with the bytes that follow. Decoded names come back length-prefixed, and PStr turns
 * them into a std::string. HandleBytes copies a handle's whole contents so they can be compared
 * with the expected bytes.
 */
#include "CorvaneUsers.h"
#include "CorvanePrefs.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> TBytes;

TBytes Record(u16 inID, u16 inIcon, u16 inFlags, u16 inNameSize, const std::string &inName)
{
	TBytes b = {(u8)(inID >> 8), (u8)inID, (u8)(inIcon >> 8), (u8)inIcon, (u8)(inFlags >> 8), (u8)inFlags,
		(u8)(inNameSize >> 8), (u8)inNameSize};
	for (char ch : inName) b.push_back((u8)ch);
	return b;
}

std::string PStr(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

TBytes HandleBytes(THdl inHdl)
{
	TBytes out(UMemory::GetSize(inHdl));
	// For an empty handle the read is skipped, so an empty vector comes back without any call to
	// UMemory::Read.
	if (!out.empty()) UMemory::Read(inHdl, 0, out.data(), (u32)out.size());
	return out;
}

}

TEST(CMyUsers, DecodesTheRecordWithItsNameBounded)
{
	std::string long200(200, 'n');
	// The kept name length is the smallest of three values: the stated size, the bytes after the
	// 8-byte header, and 63. With size 60000 and five bytes, "short" survives whole; with size 2,
	// only "sh" survives. An icon of 0 reads back as 414, and 0xFFF6 reads as the signed -10.
	struct { const char *what; TBytes field; u16 id; s16 icon; u16 flags; std::string name; } cases[] = {
		{"plain", Record(7, 128, 0x000F, 5, "alice"), 7, 128, 0x000F, "alice"},
		{"icon 0 shows 414", Record(8, 0, 0, 3, "bob"), 8, 414, 0, "bob"},
		{"a negative icon", Record(9, 0xFFF6, 2, 1, "c"), 9, -10, 2, "c"},
		{"an empty name", Record(1, 414, 0, 0, ""), 1, 414, 0, ""},
		{"a long name is cut to 63", Record(2, 200, 0, 200, long200), 2, 200, 0, std::string(63, 'n')},
		{"the size runs past the field", Record(3, 200, 0, 60000, "short"), 3, 200, 0, "short"},
		{"the size is one past", Record(4, 200, 0, 6, "short"), 4, 200, 0, "short"},
		{"the size is less than the bytes", Record(5, 200, 0, 2, "short"), 5, 200, 0, "sh"},
	};
	for (const auto &c : cases) {
		SMyUserRecord r;
		ASSERT_TRUE(CMyUsers::DecodeUserRecord(c.field.data(), (u32)c.field.size(), r)) << c.what;
		EXPECT_EQ(c.id, r.id) << c.what;
		EXPECT_EQ(c.icon, r.iconID) << c.what;
		EXPECT_EQ(c.flags, r.flags) << c.what;
		EXPECT_EQ(c.name, PStr(r.name)) << c.what;
	}
	// Every length under the 8-byte header fails. The 0x77 fill shows that a failed decode still
	// sets the name's length byte to 0.
	TBytes header = Record(7, 128, 0, 5, "");
	for (u32 size = 0; size < 8; size++) {
		SMyUserRecord r;
		std::memset(&r, 0x77, sizeof(r));
		EXPECT_FALSE(CMyUsers::DecodeUserRecord(header.data(), size, r)) << size;
		EXPECT_EQ(0, r.name[0]) << size;
	}
	SMyUserRecord r;
	// Null data fails even when a nonzero size is given.
	EXPECT_FALSE(CMyUsers::DecodeUserRecord(nullptr, 100, r));
}

// A 300 field is read into 264 bytes: a longer one still gives its header and a bounded name.
TEST(CMyUsers, ReadsRecordsOutOfAFieldList)
{
	StFieldData list;
	TBytes first = Record(11, 0, 1, 4, "dana");
	TBytes huge = Record(12, 300, 0, 1000, std::string(1000, 'z'));
	UFieldData::AddField(list, 300, first.data(), (u32)first.size());
	UFieldData::AddField(list, 300, huge.data(), (u32)huge.size());
	SMyUserRecord r;
	// Indexes start at 1: the first 300 field is index 1, and both 0 and one past the last fail.
	// The first record's icon of 0 comes back as 414 here too.
	ASSERT_TRUE(CMyUsers::ReadUserRecord(list, 1, r));
	EXPECT_EQ(11, r.id);
	EXPECT_EQ(414, r.iconID);
	EXPECT_EQ("dana", PStr(r.name));
	ASSERT_TRUE(CMyUsers::ReadUserRecord(list, 2, r));
	EXPECT_EQ(12, r.id);
	EXPECT_EQ(std::string(63, 'z'), PStr(r.name));
	EXPECT_FALSE(CMyUsers::ReadUserRecord(list, 3, r));
	EXPECT_FALSE(CMyUsers::ReadUserRecord(list, 0, r));
}

TEST(CMyUsers, TheClientsOwnInformation)
{
	// The expected bytes hold a 16-bit field count, then each field as id, size and data. The 414
	// passed below appears as 0x01,0x9E. The value of field 113 is a bit mask: 1 for refusing
	// messages, 2 for refusing chat, 4 for the automatic response. The automatic response also
	// adds field 215 holding the text, which raises the count from 3 to 4.
	struct { bool refuseMsg, refuseChat, autoResponse; TBytes expected; } cases[] = {
		{false, false, false, {0, 3, 0, 102, 0, 4, 'm', 'a', 'x', 'i', 0, 104, 0, 2, 0x01, 0x9E, 0, 113, 0, 2, 0, 0}},
		{true, false, false, {0, 3, 0, 102, 0, 4, 'm', 'a', 'x', 'i', 0, 104, 0, 2, 0x01, 0x9E, 0, 113, 0, 2, 0, 1}},
		{false, true, false, {0, 3, 0, 102, 0, 4, 'm', 'a', 'x', 'i', 0, 104, 0, 2, 0x01, 0x9E, 0, 113, 0, 2, 0, 2}},
		{true, true, true, {0, 4, 0, 102, 0, 4, 'm', 'a', 'x', 'i', 0, 104, 0, 2, 0x01, 0x9E, 0, 113, 0, 2, 0, 7,
			0, 215, 0, 3, 'o', 'u', 't'}},
	};
	for (const auto &c : cases) {
		SMyOptions options = SMyOptions();
		options.bRefusePrivateMsg = c.refuseMsg;
		options.bRefusePrivateChat = c.refuseChat;
		options.bAutomaticResponse = c.autoResponse;
		// The response text is set in every case, so only the flag decides whether it is sent.
		std::memcpy(options.psAutomaticResponseText, "\x03out", 4);
		StFieldData list;
		UFieldData::AddField(list, 999, "old", 3);	// the list is emptied first
		CMyUsers::SetClientUserInfo(list, (const u8 *)"\x04maxi", 414, options);
		EXPECT_EQ(c.expected, HandleBytes(UFieldData::GetDataHandle(list))) << c.autoResponse;
	}
}
