#include "../AppTest.h"
#include "../../foundation/TestFolder.h"
#include "CMyBookmarks.h"
#include "CMyStoredPasswords.h"
#include "CMyTracker.h"
#include "CPasswordTextView.h"
#include "CSessionPeer.h"
#include "CTrackerPeer.h"
#include "UCredentialStore.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UWindow.h"
#include <atomic>
#include <memory>
#include <string>

namespace {

std::string Text(const u8 *inText) { return inText ? std::string((const char *)inText + 1, inText[0]) : ""; }

// What the Connect window showed when it came up, and the hit that answered it.
struct SConnectShown {
	std::string address, login, password;
	u32 windows = 0;
};

SModalProbe *AnswerConnect(SConnectShown &outShown, u32 inHit)
{
	return new SModalProbe([&outShown, inHit](CWindow *inWin) {
		CMyLoginWin *login = dynamic_cast<CMyLoginWin *>(inWin);
		if (!login) return;
		SMyLoginInfo info;
		login->GetInfo(info);
		outShown.address = Text(info.address);
		outShown.login = Text(info.login);
		outShown.password = Text(info.password);
		outShown.windows++;
		UMemory::Clear(&info, sizeof(info));
		SendHit(inWin, inHit);
	});
}

class CorvaneServersTest : public AppTest {
protected:
	void TearDown() override
	{
		if (mApp) mApp->ClearStartupInfo();
		AppTest::TearDown();
	}
	std::string StartupPath() const
	{
		return mApp->mStartupPath ? std::string((const char *)mApp->mStartupPath, mApp->mStartupPathSize) : "";
	}
	void GoURL(const std::string &inURL) { mApp->DoGoCorvaneURL(inURL.data(), (u32)inURL.size()); }
};

}

// Every URL from outside fills in the Connect window and connects only on Connect; "!!!" asks for the password;
// the path waits for the login.
TEST_F(CorvaneServersTest, AURLFillsInTheConnectWindow)
{
	struct {
		const char *url;
		const char *address, *login, *password, *path;
	} cases[] = {
		{"corvane://guest@127.0.0.1:5600/Files/Uploads", "127.0.0.1:5600", "guest", "", "Files/Uploads"},
		{"corvane:guest@127.0.0.1:5600/Files/Uploads", "127.0.0.1:5600", "guest", "", "Files/Uploads"},
		{"CORVANE:/guest@127.0.0.1:5600/Files/Uploads", "127.0.0.1:5600", "guest", "", "Files/Uploads"},
		{"corvane://ann:open@h.example/News/Tech", "h.example", "ann", "open", "News/Tech"},
		{"corvane://ann:!!!@h.example", "h.example", "ann", "", ""},
	};
	for (const auto &c : cases) {
		SConnectShown shown;
		{
			std::unique_ptr<SModalProbe> probe(AnswerConnect(shown, kLoginHit_Cancel));
			GoURL(c.url);
		}
		EXPECT_EQ(1u, shown.windows) << c.url;
		EXPECT_EQ(c.address, shown.address) << c.url;
		EXPECT_EQ(c.login, shown.login) << c.url;
		EXPECT_EQ(c.password, shown.password) << c.url;
		EXPECT_EQ(c.path, StartupPath()) << c.url;
		EXPECT_EQ(nullptr, mApp->mTpt) << c.url;	// nothing without Connect
	}
	// A login of 40 characters is cut to 32; a text that is no URL of the scheme does nothing at all.
	SConnectShown shown;
	{
		std::unique_ptr<SModalProbe> probe(AnswerConnect(shown, kLoginHit_Cancel));
		GoURL("corvane://" + std::string(40, 'l') + "@h.example");
		GoURL("http://h.example/");
		GoURL("corvane:");
		GoURL("");
	}
	EXPECT_EQ(1u, shown.windows);
	EXPECT_EQ(std::string(32, 'l'), shown.login);
}

