// Private messages, the server's messages and broadcasts against the peer.
#include "ChatTest.h"
#include "../AppInput.h"
#include "CMyBroadcastWin.h"
#include "CMyPrivMsgWin.h"
#include "CMySendPrivMsgWin.h"
#include "CMyUserListView.h"
#include "CMyUserListWin.h"
#include "CButtonView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UDateTime.h"
#include "UEditText.h"
#include "UWindow.h"
#include <cstring>

namespace {

SPeerMessage Message(s64 inFrom, s64 inOption, const std::string &inText, const std::string &inQuote = "")
{
	SPeerMessage m;
	m.userID = inFrom;
	m.name = inFrom > 0 ? "ann" : "";
	m.option = inOption;
	m.text = inText;
	m.quote = inQuote;
	return m;
}

class CMyMessages : public CMyChatSession {
protected:
	void Receive(const SPeerMessage &inMessage)
	{
		mPeer.SendMessage(inMessage);
		Mark();
		ASSERT_TRUE(PeerDone());
		for (u32 i = 0; i < 3; i++) Loop([] { return false; }, 60);
	}
	// Answers the message dialog, when it comes up, with the text and the hit.
	void AnswerDialog(CScript &ioScript, const std::string &inText, u32 inHit)
	{
		ioScript.Then([] { return FindWindow<CMySendPrivMsgWin>() || FindWindow<CMyBroadcastWin>(); }).Do([=] {
			CWindow *w = FindWindow<CMySendPrivMsgWin>();
			CTextView *text = w ? static_cast<CMySendPrivMsgWin *>(w)->mViews.msgText : nullptr;
			if (!w) {
				w = FindWindow<CMyBroadcastWin>();
				text = static_cast<CMyBroadcastWin *>(w)->mViews.msgText;
			}
			text->SetText(inText.data(), (u32)inText.size());
			SHitMsgData hit = {};
			hit.id = inHit;
			w->Hit(hit);
		});
	}
};

}	// namespace

TEST_F(CMyMessages, ADoubleClickWritesAMessage)
{
	LogIn(151, {User(1, "ann"), User(2, "bo")});
	mPeer.ExpectChatRequest(108);
	mPeer.ReplyEmpty();
	Mark();
	SelectUser(Users(), 2);
	CScript script;
	AnswerDialog(script, "", kMessageHit_Send);	// empty: a beep, the dialog stays
	script.Then([] { return FindWindow<CMySendPrivMsgWin>() != nullptr; }).Do([] {
		EXPECT_EQ(HandleText(FindWindow<CMySendPrivMsgWin>()->mViews.toText->mText), "bo");
	});
	AnswerDialog(script, "hi bo", kMessageHit_Send);
	SendHit(mApp->mConnectedUsersWin, 1016, 1);	// the list's open hit
	EXPECT_TRUE(script.Done());
	ASSERT_TRUE(PeerDone());
	auto r = mPeer.ChatRequest();
	EXPECT_EQ(r.problem, "");
	EXPECT_EQ(r.userIDs, std::vector<u32>({2}));
	EXPECT_EQ(r.option, 1u);
	EXPECT_EQ(r.text, "hi bo");
	EXPECT_FALSE(r.hasQuote);
	EXPECT_EQ(r.ids, std::vector<u16>({103, 113, 101}));
	// Cancel sends nothing.
	CScript cancel;
	AnswerDialog(cancel, "never", kMessageHit_Cancel);
	SendHit(mApp->mConnectedUsersWin, 1014, 1);
	EXPECT_TRUE(cancel.Done());
	EXPECT_EQ(mPeer.ChatRequests().size(), 1u);
}

