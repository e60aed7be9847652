#include "NetTest.h"
#include "CTestPeer.h"
#include "URegularTransport.h"
#include "UApplication.h"
#include "UMemory.h"
#include "Win.h"
#include <cstring>

namespace {

std::string CleanUp(const std::string &inText, u32 inMax = 255)
{
	char out[256];
	u32 n = UTransport::CleanUpAddressText(0, inText.data(), (u32)inText.size(), out, inMax);
	return std::string(out, n);
}

u32 PortOf(const std::string &inText)
{
	return UTransport::GetPortFromAddressText(0, inText.data(), (u32)inText.size());
}

// A transport with the test's log as its owner; disposed with the fixture.
class TransportTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		mTransport = UTransport::New(transport_TCP, true, 0);
		UTransport::SetMessageHandler(mTransport, SMessageLog::Proc, &mLog);
	}
	void TearDown() override
	{
		UTransport::Dispose(mTransport);
		_TRSendBufSize = 65536;
	}
	void ConnectTo(CTestPeer &inPeer)
	{
		SIPAddress a = LoopbackAddress(inPeer.Port());
		UTransport::StartConnect(mTransport, &a, sizeof(a), 0);
		ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionEstablished) == 1; }));
	}
	TTransport mTransport = nullptr;
};

}

TEST(UTransportText, CleanUpAddressText)
{
	EXPECT_EQ("srv1:5500", CleanUp("  srv1:5500  junk"));
	EXPECT_EQ("srv", CleanUp("srv\tother"));
	EXPECT_EQ("axb", CleanUp("a\xE9" "b"));
	EXPECT_EQ("srv", CleanUp("srv1:5500", 3));
	EXPECT_EQ("", CleanUp("   "));
}

TEST(UTransportText, PortFromAddressText)
{
	struct { const char *text; u32 port; } rows[] = {
		{"srv:5500", 5500}, {"srv", 0}, {":5500", 0}, {"a:b:80", 80}, {"host:80x", 0}, {"host:", 0},
		{"host:99999999999", 0}, {"", 0},
	};
	for (const auto &row : rows) EXPECT_EQ(row.port, PortOf(row.text)) << row.text;
}

TEST(UTransportAddress, ConvertingRecords)
{
	struct { const char *text; u16 port; bool ok; bool isName; const char *host; u16 usedPort; } rows[] = {
		{"10.0.0.5:5500", 0, true, false, "10.0.0.5", 5500},
		{"srv", 0, false, false, "", 0},
		{"srv:80", 5500, true, true, "srv", 5500},
		{"srv:5500", 0, true, true, "srv", 5500},
		{"host:80x", 0, false, false, "", 0},
		{"a:b:80", 0, false, false, "", 0},
		{"srv:", 0, false, false, "", 0},
		{":5500", 0, false, false, "", 0},
		{"10.0.0.256", 80, true, true, "10.0.0.256", 80},
		{"", 80, false, false, "", 0},
	};
	for (const auto &row : rows) {
		SInternetNameAddress a = NameAddress(row.text, row.port);
		STRTarget t;
		bool ok = _TRConvertAddress(&a, NameAddressSize(a), t);
		EXPECT_EQ(row.ok, ok) << row.text;
		if (!ok) continue;
		EXPECT_EQ(row.isName, t.isName) << row.text;
		EXPECT_STREQ(row.host, t.host);
		EXPECT_EQ(row.usedPort, t.port) << row.text;
	}
	SInternetNameAddress a = NameAddress("10.0.0.5:5500", 0);
	STRTarget t;
	ASSERT_TRUE(_TRConvertAddress(&a, NameAddressSize(a), t));
	const u8 expected[4] = {10, 0, 0, 5};
	EXPECT_TRUE(UMemory::Equal(&t.address, expected, 4));
	EXPECT_FALSE(_TRConvertAddress(&a, NameAddressSize(a) - 1, t));
	SIPAddress ip = LoopbackAddress(80);
	EXPECT_TRUE(_TRConvertAddress(&ip, 12, t));
	EXPECT_EQ(80, t.port);
	EXPECT_FALSE(_TRConvertAddress(&ip, 11, t));
	ip.type = 7;
	EXPECT_FALSE(_TRConvertAddress(&ip, 12, t));
	EXPECT_FALSE(_TRConvertAddress(&ip, 5, t));
}