// Connect in the filled-in window connects with the URL's login and keeps its path for after the login.
TEST_F(CorvaneServersTest, ConnectingFromAURLKeepsItsPath)
{
	CSessionPeer peer;
	peer.AcceptHandshake();
	SConnectShown shown;
	{
		std::unique_ptr<SModalProbe> probe(AnswerConnect(shown, kLoginHit_Connect));
		GoURL("corvane://kim:pw@127.0.0.1:" + std::to_string(peer.Port()) + "/Files/Uploads");
	}
	ASSERT_NE(nullptr, mApp->mTpt);
	EXPECT_EQ("kim", Text(mApp->mUserLogin));
	EXPECT_EQ(peer.Port(), mApp->mBasePortNum);
	EXPECT_EQ("Files/Uploads", StartupPath());
}

// In the current connection (the address as connected, without its port, and the same login) the path is listed
// at once, without a window and without a new connection; with a port, or another login, the window comes.
TEST_F(CorvaneServersTest, AURLOfTheCurrentConnectionOpensItsPathThere)
{
	UseProgramRez();
	CSessionPeer peer;
	peer.AcceptHandshake();
	peer.ExpectLogin();
	SPeerLoginReply reply;
	reply.version = 149;	// an old server: no agreement to wait for
	peer.ReplyLogin(reply);
	peer.ExpectSetUserInfo();
	peer.ExpectUserList();
	peer.ReplyUserList({});
	peer.ExpectFileList();
	peer.ReplyFileList({});
	std::atomic<bool> listed(false);
	peer.Run([&listed](CTestPeer &) { listed = true; });
	std::string address = "127.0.0.1:" + std::to_string(peer.Port());
	mApp->DoConnect(P(address.c_str()), nullptr, P("guest"), P(""), false);
	ASSERT_TRUE(Loop([&] { return mApp->mIsConnected && mApp->mIsAgreed; }));
	TTransact session = mApp->mTpt;
	SConnectShown shown;
	{
		std::unique_ptr<SModalProbe> probe(AnswerConnect(shown, kLoginHit_Cancel));
		GoURL("corvane://guest@127.0.0.1/Files/Uploads");
		EXPECT_EQ(0u, shown.windows);
		EXPECT_EQ("", StartupPath());	// taken by the listing
		ASSERT_TRUE(Loop([&] { return listed.load(); }));
		GoURL("corvane://guest@" + address + "/Files/Uploads");
		GoURL("corvane://other@127.0.0.1/Files/Uploads");
	}
	EXPECT_FALSE(peer.Failed());
	auto requests = peer.FileListRequests();
	ASSERT_EQ(1u, requests.size());
	EXPECT_EQ((std::vector<std::string>{"Uploads"}), requests[0].path);
	EXPECT_EQ(2u, shown.windows);
	EXPECT_EQ(session, mApp->mTpt);	// the same connection all along
}

namespace {

class BookmarkAppTest : public CorvaneServersTest {
protected:
	void SetUp() override
	{
		CorvaneServersTest::SetUp();
		char temp[MAX_PATH];
		::GetTempPathA(sizeof(temp), temp);
		mDir = std::string(temp) + "corvane-bm-" + std::to_string(::GetCurrentProcessId());
		::CreateDirectoryA(mDir.c_str(), nullptr);
		mFolder = _FSNewRefFromWinPath(mDir.c_str(), (u32)mDir.size());
		mAddress = "127.0.0.1:" + std::to_string(::GetCurrentProcessId() % 60000 + 1);
	}
	void TearDown() override
	{
		CMyStoredPasswords::Forget(passwordOf_Bookmark, P(mAddress.c_str()), P("kim"));
		UFileSys::DeleteFolderContents(mFolder);
		UFileSys::Dispose(mFolder);
		::RemoveDirectoryA(mDir.c_str());
		CorvaneServersTest::TearDown();
	}
	TFileSysRef File(const char *inName) { return UFileSys::New(mFolder, nullptr, P(inName), 0, nullptr); }
	std::string StoredPassword()
	{
		u8 pass[64];
		CMyStoredPasswords::Load(passwordOf_Bookmark, P(mAddress.c_str()), P("kim"), pass, 32);
		return Text(pass);
	}

	std::string mDir, mAddress;
	TFileSysRef mFolder = nullptr;
};

}

