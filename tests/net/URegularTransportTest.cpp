#include "NetTest.h"
#include "CTestPeer.h"
#include "URegularTransport.h"
#include "UTransport.h"
#include "UApplication.h"
#include "UMemory.h"
#include "Win.h"

namespace {

// Looks at the condition until it holds or the watchdog fires, without handling any message meanwhile.
bool PollUntil(const std::function<bool()> &inDone, u32 inMillisecs = kTestPatience)
{
	DWORD start = ::GetTickCount();
	while (!inDone()) {
		if (::GetTickCount() - start > inMillisecs) return inDone();
		::Sleep(5);
	}
	return true;
}

TBytes Pattern(u32 inSize, u32 inSeed)
{
	TBytes data(inSize);
	for (u32 i = 0; i < inSize; i++) data[i] = (u8)(i * 13 + inSeed + i / 509);
	return data;
}

// A socket transport with the test's log as its owner and a small send buffer, so that sends queue.
class RegularTransportTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		_TRSendBufSize = 8192;
		mTransport = URegularTransport::New(transport_TCP, 0);
		URegularTransport::SetMessageHandler(mTransport, SMessageLog::Proc, &mLog, nullptr);
	}
	void TearDown() override
	{
		URegularTransport::Dispose(mTransport);
		_TRSendBufSize = 65536;
	}
	void ConnectTo(CTestPeer &inPeer)
	{
		SIPAddress a = LoopbackAddress(inPeer.Port());
		URegularTransport::StartConnect(mTransport, &a, sizeof(a), 0);
		ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionEstablished) == 1; }));
	}
	void QueueBuffer(const TBytes &inData)
	{
		void *b = URegularTransport::NewBuffer((u32)inData.size());
		UMemory::Copy(b, inData.data(), (u32)inData.size());
		URegularTransport::SendBuffer(mTransport, b);
	}
	TRegularTransport mTransport = nullptr;
};

}

TEST_F(RegularTransportTest, StartDisconnectSendsWhatIsQueuedThenEndsTheStream)
{
	CTestPeer peer;
	peer.Accept();
	ConnectTo(peer);
	TBytes data = Pattern(2 * 1024 * 1024, 1);
	QueueBuffer(data);
	ASSERT_GT(URegularTransport::GetUnsentSize(mTransport), 0u);
	URegularTransport::StartDisconnect(mTransport);
	EXPECT_GT(URegularTransport::GetUnsentSize(mTransport), 0u) << "the queue is kept until it has drained";
	peer.Pause(200);
	peer.ReadUntilClosed();
	ASSERT_TRUE(LoopUntil([&] { return peer.StepsDone() == 3; })) << URegularTransport::GetUnsentSize(mTransport);
	EXPECT_FALSE(peer.Failed());
	ASSERT_EQ(1u, peer.RawReads().size());
	EXPECT_TRUE(peer.RawReads()[0] == data);
	EXPECT_EQ(0u, URegularTransport::GetUnsentSize(mTransport));
}

TEST_F(RegularTransportTest, DisconnectDropsTheQueueAndEndsTheStreamAtOnce)
{
	CTestPeer peer;
	peer.Accept();
	ConnectTo(peer);
	TBytes data = Pattern(2 * 1024 * 1024, 2);
	QueueBuffer(data);
	URegularTransport::Disconnect(mTransport);
	EXPECT_EQ(0u, URegularTransport::GetUnsentSize(mTransport));
	peer.ReadUntilClosed();
	ASSERT_TRUE(LoopUntil([&] { return peer.StepsDone() == 2; }));
	EXPECT_FALSE(peer.Failed());
	ASSERT_EQ(1u, peer.RawReads().size());
	EXPECT_LT(peer.RawReads()[0].size(), data.size());
	const TBytes got = peer.RawReads()[0];
	size_t at = std::mismatch(got.begin(), got.end(), data.begin()).first - got.begin();
	EXPECT_EQ(got.size(), at) << "of " << got.size();
	// Null is ignored by both.
	URegularTransport::Disconnect(nullptr);
	URegularTransport::StartDisconnect(nullptr);
}

TEST_F(RegularTransportTest, StartDisconnectWithNothingQueuedEndsTheStreamAtOnce)
{
	CTestPeer peer;
	peer.Accept();
	ConnectTo(peer);
	URegularTransport::Send(mTransport, "abc", 3);
	URegularTransport::StartDisconnect(mTransport);
	peer.ReadUntilClosed();
	ASSERT_TRUE(LoopUntil([&] { return peer.StepsDone() == 2; }));
	ASSERT_EQ(1u, peer.RawReads().size());
	EXPECT_TRUE(peer.RawReads()[0] == TBytes({'a', 'b', 'c'}));
}

