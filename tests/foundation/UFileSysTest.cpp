/*
 * Tests UFileSys against a temporary folder: cleaning of names and paths, extension codes, path
 * data built from URLs, time conversion, references from folder paths, from path data and through
 * shortcuts, file I/O, moves, the recycle bin, listings and copying. Path data, as PathData builds
 * it, is a 16-bit level count followed by levels; each level holds two zero bytes, a length byte
 * and the name. TearDown lets the base class remove the folder and then checks that it is gone, so
 * anything a test leaves that keeps the folder alive fails there.
 */
#include <gtest/gtest.h>
#include "TestDialogs.h"
#include "TestFolder.h"
#include "TestLoop.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "Win.h"
#include <shlobj.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The first byte is the count of text bytes that follow it.
std::string PStr(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

std::string PathOf(TFileSysRef inRef)
{
	char path[4096];
	// _GetWinPath's return value is taken as the length of the path it wrote.
	return std::string(path, _GetWinPath(inRef, path, sizeof(path)));
}

Bytes PathData(const std::vector<std::string> &inLevels)
{
	// The level count is stored high byte first.
	Bytes data = {(u8)(inLevels.size() >> 8), (u8)inLevels.size()};
	for (const std::string &level : inLevels) {
		data.push_back(0);
		data.push_back(0);
		data.push_back((u8)level.size());
		data.insert(data.end(), level.begin(), level.end());
	}
	return data;
}

class FileSysTest : public CTestFolderTest {
protected:
	void SetUp() override { MakeTestFolder("corvane-fs-"); }
	void TearDown() override
	{
		CTestFolderTest::TearDown();
		EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(mDir.c_str()));
	}
	void WriteFile(const std::string &inName, const Bytes &inData) const { ASSERT_TRUE(WriteWinFile(Path(inName), inData)); }
	Bytes ReadFile(const std::string &inName) const { return ReadWinFile(Path(inName)); }
	void MakeFolder(const std::string &inName) const { ::CreateDirectoryA(Path(inName).c_str(), nullptr); }
	bool Exists(const std::string &inName) const
	{
		return ::GetFileAttributesA(Path(inName).c_str()) != INVALID_FILE_ATTRIBUTES;
	}
	void MakeShortcut(const std::string &inName, const std::string &inTarget) const
	{
		::CoInitialize(nullptr);
		IShellLinkA *link = nullptr;
		ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
			(void **)&link)));
		link->SetPath(inTarget.c_str());
		IPersistFile *file = nullptr;
		link->QueryInterface(IID_IPersistFile, (void **)&file);
		WCHAR wide[MAX_PATH];
		::MultiByteToWideChar(CP_ACP, 0, Path(inName).c_str(), -1, wide, MAX_PATH);
		EXPECT_TRUE(SUCCEEDED(file->Save(wide, TRUE)));
		file->Release();
		link->Release();
		::CoUninitialize();
	}
	TFileSysRef NewRef(const std::string &inName) const { return UFileSys::New(mRef, nullptr, SPStr(inName), 0, nullptr); }
};

struct SNameCase {
	std::string in;
	std::string out;
};

