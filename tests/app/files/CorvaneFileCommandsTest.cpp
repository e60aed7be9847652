/*
 * Runs the file browser's commands against a scripted server peer and real folders on disk. The
 * CMyFileSession fixture installs CFileTestApp, which answers message boxes and file dialogs from
 * queues the test fills and records every question asked. A test queues what the peer should
 * receive and send back with Expect and Reply calls (or Serve), sets a Mark, drives the
 * application through Hit or direct calls, and waits with PeerDone. Files and folders made on disk
 * are registered with Made and removed in TearDown once every task has been killed.
 */
#include "FileSession.h"
#include "../AppInput.h"
#include "CMyFileExplWin.h"
#include "CMyFileInfoWin.h"
#include "CMyFileListWin.h"
#include "CMyFileTreeWin.h"
#include "CMyNewFolderWin.h"
#include "CMyDownloadFldrTask.h"
#include "CMyUploadFldrTask.h"
#include "CSessionPeer.h"
#include "CTextView.h"
#include "CButtonView.h"
#include "CIconButtonView.h"
#include "CScrollerView.h"
#include "UApplication.h"
#include "UTransport.h"
#include "SMyItemDrop.h"
#include "SMyPendingUpload.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UWindow.h"
#include "Win.h"
#include <shlobj.h>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// An empty list of levels stands for the root and gives an empty path; any other list is encoded
// by PeerPathData.
TBytes Path(const std::vector<std::string> &inLevels) { return inLevels.empty() ? TBytes() : PeerPathData(inLevels); }
// Gives null for an empty path, so the root is passed as a null pointer with size 0.
const u8 *Data(const TBytes &inPath) { return inPath.empty() ? nullptr : inPath.data(); }

// A plain file record; the size of 10 is fixed and no test reads it.
SPeerFileRecord File(const std::string &inName, const char *inType = "TEXT", const char *inCreator = "ttxt")
{
	SPeerFileRecord r;
	r.name = inName;
	r.type = inType;
	r.creator = inCreator;
	r.size = 10;
	return r;
}

std::string WinPathOf(TFileSysRef inRef)
{
	char path[kFSMaxPathSize];
	// _GetWinPath returns the length it wrote, and the string takes exactly that many characters.
	return std::string(path, _GetWinPath(inRef, path, sizeof(path)));
}

std::string DownloadsPath()
{
	StFileSysRef folder(gApp->GetDownloadFolder());
	return WinPathOf(folder.mRef);
}

bool WinExists(const std::string &inPath) { return ::GetFileAttributesA(inPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// CREATE_ALWAYS replaces any existing file, so the result always holds exactly the 4 bytes "data";
// a later test relies on that size to show a file was left untouched.
void WriteWin(const std::string &inPath)
{
	HANDLE h = ::CreateFileA(inPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (h != INVALID_HANDLE_VALUE) {
		DWORD n;
		::WriteFile(h, "data", 4, &n, nullptr);
		::CloseHandle(h);
	}
}

// A shell link file to the target.
bool MakeShortcut(const std::string &inLink, const std::string &inTarget)
{
	::CoInitialize(nullptr);
	// COM is initialised only for this call; the link is written only when both interfaces are
	// obtained, and the result is true only if Save succeeded.
	IShellLinkA *link = nullptr;
	IPersistFile *file = nullptr;
	bool saved = false;
	if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void **)&link))) {
		link->SetPath(inTarget.c_str());
		if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void **)&file))) {
			// IPersistFile::Save takes a wide path, so the link path is converted from the ANSI
			// code page first.
			WCHAR wide[MAX_PATH];
			::MultiByteToWideChar(CP_ACP, 0, inLink.c_str(), -1, wide, MAX_PATH);
			saved = SUCCEEDED(file->Save(wide, TRUE));
			file->Release();
		}
		link->Release();
	}
	::CoUninitialize();
	return saved;
}

void RemoveWin(const std::string &inPath)
{
	// A missing path is skipped; for a folder only its contents are deleted.
	StFileSysRef ref(_FSNewRefFromWinPath(inPath.c_str(), (u32)inPath.size()));
	bool isFolder = false;
	if (!UFileSys::Exists(ref.mRef, &isFolder)) return;
	if (isFolder) UFileSys::DeleteFolderContents(ref.mRef);
	else UFileSys::DeleteFile(ref.mRef);
}

// An application whose questions are answered by the test.
class CFileTestApp : public CTestApp {
public:
	u16 AskMessageBox(s32 inID, const u8 *inText) override
	{
		// Every box is recorded before it is answered; once the queued answers run out, the answer
		// is 0.
		asked.push_back({inID, PText(inText)});
		if (answers.empty()) return 0;
		u16 a = answers.front();
		answers.pop_front();
		return a;
	}
	TFileSysRef AskSaveFile(const u8 *inName, const u8 *) override
	{
		// The suggested name is recorded even when no path is queued.
		saveNames.push_back(PText(inName));
		return Take(savePaths);
	}
	TFileSysRef AskSelectFile() override { return Take(selectPaths); }
	bool TrashFile(TFileSysRef inRef) override
	{
		// Recorded even when refused; with refuseTrash set, nothing is moved and false is
		// returned.
		trashed.push_back(WinPathOf(inRef));
		return refuseTrash ? false : CMyApplication::TrashFile(inRef);
	}

	std::deque<u16> answers;
	std::vector<SBox> asked;
	std::deque<std::string> savePaths, selectPaths;
	std::vector<std::string> saveNames, trashed;
	bool refuseTrash = false;

private:
	static TFileSysRef Take(std::deque<std::string> &ioPaths)
	{
		// An empty queue gives null, which the tests treat as the user cancelling the dialog.
		if (ioPaths.empty()) return nullptr;
		std::string p = ioPaths.front();
		ioPaths.pop_front();
		return _FSNewRefFromWinPath(p.c_str(), (u32)p.size());
	}
};

