// Articles against the peer: the viewer and its links, moving with Control and the arrows, R and Send, the
// composer's closing question, deleting, Alt-click read marks, and what a disconnect keeps.
#include "NewsSession.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CMyNewsArticTextWin.h"
#include "CMyNewsArticleTreeWin.h"
#include "CMyNewsCategoryExplWin.h"
#include "CMyNewsCategoryListWin.h"
#include "CMyNewsReadHistory.h"
#include "CMyNewsTasks.h"
#include "CTextView.h"
#include "CorvaneNews.h"
#include "UEditText.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UWindow.h"
#include "../../foundation/TestFolder.h"

namespace {

SPeerArticle Art(u32 inID, u32 inParent, const std::string &inTitle)
{
	SPeerArticle a;
	a.id = inID;
	a.parent = inParent;
	a.title = inTitle;
	return a;
}

// Talk: 1 "Hello" with the reply 2 (its reply 3), and 4 "Other".
TBytes TalkList()
{
	return PeerArticleListData({Art(1, 0, "Hello"), Art(2, 1, "Re: Hello"), Art(3, 2, "Re: Hello"), Art(4, 0, "Other")},
		-1, "Talk");
}

SPeerArticleReply Reply(const std::string &inTitle, s64 inPrev, s64 inNext, s64 inParent, s64 inChild,
	const std::string &inText = "Some text.")
{
	SPeerArticleReply r;
	r.title = inTitle;
	r.poster = "ann";
	r.date = PeerStamp(2024, 0, 31 * 86400 + 13 * 3600 + 4 * 60 + 5);
	r.prev = inPrev, r.next = inNext, r.parent = inParent, r.firstChild = inChild;
	r.text = TBytes(inText.begin(), inText.end());
	return r;
}

const std::vector<SPeerNewsItem> kRoot = {PeerNewsCategory("Talk", 4, 1, 5)};

std::string Label(CLabelView *inLabel) { return HandleText(inLabel->mText); }

u32 CountArticleWindows() { return gApp->mNewsArticTxtWinList.GetItemCount(); }

// The window in front, where clicks and shortcut keys reach it.
bool ToFront(CWindow *inWin)
{
	UWindow::BringToFront(inWin->mWindow);
	return RunLoopUntil([inWin] { return UWindow::GetState(inWin->mWindow) == windowState_Foreground; });
}

}	// namespace

class CMyArticleSession : public CMyNewsSession {
protected:
	CMyNewsArticleTreeWin *OpenTalk(const TBytes &inAccess = TBytes(8, 0xFF))
	{
		Connect(151, inAccess);
		mRoot = OpenRoot(kNewsStyle_List, kRoot);
		return mRoot ? OpenCategory(mRoot, "Talk", TalkList()) : nullptr;
	}
	CMyItemsWin *mRoot = nullptr;
};

TEST_F(CMyArticleSession, AnArticleOpensInAViewerFilledFromItsReply)
{
	CMyNewsArticleTreeWin *list = OpenTalk();
	ASSERT_NE(nullptr, list);
	CMyNewsArticTextWin *win = OpenArticle(list, 2, Reply("Re: Hello", 0, 5, 1, 3, "Thanks."));
	ASSERT_NE(nullptr, win);
	SPeerNewsRequest r = Requests(400).back();
	EXPECT_EQ((std::vector<std::string>{"Talk"}), r.path);
	EXPECT_EQ(2u, r.id);
	EXPECT_EQ("text/plain", r.flavor);
	EXPECT_EQ("", r.problem);
	EXPECT_EQ("Re: Hello", WinTitle(win));
	EXPECT_EQ("Re: Hello", Label(win->mViews.titleLbl));
	EXPECT_EQ("ann", Label(win->mViews.poster));
	EXPECT_EQ("Talk", Label(win->mViews.category));
	EXPECT_NE(std::string::npos, Label(win->mViews.date).find("2024"));
	EXPECT_NE(std::string::npos, Label(win->mViews.date).find(":04:05"));
	EXPECT_EQ("Thanks.", TextOf(win->mViews.data));
	// Links of 0 disable their buttons; present ones enable them.
	EXPECT_FALSE(win->mViews.goPrev->IsEnabled());
	EXPECT_TRUE(win->mViews.goNext->IsEnabled());
	EXPECT_TRUE(win->mViews.goParent->IsEnabled());
	EXPECT_TRUE(win->mViews.goChild->IsEnabled());
	EXPECT_TRUE(win->mViews.repl->IsEnabled());
	// Opened and read: marked in the category's read list.
	EXPECT_TRUE(list->Articles()->mReadList->IsRead(2));
	// Opening it again brings the viewer forward and asks nothing.
	Hit(list, kCmd_ArticleListView, itemHit_Open);
	EXPECT_EQ(1u, CountArticleWindows());
	EXPECT_EQ(1u, Requests(400).size());
}