// Looked up, such a name would be cut at the zero byte: another host than the text shows, or this machine.
TEST(UTransportAddress, NameWithZeroByteIsRefused)
{
	struct { std::string text; u16 port; } rows[] = {
		{std::string("\0\0\0\0gff\0", 8), 0x7C00}, {std::string("evil\0.trusted.example", 21), 80},
		{std::string("srv\0:80", 7), 0}, {std::string("\0", 1), 80},
	};
	for (const auto &row : rows) {
		SInternetNameAddress a = NameAddress(row.text, row.port);
		STRTarget t;
		EXPECT_FALSE(_TRConvertAddress(&a, NameAddressSize(a), t)) << row.text.size();
	}
}

TEST(UTransportAddress, ChoosingTheProxy)
{
	struct { u16 kind; const char *proxy; const char *bypass; const char *host; const char *answer; } rows[] = {
		{1, "http=hostA:8080 ftp=hostB:21", "", "", "hostA:8080"},
		{3, "http=hostA:8080 ftp=hostB:21", "", "", "hostB:21"},
		{2, "http=hostA:8080 ftp=hostB:21", "", "", ""},
		{1, "https=hostS:443 http=hostA:8080", "", "", "hostA:8080"},
		{2, "http=hostA:8080;https=hostS:443", "", "", "hostS:443"},
		{4, "hostC:3128", "", "", "hostC:3128"},
		{9, "http=hostA:8080", "", "", ""},
		{1, "hostC:3128", "srv other", "srv", ""},
		{1, "hostC:3128", "srv", "srv-other.example", "hostC:3128"},
		{1, "hostC:3128", "intra;srv", "srv", ""},
		{1, "hostC:3128", "*.example", "srv-other.example", ""},
		{1, "hostC:3128", "SRV", "srv", ""},
		{1, "hostC:3128", "srv-other.example.com", "srv", "hostC:3128"},
	};
	for (const auto &row : rows) {
		char out[64];
		u32 n = _TRChooseProxy(row.kind, row.proxy, row.bypass, row.host, (u32)std::strlen(row.host), out, sizeof(out));
		EXPECT_EQ(std::string(row.answer), std::string(out, n)) << row.kind << " " << row.proxy << " " << row.host;
	}
	char small[5];
	EXPECT_EQ(5u, _TRChooseProxy(1, "hostC:3128", "", "", 0, small, sizeof(small)));
}

// The host comes from outside; a bypass entry of many stars once took time exponential in their number.
TEST(UTransportAddress, BypassEntriesWithStars)
{
	struct { const char *bypass; const char *host; bool bypassed; } rows[] = {
		{"*", "any.host", true}, {"*", "", false}, {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false},
		{"a*b*c", "abcabc", true}, {"*.lan", ".lan", true}, {"*.lan", "x.lan.com", false}, {"**x", "aax", true},
		{"*a*a*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
		{"*a*a*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", true},
	};
	for (const auto &row : rows) {
		char out[16];
		u32 n = _TRChooseProxy(1, "hostC:3128", row.bypass, row.host, (u32)std::strlen(row.host), out, sizeof(out));
		EXPECT_EQ(row.bypassed ? 0u : 10u, n) << row.bypass << " " << row.host;
	}
}

// The system's proxy setting, written to the test prefix's registry for the length of one test.
class SystemProxySetting {
public:
	SystemProxySetting(const char *inServer, const char *inOverride)
	{
		::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &mKey, nullptr);
		SetDWord(1);
		::RegSetValueExA(mKey, "ProxyServer", 0, REG_SZ, (const BYTE *)inServer, (DWORD)std::strlen(inServer) + 1);
		::RegSetValueExA(mKey, "ProxyOverride", 0, REG_SZ, (const BYTE *)inOverride, (DWORD)std::strlen(inOverride) + 1);
	}
	~SystemProxySetting()
	{
		SetDWord(0);
		::RegDeleteValueA(mKey, "ProxyServer");
		::RegDeleteValueA(mKey, "ProxyOverride");
		::RegCloseKey(mKey);
	}
	void SetDWord(DWORD inOn) { ::RegSetValueExA(mKey, "ProxyEnable", 0, REG_DWORD, (const BYTE *)&inOn, sizeof(inOn)); }

private:
	static constexpr const char *kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
	HKEY mKey = nullptr;
};