// A session with an old server: all privileges, no agreement.
class CMyFileSession : public CFileSessionTest {
protected:
	void SetUp() override
	{
		UApplication::Init();
		UTransport::Init();
		mFileApp = new CFileTestApp;
		// mApp and gApp point at the same test application, so code that reaches the global sees
		// the queued answers.
		mApp = mFileApp;
		gApp = mApp;
		SMyPrefs prefs;
		CMyPrefs::SetDefaultRecord(prefs);
		mApp->MakePermanentWindows(prefs);
		ASSERT_TRUE(UseProgramRez());
		// Every test below relies on both options being off: with browsing off, a double-click
		// opens a folder in place.
		mApp->mOptions.bQueueTransfers = false;
		mApp->mOptions.bBrowseFolders = false;
	}
	void TearDown() override
	{
		// Uploads hold their files open: they go first.
		if (mApp) mApp->KillAllTasks();
		for (const std::string &p : mMade) RemoveWin(p);
		AppTest::TearDown();
	}
	void Serve(const std::vector<SPeerFileRecord> &inRecords)
	{
		// The peer's expectations are read in the order queued; Mark lets PeerDone wait until this
		// reply has been consumed.
		mPeer.ExpectFileList();
		mPeer.ReplyFileList(inRecords);
		Mark();
	}
	void ServeRequest(u16 inType)
	{
		mPeer.ExpectFileRequest(inType);
		mPeer.ReplyEmpty();
		Mark();
	}
	// The window of the style, open at the root and filled.
	CMyFileWin *OpenRoot(u16 inStyle, const std::vector<SPeerFileRecord> &inRecords)
	{
		// Returns null if the peer never saw the root listing or the root listing never reached
		// the cache (SearchCacheFileList with a null path).
		mApp->mOptions.nFilesWindow = inStyle;
		Serve(inRecords);
		mApp->DoShowPublicFiles();
		if (!PeerDone()) return nullptr;
		CMyFileWin *win = dynamic_cast<CMyFileWin *>(mApp->GetRootFolderWin());
		if (!win || !Loop([&] { return mApp->SearchCacheFileList(nullptr, 0) != nullptr; })) return nullptr;
		return win;
	}
	void Hit(CWindow *inWindow, u32 inID, u32 inType, u32 inMods = 0, u32 inParam = 0, const TBytes &inData = {},
		u32 inDataSize = ~0u)
	{
		SHitMsgData hit = {};
		hit.id = inID;
		hit.type = inType;
		// The modifiers go in part, and param repeats them unless a parameter is given, so
		// Hit(win, id, type, kMod_Alt) sets both fields to kMod_Alt.
		hit.part = inMods;
		hit.param = inParam ? inParam : inMods;
		if (!inData.empty()) UMemory::Copy(hit.data, inData.data(), (u32)inData.size());
		// ~0u means the data's own length; any other value claims a size different from the bytes
		// copied, so Hit(…, good, size - 1) reports one byte fewer than the drop holds.
		hit.dataSize = (u16)(inDataSize == ~0u ? inData.size() : inDataSize);
		mApp->WindowHit(inWindow, hit);
	}
	std::string Made(const std::string &inPath)
	{
		// Returns its argument so a path can be registered for cleanup inline, inside an
		// expression.
		mMade.push_back(inPath);
		return inPath;
	}
	// The transfers started and still under way, and the last of them.
	u32 Transfers() const
	{
		u32 n = 0;
		// The task list is 1-based; only tasks that are CMyTransferTask are counted.
		for (u32 i = 1; i <= mApp->mTaskList.GetItemCount(); i++) n += dynamic_cast<CMyTransferTask *>(mApp->mTaskList.GetItem(i)) != nullptr;
		return n;
	}
	template <class T> T *Last() const
	{
		// Stops at the newest transfer task and returns it cast to T, or null if it is of another
		// type; older tasks are never examined. With an empty list i starts at 0 and the loop
		// never runs.
		for (u32 i = mApp->mTaskList.GetItemCount(); i >= 1; i--)
			if (CMyTransferTask *t = dynamic_cast<CMyTransferTask *>(mApp->mTaskList.GetItem(i))) return dynamic_cast<T *>(t);
		return nullptr;
	}

	CFileTestApp *mFileApp = nullptr;
	std::vector<std::string> mMade;
};

std::string NameAt(CMyFileListView *inList, u32 inIndex)
{
	SMyFileItem *item = inList->GetItem(inIndex);
	// Names are length-prefixed; an index with no item gives an empty string.
	return item ? std::string((const char *)item->name + 1, item->name[0]) : "";
}

u32 IndexOf(CMyFileListView *inList, const std::string &inName)
{
	// Indexes are 1-based, so 0 means no item has that name.
	for (u32 i = 1; i <= inList->GetItemCount(); i++)
		if (NameAt(inList, i) == inName) return i;
	return 0;
}

void SelectOnly(CMyFileListView *inList, const std::string &inName)
{
	inList->DeselectAll();
	// If the name is absent, nothing is left selected.
	if (u32 i = IndexOf(inList, inName)) inList->SetItemSelect(i, true);
}

}

