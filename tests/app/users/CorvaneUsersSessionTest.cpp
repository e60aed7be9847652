// The users online, their information, disconnecting them, and accounts, against the peer.
#include "../chat/ChatTest.h"
#include "../AppInput.h"
#include "GraphicsTest.h"
#include "CMyChatWin.h"
#include "CMyEditUserWin.h"
#include "CMyOpenUserWin.h"
#include "CMyUserInfoWin.h"
#include "CMyUserListView.h"
#include "CMyUserListWin.h"
#include "CButtonView.h"
#include "CCheckBoxView.h"
#include "CLabelView.h"
#include "CPasswordTextView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UEditText.h"
#include "UGraphics.h"
#include "UFontDesc.h"
#include "UIcon.h"
#include "UWindow.h"
#include <cstring>

namespace {

class CMyUserSession : public CMyChatSession {
protected:
	void Receive(const std::function<void()> &inSend)
	{
		inSend();
		Mark();
		ASSERT_TRUE(PeerDone());
		for (u32 i = 0; i < 3; i++) Loop([] { return false; }, 60);
	}
	std::string Transcript() { return TextOf(mApp->mChatWin->mViews.allText); }
	CMyUserInfoWin *Info(u16 inID)
	{
		for (u32 i = 1; i <= mApp->mUserInfoWinList.GetItemCount(); i++)
			if (mApp->mUserInfoWinList.GetItem(i)->mUserID == inID) return mApp->mUserInfoWinList.GetItem(i);
		return nullptr;
	}
	// Typed, the login and its Return reach the dialog's loop together, as a slow machine hands them over.
	CMyEditUserWin *OpenAccount(const std::string &inLogin, const TBytes &inPassword, const TBytes &inAccess,
		bool inTyped = false)
	{
		mPeer.ExpectChatRequest(352);
		mPeer.ReplyAccount("Kim", inLogin, inPassword, inAccess);
		Mark();
		CScript script([] {
			if (CMyOpenUserWin *w = FindWindow<CMyOpenUserWin>()) {
				SHitMsgData hit = {};
				hit.id = kOpenUserHit_Cancel;
				w->Hit(hit);
			}
		});
		script.Then([] { return IsFocused(FindWindow<CMyOpenUserWin>()); }).Do([=] {
			CMyOpenUserWin *w = FindWindow<CMyOpenUserWin>();
			if (inTyped) {
				PostType(w, inLogin);
				PostKey(w, kKey_Return, 13);
				return;
			}
			EXPECT_FALSE(w->mViews.openBtn->IsEnabled());
			w->mViews.loginText->SetText(inLogin.data(), (u32)inLogin.size());
			w->UpdateOpenButton();
			EXPECT_TRUE(w->mViews.openBtn->IsEnabled());
			SHitMsgData hit = {};
			hit.id = kOpenUserHit_Open;
			w->Hit(hit);
		});
		SKeyMsgData key = {0, 'o', 'O', kMod_Control};
		mApp->KeyCommand(1021, key);
		EXPECT_FALSE(script.mRescued);
		EXPECT_TRUE(script.Done());
		EXPECT_TRUE(PeerDone());
		EXPECT_TRUE(Loop([] { return FindWindow<CMyEditUserWin>() != nullptr; }));
		return FindWindow<CMyEditUserWin>();
	}
};

}	// namespace

