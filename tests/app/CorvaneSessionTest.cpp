/*
 * Drives the client application through connecting, logging in, the agreement and disconnecting,
 * against a CTestPeer that plays the server on a loopback port. It then checks both the
 * application's state and the transactions the peer recorded. Each CMySession test first scripts
 * the peer's side (accept, handshake, replies, server-started transactions, pauses, close) and
 * only then calls Connect, and Loop pumps the application until a condition holds.
 * SAgreementAnswer answers the agreement window from a timer, and FindField parses a recorded
 * transaction to pick one field by id. The later tests call address parsing, DoConnect's bounds
 * and login-text inversion directly, without a peer.
 */
#include "AppTest.h"
#include "CTestPeer.h"
#include "CIconButtonView.h"
#include "CMyChatWin.h"
#include "UTimer.h"
#include "UTransact.h"
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <string>

namespace {

const u32 kMagic = 0x54525450;	// "TRTP"

// Wraps PeerPut16 so a 16-bit value can be passed as a field's bytes, as PeerAnswersLogin does for
// field 160.
TBytes BE16(u16 inValue)
{
	TBytes b;
	PeerPut16(b, inValue);
	return b;
}

// Flips every bit of each byte, the form in which the login and password are expected to reach the
// peer; for example 'g' (0x67) becomes 0x98.
TBytes Inverted(const std::string &inText)
{
	TBytes b(inText.begin(), inText.end());
	for (u8 &c : b) c = (u8)~c;
	return b;
}

// Builds one user entry as four 16-bit values (id, icon, a zero, the name's length) followed by
// the name's bytes with no terminator; (2, 0, "bo") gives 8 header bytes and 2 name bytes.
TBytes UserRecord(u16 inID, u16 inIcon, const std::string &inName)
{
	TBytes b;
	PeerPut16(b, inID);
	PeerPut16(b, inIcon);
	PeerPut16(b, 0);
	PeerPut16(b, (u16)inName.size());
	b.insert(b.end(), inName.begin(), inName.end());
	return b;
}

// A transaction the server starts.
void ServerSends(CTestPeer &ioPeer, u16 inType, const CPeerFields &inFields, u32 inID = 0x5000)
{
	// The header's total is the size of the whole field block sent with it; tests that send
	// several transactions pass distinct ids instead of the 0x5000 default.
	SPeerHeader h;
	h.type = inType;
	h.id = inID;
	TBytes data = inFields.Bytes();
	h.total = (u32)data.size();
	ioPeer.SendPacket(h, data);
}

// Parses the transaction afresh on each call and returns a pointer to a static copy, so a result
// holds only until the next call; the tests call FindField again rather than keep two results. It
// returns null when parsing fails or no field has the id, and with repeated ids the first one
// wins.
const TBytes *FindField(const SPeerTransaction &inTran, u16 inID)
{
	static std::vector<std::pair<u16, TBytes>> fields;
	fields.clear();
	if (!PeerParseFields(inTran.data, fields)) return nullptr;
	static TBytes found;
	for (auto &f : fields)
		if (f.first == inID) {
			found = f.second;
			return &found;
		}
	return nullptr;
}

// Answers the agreement window, when it comes up, with the hit the test chose.
struct SAgreementAnswer {
	// The item to hit in the agreement window; 0 keeps the timer from answering, and a test may
	// set it later.
	u32 hitID;
	// seen counts delivered hits; waits is left for a ready predicate to count its own polls.
	u32 seen = 0, waits = 0;
	std::function<bool()> ready;	// none: answer at once
	TTimer timer = nullptr;
	// Timer callback: it does nothing while no agreement window is open, no hit is chosen or ready
	// says no; otherwise it hits the window with hitID and bumps seen.
	static void Proc(void *inContext, void *, u32, const void *, u32)
	{
		SAgreementAnswer *a = (SAgreementAnswer *)inContext;
		if (!gApp->mAgreementWin || !a->hitID || (a->ready && !a->ready())) return;
		a->seen++;
		SHitMsgData hit = {};
		hit.id = a->hitID;
		gApp->mAgreementWin->Hit(hit);
	}
	// The timer gets this object as its context, so the object must stay alive and in place while
	// the timer runs; the destructor disposes of the timer first.
	explicit SAgreementAnswer(u32 inHitID) : hitID(inHitID) { timer = UTimer::StartNew(Proc, this, 40, 1); }
	~SAgreementAnswer() { UTimer::Dispose(timer); }
};

// Fixture adding a CTestPeer to AppTest's application; its helpers script the peer's side of a
// login before the test calls Connect.
class CMySession : public AppTest {
protected:
	void Connect(const char *inLogin = "guest", const char *inPassword = "secret")
	{
		// The address text carries the peer's own port, so the client reaches this test's peer.
		std::string address = "127.0.0.1:" + std::to_string(mPeer.Port());
		mApp->DoConnect(P(address.c_str()), nullptr, P(inLogin), P(inPassword), false);
	}
	void PeerAcceptsLogin()
	{
		mPeer.Accept();
		mPeer.ExpectHandshake();
		mPeer.ReplyHandshake(kMagic, 0);
		mPeer.ReadTransaction();
	}
	void PeerAnswersLogin(u32 inVersion)
	{
		// Replies with type 107, field 160 holding the version in 16 bits and field 162 the name
		// "Peer", which the first test expects to replace the address host in mServerName.
		mPeer.ReplyToLast(107, CPeerFields().Add(160, BE16((u16)inVersion)).Add(162, std::string("Peer")).Bytes());
	}
	// Logs in to an old server: connected at once, all privileges.
	void LogInToOldServer()
	{
		PeerAcceptsLogin();
		PeerAnswersLogin(149);
		mPeer.ReadTransaction();	// 304
		mPeer.ReadTransaction();	// 300
		mPeer.ReplyToLast(300, CPeerFields().Bytes());
		Connect();
		// 8 is every step scripted above: accept, handshake read and reply, three reads and two
		// replies; so the test starts from a finished login.
		ASSERT_TRUE(Loop([&] { return mApp->mIsAgreed && mPeer.StepsDone() >= 8; }));
	}

