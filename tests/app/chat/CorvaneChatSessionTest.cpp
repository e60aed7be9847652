// Public and private chat against the peer: what goes out byte for byte, what comes in and where it is shown.
#include "ChatTest.h"
#include "../AppInput.h"
#include "CMyChatInviteWin.h"
#include "CMyChatScram.h"
#include "CMyChatSubjectWin.h"
#include "CMyChatWin.h"
#include "CMySecretWin.h"
#include "CMyUserListView.h"
#include "CMyUserListWin.h"
#include "CLabelView.h"
#include "CTextView.h"
#include "UEditText.h"
#include "URegularTransport.h"
#include "UWindow.h"
#include <cstring>
#include <set>

namespace {

const u32 kChatID = 0x00012345;	// past 16 bits: 114 goes as 4 bytes

class CMyChat : public CMyChatSession {
protected:
	std::string Transcript() { return TextOf(mApp->mChatWin->mViews.allText); }
	void ShowChat() { UWindow::SetVisible(mApp->mChatWin->mWindow, 1); }
	// Sends the public entry's text with Return (type 1) or Alt+Return (type 2) and reads the 105.
	SPeerChatRequest SendPublic(const std::string &inText, u32 inType = 1)
	{
		mPeer.ExpectChatRequest(105);
		Mark();
		TypeInto(mApp->mChatWin->mViews.sendText, inText);
		SendHit(mApp->mChatWin, 1004, inType);
		EXPECT_TRUE(PeerDone());
		return mPeer.ChatRequest();
	}
	// A private chat opened with the user, as the 112 reply makes it.
	CMyChatWin *OpenChatWith(const SPeerUser &inUser, u32 inChatID = kChatID)
	{
		mPeer.ExpectChatRequest(112);
		mPeer.ReplyNewChat(inChatID, inUser);
		Mark();
		SelectUser(Users(), inUser.id);
		SendHit(mApp->mConnectedUsersWin, 1011, 1);	// the user list's private chat button
		EXPECT_TRUE(PeerDone());
		EXPECT_TRUE(Loop([&] { return CMyChatWin::GetChatWinByID(inChatID) != nullptr; }));
		return CMyChatWin::GetChatWinByID(inChatID);
	}
	// Runs the hidden box (Ctrl+F12) with the code and value; it ends only by Execute.
	void RunSecret(const char *inCode, const char *inValue)
	{
		CScript script;
		script.Then([] { return FindWindow<CMySecretWin>() != nullptr; }).Do([=] {
			CMySecretWin *w = FindWindow<CMySecretWin>();
			w->mViews.codeText->SetText(inCode, (u32)std::strlen(inCode));
			w->mViews.valText->SetText(inValue, (u32)std::strlen(inValue));
			SHitMsgData hit = {};
			hit.id = 2;	// no other hit ends the box
			w->Hit(hit);
			hit.id = kSecretHit_Execute;
			w->Hit(hit);
		});
		SKeyMsgData key = {0, 0, 0xBB, kMod_Control};
		mApp->KeyCommand(1033, key);
		EXPECT_TRUE(script.Done());
		EXPECT_EQ(FindWindow<CMySecretWin>(), nullptr);
	}
	// Each received text waits for the next marker of the peer and the client's handling of it.
	void Receive(const std::function<void()> &inSend)
	{
		inSend();
		Mark();
		ASSERT_TRUE(PeerDone());
		for (u32 i = 0; i < 3; i++) Loop([] { return false; }, 60);	// the client's receive runs on its loop
	}
};

}	// namespace