TEST_F(CMyUserSession, JoinsChangesAndDeparturesOfUsers)
{
	mApp->mOptions.bShowJoinLeaveInChat = true;
	mApp->mOptions.bShowDateTime = false;
	std::string forty(40, 'f');
	LogIn(151, {User(1, "ann"), User(2, forty)});
	UWindow::SetVisible(mApp->mChatWin->mWindow, 1);
	mPeer.ExpectChatRequest(112);
	mPeer.ReplyNewChat(7, User(2, forty));
	Mark();
	SelectUser(Users(), 2);
	mApp->DoOpenPrivateChat();
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([] { return CMyChatWin::GetChatWinByID(7) != nullptr; }));
	CMyChatWin *chat = CMyChatWin::GetChatWinByID(7);
	// Flags only, for a 40-byte name: no line anywhere (its name must not be compared cut short).
	Receive([&] { mPeer.SendUserChange(User(2, forty, 3)); });
	EXPECT_EQ(Transcript(), "");
	EXPECT_EQ(TextOf(chat->mText.allText), "");
	EXPECT_EQ(Users().GetUser(2)->flags, 3);
	EXPECT_EQ(chat->mViews.list->GetUser(1)->flags, 3);
	// A rename writes its line in the public chat and in the private chat that holds the user, as it is.
	Receive([&] { mPeer.SendUserChange(User(2, "fred", 3, 0)); });
	std::string rename = "\r <<< " + forty + " is now known as fred >>>";
	EXPECT_EQ(Transcript(), rename);
	EXPECT_EQ(TextOf(chat->mText.allText), rename);	// lines of 301 go in as they are, in either chat
	EXPECT_EQ(Users().GetUser(2)->iconID, 0);	// a 301 icon 0 stays 0
	// A new user, and one who leaves; a departure of nobody changes only the count.
	Receive([&] { mPeer.SendUserChange(User(9, "gil")); });
	Receive([&] { mPeer.SendUserLeft(1); });
	Receive([&] { mPeer.SendUserLeft(44); });
	EXPECT_EQ(Transcript(), rename + "\r <<<   gil has joined   >>>\r <<<   ann has left   >>>");
	ASSERT_EQ(Users().GetItemCount(), 2u);
	EXPECT_EQ(ItemName(Users().GetUser(2)), "gil");
	// Private chats are told by 118, not by 302.
	EXPECT_EQ(chat->mViews.list->GetItemCount(), 1u);
	// Without the join and leave lines no line, but the list still follows.
	mApp->mOptions.bShowJoinLeaveInChat = false;
	Receive([&] { mPeer.SendUserChange(User(10, "hal")); });
	EXPECT_EQ(Users().GetItemCount(), 3u);
	EXPECT_EQ(Transcript(), rename + "\r <<<   gil has joined   >>>\r <<<   ann has left   >>>");
}

TEST_F(CMyUserSession, ClientInformationOpensOneWindowPerUser)
{
	TBytes access(8, 0xFF);
	LogIn(151, {User(1, "ann"), User(2, "bo")}, access);
	mPeer.ExpectChatRequest(303);
	mPeer.ReplyClientInfo("bo", "Account:    bob\rAddress:    127.0.0.1\r");
	Mark();
	SelectUser(Users(), 2);
	SendHit(mApp->mConnectedUsersWin, 1025, 1);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return Info(2) != nullptr; }));
	CMyUserInfoWin *info = Info(2);
	EXPECT_EQ(mPeer.ChatRequest().userIDs, std::vector<u32>({2}));
	char title[80] = {};
	UWindow::GetTitle(info->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "bo");
	EXPECT_EQ(TextOf(info->mViews.infoText), "Account:    bob\rAddress:    127.0.0.1\r");
	SRect b;
	UWindow::GetBounds(info->mWindow, b);
	EXPECT_EQ(b.GetWidth(), 260);
	// The text's height and 40, at most 340; the window's least height, 150, bounds it from below.
	EXPECT_EQ(b.GetHeight(), std::max<s32>(150, std::min<s32>((s32)info->mViews.infoText->GetFullHeight() + 40, 340)));
	// Refresh: the same window, its content replaced and its size kept; an empty name is "Unnamed User".
	std::string tall;
	for (u32 i = 0; i < 60; i++) tall += "line\r";
	mPeer.ExpectChatRequest(303);
	mPeer.ReplyClientInfo("", tall);
	Mark();
	SendHit(info, 1027, 1);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return TextOf(info->mViews.infoText) == tall; }));
	EXPECT_EQ(mApp->mUserInfoWinList.GetItemCount(), 1u);
	UWindow::GetTitle(info->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "Unnamed User");
	SRect after;
	UWindow::GetBounds(info->mWindow, after);
	EXPECT_EQ(after.GetHeight(), b.GetHeight());
	// A tall text opens a window 340 high.
	mPeer.ExpectChatRequest(303);
	mPeer.ReplyClientInfo("ann", tall);
	Mark();
	SelectUser(Users(), 1);
	SendHit(mApp->mConnectedUsersWin, 1025, 1);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return Info(1) != nullptr; }));
	UWindow::GetBounds(Info(1)->mWindow, b);
	EXPECT_EQ(b.GetHeight(), 340);
	// Its Open User asks for the account its text names.
	SendHit(info, 1090, 1);	// the refreshed text names no account: nothing
	Receive([&] { });
	EXPECT_EQ(mPeer.ChatRequests().size(), 3u);
	mPeer.ExpectChatRequest(352);
	mPeer.ReplyAccount("Bob", "bob", Bytes("pw"), TBytes(8, 0));
	Mark();
	info->mViews.infoText->SetText("Account:    bob\rAddress:    x", 29);
	SendHit(info, 1090, 1);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(mPeer.ChatRequest().login, "bob");
	EXPECT_EQ(mPeer.ChatRequest().loginField, Bytes("bob"));	// 352 sends it plain
	// A disconnect deletes the information windows.
	ASSERT_TRUE(Loop([] { return FindWindow<CMyEditUserWin>() != nullptr; }));
	delete FindWindow<CMyEditUserWin>();
	mApp->DoDisconnect();
	EXPECT_EQ(mApp->mUserInfoWinList.GetItemCount(), 0u);
}

