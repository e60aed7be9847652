/*
 * Drives UTransact against a scripted CTestPeer over loopback TCP and checks what each side sees,
 * byte by byte and state by state. The TransactTest fixture makes one connection per test with
 * SMessageLog as its handler. Its helpers build the peer's packets as a 20-byte header from
 * PeerHeaderBytes followed by field-list bytes, start and poll the handshake, and open send and
 * receive sessions, which are recorded for TearDown to dispose. Each test scripts the peer first,
 * then acts on the client and pumps the loop with LoopUntil until the expected status, completion
 * or message count shows. Several tests lower global time-outs and caps, and TearDown puts them
 * back.
 */
#include "NetTest.h"
#include "CTestPeer.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UTransact.h"
#include "UApplication.h"
#include "Win.h"
#include <algorithm>

namespace {

// Passed to SetVersion in SetUp together with version 2.
const u32 kProtocolCRVN = 0x4352564E;
// The magic the peer puts at the head of its handshake reply; RefusedHandshakes shows that a reply
// with any other magic is refused.
const u32 kMagicTRTP = 0x54525450;

// Byte i is inSeed + 13i + i/256, cut to 8 bits. The i/256 term keeps 256-byte blocks from
// repeating: with seed 0, byte 0 is 0, and byte 256 is (3328 + 1) mod 256 = 1.
TBytes Pattern(u32 inSize, u8 inSeed)
{
	TBytes out(inSize);
	for (u32 i = 0; i < inSize; i++) out[i] = (u8)(inSeed + i * 13 + i / 256);
	return out;
}

// A field list of exactly inTotal bytes: one field 200 holding the pattern.
TBytes OneFieldList(u32 inTotal, u8 inSeed)
{
	// The 6 bytes taken off are the list's own overhead: a two-byte field count, the field's
	// two-byte id and its two-byte size, as RequestBytesAndIDs shows for {101, "hi"}. So
	// OneFieldList(12, 4) carries 6 pattern bytes, and inTotal must be at least 6.
	return CPeerFields().Add(200, Pattern(inTotal - 6, inSeed)).Bytes();
}

// A header for a reply to the client's request inID. total is the whole reply's data size across
// packets, and size is left for PacketBytes to set per packet. Fields not set here keep
// SPeerHeader's defaults.
SPeerHeader Reply(u32 inID, u32 inTotal, u16 inType = 0)
{
	SPeerHeader h;
	h.isReply = 1;
	h.id = inID;
	h.type = inType;
	h.total = inTotal;
	return h;
}

// A header for a request the server starts; isReply keeps its default, which the tests treat as a
// request.
SPeerHeader Request(u32 inID, u16 inType, u32 inTotal)
{
	SPeerHeader h;
	h.id = inID;
	h.type = inType;
	h.total = inTotal;
	return h;
}

// Copies inSize bytes starting at inFrom; the caller must keep inFrom + inSize within inBytes.
TBytes Slice(const TBytes &inBytes, u32 inFrom, u32 inSize)
{
	return TBytes(inBytes.begin() + inFrom, inBytes.begin() + inFrom + inSize);
}

// size becomes this packet's data length only, so several packets that share one total can carry a
// reply in parts, as ReplyInTwoPackets does.
TBytes PacketBytes(SPeerHeader inHeader, const TBytes &inData)
{
	inHeader.size = (u32)inData.size();
	TBytes b = PeerHeaderBytes(inHeader);
	b.insert(b.end(), inData.begin(), inData.end());
	return b;
}

// Each test gets mPeer and one connection made in SetUp. Sessions opened through Send and
// WaitRequest go into mSessions, and TearDown disposes them before the connection.
class TransactTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		mConnection = UTransact::New(transport_TCP, true, 0);
		UTransact::SetMessageHandler(mConnection, SMessageLog::Proc, &mLog);
		UTransact::SetVersion(mConnection, kProtocolCRVN, 2);
	}
	void TearDown() override
	{
		// The handshake time-out, session time-out and incomplete-request cap are globals that
		// tests lower, so they are reset here to keep one test's values out of the next.
		for (TTransactSession s : mSessions) UTransact::DisposeSession(s);
		UTransact::Dispose(mConnection);
		_UTHandshakeTimeout = 20000;
		_UTSessionTimeout = 200000;
		_UTMaxIncompleteRequests = kTransactMaxIncompleteRequests;
	}
	void StartConnect()
	{
		SIPAddress a = LoopbackAddress(mPeer.Port());
		UTransact::StartConnect(mConnection, &a, sizeof(a), 0);
	}
	// Polls the connect status the way the application's connect task does.
	u16 PollStatus(u16 inUntil, u32 inMillisecs = kTestPatience)
	{
		u16 status = 0;
		// Status is 1 right after StartConnect, 2 once the handshake request has gone and 3 once
		// the reply is taken. The last value read is returned, so a caller that runs out of time
		// sees where the status stopped.
		LoopUntil([&] { return (status = UTransact::GetConnectStatus(mConnection)) >= inUntil; }, inMillisecs);
		return status;
	}
	void Establish()
	{
		// The peer is scripted before StartConnect so that it answers the handshake as soon as it
		// reads it. Status 3 means the connection is ready for sessions.
		mPeer.ExpectHandshake();
		mPeer.ReplyHandshake(kMagicTRTP, 0);
		StartConnect();
		ASSERT_EQ(3, PollStatus(3));
	}
	TTransactSession Send(u16 inType, TFieldData inList)
	{
		TTransactSession s = UTransact::NewSendSession(mConnection, inType);
		// The session is recorded before sending, so TearDown disposes it even when an assertion
		// ends the test early.
		mSessions.push_back(s);
		UTransact::SendSessionData(s, inList);
		return s;
	}
	TTransactSession SendEmpty(u16 inType)
	{
		// An empty list still goes out as two bytes, its zero field count (see
		// RequestBytesAndIDs).
		StFieldData list;
		return Send(inType, list);
	}
	bool WaitComplete(TTransactSession inSession, u32 inMillisecs = kTestPatience)
	{
		return LoopUntil([&] { return UTransact::IsSessionReceiveComplete(inSession); }, inMillisecs);
	}
	TTransactSession WaitRequest(u16 inType, u16 inMode, u32 inMillisecs = kTestPatience)
	{
		// Keeps asking for a claimable request of inType in inMode, where type 0 takes any type,
		// until one appears or time runs out; nullptr means none came. A claimed request is not
		// offered again.
		TTransactSession s = nullptr;
		LoopUntil([&] { return (s = UTransact::NewReceiveSession(mConnection, inType, inMode)) != nullptr; },
			inMillisecs);
		if (s) mSessions.push_back(s);
		return s;
	}
	TBytes ReceivedData(TTransactSession inSession)
	{
		// Gives the raw field-list encoding the session received, so tests compare it byte for
		// byte with what the peer sent.
		StFieldData list;
		UTransact::ReceiveSessionData(inSession, list);
		THdl h = UFieldData::GetDataHandle(list);
		TBytes out(UMemory::GetSize(h));
		UMemory::Read(h, 0, out.data(), (u32)out.size());
		return out;
	}

	CTestPeer mPeer;
	TTransact mConnection = nullptr;
	std::vector<TTransactSession> mSessions;
};

}

