#include "NetTest.h"
#include "CTestPeer.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>

namespace {

// The peer plays the SOCKS 4 firewall: it reads the 10-byte request and answers as the test scripts.
class SocksTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		mTransport = UTransport::New(transport_TCP, true, 0);
		UTransport::SetMessageHandler(mTransport, SMessageLog::Proc, &mLog);
	}
	void TearDown() override { UTransport::Dispose(mTransport); }
	void ConnectThrough(CTestPeer &inFirewall, u32 inSeconds = 0)
	{
		SIPAddress target = {};
		target.type = addressType_IP;
		target.port = 5500;
		const u8 address[4] = {10, 1, 2, 3};
		// The target's port 5500 and this address are what the request must carry: 5500 is 0x157C,
		// which appears as bytes 0x15 0x7C in kRequest.
		UMemory::Copy(&target.address, address, 4);
		SIPAddress firewall = LoopbackAddress(inFirewall.Port());
		UTransport::StartConnectThruFirewall(mTransport, &target, sizeof(target), &firewall, sizeof(firewall),
			inSeconds, 0);
	}
	TTransport mTransport = nullptr;
};

// SOCKS 4 connect request: version 4, command 1 (connect), the port in network order, the four
// address bytes, then the user id "x" ended by a zero byte, ten bytes in all.
const TBytes kRequest = {4, 1, 0x15, 0x7C, 10, 1, 2, 3, 'x', 0};
// SOCKS 4 reply: a zero version byte, then code 90 (granted), then zero port and address.
const TBytes kGranted = {0, 90, 0, 0, 0, 0, 0, 0};

}

TEST_F(SocksTest, GrantedAccessCarriesData)
{
	CTestPeer firewall;
	firewall.ReadBytes(10);
	firewall.SendBytes(kGranted);
	ConnectThrough(firewall);
	// Status 1 holds while the handshake is still under way; it becomes 3 once the connection is
	// established.
	EXPECT_EQ(1, UTransport::GetConnectStatus(mTransport));
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionEstablished) == 1; }));
	ASSERT_EQ(1u, firewall.RawReads().size());
	EXPECT_EQ(kRequest, firewall.RawReads()[0]);
	EXPECT_EQ(3, UTransport::GetConnectStatus(mTransport));
	firewall.SendBytes({'o', 'k'});
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) >= 1 && UTransport::GetReceiveSize(mTransport) == 2; }));
}

TEST_F(SocksTest, ReplySplitOverTwoReads)
{
	CTestPeer firewall;
	firewall.ReadBytes(10);
	// The 8-byte reply comes as 3 bytes, a 200 ms pause, then 5 bytes, so the transport must
	// gather the reply across reads before it decides.
	firewall.SendBytes(TBytes(kGranted.begin(), kGranted.begin() + 3));
	firewall.Pause(200);
	firewall.SendBytes(TBytes(kGranted.begin() + 3, kGranted.end()));
	ConnectThrough(firewall);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionEstablished) == 1; }));
	EXPECT_EQ(0u, mLog.Count(msg_ConnectionFailed));
	EXPECT_EQ(3, UTransport::GetConnectStatus(mTransport));
}

TEST_F(SocksTest, RefusalFailsTheConnect)
{
	CTestPeer firewall;
	firewall.ReadBytes(10);
	// Code 91 is the SOCKS 4 refusal, which must end in a failure with connect status 8/104.
	firewall.SendBytes({0, 91, 0, 0, 0, 0, 0, 0});
	ConnectThrough(firewall);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionFailed) == 1; }));
	EXPECT_EQ(0u, mLog.Count(msg_ConnectionEstablished));
	EXPECT_SERROR(8, 104, UTransport::GetConnectStatus(mTransport));
}

TEST_F(SocksTest, SilentFirewallTimesOut)
{
	CTestPeer firewall;
	firewall.ReadBytes(10);
	// The peer never answers, so the one-second limit must end the connect with status 8/103.
	ConnectThrough(firewall, 1);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionFailed) == 1; }));
	EXPECT_SERROR(8, 103, UTransport::GetConnectStatus(mTransport));
}

TEST_F(SocksTest, UnusableAddressesAreRefusedAtOnce)
{
	// A name with port 0 and no port in its text cannot be used, and the call refuses it at once
	// whether it is the target or the firewall.
	SInternetNameAddress bad = NameAddress("srv", 0);
	SIPAddress good = LoopbackAddress(1);
	EXPECT_SERROR(8, 101, UTransport::StartConnectThruFirewall(mTransport, &bad, NameAddressSize(bad), &good,
		sizeof(good), 0, 0));
	EXPECT_SERROR(8, 101, UTransport::StartConnectThruFirewall(mTransport, &good, sizeof(good), &bad,
		NameAddressSize(bad), 0, 0));
}

// Run by tests/net_socks_dante.sh, which starts the server and says where it listens.
TEST_F(SocksTest, RealServerConnectsToThePeer)
{
	const char *port = std::getenv("CORVANE_SOCKS_PORT");
	if (!port) GTEST_SKIP() << "needs the SOCKS 4 server of tests/net_socks_dante.sh";
	CTestPeer peer;
	peer.ReadBytes(4);
	peer.SendBytes({'p', 'o', 'n', 'g'});
	SInternetNameAddress target = NameAddress("127.0.0.1", peer.Port());
	// The server's port travels in the text, so the port field stays 0.
	SInternetNameAddress firewall = NameAddress(std::string("127.0.0.1:") + port, 0);
	UTransport::StartConnectThruFirewall(mTransport, &target, NameAddressSize(target), &firewall,
		NameAddressSize(firewall), 10, 0);
	// Waits for either outcome, so a failure ends the wait at once instead of running into the
	// time limit.
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionEstablished) + mLog.Count(msg_ConnectionFailed) == 1; }));
	ASSERT_EQ(1u, mLog.Count(msg_ConnectionEstablished));
	EXPECT_EQ(3, UTransport::GetConnectStatus(mTransport));
	UTransport::Send(mTransport, "ping", 4);
	ASSERT_TRUE(LoopUntil([&] { return UTransport::GetReceiveSize(mTransport) == 4; }));
	char in[4];
	EXPECT_EQ(4u, UTransport::Receive(mTransport, in, 4));
	EXPECT_EQ(0, std::memcmp(in, "pong", 4));
	ASSERT_EQ(1u, peer.RawReads().size());
	EXPECT_EQ((TBytes{'p', 'i', 'n', 'g'}), peer.RawReads()[0]);
}

// A port with nothing behind it: the server refuses the request, and the refusal is a failure.
TEST_F(SocksTest, RealServerRefusesAClosedTarget)
{
	const char *port = std::getenv("CORVANE_SOCKS_PORT");
	if (!port) GTEST_SKIP() << "needs the SOCKS 4 server of tests/net_socks_dante.sh";
	u16 closed;
	{
		CTestPeer gone;
		closed = gone.Port();
	}
	SIPAddress target = LoopbackAddress(closed);
	SInternetNameAddress firewall = NameAddress(std::string("127.0.0.1:") + port, 0);
	UTransport::StartConnectThruFirewall(mTransport, &target, sizeof(target), &firewall, NameAddressSize(firewall), 10, 0);
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionFailed) == 1; }));
	EXPECT_SERROR(8, 104, UTransport::GetConnectStatus(mTransport));
}