std::string SystemProxyFor(u16 inKind, const std::string &inHost)
{
	char out[256];
	u32 n = UTransport::GetProxyServerAddress(inKind, out, sizeof(out), inHost.data(), (u32)inHost.size());
	return std::string(out, n);
}

TEST(UTransportAddress, SystemProxySettingIsReadAndChosenFrom)
{
	EXPECT_EQ("", SystemProxyFor(1, "srv")) << "no proxy set";
	{
		// One server for every kind: Wine hands back only the http entry of a per-kind list, without its "http=".
		SystemProxySetting setting("hproxy.example:8080", "srv;*.intra.example");
		EXPECT_EQ("hproxy.example:8080", SystemProxyFor(1, "srv-other.example"));
		EXPECT_EQ("hproxy.example:8080", SystemProxyFor(3, "srv-other.example"));
		EXPECT_EQ("", SystemProxyFor(1, "srv"));
		EXPECT_EQ("", SystemProxyFor(1, "files.intra.example"));
		setting.SetDWord(0);
		EXPECT_EQ("", SystemProxyFor(1, "srv-other.example")) << "switched off";
	}
	EXPECT_EQ("", SystemProxyFor(1, "srv-other.example"));
}

TEST_F(TransportTest, WrongKindAndNullTransport)
{
	EXPECT_SERROR(8, 107, UTransport::New(3, true, 0));
	EXPECT_SERROR(1, 2, UTransport::GetConnectStatus(nullptr));
	EXPECT_SERROR(1, 2, UTransport::Send(nullptr, "x", 1));
	UTransport::Dispose(nullptr);
	SInternetNameAddress bad = NameAddress("srv", 0);
	EXPECT_SERROR(8, 101, UTransport::StartConnect(mTransport, &bad, NameAddressSize(bad), 0));
}

TEST_F(TransportTest, DirectConnectReportsDataAndClose)
{
	CTestPeer peer;
	peer.Accept();
	ConnectTo(peer);
	EXPECT_EQ(3, UTransport::GetConnectStatus(mTransport));
	EXPECT_TRUE(UTransport::IsConnected(mTransport));
	EXPECT_EQ((void *)mTransport, mLog.lastObject);
	SIPAddress again = LoopbackAddress(peer.Port());
	EXPECT_SERROR(1, 3, UTransport::StartConnect(mTransport, &again, sizeof(again), 0));
	peer.SendBytes({'h', 'e', 'l', 'l', 'o'});
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) >= 1 && UTransport::GetReceiveSize(mTransport) == 5; }));
	char in[8];
	EXPECT_EQ(5u, UTransport::Receive(mTransport, in, sizeof(in)));
	EXPECT_EQ(0, std::memcmp(in, "hello", 5));
	UTransport::Send(mTransport, "ping", 4);
	peer.ReadBytes(4);
	peer.Close();
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionClosed) == 1; }));
	EXPECT_FALSE(UTransport::IsConnected(mTransport));
	ASSERT_EQ(1u, peer.RawReads().size());
	EXPECT_EQ((TBytes{'p', 'i', 'n', 'g'}), peer.RawReads()[0]);
}