TEST_F(TransactTest, HandshakeBytesAndStatusSequence)
{
	mPeer.ExpectHandshake();
	// The peer holds its reply back 200 ms, so status 2 can be seen before 3; before the loop runs
	// at all the status is 1.
	mPeer.Pause(200);
	mPeer.ReplyHandshake(kMagicTRTP, 0);
	StartConnect();
	EXPECT_EQ(1, UTransact::GetConnectStatus(mConnection));
	EXPECT_EQ(2, PollStatus(2));
	EXPECT_EQ(3, PollStatus(3));
	// The twelve bytes the peer read as the handshake request, ending with the version 2 given in
	// SetUp.
	EXPECT_EQ((TBytes{'T', 'R', 'T', 'P', 'C', 'R', 'V', 'N', 0, 1, 0, 2}), mPeer.Handshake());
	EXPECT_TRUE(UTransact::IsConnected(mConnection));
	EXPECT_GE(mLog.Count(msg_ConnectionEstablished), 1u);
	EXPECT_EQ((void *)mConnection, mLog.lastObject);
}

TEST_F(TransactTest, RefusedHandshakes)
{
	// The first row answers with the right magic but error code 5. The second answers with a magic
	// other than kMagicTRTP and no error code. Each must raise its own error while the status is
	// polled.
	struct { u32 magic; u32 error; s16 type; s16 id; } rows[] = {
		{kMagicTRTP, 5, 1, 7},
		{0x48545450, 0, 1, 8},
	};
	for (const auto &row : rows) {
		// Each row has its own peer and connection, so a failed handshake leaves nothing behind
		// for the next row.
		CTestPeer peer;
		TTransact c = UTransact::New(transport_TCP, true, 0);
		peer.ExpectHandshake();
		peer.ReplyHandshake(row.magic, row.error);
		SIPAddress a = LoopbackAddress(peer.Port());
		UTransact::StartConnect(c, &a, sizeof(a), 0);
		EXPECT_SERROR(row.type, row.id, LoopUntil([&] { return UTransact::GetConnectStatus(c) == 3; }));
		UTransact::Dispose(c);
	}
}

// The reply read ahead is taken before the close that follows it is told: a refusal stays a refusal.
TEST_F(TransactTest, RefusalFollowedByTheClose)
{
	mPeer.ExpectHandshake();
	mPeer.ReplyHandshake(kMagicTRTP, 5);
	// The peer refuses and then closes at once, so the refusal and the end of the stream can both
	// be waiting when the client next reads.
	mPeer.Close();
	StartConnect();
	EXPECT_EQ(2, PollStatus(2));
	::Sleep(300);	// lets the reply and the close both come, so that one pass handles them together
	// UApplication::Process in the condition handles the pending events in one pass. The expected
	// error is the refusal's 1/7, not the 8/102 that a dropped connection gives.
	EXPECT_SERROR(1, 7, LoopUntil([&] {
		UApplication::Process();
		return UTransact::GetConnectStatus(mConnection) == 3;
	}));
}

TEST_F(TransactTest, HandshakeReplyInTwoPieces)
{
	mPeer.ExpectHandshake();
	// The handshake reply is eight bytes, the magic and then a four-byte error code; these are the
	// first seven.
	mPeer.SendBytes({'T', 'R', 'T', 'P', 0, 0, 0});
	StartConnect();
	EXPECT_EQ(2, PollStatus(2));
	// Waits until the transport holds all seven bytes, so the unchanged status 2 shows that a
	// partial reply is not acted on.
	LoopUntil([&] { return UTransport::GetReceiveSize(UTransact::GetTransport(mConnection)) == 7; });
	EXPECT_EQ(2, UTransact::GetConnectStatus(mConnection));
	// The eighth byte completes an error code of zero, so the handshake is accepted.
	mPeer.SendBytes({0});
	EXPECT_EQ(3, PollStatus(3));
}

TEST_F(TransactTest, HandshakeTimeOutAndDrop)
{
	// A 300 ms handshake time-out with no reply scripted. The time-out message is posted, and the
	// status call then raises 8/111.
	_UTHandshakeTimeout = 300;
	mPeer.ExpectHandshake();
	StartConnect();
	EXPECT_EQ(2, PollStatus(2));
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_TimeOut) == 1; }));
	EXPECT_SERROR(8, 111, UTransact::GetConnectStatus(mConnection));

	// The peer reads the request and closes without answering, which raises 8/102 instead.
	CTestPeer peer;
	TTransact c = UTransact::New(transport_TCP, true, 0);
	peer.ExpectHandshake();
	peer.Close();
	SIPAddress a = LoopbackAddress(peer.Port());
	UTransact::StartConnect(c, &a, sizeof(a), 0);
	EXPECT_SERROR(8, 102, LoopUntil([&] { return UTransact::GetConnectStatus(c) == 3; }));
	UTransact::Dispose(c);
}

