// The account fields byte for byte, the login of a user's information, and the store of listed users.
#include "../chat/ChatTest.h"
#include "CMyEditUserWin.h"
#include "CMyUserList.h"
#include "SMyAccount.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <cstring>
#include <algorithm>
#include <map>
#include <set>

namespace {

std::vector<std::pair<u16, TBytes>> Fields(TFieldData inList)
{
	THdl h = UFieldData::GetDataHandle(inList);
	TBytes wire(h ? UMemory::GetSize(h) : 0);
	if (!wire.empty()) UMemory::Read(h, 0, wire.data(), (u32)wire.size());
	std::vector<std::pair<u16, TBytes>> out;
	EXPECT_TRUE(wire.empty() || PeerParseFields(wire, out));
	return out;
}

const u8 *P8(const std::string &inText)
{
	static u8 ring[16][256];	// enough for the texts one test holds at a time
	static u32 next = 0;
	u8 *p = ring[next++ % 16];
	p[0] = (u8)inText.size();
	std::memcpy(p + 1, inText.data(), inText.size());
	return p;
}

}	// namespace

TEST(SMyAccount, TheFieldsOfNewAndModifiedAccounts)
{
	SMyUserAccess access = AccessOf({0, 24, 27, 32});
	TBytes bits = {0x80, 0, 0, 0x90, 0x80, 0, 0, 0};	// bit 24 byte 3 0x80, bit 27 byte 3 0x10, bit 32 byte 4 0x80
	ASSERT_EQ(0, std::memcmp(access.data, bits.data(), 8));
	struct {
		const u8 *password;
		TBytes wire;
	} cases[] = {
		{P8("xy"), {0x87, 0x86}},	// typed: complemented
		{kUnchangedPassword, {0x00}},	// untouched: the single zero byte as it is
		{P8(""), {}},	// cleared: no 106 (a field list holds no empty field)
	};
	for (const auto &c : cases) {
		StFieldData list;
		AddAccountFields(list, P8("Ann"), P8("ab"), c.password, access);
		auto f = Fields(list);
		bool hasPassword = !c.wire.empty();
		ASSERT_EQ(f.size(), hasPassword ? 4u : 3u);
		u32 i = 0;
		EXPECT_EQ(f[i].first, 105);
		EXPECT_EQ(f[i++].second, TBytes({0x9E, 0x9D}));
		if (hasPassword) {
			EXPECT_EQ(f[i].first, 106);
			EXPECT_EQ(f[i++].second, c.wire);
		}
		EXPECT_EQ(f[i].first, 102);
		EXPECT_EQ(f[i++].second, Bytes("Ann"));
		EXPECT_EQ(f[i].first, 110);
		EXPECT_EQ(f[i].second, bits);
	}
	StFieldData del, open;
	AddLoginField(del, P8("ab"), true);
	AddLoginField(open, P8("ab"), false);
	EXPECT_EQ(Fields(del)[0].second, TBytes({0x9E, 0x9D}));
	EXPECT_EQ(Fields(open)[0].second, Bytes("ab"));
	// A login of the bound goes whole.
	std::string login(kAccountTextMax, 'L');
	StFieldData longLogin;
	AddLoginField(longLogin, P8(login), false);
	EXPECT_EQ(Fields(longLogin)[0].second, Bytes(login));
}

TEST(SMyAccount, TheOpenReplyIsReadAndItsPasswordWiped)
{
	std::string login(kAccountTextMax, 'k');
	TBytes inverted;
	for (char c : login) inverted.push_back((u8)~c);
	TFieldData reply = NewFieldList(FieldListBytes({{102, Bytes("Kim")}, {105, inverted}, {106, Bytes("secret")},
		{110, {0xFF, 0x01}}}));
	SMyAccount a;
	ReadAccountReply(reply, a);
	EXPECT_EQ(std::string((char *)a.name + 1, a.name[0]), "Kim");
	EXPECT_EQ(std::string((char *)a.login + 1, a.login[0]), login);
	EXPECT_TRUE(a.hasPassword);
	EXPECT_TRUE(a.fits);
	EXPECT_EQ(a.access.data[0], 0xFF);
	EXPECT_EQ(a.access.data[1], 0x01);
	EXPECT_EQ(a.access.data[2], 0);	// a short set: the rest zero
	// Nothing of the password stays in the reply.
	EXPECT_EQ(UFieldData::GetFieldCount(reply), 0);
	EXPECT_EQ(UFieldData::GetFieldSize(reply, 106), 0u);
	UFieldData::Dispose(reply);
	// A login past the bound is cut and marked: saved, it would name another account.
	TFieldData tooLong = NewFieldList(FieldListBytes({{105, TBytes(kAccountTextMax + 1, 0x90)}}));
	ReadAccountReply(tooLong, a);
	EXPECT_FALSE(a.fits);
	EXPECT_EQ(a.login[0], kAccountTextMax);
	EXPECT_FALSE(a.hasPassword);
	UFieldData::Dispose(tooLong);
}