TEST_F(CMyFileSession, FilesOpensTheRootInEachStyleAndOnlyOnce)
{
	Connect();
	// Each style must cause exactly one root listing request, so 3 in total once the loop ends.
	for (u16 style : {kFilesStyle_List, kFilesStyle_Tree, kFilesStyle_Explorer}) {
		size_t before = mPeer.FileListRequests().size();
		CMyFileWin *win = OpenRoot(style, {PeerFolder("Docs", 2), File("readme.txt")});
		ASSERT_NE(nullptr, win) << style;
		auto requests = mPeer.FileListRequests();
		ASSERT_EQ(before + 1, requests.size());
		EXPECT_FALSE(requests.back().hasPath);	// no 202 for the root
		EXPECT_EQ("", requests.back().problem);
		EXPECT_EQ(style == kFilesStyle_List, dynamic_cast<CMyFileListWin *>(win) != nullptr);
		EXPECT_EQ(style == kFilesStyle_Tree, dynamic_cast<CMyFileTreeWin *>(win) != nullptr);
		EXPECT_EQ(style == kFilesStyle_Explorer, dynamic_cast<CMyFileExplWin *>(win) != nullptr);
		EXPECT_TRUE(UWindow::IsVisible(win->mItemsWin->mWindow));
		// Again: the window comes forward, nothing is asked.
		mApp->DoShowPublicFiles();
		// The second DoShowPublicFiles still leaves a single window.
		EXPECT_EQ(1u, mApp->mFileWinList.GetItemCount());
		mApp->DoCloseAllFileWindows();
		EXPECT_EQ(0u, mApp->mFileWinList.GetItemCount());
		// Without clearing the cache, the next style would be filled from it and send no request.
		mApp->ClearCacheLists();
	}
	EXPECT_EQ(3u, mPeer.FileListRequests().size());
}

TEST_F(CMyFileSession, FoldersOpenInPlaceOrInANewWindowAndComeFromTheCache)
{
	Connect();
	CMyFileListWin *root = dynamic_cast<CMyFileListWin *>(OpenRoot(kFilesStyle_List, {PeerFolder("Docs", 1)}));
	ASSERT_NE(nullptr, root);
	// A double-click with the option off browses in place.
	Serve({File("inside.txt")});
	SelectOnly(root->FileList(), "Docs");
	// No modifiers and the browse option off, so the open replaces the window's contents instead
	// of opening a window.
	Hit(root, kCmd_FileListView, itemHit_Open);
	ASSERT_TRUE(PeerDone());
	TBytes docs = Path({"Docs"});
	EXPECT_TRUE(root->IsPathEqual(docs.data(), (u32)docs.size()));
	char title[32] = {};
	UWindow::GetTitle(root->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ("Docs", title);
	ASSERT_TRUE(Loop([&] { return root->FileList()->GetItemCount() == 1; }));
	EXPECT_TRUE(root->mViews.parentFolder->IsEnabled());
	auto requests = mPeer.FileListRequests();
	ASSERT_EQ(2u, requests.size());
	EXPECT_EQ((std::vector<std::string>{"Docs"}), requests[1].path);
	// Go Back from a first-level folder, option off: the window becomes the root window, from the cache.
	Hit(root, kCmd_GoBack, 1);
	EXPECT_TRUE(root->IsRoot());
	// The root's cached listing held a single item, Docs, so it is shown again without a request.
	EXPECT_EQ(1u, root->FileList()->GetItemCount());
	// Alt opens a second window; the folder comes from the cache.
	SelectOnly(root->FileList(), "Docs");
	Hit(root, kCmd_FileListView, itemHit_Open, kMod_Alt);
	EXPECT_EQ(2u, mApp->mFileWinList.GetItemCount());
	CMyFileListWin *second = dynamic_cast<CMyFileListWin *>(mApp->GetFolderWinByPath(docs.data(), (u32)docs.size(), 0));
	ASSERT_NE(nullptr, second);
	EXPECT_EQ(1u, second->FileList()->GetItemCount());
	// Opening the same folder again brings its window forward; Backspace there fronts the root window.
	Hit(root, kCmd_FileListView, itemHit_Open, kMod_Alt);
	EXPECT_EQ(2u, mApp->mFileWinList.GetItemCount());
	SKeyMsgData backspace = {0, 8, kKey_Backspace, 0};
	second->KeyDown(backspace);
	EXPECT_EQ(2u, mApp->mFileWinList.GetItemCount());
	// Still the two listings made so far: the Alt-open and the Backspace were both served from the
	// cache.
	EXPECT_EQ(2u, mPeer.FileListRequests().size());
	// Refresh passes the cache over.
	Serve({File("inside.txt"), File("new.txt")});
	// Refresh asks again even though Docs is cached, and the second file shows that the new reply
	// replaced the old list.
	Hit(second, kCmd_Refresh, 1);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return second->FileList()->GetItemCount() == 2; }));
}

TEST_F(CMyFileSession, AServerErrorOnAListingShowsItsTextAndChangesNoWindow)
{
	Connect();
	CMyFileListWin *root = dynamic_cast<CMyFileListWin *>(OpenRoot(kFilesStyle_List, {File("a")}));
	ASSERT_NE(nullptr, root);
	mPeer.ExpectFileList();
	mPeer.ReplyError(1, "No listing today.");
	Mark();
	Hit(root, kCmd_Refresh, 1);
	ASSERT_TRUE(PeerDone());
	// Polled because the box is shown from the reply, after the peer has already finished.
	ASSERT_TRUE(Loop([&] { return mFileApp->CountBoxes(1002) == 1; }));
	EXPECT_EQ("No listing today.", mFileApp->boxes.back().text);
	// The list stays in the loading status Refresh left it in; it is not filled from the error.
	EXPECT_EQ(kStatus_Loading, root->FileList()->mStatus);
}