// The record holds no password: the credential store does, under the address and login; an emptied password
// takes the old one out; an earlier record's password is read and moves to the store with the next save.
TEST_F(BookmarkAppTest, PasswordsLiveInTheCredentialStore)
{
	StFileSysRef file(File("Home.cbm"));
	mApp->SaveServerFile(file.mRef, P(mAddress.c_str()), P("kim"), P("open sesame"));
	Bytes written = ReadWinFile(mDir + "\\Home.cbm");
	ASSERT_EQ(460u, written.size());
	EXPECT_EQ(std::string::npos, std::string(written.begin(), written.end()).find("sesame"));
	EXPECT_EQ(0, written[168] | written[169]);
	EXPECT_EQ("open sesame", StoredPassword());
	char target[600];
	ASSERT_TRUE(CMyStoredPasswords::MakeTarget(passwordOf_Bookmark, P(mAddress.c_str()), P("kim"), target, 600));
	EXPECT_EQ("Corvane bookmark " + mAddress + "/kim", std::string(target));

	u8 address[256], login[64], password[64];
	std::memset(password, 0x55, sizeof(password));
	mApp->ReadServerFile(file.mRef, address, login, password);
	EXPECT_EQ(mAddress, Text(address));
	EXPECT_EQ("kim", Text(login));
	EXPECT_EQ("open sesame", Text(password));

	mApp->SaveServerFile(file.mRef, P(mAddress.c_str()), P("kim"), P(""));
	EXPECT_EQ("", StoredPassword());

	// The earlier form: the password in the record.
	Bytes old = written;
	old[169] = 3;
	std::memcpy(old.data() + 170, "abc", 3);
	ASSERT_TRUE(WriteWinFile(mDir + "\\Home.cbm", old));
	mApp->ReadServerFile(file.mRef, address, login, password);
	EXPECT_EQ("abc", Text(password));
	mApp->SaveServerFile(file.mRef, address, login, password);
	EXPECT_EQ(0, ReadWinFile(mDir + "\\Home.cbm")[169]);
	EXPECT_EQ("abc", StoredPassword());
	EXPECT_TRUE(mApp->boxes.empty());
}

// Another version leaves every output empty, not as the caller had it.
TEST_F(BookmarkAppTest, AnotherVersionGivesEmptyTexts)
{
	Bytes v2(460, 0);
	std::memcpy(v2.data(), "CRsc", 4);
	v2[5] = 2;
	v2[203] = 1;
	v2[204] = 'h';
	ASSERT_TRUE(WriteWinFile(mDir + "\\Two.cbm", v2));
	StFileSysRef file(File("Two.cbm"));
	u8 address[256], login[64], password[64];
	std::memset(address, 7, sizeof(address));
	std::memset(login, 7, sizeof(login));
	std::memset(password, 7, sizeof(password));
	mApp->ReadServerFile(file.mRef, address, login, password);
	EXPECT_EQ(0, address[0] | login[0] | password[0]);
}

// Opening a bookmark document connects at once, with its name less ".cbm" as the server's name.
TEST_F(BookmarkAppTest, OpeningABookmarkConnectsWithItsName)
{
	CSessionPeer peer;
	peer.AcceptHandshake();
	std::string address = "127.0.0.1:" + std::to_string(peer.Port());
	StFileSysRef file(File("Test Server.cbm"));
	mApp->SaveServerFile(file.mRef, P(address.c_str()), P(""), P(""));
	mApp->OpenDocument(file.mRef);
	ASSERT_NE(nullptr, mApp->mTpt);
	EXPECT_EQ("Test Server", Text(mApp->mServerName));
	EXPECT_EQ(peer.Port(), mApp->mBasePortNum);
	EXPECT_TRUE(mApp->boxes.empty());
}