TEST_F(CMyArticleSession, ALongTextIsCutAndAnotherFlavourLeavesTheTextAlone)
{
	CMyNewsArticleTreeWin *list = OpenTalk();
	ASSERT_NE(nullptr, list);
	// A field holds at most 65,535 bytes: the longest text a reply can carry is shown whole.
	SPeerArticleReply big = Reply("Hello", 0, 4, 0, 2, std::string(65535, 'x'));
	CMyNewsArticTextWin *win = OpenArticle(list, 1, big);
	ASSERT_NE(nullptr, win);
	EXPECT_EQ(65535u, UEditText::GetTextSize(win->mViews.data->mText));
	SPeerArticleReply gif = Reply("Other", 1, 0, 0, 0, "GIF89a");
	gif.flavor = "image/gif";
	CMyNewsArticTextWin *other = OpenArticle(list, 4, gif);
	ASSERT_NE(nullptr, other);
	EXPECT_EQ("", TextOf(other->mViews.data));
	EXPECT_EQ("Other", Label(other->mViews.titleLbl));
	EXPECT_TRUE(other->mViews.goPrev->IsEnabled());
	// Links left out are 0.
	SPeerArticleReply bare = Reply("Hello", -1, -1, -1, -1, "again");
	bare.flavor = "text/plainer";
	Serve400(bare);
	new CMyGetNewsArticleDataTask(list->mPathData, list->mPathSize, 1, nullptr, "text/plain", 0);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return !win->mViews.goNext->IsEnabled(); }));
	EXPECT_FALSE(win->mViews.goChild->IsEnabled());
	EXPECT_EQ(65535u, UEditText::GetTextSize(win->mViews.data->mText));	// "text/plainer" is another flavour
}