TEST_F(CMyFileSession, AMoveSendsNothingOntoItselfOrInsideItself)
{
	Connect();
	TBytes docs = Path({"Docs"}), old = Path({"Docs", "Old"}), deep = Path({"Docs", "Old", "Deep"}),
		oldish = Path({"Docs", "Older"}), music = Path({"Music"});
	struct {
		TBytes source, dest;
		const char *name;
		bool sends;
	} cases[] = {
		{docs, docs, "Old", false},	// where it is
		{docs, old, "Old", false},	// the item itself
		{docs, deep, "Old", false},	// inside it
		{TBytes(), TBytes(), "Docs", false},
		{TBytes(), docs, "Docs", false},
		{docs, oldish, "Old", true},	// a sibling whose name begins with the item's
		{docs, music, "Old", true},
		{docs, TBytes(), "Old", true},	// to the root
	};
	// One 208 reply is queued for each case expected to send, all before the moves run, so the
	// peer's queue lines up with the three requests in order.
	for (const auto &c : cases)
		if (c.sends) ServeRequest(208);
	for (const auto &c : cases)
		mApp->DoFileMove(0, P(c.name), Data(c.source), (u32)c.source.size(), Data(c.dest), (u32)c.dest.size());
	ASSERT_TRUE(PeerDone());
	auto sent = mPeer.FileRequests();
	ASSERT_EQ(3u, sent.size());
	// Docs/Older is not taken for a place inside Docs/Old just because its name begins with Old.
	EXPECT_EQ((std::vector<std::string>{"Docs", "Older"}), sent[0].destination);
	EXPECT_EQ((std::vector<std::string>{"Music"}), sent[1].destination);
	// A move to the root carries no destination field at all.
	EXPECT_FALSE(sent[2].hasDestination);
	for (const auto &s : sent) EXPECT_EQ("", s.problem);
	// Alt and Control make an alias, with the privilege; without it, a refusal and nothing sent.
	ServeRequest(209);
	mApp->DoFileMove(kMod_Alt | kMod_Control, P("Old"), docs.data(), (u32)docs.size(), music.data(), (u32)music.size());
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(209, mPeer.FileRequests().back().type);
	CMyAccess::SetAccess(mApp->mMyAccess, kPriv_MakeAliases, false);
	mApp->DoFileMove(kMod_Alt | kMod_Control, P("Old"), docs.data(), (u32)docs.size(), music.data(), (u32)music.size());
	ASSERT_EQ(1u, mFileApp->CountBoxes(1002));
	EXPECT_EQ("You are not allowed to make aliases.", mFileApp->boxes.back().text);
}

TEST_F(CMyFileSession, ADroppedItemsHitIsReadWithinItsDataAndKeepsTheWholeName)
{
	Connect();
	CMyFileWin *win = OpenRoot(kFilesStyle_Tree, {PeerFolder("Docs", 1)});
	ASSERT_NE(nullptr, win);
	std::string longName(200, 'n');
	TBytes docs = Path({"Docs"});
	u8 data[kMaxHitDataSize];
	// The drop data is a length byte, the name, two more bytes, then the path: for the 200-byte
	// name that is 1 + 200 + 2 + docs.size(), as checked next.
	u32 size = WriteItemDrop((const u8 *)longName.data(), (u32)longName.size(), docs.data(), (u32)docs.size(), data,
		sizeof(data));
	ASSERT_EQ(1 + 200 + 2 + docs.size(), size);
	TBytes good(data, data + size);
	struct {
		TBytes data;
		u32 dataSize;
		bool sends;
	} cases[] = {
		{good, size - 1, false},	// the path runs past the data
		{TBytes(good.begin(), good.begin() + 150), 150, false},	// the name does
		{TBytes{0, 0, 0}, 3, false},	// an empty name
		{good, 0, false},
		{good, size, true},
	};
	// A single 208 is queued, for the one valid case at the end; a request from any other case
	// would not match it.
	ServeRequest(208);
	// The flavour travels in param; the claimed size is what the view must stay within.
	for (const auto &c : cases) Hit(win->mItemsWin, kCmd_FileTreeView, kDropHitType, 0, kItemFlavor_Name, c.data, c.dataSize);
	ASSERT_TRUE(PeerDone());
	auto sent = mPeer.FileRequests();
	ASSERT_EQ(1u, sent.size());
	EXPECT_EQ(longName, sent[0].name);
	EXPECT_EQ((std::vector<std::string>{"Docs"}), sent[0].path);
	EXPECT_FALSE(sent[0].hasDestination);	// onto the window's folder: the root
	// An unknown flavour does nothing.
	Hit(win->mItemsWin, kCmd_FileTreeView, kDropHitType, 0, 0x3F3F3F3F, good, size);
	// Still the one request from the valid drop: the unknown flavour sent nothing.
	EXPECT_EQ(1u, mPeer.FileRequests().size());
}

