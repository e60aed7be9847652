/*
 * Implements the news fixture. SetUp installs a fresh test application as the global one, loads
 * the program's resources, gives each test a temporary folder holding its read history, and swaps
 * the delete and composer-close questions for hooks answered from the test's queue; TearDown puts
 * the saved hooks back and empties the folder. Connect scripts the peer's side of the login before
 * driving the app's own connect. Each Serve helper queues one expected request and its reply, then
 * a Mark, so PeerDone returns only after the peer has played everything queued so far. OpenRoot,
 * OpenCategory and OpenArticle chain a Serve, the command that triggers the request, and a wait
 * for the cache entry or window the reply produces.
 */
#include "NewsSession.h"
#include "CMyNewsArticTextWin.h"
#include "CMyNewsArticleTreeWin.h"
#include "CMyNewsCategoryExplWin.h"
#include "CMyNewsCategoryWin.h"
#include "CMyNewsReadHistory.h"
#include "CorvaneNews.h"
#include "CorvanePrefs.h"
#include "UApplication.h"
#include "UFileSys.h"
#include "UTransport.h"
#include "UWindow.h"
#include "Win.h"
#include <cstring>

namespace {

// Lets the free hook functions below reach the test application; set in SetUp and cleared in
// TearDown.
CNewsTestApp *gNewsApp = nullptr;
TAskNewsItemDeleteProc gOldAskItemDelete = nullptr;
CMyNewsArticTextWin::TAskProc gOldAskClose = nullptr;

u16 AnswerItemDelete(const u8 *inKind, const u8 *inName)
{
	// Kind and name are joined by "|", so deleting the bundle General is recorded as "news
	// bundle|General".
	return gNewsApp->Answer(kMsgBox_DeleteNewsItem, PText(inKind) + "|" + PText(inName));
}

u16 AnswerComposerClose(s32 inID)
{
	return gNewsApp->Answer(inID, "");
}

}	// namespace

u16 CNewsTestApp::Answer(s32 inID, const std::string &inText)
{
	// Every question is recorded, even when no answer is queued.
	asked.push_back({inID, inText});
	// Answers are used in order, one per question; an empty queue answers 0.
	if (answers.empty()) return 0;
	u16 a = answers.front();
	answers.pop_front();
	return a;
}

u16 CNewsTestApp::AskMessageBox(s32 inID, const u8 *inText)
{
	return Answer(inID, PText(inText));
}

TBytes NewsPath(const std::vector<std::string> &inLevels)
{
	return inLevels.empty() ? TBytes() : PeerPathData(inLevels);
}

const u8 *PathData(const TBytes &inPath)
{
	return inPath.empty() ? nullptr : inPath.data();
}

std::string WinTitle(CWindow *inWindow)
{
	// Zeroed, with one byte kept back from GetTitle, so the title always ends inside the buffer.
	char text[300] = {};
	u32 n = UWindow::GetTitle(inWindow->mWindow, text, sizeof(text) - 1);
	return std::string(text, n);
}

void CMyNewsSession::SetUp()
{
	UApplication::Init();
	UTransport::Init();
	mNewsApp = new CNewsTestApp;
	gNewsApp = mNewsApp;
	mApp = mNewsApp;
	gApp = mApp;
	SMyPrefs prefs;
	CMyPrefs::SetDefaultRecord(prefs);
	mApp->MakePermanentWindows(prefs);
	ASSERT_TRUE(UseProgramRez());
	mApp->mOptions.bBrowseFolders = false;
	char temp[MAX_PATH];
	::GetTempPathA(sizeof(temp), temp);
	// The process id and test name make each test's folder its own.
	mDir = std::string(temp) + "corvane-news-" + std::to_string(::GetCurrentProcessId()) + "-" +
		::testing::UnitTest::GetInstance()->current_test_info()->name();
	::CreateDirectoryA(mDir.c_str(), nullptr);
	std::string path = HistoryPath();
	mApp->mNZHist = new CMyNewsReadHistory(_FSNewRefFromWinPath(path.c_str(), (u32)path.size()));
	// Saved before the hooks are replaced so TearDown can restore them.
	gOldAskItemDelete = gAskNewsItemDelete;
	gOldAskClose = CMyNewsArticTextWin::sAskProc;
	gAskNewsItemDelete = AnswerItemDelete;
	CMyNewsArticTextWin::sAskProc = AnswerComposerClose;
}