TEST_F(CMyChat, ReturnAndAltReturnSendTheEntryCleaned)
{
	LogIn(151, {User(1, "ann")});
	struct {
		std::string typed;
		u32 type;
		std::string sent;
	} cases[] = {
		{"hello", 1, "hello"},
		{"again", 2, "again"},
		{"pasted\r", 1, "pasted"},
		{std::string("caf\x8E\x01\x7F tab\tline\n", 16), 1, "caf    tab\tline\n"},	// three blanks and its own
		{std::string(2048, 'x'), 1, std::string(2048, 'x')},
	};
	u32 total = 0;
	for (const auto &c : cases) {
		SPeerChatRequest r = SendPublic(c.typed, c.type);
		EXPECT_EQ(r.problem, "") << c.typed.substr(0, 20);
		EXPECT_EQ(r.text, c.sent);
		EXPECT_EQ(r.hasAlternate, c.type == 2);
		EXPECT_FALSE(r.hasChatID);
		EXPECT_EQ(r.ids.back(), 101);
		EXPECT_EQ(TextOf(mApp->mChatWin->mViews.sendText), "");
		total += (u32)c.sent.size();
	}
	EXPECT_EQ(mApp->mTotalChatBytes, total);
	// One byte more is refused with box 132; the text stays in the entry and nothing goes out.
	std::string tooLong(2049, 'y');
	TypeInto(mApp->mChatWin->mViews.sendText, tooLong);
	SendHit(mApp->mChatWin, 1004, 1);
	EXPECT_EQ(mApp->CountBoxes(132), 1u);
	EXPECT_EQ(TextOf(mApp->mChatWin->mViews.sendText), tooLong);
	// An empty entry sends nothing either; then a short text is the next thing the peer reads.
	TypeInto(mApp->mChatWin->mViews.sendText, "");
	SendHit(mApp->mChatWin, 1004, 1);
	EXPECT_EQ(SendPublic("next").text, "next");
	EXPECT_EQ(mPeer.ChatRequests().size(), 6u);
}

TEST_F(CMyChat, WithoutTheSendPrivilegeNothingGoesOut)
{
	TBytes access(8, 0xFF);
	access[1] &= (u8)~0x20;	// bit 10
	LogIn(151, {}, access);
	TypeInto(mApp->mChatWin->mViews.sendText, "hi");
	SendHit(mApp->mChatWin, 1004, 1);
	ASSERT_EQ(mApp->boxes.size(), 1u);
	EXPECT_EQ(mApp->boxes[0].id, 1002);
	EXPECT_EQ(mApp->boxes[0].text, "You are not allowed to participate in chat.");
	EXPECT_EQ(TextOf(mApp->mChatWin->mViews.sendText), "hi");
	mPeer.ExpectChatRequest(105);	// the next request must be this one
	Mark();
	mApp->mMyAccess.data[1] |= 0x20;
	SendHit(mApp->mChatWin, 1004, 1);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(mPeer.ChatRequest().text, "hi");
}

TEST_F(CMyChat, ReceivedTextGoesToItsTranscript)
{
	LogIn(151, {User(1, "ann")});
	ShowChat();
	CMyChatWin *win = OpenChatWith(User(1, "ann"));
	ASSERT_NE(win, nullptr);
	Receive([&] { mPeer.SendChat(-1, Bytes("\r")); });	// a lone return on an empty transcript
	EXPECT_EQ(Transcript(), "");
	Receive([&] { mPeer.SendChat(-1, Bytes("\r ann:  hi")); });
	EXPECT_EQ(Transcript(), " ann:  hi");
	Receive([&] { mPeer.SendChat(0, Bytes("\r")); });	// 114 = 0 is the public chat
	EXPECT_EQ(Transcript(), " ann:  hi\r");
	Receive([&] { mPeer.SendChat(-1, TBytes()); });	// empty: nothing
	Receive([&] { mPeer.SendChat(999, Bytes("\r lost")); });	// an unknown chat: nothing
	Receive([&] { mPeer.SendChat(kChatID, Bytes("\r ann:  private")); });
	EXPECT_EQ(Transcript(), " ann:  hi\r");
	EXPECT_EQ(TextOf(win->mText.allText), " ann:  private");
	// The marker alone does nothing while the scrambled mode is off.
	Receive([&] { mPeer.SendChat(-1, Bytes("\r bob:  x\xCA")); });
	EXPECT_EQ(Transcript(), " ann:  hi\r\r bob:  x\xCA");
	// Text for a hidden public window is lost.
	UWindow::SetVisible(mApp->mChatWin->mWindow, 0);
	Receive([&] { mPeer.SendChat(-1, Bytes("\r gone")); });
	EXPECT_EQ(Transcript(), " ann:  hi\r\r bob:  x\xCA");
}

