/*
 * Tests the client's self-update: which pages may start it and how often, the boxes it asks, and
 * how the archive in the data file is checked, unpacked beside the program and launched.
 * CUpdateApp stands in for the application, answering update boxes from a queue and counting quit
 * messages instead of quitting. Each test builds an archive with the archive helpers, wraps it as
 * the 'carc' item of a one-item memory data file through UseArchive, and calls DoUpdateVersion or
 * RunUpdateArchive. Clean removes the unpack folder before and after each test, so file checks see
 * only that test's output.
 */
#include "../AppTest.h"
#include "ArchiveTest.h"
#include "BannerTest.h"
#include "CMyBannerPage.h"
#include "CTransferPeer.h"
#include "TestLoop.h"
#include "TestRez.h"
#include "UApplication.h"
#include "UFileSys.h"
#include "URez.h"
#include <deque>
#include <functional>
#include <fstream>
#include <sstream>
#include <windows.h>

namespace {

// The folder the test archives unpack into beside the program; Clean deletes it, so each test
// starts and ends without it.
const char *const kUpdateFolder = "Update Test";

class CUpdateApp : public CTestApp {
public:
	struct SAsked {
		std::string text, button1, button2;
	};
	std::vector<SAsked> asked;
	std::deque<u16> answers;
	u32 quits = 0;
	u16 AskUpdateBox(const u8 *inText, const u8 *inButton1, const u8 *inButton2) override
	{
		asked.push_back({PText(inText), PText(inButton1), PText(inButton2)});
		// An empty queue answers 2, the second button (Cancel in every box these tests check), so
		// an unscripted box never starts a download or opens a page.
		u16 answer = answers.empty() ? 2 : answers.front();
		if (!answers.empty()) answers.pop_front();
		return answer;
	}

protected:
	void HandleMessage(void *inObject, u32 inMsg, const void *inData, u32 inDataSize) override
	{
		// Counted rather than passed on, so the quit request that follows a launch leaves the test
		// app running and can be checked.
		if (inMsg == msg_Quit) quits++;
		else CTestApp::HandleMessage(inObject, inMsg, inData, inDataSize);
	}
};

void Put32(std::vector<u8> &ioOut, u32 inValue)
{
	// Big-endian, high byte first: 0x00000020 gives the bytes 00 00 00 20.
	for (int shift = 24; shift >= 0; shift -= 8) ioOut.push_back((u8)(inValue >> shift));
}

// A data file of one item, written out from the resource file's tables.
std::vector<u8> OneItemRez(u32 inType, u32 inID, const TBytes &inData)
{
	std::vector<u8> file = {'K', 'L', 'R', 'Z', 0, 1};
	file.resize(24, 0);
	std::vector<u8> map;
	// The header is 24 bytes and two size words follow, so the data starts at 32 and the map right
	// after it: for 3 bytes of data this word is 35 and the map's last word is 32.
	Put32(map, 32 + (u32)inData.size());
	Put32(map, 1);
	Put32(map, inType);
	Put32(map, 1);
	Put32(map, inID);
	Put32(map, 0);
	Put32(map, (u32)inData.size());
	Put32(map, 32);
	Put32(file, (u32)map.size());
	Put32(file, (u32)inData.size());
	file.insert(file.end(), inData.begin(), inData.end());
	file.insert(file.end(), map.begin(), map.end());
	return file;
}

std::string ReadWinFile(const std::string &inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

bool WinFileExists(const std::string &inPath) { return ::GetFileAttributesA(inPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A file item whose flattened stream begins with another magic than "FILP", raw or zlib.
SArchiveItem BadMagicFile(const std::vector<std::string> &inPath, bool inZlib)
{
	SArchiveItem item = ArchiveFile(inPath, "three", inZlib);
	TBytes stream = PeerFlatStream(inPath.back(), TBytes{'t', 'h', 'r', 'e', 'e'});
	// The fourth byte of the magic is replaced, so the stream keeps its layout but no longer
	// begins with "FILP".
	stream[3] = 'Q';
	// The raw data takes the place of what ArchiveFile wrote; for the zlib kind it is compressed
	// first, so the bad magic only shows after inflating.
	item.hasRawData = true;
	item.rawData = inZlib ? ZlibBytes(stream) : stream;
	return item;
}

class CorvaneUpdateTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		UApplication::Init();
		UTransport::Init();
		mApp = new CUpdateApp;
		gApp = mApp;
		// Clears anything an earlier, interrupted run left beside the program.
		Clean();
	}
	void TearDown() override
	{
		Clean();
		if (mRez) URez::Dispose(mRez);
		delete mApp;
		gApp = nullptr;
	}
	static void Clean()
	{
		StFileSysRef ref(UFileSys::New(kProgramFolder, nullptr, P(kUpdateFolder), 0, nullptr));
		bool isFolder = false;
		// Nothing to do when the folder is absent; its contents are deleted before the folder
		// itself.
		if (!UFileSys::Exists(ref.mRef, &isFolder)) return;
		UFileSys::DeleteFolderContents(ref.mRef);
		UFileSys::DeleteFolder(ref.mRef);
	}
	void UseArchive(const TBytes &inArchive)
	{
		mRezBytes = OneItemRez(0x63617263, 128, inArchive);	// 'carc'
		// mRezFile points the app at this data file, so DoUpdateVersion finds the archive as its
		// 'carc' 128.
		mRez = NewMemoryRez(mRezBytes);
		mApp->mRezFile = mRez;
	}
	static SArchive TextArchive(u16 inLaunch)
	{
		SArchive archive;
		archive.items = {ArchiveFolder({kUpdateFolder}), ArchiveFile({kUpdateFolder, "readme.txt"}, "read me", true)};
		// Item numbers count from 1: 2 names readme.txt, a text file that does not start, and 0
		// names nothing.
		archive.autoLaunchNum = inLaunch;
		return archive;
	}
	static std::string Unpacked() { return ProgramFolder() + "\\" + kUpdateFolder + "\\readme.txt"; }
	CUpdateApp *mApp = nullptr;
	TRez mRez = nullptr;
	std::vector<u8> mRezBytes;
};

// Pages a server names, refreshes lead to or anyone else serves cannot start the update; ours can, once.
TEST_F(CorvaneUpdateTest, OnlyOurOwnPagesMayAskAndOnlyOnceARun)
{
	StBannerAddresses addresses({"http://banners.test/cgi-bin/network/banner.cgi", "http://banners2.test/banner.cgi"},
		"http://community.test/cgi-bin/community.cgi?id=");
	const struct {
		std::string page;
		bool honoured;
	} kCases[] = {
		{PText(_GetBannerPageAddress(0)), true},
		{PText(_GetBannerPageAddress(5)), true},
		{PText(_GetCommunityBannerPrefix()) + "42", true},
		{PText(_GetCommunityBannerPrefix()), false},
		{PText(_GetCommunityBannerPrefix()) + "42&x=1", false},
		{PText(_GetBannerPageAddress(0)) + "?next", false},
		{"http://server.example/banner.html", false},
		{"", false},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.page);
		mApp->mUpdateRequested = false;
		// The flag is reset before each case, so it reflects this call alone: the community prefix
		// must be followed by the id only, and one of our addresses with anything appended is
		// refused.
		mApp->RequestUpdateVersion(P(c.page.c_str()));
		EXPECT_EQ(mApp->mUpdateRequested, c.honoured);
	}
	// No data file is set yet, so the honoured requests find no archive and no box comes within
	// half a second.
	RunLoopUntil([] { return false; }, 500);	// the requests above meet no archive
	EXPECT_TRUE(mApp->asked.empty());
	UseArchive(ArchiveBytes(TextArchive(0)));
	mApp->mUpdateRequested = false;
	// The flag set by this call turns the next one away, so two pages of ours give a single box.
	mApp->RequestUpdateVersion(_GetBannerPageAddress(0));
	mApp->RequestUpdateVersion(_GetBannerPageAddress(1));
	ASSERT_TRUE(RunLoopUntil([&] { return !mApp->asked.empty(); }, 8000));
	// Gives a second box, if one were asked, time to arrive before the count is checked.
	RunLoopUntil([] { return false; }, 300);
	EXPECT_EQ(mApp->asked.size(), 1u);
}

TEST_F(CorvaneUpdateTest, CancelWritesNothing)
{
	UseArchive(ArchiveBytes(TextArchive(2)));
	// Cancel, the second button, on the download box.
	mApp->answers = {2};
	mApp->DoUpdateVersion();
	ASSERT_EQ(mApp->asked.size(), 1u);
	EXPECT_EQ(mApp->asked[0].text, "There is a new version of Corvane Client.\r\rClick \"Ok\" to begin the download.");
	EXPECT_EQ(mApp->asked[0].button1, "OK");
	EXPECT_EQ(mApp->asked[0].button2, "Cancel");
	EXPECT_FALSE(WinFileExists(Unpacked()));
}

// Without a program that starts, the update page is offered; a damaged archive is reported, not offered, and
// nothing of it is made beside the program, whichever item holds the damage.
TEST_F(CorvaneUpdateTest, WhenNothingStartsTheUpdatePageIsOffered)
{
	const struct {
		const char *name;
		u16 launch;
		std::function<void(SArchive &)> damage;
		std::function<void(TBytes &)> cut;
	} kCases[] = {
		{"nothing named", 0, nullptr, nullptr},
		{"a text file named", 2, nullptr, nullptr},
		{"the zlib stream's check", 2, nullptr, [](TBytes &b) { b.back() ^= 0xFF; }},
		{"a third item whose stream is no FILP stream", 2,
			[](SArchive &a) { a.items.push_back(BadMagicFile({kUpdateFolder, "third.txt"}, false)); }, nullptr},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.name);
		Clean();
		if (mRez) URez::Dispose(mRez);
		SArchive archive = TextArchive(c.launch);
		if (c.damage) c.damage(archive);
		TBytes bytes = ArchiveBytes(archive);
		// The last byte lies in readme.txt's zlib stream, the archive's last item, so flipping it
		// breaks that stream's check.
		if (c.cut) c.cut(bytes);
		bool damaged = c.damage || c.cut;
		UseArchive(bytes);
		mApp->asked.clear();
		// OK to the download box, then Cancel to the update page box that follows when nothing
		// starts.
		mApp->answers = {1, 2};
		bool raised = false;
		try {
			mApp->DoUpdateVersion();
		} catch (const SError &) {
			raised = true;
		}
		// A damaged archive raises SError before the folder is made, so only the download box is
		// asked.
		EXPECT_EQ(raised, damaged);
		EXPECT_EQ(WinFileExists(ProgramFolder() + "\\" + kUpdateFolder), !damaged);
		EXPECT_EQ(WinFileExists(Unpacked()), !damaged);
		if (!damaged) {
			EXPECT_EQ(ReadWinFile(Unpacked()), "read me");
		}
		ASSERT_EQ(mApp->asked.size(), damaged ? 1u : 2u);
		if (damaged) continue;
		EXPECT_EQ(mApp->asked[1].text, "There is a new version of Corvane Client.  See " +
			PText(_GetUpdatePageAddress()) + " to download.");
		EXPECT_EQ(mApp->asked[1].button1, "Go!");
		EXPECT_EQ(mApp->asked[1].button2, "Cancel");
		EXPECT_EQ(mApp->quits, 0u);
	}
}