TEST(SMyAccount, TheAccountNameOfAUsersInformation)
{
	struct {
		std::string text;
		u32 max;
		std::string login;
	} cases[] = {
		{"Name:       Kim\rAccount:    kim\rAddress:    1.2.3.4\r", 63, "kim"},
		{"Account:    \rAddress:    x", 63, ""},
		{"Account:    kimberly\rAddress:    x", 3, "kim"},
		{"Account:    kim\rAddr:    x", 63, ""},	// no address line after it
		{"Address:    x\rAccount:    kim", 63, ""},	// the address before it does not count
		{"Account: kim\rAddress:    x", 63, ""},	// four blanks
		{"", 63, ""},
	};
	for (const auto &c : cases) {
		u8 out[64];
		u32 n = FindAccountName(c.text.data(), (u32)c.text.size(), out, c.max);
		EXPECT_EQ(std::string((char *)out, n), c.login) << c.text;
	}
}

TEST(SMyAccount, GeneratedPasswordsAreTwentyCharactersOfTheAlphabet)
{
	std::map<char, u32> counts;
	std::set<std::string> seen;
	for (u32 i = 0; i < 300; i++) {
		u8 p[kAccountPasswordSize + 1];
		CMyEditUserWin::MakePassword(p);
		ASSERT_EQ(p[0], 20);
		std::string s((char *)p + 1, 20);
		for (char c : s) {
			ASSERT_NE(std::strchr(kAccountPasswordAlphabet, c), nullptr);
			counts[c]++;
		}
		seen.insert(s);
	}
	EXPECT_EQ(seen.size(), 300u);
	// 6000 characters: every one of the 62 comes up, none far more than its share (about 97).
	EXPECT_EQ(counts.size(), 62u);
	for (const auto &c : counts) EXPECT_LT(c.second, 200u) << c.first;
}

// The store against a plain model through a run of joins, renames and departures.
TEST(CMyUserList, FollowsAPlainModel)
{
	CMyUserList list;
	std::vector<std::pair<u16, std::string>> model;
	u32 seed = 7;
	auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
	for (u32 step = 0; step < 3000; step++) {
		u16 id = (u16)(next() % 200 + 1);
		std::string name = "u" + std::to_string(next() % 50) + std::string(next() % 80, 'x');
		std::string kept = name.substr(0, 63);
		auto at = std::find_if(model.begin(), model.end(), [id](const auto &m) { return m.first == id; });
		switch (next() % 3) {
		case 0:
			list.Add(id, 0, 0, name.data(), (u32)name.size());
			model.push_back({id, kept});
			break;
		case 1: {
			u8 old[kUserNameMax + 1];
			u32 index = list.Update(id, 0, 0, name.data(), (u32)name.size(), old);
			ASSERT_EQ(index != 0, at != model.end());
			if (!index) break;
			EXPECT_EQ(std::string((char *)old + 1, old[0]), at->second);
			EXPECT_EQ(index, (u32)(at - model.begin()) + 1);
			at->second = kept;
			break;
		}
		default: {
			u8 gone[kUserNameMax + 1];
			u32 index = list.Remove(id, gone);
			ASSERT_EQ(index != 0, at != model.end());
			if (!index) break;
			EXPECT_EQ(std::string((char *)gone + 1, gone[0]), at->second);
			model.erase(at);
			break;
		}
		}
		ASSERT_EQ(list.GetCount(), model.size());
	}
	for (u32 i = 0; i < model.size(); i++) {
		EXPECT_EQ(list.GetItem(i + 1)->id, model[i].first);
		EXPECT_EQ(ItemName(list.GetItem(i + 1)), model[i].second);
	}
	EXPECT_EQ(list.GetItem(0), nullptr);
	EXPECT_EQ(list.GetItem((u32)model.size() + 1), nullptr);
}

TEST(CMyUserList, SearchesNamesInAnyCase)
{
	CMyUserList list;
	for (const char *n : {"Alice", "BOB", "Bobby", "rob"}) list.Add((u16)(list.GetCount() + 1), 0, 0, n, (u32)std::strlen(n));
	struct {
		const char *text;
		u32 index;
	} cases[] = {{"bo", 2}, {"OB", 2}, {"lic", 1}, {"bby", 3}, {"z", 0}, {"", 0}, {"alice ", 0}};
	for (const auto &c : cases) EXPECT_EQ(list.Search(P8(c.text)), c.index) << c.text;
}

TEST(CMyUserList, TheDraggedUsersFlavour)
{
	u8 data[4];
	WriteUserDragID(0x1234, data);
	EXPECT_EQ(TBytes(data, data + 4), TBytes({0x34, 0x12, 0, 0}));	// little-endian, as the flavour is
	struct {
		TBytes bytes;
		bool ok;
		u16 id;
	} cases[] = {
		{{0x34, 0x12, 0, 0}, true, 0x1234},
		{{0xFF, 0xFF, 0, 0}, true, 0xFFFF},
		{{0, 0, 1, 0}, false, 0},	// past 16 bits
		{{0, 0, 0, 0}, false, 0},	// no user
		{{0x34, 0x12, 0}, false, 0},	// not 4 bytes
		{{0x34, 0x12, 0, 0, 0}, false, 0},
		{{}, false, 0},
	};
	for (const auto &c : cases) {
		u16 id = 99;
		EXPECT_EQ(ReadUserDragID(c.bytes.data(), (u32)c.bytes.size(), id), c.ok);
		EXPECT_EQ(id, c.id);
	}
}