TEST_F(CMyFileSession, DownloadedNamesFollowTheNameRulesInsideTheDownloadFolder)
{
	Connect();
	// Names that are unusable or reserved on Windows, plus two long ones: 255 bytes fills a length
	// byte, and 252 bytes plus ".cpf" reaches 256.
	std::vector<std::string> names = {"..", ".", "..\\x", "a/b", "C:x", "\\\\h\\s", "CON", "nul.txt", "COM1",
		"LPT\xB9", "x.", "x ", "a:b", "*?", std::string(255, 'L'), std::string(252, 'M')};
	std::vector<SPeerFileRecord> records;
	for (const std::string &n : names) records.push_back(File(n));
	CMyFileListWin *win = dynamic_cast<CMyFileListWin *>(OpenRoot(kFilesStyle_List, records));
	ASSERT_NE(nullptr, win);
	std::string downloads = DownloadsPath();
	u32 refused = 0;
	for (const std::string &n : names) {
		u32 index = IndexOf(win->FileList(), n);
		ASSERT_NE(0u, index) << n;
		win->FileList()->DeselectAll();
		win->FileList()->SetItemSelect(index, true);
		u32 before = Transfers();
		try {
			Hit(win, kCmd_FileDownload, 1);
		} catch (const SError &err) {
			// A safe name this file system still cannot store (a leaf of 252 bytes or more passes the platform's
			// path limit; "-PT" and a superscript fails under Wine's code page): a clear file error, no task.
			EXPECT_EQ(errorType_FileSys, err.type) << n;
			// A refused name must leave the task count unchanged.
			EXPECT_EQ(before, Transfers()) << n;
			refused++;
			continue;
		}
		ASSERT_EQ(before + 1, Transfers()) << n;
		CMyDownloadFileTask *task = Last<CMyDownloadFileTask>();
		ASSERT_NE(nullptr, task) << n;
		// The task made the partial file, "<local name>.cpf", in the download folder.
		std::string partial = WinPathOf(task->mFile);
		ASSERT_TRUE(WinExists(partial)) << n;
		ASSERT_EQ(".cpf", partial.substr(partial.size() - 4)) << n;
		// The partial file's path less ".cpf" is the local file's path, which must lie directly in
		// the download folder.
		std::string local = partial.substr(0, partial.size() - 4);
		ASSERT_EQ(downloads + "\\", local.substr(0, downloads.size() + 1)) << n;
		std::string leaf = local.substr(downloads.size() + 1);
		u8 server[256], rule[256];
		// The server name as a length-prefixed string, so it can go through the same
		// MakeLocalFileName rule the download used; 255 still fits the length byte.
		server[0] = (u8)n.size();
		UMemory::Copy(server + 1, n.data(), (u32)n.size());
		MakeLocalFileName(server, rule);
		EXPECT_EQ(std::string((const char *)rule + 1, rule[0]), leaf) << n;
		EXPECT_EQ(std::string::npos, leaf.find_first_of("\\/:*?")) << n;
		// The leaf plus ".cpf" must fit in 255 characters.
		EXPECT_LE(leaf.size() + 4, 255u) << n;
		// The task keeps the server's name unchanged, whatever local name it chose.
		EXPECT_EQ(n, std::string((const char *)task->mFileFldrName + 1, task->mFileFldrName[0]));
		EXPECT_FALSE(task->mResumed);
		delete task;
		EXPECT_FALSE(WinExists(partial)) << n;	// an empty partial file goes with its task
	}
	// At most the three names the comment above describes may be refused.
	EXPECT_LE(refused, 3u);
}

// Shortcuts planted in the download folder under the names a download makes: none is followed.
TEST_F(CMyFileSession, AShortcutPlantedInTheDownloadFolderRedirectsNoDownload)
{
	Connect();
	// The tick count makes the name unlikely to meet leftovers from earlier runs.
	std::string unique = "Planted " + std::to_string(::GetTickCount());
	CMyFileListWin *win = dynamic_cast<CMyFileListWin *>(OpenRoot(kFilesStyle_List, {File(unique + ".txt")}));
	ASSERT_NE(nullptr, win);
	std::string downloads = DownloadsPath();
	// A folder beside the download folder, not inside it, holding the shortcuts' target.
	std::string outside = Made(downloads + " " + unique);
	ASSERT_TRUE(::CreateDirectoryA(outside.c_str(), nullptr));
	std::string target = outside + "\\target.txt";
	WriteWin(target);
	std::string local = downloads + "\\" + unique + ".txt";
	// One shortcut under the local name plus .lnk and one under the partial name plus .cpf.lnk,
	// both aimed at the outside file.
	for (const std::string &link : {Made(local + ".lnk"), Made(local + ".cpf.lnk")})
		ASSERT_TRUE(MakeShortcut(link, target)) << link;
	SelectOnly(win->FileList(), unique + ".txt");
	u32 before = Transfers();
	Hit(win, kCmd_FileDownload, 1);
	EXPECT_TRUE(mFileApp->asked.empty());	// nothing there to resume or replace
	EXPECT_TRUE(mFileApp->saveNames.empty());
	ASSERT_EQ(before + 1, Transfers());
	CMyDownloadFileTask *task = Last<CMyDownloadFileTask>();
	ASSERT_NE(nullptr, task);
	// Made also registers the partial file for cleanup, since deleting the task is expected to
	// remove it.
	EXPECT_EQ(Made(local + ".cpf"), WinPathOf(task->mFile));
	EXPECT_TRUE(WinExists(local + ".cpf"));
	delete task;
	EXPECT_TRUE(WinExists(local + ".lnk"));
	EXPECT_TRUE(WinExists(local + ".cpf.lnk"));
	WIN32_FILE_ATTRIBUTE_DATA data;
	ASSERT_TRUE(::GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &data));
	EXPECT_EQ(4u, data.nFileSizeLow);	// untouched
}

