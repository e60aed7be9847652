/*
 * Checks bookmark records and corvane URLs against layouts the test writes itself. BookmarkBytes
 * lays out the 460-byte record that Encode must match and Decode must read: the magic, a
 * big-endian version, then the big-endian size and zero-filled bytes of login, password and
 * address at fixed offsets. Config builds the length-prefixed server settings for the other
 * direction. The SplitURL cases check each accepted prefix and where the login, password, address
 * and path split. BookmarkFileTest runs Write and Read against a file in a fresh folder.
 */
#include "CMyBookmarks.h"
#include "../../foundation/TestFolder.h"
#include "UFileSys.h"
#include "UMemory.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Length-prefixed text: the first byte is the count.
std::string PStr(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

// Writes a 16-bit value high byte first.
void SetBE16(Bytes &ioData, u32 inOffset, u16 inValue)
{
	ioData[inOffset] = (u8)(inValue >> 8);
	ioData[inOffset + 1] = (u8)inValue;
}

// A bookmark written out from the table: magic, version, then size and zero-filled data of login, password, address.
Bytes BookmarkBytes(const std::string &inAddress, const std::string &inLogin, const std::string &inPassword,
	u16 inVersion = 1, const char *inMagic = "CRsc")
{
	// Login size at 134 with its 32 bytes at 136, password size at 168 with 32 bytes at 170,
	// address size at 202 with 256 bytes at 204, ending at 460. The sizes are written as given
	// even when the text is cut, which the "sizes 300, 40, 33" case depends on.
	Bytes b(460, 0);
	std::memcpy(b.data(), inMagic, 4);
	SetBE16(b, 4, inVersion);
	SetBE16(b, 134, (u16)inLogin.size());
	std::memcpy(b.data() + 136, inLogin.data(), std::min<size_t>(inLogin.size(), 32));
	SetBE16(b, 168, (u16)inPassword.size());
	std::memcpy(b.data() + 170, inPassword.data(), std::min<size_t>(inPassword.size(), 32));
	SetBE16(b, 202, (u16)inAddress.size());
	std::memcpy(b.data() + 204, inAddress.data(), std::min<size_t>(inAddress.size(), 256));
	return b;
}

// Fills each length-prefixed field with the text and its size; each text must fit its array.
SMyServerConfig Config(const std::string &inAddress, const std::string &inLogin, const std::string &inPassword)
{
	SMyServerConfig c;
	c.address[0] = (u8)inAddress.size();
	std::memcpy(c.address + 1, inAddress.data(), inAddress.size());
	c.login[0] = (u8)inLogin.size();
	std::memcpy(c.login + 1, inLogin.data(), inLogin.size());
	c.password[0] = (u8)inPassword.size();
	std::memcpy(c.password + 1, inPassword.data(), inPassword.size());
	return c;
}

}

TEST(CMyBookmarks, EncodesTheRecordByteForByteWithoutThePassword)
{
	u8 record[kBookmarkSize];
	// The record is pre-filled with 0xEE, so any byte Encode left unwritten would show in the
	// comparison.
	std::memset(record, 0xEE, sizeof(record));
	CMyBookmarks::Encode(Config("example.net:5600", "guest", "secret"), record);
	// The expected record has an empty password: size 0 and zero bytes where the password goes.
	EXPECT_EQ(BookmarkBytes("example.net:5600", "guest", ""), Bytes(record, record + sizeof(record)));
	// Bytes 6 through 133, between the version and the login size, must be zero.
	for (u32 i = 6; i <= 133; i++) ASSERT_EQ(0, record[i]) << i;
}