TEST_F(TransactTest, RequestBytesAndIDs)
{
	Establish();
	StFieldData list;
	UFieldData::AddCString(list, 101, "hi");
	Send(107, list);
	SendEmpty(108);
	StFieldData other;
	UTransact::SendTransaction(mConnection, 109, other);
	// Sets the last id to the largest u32, so the next request's id wraps to 1. SendTransaction
	// also takes an id, which makes the expected ids 1, 2, 3, 1.
	_UTSetLastID(mConnection, 0xFFFFFFFF);
	SendEmpty(110);
	for (int i = 0; i < 4; i++) mPeer.ReadTransaction();
	ASSERT_TRUE(LoopUntil([&] { return mPeer.Transactions().size() == 4; }));
	auto t = mPeer.Transactions();
	// For the list {101, "hi"}, both total and size are 8: two bytes of field count, two of id,
	// two of length and the two characters.
	EXPECT_EQ((TBytes{0, 0, 0, 107, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 8}), PeerHeaderBytes(t[0].header));
	EXPECT_EQ((TBytes{0, 1, 0, 101, 0, 2, 'h', 'i'}), t[0].data);
	EXPECT_EQ((TBytes{0, 0}), t[1].data);
	u32 ids[] = {1, 2, 3, 1};
	u16 types[] = {107, 108, 109, 110};
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(ids[i], t[i].header.id) << i;
		EXPECT_EQ(types[i], t[i].header.type) << i;
		EXPECT_EQ(0, t[i].header.isReply);
	}
}

TEST_F(TransactTest, ReplyArrivingInThreeReads)
{
	Establish();
	TTransactSession s = SendEmpty(107);
	// A 5000-byte list in one packet, read in three parts: the 20-byte header with 2000 data
	// bytes, then 2000 more, then the last 1000. The offsets 2020 and 4020 step over the header.
	TBytes reply = PacketBytes(Reply(1, 5000, 107), OneFieldList(5000, 3));
	mPeer.ReadTransaction();
	mPeer.SendBytes(Slice(reply, 0, 20 + 2000));
	// The transferred size counts data bytes only, never the header. The receive size is the total
	// announced in the header, known from the first part on.
	ASSERT_TRUE(LoopUntil([&] { return UTransact::GetSessionReceiveTransferedSize(s) == 2000; }));
	EXPECT_FALSE(UTransact::IsSessionReceiveComplete(s));
	EXPECT_EQ(5000u, UTransact::GetSessionReceiveSize(s));
	mPeer.SendBytes(Slice(reply, 2020, 2000));
	ASSERT_TRUE(LoopUntil([&] { return UTransact::GetSessionReceiveTransferedSize(s) == 4000; }));
	EXPECT_FALSE(UTransact::IsSessionReceiveComplete(s));
	mPeer.SendBytes(Slice(reply, 4020, 1000));
	ASSERT_TRUE(WaitComplete(s));
	EXPECT_EQ(5000u, UTransact::GetSessionReceiveTransferedSize(s));
	EXPECT_EQ(107, UTransact::GetSessionReceiveType(s));
	EXPECT_EQ(OneFieldList(5000, 3), ReceivedData(s));
}

TEST_F(TransactTest, ReplyInSmallPiecesWithPauses)
{
	Establish();
	TTransactSession s = SendEmpty(200);
	TBytes data = OneFieldList(3000, 9);
	mPeer.ReadTransaction();
	// The whole packet is fed in small pieces with pauses between them, so it arrives over many
	// reads and must still come out whole.
	mPeer.SendInPieces(PacketBytes(Reply(1, 3000), data), 7, 1);
	ASSERT_TRUE(WaitComplete(s));
	EXPECT_EQ(data, ReceivedData(s));
}

TEST_F(TransactTest, ReplyInTwoPackets)
{
	Establish();
	TTransactSession s = SendEmpty(107);
	TBytes data = OneFieldList(8000, 5);
	mPeer.ReadTransaction();
	// Both packets carry id 1 and total 8000, with sizes 5000 and 3000. The session joins them in
	// order and completes only when all 8000 bytes are in.
	mPeer.SendBytes(PacketBytes(Reply(1, 8000), Slice(data, 0, 5000)));
	ASSERT_TRUE(LoopUntil([&] { return UTransact::GetSessionReceiveTransferedSize(s) == 5000; }));
	EXPECT_FALSE(UTransact::IsSessionReceiveComplete(s));
	mPeer.SendBytes(PacketBytes(Reply(1, 8000), Slice(data, 5000, 3000)));
	ASSERT_TRUE(WaitComplete(s));
	EXPECT_EQ(8000u, UTransact::GetSessionReceiveTransferedSize(s));
	EXPECT_EQ(data, ReceivedData(s));
}

// Packets that come in one read are all taken from what the transport holds already, without a read event each.
TEST_F(TransactTest, PacketsArrivingTogetherAreAllTaken)
{
	Establish();
	TTransactSession first = SendEmpty(107), second = SendEmpty(108);
	mPeer.ReadTransaction();
	mPeer.ReadTransaction();
	// One write holds three packets: the reply for id 2, a server request 900 of type 104, then
	// the reply for id 1. Waiting for the last packet has to complete the first two as well.
	TBytes burst = PacketBytes(Reply(2, 2, 108), {0, 0});
	for (const TBytes &b : {PacketBytes(Request(900, 104, 2), {0, 0}), PacketBytes(Reply(1, 12, 107), OneFieldList(12, 4))})
		burst.insert(burst.end(), b.begin(), b.end());
	mPeer.SendBytes(burst);
	ASSERT_TRUE(WaitComplete(first));
	EXPECT_TRUE(UTransact::IsSessionReceiveComplete(second));
	EXPECT_EQ(OneFieldList(12, 4), ReceivedData(first));
	// The request in the burst is already whole; once it is claimed, none is left even in any
	// mode.
	TTransactSession request = UTransact::NewReceiveSession(mConnection, 0, transactMode_Complete);
	ASSERT_NE(nullptr, request);
	mSessions.push_back(request);
	EXPECT_EQ(104, UTransact::GetSessionReceiveType(request));
	EXPECT_EQ(nullptr, UTransact::NewReceiveSession(mConnection, 0, transactMode_Any));
}