TEST_F(TransportTest, ConnectByHostNameWithPortInText)
{
	CTestPeer peer;
	peer.Accept();
	SInternetNameAddress a = NameAddress("localhost:" + std::to_string(peer.Port()), 0);
	UTransport::StartConnect(mTransport, &a, NameAddressSize(a), 0);
	EXPECT_EQ(1, UTransport::GetConnectStatus(mTransport));
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionEstablished) == 1; }));
	EXPECT_EQ(3, UTransport::GetConnectStatus(mTransport));
}

TEST_F(TransportTest, RefusedConnectFailsAndTheStatusRaises)
{
	u16 port;
	{
		CTestPeer closed;
		port = closed.Port();
	}
	SIPAddress a = LoopbackAddress(port);
	UTransport::StartConnect(mTransport, &a, sizeof(a), 0);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionFailed) == 1; }));
	EXPECT_SERROR(8, 104, UTransport::GetConnectStatus(mTransport));
}

TEST_F(TransportTest, NotifyReceivedSizeHoldsDataArrivedBack)
{
	CTestPeer peer;
	peer.Accept();
	ConnectTo(peer);
	UTransport::NotifyReceivedSize(mTransport, 20);
	peer.SendBytes(TBytes(12, 1));
	peer.Pause(1);
	LoopUntil([] { return false; }, 300);
	EXPECT_EQ(0u, mLog.Count(msg_DataArrived));
	EXPECT_EQ(12u, UTransport::GetReceiveSize(mTransport));
	peer.SendBytes(TBytes(8, 2));
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) == 1; }));
	LoopUntil([] { return false; }, 100);
	EXPECT_EQ(1u, mLog.Count(msg_DataArrived));
	EXPECT_EQ(20u, UTransport::GetReceiveSize(mTransport));
	void *buffer;
	u32 size;
	ASSERT_TRUE(UTransport::ReceiveBuffer(mTransport, buffer, size));
	EXPECT_EQ(20u, size);
	EXPECT_EQ(1, ((u8 *)buffer)[11]);
	EXPECT_EQ(2, ((u8 *)buffer)[12]);
	UTransport::DisposeBuffer(buffer);
	EXPECT_FALSE(UTransport::ReceiveBuffer(mTransport, buffer, size));
	EXPECT_EQ(nullptr, buffer);
}

// A read for a requested size takes what follows too, and a socket read dry is not asked again: bytes that come
// later must still be announced and read, with or without a request.
TEST_F(TransportTest, BytesPastTheRequestAreKeptAndLaterBytesStillArrive)
{
	CTestPeer peer;
	peer.Accept();
	ConnectTo(peer);
	UTransport::NotifyReceivedSize(mTransport, 20);
	TBytes first(22);
	for (u32 i = 0; i < first.size(); i++) first[i] = (u8)i;
	peer.SendBytes(first);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) == 1; }));
	EXPECT_EQ(22u, UTransport::GetReceiveSize(mTransport));
	u8 in[64];
	ASSERT_EQ(20u, UTransport::Receive(mTransport, in, 20));
	ASSERT_EQ(2u, UTransport::Receive(mTransport, in + 20, sizeof(in) - 20));
	EXPECT_EQ(first, TBytes(in, in + 22));
	EXPECT_EQ(0u, UTransport::Receive(mTransport, in, sizeof(in)));
	EXPECT_EQ(0u, UTransport::GetReceiveSize(mTransport));
	LoopUntil([] { return false; }, 200);
	EXPECT_EQ(1u, mLog.Count(msg_DataArrived)) << "the bytes read with the header were announced again";

	peer.SendBytes({7, 8, 9});
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) == 2; }));
	EXPECT_EQ(3u, UTransport::GetReceiveSize(mTransport));
	ASSERT_EQ(3u, UTransport::Receive(mTransport, in, sizeof(in)));
	EXPECT_EQ(9, in[2]);

	// Bytes already come, their read event not yet handled, when the request is made: announced all the same.
	peer.SendBytes(TBytes(10, 5));
	peer.SendBytes(TBytes(10, 6));
	::Sleep(200);	// lets them land; the request below must not depend on it
	UTransport::NotifyReceivedSize(mTransport, 20);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) == 3; }));
	EXPECT_EQ(20u, UTransport::GetReceiveSize(mTransport));
	ASSERT_EQ(20u, UTransport::Receive(mTransport, in, sizeof(in)));
	EXPECT_EQ(5, in[9]);
	EXPECT_EQ(6, in[10]);
}