TEST(CMyBookmarks, DecodesAndCutsTextsToTheirFields)
{
	struct {
		const char *what;
		Bytes data;
		std::string address, login, password;
	} cases[] = {
		{"plain", BookmarkBytes("h.example", "ann", ""), "h.example", "ann", ""},
		{"an earlier form's password", BookmarkBytes("h", "ann", "pw"), "h", "ann", "pw"},
		{"sizes 300, 40, 33", BookmarkBytes(std::string(300, 'a'), std::string(40, 'l'), std::string(33, 'p')),
			std::string(255, 'a'), std::string(32, 'l'), std::string(32, 'p')},
		{"461 bytes", BookmarkBytes("h", "", ""), "h", "", ""},
	};
	// The fourth case gets one byte past 460, to show that extra data is accepted and ignored.
	cases[3].data.push_back(0x7F);
	for (const auto &c : cases) {
		SMyServerConfig out;
		// Decode clips the stated sizes to the fields: 300 to 255, and 40 and 33 to 32. A password
		// present in the record is read, although Encode never writes one.
		EXPECT_TRUE(CMyBookmarks::Decode(c.data.data(), (u32)c.data.size(), out)) << c.what;
		EXPECT_EQ(c.address, PStr(out.address)) << c.what;
		EXPECT_EQ(c.login, PStr(out.login)) << c.what;
		EXPECT_EQ(c.password, PStr(out.password)) << c.what;
	}
}

TEST(CMyBookmarks, DamagedRecordsRaiseAndOtherVersionsGiveNothing)
{
	Bytes full = BookmarkBytes("h", "ann", "pw");
	struct {
		const char *what;
		Bytes data;
		s16 error;	// 0: no error, the version's empty answer
	} cases[] = {
		{"0 bytes", Bytes(), 9},
		{"5 bytes", Bytes(full.begin(), full.begin() + 5), 9},
		{"6 bytes", Bytes(full.begin(), full.begin() + 6), 9},
		{"459 bytes", Bytes(full.begin(), full.end() - 1), 9},
		{"CRsx", BookmarkBytes("h", "ann", "pw", 1, "CRsx"), 8},
		{"CRsx, 5 bytes", Bytes(), 9},
		{"version 2", BookmarkBytes("h", "ann", "pw", 2), 0},
		{"version 2, 6 bytes", Bytes(), 0},
	};
	// These two cases are cut from the cases before them after the array is built, so they keep
	// the CRsx magic and version 2.
	cases[5].data = Bytes(cases[4].data.begin(), cases[4].data.begin() + 5);
	cases[7].data = Bytes(cases[6].data.begin(), cases[6].data.begin() + 6);
	for (const auto &c : cases) {
		SMyServerConfig out;
		// Filling the output with 0x41 shows that Decode clears it: the version 2 cases must give
		// three empty texts.
		std::memset(&out, 0x41, sizeof(out));	// what a caller left there is not kept
		if (c.error) {
			// The codes show the order of the checks. Fewer than 6 bytes gives 9, even with the
			// wrong magic. A whole record with the wrong magic gives 8. A version other than 1
			// returns false with no error, even at 6 bytes. Only after that does a version 1
			// record shorter than 460 bytes give 9.
			EXPECT_ERROR(CMyBookmarks::Decode(c.data.data(), (u32)c.data.size(), out), 1, c.error);
			continue;
		}
		EXPECT_FALSE(CMyBookmarks::Decode(c.data.data(), (u32)c.data.size(), out)) << c.what;
		EXPECT_EQ("", PStr(out.address) + PStr(out.login) + PStr(out.password)) << c.what;
	}
}