TEST_F(CMyArticleSession, ControlAndTheArrowsMoveTheViewerInPlace)
{
	CMyNewsArticleTreeWin *list = OpenTalk();
	ASSERT_NE(nullptr, list);
	CMyNewsArticTextWin *win = OpenArticle(list, 1, Reply("Hello", 0, 4, 0, 2));
	ASSERT_NE(nullptr, win);
	// Control+Right: the first reply, in the same window; its parent is known at once.
	Serve400(Reply("Re: Hello", 0, 0, 1, 3, "Reply text"));
	SKeyMsgData right = {0, 0, kKey_Right, kMod_Control};
	win->KeyDown(right);
	EXPECT_EQ(2u, win->mID);
	EXPECT_TRUE(win->mViews.goParent->IsEnabled());
	EXPECT_FALSE(win->mViews.goChild->IsEnabled());	// not known before the reply
	CMyGetNewsArticleDataTask *task = nullptr;
	for (u32 i = 1; i <= mApp->mTaskList.GetItemCount(); i++)
		if (auto *t = dynamic_cast<CMyGetNewsArticleDataTask *>(mApp->mTaskList.GetItem(i))) task = t;
	ASSERT_NE(nullptr, task);
	u8 desc[64];
	u32 n = task->GetShortDesc(desc, sizeof(desc));
	EXPECT_EQ("Getting first reply...", std::string((const char *)desc, n));
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return TextOf(win->mViews.data) == "Reply text"; }));
	EXPECT_EQ(2u, Requests(400).back().id);
	EXPECT_TRUE(win->mViews.goChild->IsEnabled());
	EXPECT_EQ(1u, CountArticleWindows());
	EXPECT_EQ(2u, list->Articles()->GetSelectedItemNameAndID(nullptr));	// the list follows
	EXPECT_TRUE(list->Articles()->mReadList->IsRead(2));
	// Next at the same level, without Alt: in place, Previous enabled at once.
	win->SetNextArticID(4);
	Serve400(Reply("Other", 1, 0, 0, 0));
	Hit(win, kCmd_ArticleGoNext, 1);
	EXPECT_EQ(4u, win->mID);
	EXPECT_TRUE(win->mViews.goPrev->IsEnabled());
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return win->mPrevID == 1 && !mApp->SearchGetNewsArticleTask(list->mPathData,
		list->mPathSize, 4); }));
	// With Alt a second viewer opens and the first one stays: a click on Previous with Alt held, which the
	// button reports as a hit of type 2 without modifiers.
	Serve400(Reply("Hello", 0, 4, 0, 2));
	ASSERT_TRUE(ToFront(win));
	PostClick(win, win->mViews.goPrev->mBounds, kMod_Alt);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([] { return CountArticleWindows() == 2; }));
	EXPECT_EQ(2u, CountArticleWindows());
	EXPECT_EQ(4u, win->mID);
	// Moving onto an article that has its viewer: that one comes forward and, without Alt, this one closes.
	Hit(win, kCmd_ArticleGoPrev, 1);
	EXPECT_EQ(1u, CountArticleWindows());
	EXPECT_EQ(nullptr, CMyNewsArticTextWin::FindWindowByPathAndID(4, list->mPathData, list->mPathSize, 0));
}

TEST_F(CMyArticleSession, ControlUpInAViewerIsItsPreviousArticleNotTheShortcutTablesOpenParent)
{
	CMyNewsArticleTreeWin *list = OpenTalk();
	ASSERT_NE(nullptr, list);
	CMyNewsArticTextWin *win = OpenArticle(list, 4, Reply("Other", 1, 0, 0, 0));
	ASSERT_NE(nullptr, win);
	SKeyMsgData controlUp = {0, 0, kKey_Up, kMod_Control};
	SKeyMsgData controlAltUp = {0, 0, kKey_Up, kMod_Control | kMod_Alt};
	// The table matches Control+Up with Alt too: with Alt the previous article opens in a new viewer.
	ASSERT_TRUE(ToFront(win));
	Serve400(Reply("Hello", 0, 4, 0, 2));
	mApp->KeyCommand(kCmd_GoBack, controlAltUp);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(2u, CountArticleWindows());
	EXPECT_EQ(4u, win->mID);
	// Without: the previous article's viewer comes forward and this one closes.
	ASSERT_TRUE(ToFront(win));
	mApp->KeyCommand(kCmd_GoBack, controlUp);
	EXPECT_EQ(1u, CountArticleWindows());
	EXPECT_EQ(nullptr, CMyNewsArticTextWin::FindWindowByPathAndID(4, list->mPathData, list->mPathSize, 0));
	EXPECT_EQ(1u, mApp->mArticleTreeWinList.GetItemCount());
}