TEST_F(CMyUserSession, DisconnectingAUser)
{
	LogIn(151, {User(1, "ann"), User(2, "bo")});
	struct {
		u16 mods;
		std::deque<u16> answers;
		s32 box;	// the box asked, 0 none
		bool sent;
		s64 option;	// -1: no 113
		bool hasName;
	} cases[] = {
		{0, {}, 0, true, -1, false},
		{kMod_Alt, {1}, 149, true, 1, false},
		{kMod_Control, {1}, 151, true, 2, true},
		{kMod_Alt, {2}, 149, false, 0, false},
		{kMod_Control, {3}, 151, false, 0, false},
	};
	u32 sent = 0;
	for (const auto &c : cases) {
		mApp->answers = c.answers;
		mApp->asked.clear();
		if (c.sent) {
			mPeer.ExpectChatRequest(110);
			mPeer.ReplyEmpty();
			Mark();
		}
		SelectUser(Users(), 2);
		SendHit(mApp->mConnectedUsersWin, 1102, 1, c.mods);
		if (c.sent) {
			ASSERT_TRUE(PeerDone());
		}
		EXPECT_EQ(mApp->asked.size(), c.box ? 1u : 0u) << c.mods;
		if (c.box) {
			EXPECT_EQ(mApp->asked[0].id, c.box);
			EXPECT_EQ(mApp->asked[0].text, "bo");
		}
		if (!c.sent) continue;
		sent++;
		auto r = mPeer.ChatRequest();
		EXPECT_EQ(r.problem, "");
		EXPECT_EQ(r.userIDs, std::vector<u32>({2}));
		EXPECT_EQ(r.hasOption, c.option >= 0);
		if (c.option >= 0) {
			EXPECT_EQ(r.option, (u32)c.option);
		}
		EXPECT_EQ(r.hasText, c.hasName);
		if (c.hasName) {
			EXPECT_EQ(r.text, "bo");
		}
	}
	EXPECT_EQ(mPeer.ChatRequests().size(), sent);
	// Without the privilege: its box, nothing sent.
	mApp->mMyAccess.data[2] &= (u8)~0x02;	// bit 22
	SendHit(mApp->mConnectedUsersWin, 1102, 1, 0);
	ASSERT_EQ(mApp->boxes.size(), 1u);
	EXPECT_EQ(mApp->boxes[0].text, "You are not allowed to disconnect users.");
}