void CMyNewsSession::TearDown()
{
	AppTest::TearDown();
	gNewsApp = nullptr;
	if (gOldAskItemDelete) gAskNewsItemDelete = gOldAskItemDelete;
	if (gOldAskClose) CMyNewsArticTextWin::sAskProc = gOldAskClose;
	TFileSysRef dir = _FSNewRefFromWinPath(mDir.c_str(), (u32)mDir.size());
	UFileSys::DeleteFolderContents(dir);
	UFileSys::Dispose(dir);
	::RemoveDirectoryA(mDir.c_str());
}

std::string CMyNewsSession::HistoryPath() const
{
	return mDir + "\\News History";
}

void CMyNewsSession::Mark()
{
	mMarks++;
	// The peer runs this step after every step already queued, so mMarked catching up with mMarks
	// means they have all run.
	mPeer.Run([this](CTestPeer &) { mMarked++; });
}

bool CMyNewsSession::PeerDone()
{
	// Failed is checked again after the loop, so a failure flagged once the wait has ended still
	// fails.
	return Loop([&] { return mMarked >= mMarks && !mPeer.Failed(); }) && !mPeer.Failed();
}

void CMyNewsSession::Connect(u32 inVersion, const TBytes &inAccess)
{
	mPeer.AcceptHandshake();
	mPeer.ExpectLogin();
	SPeerLoginReply reply;
	reply.version = inVersion;
	reply.serverName = "Peer";
	mPeer.ReplyLogin(reply);
	// Version 150 and up exchange the agreement and then send the access bits; older servers
	// expect the user info instead.
	if (inVersion >= 150) {
		SPeerAgreement agreement;
		agreement.noAgreement = 1;
		mPeer.SendAgreement(agreement);
		mPeer.ExpectAgreed();
		mPeer.ReplyAgreed();
	} else mPeer.ExpectSetUserInfo();
	mPeer.ExpectUserList();
	mPeer.ReplyUserList({});
	if (inVersion >= 150) mPeer.SendUserAccess(inAccess);
	Mark();
	std::string address = "127.0.0.1:" + std::to_string(mPeer.Port());
	mApp->DoConnect(P(address.c_str()), nullptr, P("guest"), P(""), false);
	// An old server sends no access bits, so the wait expects all eight bytes set.
	TBytes access = inVersion >= 150 ? inAccess : TBytes(8, 0xFF);
	ASSERT_TRUE(Loop([&] {
		return mApp->mIsAgreed && mMarked >= mMarks && std::memcmp(mApp->mMyAccess.data, access.data(), 8) == 0;
	}));
}

void CMyNewsSession::Hit(CWindow *inWindow, u32 inID, u32 inType, u16 inMods)
{
	SHitMsgData hit = {};
	hit.id = inID;
	hit.type = inType;
	// The modifiers go into both part and param.
	hit.part = inMods;
	hit.param = inMods;
	mApp->WindowHit(inWindow, hit);
}

void CMyNewsSession::Serve370(const std::vector<SPeerNewsItem> &inItems)
{
	mPeer.ExpectNews(370);
	mPeer.ReplyNewsCatList(inItems);
	Mark();
}

void CMyNewsSession::Serve371(const TBytes &inArticleList)
{
	mPeer.ExpectNews(371);
	mPeer.ReplyArticleList(inArticleList);
	Mark();
}