TEST_F(CMyArticleSession, RRepliesWithATitleCutTo31AndSendPostsIt)
{
	CMyNewsArticleTreeWin *list = OpenTalk();
	ASSERT_NE(nullptr, list);
	std::string longTitle(29, 'T');
	CMyNewsArticTextWin *viewer = OpenArticle(list, 4, Reply(longTitle, 1, 0, 0, 0));
	ASSERT_NE(nullptr, viewer);
	SKeyMsgData r = {0, 'r', 0, 0};
	viewer->KeyDown(r);	// a click on Reply: its hit comes through the queue
	ASSERT_TRUE(Loop([] { return CountArticleWindows() == 2; }));
	CMyNewsArticTextWin *composer = nullptr;
	for (u32 i = 1; i <= CountArticleWindows(); i++)
		if (mApp->mNewsArticTxtWinList.GetItem(i)->mIsComposing) composer = mApp->mNewsArticTxtWinList.GetItem(i);
	ASSERT_NE(nullptr, composer);
	std::string expected = "Re: " + std::string(27, 'T');
	EXPECT_EQ(expected, WinTitle(composer));
	EXPECT_EQ(expected, TextOf(composer->mViews.titleTxt));
	EXPECT_EQ(4u, composer->mParentID);
	composer->mViews.data->SetText("My answer", 9);
	mPeer.ExpectNews(410);
	mPeer.ReplyFields(CPeerFields().Bytes());
	Mark();
	Hit(composer, kCmd_ArticleSend, 1);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(1u, CountArticleWindows());	// the composer closed
	SPeerNewsRequest post = Requests(410).at(0);
	EXPECT_EQ("", post.problem);
	EXPECT_EQ((std::vector<u16>{325, 326, 328, 334, 327, 333}), post.ids);
	EXPECT_EQ((std::vector<std::string>{"Talk"}), post.path);
	EXPECT_EQ(4u, post.id);
	EXPECT_EQ(expected, post.title);
	EXPECT_EQ(0u, post.flags);
	EXPECT_EQ("text/plain", post.flavor);
	EXPECT_EQ("My answer", std::string(post.text.begin(), post.text.end()));
	EXPECT_EQ(nullptr, mApp->SearchCacheArticleList(list->mPathData, list->mPathSize));	// stale
	// A title that begins with "Re: " is kept; "re: " gets the prefix.
	SKeyMsgData big = {0, 'R', 0, 0};
	viewer->SetMyTitle(P("Re: kept"));
	viewer->KeyDown(big);
	ASSERT_TRUE(Loop([] { return CountArticleWindows() == 2; }));
	viewer->SetMyTitle(P("re: low"));
	viewer->KeyDown(big);
	ASSERT_TRUE(Loop([] { return CountArticleWindows() == 3; }));
	std::vector<std::string> titles;
	for (u32 i = 1; i <= CountArticleWindows(); i++)
		if (mApp->mNewsArticTxtWinList.GetItem(i)->mIsComposing) titles.push_back(WinTitle(mApp->mNewsArticTxtWinList.GetItem(i)));
	EXPECT_EQ((std::vector<std::string>{"Re: kept", "Re: re: low"}), titles);
}