TEST_F(TransactTest, UnknownIDsAndServerRequests)
{
	Establish();
	TTransactSession s = SendEmpty(107);
	// Six bytes of list overhead plus five characters make 11. The request is sent below as 6
	// bytes and then 5.
	TBytes request = CPeerFields().Add(101, std::string("hello")).Bytes();	// 11 bytes
	mPeer.ReadTransaction();
	mPeer.SendPacket(Reply(77, 2), {0, 0});	// nobody waits for id 77
	// Request 500 comes in two packets, with request 600 and a 200 ms pause between them, so the
	// parts of one request must be joined across another.
	mPeer.SendPacket(Request(500, 107, 11), Slice(request, 0, 6));
	mPeer.SendPacket(Request(600, 108, 2), {0, 0});
	mPeer.Pause(200);
	mPeer.SendPacket(Request(500, 107, 11), Slice(request, 6, 5));
	mPeer.SendPacket(Reply(1, 2, 107), {0, 0});
	ASSERT_TRUE(WaitComplete(s));
	EXPECT_EQ(nullptr, UTransact::NewReceiveSession(mConnection, 109, transactMode_Any));
	TTransactSession r = WaitRequest(107, transactMode_Complete);
	ASSERT_NE(nullptr, r);
	EXPECT_EQ(107, UTransact::GetSessionReceiveType(r));
	EXPECT_EQ(11u, UTransact::GetSessionReceiveTransferedSize(r));
	EXPECT_EQ(request, ReceivedData(r));
	EXPECT_EQ(nullptr, UTransact::NewReceiveSession(mConnection, 107, transactMode_Any));	// already claimed
	// Type 0 claims any type; the only request left is 600, of type 108.
	TTransactSession any = WaitRequest(0, transactMode_Complete);
	ASSERT_NE(nullptr, any);
	EXPECT_EQ(108, UTransact::GetSessionReceiveType(any));
	EXPECT_EQ(nullptr, UTransact::NewReceiveSession(mConnection, 0, transactMode_Any));

	StFieldData answer;
	UFieldData::AddInteger(answer, 102, 1);
	UTransact::SendSessionData(r, answer);
	mPeer.ReadTransaction();
	ASSERT_TRUE(LoopUntil([&] { return mPeer.Transactions().size() == 2; }));
	// The answer carries the request's type 107 and id 500, which is 0x1F4. Its list {102: 1} came
	// to 8 bytes, so total and size are both 8.
	EXPECT_EQ((TBytes{0, 1, 0, 107, 0, 0, 1, 0xF4, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 8}),
		PeerHeaderBytes(mPeer.Transactions()[1].header));
}

TEST_F(TransactTest, IncompleteRequestWaitsInCompleteMode)
{
	Establish();
	// Announces 10 bytes but sends only 4 of them, so the request stays incomplete.
	mPeer.SendPacket(Request(900, 107, 10), {0, 1, 0, 5});
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) >= 1; }));
	// Idles 200 ms, so any late handling of the packet is done before the claims below.
	LoopUntil([] { return false; }, 200);
	// Complete mode offers only requests whose announced total has arrived. Any mode then hands
	// over the partial request with its 4 bytes.
	EXPECT_EQ(nullptr, UTransact::NewReceiveSession(mConnection, 0, transactMode_Complete));
	TTransactSession partial = WaitRequest(0, transactMode_Any);
	ASSERT_NE(nullptr, partial);
	EXPECT_FALSE(UTransact::IsSessionReceiveComplete(partial));
	EXPECT_EQ(4u, UTransact::GetSessionReceiveTransferedSize(partial));
}

TEST_F(TransactTest, ServerErrorCodeAndZeroSizePackets)
{
	Establish();
	TTransactSession s = SendEmpty(107);
	mPeer.ReadTransaction();
	// A zero-size request and a zero-size reply packet come before the reply that carries error 3.
	// The session still ends with that packet's error and data.
	mPeer.SendPacket(Request(40, 111, 0), {});
	mPeer.SendPacket(Reply(1, 0), {});
	SPeerHeader failed = Reply(1, 7);
	failed.error = 3;
	mPeer.SendPacket(failed, CPeerFields().Add(100, std::string("n")).Bytes());
	ASSERT_TRUE(WaitComplete(s));
	EXPECT_EQ(3u, UTransact::GetSessionReceiveError(s));
	EXPECT_EQ((TBytes{0, 1, 0, 100, 0, 1, 'n'}), ReceivedData(s));
	// The zero-size request from the server is never offered for claiming.
	EXPECT_EQ(nullptr, UTransact::NewReceiveSession(mConnection, 0, transactMode_Any));
}

// The reply time-out is meant to win even over a reply that arrives afterwards.
TEST_F(TransactTest, SessionTimeOutStaysOnceFired)
{
	Establish();
	TTransactSession s = UTransact::NewSendSession(mConnection, 107);
	mSessions.push_back(s);
	// A 200 ms time-out while the peer holds the reply back 600 ms. The late reply is still read
	// and counted, yet the session keeps raising the time-out error.
	UTransact::SetSessionTimeout(s, 200);
	StFieldData list;
	UTransact::SendSessionData(s, list);
	mPeer.ReadTransaction();
	mPeer.Pause(600);
	mPeer.SendPacket(Reply(1, 2), {0, 0});
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_TimeOut) == 1; }));
	ASSERT_TRUE(LoopUntil([&] { return UTransact::GetSessionReceiveTransferedSize(s) == 2; }));
	EXPECT_SERROR(8, 111, UTransact::IsSessionReceiveComplete(s));
}