TEST_F(CMyUserSession, TypeAheadSelectsTheFirstMatchingUser)
{
	LogIn(151, {User(1, "Alice"), User(2, "ROBERT"), User(3, "Bobby")});
	CMyUserListWin *w = mApp->mConnectedUsersWin;
	CMyUserListWin::sSearchDelay = 300;
	// "bo" within the delay: the first name holding it in any case ("ROBERT" holds "ob", not "bo").
	PostType(w, "bo");
	ASSERT_TRUE(Loop([&] { return w->mViews.list->GetFirstSelectedItem() == 3; }));
	EXPECT_EQ(HandleText(w->mViews.searchText->mText), "");
	// "b", then after the delay "l": two searches, the last for "l" alone.
	PostType(w, "b");
	ASSERT_TRUE(Loop([&] { return w->mViews.list->GetFirstSelectedItem() == 2; }));
	PostType(w, "l");
	ASSERT_TRUE(Loop([&] { return w->mViews.list->GetFirstSelectedItem() == 1; }));
	// Return searches at once.
	CMyUserListWin::sSearchDelay = 60000;
	PostType(w, "BY");
	PostKey(w, kKey_Return, 13);
	ASSERT_TRUE(Loop([&] { return w->mViews.list->GetFirstSelectedItem() == 3; }));
	PostType(w, "zz");
	PostKey(w, kKey_Return, 13);
	ASSERT_TRUE(Loop([&] { return w->mViews.list->GetFirstSelectedItem() == 0; }));
}

TEST_F(CMyUserSession, ARowOfFlagsFifteenIsPaleRedWithThreeIcons)
{
	CMyUserListWin *w = mApp->mConnectedUsersWin;
	CMyUserListView *list = w->mViews.list;
	list->AddUser(1, 128, 0x0F, "flagged", 7);
	list->AddUser(2, 128, 0x00, "plain", 5);
	SRect row(0, 0, 180, 19);
	struct {
		u32 item;
		bool icons[3];
	} cases[] = {{1, {true, true, true}}, {2, {false, false, false}}};
	for (const auto &c : cases) {
		StImage image(180, 19);
		Clear(image, kWhite);
		UGraphics::SetFont(image, FontID(fontID_System), 0, 9, 0);
		list->ItemDraw(c.item, image, row, row, 0);
		// The name's ink: pale red {0xEE, 0x77, 0x77} for flags 3.
		u32 pale = CountPixels(image, SRect(36, 1, 120, 19), 0x7777EE);
		EXPECT_EQ(pale > 0, c.item == 1);
		// The three squares at the right, ending 10 pixels from the edge, 4 apart.
		for (u32 k = 0; k < 3; k++) {
			s32 right = 180 - 10 - (s32)k * 20;
			SRect square(right - 16, 2, right, 18);
			u32 white = CountPixels(image, square, kWhite);
			EXPECT_EQ(white < 16 * 16, c.icons[k]) << c.item << " square " << k;
		}
	}
	ASSERT_NE(list->mDisconnectIcon, nullptr);
	ASSERT_NE(list->mRefMessageIcon, nullptr);
	ASSERT_NE(list->mRefChatIcon, nullptr);
}

TEST_F(CMyUserSession, ANewAccountWithTheCreatorsPrivileges)
{
	TBytes access(8, 0);
	access[1] = 0x60;	// bits 9 and 10 only
	LogIn(151, {}, access);
	SKeyMsgData key = {0, 'm', 'M', kMod_Control};
	mApp->KeyCommand(1020, key);
	CMyEditUserWin *win = FindWindow<CMyEditUserWin>();
	ASSERT_NE(win, nullptr);
	char title[32] = {};
	UWindow::GetTitle(win->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "New User");
	EXPECT_FALSE(win->mViews.deleteBtn->IsVisible());
	std::string checked, enabled;
	for (CMyAccessCheckBoxView *c : win->mAccessChecks) {
		ASSERT_NE(c, nullptr);
		if (c->mMark) checked += std::to_string(c->mAccessID) + " ";
		if (c->IsEnabled()) enabled += std::to_string(c->mAccessID) + " ";
	}
	EXPECT_EQ(checked, "9 10 ");
	EXPECT_EQ(enabled, "9 10 27 ");
	std::string password = TextOf(win->mViews.passText);
	EXPECT_EQ(password.size(), 20u);
	// An empty login: box 135, the editor stays.
	SendHit(win, 1017, 1);
	EXPECT_EQ(mApp->CountBoxes(135), 1u);
	ASSERT_EQ(FindWindow<CMyEditUserWin>(), win);
	win->mViews.nameText->SetText("Ann", 3);
	win->mViews.loginText->SetText("ab", 2);
	mPeer.ExpectChatRequest(350);
	mPeer.ReplyEmpty();
	Mark();
	SendHit(win, 1017, 1);
	ASSERT_TRUE(PeerDone());
	auto r = mPeer.ChatRequest();
	EXPECT_EQ(r.problem, "");
	EXPECT_EQ(r.loginField, TBytes({0x9E, 0x9D}));
	EXPECT_EQ(r.password, password);
	EXPECT_EQ(r.name, "Ann");
	EXPECT_EQ(r.access, TBytes({0, 0x60, 0, 0, 0, 0, 0, 0}));
	EXPECT_EQ(FindWindow<CMyEditUserWin>(), nullptr);
}