TEST_F(CMyArticleSession, AComposerAsksBeforeItClosesWithTextAndSendsAfterTheQuestion)
{
	CMyNewsArticleTreeWin *list = OpenTalk();
	ASSERT_NE(nullptr, list);
	auto compose = [&](const std::string &inTitle, const std::string &inText) {
		Hit(list, kCmd_NewArticle, 1);
		CMyNewsArticTextWin *w = mApp->mNewsArticTxtWinList.GetItem(CountArticleWindows());
		if (!inTitle.empty()) {
			w->mViews.titleTxt->SetText(inTitle.data(), (u32)inTitle.size());
			Hit(w, kCmd_ArticleTitleChanged, 1);
		}
		if (!inText.empty()) w->mViews.data->SetText(inText.data(), (u32)inText.size());
		return w;
	};
	// Empty: closes without a question.
	mApp->DoCloseWindow(compose("", ""));
	EXPECT_EQ(0u, CountArticleWindows());
	EXPECT_TRUE(mNewsApp->asked.empty());
	// 3 keeps it; 2 discards it.
	CMyNewsArticTextWin *w = compose("Title", "Text");
	mNewsApp->answers = {3, 2};
	mApp->DoCloseWindow(w);
	EXPECT_EQ(1u, CountArticleWindows());
	mApp->DoCloseWindow(w);
	EXPECT_EQ(0u, CountArticleWindows());
	ASSERT_EQ(2u, mNewsApp->asked.size());
	EXPECT_EQ(kMsgBox_CloseComposer, mNewsApp->asked[0].id);
	// 1 sends it, then closes it: nothing of the window is touched after.
	mPeer.ExpectNews(410);
	mPeer.ReplyFields(CPeerFields().Bytes());
	Mark();
	w = compose("A title that is longer than thirty-one", "Posted on close");
	EXPECT_EQ("A title that is longer than thi", WinTitle(w));
	mNewsApp->answers = {1};
	mApp->DoCloseWindow(w);
	EXPECT_EQ(0u, CountArticleWindows());
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ("A title that is longer than thi", Requests(410).back().title);
	EXPECT_EQ(0u, Requests(410).back().id);	// a new thread
	// Without a title, Send does nothing; with a title and no text it asks box 162 (2 closes).
	w = compose("", "text only");
	Hit(w, kCmd_ArticleSend, 1);
	EXPECT_EQ(1u, CountArticleWindows());
	w->mViews.data->SetText(nullptr, 0);
	w->mViews.titleTxt->SetText("T", 1);
	Hit(w, kCmd_ArticleTitleChanged, 1);
	mNewsApp->answers = {1, 2};
	Hit(w, kCmd_ArticleSend, 1);
	EXPECT_EQ(kMsgBox_EmptyArticle, mNewsApp->asked.back().id);
	EXPECT_EQ(1u, CountArticleWindows());
	Hit(w, kCmd_ArticleSend, 1);
	EXPECT_EQ(0u, CountArticleWindows());
	EXPECT_EQ(1u, Requests(410).size());
}

TEST_F(CMyArticleSession, DeletingAnArticleAsksBeforeItChecksThePrivilege)
{
	TBytes noDelete(8, 0xFF);
	noDelete[33 / 8] &= (u8)~(0x80 >> (33 % 8));
	CMyNewsArticleTreeWin *list = OpenTalk(noDelete);
	ASSERT_NE(nullptr, list);
	EXPECT_FALSE(list->mViews.trash->IsVisible());
	list->Articles()->SetSelectedItem(4);
	mNewsApp->answers = {3, 1};
	Hit(list, kCmd_Delete, 1);	// cancelled: no refusal
	EXPECT_EQ(0u, mNewsApp->CountBoxes(1002));
	EXPECT_EQ(kMsgBox_DeleteArticle, mNewsApp->asked.back().id);
	EXPECT_EQ("Other", mNewsApp->asked.back().text);
	Hit(list, kCmd_Delete, 1);	// answered, then refused
	ASSERT_EQ(1u, mNewsApp->CountBoxes(1002));
	EXPECT_EQ("You are not allowed to delete articles.", mNewsApp->boxes.back().text);
	EXPECT_TRUE(Requests(411).empty());
}

TEST_F(CMyArticleSession, DeletingAnArticleClosesItsViewerAndSaysWhetherTheRepliesGoToo)
{
	CMyNewsArticleTreeWin *list = OpenTalk();
	ASSERT_NE(nullptr, list);
	EXPECT_TRUE(list->mViews.trash->IsVisible());
	ASSERT_NE(nullptr, OpenArticle(list, 4, Reply("Other", 1, 0, 0, 0)));
	ServeEmpty(411);
	ServeEmpty(411);
	mNewsApp->answers = {1, 2};
	list->Articles()->SetSelectedItem(4);
	Hit(list, kCmd_Delete, 1);
	EXPECT_EQ(0u, CountArticleWindows());
	list->Articles()->SetSelectedItem(1);
	Hit(list, kCmd_Delete, 1);
	ASSERT_TRUE(PeerDone());
	auto r = Requests(411);
	ASSERT_EQ(2u, r.size());
	EXPECT_EQ(4u, r[0].id);
	EXPECT_EQ(0u, r[0].deleteReplies);
	EXPECT_EQ(1u, r[1].id);
	EXPECT_EQ(1u, r[1].deleteReplies);
	EXPECT_EQ("", r[1].problem);
	EXPECT_EQ((std::vector<std::string>{"Talk"}), r[1].path);
}