// Each read that leaves bytes behind brings the socket's read event again; those queued while the owner has not
// read yet bring one announcement, and reading a part brings the next, until everything is read.
TEST_F(TransportTest, BytesReadInPartsAreAnnouncedUntilAllAreRead)
{
	CTestPeer peer;
	peer.Accept();
	ConnectTo(peer);
	TBytes sent(1300);
	for (u32 i = 0; i < sent.size(); i++) sent[i] = (u8)(i * 7 + i / 253);
	peer.SendBytes(sent);
	ASSERT_TRUE(LoopUntil([&] { return UTransport::GetReceiveSize(mTransport) == 1300; }));
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) >= 1; }));
	TBytes got(sent.size());
	u32 have = 0;
	for (int i = 0; i < 5; i++) have += UTransport::Receive(mTransport, got.data() + have, 100);
	ASSERT_EQ(500u, have);
	u32 before = mLog.Count(msg_DataArrived);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) > before; }));
	// The queued read events were all handled in that pass; what they posted runs before a message posted now.
	SMessageLog marker;
	UApplication::PostMessage(1, nullptr, 0, 0, SMessageLog::Proc, &marker, nullptr);
	ASSERT_TRUE(LoopUntil([&] { return marker.Count(1) == 1; }));
	EXPECT_EQ(before + 1, mLog.Count(msg_DataArrived)) << "one announcement for the read events queued behind it";
	// As an owner that reads only when told: each part read brings the next announcement.
	while (have < sent.size()) {
		u32 seen = mLog.Count(msg_DataArrived);
		have += UTransport::Receive(mTransport, got.data() + have, 100);
		if (have < sent.size()) {
			ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) != seen; })) << have;
		}
	}
	EXPECT_EQ(sent, got);
}

