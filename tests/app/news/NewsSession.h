#pragma once
// A news session against the scripted peer: the login to a current (151) or an old (149) server, the news
// windows opened by their commands, the questions answered by the test, and a read history in a folder of the
// test's own.
#include "../AppTest.h"
#include "../AppInput.h"
#include "CSessionPeer.h"
#include "CMyItemsWin.h"
#include <atomic>
#include <deque>
#include <string>
#include <vector>

class CMyNewsArticTextWin;
class CMyNewsArticleTreeWin;
class CMyNewsCategoryWin;

// An application whose questions (boxes 160 to 163) are answered by the test, 0 when it gave no answer.
class CNewsTestApp : public CTestApp {
public:
	u16 AskMessageBox(s32 inID, const u8 *inText) override;
	u16 Answer(s32 inID, const std::string &inText);
	std::deque<u16> answers;
	std::vector<SBox> asked;
};

TBytes NewsPath(const std::vector<std::string> &inLevels);	// empty for the root
const u8 *PathData(const TBytes &inPath);	// null for the root
std::string WinTitle(CWindow *inWindow);

class CMyNewsSession : public AppTest {
protected:
	void SetUp() override;
	void TearDown() override;

	// Logged in and agreed; a current server then sends the privileges (all of them unless given).
	void Connect(u32 inVersion = 151, const TBytes &inAccess = TBytes(8, 0xFF));
	void Mark();	// a step after those queued: when it has run, so have they
	bool PeerDone();
	void Hit(CWindow *inWindow, u32 inID, u32 inType = 1, u16 inMods = 0);

	// The peer answers the next news request of the type; Serve370 with bundle entries.
	void Serve370(const std::vector<SPeerNewsItem> &inItems);
	void Serve371(const TBytes &inArticleList);
	void Serve400(const SPeerArticleReply &inReply);
	void ServeEmpty(u16 inType);
	// The root window of the style, opened by the News command and filled.
	CMyItemsWin *OpenRoot(u32 inStyle, const std::vector<SPeerNewsItem> &inItems);
	CMyNewsCategoryWin *NewsWin(CWindow *inWindow);
	// The category's article list window, opened from the bundle window by a double-click on the name.
	CMyNewsArticleTreeWin *OpenCategory(CMyItemsWin *inBundleWin, const std::string &inName, const TBytes &inList);
	bool SelectName(CMyItemsWin *inWin, const std::string &inName);
	// The viewer of the article, opened from the list window.
	CMyNewsArticTextWin *OpenArticle(CMyNewsArticleTreeWin *inList, u32 inID, const SPeerArticleReply &inReply);
	std::vector<SPeerNewsRequest> Requests(u16 inType);
	std::string HistoryPath() const;

	CNewsTestApp *mNewsApp = nullptr;
	CSessionPeer mPeer;
	u32 mMarks = 0;
	std::atomic<u32> mMarked{0};
	std::string mDir;
};