// The sessions' time-outs share one timer: a later session with a shorter time-out fires first, a disposed one never
// fires, and one that outlives a disposed earlier one still fires; a session long from its time-out takes its reply.
TEST_F(TransactTest, SessionTimeOutsEachFireOnTheirOwn)
{
	Establish();
	auto sendWithin = [&](u32 inMillisecs) {
		TTransactSession s = UTransact::NewSendSession(mConnection, 107);
		mSessions.push_back(s);
		UTransact::SetSessionTimeout(s, inMillisecs);
		StFieldData list;
		UTransact::SendSessionData(s, list);
		return s;
	};
	auto timedOut = [](TTransactSession inSession) {
		try {
			UTransact::IsSessionReceiveComplete(inSession);
			return false;
		} catch (const SError &e) {
			return e.type == 8 && e.id == 111;
		}
	};
	// answered gets a time-out far past the test's patience and soon gets 150 ms, so the shared
	// timer must fire for soon, though it was sent later, and leave answered running.
	TTransactSession answered = sendWithin(kTestPatience * 4);
	TTransactSession soon = sendWithin(150);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_TimeOut) == 1; }));
	EXPECT_TRUE(timedOut(soon));
	EXPECT_FALSE(timedOut(answered));

	// dropped is due first but is disposed at once. The second time-out must be later's, so a
	// disposed session neither fires nor keeps the timer from firing for the next one.
	TTransactSession dropped = sendWithin(100);
	TTransactSession later = sendWithin(400);
	UTransact::DisposeSession(dropped);
	mSessions.erase(std::find(mSessions.begin(), mSessions.end(), dropped));
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_TimeOut) == 2; }));
	EXPECT_TRUE(timedOut(later));
	// The peer reads the four requests, ids 1 to 4, and answers id 1, which is answered's; the
	// time-out count must stay at 2.
	for (int i = 0; i < 4; i++) mPeer.ReadTransaction();
	mPeer.SendPacket(Reply(1, 2, 107), {0, 0});
	ASSERT_TRUE(WaitComplete(answered));
	EXPECT_EQ(2u, mLog.Count(msg_TimeOut));
}

// A reply the transport has read already completes its session at once, before the transport's message about it
// has run; that message still reaches the owner when it runs, and the next exchange goes as usual.
TEST_F(TransactTest, HeldReplyCompletesBeforeItsMessageRuns)
{
	Establish();
	TTransactSession s = SendEmpty(107);
	EXPECT_FALSE(UTransact::IsSessionReceiveComplete(s));	// the header is awaited from here on
	mPeer.ReadTransaction();
	mPeer.SendPacket(Reply(1, 2, 107), {0, 0});
	u32 arrivals = mLog.Count(msg_DataArrived);
	// Only the system's messages run: the socket's read event reads the reply and posts 100, which waits.
	TTransport transport = UTransact::GetTransport(mConnection);
	MSG msg;
	// Dispatches only the system's messages until the transport holds 22 bytes, the 20-byte header
	// and two data bytes. The application's posted message stays queued meanwhile.
	for (DWORD start = ::GetTickCount(); UTransport::GetReceiveSize(transport) < 22;) {
		ASSERT_LT(::GetTickCount() - start, kTestPatience);
		if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
		else ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
	}
	// The session takes the held reply itself, so it is complete while its data-arrived message
	// has not run yet.
	EXPECT_TRUE(UTransact::IsSessionReceiveComplete(s));
	EXPECT_EQ(arrivals, mLog.Count(msg_DataArrived));
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) > arrivals; }));

	// The next request gets id 2 and completes as usual, so taking the reply early left the
	// receive state in step.
	TTransactSession next = SendEmpty(108);
	mPeer.ReadTransaction();
	mPeer.SendPacket(Reply(2, 12, 108), OneFieldList(12, 9));
	ASSERT_TRUE(WaitComplete(next));
	EXPECT_EQ(OneFieldList(12, 9), ReceivedData(next));
}

TEST_F(TransactTest, DefaultSessionTimeOutIsASetting)
{
	_UTSessionTimeout = 150;
	UTransact::Dispose(mConnection);
	// The connection is made again after the setting changes. Its sessions then time out after 150
	// ms without any SetSessionTimeout.
	mConnection = UTransact::New(transport_TCP, true, 0);
	UTransact::SetMessageHandler(mConnection, SMessageLog::Proc, &mLog);
	Establish();
	TTransactSession s = SendEmpty(107);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_TimeOut) == 1; }));
	EXPECT_SERROR(8, 111, UTransact::IsSessionReceiveComplete(s));
}

TEST_F(TransactTest, PacketAtTheSizeCapIsAccepted)
{
	Establish();
	TTransactSession s = SendEmpty(107);
	mPeer.ReadTransaction();
	// A packet of exactly kTransactMaxPacketSize bytes; the wait is longer because the transfer is
	// large.
	TBytes data(kTransactMaxPacketSize, 0);
	mPeer.SendPacket(Reply(1, kTransactMaxPacketSize), data);
	ASSERT_TRUE(WaitComplete(s, 30000));
	EXPECT_EQ(kTransactMaxPacketSize, UTransact::GetSessionReceiveTransferedSize(s));
}

TEST_F(TransactTest, AnnouncedSizesPastTheCapsFailTheConnection)
{
	// A packet size one past the packet cap, both fields at the largest u32, and a total one past
	// the total cap with a small packet. Each must fail on the header alone, since no data
	// follows.
	struct { u32 total; u32 size; } rows[] = {
		{kTransactMaxPacketSize + 1, kTransactMaxPacketSize + 1},
		{0xFFFFFFFF, 0xFFFFFFFF},
		{kTransactMaxTotalSize + 1, 10},
	};
	for (const auto &row : rows) {
		CTestPeer peer;
		TTransact c = UTransact::New(transport_TCP, true, 0);
		SMessageLog log;
		UTransact::SetMessageHandler(c, SMessageLog::Proc, &log);
		peer.ExpectHandshake();
		peer.ReplyHandshake(kMagicTRTP, 0);
		SIPAddress a = LoopbackAddress(peer.Port());
		UTransact::StartConnect(c, &a, sizeof(a), 0);
		ASSERT_TRUE(LoopUntil([&] { return UTransact::GetConnectStatus(c) == 3; }));
		TTransactSession s = UTransact::NewSendSession(c, 107);
		StFieldData list;
		UTransact::SendSessionData(s, list);
		SPeerHeader h = Reply(1, row.total);
		h.size = row.size;
		peer.ReadTransaction();
		peer.SendBytes(PeerHeaderBytes(h));
		EXPECT_SERROR(8, errorID_TransactTooLarge, LoopUntil([&] { return UTransact::IsSessionReceiveComplete(s); }));
		EXPECT_SERROR(8, errorID_TransactTooLarge, UTransact::IsSessionReceiveComplete(s));	// for good
		peer.ReadBytes(1);	// the client shut the connection down: the peer reads its end
		EXPECT_TRUE(LoopUntil([&] { return peer.Failed(); }));
		UTransact::DisposeSession(s);
		UTransact::Dispose(c);
	}
}