// A long read that came back short is a stream still coming: the next read asks the socket again, without waiting
// for the loop to handle a read event.
TEST_F(TransportTest, ALongShortReadLeavesTheSocketToBeAskedAgain)
{
	CTestPeer peer;
	peer.Accept();
	ConnectTo(peer);
	peer.SendBytes(TBytes(20000, 1));
	ASSERT_TRUE(LoopUntil([&] { return UTransport::GetReceiveSize(mTransport) == 20000; }));
	std::vector<u8> in(65536);
	ASSERT_EQ(20000u, UTransport::Receive(mTransport, in.data(), (u32)in.size()));
	peer.SendBytes(TBytes(50, 2));
	// The bytes are there once the peer has sent them and their read event is posted; it is left unhandled, as no
	// message is handled here.
	auto landed = [&] { return peer.StepsDone() == 3 && (HIWORD(::GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE); };
	DWORD start = ::GetTickCount();
	while (!landed() && ::GetTickCount() - start < kTestPatience) ::Sleep(5);
	ASSERT_EQ(50u, UTransport::Receive(mTransport, in.data(), (u32)in.size())) << "read without a pass of the loop";
	EXPECT_EQ(2, in[49]);
}

// The peer's close is told once the bytes read ahead of it have been read, as the system tells it once its own
// buffer has been; bytes that cannot make up the request any more do not hold it back.
TEST_F(TransportTest, ThePeersCloseIsToldAfterTheBytesReadAhead)
{
	CTestPeer peer;
	peer.Accept();
	ConnectTo(peer);
	UTransport::NotifyReceivedSize(mTransport, 20);
	peer.SendBytes(TBytes(22, 3));
	peer.Close();
	::Sleep(300);	// lets the bytes and the close both come, so that one pass handles them together
	ASSERT_TRUE(LoopUntil([&] {
		UApplication::Process();
		return mLog.Count(msg_DataArrived) == 1;
	}));
	EXPECT_EQ(0u, mLog.Count(msg_ConnectionClosed));
	EXPECT_TRUE(UTransport::IsConnected(mTransport));
	u8 in[64];
	ASSERT_EQ(22u, UTransport::Receive(mTransport, in, sizeof(in)));
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionClosed) == 1; }));
	EXPECT_FALSE(UTransport::IsConnected(mTransport));
	LoopUntil([] { return false; }, 100);
	EXPECT_EQ(1u, mLog.Count(msg_ConnectionClosed));

	// Twelve bytes and the close: a request for twenty is not left waiting for ever.
	CTestPeer second;
	second.Accept();
	UTransport::Dispose(mTransport);
	mLog = SMessageLog();
	mTransport = UTransport::New(transport_TCP, true, 0);
	UTransport::SetMessageHandler(mTransport, SMessageLog::Proc, &mLog);
	ConnectTo(second);
	UTransport::NotifyReceivedSize(mTransport, 20);
	second.SendBytes(TBytes(12, 4));
	second.Close();
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionClosed) == 1; }));
	EXPECT_EQ(0u, mLog.Count(msg_DataArrived));
	EXPECT_EQ(12u, UTransport::GetReceiveSize(mTransport));
	EXPECT_EQ(12u, UTransport::Receive(mTransport, in, sizeof(in)));
}


TEST_F(TransportTest, QueuedDataDrainsWhileThePeerReadsSlowly)
{
	UTransport::Dispose(mTransport);
	_TRSendBufSize = 8192;
	mTransport = UTransport::New(transport_TCP, true, 0);
	UTransport::SetMessageHandler(mTransport, SMessageLog::Proc, &mLog);
	CTestPeer peer;
	peer.Accept();
	ConnectTo(peer);
	const u32 kSize = 3 * 1024 * 1024;
	TBytes data(kSize);
	for (u32 i = 0; i < kSize; i++) data[i] = (u8)(i * 7 + i / 251);
	u8 *buffer = (u8 *)UTransport::NewBuffer(kSize / 2);
	UMemory::Copy(buffer, data.data(), kSize / 2);
	UTransport::SendBuffer(mTransport, buffer);
	UTransport::Send(mTransport, data.data() + kSize / 2, kSize / 2);
	EXPECT_GT(UTransport::GetUnsentSize(mTransport), 0u);
	EXPECT_FALSE(UTransport::IsReadyToSend(mTransport));
	UTransport::NotifyReadyToSend(mTransport);
	peer.Pause(200);
	peer.ReadBytes(kSize);
	ASSERT_TRUE(LoopUntil([&] { return peer.StepsDone() == 3; })) << UTransport::GetUnsentSize(mTransport);
	EXPECT_FALSE(peer.Failed());
	EXPECT_EQ(0u, UTransport::GetUnsentSize(mTransport));
	EXPECT_TRUE(UTransport::IsReadyToSend(mTransport));
	EXPECT_EQ(1u, mLog.Count(msg_ReadyToSend));
	ASSERT_EQ(1u, peer.RawReads().size());
	EXPECT_TRUE(peer.RawReads()[0] == data);
}

TEST_F(TransportTest, ReadyToSendAtOnceWhenNothingIsQueued)
{
	EXPECT_TRUE(UTransport::IsReadyToSend(mTransport));
	UTransport::NotifyReadyToSend(mTransport);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ReadyToSend) == 1; }));
}