TEST_F(CMyArticleSession, AltClickTogglesTheReadMarkAndTheMarksSurviveAReconnect)
{
	CMyNewsArticleTreeWin *list = OpenTalk();
	ASSERT_NE(nullptr, list);
	CMyNewsArticleTreeView *view = list->Articles();
	CNZReadList *marks = view->mReadList;
	ASSERT_NE(nullptr, marks);
	SMouseMsgData alt = {};
	alt.button = mouseButton_Left;
	alt.mods = kMod_Alt;
	view->TreeItemMouseDown(4, alt);
	EXPECT_TRUE(view->GetTreeItem(4)->read);
	EXPECT_TRUE(marks->IsRead(4));
	view->TreeItemMouseDown(4, alt);
	EXPECT_FALSE(marks->IsRead(4));
	view->TreeItemMouseDown(3, alt);	// a reply deep in the collapsed thread 1
	view->TreeItemMouseDown(1, alt);
	EXPECT_FALSE(view->IsSubtreeUnread(2));
	EXPECT_TRUE(view->IsSubtreeUnread(1));	// 2 is unread: the collapsed root shows bold
	// The disconnect writes the history; the file holds the two ids.
	mApp->KillTasksAndDisconnect();
	EXPECT_EQ(0u, mApp->mArticleTreeWinList.GetItemCount());
	Bytes file = ReadWinFile(HistoryPath());
	ASSERT_GE(file.size(), 14592u + 12);	// the list's count and two ids in block 441
	u32 count = 0;
	for (u32 i = 0; i < 4; i++) count = count << 8 | file[512 + 28 * 0 + 16 + i];
	EXPECT_EQ(441u, count);	// the first list's block
	size_t at = 512 + (441 - 1) * 32;
	EXPECT_EQ((Bytes{0, 0, 0, 2, 1, 0, 0, 0, 3, 0, 0, 0}), Bytes(file.begin() + at, file.begin() + at + 12));
	// Restart: a new history on the same file, a new session; the marks come back.
	delete mApp->mNZHist;
	std::string path = HistoryPath();
	mApp->mNZHist = new CMyNewsReadHistory(_FSNewRefFromWinPath(path.c_str(), (u32)path.size()));
	mApp->ClearCacheLists();
	mPeer.Close();
	Connect();
	CMyItemsWin *root = OpenRoot(kNewsStyle_List, kRoot);
	ASSERT_NE(nullptr, root);
	list = OpenCategory(root, "Talk", TalkList());
	ASSERT_NE(nullptr, list);
	EXPECT_TRUE(list->Articles()->GetTreeItem(1)->read);
	EXPECT_FALSE(list->Articles()->GetTreeItem(2)->read);
	EXPECT_TRUE(list->Articles()->GetTreeItem(3)->read);
}