TEST_F(CMyFileSession, ReplacingPutsTheOldItemInTheRecycleBinAndAsksAgainWhenItCannot)
{
	Connect();
	const char *xdg = std::getenv("XDG_DATA_HOME");
	// The recycle bin is located through this variable, so the test cannot run without it.
	ASSERT_NE(nullptr, xdg);
	std::string unique = "Replaced " + std::to_string(::GetTickCount());
	CMyFileListWin *win = dynamic_cast<CMyFileListWin *>(OpenRoot(kFilesStyle_List,
		{PeerFolder(unique, 2), File(unique + ".txt")}));
	ASSERT_NE(nullptr, win);
	std::string downloads = DownloadsPath();
	std::string folder = Made(downloads + "\\" + unique);
	::CreateDirectoryA(folder.c_str(), nullptr);
	WriteWin(folder + "\\one");
	WriteWin(folder + "\\two");
	// A folder already there: box 133, Replace: it goes to the recycle bin, files and all.
	mFileApp->answers = {2};
	SelectOnly(win->FileList(), unique);
	u32 before = Transfers();
	Hit(win, kCmd_FileDownload, 1);
	ASSERT_EQ(1u, mFileApp->asked.size());
	EXPECT_EQ(133, mFileApp->asked[0].id);
	EXPECT_EQ(unique, mFileApp->asked[0].text);
	// The download made the folder anew, empty: what it held is in the bin.
	EXPECT_FALSE(WinExists(folder + "\\one"));
	EXPECT_FALSE(WinExists(folder + "\\two"));
	// The XDG data folder as a Windows path on drive Z:, with slashes turned into backslashes,
	// where the Trash folder is looked for.
	std::string bin = std::string("Z:") + xdg;
	for (char &c : bin)
		if (c == '/') c = '\\';
	EXPECT_TRUE(WinExists(bin + "\\Trash\\files\\" + unique + "\\one"));
	EXPECT_TRUE(WinExists(bin + "\\Trash\\files\\" + unique + "\\two"));
	ASSERT_EQ(before + 1, Transfers());
	CMyDownloadFldrTask *folderTask = Last<CMyDownloadFldrTask>();
	ASSERT_NE(nullptr, folderTask);
	EXPECT_FALSE(folderTask->mResumed);
	EXPECT_EQ(folder, WinPathOf(folderTask->mFldr));
	EXPECT_TRUE(WinExists(folder));	// made anew, empty
	// A complete file there: the save dialog; the item picked goes to the bin. When it cannot, the dialog again.
	std::string file = Made(downloads + "\\" + unique + ".txt");
	WriteWin(file);
	std::string elsewhere = Made(downloads + "\\" + unique + " other.txt");
	WriteWin(elsewhere);
	std::string fresh = Made(downloads + "\\" + unique + " fresh.txt");
	// With trashing refused, the first picked path is kept and the dialog must be shown again; the
	// second queued path is then used.
	mFileApp->refuseTrash = true;
	mFileApp->savePaths = {elsewhere, fresh};
	SelectOnly(win->FileList(), unique + ".txt");
	Hit(win, kCmd_FileDownload, 1);
	// Two save dialogs, both suggesting the server's name.
	ASSERT_EQ(2u, mFileApp->saveNames.size());
	EXPECT_EQ(unique + ".txt", mFileApp->saveNames[0]);
	EXPECT_TRUE(WinExists(elsewhere));	// refused: kept, and the user asked again
	ASSERT_EQ(before + 2, Transfers());
	ASSERT_NE(nullptr, Last<CMyDownloadFileTask>());
	EXPECT_EQ(Made(fresh + ".cpf"), WinPathOf(Last<CMyDownloadFileTask>()->mFile));
	// Cancelled: nothing.
	mFileApp->refuseTrash = false;
	// The save queue is now empty, so the dialog returns null: no transfer starts and the existing
	// file stays.
	Hit(win, kCmd_FileDownload, 1);
	EXPECT_EQ(before + 2, Transfers());
	EXPECT_TRUE(WinExists(file));
}

TEST_F(CMyFileSession, UploadsAskAboutPartialUploadsFromTheTargetFoldersListing)
{
	Connect();
	std::string downloads = DownloadsPath();
	std::string local = Made(downloads + "\\big.zip");
	WriteWin(local);
	TBytes docs = Path({"Docs"});
	// A window built directly on Docs, with nothing cached for that folder.
	CMyFileListWin *win = new CMyFileListWin(UMemory::New(docs.data(), (u32)docs.size()), (u32)docs.size(), 0);
	// Not cached: the folder is listed first, the question waits for it, outside the task loop.
	Serve({File("big.zip.cpf", "CRft", "CRVC")});
	// The answer 1 to question 134 is expected to make the upload a resume.
	mFileApp->selectPaths = {local};
	mFileApp->answers = {1};
	u32 before = Transfers();
	Hit(win, kCmd_FileUpload, 1);
	ASSERT_TRUE(PeerDone());
	// Polled because the upload starts only once the listing has arrived.
	ASSERT_TRUE(Loop([&] { return Transfers() == before + 1; }));
	ASSERT_EQ(1u, mFileApp->asked.size());
	EXPECT_EQ(134, mFileApp->asked[0].id);
	EXPECT_EQ("big.zip", mFileApp->asked[0].text);
	CMyUploadFileTask *upload = Last<CMyUploadFileTask>();
	ASSERT_NE(nullptr, upload);
	// Field 204 is present only on a resumed upload.
	EXPECT_NE(0u, UFieldData::GetFieldSize(upload->mFieldData, 204));	// a resume
	// It asked the server at once; the peer reads that request before the listings below.
	mPeer.ExpectTransfer(203);
	Mark();
	// Docs is the folder listed for the question.
	EXPECT_EQ((std::vector<std::string>{"Docs"}), mPeer.FileListRequests().back().path);
	// The upload marked the folder stale; cached again, the question comes at once. Cancel starts nothing.
	EXPECT_EQ(nullptr, mApp->SearchCacheFileList(docs.data(), (u32)docs.size()));
	{
		// A field block with one 200 field holding the record, the same form as the server's
		// listing, put straight into the cache.
		StFieldData listing;
		TBytes r = PeerFileRecord(File("big.zip.cpf", "CRft", "CRVC"));
		UFieldData::AddField(listing, 200, r.data(), (u32)r.size());
		mApp->AddCacheFileList(docs.data(), (u32)docs.size(), listing);
	}
	mFileApp->selectPaths = {local};
	mFileApp->answers = {2};
	Hit(win, kCmd_FileUpload, 1);
	// Answered at once from the cache; the answer 2 starts nothing, as the unchanged count shows.
	ASSERT_TRUE(Loop([&] { return mFileApp->asked.size() == 2; }));
	EXPECT_EQ(before + 1, Transfers());
	// A listing that fails ends the wait: no question, a new upload. The window closed meanwhile does not matter.
	mApp->ChangedCacheFileList(docs.data(), (u32)docs.size());
	// Docs is marked stale first, so the next uploads need a new listing and get the error reply.
	mPeer.ExpectFileList();
	mPeer.ReplyError(1, "");
	Mark();
	// One queued path for each of the two Hits.
	mFileApp->selectPaths = {local, local};
	Hit(win, kCmd_FileUpload, 1);
	Hit(win, kCmd_FileUpload, 1);	// a second one waits for the same listing
	delete win;
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return Transfers() == before + 3; }));
	ASSERT_NE(nullptr, Last<CMyUploadFileTask>());
	EXPECT_EQ(0u, UFieldData::GetFieldSize(Last<CMyUploadFileTask>()->mFieldData, 204));
	EXPECT_EQ(1, mPeer.TransferRequest().option);
	EXPECT_EQ("big.zip", mPeer.TransferRequest().name);
	EXPECT_EQ((std::vector<std::string>{"Docs"}), mPeer.TransferRequest().path);
	EXPECT_EQ(2u, mFileApp->asked.size());
	// Two in all: the first test listing and the one shared by the two waiting uploads.
	EXPECT_EQ(2u, mPeer.FileListRequests().size());	// one listing for the two waiting together
	// No upload is left waiting once both have started.
	EXPECT_EQ(0u, mApp->mPendingUploads.GetItemCount());
}