TEST_F(TransactTest, NullArguments)
{
	// Null connections and sessions raise 1/2 where a result is needed, and Dispose,
	// DisposeSession and Disconnect ignore them. A connection that is not yet established offers
	// no request.
	EXPECT_SERROR(1, 2, UTransact::GetConnectStatus(nullptr));
	EXPECT_SERROR(1, 2, UTransact::NewSendSession(nullptr, 1));
	EXPECT_SERROR(1, 2, UTransact::IsSessionReceiveComplete(nullptr));
	UTransact::Dispose(nullptr);
	UTransact::DisposeSession(nullptr);
	UTransact::Disconnect(nullptr);
	EXPECT_EQ(nullptr, UTransact::NewReceiveSession(mConnection, 0, transactMode_Any));	// not established
}

TEST_F(TransactTest, SessionsOutlivingTheirConnectionRaiseAndDisposeSafely)
{
	// A 100 ms default time-out, so the unanswered sent session would time out during the idle
	// wait below if its timer outlived the connection.
	_UTSessionTimeout = 100;
	Establish();
	TTransactSession sent = SendEmpty(107);
	mPeer.ReadTransaction();
	mPeer.SendPacket(Request(500, 108, 2), {0, 0});
	TTransactSession received = WaitRequest(108, transactMode_Complete);
	ASSERT_NE(nullptr, received);
	// Disposing the connection first leaves both sessions without it: their calls raise 1/2, and
	// the type reads 0.
	UTransact::Dispose(mConnection);
	mConnection = nullptr;
	EXPECT_SERROR(1, 2, UTransact::IsSessionReceiveComplete(sent));
	EXPECT_SERROR(1, 2, UTransact::IsSessionReceiveComplete(received));
	StFieldData list;
	EXPECT_SERROR(1, 2, UTransact::SendSessionData(received, list));
	EXPECT_SERROR(1, 2, UTransact::ReceiveSessionData(received, list));
	EXPECT_EQ(0, UTransact::GetSessionReceiveType(received));
	// The reply time-out no longer runs, and nothing is posted for the gone connection.
	const u32 before = (u32)mLog.messages.size();
	LoopUntil([] { return false; }, 300);
	EXPECT_EQ(before, (u32)mLog.messages.size());
	// TearDown disposes both sessions after the connection.
}

// Claims of complete requests follow arrival, not completion; a later header that raises the total makes a request
// incomplete again; a server request and an awaited reply may share an id.
TEST_F(TransactTest, ClaimOrderFollowsArrival)
{
	Establish();
	TTransactSession s = SendEmpty(107);
	mPeer.ReadTransaction();
	// Arrival order: half of request 10's 4 bytes, then 11, then 12, then request 1 sharing the
	// awaited reply's id, then the rest of 10, then a new header for 12 that raises its total to
	// 10 with one more byte.
	mPeer.SendPacket(Request(10, 200, 4), {0, 0});
	mPeer.SendPacket(Request(11, 201, 2), {0, 0});
	mPeer.SendPacket(Request(12, 202, 2), {0, 0});
	mPeer.SendPacket(Request(1, 203, 2), {0, 0});
	mPeer.SendPacket(Request(10, 200, 4), {0, 0});
	mPeer.SendPacket(Request(12, 202, 10), {0});
	mPeer.SendPacket(Reply(1, 2, 107), {0, 0});
	ASSERT_TRUE(WaitComplete(s));
	// 201 is claimed by its type. Then any complete type is claimed in arrival order: 200 before
	// 203, though 200 completed after 203 arrived. 202 is incomplete again, so complete mode finds
	// nothing, and any mode takes 202 with its 3 bytes.
	struct { u16 type; u16 mode; u16 expected; u32 transferred; } rows[] = {
		{201, transactMode_Complete, 201, 2},
		{0, transactMode_Complete, 200, 4},
		{0, transactMode_Complete, 203, 2},
		{0, transactMode_Complete, 0, 0},
		{0, transactMode_Any, 202, 3},
		{0, transactMode_Any, 0, 0},
	};
	for (const auto &row : rows) {
		TTransactSession r = UTransact::NewReceiveSession(mConnection, row.type, row.mode);
		EXPECT_EQ(row.expected != 0, r != nullptr) << row.type << " " << row.mode;
		if (!r) continue;
		mSessions.push_back(r);
		EXPECT_EQ(row.expected, UTransact::GetSessionReceiveType(r)) << row.type << " " << row.mode;
		EXPECT_EQ(row.transferred, UTransact::GetSessionReceiveTransferedSize(r)) << row.type << " " << row.mode;
	}
}

// inCount requests of type 300 with consecutive ids. Each announces 100 bytes but carries one, so
// each stays incomplete; every packet is 21 bytes.
TBytes IncompleteRequests(u32 inFirstID, u32 inCount)
{
	TBytes out;
	for (u32 i = 0; i < inCount; i++) {
		TBytes b = PacketBytes(Request(inFirstID + i, 300, 100), {0});
		out.insert(out.end(), b.begin(), b.end());
	}
	return out;
}