// A bookmark saved over with another server or login takes its old password out of the store, unless a bookmark of
// the Bookmarks folder still names that key.
TEST_F(BookmarkAppTest, SavingOverABookmarkForgetsItsOldPassword)
{
	char path[MAX_PATH];
	std::string program(path, ::GetModuleFileNameA(nullptr, path, sizeof(path)));
	std::string folder = program.substr(0, program.find_last_of('\\')) + "\\Bookmarks";
	::CreateDirectoryA(folder.c_str(), nullptr);
	struct StRemove {
		std::string file;
		~StRemove() { ::DeleteFileA(file.c_str()); }
	} shared{folder + "\\Shared.cbm"};
	auto stored = [](const std::string &inAddress, const char *inLogin) {
		u8 pass[64];
		CMyStoredPasswords::Load(passwordOf_Bookmark, P(inAddress.c_str()), P(inLogin), pass, 32);
		return Text(pass);
	};
	std::string other = mAddress + "9";
	StFileSysRef file(File("Home.cbm"));
	mApp->SaveServerFile(file.mRef, P(mAddress.c_str()), P("kim"), P("first"));
	mApp->SaveServerFile(file.mRef, P(other.c_str()), P("kim"), P("second"));
	EXPECT_EQ("", stored(mAddress, "kim"));
	EXPECT_EQ("second", stored(other, "kim"));

	StFileSysRef inFolder(_FSNewRefFromWinPath(shared.file.c_str(), (u32)shared.file.size()));
	mApp->SaveServerFile(inFolder.mRef, P(other.c_str()), P("kim"), P("second"));
	mApp->SaveServerFile(file.mRef, P(mAddress.c_str()), P("kim"), P("third"));
	EXPECT_EQ("second", stored(other, "kim"));	// Shared.cbm still names it
	EXPECT_EQ("third", stored(mAddress, "kim"));
	CMyStoredPasswords::Forget(passwordOf_Bookmark, P(other.c_str()), P("kim"));
}

// A write that fails leaves the old bookmark whole.
TEST_F(BookmarkAppTest, AFailedWriteKeepsTheOldFile)
{
	StFileSysRef file(File("Home.cbm"));
	mApp->SaveServerFile(file.mRef, P("old.example"), P(""), P(""));
	Bytes before = ReadWinFile(mDir + "\\Home.cbm");
	ASSERT_EQ(460u, before.size());
	// Where the new file would be written first lies a folder.
	ASSERT_TRUE(::CreateDirectoryA((mDir + "\\Home.cbm.new").c_str(), nullptr));
	try {
		mApp->SaveServerFile(file.mRef, P("new.example"), P(""), P(""));
		ADD_FAILURE() << "the write did not fail";
	} catch (const SError &) {
	}
	::RemoveDirectoryA((mDir + "\\Home.cbm.new").c_str());
	EXPECT_EQ(before, ReadWinFile(mDir + "\\Home.cbm"));
}

namespace {

// The application with its tracker, as start-up makes it: hits and keys go through the application's routing.
class ServersRoutingTest : public CorvaneServersTest {
protected:
	void SetUp() override
	{
		CorvaneServersTest::SetUp();
		char path[MAX_PATH];
		std::string program(path, ::GetModuleFileNameA(nullptr, path, sizeof(path)));
		mFolder = program.substr(0, program.find_last_of('\\')) + "\\Bookmarks";
		mHadFolder = ::GetFileAttributesA(mFolder.c_str()) != INVALID_FILE_ATTRIBUTES;
		mApp->mTracker = new CMyTracker;
	}
	void TearDown() override
	{
		if (mApp) {
			mApp->KillAllTasks();
			delete mApp->mTracker;
			mApp->mTracker = nullptr;
		}
		if (!mHadFolder) ::RemoveDirectoryA(mFolder.c_str());
		CorvaneServersTest::TearDown();
	}
	CMyTracker &Tracker() { return *mApp->mTracker; }
	CWindow *Servers() { return Tracker().mServerWin; }
	bool ServersShown() { return UWindow::IsVisible(Servers()->mWindow) != 0; }
	void Hit(CWindow *inWindow, u32 inID, u32 inCmd, u32 inType = 1, u16 inMods = 0)
	{
		SHitMsgData hit = {};
		hit.id = inID;
		hit.cmd = inCmd;
		hit.type = inType;
		hit.param = inMods;
		mApp->WindowHit(inWindow, hit);
	}
	void Select(u32 inViewIndex)
	{
		Tracker().mServerTreeView->DeselectAllTreeItems();
		Tracker().mServerTreeView->SelectTreeItem(inViewIndex, true);
	}

	std::string mFolder;
	bool mHadFolder = false;
};

}