TEST_F(CMyUserSession, AnOpenedAccountSavedDeletedOrKept)
{
	LogIn(151, {});
	std::string login(kAccountTextMax, 'k');
	// The opened set has bits without a box (11, 38 and the last byte's): saving keeps them as they were.
	TBytes bits = {0x80, 0x10, 0, 0x80, 0x02, 0, 0, 0xFF};
	CMyEditUserWin *win = OpenAccount(login, Bytes("old"), bits);
	ASSERT_NE(win, nullptr);
	EXPECT_EQ(mPeer.ChatRequest().loginField, Bytes(login));
	EXPECT_TRUE(win->mViews.deleteBtn->IsVisible());
	EXPECT_EQ(TextOf(win->mViews.loginText), login);
	EXPECT_FALSE(UEditText::IsEditable(win->mViews.loginText->mText));
	EXPECT_TRUE(win->mViews.bulletPassText->mIsDummy);
	struct {
		std::function<void(CMyEditUserWin *)> edit;
		TBytes password;
	} cases[] = {
		{[](CMyEditUserWin *) {}, {0x00}},
		{[](CMyEditUserWin *w) { w->mViews.bulletPassText->SetText("xy", 2), w->mViews.bulletPassText->mIsDummy = false; },
			{0x87, 0x86}},
		{[](CMyEditUserWin *w) { w->mViews.bulletPassText->SetText("", 0), w->mViews.bulletPassText->mIsDummy = false; },
			{}},
	};
	for (const auto &c : cases) {
		if (!win) win = OpenAccount(login, Bytes("old"), bits);
		ASSERT_NE(win, nullptr);
		c.edit(win);
		mPeer.ExpectChatRequest(353);
		mPeer.ReplyEmpty();
		Mark();
		SendHit(win, 1017, 1);
		ASSERT_TRUE(PeerDone());
		auto r = mPeer.ChatRequest();
		EXPECT_EQ(r.problem, "");
		EXPECT_EQ(r.login, login);	// whole: cut it would modify another account
		EXPECT_EQ(r.hasPassword, !c.password.empty());	// a cleared password goes as no 106
		EXPECT_EQ(r.passwordField, c.password);
		EXPECT_EQ(r.access, bits);
		win = nullptr;
		EXPECT_EQ(FindWindow<CMyEditUserWin>(), nullptr);
	}
	// Delete asks box 144; its second button keeps the account and the window.
	win = OpenAccount("ab", Bytes("pw"), TBytes(8, 0), true);
	ASSERT_NE(win, nullptr);
	mApp->answers = {2};
	SendHit(win, 1019, 1);
	ASSERT_EQ(mApp->asked.size(), 1u);
	EXPECT_EQ(mApp->asked[0].id, 144);
	EXPECT_EQ(mApp->asked[0].text, "ab");
	EXPECT_EQ(FindWindow<CMyEditUserWin>(), win);
	mApp->answers = {1};
	mPeer.ExpectChatRequest(351);
	mPeer.ReplyEmpty();
	Mark();
	SendHit(win, 1019, 1);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(mPeer.ChatRequest().loginField, TBytes({0x9E, 0x9D}));
	EXPECT_EQ(FindWindow<CMyEditUserWin>(), nullptr);
	// An account without a password shows no placeholder.
	win = OpenAccount("cd", TBytes(), TBytes(8, 0));
	EXPECT_FALSE(win->mViews.bulletPassText->mIsDummy);
	SendHit(win, 1018, 1);
	EXPECT_EQ(FindWindow<CMyEditUserWin>(), nullptr);
}