// Without a cap a server could make every packet and every claim cost more than the one before.
TEST_F(TransactTest, IncompleteRequestsPastTheCapFailTheConnection)
{
	Establish();
	TTransactSession s = SendEmpty(107);
	mPeer.ReadTransaction();
	// Fills the incomplete-request cap exactly. A complete request sent after them is still
	// accepted and can be claimed.
	mPeer.SendBytes(IncompleteRequests(1000, kTransactMaxIncompleteRequests));
	mPeer.SendPacket(Request(50, 108, 2), {0, 0});
	TTransactSession complete = WaitRequest(0, transactMode_Complete);
	ASSERT_NE(nullptr, complete);
	EXPECT_EQ(108, UTransact::GetSessionReceiveType(complete));
	TTransactSession first = WaitRequest(0, transactMode_Any);
	ASSERT_NE(nullptr, first);
	EXPECT_EQ(300, UTransact::GetSessionReceiveType(first));
	EXPECT_EQ(1u, UTransact::GetSessionReceiveTransferedSize(first));

	// A request that completes makes room for one more; a claimed incomplete one still counts.
	mPeer.SendPacket(Request(1001, 300, 100), TBytes(99, 0));
	mPeer.SendBytes(IncompleteRequests(9000, 1));
	mPeer.SendPacket(Reply(1, 2, 107), {0, 0});
	ASSERT_TRUE(WaitComplete(s));
	TTransactSession done = UTransact::NewReceiveSession(mConnection, 300, transactMode_Complete);
	ASSERT_NE(nullptr, done);
	mSessions.push_back(done);
	EXPECT_EQ(100u, UTransact::GetSessionReceiveTransferedSize(done));

	TTransactSession next = SendEmpty(107);
	mPeer.ReadTransaction();
	// One more incomplete request passes the cap. Both the session and the claim raise the error,
	// and the peer then finds the connection shut down.
	mPeer.SendBytes(IncompleteRequests(9001, 1));
	EXPECT_SERROR(8, errorID_TooManyIncompleteTransacts,
		LoopUntil([&] { return UTransact::IsSessionReceiveComplete(next); }));
	EXPECT_SERROR(8, errorID_TooManyIncompleteTransacts, UTransact::NewReceiveSession(mConnection, 0, 0));
	mPeer.ReadBytes(1);
	EXPECT_TRUE(LoopUntil([&] { return mPeer.Failed(); }));
}

// The event loop holds painting a short while for a reply counted as awaited; the count follows a request from
// its last byte handed over until its reply is whole, or until the reply can no longer come, whichever way.
TEST_F(TransactTest, AnAwaitedReplyIsCountedUntilItsWaitEnds)
{
	enum EEnd { end_Reply, end_TimeOut, end_SessionGone, end_ConnectionGone, end_ReceiveFailed };
	struct { EEnd end; const char *name; } rows[] = {
		{end_Reply, "the reply, in two packets"},
		{end_TimeOut, "the reply time-out"},
		{end_SessionGone, "the session disposed"},
		{end_ConnectionGone, "the connection disposed"},
		{end_ReceiveFailed, "an announced size past the cap"},
	};
	UApplication::NoteReplyAwaited();	// another wait that goes on, so that one ended twice would show
	// base counts that extra wait. Each row must climb to base + 1 once its request is sent and
	// come back to exactly base, however the wait ends.
	const u32 base = _UARepliesAwaited();
	for (const auto &row : rows) {
		CTestPeer peer;
		TTransact c = UTransact::New(transport_TCP, true, 0);
		peer.ExpectHandshake();
		peer.ReplyHandshake(kMagicTRTP, 0);
		SIPAddress a = LoopbackAddress(peer.Port());
		UTransact::StartConnect(c, &a, sizeof(a), 0);
		ASSERT_TRUE(LoopUntil([&] { return UTransact::GetConnectStatus(c) == 3; })) << row.name;
		TTransactSession s = UTransact::NewSendSession(c, 107);
		EXPECT_EQ(base, _UARepliesAwaited()) << row.name;	// nothing sent yet
		if (row.end == end_TimeOut) UTransact::SetSessionTimeout(s, 100);
		StFieldData list;
		UTransact::SendSessionData(s, list);
		EXPECT_EQ(base + 1, _UARepliesAwaited()) << row.name;
		peer.ReadTransaction();
		// A raised error counts as done, so rows that end in a failure also stop the wait.
		auto isComplete = [&] {
			try {
				return UTransact::IsSessionReceiveComplete(s);
			} catch (const SError &) {
				return true;
			}
		};
		switch (row.end) {
		case end_Reply: {
			TBytes data = OneFieldList(12, 4);
			// After only 5 of the 12 bytes the reply is still awaited; the second packet completes
			// it.
			peer.SendPacket(Reply(1, 12, 107), Slice(data, 0, 5));
			ASSERT_TRUE(LoopUntil([&] { return UTransact::GetSessionReceiveTransferedSize(s) == 5; }));
			EXPECT_EQ(base + 1, _UARepliesAwaited()) << row.name;
			peer.SendPacket(Reply(1, 12, 107), Slice(data, 5, 7));
			ASSERT_TRUE(LoopUntil(isComplete));
			break;
		}
		case end_TimeOut:
			ASSERT_TRUE(LoopUntil([&] { return _UARepliesAwaited() == base; })) << row.name;
			EXPECT_SERROR(8, 111, UTransact::IsSessionReceiveComplete(s));
			break;
		case end_SessionGone:
			UTransact::DisposeSession(s);
			s = nullptr;
			break;
		case end_ConnectionGone:
			UTransact::Dispose(c);
			c = nullptr;
			break;
		case end_ReceiveFailed: {
			SPeerHeader h = Reply(1, kTransactMaxTotalSize + 1);
			h.size = 10;
			peer.SendBytes(PeerHeaderBytes(h));
			ASSERT_TRUE(LoopUntil(isComplete));
			break;
		}
		}
		EXPECT_EQ(base, _UARepliesAwaited()) << row.name;
		UTransact::DisposeSession(s);
		EXPECT_EQ(base, _UARepliesAwaited()) << row.name;	// a wait ended once is not ended again
		UTransact::Dispose(c);
	}
	UApplication::NoteReplyEnded();
}