// Damage anywhere, even after the last item or in its last bytes, is found before anything is unpacked: nothing
// of the archive is written beside the program, and nothing starts.
TEST_F(CorvaneUpdateTest, ADamagedArchiveWritesNothingAtAll)
{
	auto archive = [] {
		SArchive a;
		a.items = {ArchiveFolder({kUpdateFolder}), ArchiveFile({kUpdateFolder, "readme.txt"}, "read me", true),
			ArchiveFile({kUpdateFolder, "Last", "late.txt"}, std::string(3000, 'l'), true)};
		// Inserted at index 2 so the folder Last comes before late.txt, which it holds.
		a.items.insert(a.items.begin() + 2, ArchiveFolder({kUpdateFolder, "Last"}));
		return a;
	};
	const struct {
		const char *name;
		std::function<void(SArchive &)> damage;
		std::function<void(TBytes &)> cut;
	} kCases[] = {
		{"the last file's zlib check", nullptr, [](TBytes &b) { b.back() ^= 0xFF; }},
		{"cut short in the last file", nullptr, [](TBytes &b) { b.resize(b.size() - 20); }},
		{"a byte after the archive", nullptr, [](TBytes &b) { b.push_back(0); }},
		{"the last item's data size past the end", [](SArchive &a) {
			a.items.back().hasDataSize = true;
			a.items.back().dataSize = 0x7FFFFFFF;
		}, nullptr},
		{"the last item's path overruns itself", [](SArchive &a) {
			a.items.back().hasRawPath = true;
			a.items.back().rawPath = {0, 2, 0, 0, 3, 'a', 'b', 'c'};
		}, nullptr},
		{"a last item of the lzma kind", [](SArchive &a) { a.items.back().compression = "lzma"; }, nullptr},
		{"the last file's raw stream magic", [](SArchive &a) {
			a.items.back() = BadMagicFile({kUpdateFolder, "Last", "late.txt"}, false);
		}, nullptr},
		{"the last file's zlib stream magic", [](SArchive &a) {
			a.items.back() = BadMagicFile({kUpdateFolder, "Last", "late.txt"}, true);
		}, nullptr},
	};
	StFileSysRef folder(UFileSys::New(kProgramFolder, nullptr, nullptr, 0, nullptr));
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.name);
		Clean();
		SArchive a = archive();
		if (c.damage) c.damage(a);
		TBytes bytes = ArchiveBytes(a);
		if (c.cut) c.cut(bytes);
		// Starts true so that only a false return or an SError passes; either way the folder must
		// not exist, which shows the whole archive is checked before any item is written.
		bool launched = true;
		try {
			launched = mApp->RunUpdateArchive(bytes.data(), (u32)bytes.size(), folder.mRef);
		} catch (const SError &) {
			launched = false;
		}
		EXPECT_FALSE(launched);
		EXPECT_FALSE(WinFileExists(ProgramFolder() + "\\" + kUpdateFolder));
	}
	// Gives any quit message that a launch would post time to arrive before the count is checked.
	RunLoopUntil([] { return false; }, 300);
	EXPECT_EQ(mApp->quits, 0u);
}