	CTestPeer mPeer;
};

TEST_F(CMySession, ACurrentServerLogsInShowsTheAgreementAndListsTheUsersAfterAgree)
{
	PeerAcceptsLogin();
	PeerAnswersLogin(151);
	ServerSends(mPeer, 109, CPeerFields().Add(101, std::string("Be nice.")));
	mPeer.ReadTransaction();	// 121
	mPeer.ReplyToLast(121, CPeerFields().Bytes());
	mPeer.ReadTransaction();	// 300
	mPeer.ReplyToLast(300, CPeerFields().Add(300, UserRecord(1, 128, "ann")).Add(300, UserRecord(2, 0, "bo")).Bytes());
	// mUserName is length-prefixed: the text goes after byte 0, which is then set to 2 for "me".
	std::strcpy((char *)mApp->mUserName + 1, "me");
	mApp->mUserName[0] = 2;
	// Hits item 1 once the agreement window opens; the test later checks exactly one hit was made.
	SAgreementAnswer agree(1);
	Connect();
	// Right after Connect the name is still the address's host; "Peer" replaces it once the login
	// reply is handled.
	EXPECT_EQ("127.0.0.1", PText(mApp->mServerName));
	ASSERT_TRUE(Loop([&] { return Users().GetItemCount() == 2; })) << mPeer.StepsDone();
	EXPECT_EQ(1u, agree.seen);
	EXPECT_TRUE(mApp->mIsConnected);
	EXPECT_TRUE(mApp->mIsAgreed);
	EXPECT_EQ(151, mApp->mServerVers);
	EXPECT_EQ("Peer", PText(mApp->mServerName));
	EXPECT_EQ("ann", PText(Users().GetUser(1)->name));
	EXPECT_EQ("bo", PText(Users().GetUser(2)->name));
	EXPECT_EQ(414, Users().GetUser(2)->iconID);	// a record's icon 0 shows the default
	EXPECT_TRUE(mApp->mToolsWin->mViews.disconnectBtn->IsVisible());
	EXPECT_TRUE(mApp->mToolsWin->mViews.filesBtn->IsEnabled());
	auto trans = mPeer.Transactions();
	ASSERT_EQ(3u, trans.size());
	EXPECT_EQ(107, trans[0].header.type);
	ASSERT_NE(nullptr, FindField(trans[0], 105));
	EXPECT_EQ(Inverted("guest"), *FindField(trans[0], 105));
	ASSERT_NE(nullptr, FindField(trans[0], 106));
	EXPECT_EQ(Inverted("secret"), *FindField(trans[0], 106));
	ASSERT_NE(nullptr, FindField(trans[0], 160));
	// Field 160 may arrive as two or four bytes, so the check reads whichever width was sent.
	EXPECT_EQ(151u, FindField(trans[0], 160)->size() == 2 ? PeerGet16(FindField(trans[0], 160)->data())
		: PeerGet32(FindField(trans[0], 160)->data()));
	EXPECT_EQ(121, trans[1].header.type);
	ASSERT_NE(nullptr, FindField(trans[1], 102));
	// After agreeing, the 121 carries the user name without its length byte, plus a field 104.
	EXPECT_EQ(TBytes({'m', 'e'}), *FindField(trans[1], 102));
	EXPECT_NE(nullptr, FindField(trans[1], 104));
	EXPECT_EQ(300, trans[2].header.type);
	// Once sent, the password is no longer kept.
	for (u8 b : mApp->mUserPassword) EXPECT_EQ(0, b);
	// A clean login puts up no message box.
	EXPECT_EQ(0u, mApp->boxes.size());
}

TEST_F(CMySession, AnAgreementBeforeTheLoginReplyWaitsForItWithoutANestedLoop)
{
	PeerAcceptsLogin();
	ServerSends(mPeer, 109, CPeerFields().Add(101, std::string("Rules")));
	// The peer holds back its login reply after sending the agreement, so the agreement reaches
	// the client first.
	mPeer.Pause(400);
	PeerAnswersLogin(151);
	// hitID 0 keeps the timer silent until the test picks a hit below.
	SAgreementAnswer answer(0);
	Connect();
	// The early agreement is held pending instead of being opened in a window.
	ASSERT_TRUE(Loop([&] { return mApp->mPendingAgreement != nullptr; }));
	EXPECT_EQ(nullptr, mApp->mAgreementWin);
	// The login reply is handled first, then the agreement comes up; Disagree ends the session.
	answer.hitID = 2;
	// Here hit 2 ends the session, so the loop waits for the hit and for mTpt to be gone.
	ASSERT_TRUE(Loop([&] { return answer.seen > 0 && !mApp->mTpt; }));
	EXPECT_EQ(151, mApp->mServerVers);
	EXPECT_FALSE(mApp->mIsConnected);
	EXPECT_EQ(nullptr, mApp->mPendingAgreement);
	EXPECT_EQ(1u, mPeer.Transactions().size());	// no 121
	// No dummy task may outlive the session; list items are numbered from 1, so the loop runs from
	// 1 to the count.
	for (u32 i = 1; i <= mApp->mTaskList.GetItemCount(); i++)
		EXPECT_EQ(nullptr, dynamic_cast<CMyDummyTask *>(mApp->mTaskList.GetItem(i)));
}

TEST_F(CMySession, TheAgreementEndsWithItsSession)
{
	PeerAcceptsLogin();
	PeerAnswersLogin(151);
	ServerSends(mPeer, 109, CPeerFields().Add(101, std::string("Rules")));
	// The peer closes while the agreement would be up, so the window must go with the session and
	// only the connection-lost box remain.
	mPeer.Pause(300);
	mPeer.Close();
	Connect();
	ASSERT_TRUE(Loop([&] { return mApp->CountBoxes(msgBox_ConnectionLost) > 0; }));
	EXPECT_EQ(nullptr, mApp->mAgreementWin);
	EXPECT_FALSE(mApp->mIsConnected);
	EXPECT_EQ(1u, mPeer.Transactions().size());
	EXPECT_EQ(1u, mApp->boxes.size());
}

TEST_F(CMySession, AnOldServerIsToldTheNameAndGrantsEveryPrivilege)
{
	std::strcpy((char *)mApp->mUserName + 1, "old");
	mApp->mUserName[0] = 3;
	LogInToOldServer();
	auto trans = mPeer.Transactions();
	ASSERT_EQ(3u, trans.size());
	EXPECT_EQ(304, trans[1].header.type);
	ASSERT_NE(nullptr, FindField(trans[1], 102));
	EXPECT_EQ(TBytes({'o', 'l', 'd'}), *FindField(trans[1], 102));
	EXPECT_NE(nullptr, FindField(trans[1], 104));
	EXPECT_EQ(300, trans[2].header.type);
	// An old server's grant covers bits 0 to 63: the first, a middle and the last bit are set, and
	// 64 lies outside.
	for (u32 bit : {0u, 31u, 63u}) EXPECT_TRUE(mApp->HasGeneralPriv(bit)) << bit;
	EXPECT_FALSE(mApp->HasGeneralPriv(64));
	EXPECT_TRUE(mApp->mToolsWin->mViews.newsBtn->IsEnabled());
}

TEST_F(CMySession, ALoginErrorShowsTheServerTextAndEndsTheSession)
{
	PeerAcceptsLogin();
	// The reply carries an extra 1 and a text holding printf-like codes; the box must show the
	// text exactly as sent.
	mPeer.ReplyToLast(107, CPeerFields().Add(100, std::string("Wrong password, %s%n")).Bytes(), 1);
	Connect();
	ASSERT_TRUE(Loop([&] { return !mApp->errors.empty() && !mApp->boxes.empty(); }));
	EXPECT_FALSE(mApp->mIsConnected);
	EXPECT_EQ(nullptr, mApp->mTpt);
	EXPECT_TRUE(mApp->errors[0].silent);
	ASSERT_EQ(1u, mApp->boxes.size());
	EXPECT_EQ(1002, mApp->boxes[0].id);
	EXPECT_EQ("Wrong password, %s%n", mApp->boxes[0].text);
	EXPECT_EQ(0u, mApp->mTaskList.GetItemCount());
}

TEST_F(CMySession, ARefusedHandshakeShowsItsBoxAndLeavesNoConnection)
{
	mPeer.Accept();
	mPeer.ExpectHandshake();
	// A nonzero second value refuses the handshake; the client reports error type 1, id 7,
	// silently, and shows the refused box.
	mPeer.ReplyHandshake(kMagic, 1);
	Connect();
	ASSERT_TRUE(Loop([&] { return !mApp->errors.empty() && !mApp->boxes.empty(); }));
	EXPECT_EQ(1, mApp->errors[0].type);
	EXPECT_EQ(7, mApp->errors[0].id);
	EXPECT_TRUE(mApp->errors[0].silent);
	EXPECT_EQ(1u, mApp->CountBoxes(msgBox_HandshakeRefused));
	EXPECT_EQ(nullptr, mApp->mTpt);
	EXPECT_FALSE(mApp->mToolsWin->mViews.disconnectBtn->IsVisible());
	EXPECT_FALSE(mApp->mToolsWin->mViews.filesBtn->IsEnabled());
}

TEST_F(CMySession, AServerGoodbyeAndTheCloseShowOneBoxWithTheServersText)
{
	LogInToOldServer();
	// The count so far lets the wait below know when both the goodbye and the close have been
	// sent.
	u32 steps = mPeer.StepsDone();
	ServerSends(mPeer, 111, CPeerFields().Add(101, std::string("Down for 100% maintenance %n")));
	mPeer.Close();
	// Both reach the client before it looks again, so it sees them in one pass.
	for (u32 i = 0; i < 100 && mPeer.StepsDone() < steps + 2; i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
	// Extra time so both have reached the client before the loop pumps it.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	ASSERT_TRUE(Loop([&] { return !mApp->mIsConnected && !mApp->boxes.empty(); }));
	Loop([] { return false; }, 300);	// a second box would come now
	ASSERT_EQ(1u, mApp->boxes.size());
	EXPECT_EQ(msgBox_ServerDisconnect, mApp->boxes[0].id);
	// The text is shown verbatim, percent signs included.
	EXPECT_EQ("Down for 100% maintenance %n", mApp->boxes[0].text);
}

TEST_F(CMySession, ABareDropShowsTheConnectionLostBoxOnce)
{
	LogInToOldServer();
	mPeer.Close();
	ASSERT_TRUE(Loop([&] { return !mApp->mIsConnected; }));
	Loop([] { return false; }, 300);
	ASSERT_EQ(1u, mApp->boxes.size());
	EXPECT_EQ(msgBox_ConnectionLost, mApp->boxes[0].id);
	// A drop right after login should leave no more than 5 seconds counted online.
	EXPECT_EQ(0u, mApp->mTotalSecsOnline > 5 ? 1u : 0u);
}

TEST_F(CMySession, ABurstOfServerTransactionsIsDispatchedInOrder)
{
	LogInToOldServer();
	// A short access set changes only its leading bytes; an unknown type is consumed; then a goodbye.
	ServerSends(mPeer, 354, CPeerFields().Add(110, TBytes({0x00, 0x0F, 0xF0})), 0x6001);
	ServerSends(mPeer, 999, CPeerFields().Add(101, std::string("ignored")), 0x6002);
	ServerSends(mPeer, 111, CPeerFields().Add(101, std::string("bye")), 0x6003);
	ASSERT_TRUE(Loop([&] { return !mApp->boxes.empty(); }));
	EXPECT_EQ("bye", mApp->boxes[0].text);
	EXPECT_FALSE(mApp->mIsConnected);
	// The privileges are cleared with the session; what 354 did is seen on a live one below.
}

TEST_F(CMySession, AShortAccessSetChangesOnlyItsLeadingBytes)
{
	LogInToOldServer();
	ServerSends(mPeer, 354, CPeerFields().Add(110, TBytes({0x00, 0x0F, 0xF0})), 0x6001);
	ServerSends(mPeer, 999, CPeerFields(), 0x6002);
	// Bit 0 reading clear shows that the short access set was applied.
	ASSERT_TRUE(Loop([&] { return !mApp->HasGeneralPriv(0); }));
	Loop([] { return false; }, 200);
	// The three sent bytes replace the first three of the eight; the other five keep 0xFF from the
	// old server's full grant.
	const u8 expected[8] = {0x00, 0x0F, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
	EXPECT_EQ(0, std::memcmp(expected, mApp->mMyAccess.data, 8));
	EXPECT_TRUE(mApp->mIsConnected);
}

TEST(CMyAddress, AddressTextsGiveHostAndPort)
{
	struct {
		const char *text, *host;
		u16 port;
	} cases[] = {
		{"corvane://h:5600", "h", 5600},
		{"corvane:/h:5600", "h", 5600},
		{"CorVane:h", "h", 0},
		{"corvane:///h", "/h", 0},	// only two slashes are skipped
		{"see corvane://a.b:7", "a.b", 7},
		{"0", "127.0.0.1", 0},
		{"0:6000", "127.0.0.1", 6000},
		{"0:", "0", 0},
		{"server.example", "server.example", 0},
		{"10.0.0.1:5500", "10.0.0.1", 5500},
		{"", "", 0},
	};
	for (const auto &c : cases) {
		u8 host[256];
		// port starts at 1, so an expected 0 shows the parser wrote it.
		u16 port = 1;
		_ParseServerAddress(P(c.text), host, port);
		EXPECT_EQ(c.host, PText(host)) << c.text;
		EXPECT_EQ(c.port, port) << c.text;
	}
	u8 host[256];
	u16 port = 1;
	// A null address still leaves an empty host.
	_ParseServerAddress(nullptr, host, port);
	EXPECT_EQ(0, host[0]);
}

TEST_F(AppTest, ConnectSetsThePortsAndBoundsTheNames)
{
	// With bUseHttp set, the connect port is the base port 5500 plus 2; without it, 5500 itself.
	mApp->mOptions.bUseHttp = true;
	// A 40-character login and password are each cut to 32 bytes.
	mApp->DoConnect(P("0"), nullptr, P(std::string(40, 'L').c_str()), P(std::string(40, 'p').c_str()), false);
	EXPECT_EQ(5500u, mApp->mBasePortNum);
	EXPECT_EQ(5502, mApp->mAddress.port);
	EXPECT_EQ("127.0.0.1", PText(mApp->mAddress.name));
	EXPECT_EQ(32u, mApp->mUserLogin[0]);
	EXPECT_EQ(32u, mApp->mUserPassword[0]);
	// Disconnecting sets the password's length back to 0.
	mApp->DoDisconnect();
	EXPECT_EQ(0u, mApp->mUserPassword[0]);
	mApp->mOptions.bUseHttp = false;
	std::string longHost(70, 'h');
	// A 70-character host is cut to 63 in mServerName, and a null login leaves its length 0.
	mApp->DoConnect(P(longHost.c_str()), nullptr, nullptr, nullptr, false);
	EXPECT_EQ(std::string(63, 'h'), PText(mApp->mServerName));
	EXPECT_EQ(5500, mApp->mAddress.port);
	EXPECT_EQ(0u, mApp->mUserLogin[0]);
	// A given server name replaces the host text, while the port still comes from the address.
	mApp->DoConnect(P("0:6000"), P("My Server"), nullptr, nullptr, false);
	EXPECT_EQ("My Server", PText(mApp->mServerName));
	EXPECT_EQ(6000, mApp->mAddress.port);
	// After quit no new session starts.
	mApp->DoDisconnect();
	mApp->mHasQuit = true;
	mApp->DoConnect(P("0"), nullptr, nullptr, nullptr, false);
	EXPECT_EQ(nullptr, mApp->mTpt);
	mApp->mHasQuit = false;
}

TEST_F(AppTest, LoginTextsAreInvertedAndBounded)
{
	u8 out[8];
	// InvertLoginText writes a length byte, then each text byte bit-flipped; an 8-byte buffer
	// holds at most 7 text bytes, so "abcdefghij" is cut to 7, and null gives length 0.
	InvertLoginText(P("ab"), out, sizeof(out));
	EXPECT_EQ(2, out[0]);
	EXPECT_EQ((u8)~'a', out[1]);
	EXPECT_EQ((u8)~'b', out[2]);
	InvertLoginText(P("abcdefghij"), out, sizeof(out));
	EXPECT_EQ(7, out[0]);
	InvertLoginText(nullptr, out, sizeof(out));
	EXPECT_EQ(0, out[0]);
}

}

namespace {

// The goodbye handled in the same pass in which the connection is found gone.
TEST_F(AppTest, AGoodbyeSeenInThePassThatFindsTheDropShowsOneBox)
{
	struct {
		const char *text;
		s32 box;
	} cases[] = {{"closing now", msgBox_ServerDisconnect}, {"", msgBox_ConnectionLost}};
	for (const auto &c : cases) {
		mApp->boxes.clear();
		mApp->MakeTransactor();	// never connected: the pass finds it gone
		// Marked connected so the goodbye is handled as for a live session.
		mApp->mIsConnected = 1;
		StFieldData fields;
		// An empty text adds no field 101, which makes this the connection-lost case.
		if (*c.text) UFieldData::AddCString(fields, 101, c.text);
		mApp->ProcessTran_DisconnectMsg(fields);
		// The pass that finds the transactor gone runs straight after the goodbye.
		mApp->ProcessAll();
		ASSERT_TRUE(Loop([&] { return !mApp->boxes.empty(); })) << c.text;
		Loop([] { return false; }, 200);	// a second box would come now
		ASSERT_EQ(1u, mApp->boxes.size()) << c.text;
		EXPECT_EQ(c.box, mApp->boxes[0].id);
		EXPECT_EQ(c.text, mApp->boxes[0].text);
		EXPECT_EQ(nullptr, mApp->mTpt);
	}
}

}

namespace {

// Through a SOCKS 4 firewall the protocol's handshake still runs, and the login follows it.
TEST_F(CMySession, ThroughAFirewallTheHandshakeStillRuns)
{
	std::string socksRequest;
	mPeer.Accept();
	// The peer first acts as the SOCKS 4 proxy: it reads the 8-byte request head and the user id
	// up to its zero byte, then answers 90, the SOCKS 4 grant, echoing the request's port and
	// address; after that it plays the server.
	mPeer.Run([&](CTestPeer &peer) {
		u8 head[8];
		if (!peer.RecvExact(head, 8)) return;
		std::string user;
		u8 c;
		while (peer.RecvExact(&c, 1) && c) user += (char)c;
		socksRequest.assign((const char *)head, 8);
		u8 reply[8] = {0, 90, head[2], head[3], head[4], head[5], head[6], head[7]};
		peer.SendAllBytes(reply, 8);
	});
	mPeer.ExpectHandshake();
	mPeer.ReplyHandshake(kMagic, 0);
	mPeer.ReadTransaction();
	mApp->mFirewallAddress.port = mPeer.Port();
	_CopyPString(mApp->mFirewallAddress.name, P("127.0.0.1"), 255);
	mApp->DoConnect(P("127.0.0.1:5600"), nullptr, P("guest"), nullptr, false);
	ASSERT_TRUE(Loop([&] { return mPeer.Transactions().size() == 1; })) << mPeer.StepsDone();
	ASSERT_EQ(8u, socksRequest.size());
	// Version 4, command 1, and port 5600 in bytes 2 and 3, high byte first.
	EXPECT_EQ(4, socksRequest[0]);
	EXPECT_EQ(1, socksRequest[1]);
	EXPECT_EQ(5600, ((u8)socksRequest[2] << 8) | (u8)socksRequest[3]);
	// The protocol handshake the peer read after the SOCKS reply is 12 bytes.
	EXPECT_EQ(12u, mPeer.Handshake().size());
	EXPECT_EQ(107, mPeer.Transactions()[0].header.type);
	EXPECT_TRUE(mApp->mIsConnected);
}

// A drop of a user on a chat sends the invitation only when the hit carries both ids, as the chat window writes
// them (8 bytes, each big-endian), and the user's id fits the wire's 16 bits.
TEST_F(CMySession, AnInvitationDropNeedsBothIDsInItsData)
{
	LogInToOldServer();
	// One more read for the single invitation the last case should send.
	mPeer.ReadTransaction();
	// Each case but the last breaks one condition (4 or 0 bytes, type 1, 9 bytes, id 0, id
	// 0x10000); only the last, 8 bytes of type 4 with id 0x0304, should send.
	struct {
		u16 size;
		u32 type;
		u32 user;
	} cases[] = {{4, 4, 0x0304}, {0, 4, 0x0304}, {8, 1, 0x0304}, {9, 4, 0x0304}, {8, 4, 0}, {8, 4, 0x10000},
		{8, 4, 0x0304}};
	for (const auto &c : cases) {
		SHitMsgData hit = {};
		hit.id = 1038;
		hit.type = c.type;
		hit.dataSize = c.size;
		WriteInviteHit(c.user, 0x0A0B0C0D, hit.data);
		mApp->WindowHit(mApp->mConnectedUsersWin, hit);
	}
	// The login left three transactions, so a fourth is the one invitation.
	ASSERT_TRUE(Loop([&] { return mPeer.Transactions().size() == 4; }));
	// Extra time lets a stray second invitation arrive before the count is checked.
	Loop([] { return false; }, 200);
	auto trans = mPeer.Transactions();
	ASSERT_EQ(4u, trans.size());
	EXPECT_EQ(113, trans[3].header.type);
	ASSERT_NE(nullptr, FindField(trans[3], 103));
	// User id 0x0304 goes out in field 103 as bytes 3, 4, and the chat id 0x0A0B0C0D in field 114.
	EXPECT_EQ(TBytes({3, 4}), *FindField(trans[3], 103));
	ASSERT_NE(nullptr, FindField(trans[3], 114));
	EXPECT_EQ(TBytes({0x0A, 0x0B, 0x0C, 0x0D}), *FindField(trans[3], 114));
}

}

namespace {

TEST_F(CMySession, ASecondAgreementWhileOneIsUpIsDropped)
{
	PeerAcceptsLogin();
	PeerAnswersLogin(151);
	ServerSends(mPeer, 109, CPeerFields().Add(101, std::string("First")), 0x5001);
	// The pause makes the second agreement arrive while the first is already shown.
	mPeer.Pause(300);
	ServerSends(mPeer, 109, CPeerFields().Add(101, std::string("Second")), 0x5002);
	mPeer.ReadTransaction();	// 121
	mPeer.ReplyToLast(121, CPeerFields().Bytes());
	mPeer.ReadTransaction();	// 300
	mPeer.ReplyToLast(300, CPeerFields().Bytes());
	SAgreementAnswer answer(0);
	// Agree only once both agreements have arrived while the first is shown.
	answer.ready = [&] { return mPeer.StepsDone() >= 8 && ++answer.waits > 8; };
	answer.hitID = 1;
	Connect();
	ASSERT_TRUE(Loop([&] { return mApp->mIsAgreed && mPeer.Transactions().size() >= 3; }));
	Loop([] { return false; }, 400);
	EXPECT_EQ(nullptr, mApp->mAgreementWin);
	EXPECT_EQ(3u, mPeer.Transactions().size());	// one 121 only
	EXPECT_EQ(nullptr, mApp->mPendingAgreement);
}

}

namespace {

// The peer's privileges come before the agreement; once agreed, the toolbar still follows them.
TEST_F(CMySession, PrivilegesSentBeforeTheAgreementStillDecideTheToolbar)
{
	PeerAcceptsLogin();
	PeerAnswersLogin(151);
	// The access set clears byte 4's top bit and all of byte 7 and arrives before the agreement;
	// after agreeing, the toolbar must still follow it.
	ServerSends(mPeer, 354, CPeerFields().Add(110, TBytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x00})), 0x6001);
	ServerSends(mPeer, 109, CPeerFields().Add(101, std::string("Rules")), 0x6002);
	mPeer.ReadTransaction();	// 121
	mPeer.ReplyToLast(121, CPeerFields().Bytes());
	mPeer.ReadTransaction();	// 300
	mPeer.ReplyToLast(300, CPeerFields().Bytes());
	SAgreementAnswer agree(1);
	Connect();
	ASSERT_TRUE(Loop([&] { return mApp->mIsAgreed && mPeer.StepsDone() >= 11; }));
	EXPECT_FALSE(mApp->HasGeneralPriv(kPriv_Broadcast));
	EXPECT_FALSE(mApp->mToolsWin->mViews.broadcastBtn->IsVisible());
	EXPECT_TRUE(mApp->mToolsWin->mViews.newUserBtn->IsVisible());
	EXPECT_TRUE(mApp->mToolsWin->mViews.openUserBtn->IsVisible());
}

}