// Ctrl+R, the Servers menu item and the toolbar's button show the window; its close box only hides it.
TEST_F(ServersRoutingTest, TheKeyTheMenuAndTheButtonShowServers)
{
	ASSERT_FALSE(ServersShown());
	mApp->KeyCommand(kCmd_Servers, SKeyMsgData());
	EXPECT_TRUE(ServersShown());
	Hit(Servers(), kCloseBoxID, kCloseBoxID);
	EXPECT_FALSE(ServersShown());
	EXPECT_TRUE(Tracker().mServerWin);	// hidden, not gone
	mApp->DoMacMenuBar(131, 9);
	EXPECT_TRUE(ServersShown());
	Hit(Servers(), kCloseBoxID, kCloseBoxID);
	Hit(mApp->mToolsWin, kCmd_Servers, kCmd_Servers);
	EXPECT_TRUE(ServersShown());
}

// In the Servers window Connect opens the Connect window with the selected server, a double-click connects at once
// (with Alt through the window), Refresh lists the selected tracker and Delete removes it; the same ids from
// another window do none of it.
TEST_F(ServersRoutingTest, ConnectRefreshAndDeleteActInTheServersWindowOnly)
{
	CSessionPeer peer;
	peer.AcceptHandshake();
	u16 id = Tracker().NextTrackerID();
	Tracker().AddTrackerInList(P("Tracker"), nullptr, P("127.0.0.1:1"), nullptr, nullptr, 0, id);
	SPeerServer server;
	server.port = peer.Port();
	server.name = "Local Room";
	TBytes record = PeerServerRecord(server);
	ASSERT_EQ(1u, Tracker().AddListFromData(id, record.data(), (u32)record.size()));
	CMyServerTreeView &view = *Tracker().mServerTreeView;
	u32 root = view.GetRootIndex(id);
	view.SetDisclosure(root, disclosure_Expanded);
	std::string address = "127.0.0.1:" + std::to_string(peer.Port());

	SConnectShown shown;
	{
		std::unique_ptr<SModalProbe> probe(AnswerConnect(shown, kLoginHit_Cancel));
		Select(root + 1);
		Hit(Servers(), kCmd_ShowConnect, 0);
		EXPECT_EQ(1u, shown.windows);
		EXPECT_EQ(address, shown.address);
		Hit(mApp->mTasksWin, kCmd_ShowConnect, 0);	// elsewhere: an empty window
		EXPECT_EQ(2u, shown.windows);
		EXPECT_EQ("", shown.address);
		Hit(Servers(), 0, kSrvCmd_TreeOpen, 1, kMod_Alt);	// Alt with the double-click: the window, filled in
		EXPECT_EQ(3u, shown.windows);
		EXPECT_EQ(address, shown.address);
		EXPECT_EQ(nullptr, mApp->mTpt);
		Hit(Servers(), 0, kSrvCmd_TreeOpen);
		EXPECT_EQ(3u, shown.windows);
	}
	ASSERT_NE(nullptr, mApp->mTpt);	// the double-click connected at once
	EXPECT_EQ(peer.Port(), mApp->mBasePortNum);
	EXPECT_EQ("Local Room", Text(mApp->mServerName));
	mApp->DoDisconnect();

	Select(root);
	Hit(mApp->mTasksWin, kCmd_Refresh, 0);
	Hit(mApp->mTasksWin, kCmd_Delete, 0);
	EXPECT_FALSE(mApp->SearchTrackServTask(id));
	EXPECT_NE(nullptr, Tracker().GetTrackerInfoByID(id));
	Hit(Servers(), kCmd_Refresh, 0);
	EXPECT_TRUE(mApp->SearchTrackServTask(id));
	EXPECT_EQ(0u, Tracker().mServerTree.GetChildTreeCount(Tracker().GetTrackerIndex(id)));	// listed anew
	mApp->KillAllTasks();
	Select(view.GetRootIndex(id));
	Hit(Servers(), kCmd_Delete, 0);
	EXPECT_EQ(nullptr, Tracker().GetTrackerInfoByID(id));
	EXPECT_EQ(0u, view.GetRootIndex(id));
}