TEST_F(CMyFileSession, AnUploadWaitingForItsListingEndsWithTheSession)
{
	Connect();
	std::string local = Made(DownloadsPath() + "\\wait.bin");
	WriteWin(local);
	TBytes docs = Path({"Docs"});
	CMyFileListWin *win = new CMyFileListWin(UMemory::New(docs.data(), (u32)docs.size()), (u32)docs.size(), 0);
	// The listing is expected but never answered, so the upload stays pending.
	mPeer.ExpectFileList();
	Mark();
	mFileApp->selectPaths = {local};
	u32 before = Transfers();
	Hit(win, kCmd_FileUpload, 1);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(1u, mApp->mPendingUploads.GetItemCount());
	mApp->DoDisconnect();
	EXPECT_EQ(0u, mApp->mPendingUploads.GetItemCount());
	EXPECT_EQ(0u, mApp->mFileWinList.GetItemCount());
	// Expected to time out: after the disconnect neither a transfer nor a question ever comes.
	EXPECT_FALSE(Loop([&] { return Transfers() != before || !mFileApp->asked.empty(); }, 600));
}

TEST_F(CMyFileSession, AStartupPathNamingAFileSelectsItAndDownloadsNothing)
{
	// A startup path ending in a file name.
	const char *text = "Files/Docs/a.txt";
	mApp->mStartupPath = UMemory::New(text, (u32)strlen(text));
	mApp->mStartupPathSize = (u32)strlen(text);
	mApp->mOptions.nFilesWindow = kFilesStyle_List;
	QueueLogin();
	mPeer.ExpectFileList();
	mPeer.ReplyError(1, "");
	mPeer.ExpectFileList();
	mPeer.ReplyFileList({File("b.txt"), File("a.txt")});
	Mark();
	StartConnect(true);
	ASSERT_TRUE(PeerDone());
	auto requests = mPeer.FileListRequests();
	ASSERT_EQ(2u, requests.size());
	// The whole path is first listed as a folder; the error that follows makes the client list its
	// parent, Docs.
	EXPECT_EQ((std::vector<std::string>{"Docs", "a.txt"}), requests[0].path);
	EXPECT_EQ((std::vector<std::string>{"Docs"}), requests[1].path);
	CMyFileListWin *win = nullptr;
	// Polled until the window exists and holds both items from the Docs listing.
	ASSERT_TRUE(Loop([&] { return (win = FindWindow<CMyFileListWin>()) != nullptr && win->FileList()->GetItemCount() == 2; }));
	EXPECT_EQ("a.txt", NameAt(win->FileList(), win->FileList()->GetFirstSelectedItem()));
	EXPECT_EQ(0u, Transfers());
	EXPECT_EQ(0u, mFileApp->CountBoxes(1002));
}

TEST_F(CMyFileSession, TheExplorerListsOnlyTheFolderTheArrowKeysStopAt)
{
	Connect();
	std::vector<SPeerFileRecord> folders;
	// Twelve folders, "Fa" to "Fl".
	for (int i = 0; i < 12; i++) folders.push_back(PeerFolder("F" + std::string(1, (char)('a' + i)), 0));
	CMyFileExplWin *win = dynamic_cast<CMyFileExplWin *>(OpenRoot(kFilesStyle_Explorer, folders));
	ASSERT_NE(nullptr, win);
	UWindow::BringToFront(win->mWindow);
	ASSERT_TRUE(Loop([&] { return IsFocused(win); }));
	// Two replies are queued up front, Fa's for the click and Fk's for where the arrow keys stop.
	Serve({PeerFolder("Fa", 0)});	// the first, on the first press
	Serve({File("in k")});
	PostClick(win, SRect(win->mTreeScroller->mBounds.left + 40, 31, win->mTreeScroller->mBounds.left + 60, 45));
	// Waits until every mark but the last has been reached, that is, until Fa's listing is served,
	// before the keys are pressed.
	ASSERT_TRUE(Loop([&] { return mMarked >= mMarks - 1; }));
	// Ten Down presses from Fa reach Fk; only the folder where they stop is expected to be listed.
	for (int i = 0; i < 10; i++) PostKey(win, kKey_Down);
	ASSERT_TRUE(PeerDone());
	auto requests = mPeer.FileListRequests();
	ASSERT_EQ(3u, requests.size());
	// Three requests: the root, Fa and Fk, with nothing for the folders passed over.
	EXPECT_EQ((std::vector<std::string>{"Fk"}), requests[2].path);
	ASSERT_TRUE(Loop([&] { return win->mFileListView->GetItemCount() == 1; }));
	// Nothing more was asked: the next request the peer reads is the refresh's own.
	Serve({File("in k")});
	Hit(win, kCmd_Refresh, 1);
	ASSERT_TRUE(PeerDone());
	// Index 3, right after Fk's listing, is the refresh's request, so no request came in between.
	EXPECT_EQ((std::vector<std::string>{"Fk"}), mPeer.FileListRequests()[3].path);
}