// Options saved while connected and agreed tell the server the user's information, and only when it changed.
TEST_F(CMySession, SavedOptionsSendTheUserInformationOnlyWhenItChanged)
{
	PeerAcceptsLogin();
	PeerAnswersLogin(149);
	mPeer.ReadTransaction();	// the login's 304
	mPeer.ReadTransaction();	// 300
	mPeer.ReplyToLast(300, CPeerFields().Bytes());
	// The peer reads a fourth transaction, the one the saved options should send.
	mPeer.ReadTransaction();	// the options' 304
	Connect();
	ASSERT_TRUE(Loop([&] { return mApp->mIsAgreed && mPeer.StepsDone() >= 8; }));
	SMyOptions o = mApp->mOptions;
	// Unchanged values make ApplyOptions return false and send nothing.
	EXPECT_FALSE(mApp->ApplyOptions(mApp->mUserName, mApp->mFirewallAddress.name, mApp->mIconID, o));
	o.bAutomaticResponse = true;
	// Length-prefixed text: 3, then "brb".
	std::memcpy(o.psAutomaticResponseText, "\x03" "brb", 4);
	EXPECT_TRUE(mApp->ApplyOptions(P("Wren"), P(""), 130, o));
	ASSERT_TRUE(Loop([&] { return mPeer.Transactions().size() == 4; }));	// 107, 304, 300, and this one
	SPeerTransaction t = mPeer.Transactions()[3];
	EXPECT_EQ(304, t.header.type);
	ASSERT_NE(nullptr, FindField(t, 102));
	EXPECT_EQ(TBytes({'W', 'r', 'e', 'n'}), *FindField(t, 102));
	ASSERT_NE(nullptr, FindField(t, 104));
	// Icon 130 goes out as two bytes.
	EXPECT_EQ(TBytes({0, 130}), *FindField(t, 104));
	ASSERT_NE(nullptr, FindField(t, 113));
	// With the automatic response on, field 113 holds 4 and field 215 holds the response text
	// without its length byte.
	EXPECT_EQ(TBytes({0, 4}), *FindField(t, 113));
	ASSERT_NE(nullptr, FindField(t, 215));
	EXPECT_EQ(TBytes({'b', 'r', 'b'}), *FindField(t, 215));
}