TEST_F(CMyArticleSession, ACategoryReadToTheEndStaysReadThroughReconnectsInOneRun)
{
	CMyNewsArticleTreeWin *list = OpenTalk();
	ASSERT_NE(nullptr, list);
	SMouseMsgData alt = {};
	alt.button = mouseButton_Left;
	alt.mods = kMod_Alt;
	for (u32 row = 1; row <= 4; row++) list->Articles()->TreeItemMouseDown(row, alt);
	// The bundle list refreshed: Talk's serial 5 seen with everything read.
	auto *bundles = dynamic_cast<CMyNewsCategoryListWin *>(mRoot);
	ASSERT_NE(nullptr, bundles);
	Serve370(kRoot);
	Hit(bundles, kCmd_Refresh, 1);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return bundles->NewsList()->mList.GetItemCount() == 1; }));
	EXPECT_FALSE(bundles->NewsList()->mList.GetItem(1u)->unread);
	auto storedSerial = [&] {
		Bytes file = ReadWinFile(HistoryPath());
		u32 serial = 0;
		for (u32 i = 0; i < 4; i++) serial = serial << 8 | file.at(512 + 24 + i);
		return serial;
	};
	mApp->KillTasksAndDisconnect();
	EXPECT_EQ(5u, storedSerial());	// all four read: Talk's serial kept
	// Twice: Talk shows read at the next login, and a disconnect that changed nothing keeps the serial.
	for (int round = 1; round <= 2; round++) {
		SCOPED_TRACE(round);
		mApp->ClearCacheLists();
		mPeer.Close();
		Connect();
		auto *root = dynamic_cast<CMyNewsCategoryListWin *>(OpenRoot(kNewsStyle_List, kRoot));
		ASSERT_NE(nullptr, root);
		ASSERT_EQ(1u, root->NewsList()->mList.GetItemCount());
		EXPECT_FALSE(root->NewsList()->mList.GetItem(1u)->unread);
		mApp->KillTasksAndDisconnect();
		EXPECT_EQ(5u, storedSerial());
	}
}

TEST_F(CMyArticleSession, ADisconnectKeepsAComposerWithTextAndSendRefusesUntilReconnected)
{
	CMyNewsArticleTreeWin *list = OpenTalk();
	ASSERT_NE(nullptr, list);
	Hit(list, kCmd_NewArticle, 1);
	Hit(list, kCmd_NewArticle, 1);
	ASSERT_EQ(2u, CountArticleWindows());
	CMyNewsArticTextWin *kept = mApp->mNewsArticTxtWinList.GetItem(1u);
	kept->mViews.data->SetText("unsent", 6);
	kept->mViews.titleTxt->SetText("T", 1);
	Hit(kept, kCmd_ArticleTitleChanged, 1);
	mApp->KillTasksAndDisconnect();
	ASSERT_EQ(1u, CountArticleWindows());
	EXPECT_EQ(kept, mApp->mNewsArticTxtWinList.GetItem(1u));
	EXPECT_EQ(0u, mApp->mCategoryWinList.GetItemCount());
	EXPECT_EQ(0u, mApp->mArticleTreeWinList.GetItemCount());
	Hit(kept, kCmd_ArticleSend, 1);	// not connected: nothing
	EXPECT_EQ(1u, CountArticleWindows());
	EXPECT_EQ("unsent", TextOf(kept->mViews.data));
	// Its read list outlived the session's lists.
	ASSERT_NE(nullptr, kept->mReadList);
	kept->mReadList->SetRead(9, true);
	EXPECT_TRUE(kept->mReadList->IsRead(9));
	// A changed window style keeps it too.
	mApp->DoCloseAllNewsWindows();
	EXPECT_EQ(1u, CountArticleWindows());
}