TEST_F(CMyFileSession, DeleteNewFolderAndInformationAskFirstAndSendTheirRequests)
{
	Connect();
	TBytes docs = Path({"Docs"});
	// A window built directly on Docs and filled with one record, so item 1 is gone.txt.
	CMyFileListWin *win = new CMyFileListWin(UMemory::New(docs.data(), (u32)docs.size()), (u32)docs.size(), 0);
	{
		StFieldData fields;
		TBytes r = PeerFileRecord(File("gone.txt"));
		UFieldData::AddField(fields, 200, r.data(), (u32)r.size());
		win->SetContent(docs.data(), (u32)docs.size(), fields, false);
	}
	win->FileList()->SetItemSelect(1, true);
	// The answer 2 to question 140 cancels, so no request is sent; the answer 1 then sends 204.
	mFileApp->answers = {2};
	Hit(win, kCmd_Delete, 1);
	EXPECT_EQ(140, mFileApp->asked.back().id);
	EXPECT_EQ(0u, mPeer.FileRequests().size());
	ServeRequest(204);
	mFileApp->answers = {1};
	Hit(win, kCmd_Delete, 1);
	ASSERT_TRUE(PeerDone());
	ASSERT_EQ(1u, mPeer.FileRequests().size());
	EXPECT_EQ("gone.txt", mPeer.FileRequests()[0].name);
	EXPECT_EQ((std::vector<std::string>{"Docs"}), mPeer.FileRequests()[0].path);
	// New Folder asks in its dialog.
	ServeRequest(205);
	// The rescue cancels a dialog still up, so a broken step fails the test instead of hanging it.
	CScript script([] {
		SHitMsgData cancel = {};
		cancel.id = kNewFolderHit_Cancel;
		if (CMyNewFolderWin *w = FindWindow<CMyNewFolderWin>()) w->Hit(cancel);
	});
	// The dialog's own typing is its own test's; here the name is set as typing would leave it.
	script.Then([] { return FindWindow<CMyNewFolderWin>() != nullptr; })
		.Do([] {
			CMyNewFolderWin *w = FindWindow<CMyNewFolderWin>();
			w->mViews.nameText->SetText("Fresh", 5);
			w->UpdateCreateButton();
		})
		.Then([] { return FindWindow<CMyNewFolderWin>()->mViews.createBtn->IsEnabled(); })
		.Do([] {
			SHitMsgData create = {};
			create.id = kNewFolderHit_Create;
			FindWindow<CMyNewFolderWin>()->Hit(create);
		});
	// Runs the dialog modally; the script types the name and presses Create from inside the loop.
	Hit(win, kCmd_NewFolder, 1);
	EXPECT_FALSE(script.mRescued);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ("Fresh", mPeer.FileRequests()[1].name);
	// Get Info, then Save with the name changed: 207 with 201, 202 and 211.
	mPeer.ExpectFileRequest(206);
	// The info reply the peer sends for the 206 request.
	SPeerFileInfo info;
	info.name = "gone.txt";
	info.comment = "c";
	mPeer.ReplyFileInfo(info);
	Mark();
	Hit(win, kCmd_GetInfo, 1);
	ASSERT_TRUE(PeerDone());
	CMyFileInfoWin *infoWin = nullptr;
	ASSERT_TRUE(Loop([&] { return (infoWin = FindWindow<CMyFileInfoWin>()) != nullptr; }));
	ServeRequest(207);
	infoWin->mViews.nameText->SetText("kept.txt", 8);
	// Text set from code is not marked as changed, so the flag is set by hand for Save to send the
	// new name.
	infoWin->mViews.nameText->mHasChanged = 1;
	Hit(infoWin, kCmd_FileSaveInfo, 1);
	ASSERT_TRUE(PeerDone());
	SPeerFileRequest set = mPeer.FileRequests().back();
	EXPECT_EQ(207, set.type);
	EXPECT_EQ("gone.txt", set.name);
	EXPECT_EQ("kept.txt", set.newName);
	// The comment was not touched, so it is left out of the request.
	EXPECT_FALSE(set.hasComment);
	EXPECT_EQ("", set.problem);
	// Saving closes the info window.
	EXPECT_EQ(nullptr, FindWindow<CMyFileInfoWin>());
	delete win;
}

TEST_F(CMyFileSession, ADragOutWhileDisconnectedEndsTheDrop)
{
	bool done = false;
	// With no session, the call is expected to mark the drop done and start no transfer.
	CMyFileWin::DownloadDragSendProc(nullptr, 1, 0, nullptr, &done);
	EXPECT_TRUE(done);
	EXPECT_EQ(0u, Transfers());
}