TEST(UFileSysNames, ValidateFileName)
{
	// Each replaced character becomes '-' and, in these cases, the length stays the same. A
	// leading dot, trailing dots and blanks, path and wildcard characters, control bytes and the
	// listed high bytes are replaced. A reserved device name loses its first letter whether or not
	// an extension follows, while CONSOLE and COM are not device names and stay as they are.
	const SNameCase cases[] = {
		{"", ""},
		{"plain.txt", "plain.txt"},
		{". . .", "-----"},
		{".hidden", "-hidden"},
		{"a/b\\c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
		{std::string("x\x01\x1Fy"), "x--y"},
		{"\x81\x8D\x8E\x8F\x90\x9D\x9E", "-------"},
		{"caf\x8E\xE9\xFF", "caf-\xE9\xFF"},
		{"trail. ", "trail--"},
		{"CON", "-ON"},
		{"nul.txt", "-ul.txt"},
		{"COM1", "-OM1"},
		{"lpt9.doc", "-pt9.doc"},
		{"CONSOLE", "CONSOLE"},
		{"COM", "COM"},
		{"..", "--"},
	};
	for (const SNameCase &c : cases) {
		std::string name = c.in;
		u32 n = UFileSys::ValidateFileName(&name[0], (u32)name.size(), 0);
		EXPECT_EQ(c.out, name.substr(0, n)) << c.in;
	}
	std::string longName(300, 'a');
	// A name longer than 255 characters is cut to 255.
	EXPECT_EQ(255u, UFileSys::ValidateFileName(&longName[0], 300, 0));
}

TEST(UFileSysNames, ExtensionMap)
{
	// Case does not matter in the extension (READ.TXT), only the last extension counts (a.tar.gz),
	// and unknown or missing extensions fall back to BINA and dosa.
	struct SCase { const char *name; const char *type; const char *creator; } cases[] = {
		{"READ.TXT", "TEXT", "ttxt"}, {"a.tar.gz", "BINA", "dosa"}, {"x.jpeg", "BINA", "dosa"},
		{"x.jpg", "JPEG", "GKON"}, {"noext", "BINA", "dosa"}, {"x.", "BINA", "dosa"}, {"k.cbm", "CRbm", "CRVC"},
		{"m.c", "TEXT", "CRSD"}, {"z.ZIP", "ZIP ", "ZIP "}};
	for (const SCase &c : cases) {
		u32 type, creator;
		UFileSys::GetExtensionCodes(c.name, (u32)std::strlen(c.name), type, creator);
		EXPECT_EQ(0, std::memcmp(&type, c.type, 4)) << c.name;
		EXPECT_EQ(0, std::memcmp(&creator, c.creator, 4)) << c.name;
	}
}

TEST(UFileSysPathData, ConvertUrlToPathData)
{
	u8 out[64];
	// The '..' level is dropped rather than climbing, and a leading slash adds no level, while a
	// doubled slash inside gives an empty level.
	const char *url = "/files/../x";
	u32 n = UFileSys::ConvertUrlToPathData(url, (u32)std::strlen(url), out, sizeof(out));
	EXPECT_EQ(PathData({"files", "x"}), Bytes(out, out + n));
	const char *twoSlashes = "a//b";
	n = UFileSys::ConvertUrlToPathData(twoSlashes, 4, out, sizeof(out));
	EXPECT_EQ(PathData({"a", "", "b"}), Bytes(out, out + n));
	// Five bytes cannot hold even the first level, so the result is 0, and a null URL also gives
	// 0. With 11 bytes, the 2-byte count, a 3-byte level head and "abcdef" fit exactly, and "gh"
	// is left out.
	EXPECT_EQ(0u, UFileSys::ConvertUrlToPathData(url, (u32)std::strlen(url), out, 5));
	EXPECT_EQ(0u, UFileSys::ConvertUrlToPathData(nullptr, 3, out, sizeof(out)));
	n = UFileSys::ConvertUrlToPathData("abcdef/gh", 9, out, 11);	// room for the first level only
	EXPECT_EQ(PathData({"abcdef"}), Bytes(out, out + n));
}

TEST(UFileSysPathData, ReadersStayInsideTheData)
{
	Bytes data = PathData({"one", "two"});
	char name[16];
	u32 word = 9;
	// The target name is the last level, and the word output is set to 0. Data cut short by one
	// byte, or to 5 bytes, gives 0 instead of reading past its end.
	EXPECT_EQ(3u, UFileSys::GetPathTargetName(data.data(), (u32)data.size(), name, sizeof(name), &word, nullptr));
	EXPECT_EQ("two", std::string(name, 3));
	EXPECT_EQ(0u, word);
	EXPECT_EQ(0u, UFileSys::GetPathTargetName(data.data(), (u32)data.size() - 1, name, sizeof(name), nullptr, nullptr));
	EXPECT_EQ(0u, UFileSys::GetPathTargetName(data.data(), 5, name, sizeof(name), nullptr, nullptr));
	// Passed 1, only the first level is measured: 2 + 3 + 3 = 8. Passed 99, measuring stops at the
	// real end of the data, 14 bytes.
	EXPECT_EQ(8u, UFileSys::GetPathSize(data.data(), 1));
	EXPECT_EQ((u32)data.size(), UFileSys::GetPathSize(data.data(), 99));

	Bytes bad = PathData({"a:b", "."});
	// Each level is rewritten in place by the name rule ("a:b" becomes "a-b", "." becomes "-"),
	// and the data's size is returned.
	EXPECT_EQ((u32)bad.size(), UFileSys::ValidateFilePath(bad.data(), (u32)bad.size()));
	EXPECT_EQ(PathData({"a-b", "-"}), bad);
	Bytes cut = PathData({"a:b"});
	cut.pop_back();
	UFileSys::ValidateFilePath(cut.data(), (u32)cut.size());
	EXPECT_EQ('a', cut[5]);
	EXPECT_EQ(':', cut[6]);	// malformed data is left alone
	Bytes big(2049, 0);
	EXPECT_ERROR(UFileSys::ValidateFilePath(big.data(), 2049), 1, 11);

	u8 built[64];
	// AppendToPath builds the same layout one level at a time, starting from an empty buffer of
	// length 0.
	u32 n = UFileSys::AppendToPath(built, 0, "one", 3, 0);
	n = UFileSys::AppendToPath(built, n, "two", 3, 0);
	EXPECT_EQ(data, Bytes(built, built + n));
}

TEST(UFileSysTime, FileTimeUsesTheDateStampRule)
{
	// January 1 at 00:00 is one day in, as everywhere else in the system.
	SYSTEMTIME st = {2024, 2, 4, 29, 12, 0, 0, 250};
	FILETIME ft;
	ASSERT_TRUE(::SystemTimeToFileTime(&st, &ft));
	SDateTimeStamp stamp;
	_FileTimeToStamp((u64)ft.dwHighDateTime << 32 | ft.dwLowDateTime, stamp);
	EXPECT_EQ(2024, stamp.year);
	EXPECT_EQ(250, stamp.msecs);
	// 60 days: 31 in January and 28 before the 29th, plus the one-day offset; 43200 is twelve
	// hours.
	EXPECT_EQ(60u * 86400 + 43200, stamp.seconds);
	st = {2024, 1, 1, 1, 0, 0, 0, 0};
	::SystemTimeToFileTime(&st, &ft);
	_FileTimeToStamp((u64)ft.dwHighDateTime << 32 | ft.dwLowDateTime, stamp);
	EXPECT_EQ(86400u, stamp.seconds);
	// An all-ones file time gives year 1997 and 0 seconds.
	_FileTimeToStamp(~0ull, stamp);
	EXPECT_EQ(1997, stamp.year);
	EXPECT_EQ(0u, stamp.seconds);
}

TEST_F(FileSysTest, NewFromFolderPathJoinsAndChecks)
{
	MakeFolder("sub");
	MakeFolder("sub\\deep");
	WriteFile("sub\\deep\\f.txt", {1});
	u16 type = 99;
	// '\r' separates the levels of the folder path, and a leading or trailing one adds no level. A
	// '\\' inside a name is replaced by '-' rather than splitting it, as the renamed case shows.
	StFileSysRef ref(UFileSys::New(mRef, SPStr("\rsub\rdeep\r"), SPStr("f.txt"), 0, &type));
	EXPECT_EQ(Path("sub\\deep\\f.txt"), PathOf(ref.mRef));
	EXPECT_EQ(kFSItem_File, type);
	StFileSysRef missing(UFileSys::New(mRef, SPStr("sub"), SPStr("none"), 0, &type));
	EXPECT_EQ(kFSItem_Missing, type);
	StFileSysRef noParent(UFileSys::New(mRef, SPStr("nowhere"), SPStr("none"), 0, &type));
	EXPECT_EQ(kFSItem_MissingNoParent, type);
	StFileSysRef renamed(UFileSys::New(mRef, SPStr("a\\b"), SPStr(".x\\y"), 0, nullptr));
	EXPECT_EQ(Path("a-b\\-x-y"), PathOf(renamed.mRef));

	// The bare flag values are checked only by their outcomes. 0x212 gives null for a missing item
	// but a reference for an existing folder, and 0x2A0 raises for a missing item and for a folder
	// alike. kFSFailIfExists and kFSNullIfExists differ in raising or returning null.
	EXPECT_EQ(nullptr, UFileSys::New(mRef, nullptr, SPStr("sub\\deep\\f.txt"), 0x212, nullptr));
	EXPECT_ERROR(UFileSys::New(mRef, SPStr("sub\rdeep"), SPStr("f.txt"), 0x300, nullptr), 4, 125);
	EXPECT_ERROR(UFileSys::New(mRef, nullptr, SPStr("gone"), 0x2A0, nullptr), 4, 103);
	EXPECT_ERROR(UFileSys::New(mRef, nullptr, SPStr("sub"), 0x2A0, nullptr), 4, 124);
	EXPECT_ERROR(UFileSys::New(mRef, nullptr, SPStr("sub"), kFSFailIfExists, nullptr), 4, 115);
	EXPECT_EQ(nullptr, UFileSys::New(mRef, nullptr, SPStr("sub"), kFSNullIfExists, nullptr));
	StFileSysRef folder(UFileSys::New(mRef, nullptr, SPStr("sub"), 0x212, &type));
	EXPECT_NE(nullptr, folder.mRef);
	EXPECT_EQ(kFSItem_Folder, type);
}

TEST_F(FileSysTest, NewFromPathDataSkipsDotsAndNamesTheLastLevel)
{
	MakeFolder("top");
	// '..' adds no level, and with no separate name the last level becomes the item, so {top, ..,
	// item} names top\\item.
	Bytes data = PathData({"top", "..", "item"});
	StFileSysRef ref(UFileSys::New(mRef, data.data(), (u32)data.size(), nullptr, 0, nullptr));
	EXPECT_EQ(Path("top\\item"), PathOf(ref.mRef));
	Bytes one = PathData({"solo"});
	StFileSysRef solo(UFileSys::New(mRef, one.data(), (u32)one.size(), nullptr, 0, nullptr));
	EXPECT_EQ(Path("solo"), PathOf(solo.mRef));
	Bytes withName = PathData({"top"});
	StFileSysRef named(UFileSys::New(mRef, withName.data(), (u32)withName.size(), SPStr("n"), 0, nullptr));
	EXPECT_EQ(Path("top\\n"), PathOf(named.mRef));
	// After the empty level, 'x' is left out, but the last level still names the item.
	Bytes gap = PathData({"top", "", "x", "y"});
	StFileSysRef stopped(UFileSys::New(mRef, gap.data(), (u32)gap.size(), nullptr, 0, nullptr));
	EXPECT_EQ(Path("top\\y"), PathOf(stopped.mRef));	// conversion stops at the empty level
	Bytes missing = PathData({"nothere", "x"});
	u16 type = 9;
	// kFSNullIfMissing gives null when a parent level is missing and sets the type to 0; without
	// it, the same data raises.
	EXPECT_EQ(nullptr, UFileSys::New(mRef, missing.data(), (u32)missing.size(), nullptr, kFSNullIfMissing, &type));
	EXPECT_EQ(0, type);
	EXPECT_ERROR(UFileSys::New(mRef, missing.data(), (u32)missing.size(), nullptr, 0, nullptr), 4, 104);
}

TEST_F(FileSysTest, HostileServerNamesStayInTheirFolder)
{
	MakeFolder("dl");
	StFileSysRef dl(UFileSys::New(mRef, nullptr, SPStr("dl"), 0, nullptr));
	// Each of these names raises rather than being cleaned, whether it comes as a single level of
	// path data or as a plain name.
	const char *raising[] = {"..", "a/b", "b:", "x\\y", "/", "..\\..\\evil", "end."};
	for (const char *name : raising) {
		Bytes data = PathData({name});
		EXPECT_ERROR(UFileSys::New(dl.mRef, data.data(), (u32)data.size(), nullptr, 0, nullptr), 4, 119);
		EXPECT_ERROR(UFileSys::New(dl.mRef, nullptr, 0, SPStr(name), 0, nullptr), 4, 119);
	}
	struct SCase { const char *name; const char *path; } safe[] = {
		{"CON", "dl\\-ON"}, {"nul.txt", "dl\\-ul.txt"}, {"a*b?c", "dl\\a-b-c"}, {".profile", "dl\\-profile"}};
	for (const SCase &c : safe) {
		Bytes data = PathData({c.name});
		StFileSysRef ref(UFileSys::New(dl.mRef, data.data(), (u32)data.size(), nullptr, 0, nullptr));
		EXPECT_EQ(Path(c.path), PathOf(ref.mRef)) << c.name;
	}
	// Levels that would climb out or name another drive add nothing or are made safe.
	MakeFolder("dl\\C-");
	MakeFolder("dl\\a-b");
	Bytes levels = PathData({"..", "...", ".", "C:", "f"});
	StFileSysRef climbed(UFileSys::New(dl.mRef, levels.data(), (u32)levels.size(), nullptr, 0, nullptr));
	EXPECT_EQ(Path("dl\\C-\\f"), PathOf(climbed.mRef));
	Bytes slash = PathData({"a/b", "f"});
	StFileSysRef slashed(UFileSys::New(dl.mRef, slash.data(), (u32)slash.size(), nullptr, 0, nullptr));
	EXPECT_EQ(Path("dl\\a-b\\f"), PathOf(slashed.mRef));
}

// Windows reads the superscripts one to three as port digits, so these open a port as COM1 and LPT1 do.
TEST_F(FileSysTest, DeviceNamesAreMadeSafeEverywhere)
{
	// A blank before the extension does not stop the match. The last three names are not device
	// names and are kept as they are.
	const SNameCase cases[] = {
		{"COM\xB9", "-OM\xB9"}, {"lpt\xB2.txt", "-pt\xB2.txt"}, {"COM\xB3.log", "-OM\xB3.log"},
		{"LPT\xB9.log", "-PT\xB9.log"}, {"COM1", "-OM1"}, {"lpt9.doc", "-pt9.doc"}, {"COM\xB2 .x", "-OM\xB2 .x"},
		{"COM\xBC", "COM\xBC"}, {"COM\xB9\xB9", "COM\xB9\xB9"}, {"LPT", "LPT"}};
	MakeFolder("dl");
	StFileSysRef dl(UFileSys::New(mRef, nullptr, SPStr("dl"), 0, nullptr));
	for (const SNameCase &c : cases) {
		std::string name = c.in;
		u32 n = UFileSys::ValidateFileName(&name[0], (u32)name.size(), 0);
		EXPECT_EQ(c.out, name.substr(0, n)) << c.in;

		Bytes data = PathData({"keep", c.in});
		UFileSys::ValidateFilePath(data.data(), (u32)data.size());
		EXPECT_EQ(PathData({"keep", c.out}), data) << c.in;

		Bytes item = PathData({c.in});
		StFileSysRef named(UFileSys::New(dl.mRef, item.data(), (u32)item.size(), nullptr, 0, nullptr));
		EXPECT_EQ(Path("dl\\" + c.out), PathOf(named.mRef)) << c.in;

		if (std::any_of(c.out.begin(), c.out.end(), [](char ch) { return (u8)ch > 0x7F; }))
			continue;	// the test prefix cannot hold such a folder; levels share the name's rule
		MakeFolder("dl\\" + c.out);
		Bytes level = PathData({c.in, "f"});
		StFileSysRef inside(UFileSys::New(dl.mRef, level.data(), (u32)level.size(), nullptr, 0, nullptr));
		EXPECT_EQ(Path("dl\\" + c.out + "\\f"), PathOf(inside.mRef)) << c.in;
	}
}

TEST_F(FileSysTest, ShortcutsResolveButNotInServerPaths)
{
	MakeFolder("target");
	WriteFile("target\\in.txt", {7});
	MakeShortcut("tolink.lnk", Path("target"));
	MakeShortcut("chain.lnk", Path("tolink.lnk"));
	u16 type = 0;
	// With 0x200, a chain of two shortcuts is followed to the folder it ends in. Without flags,
	// the reference stays on the shortcut and the type says it links to a folder. A folder level
	// named 'tolink' resolves through tolink.lnk.
	StFileSysRef direct(UFileSys::New(mRef, nullptr, SPStr("chain.lnk"), 0x200, &type));
	EXPECT_EQ(Path("target"), PathOf(direct.mRef));
	EXPECT_EQ(kFSItem_Folder, type);
	StFileSysRef typed(UFileSys::New(mRef, nullptr, SPStr("tolink.lnk"), 0, &type));
	EXPECT_EQ(kFSItem_LinkToFolder, type);
	StFileSysRef through(UFileSys::New(mRef, SPStr("tolink"), SPStr("in.txt"), 0x2A0, &type));
	EXPECT_EQ(Path("target\\in.txt"), PathOf(through.mRef));
	EXPECT_EQ(kFSItem_File, type);

	// In path data, shortcuts are not followed: a level through one is missing, and the shortcut
	// itself is an ordinary file even with 0x200.
	Bytes data = PathData({"tolink.lnk", "in.txt"});
	EXPECT_EQ(nullptr, UFileSys::New(mRef, data.data(), (u32)data.size(), nullptr, kFSNullIfMissing, nullptr));
	Bytes link = PathData({"tolink.lnk"});
	StFileSysRef plain(UFileSys::New(mRef, link.data(), (u32)link.size(), nullptr, 0x200, &type));
	EXPECT_EQ(Path("tolink.lnk"), PathOf(plain.mRef));
	EXPECT_EQ(kFSItem_File, type);

	// A shortcut whose target is gone is broken, whatever the shell remembers of it.
	WriteFile("doomed.txt", {1});
	MakeShortcut("broken.lnk", Path("doomed.txt"));
	::DeleteFileA(Path("doomed.txt").c_str());
	StFileSysRef broken(UFileSys::New(mRef, nullptr, SPStr("broken.lnk"), 0, &type));
	EXPECT_EQ(kFSItem_BrokenLink, type);
	// With 0x200 a broken shortcut raises; with 0x202 it gives null.
	EXPECT_ERROR(UFileSys::New(mRef, nullptr, SPStr("broken.lnk"), 0x200, nullptr), 4, 128);
	EXPECT_EQ(nullptr, UFileSys::New(mRef, nullptr, SPStr("broken.lnk"), 0x202, nullptr));
}

TEST_F(FileSysTest, ReferencesAndNames)
{
	StFileSysRef a(NewRef("Name.txt"));
	StFileSysRef b(UFileSys::Clone(a.mRef));
	EXPECT_TRUE(UFileSys::Equals(a.mRef, b.mRef));
	StFileSysRef c(NewRef("name.txt"));
	// Name.txt and name.txt are not equal here, although Windows would open the same file for
	// both.
	EXPECT_FALSE(UFileSys::Equals(a.mRef, c.mRef));
	u8 name[256];
	u32 script = 5;
	UFileSys::GetName(a.mRef, name, &script);
	EXPECT_EQ("Name.txt", PStr(name));
	EXPECT_EQ(0u, script);
	// A path with no backslash is taken whole as the name.
	StFileSysRef bare(_FSNewRefFromWinPath("whole", 5));
	UFileSys::GetName(bare.mRef, name, nullptr);
	EXPECT_EQ("whole", PStr(name));
	UFileSys::SetRefName(b.mRef, SPStr("other"));
	EXPECT_EQ(Path("other"), PathOf(b.mRef));
	EXPECT_ERROR(UFileSys::SetRefName(b.mRef, SPStr("")), 1, 2);
	EXPECT_ERROR(UFileSys::Equals(a.mRef, nullptr), 1, 2);
	EXPECT_ERROR(UFileSys::NewTemp(mRef), 1, 4);
	EXPECT_ERROR(UFileSys::SwapData(a.mRef, b.mRef), 1, 4);
	EXPECT_FALSE(UFileSys::Exists(nullptr, nullptr));
}

TEST_F(FileSysTest, FileIO)
{
	StFileSysRef ref(NewRef("io.bin"));
	UFileSys::CreateFile(ref.mRef, 0, 0);
	EXPECT_ERROR(UFileSys::CreateFile(ref.mRef, 0, 0), 4, 115);
	// Reading before Open raises, and so does a second Open of a reference that is already open.
	EXPECT_ERROR(UFileSys::Read(ref.mRef, 0, nullptr, 0), 1, 3);
	UFileSys::Open(ref.mRef, kFSPerm_ReadWrite);
	EXPECT_ERROR(UFileSys::Open(ref.mRef, kFSPerm_Read), 1, 3);
	// Writing 5 bytes at offset 3 makes the file 8 bytes long, so a 16-byte read returns 8.
	EXPECT_EQ(5u, UFileSys::Write(ref.mRef, 3, "hello", 5));
	u8 buffer[16];
	EXPECT_EQ(8u, UFileSys::Read(ref.mRef, 0, buffer, sizeof(buffer)));
	EXPECT_EQ(0, std::memcmp(buffer + 3, "hello", 5));
	// A file that is open cannot be deleted.
	EXPECT_ERROR(UFileSys::DeleteFile(ref.mRef), 4, 116);
	u32 count = 100;
	// The requested count is cut to what the file holds past the offset: 100 from offset 6 gives
	// 2. At the end of the file the result is null and the count is set to 0.
	StHdl tail(UFileSys::ReadToHdl(ref.mRef, 6, count));
	EXPECT_EQ(2u, count);
	EXPECT_EQ(2u, UMemory::GetSize(tail));
	count = 4;
	EXPECT_EQ(nullptr, UFileSys::ReadToHdl(ref.mRef, 8, count));
	EXPECT_EQ(0u, count);
	// SetSize needs the file open, while GetSize works on a closed file too.
	UFileSys::SetSize(ref.mRef, 4);
	UFileSys::Close(ref.mRef);
	EXPECT_EQ(4u, UFileSys::GetSize(ref.mRef));
	EXPECT_ERROR(UFileSys::SetSize(ref.mRef, 1), 1, 3);

	StFileSysRef exclusive(NewRef("io.bin"));
	// kFSPerm_DenyWrite on the first open refuses a second open for writing but still allows one
	// for reading.
	UFileSys::Open(ref.mRef, kFSPerm_ReadWrite | kFSPerm_DenyWrite);
	EXPECT_ERROR(UFileSys::Open(exclusive.mRef, kFSPerm_Write), 4, 116);
	UFileSys::Open(exclusive.mRef, kFSPerm_Read);
	UFileSys::Close(exclusive.mRef);
	UFileSys::Close(ref.mRef);

	StFileSysRef made(NewRef("made.bin"));
	// kFSOpenExisting raises for a missing file; kFSOpenAlways creates it.
	EXPECT_ERROR(UFileSys::CreateFileAndOpen(made.mRef, 0, 0, kFSOpenExisting, kFSPerm_ReadWrite), 4, 103);
	UFileSys::CreateFileAndOpen(made.mRef, 0, 0, kFSOpenAlways, kFSPerm_ReadWrite);
	UFileSys::Close(made.mRef);
	UFileSys::DeleteFile(made.mRef);
	UFileSys::DeleteFile(made.mRef);	// a missing file is no error
	EXPECT_FALSE(Exists("made.bin"));
}

TEST_F(FileSysTest, FoldersMovesAndTrash)
{
	StFileSysRef folder(NewRef("f"));
	UFileSys::CreateFolder(folder.mRef);
	bool isFolder = false;
	EXPECT_TRUE(UFileSys::Exists(folder.mRef, &isFolder));
	EXPECT_TRUE(isFolder);
	WriteFile("item", {1, 2});
	StFileSysRef item(NewRef("item"));
	// Move, SetName and MoveAndRename update the reference to the item's new place, and a SetName
	// that fails leaves it where it was.
	UFileSys::Move(item.mRef, folder.mRef);
	EXPECT_EQ(Path("f\\item"), PathOf(item.mRef));
	UFileSys::SetName(item.mRef, SPStr("renamed"));
	EXPECT_TRUE(Exists("f\\renamed"));
	StFileSysRef dest(NewRef("moved"));
	UFileSys::MoveAndRename(item.mRef, dest.mRef, nullptr);
	EXPECT_TRUE(Exists("moved"));
	StFileSysRef clash(NewRef("clash"));
	WriteFile("clash", {});
	EXPECT_ERROR(UFileSys::SetName(item.mRef, SPStr("clash")), 4, 115);
	EXPECT_EQ(Path("moved"), PathOf(item.mRef));

	// The shell never expands a wildcard in the name it is handed.
	WriteFile("f\\keep1", {});
	StFileSysRef wild(UFileSys::New(mRef, SPStr("f"), SPStr("*"), 0, nullptr));
	UFileSys::DeleteFolderContents(wild.mRef);
	UFileSys::MoveToTrash(wild.mRef);
	EXPECT_TRUE(Exists("f\\keep1"));
	// DeleteFolderContents removes the folder as well as what it holds, and calling it again on
	// the missing folder does not raise.
	UFileSys::DeleteFolderContents(folder.mRef);
	EXPECT_FALSE(Exists("f"));
	UFileSys::DeleteFolderContents(folder.mRef);
	UFileSys::MoveToTrash(item.mRef);
	EXPECT_FALSE(Exists("moved"));
}

// What the recycle bin cannot take (here a file another handle holds) is never reported as moved: the shell asks
// whether to delete it for good instead, and a No, or a deletion that fails too, raises with the file left in place.
TEST_F(FileSysTest, MoveToTrashRaisesWhenTheItemStays)
{
	WriteFile("held.txt", {1, 2, 3});
	StFileSysRef held(NewRef("held.txt"));
	// The file is opened with no sharing, so it cannot be moved or deleted while this handle is
	// held.
	HANDLE h = ::CreateFileA(Path("held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
	ASSERT_NE(INVALID_HANDLE_VALUE, h);
	for (WPARAM answer : {IDNO, IDYES}) {
		std::atomic<bool> asked{false};
		// A second thread plays the user: it waits for the dialog the move opens, answers No and
		// then Yes, and records that it was asked.
		std::thread user([&] {
			if (HWND dialog = WaitForOwnDialog(kTestPatience)) {
				asked = true;
				::PostMessageA(dialog, WM_COMMAND, answer, 0);
			}
		});
		bool raised = false;
		try {
			UFileSys::MoveToTrash(held.mRef);
		} catch (const SError &e) {
			raised = true;
			EXPECT_EQ(errorType_FileSys, e.type) << answer;
		}
		user.join();
		EXPECT_TRUE(asked) << answer;
		EXPECT_TRUE(raised) << answer;
		EXPECT_TRUE(Exists("held.txt")) << answer;
	}
	::CloseHandle(h);
	// Let go, it goes to the bin without a question.
	UFileSys::MoveToTrash(held.mRef);
	EXPECT_FALSE(Exists("held.txt"));
	// No dialog is left open after the final move.
	EXPECT_EQ(nullptr, FindOwnDialog());
}

TEST_F(FileSysTest, ListingAndDates)
{
	StFileSysRef empty(NewRef("empty"));
	UFileSys::CreateFolder(empty.mRef);
	// An empty folder lists as null rather than as a handle with a zero count, and GetListNext on
	// a null listing returns false.
	EXPECT_EQ(nullptr, UFileSys::GetListing(empty.mRef, 0));
	u32 cursor = 0;
	EXPECT_FALSE(UFileSys::GetListNext(nullptr, cursor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

	MakeFolder("list");
	std::string longName(180, 'n');	// the whole path must stay under 260
	WriteFile("list\\" + longName, {1, 2, 3});
	MakeFolder("list\\sub");
	WriteFile("list\\sub\\a", {});
	WriteFile("list\\sub\\b", {});
	WriteFile("list\\gone.txt", {});
	MakeShortcut("list\\dead.lnk", Path("list\\gone.txt"));
	::DeleteFileA(Path("list\\gone.txt").c_str());
	StFileSysRef list(NewRef("list"));
	StHdl listing(UFileSys::GetListing(list.mRef, 0));
	ASSERT_NE(nullptr, (THdl)listing);
	u32 count;
	UMemory::Read(listing, 0, &count, 4);
	// The listing starts with a 4-byte entry count. The size of the 'sub' entry counts its 2
	// items.
	EXPECT_EQ(3u, count);
	u8 name[256];
	u32 type, creator, size, flags;
	SDateTimeStamp created, modified;
	int seen = 0;
	SYSTEMTIME now;
	::GetSystemTime(&now);
	while (UFileSys::GetListNext(listing, cursor, name, &type, &creator, &size, &created, &modified, &flags)) {
		std::string n = PStr(name);
		if (n == longName) {
			EXPECT_EQ(3u, size);
			EXPECT_EQ(0, std::memcmp(&type, "BINA", 4));
			EXPECT_EQ(now.wYear, modified.year);
			EXPECT_LE(cursor, UMemory::GetSize(listing));
		} else if (n == "sub") {
			EXPECT_EQ(0, std::memcmp(&type, "fldr", 4));
			EXPECT_EQ(2u, size);
		} else if (n == "dead.lnk") {
			EXPECT_EQ(0, std::memcmp(&type, "alis", 4));
			EXPECT_EQ(0u, size);
		}
		EXPECT_EQ(0u, flags);
		seen++;
	}
	EXPECT_EQ(3, seen);
	// Each entry takes 37 bytes plus its name, rounded up to a multiple of 4: 220 for the 180-byte
	// name, 40 for "sub" and 48 for "dead.lnk".
	EXPECT_EQ(4u + 220 + 40 + 48, UMemory::GetSize(listing));

	// An entry with a 255-byte name takes 292 bytes.
	StHdl built(UMemory::NewHandleClear(4 + 292 + 40));
	// Two entries: the first has name length 255 at byte 36 of its entry, the second carries the
	// name "end".
	u8 entries[4 + 292 + 40] = {2};
	entries[4 + 36] = 255;
	entries[4 + 292 + 36] = 3;
	std::memcpy(entries + 4 + 292 + 37, "end", 3);
	UMemory::Set(built, entries, sizeof(entries));
	cursor = 0;
	EXPECT_TRUE(UFileSys::GetListNext(built, cursor, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
	EXPECT_EQ(4u + 292, cursor);
	EXPECT_TRUE(UFileSys::GetListNext(built, cursor, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
	EXPECT_EQ("end", PStr(name));
	EXPECT_FALSE(UFileSys::GetListNext(built, cursor, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

	// Cut tails: without a length byte the name is empty, a name running past the end is cut, and the cursor
	// stops at the end of the handle.
	struct STailCase { u32 left; u32 name; } tails[] = {{36, 0}, {37, 0}, {39, 2}, {40, 3}};
	for (const STailCase &t : tails) {
		Bytes bytes = {1, 0, 0, 0};
		Bytes first(40, 0);
		first[36] = 2;
		first[37] = 'a';
		first[38] = 'b';
		bytes.insert(bytes.end(), first.begin(), first.end());
		Bytes tail(t.left, 'z');
		std::memcpy(tail.data(), "TAIL", 4);
		if (t.left > 36) tail[36] = 200;
		bytes.insert(bytes.end(), tail.begin(), tail.end());
		StHdl cut(UMemory::NewHandle(bytes.data(), (u32)bytes.size()));
		cursor = 0;
		ASSERT_TRUE(UFileSys::GetListNext(cut, cursor, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
		EXPECT_EQ("ab", PStr(name));
		EXPECT_EQ(44u, cursor);
		// 99 is put in the length byte, so a call that wrote no length would show up.
		name[0] = 99;
		ASSERT_TRUE(UFileSys::GetListNext(cut, cursor, name, &type, nullptr, nullptr, nullptr, nullptr, nullptr));
		EXPECT_EQ(std::string(t.name, 'z'), PStr(name)) << t.left;
		EXPECT_EQ(0, std::memcmp(&type, "TAIL", 4));
		EXPECT_EQ((u32)bytes.size(), cursor) << t.left;
		EXPECT_FALSE(UFileSys::GetListNext(cut, cursor, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
	}

	StFileSysRef file(UFileSys::New(mRef, SPStr("list\rsub"), SPStr("a"), 0, nullptr));
	SDateTimeStamp stamp;
	UFileSys::GetDateStamp(file.mRef, &stamp, nullptr);
	SDateTimeStamp mine;
	SCalendarDate today = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, 0, 0};
	_CalendarToStamp(today, 0, mine);
	// The unsigned difference plus 5 stays within 120 only when the file's stamp lies between 115
	// seconds before and 5 seconds after the current time.
	EXPECT_LE(mine.seconds - stamp.seconds + 5, 120u);	// the file's real day and time
	StFileSysRef none(NewRef("none"));
	EXPECT_ERROR(UFileSys::GetDateStamp(none.mRef, &stamp, nullptr), 4, 102);
}

TEST_F(FileSysTest, CopyReplacesTheWholeDestination)
{
	WriteFile("src", {1, 2, 3});
	WriteFile("dst", Bytes(10, 9));
	WriteFile("empty", {});
	StFileSysRef src(NewRef("src")), dst(NewRef("dst")), empty(NewRef("empty")), fresh(NewRef("fresh"));
	// Copy replaces all 10 bytes of dst with src's 3, and an empty source still creates an empty
	// destination. A missing source or a null destination returns false instead of raising.
	EXPECT_TRUE(UFileSys::Copy(src.mRef, dst.mRef, 0, 0));
	EXPECT_EQ(Bytes({1, 2, 3}), ReadFile("dst"));
	EXPECT_TRUE(UFileSys::Copy(empty.mRef, fresh.mRef, 0, 0));
	EXPECT_TRUE(Exists("fresh"));
	EXPECT_TRUE(ReadFile("fresh").empty());
	StFileSysRef missing(NewRef("missing"));
	EXPECT_FALSE(UFileSys::Copy(missing.mRef, dst.mRef, 0, 0));
	EXPECT_FALSE(UFileSys::Copy(src.mRef, nullptr, 0, 0));
}

}