TEST_F(CMyArticleSession, TheExplorerShowsTheSelectedArticlesTextAndReplies)
{
	Connect();
	CMyItemsWin *win = OpenRoot(kNewsStyle_Explorer, kRoot);
	ASSERT_NE(nullptr, win);
	auto *expl = static_cast<CMyNewsCategoryExplWin *>(win);
	Serve371(TalkList());
	expl->NewsTree()->SelectAndShow(1);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return expl->mArticleTreeView->GetTreeCount() == 4; }));
	EXPECT_FALSE(expl->mNewViews.replArt->IsEnabled());
	// A click (no arrow key lately) fetches the text at once; the arrows wait until they rest.
	Serve400(Reply("Other", 1, 0, 0, 0, "Pane text"));
	expl->mArticleTreeView->SetSelectedItem(4);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return TextOf(expl->mNewViews.articleText) == "Pane text"; }));
	EXPECT_TRUE(expl->mNewViews.replArt->IsEnabled());
	EXPECT_TRUE(expl->mArticleTreeView->GetTreeItem(4)->read);
	EXPECT_TRUE(expl->mArticleTreeView->mReadList->IsRead(4));
	Serve400(Reply("Hello", 0, 4, 0, 2, "First"));
	SKeyMsgData up = {0, 0, kKey_Up, 0};
	expl->mArticleTreeView->KeyDown(up);
	u32 size = 0;
	StPtr talk(expl->GetSelectedCategoryPath(size, nullptr));
	EXPECT_FALSE(mApp->SearchGetNewsArticleTask(talk, size, 1));	// not yet
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return TextOf(expl->mNewViews.articleText) == "First"; }));
	EXPECT_EQ(1u, Requests(400).back().id);
	// Reply from the pane: a composer for the selected article.
	Hit(expl, kCmd_ArticleReply, 1);
	ASSERT_EQ(1u, CountArticleWindows());
	EXPECT_EQ("Re: Hello", WinTitle(mApp->mNewsArticTxtWinList.GetItem(1u)));
	EXPECT_EQ(1u, mApp->mNewsArticTxtWinList.GetItem(1u)->mParentID);
	// The news colours reach the pane and the article windows.
	SMyColorInfo colors = mApp->mOptions.ColorNews;
	colors.textSize = 200;	// clamped
	mApp->SetNewsColor(colors);
	EXPECT_EQ(colors.textSize, mApp->mOptions.ColorNews.textSize);
	EXPECT_LT(colors.textSize, 200);
}

TEST_F(CMyArticleSession, AReplyHangsBelowTheArticleOfItsParentIDThatComesFirstInTheTree)
{
	Connect();
	mRoot = OpenRoot(kNewsStyle_List, kRoot);
	ASSERT_NE(nullptr, mRoot);
	// Id 9 twice: a thread root listed first, then a reply inside the first thread, which comes before it in the
	// tree: the reply to 9 hangs below that one.
	TBytes listing = PeerArticleListData({Art(1, 0, "One"), Art(2, 0, "Two"), Art(9, 0, "Nine"),
		Art(9, 1, "Nine again"), Art(10, 9, "To nine")}, -1, "Talk");
	CMyNewsArticleTreeWin *list = OpenCategory(mRoot, "Talk", listing);
	ASSERT_NE(nullptr, list);
	CMyNewsArticleTreeView *view = list->Articles();
	std::vector<std::pair<std::string, u32>> rows;	// title and level, in tree order
	for (u32 i = 1; i <= view->GetTreeCount(); i++) {
		const u8 *title = view->GetTreeItem(i)->title;
		rows.push_back({std::string((const char *)title + 1, title[0]), view->GetTreeItemLevel(i)});
	}
	EXPECT_EQ((std::vector<std::pair<std::string, u32>>{
				  {"One", 1}, {"Nine again", 2}, {"To nine", 3}, {"Two", 1}, {"Nine", 1}}),
		rows);
}

TEST_F(CMyArticleSession, AListingCutInARecordKeepsTheArticlesBeforeAndReportsTheError)
{
	CMyNewsArticleTreeWin *list = OpenTalk();
	ASSERT_NE(nullptr, list);
	SPeerArticle gif = Art(8, 0, "Picture");
	gif.flavors = {{"text/plain", 3}, {"image/gif", 1024}};
	TBytes whole = PeerArticleListData({Art(7, 0, "Kept"), gif}, -1, "Talk");
	Serve371(TBytes(whole.begin(), whole.end() - 4));	// cut in the second record's last flavour
	list->Articles()->mReadList->SetRead(1, true);
	Hit(list, kCmd_Refresh, 1);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return !mApp->errors.empty(); }));
	EXPECT_EQ(errorType_General, mApp->errors.back().type);
	EXPECT_EQ(9, (int)mApp->errors.back().id);
	ASSERT_EQ(1u, list->Articles()->GetTreeCount());
	EXPECT_EQ(7u, list->Articles()->GetTreeItem(1)->id);
	EXPECT_EQ(kStatus_None, list->Articles()->mStatus);
	// A cut listing does not tell which articles are gone: the read marks stay.
	EXPECT_TRUE(list->Articles()->mReadList->IsRead(1));
}