TEST(CMyBookmarks, SplitsCorvaneURLs)
{
	struct {
		const char *url;
		bool ok;
		const char *address, *login, *password, *path;
	} cases[] = {
		{"corvane://guest@h.example:5600/Files/Uploads", true, "h.example:5600", "guest", "", "Files/Uploads"},
		{"corvane:guest@h.example:5600/Files/Uploads", true, "h.example:5600", "guest", "", "Files/Uploads"},
		{"corvane:/guest@h.example:5600/Files/Uploads", true, "h.example:5600", "guest", "", "Files/Uploads"},
		{"CORVANE://h.example", true, "h.example", "", "", ""},
		{"CorVane://ann:pw@h:1/News/Tech", true, "h:1", "ann", "pw", "News/Tech"},
		{"corvane://ann:!!!@h", true, "h", "ann", "!!!", ""},
		{"corvane://a:b:c@d@h/x@y", true, "d@h", "a", "b:c", "x@y"},
		{"corvane://h/", true, "h", "", "", ""},
		{"corvane:", false, "", "", "", ""},
		{"corvane:h", false, "", "", "", ""},	// one character after the colon
		{"corvane:\\\\h\\share", false, "", "", "", ""},
		{"http://h.example/", false, "", "", "", ""},
		{"xcorvane://h", false, "", "", "", ""},
	};
	for (const auto &c : cases) {
		SMyCorvaneURL u;
		// The scheme matches in any case and may be followed by no slash, one or two. Login and
		// password split at the first '@' and at the first ':' before it. The address runs from
		// that '@' to the next '/', and the path is what follows that slash.
		ASSERT_EQ(c.ok, CMyBookmarks::SplitURL(c.url, (u32)std::strlen(c.url), u)) << c.url;
		if (!c.ok) continue;
		EXPECT_EQ(c.address, PStr(u.server.address)) << c.url;
		EXPECT_EQ(c.login, PStr(u.server.login)) << c.url;
		EXPECT_EQ(c.password, PStr(u.server.password)) << c.url;
		// A URL with no path leaves path null, which the test reads as "".
		EXPECT_EQ(c.path, u.path ? std::string((const char *)u.path, u.pathSize) : std::string()) << c.url;
	}
	std::string longOne = "corvane://" + std::string(40, 'l') + ":" + std::string(40, 'p') + "@" +
		std::string(300, 'h') + "/Files";
	SMyCorvaneURL u;
	// Longer parts are cut to 32, 32 and 255 bytes, not refused.
	ASSERT_TRUE(CMyBookmarks::SplitURL(longOne.data(), (u32)longOne.size(), u));
	EXPECT_EQ(std::string(32, 'l'), PStr(u.server.login));
	EXPECT_EQ(std::string(32, 'p'), PStr(u.server.password));
	EXPECT_EQ(std::string(255, 'h'), PStr(u.server.address));
	// A null text fails even with a nonzero size.
	EXPECT_FALSE(CMyBookmarks::SplitURL(nullptr, 20, u));
}

namespace {

class BookmarkFileTest : public CTestFolderTest {
protected:
	void SetUp() override
	{
		MakeTestFolder("corvane-bookmark-");
		// mFile names Home.cbm in the test folder; TearDown disposes of it before the folder goes.
		mFile = UFileSys::New(mRef, nullptr, SPStr("Home.cbm"), 0, nullptr);
	}
	void TearDown() override
	{
		UFileSys::Dispose(mFile);
		CTestFolderTest::TearDown();
	}
	TFileSysRef mFile = nullptr;
};

}

// Written through a temporary file: exactly 460 bytes, the password not in them; a missing file is the file
// system's error.
TEST_F(BookmarkFileTest, WritesAndReadsTheFile)
{
	// The file is filled with 1000 bytes first, so the exact 460-byte result shows that Write
	// replaces the contents instead of writing over their start.
	ASSERT_TRUE(WriteWinFile(Path("Home.cbm"), Bytes(1000, 0x55)));
	EXPECT_TRUE(CMyBookmarks::Write(mFile, Config("10.0.0.1:5501", "kim", "")));
	Bytes written = ReadWinFile(Path("Home.cbm"));
	EXPECT_EQ(BookmarkBytes("10.0.0.1:5501", "kim", ""), written);
	u32 type = 0, creator = 0;
	// Write gives the file the type and creator that IsBookmarkFile accepts.
	UFileSys::GetTypeAndCreatorCode(mFile, type, creator);
	EXPECT_TRUE(CMyBookmarks::IsBookmarkFile(type, creator));
	EXPECT_FALSE(CMyBookmarks::IsBookmarkFile(kBookmarkFileType, kBookmarkCreator));	// not the numbers
	SMyServerConfig back;
	// Reading back gives the address and the login, and the password stays empty, since none was
	// written.
	CMyBookmarks::Read(mFile, back);
	EXPECT_EQ("10.0.0.1:5501", PStr(back.address));
	EXPECT_EQ("kim", PStr(back.login));
	EXPECT_EQ("", PStr(back.password));

	TFileSysRef gone = UFileSys::New(mRef, nullptr, SPStr("Gone.cbm"), 0, nullptr);
	// The holder disposes of the reference when the test ends, also when Read throws.
	StFileSysRef holder(gone);
	try {
		// Reading a file that does not exist raises an SError of the file system type.
		CMyBookmarks::Read(gone, back);
		ADD_FAILURE() << "a missing file read";
	} catch (const SError &err) {
		EXPECT_EQ(errorType_FileSys, err.type);
	}
}