TEST_F(CMyMessages, AReceivedMessageAndItsReply)
{
	LogIn(151, {User(1, "ann")});
	CMyPrivMsgWin::sReturnGuard = 60000;	// Return stays ignored for the whole test
	Receive(Message(1, 1, "lunch?"));
	CMyPrivMsgWin *win = CMyPrivMsgWin::GetFirst();
	ASSERT_NE(win, nullptr);
	char title[80] = {};
	UWindow::GetTitle(win->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "Private message from: ann");
	EXPECT_EQ(TextOf(win->mViews.msgText), "lunch?");
	EXPECT_EQ(win->mUserID, 1);
	ASSERT_NE(win->mViews.replyBtn, nullptr);
	// Return within the guard does nothing.
	SKeyMsgData ret = {0, 13, kKey_Return, 0};
	win->KeyDown(ret);
	Loop([] { return false; }, 300);
	EXPECT_EQ(CMyPrivMsgWin::GetFirst(), win);
	// Reply quotes the message and, once sent, deletes the window it answers.
	mPeer.ExpectChatRequest(108);
	mPeer.ReplyEmpty();
	Mark();
	CScript script;
	script.Then([] { return FindWindow<CMySendPrivMsgWin>() != nullptr; }).Do([] {
		CMySendPrivMsgWin *d = FindWindow<CMySendPrivMsgWin>();
		EXPECT_EQ(TextOf(d->mViews.quotText), "lunch?");
		EXPECT_TRUE(d->mViews.quotScroll->IsVisible());
	});
	AnswerDialog(script, "yes", kMessageHit_Send);
	SendHit(win, 1024, 1);
	ASSERT_TRUE(PeerDone());
	auto r = mPeer.ChatRequest();
	EXPECT_EQ(r.problem, "");
	EXPECT_EQ(r.text, "yes");
	EXPECT_EQ(r.quote, "lunch?");
	EXPECT_EQ(r.option, 1u);
	EXPECT_EQ(r.ids, std::vector<u16>({103, 113, 101, 214}));
	EXPECT_EQ(CMyPrivMsgWin::GetFirst(), nullptr);
	// Cancelling a reply keeps the message; an automatic response has no Reply.
	Receive(Message(1, 1, "again"));
	win = CMyPrivMsgWin::GetFirst();
	CScript cancel;
	AnswerDialog(cancel, "no", kMessageHit_Cancel);
	SendHit(win, 1024, 1);
	EXPECT_EQ(CMyPrivMsgWin::GetFirst(), win);
	Receive(Message(1, 4, "I am away", "again"));
	CMyPrivMsgWin *automatic = nullptr;
	for (u32 i = 1; i <= gWindowList.GetCount(); i++)
		if (auto *w = dynamic_cast<CMyPrivMsgWin *>(gWindowList.GetWindow(i)))
			if (w != win) automatic = w;
	ASSERT_NE(automatic, nullptr);
	EXPECT_EQ(automatic->mViews.replyBtn, nullptr);
	EXPECT_EQ(TextOf(automatic->mViews.quotText), "again");
	EXPECT_TRUE(automatic->mViews.quotLabel->IsVisible());
	EXPECT_EQ(HandleText(automatic->mViews.msgLabel->mText), "<ann> reply:");
	EXPECT_EQ(mApp->boxes.size(), 0u);
}

TEST_F(CMyMessages, TheReplyLeavesANewWindowAtAFreedAddress)
{
	LogIn(151, {User(1, "ann")});
	Receive(Message(1, 1, "first"));
	CMyPrivMsgWin *answered = CMyPrivMsgWin::GetFirst();
	mPeer.ExpectChatRequest(108);
	mPeer.ReplyEmpty();
	Mark();
	u32 newSerial = 0;
	CScript script;
	// While the reply is written, the answered window goes and another message comes, perhaps at its address.
	script.Then([] { return FindWindow<CMySendPrivMsgWin>() != nullptr; }).Do([&] {
		delete answered;
		CMyPrivMsgWin *fresh = new CMyPrivMsgWin(true);
		newSerial = fresh->mSerial;
	});
	AnswerDialog(script, "ok", kMessageHit_Send);
	SendHit(answered, 1024, 1);
	ASSERT_TRUE(PeerDone());
	EXPECT_NE(CMyPrivMsgWin::FindBySerial(newSerial), nullptr);
	delete CMyPrivMsgWin::FindBySerial(newSerial);
}

