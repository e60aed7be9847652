// The flat board of a server below version 150 against the peer: a slow fetch, pushed messages on top, posting
// through its dialog, and the board's cap.
#include "NewsSession.h"
#include "CMyEnterMsgWin.h"
#include "CMyOldNewsWin.h"
#include "CTextView.h"
#include "CorvaneNews.h"
#include "UEditText.h"
#include "UFieldData.h"
#include "UKeyboard.h"
#include "UWindow.h"

namespace {

void Rescue()
{
	if (CMyEnterMsgWin *w = FindWindow<CMyEnterMsgWin>()) SendHit(w, kEnterMsgHit_Cancel);
}

bool Holds(const std::string &inText)
{
	CMyEnterMsgWin *w = FindWindow<CMyEnterMsgWin>();
	return w && TextOf(w->mViews.msgText) == inText;
}

// The post dialog's script: the text typed, then Send (or Cancel).
void Script(CScript &ioScript, const std::string &inText, bool inSend)
{
	ioScript.Then([] { return IsFocused(FindWindow<CMyEnterMsgWin>()); })
		.Do([inText] {
			if (!inText.empty()) PostType(FindWindow<CMyEnterMsgWin>(), inText);
		})
		.Then([inText] { return Holds(inText); })
		.Do([inSend] { SendHit(FindWindow<CMyEnterMsgWin>(), inSend ? kEnterMsgHit_Send : kEnterMsgHit_Cancel); });
}

}	// namespace

class CMyBoardSession : public CMyNewsSession {
protected:
	CMyOldNewsWin *Fetch(const std::string &inText)
	{
		mPeer.ExpectNews(101);
		mPeer.ReplyOldNewsSlowly(inText, 7, 20);
		Mark();
		mApp->DoShowNewsWin();
		if (!PeerDone()) return nullptr;
		Loop([&] { return mApp->mOldNewsWin && TextOf(mApp->mOldNewsWin->mTextView) == inText; });
		return mApp->mOldNewsWin;
	}
	// The post dialog, its text typed and Send pressed (or Cancel).
	bool Post(const std::string &inText, bool inSend = true)
	{
		CScript script(Rescue);
		Script(script, inText, inSend);
		mApp->DoOldPostNewsWin();
		return !script.mRescued;
	}
};

TEST_F(CMyBoardSession, TheBoardIsFetchedOnceAndPushedMessagesGoOnTop)
{
	Connect(149);
	std::string board(300, 'o');
	CMyOldNewsWin *win = Fetch(board);
	ASSERT_NE(nullptr, win);
	auto r = Requests(101);
	ASSERT_EQ(1u, r.size());
	EXPECT_TRUE(r[0].ids.empty());
	EXPECT_EQ("News (127.0.0.1)", WinTitle(win));	// an old server's name is its address
	EXPECT_TRUE(UWindow::IsVisible(win->mWindow));
	EXPECT_EQ(0u, mApp->mCategoryWinList.GetItemCount());
	mPeer.SendOldNewsMessage("A\r");
	mPeer.SendOldNewsMessage("B\r");
	Mark();
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return TextOf(win->mTextView) == "B\rA\r" + board; }));
	// Shown again: the same window, nothing asked.
	mApp->DoCloseWindow(win);
	EXPECT_FALSE(UWindow::IsVisible(win->mWindow));
	mApp->DoShowNewsWin();
	EXPECT_TRUE(UWindow::IsVisible(win->mWindow));
	EXPECT_EQ(win, mApp->mOldNewsWin);
	EXPECT_EQ(1u, Requests(101).size());
	// A disconnect ends the board; a message pushed without a board is dropped.
	mApp->KillTasksAndDisconnect();
	EXPECT_EQ(nullptr, mApp->mOldNewsWin);
	StFieldData fields;
	UFieldData::AddField(fields, kField_OldNewsText, "lost", 4);
	mApp->ProcessTran_NewMsg(fields);
	EXPECT_EQ(nullptr, mApp->mOldNewsWin);
}

TEST_F(CMyBoardSession, APostGoesThroughItsDialogAndAnEmptyOneSendsNoText)
{
	Connect(149);
	mPeer.ExpectNews(103);
	mPeer.ReplyFields(CPeerFields().Bytes());
	mPeer.ExpectNews(103);
	mPeer.ReplyFields(CPeerFields().Bytes());
	Mark();
	ASSERT_TRUE(Post("Hello,board!"));
	ASSERT_TRUE(Post("", false));	// Cancel: nothing
	ASSERT_TRUE(Post(""));
	ASSERT_TRUE(PeerDone());
	auto r = Requests(103);
	ASSERT_EQ(2u, r.size());
	EXPECT_EQ("Hello,board!", std::string(r[0].text.begin(), r[0].text.end()));
	EXPECT_EQ("", r[0].problem);
	EXPECT_TRUE(r[1].ids.empty());	// an empty field is never added
	EXPECT_EQ(nullptr, FindWindow<CMyEnterMsgWin>());
	// Without "Can Post Articles" the dialog never opens.
	CMyAccess::SetAccess(mApp->mMyAccess, kPriv_PostArticles, false);
	mApp->DoOldPostNewsWin();
	ASSERT_EQ(1u, mNewsApp->CountBoxes(1002));
	EXPECT_EQ("You are not allowed to post news.", mNewsApp->boxes.back().text);
	// The board window's button routes the post.
	CMyAccess::SetAccess(mApp->mMyAccess, kPriv_PostArticles, true);
	CMyOldNewsWin *board = Fetch("board");
	ASSERT_NE(nullptr, board);
	mPeer.ExpectNews(103);
	mPeer.ReplyFields(CPeerFields().Bytes());
	Mark();
	CScript script(Rescue);
	Script(script, "via-button", true);
	Hit(board, kCmd_OldNewsPost, 1);
	EXPECT_FALSE(script.mRescued);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(3u, Requests(103).size());
}

TEST_F(CMyBoardSession, ABurstOfPushesKeepsTheNewestTextUnderTheCap)
{
	Connect(149);
	CMyOldNewsWin *win = Fetch("old text");
	ASSERT_NE(nullptr, win);
	const u32 kPieces = 2 * kMaxOldNewsText / 60000 + 2;
	for (u32 i = 0; i < kPieces; i++) mPeer.SendOldNewsMessage(std::string(60000, (char)('a' + i % 26)));
	mPeer.SendOldNewsMessage("newest\r");
	Mark();
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return TextOf(win->mTextView).compare(0, 7, "newest\r") == 0; }));
	u32 size = UEditText::GetTextSize(win->mTextView->mText);
	EXPECT_LE(size, (u32)kMaxOldNewsText);
	EXPECT_GT(size, (u32)kMaxOldNewsText / 2);
	EXPECT_EQ(std::string::npos, TextOf(win->mTextView).find("old text"));	// the oldest text went
}