TEST_F(CMyChat, APrivateChatFromOpenToClose)
{
	mApp->mOptions.bShowJoinLeaveInChat = true;
	mApp->mOptions.bShowDateTime = false;
	std::string longName(40, 'q');
	LogIn(151, {User(1, "ann"), User(2, "bo")});
	CMyChatWin *win = OpenChatWith(User(2, "bo", 0x0C));
	ASSERT_NE(win, nullptr);
	auto r = mPeer.ChatRequest();
	EXPECT_EQ(r.problem, "");
	EXPECT_EQ(r.userIDs, std::vector<u32>({2}));
	EXPECT_TRUE(UWindow::IsVisible(win->mWindow));
	ASSERT_EQ(win->mViews.list->GetItemCount(), 1u);
	EXPECT_EQ(win->mViews.list->GetUser(1)->flags, 0x0C);
	char title[80] = {};
	UWindow::GetTitle(win->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "Private Chat");
	// Its entry sends with 114; Alt+Return with 109 too.
	for (u32 type : {1u, 2u}) {
		mPeer.ExpectChatRequest(105);
		Mark();
		TypeInto(win->mText.sendText, "psst");
		SendHit(win, 1035, type);
		ASSERT_TRUE(PeerDone());
		r = mPeer.ChatRequest();
		EXPECT_EQ(r.problem, "");
		EXPECT_EQ(r.chatID, kChatID);
		EXPECT_EQ(r.hasAlternate, type == 2);
		std::vector<u16> order = type == 2 ? std::vector<u16>{109, 114, 101} : std::vector<u16>{114, 101};
		EXPECT_EQ(r.ids, order);
	}
	// Members: a new one, the same one again (also differing in case), a rename, and one leaving.
	Receive([&] { mPeer.SendChatUserChange(kChatID, User(3, longName)); });
	Receive([&] { mPeer.SendChatUserChange(kChatID, User(3, longName, 2)); });
	std::string upper(40, 'Q');
	Receive([&] { mPeer.SendChatUserChange(kChatID, User(3, upper)); });
	Receive([&] { mPeer.SendChatUserChange(kChatID, User(3, "cy")); });
	Receive([&] { mPeer.SendChatUserLeft(kChatID, 3); });
	Receive([&] { mPeer.SendChatUserLeft(kChatID, 3); });	// not listed any more: nothing
	Receive([&] { mPeer.SendChatUserLeft(kChatID + 1, 2); });	// another chat: nothing
	EXPECT_EQ(TextOf(win->mText.allText), " <<< " + longName + " has joined the chat >>>\r <<< " + upper +
		" is now known as cy >>>\r <<<  cy has left the chat  >>>");
	EXPECT_EQ(win->mViews.list->GetItemCount(), 1u);
	// The subject titles it, cut after 64 bytes.
	std::string subject(60, 's');
	Receive([&] { mPeer.SendChatSubject(kChatID, Bytes(subject)); });
	UWindow::GetTitle(win->mWindow, title, sizeof(title) - 1);
	EXPECT_EQ(std::string(title), "Private Chat:  " + std::string(49, 's') + "...");
	u8 shown[256];
	EXPECT_EQ(std::string((char *)shown, win->GetSubject(shown, sizeof(shown))), subject);
	Receive([&] { mPeer.SendChatSubject(kChatID, TBytes()); });
	UWindow::GetTitle(win->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "Private Chat");
	// The subject dialog sends 120; the window changes only when the server announces it.
	mPeer.ExpectChatRequest(120);
	Mark();
	CScript script;
	script.Then([] { return FindWindow<CMyChatSubjectWin>() != nullptr; }).Do([] {
		CMyChatSubjectWin *d = FindWindow<CMyChatSubjectWin>();
		d->mTextView->SetText("news", 4);
		SHitMsgData hit = {};
		hit.id = kSubjectHit_Set;
		d->Hit(hit);
	});
	SendHit(win, 1039, 1);
	ASSERT_TRUE(PeerDone());
	r = mPeer.ChatRequest();
	EXPECT_EQ(r.problem, "");
	EXPECT_EQ(r.chatID, kChatID);
	EXPECT_EQ(r.subject, "news");
	UWindow::GetTitle(win->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "Private Chat");
	// Closing leaves the chat.
	mPeer.ExpectChatRequest(116);
	Mark();
	SendHit(win, kCloseBoxID, 1);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(mPeer.ChatRequest().chatID, kChatID);
	EXPECT_EQ(CMyChatWin::GetFirst(), nullptr);
}