TEST_F(RegularTransportTest, UnsentDataMovesWholeBuffersAndDropsAPartlySentOne)
{
	CTestPeer peer;
	peer.Accept();
	ConnectTo(peer);
	// The first buffer overfills the socket, so it is partly sent; the two behind it are untouched.
	TBytes first = Pattern(4 * 1024 * 1024, 3), second = Pattern(1000, 4), third = Pattern(3, 5);
	QueueBuffer(first);
	QueueBuffer(second);
	QueueBuffer(third);
	ASSERT_GT(URegularTransport::GetUnsentSize(mTransport), second.size() + third.size());
	CPtrList<SSendData> list;
	_TRGetUnsentData(mTransport, list);
	EXPECT_EQ(0u, URegularTransport::GetUnsentSize(mTransport));
	EXPECT_TRUE(URegularTransport::IsReadyToSend(mTransport));
	ASSERT_EQ(2u, list.GetItemCount());
	const TBytes *expected[] = {&second, &third};
	for (u32 i = 1; i <= 2; i++) {
		SSendData *entry = list.GetItem(i);
		EXPECT_FALSE(entry->owned);
		ASSERT_EQ(expected[i - 1]->size(), entry->size);
		EXPECT_EQ(entry->size, URegularTransport::GetBufferSize(entry->data));
		EXPECT_EQ(0, memcmp(entry->data, expected[i - 1]->data(), entry->size));
		URegularTransport::DisposeBuffer(entry->data);
		UMemory::Dispose((TPtr)entry);
	}
	// An empty queue adds nothing.
	CPtrList<SSendData> none;
	_TRGetUnsentData(mTransport, none);
	EXPECT_EQ(0u, none.GetItemCount());
}

TEST_F(RegularTransportTest, AcceptGivesAConnectedTransportForTheRequest)
{
	EXPECT_EQ(nullptr, URegularTransport::Accept(nullptr, nullptr, nullptr));
	EXPECT_EQ(nullptr, URegularTransport::Accept(mTransport, nullptr, nullptr)) << "not listening";
	u16 port = _TRListenOnLoopback(mTransport);
	TRegularTransport client = URegularTransport::New(transport_TCP, 0);
	SMessageLog clientLog;
	URegularTransport::SetMessageHandler(client, SMessageLog::Proc, &clientLog, nullptr);
	SIPAddress a = LoopbackAddress(port);
	URegularTransport::StartConnect(client, &a, sizeof(a), 0);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionRequest) == 1; }));
	SIPAddress peerAddress = {};
	u32 size = sizeof(peerAddress) + 4;
	TRegularTransport accepted = URegularTransport::Accept(mTransport, &peerAddress, &size);
	ASSERT_NE(nullptr, accepted);
	SMessageLog acceptedLog;
	URegularTransport::SetMessageHandler(accepted, SMessageLog::Proc, &acceptedLog, nullptr);
	EXPECT_TRUE(URegularTransport::IsConnected(accepted));
	EXPECT_EQ(sizeof(SIPAddress), size);
	EXPECT_EQ(addressType_IP, peerAddress.type);
	EXPECT_EQ(LoopbackAddress(0).address, peerAddress.address);
	SIPAddress clientLocal = {};
	ASSERT_EQ(12u, URegularTransport::GetLocalAddress(client, &clientLocal, 16));
	EXPECT_EQ(clientLocal.port, peerAddress.port);
	ASSERT_TRUE(LoopUntil([&] { return clientLog.Count(msg_ConnectionEstablished) == 1; }));

	URegularTransport::Send(client, "ping", 4);
	ASSERT_TRUE(LoopUntil([&] { return URegularTransport::GetReceiveSize(accepted) == 4; }));
	char got[8] = {};
	EXPECT_EQ(4u, URegularTransport::Receive(accepted, got, sizeof(got)));
	EXPECT_STREQ("ping", got);
	URegularTransport::Disconnect(accepted);
	ASSERT_TRUE(LoopUntil([&] { return clientLog.Count(msg_ConnectionClosed) == 1; }));
	URegularTransport::Dispose(accepted);
	URegularTransport::Dispose(client);
}