// The handshake's reply is counted as awaited as a session's is, from the request sent until the reply is taken or
// can no longer come, whichever way; the count goes back once only.
TEST_F(TransactTest, AHandshakeReplyIsCountedUntilItsWaitEnds)
{
	enum EEnd { end_Accepted, end_Refused, end_TimeOut, end_Dropped, end_Disconnected, end_ConnectionGone };
	struct { EEnd end; const char *name; } rows[] = {
		{end_Accepted, "accepted"},
		{end_Refused, "refused with an error code"},
		{end_TimeOut, "the handshake time-out"},
		{end_Dropped, "the server closes instead of answering"},
		{end_Disconnected, "the client disconnects"},
		{end_ConnectionGone, "the connection disposed"},
	};
	// A short handshake time-out, so the time-out row ends quickly.
	_UTHandshakeTimeout = 300;
	UApplication::NoteReplyAwaited();	// another wait that goes on, so that one ended twice would show
	const u32 base = _UARepliesAwaited();
	for (const auto &row : rows) {
		CTestPeer peer;
		SMessageLog log;
		TTransact c = UTransact::New(transport_TCP, true, 0);
		UTransact::SetMessageHandler(c, SMessageLog::Proc, &log);
		peer.ExpectHandshake();
		// Only the accepted and refused rows get a reply, and the dropped row closes instead. The
		// remaining rows get no answer and wait until their own end.
		if (row.end == end_Accepted) peer.ReplyHandshake(kMagicTRTP, 0);
		if (row.end == end_Refused) peer.ReplyHandshake(kMagicTRTP, 5);
		if (row.end == end_Dropped) peer.Close();
		SIPAddress a = LoopbackAddress(peer.Port());
		UTransact::StartConnect(c, &a, sizeof(a), 0);
		EXPECT_EQ(base, _UARepliesAwaited()) << row.name;	// nothing sent yet
		u16 status = 0;
		ASSERT_TRUE(LoopUntil([&] { return (status = UTransact::GetConnectStatus(c)) >= 2; })) << row.name;
		EXPECT_EQ(2, status) << row.name;	// the call that sends the request answers 2
		EXPECT_EQ(base + 1, _UARepliesAwaited()) << row.name;
		auto statusOf = [&] { return UTransact::GetConnectStatus(c) == 3; };
		switch (row.end) {
		case end_Accepted: ASSERT_TRUE(LoopUntil(statusOf)) << row.name; break;
		case end_Refused: EXPECT_SERROR(1, 7, LoopUntil(statusOf)); break;
		case end_TimeOut:
			ASSERT_TRUE(LoopUntil([&] { return log.Count(msg_TimeOut) == 1; })) << row.name;
			EXPECT_EQ(base, _UARepliesAwaited()) << row.name;
			EXPECT_SERROR(8, 111, UTransact::GetConnectStatus(c));
			break;
		case end_Dropped: EXPECT_SERROR(8, 102, LoopUntil(statusOf)); break;
		case end_Disconnected: UTransact::Disconnect(c); break;
		case end_ConnectionGone:
			UTransact::Dispose(c);
			c = nullptr;
			break;
		}
		EXPECT_EQ(base, _UARepliesAwaited()) << row.name;
		// In the disposed row c is nullptr here, which Dispose ignores.
		UTransact::Dispose(c);
		EXPECT_EQ(base, _UARepliesAwaited()) << row.name;	// a wait ended once is not ended again
	}
	UApplication::NoteReplyEnded();
}

// The handshake's time-out shares the connection's time-out timer with the sessions': once the handshake is
// answered its deadline times nothing out, and a session due before or after it still times out on its own.
TEST_F(TransactTest, SessionTimeOutsAroundAnAnsweredHandshakesDeadline)
{
	// The first row lets the handshake deadline pass long before the quick session's. The second
	// puts the quick session's deadline long before a handshake deadline that the watchdog never
	// reaches.
	struct { const char *name; u32 handshake; u32 session; } rows[] = {
		{"a session due after the handshake's deadline", 300, 900},
		{"a session due long before the handshake's deadline", 20000, 100},
	};
	const u32 kWatchdog = 15000;	// well below the long handshake deadline, so a timer left due there shows
	for (const auto &row : rows) {
		_UTHandshakeTimeout = row.handshake;
		CTestPeer peer;
		SMessageLog log;
		TTransact c = UTransact::New(transport_TCP, true, 0);
		UTransact::SetMessageHandler(c, SMessageLog::Proc, &log);
		peer.ExpectHandshake();
		peer.ReplyHandshake(kMagicTRTP, 0);
		peer.ReadTransaction();
		peer.ReadTransaction();
		SIPAddress a = LoopbackAddress(peer.Port());
		UTransact::StartConnect(c, &a, sizeof(a), 0);
		ASSERT_TRUE(LoopUntil([&] { return UTransact::GetConnectStatus(c) == 3; })) << row.name;
		StFieldData list;
		TTransactSession slow = UTransact::NewSendSession(c, 107), quick = UTransact::NewSendSession(c, 107);
		UTransact::SetSessionTimeout(slow, 200000);
		UTransact::SetSessionTimeout(quick, row.session);
		UTransact::SendSessionData(slow, list);
		UTransact::SendSessionData(quick, list);
		// Exactly one time-out fires, the quick session's; the slow session and the connection
		// status must stay as they were.
		EXPECT_SERROR(8, 111, LoopUntil([&] { return UTransact::IsSessionReceiveComplete(quick); }, kWatchdog));
		EXPECT_EQ(1u, log.Count(msg_TimeOut)) << row.name;
		EXPECT_FALSE(UTransact::IsSessionReceiveComplete(slow)) << row.name;
		EXPECT_EQ(3, UTransact::GetConnectStatus(c)) << row.name;
		UTransact::DisposeSession(slow);
		UTransact::DisposeSession(quick);
		UTransact::Dispose(c);
	}
}