TEST_F(CMyChat, ChatZeroOpensNoWindowAndADroppedUserIsInvited)
{
	LogIn(151, {User(1, "ann"), User(2, "bo")});
	mPeer.ExpectChatRequest(112);
	mPeer.ReplyNewChat(0, User(2, "bo"));
	Mark();
	SelectUser(Users(), 2);
	mApp->DoOpenPrivateChat();
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return mApp->mTaskList.GetItemCount() == 0 || mApp->mTaskList.GetItem(1)->mIsFinished; }));
	EXPECT_EQ(CMyChatWin::GetFirst(), nullptr);
	CMyChatWin *win = OpenChatWith(User(2, "bo"));
	ASSERT_NE(win, nullptr);
	// A drop's hit: the user's and the chat's ids; a record of another size carries no invitation.
	u8 good[8];
	WriteInviteHit(1, kChatID, good);
	SendHit(win, 1038, 4, 0, TBytes(good, good + 7));
	TBytes nine(good, good + 8);
	nine.push_back(0);
	SendHit(win, 1038, 4, 0, nine);
	u8 big[8];
	WriteInviteHit(0x10000, kChatID, big);
	SendHit(win, 1038, 4, 0, TBytes(big, big + 8));
	mPeer.ExpectChatRequest(113);
	Mark();
	SendHit(win, 1038, 4, 0, TBytes(good, good + 8));
	ASSERT_TRUE(PeerDone());
	auto r = mPeer.ChatRequest();
	EXPECT_EQ(r.problem, "");
	EXPECT_EQ(r.userIDs, std::vector<u32>({1}));
	EXPECT_EQ(r.chatID, kChatID);
	EXPECT_EQ(mPeer.ChatRequests().size(), 3u);	// 112, 112, 113: the short, long and wide drops sent nothing
}

TEST_F(CMyChat, InvitationsOneWindowEachAcceptedOrDeclined)
{
	LogIn(151, {User(1, "ann")});
	Receive([&] { mPeer.SendInvitation(kChatID, 1, "ann"); });
	Receive([&] { mPeer.SendInvitation(kChatID, 1, "ann"); });	// the same chat again: still one window
	Receive([&] { mPeer.SendInvitation(0, 1, "ann"); });	// the public chat: nothing to join
	Receive([&] { mPeer.SendInvitation(77, 1, "ann"); });
	ASSERT_EQ(CountWindows<CMyChatInviteWin>(), 2u);
	CMyChatInviteWin *first = CMyChatInviteWin::FindByChatID(kChatID);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(HandleText(first->mNameLabel->mText), "ann");
	// Chat joins: the window comes first, then the subject and the members of the reply.
	mPeer.ExpectChatRequest(115);
	mPeer.ReplyJoinChat("plans", {User(1, "ann"), User(5, "eve", 1)});
	Mark();
	SendHit(first, 1036, 1);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(mPeer.ChatRequest().chatID, kChatID);
	CMyChatWin *win = CMyChatWin::GetChatWinByID(kChatID);
	ASSERT_NE(win, nullptr);
	ASSERT_TRUE(Loop([&] { return win->mViews.list->GetItemCount() == 2; }));
	char title[80] = {};
	UWindow::GetTitle(win->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "Private Chat:  plans");
	// Decline answers 114 with the chat's id.
	mPeer.ExpectChatRequest(114);
	Mark();
	SendHit(CMyChatInviteWin::FindByChatID(77), 1037, 1);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(mPeer.ChatRequest().chatID, 77u);
	EXPECT_EQ(CountWindows<CMyChatInviteWin>(), 0u);
	// An invitation to a chat that has its window: accepting only closes the invitation.
	Receive([&] { mPeer.SendInvitation(kChatID, 1, "ann"); });
	SendHit(CMyChatInviteWin::FindByChatID(kChatID), 1036, 1);
	EXPECT_EQ(CountWindows<CMyChatInviteWin>(), 0u);
	EXPECT_EQ(CountWindows<CMyChatWin>(), 1u);
	// A failed join deletes its window and reports the server's text.
	Receive([&] { mPeer.SendInvitation(88, 1, "ann"); });
	mPeer.ExpectChatRequest(115);
	mPeer.ReplyError(1, "That chat is over.");
	Mark();
	SendHit(CMyChatInviteWin::FindByChatID(88), 1036, 1);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return mApp->CountBoxes(1002) == 1; }));
	EXPECT_EQ(CMyChatWin::GetChatWinByID(88), nullptr);
	EXPECT_EQ(mApp->boxes.back().text, "That chat is over.");
	// A disconnect leaves no private chat, invitation or leave behind.
	Receive([&] { mPeer.SendInvitation(99, 1, "ann"); });
	mApp->DoDisconnect();
	EXPECT_EQ(CountWindows<CMyChatWin>(), 0u);
	EXPECT_EQ(CountWindows<CMyChatInviteWin>(), 0u);
}