TEST_F(CMyMessages, TheServersMessagesAndBroadcastsShowOneBoxAtATime)
{
	LogIn(151, {User(1, "ann")});
	// A burst: a server message (109 = 1), an administrator's, a refusal, a broadcast of 300 bytes, and two
	// without text, all in one send; each box is shown from the event loop, never inside another.
	SPeerMessage server = Message(-1, -1, "maintenance");
	server.serverKind = 1;
	SPeerMessage admin = Message(0, -1, "be nice");
	SPeerMessage refusal = Message(1, 2, "I refuse messages");
	std::string longText(300, 'b');
	mPeer.SendBurst({{104, PeerMessageList(server)}, {104, PeerMessageList(admin)}, {104, PeerMessageList(refusal)},
		{355, CPeerFields().Add(101, longText).Bytes()}, {355, CPeerFields().Bytes()},
		{104, PeerMessageList(Message(-1, -1, ""))}});
	Mark();
	mApp->duringBox = [&] { Loop([] { return false; }, 100); };	// each box runs the loop, as a modal one does
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return mApp->boxes.size() >= 4; }));
	Loop([] { return false; }, 300);
	ASSERT_EQ(mApp->boxes.size(), 4u);
	EXPECT_EQ(mApp->deepestBox, 1u);
	EXPECT_EQ(mApp->titles, std::vector<std::string>({"Server Message", "Administrator Message",
		"Private message from: ann", "Administrator Message"}));
	EXPECT_EQ(mApp->boxes[0].id, 1002);
	EXPECT_EQ(mApp->boxes[0].text, "maintenance");
	EXPECT_EQ(mApp->boxes[1].id, 1001);
	EXPECT_EQ(mApp->boxes[2].text, "I refuse messages");
	EXPECT_EQ(mApp->boxes[3].text, std::string(255, 'b'));
	EXPECT_EQ(CMyPrivMsgWin::GetFirst(), nullptr);
}

// Servers of 150 and below hear refusals and automatic responses from the client; newer ones show them.
class CMyMessageRefusals : public CMyMessages, public ::testing::WithParamInterface<int> {};

TEST_P(CMyMessageRefusals, Row)
{
	struct {
		u16 version;
		bool refuse, automatic;
		s64 option;
		s64 answer;	// the option the client answers with, -1 none
		bool window, box;
	} cases[] = {
		{150, true, false, 1, 2, false, false},
		{150, false, true, 1, 4, true, false},
		{150, true, true, 1, 4, false, false},
		{150, true, false, 2, -1, false, false},	// an answer is never answered, and with refusal not shown
		{150, false, false, 3, -1, false, true},
		{150, false, true, 4, -1, true, false},
		{151, true, true, 1, -1, true, false},
		{151, true, true, 3, -1, false, true},
	};
	const auto &c = cases[GetParam()];
	mApp->mOptions.bRefusePrivateMsg = c.refuse;
	mApp->mOptions.bAutomaticResponse = c.automatic;
	std::memcpy(mApp->mOptions.psAutomaticResponseText, "\x04" "away", 5);
	LogIn(c.version, {User(1, "ann")});
	mPeer.SendMessage(Message(1, c.option, "text"));
	if (c.answer >= 0) {	// the client's answer comes after the message
		mPeer.ExpectChatRequest(108);
		mPeer.ReplyEmpty();
	}
	Mark();
	ASSERT_TRUE(PeerDone());
	for (u32 i = 0; i < 3; i++) Loop([] { return false; }, 60);
	ASSERT_TRUE(Loop([&] { return mApp->boxes.size() == (c.box ? 1u : 0u); }));
	EXPECT_EQ(CMyPrivMsgWin::GetFirst() != nullptr, c.window);
	auto requests = mPeer.ChatRequests();
	ASSERT_EQ(requests.size(), c.answer >= 0 ? 1u : 0u);
	if (requests.empty()) return;
	EXPECT_EQ(requests[0].problem, "");
	EXPECT_EQ(requests[0].option, (u32)c.answer);
	EXPECT_EQ(requests[0].hasText, c.answer == 4);
	if (c.answer == 4) {
		EXPECT_EQ(requests[0].text, "away");
	}
}

INSTANTIATE_TEST_SUITE_P(Rows, CMyMessageRefusals, ::testing::Range(0, 8));

TEST_F(CMyMessages, Broadcasts)
{
	TBytes access(8, 0xFF);
	access[4] &= 0x7F;	// bit 32
	LogIn(151, {}, access);
	mApp->DoBroadcast();
	ASSERT_EQ(mApp->boxes.size(), 1u);
	EXPECT_EQ(mApp->boxes[0].text, "You are not allowed to broadcast.");
	mApp->mMyAccess.data[4] |= 0x80;
	mPeer.ExpectChatRequest(355);
	mPeer.ReplyEmpty();
	Mark();
	CScript script;
	AnswerDialog(script, "", kMessageHit_Send);
	AnswerDialog(script, "all of you", kMessageHit_Send);
	SKeyMsgData key = {0, 'b', 'B', kMod_Control};
	mApp->KeyCommand(1041, key);
	EXPECT_TRUE(script.Done());
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(mPeer.ChatRequest().problem, "");
	EXPECT_EQ(mPeer.ChatRequest().text, "all of you");
}