TEST_F(CorvaneUpdateTest, NoArchiveInOurDataFileAsksNothing)
{
	// A data file holding an item of another type and no 'carc'.
	mRezBytes = OneItemRez(0x4A504547, 128, {1, 2, 3});	// only a 'JPEG'
	mRez = NewMemoryRez(mRezBytes);
	mApp->mRezFile = mRez;
	mApp->DoUpdateVersion();
	EXPECT_TRUE(mApp->asked.empty());
}

// The archive's program is unpacked and started after every item, and the client asks to quit.
TEST_F(CorvaneUpdateTest, TheNamedProgramStartsAfterAllItemsAndTheClientQuits)
{
	std::string helper = ReadWinFile(ProgramFolder() + "\\launch_helper.exe");
	ASSERT_FALSE(helper.empty());
	SArchive archive;
	// The helper is item 2 and after.txt item 3, so finding after.txt written shows the launch
	// waits for every item.
	archive.items = {ArchiveFolder({kUpdateFolder}), ArchiveFile({kUpdateFolder, "setup.exe"}, helper, true),
		ArchiveFile({kUpdateFolder, "after.txt"}, "last item")};
	archive.autoLaunchNum = 2;
	TBytes bytes = ArchiveBytes(archive);
	StFileSysRef folder(UFileSys::New(kProgramFolder, nullptr, nullptr, 0, nullptr));
	EXPECT_TRUE(mApp->RunUpdateArchive(bytes.data(), (u32)bytes.size(), folder.mRef));
	// Written by the launched helper and expected to name setup.exe; polled for up to a minute
	// because the helper runs as its own process.
	std::string report = ProgramFolder() + "\\" + kUpdateFolder + "\\report.txt";
	DWORD start = ::GetTickCount();
	while (!WinFileExists(report) && ::GetTickCount() - start < 60000) ::Sleep(50);
	EXPECT_TRUE(WinFileExists(report));
	EXPECT_NE(ReadWinFile(report).find("setup.exe"), std::string::npos);
	EXPECT_EQ(ReadWinFile(ProgramFolder() + "\\" + kUpdateFolder + "\\after.txt"), "last item");
	// The quit request arrives through the message loop after the launch, so the loop is run until
	// it is counted.
	ASSERT_TRUE(RunLoopUntil([&] { return mApp->quits > 0; }, 8000));
}

}