// Servers below 151 hear an invitation's refusal and automatic response from the client; each row a session.
class CMyChatRefusals : public CMyChat, public ::testing::WithParamInterface<int> {};

TEST_P(CMyChatRefusals, Row)
{
	struct {
		u16 version;
		bool refuse, automatic;
		std::vector<u16> sent;
		u32 windows;
	} cases[] = {
		{150, true, false, {108, 114}, 0},
		{150, false, true, {108}, 1},
		{150, true, true, {108, 114}, 0},
		{150, false, false, {}, 1},
		{151, true, true, {}, 1},	// newer servers answer for the client
		{149, true, false, {108, 114}, 0},
	};
	const auto &c = cases[GetParam()];
	mApp->mOptions.bRefusePrivateChat = c.refuse;
	mApp->mOptions.bAutomaticResponse = c.automatic;
	std::memcpy(mApp->mOptions.psAutomaticResponseText, "\x04" "away", 5);
	LogIn(c.version, {User(1, "ann")});
	mPeer.SendInvitation(kChatID, 1, "ann");
	for (u16 type : c.sent) mPeer.ExpectChatRequest(type);
	Mark();
	ASSERT_TRUE(PeerDone());
	for (u32 i = 0; i < 3; i++) Loop([] { return false; }, 60);
	EXPECT_EQ(CountWindows<CMyChatInviteWin>(), c.windows);
	auto requests = mPeer.ChatRequests();
	ASSERT_EQ(requests.size(), c.sent.size());
	for (const auto &r : requests) {
		EXPECT_EQ(r.problem, "");
		if (r.type == 114) {
			EXPECT_EQ(r.chatID, kChatID);
		}
		if (r.type != 108) continue;
		EXPECT_EQ(r.userIDs, std::vector<u32>({1}));
		EXPECT_EQ(r.option, c.automatic ? 4u : 3u);
		EXPECT_EQ(r.hasText, c.automatic);
		if (c.automatic) {
			EXPECT_EQ(r.text, "away");
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Rows, CMyChatRefusals, ::testing::Range(0, 6));

TEST_F(CMyChat, TheHiddenBoxScramblesPublicChat)
{
	LogIn(151, {User(1, "ann")});
	ShowChat();
	RunSecret("CIPHER", "123");
	ASSERT_TRUE(mApp->mScramChat);
	std::string typed = "hello \"keep\" world";
	SPeerChatRequest r = SendPublic(typed);
	ASSERT_EQ(r.text.size(), typed.size() + 1);
	EXPECT_EQ((u8)r.text.back(), kScramMarker);
	EXPECT_EQ(r.text.substr(6, 6), "\"keep\"");
	EXPECT_NE(r.text.substr(0, 5), "hello");
	Receive([&] { mPeer.SendChat(-1, Bytes("\r ann:  " + r.text)); });
	EXPECT_EQ(Transcript(), " ann\xA5  " + typed + "\xCA");
	// Two or four characters switch it off; an unknown code only beeps.
	RunSecret("cipher", "12");
	EXPECT_FALSE(mApp->mScramChat);
	RunSecret("cipher", "123");
	RunSecret("cipher", "1234");
	EXPECT_FALSE(mApp->mScramChat);
	RunSecret("nothing", "123");
	EXPECT_FALSE(mApp->mScramChat);
	EXPECT_EQ(SendPublic("plain").text, "plain");
}

// The box's other commands: the announcements in public chat, the icon, the send buffer and the joke mode.
TEST_F(CMyChat, TheHiddenBoxAnnouncesSetsAndJokes)
{
	LogIn(151, {User(1, "ann")});
	struct {
		u32 up, down;
		std::string text;
	} ratios[] = {
		{1000, 3000, "announces a LEECH RATING of >>>> 3"},
		{3000, 1000, "announces a LEECH RATING of >>>> -3"},
		{0, 3000, "announces a LEECH RATING of >>>> \xB0"},
		{5, 0, "announces a LEECH RATING of >>>> -\xB0"},
		{0xF0000000, 0xFFFFFFFF, "announces a LEECH RATING of >>>> 1"},
		{1, 0xFFFFFFFF, "announces a LEECH RATING of >>>> 4294967295"},	// past a signed 32-bit number
	};
	for (const auto &c : ratios) {
		mApp->mTotalBytesUploaded = c.up;
		mApp->mTotalBytesDownloaded = c.down;
		mPeer.ExpectChatRequest(105);
		Mark();
		RunSecret("leech", "");
		ASSERT_TRUE(PeerDone());
		EXPECT_EQ(mPeer.ChatRequest().text, c.text);
		EXPECT_TRUE(mPeer.ChatRequest().hasAlternate);	// sent in the alternate form
	}
	mApp->mIsLeechMode = 1;
	mPeer.ExpectChatRequest(105);
	Mark();
	RunSecret("BRAG", "");
	ASSERT_TRUE(PeerDone());
	std::string stats = mPeer.ChatRequest().text;
	EXPECT_FALSE(mPeer.ChatRequest().hasAlternate);
	EXPECT_NE(stats.find(" leeched, "), std::string::npos) << stats;
	EXPECT_NE(stats.find(" uploaded, "), std::string::npos) << stats;
	EXPECT_NE(stats.find(" chat, "), std::string::npos) << stats;
	EXPECT_EQ(stats.substr(stats.size() - 7), " online") << stats;

	// Icons: the value, unless reserved; two codes set their own.
	struct {
		const char *code, *value;
		u16 icon;
	} icons[] = {{"mask", "200", 200}, {"mask", "410", 200}, {"mask", "1002", 200}, {"mask", "2019", 200},
		{"mask", "-5", 200}, {"ghost", "", 410}, {"crown", "", 2019}, {"mask", "1004", 1004}};
	for (const auto &c : icons) {
		RunSecret(c.code, c.value);
		EXPECT_EQ(mApp->mIconID, c.icon) << c.code << " " << c.value;
	}
	// The send buffer in KiB, bounded in 64 bits: a negative or huge value cannot wrap into a small one.
	struct {
		const char *value;
		u32 bytes;
	} buffers[] = {{"64", 65536}, {"1", 16384}, {"-3", 16384}, {"4194305", 4194304}, {"99999999999", 4194304},
		{"2048", 2097152}};
	u32 saved = _TRSendBufSize;
	for (const auto &c : buffers) {
		RunSecret("pipe", c.value);
		EXPECT_EQ(_TRSendBufSize, c.bytes) << c.value;
	}
	_TRSendBufSize = saved;

	// The joke mode tells the server its new name and icon, then every public line is one of five.
	mPeer.ExpectType(304);
	Mark();
	RunSecret("bacon", "");
	ASSERT_TRUE(PeerDone());
	EXPECT_TRUE(mApp->mPorkMode);
	SPeerUserInfo joke = PeerDecodeUserInfo(mPeer.Transactions().back().data, false);
	EXPECT_EQ(joke.ids, std::vector<u16>({104, 102}));
	EXPECT_EQ(joke.icon, 154u);
	EXPECT_EQ(joke.name, "Bacon");
	ShowChat();
	std::set<std::string> pork = {"doze frogz are gunna pay", "pork pork", "pork pork pork", "pork pork pork pork",
		"pork"};
	for (u32 i = 0; i < 4; i++) {
		SPeerChatRequest r = SendPublic("my own words", i % 2 ? 2 : 1);
		EXPECT_EQ(pork.count(r.text), 1u) << r.text;
		EXPECT_FALSE(r.hasAlternate);
		EXPECT_EQ(TextOf(mApp->mChatWin->mViews.sendText), "");
	}
	mApp->mPorkMode = 0;
}