// A socket closed while its events still wait in the queue: the system gives its handle to the next socket at
// once, and none of the old events may reach the new transport (its "connected" made it refuse to connect, and
// its owner heard of a connection that it never asked for).
TEST_F(RegularTransportTest, EventsOfAClosedSocketNeverReachTheNextOne)
{
	CTestPeer peer;	// never accepts: the connections wait in its backlog (four at most)
	SIPAddress a = LoopbackAddress(peer.Port());
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		TRegularTransport old = URegularTransport::New(transport_TCP, 0);
		SMessageLog oldLog;
		URegularTransport::SetMessageHandler(old, SMessageLog::Proc, &oldLog, nullptr);
		URegularTransport::StartConnect(old, &a, sizeof(a), 0);
		// The connection is made and its event posted, not handled yet.
		ASSERT_TRUE(PollUntil([] { return (HIWORD(::GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE) != 0; }));
		URegularTransport::Dispose(old);
		TRegularTransport next = URegularTransport::New(transport_TCP, 0);
		SMessageLog log;
		URegularTransport::SetMessageHandler(next, SMessageLog::Proc, &log, nullptr);
		// A message posted now runs after every event already queued.
		SMessageLog marker;
		UApplication::PostMessage(1, nullptr, 0, 0, SMessageLog::Proc, &marker, nullptr);
		ASSERT_TRUE(LoopUntil([&] { return marker.Count(1) == 1; }));
		EXPECT_FALSE(URegularTransport::IsConnected(next));
		EXPECT_EQ(0u, log.Count(msg_ConnectionEstablished));
		EXPECT_EQ(0u, oldLog.messages.size());
		URegularTransport::StartConnect(next, &a, sizeof(a), 0);
		EXPECT_TRUE(LoopUntil([&] { return log.Count(msg_ConnectionEstablished) == 1; }));
		URegularTransport::Dispose(next);
	}
}

// Everything sent in a batch, nested ones included, waits for the outermost end and then arrives whole and in
// order: more pieces than one gathering call takes, Send and SendBuffer mixed.
TEST_F(RegularTransportTest, SendBatchesGatherUntilTheEnd)
{
	CTestPeer peer;
	peer.Accept();
	peer.ReadUntilClosed();
	ConnectTo(peer);
	TBytes expected;
	{
		StSendBatch outer;
		for (u32 i = 0; i < 20; i++) {
			StSendBatch inner;
			TBytes piece = Pattern(1 + i * 37, i);
			if (i % 2) QueueBuffer(piece);
			else URegularTransport::Send(mTransport, piece.data(), (u32)piece.size());
			expected.insert(expected.end(), piece.begin(), piece.end());
		}
		EXPECT_EQ(expected.size(), URegularTransport::GetUnsentSize(mTransport)) << "nothing offered yet";
	}
	EXPECT_EQ(0u, URegularTransport::GetUnsentSize(mTransport));
	URegularTransport::EndSendBatch();	// unmatched: nothing happens
	URegularTransport::Send(mTransport, "xy", 2);
	EXPECT_EQ(0u, URegularTransport::GetUnsentSize(mTransport)) << "outside a batch a send goes at once";
	expected.push_back('x');
	expected.push_back('y');
	URegularTransport::StartDisconnect(mTransport);
	ASSERT_TRUE(LoopUntil([&] { return peer.StepsDone() == 2; }));
	ASSERT_EQ(1u, peer.RawReads().size());
	EXPECT_TRUE(peer.RawReads()[0] == expected);
}

// What a batch gathered goes before its end when the connection is ended or the loop waits, and what the socket
// does not take at once follows as the socket drains.
TEST_F(RegularTransportTest, SendBatchesSentEarly)
{
	struct SCase {
		const char *what;
		u32 size;
		std::function<void(TRegularTransport)> act;
	} cases[] = {
		{"a disconnect once the queue drained", 1000, [](TRegularTransport t) { URegularTransport::StartDisconnect(t); }},
		{"an immediate disconnect", 1000, [](TRegularTransport t) { URegularTransport::Disconnect(t); }},
		{"the loop's wait", 1000, [](TRegularTransport) {
			::PostThreadMessageA(::GetCurrentThreadId(), WM_NULL, 0, 0);	// the wait ends at once
			UApplication::Sleep();
		}},
		{"more than the socket takes, then a drained disconnect", 4 * 1024 * 1024,
			[](TRegularTransport t) { URegularTransport::StartDisconnect(t); }},
	};
	for (const SCase &c : cases) {
		SCOPED_TRACE(c.what);
		URegularTransport::Dispose(mTransport);
		mLog = SMessageLog();
		mTransport = URegularTransport::New(transport_TCP, 0);
		URegularTransport::SetMessageHandler(mTransport, SMessageLog::Proc, &mLog, nullptr);
		CTestPeer peer;
		peer.Accept();
		peer.ReadUntilClosed();
		ConnectTo(peer);
		TBytes data = Pattern(c.size, 7), tail = Pattern(3, 8);
		{
			StSendBatch batch;
			QueueBuffer(data);
			URegularTransport::Send(mTransport, tail.data(), (u32)tail.size());
			c.act(mTransport);
			if (c.size < 8192) {
				EXPECT_EQ(0u, URegularTransport::GetUnsentSize(mTransport));
			}
		}
		data.insert(data.end(), tail.begin(), tail.end());
		if (URegularTransport::IsConnected(mTransport)) URegularTransport::StartDisconnect(mTransport);
		ASSERT_TRUE(LoopUntil([&] { return peer.StepsDone() == 2; }));
		ASSERT_EQ(1u, peer.RawReads().size());
		EXPECT_TRUE(peer.RawReads()[0] == data) << peer.RawReads()[0].size() << " of " << data.size();
	}
}