void CMyNewsSession::Serve400(const SPeerArticleReply &inReply)
{
	mPeer.ExpectNews(400);
	mPeer.ReplyArticle(inReply);
	Mark();
}

void CMyNewsSession::ServeEmpty(u16 inType)
{
	mPeer.ExpectNews(inType);
	mPeer.ReplyFields(CPeerFields().Bytes());
	Mark();
}

std::vector<SPeerNewsRequest> CMyNewsSession::Requests(u16 inType)
{
	std::vector<SPeerNewsRequest> out;
	for (const SPeerNewsRequest &r : mPeer.NewsRequests())
		if (r.type == inType) out.push_back(r);
	return out;
}

CMyNewsCategoryWin *CMyNewsSession::NewsWin(CWindow *inWindow)
{
	return NewsWinOf(inWindow);
}

CMyItemsWin *CMyNewsSession::OpenRoot(u32 inStyle, const std::vector<SPeerNewsItem> &inItems)
{
	mApp->mOptions.nNewsWindow = (u8)inStyle;
	Serve370(inItems);
	mApp->DoShowNewsWin();
	if (!PeerDone()) return nullptr;
	// The root's listing is cached under a null path of size 0; its arrival shows the reply was
	// handled.
	if (!Loop([&] { return mApp->SearchCacheBundleList(nullptr, 0) != nullptr; })) return nullptr;
	return mApp->GetRootNewsFolderWin();
}

bool CMyNewsSession::SelectName(CMyItemsWin *inWin, const std::string &inName)
{
	CMyNewsCategoryWin *win = NewsWin(inWin);
	return win && win->SelectNames(P(inName.c_str())) != 0;
}

static u32 ViewID(CMyItemsWin *inWin)
{
	// A hit on the list or tree view's own id is how a double-click reaches the window; any other
	// window gives 0.
	if (auto *list = dynamic_cast<CMyItemsListWin *>(inWin)) return list->mListView->mID;
	if (auto *tree = dynamic_cast<CMyItemsTreeWin<SNewsCatItm> *>(inWin)) return tree->mTreeView->mID;
	return 0;
}

CMyNewsArticleTreeWin *CMyNewsSession::OpenCategory(CMyItemsWin *inBundleWin, const std::string &inName,
	const TBytes &inList)
{
	if (!SelectName(inBundleWin, inName)) return nullptr;
	u32 size = 0;
	StPtr parent(NewsWin(inBundleWin)->GetSelectedParentBundlePath(size));
	u32 pathSize = 0;
	// The category's full path, its parent bundle's path plus its name, keys both the article
	// cache and the article window.
	StPtr path(CMyPathData::MakeChildPath(parent, size, P(inName.c_str()), &pathSize));
	Serve371(inList);
	Hit(inBundleWin, ViewID(inBundleWin), itemHit_Open);
	if (!PeerDone()) return nullptr;
	if (!Loop([&] { return mApp->SearchCacheArticleList(path, pathSize) != nullptr; })) return nullptr;
	return mApp->GetNewsArticleListWinByPath(path, pathSize, 0);
}

CMyNewsArticTextWin *CMyNewsSession::OpenArticle(CMyNewsArticleTreeWin *inList, u32 inID,
	const SPeerArticleReply &inReply)
{
	inList->Articles()->SetSelectedItem(inID);
	Serve400(inReply);
	Hit(inList, kCmd_ArticleListView, itemHit_Open);
	if (!PeerDone()) return nullptr;
	CMyNewsArticTextWin *win = nullptr;
	Loop([&] {
		win = CMyNewsArticTextWin::FindWindowByPathAndID(inID, inList->mPathData, inList->mPathSize, 0);
		// Waits until the viewer shows the reply's title and its fetch task has gone.
		return win && WinTitle(win) == inReply.title && !mApp->SearchGetNewsArticleTask(inList->mPathData,
			inList->mPathSize, inID);
	});
	return win;
}
