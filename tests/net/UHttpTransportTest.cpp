/*
 * Tests the HTTP tunnel transport. The pure helpers are checked first: the data-frame writer and
 * its padding, the rejoining of buffers rescued from a lost POST, the request headers, the
 * incoming frame reader and the host and proxy address text. The fixture then runs whole tunnels
 * against a CTunnelPeer, which answers one POST (send side) and one GET (receive side) under a
 * shared session ID, and can hold, drop or echo either side. Each frame on the wire is an 8-byte
 * header (type, then length, written by PeerPut32) followed by its bytes: type 1 is data, type 2
 * is padding, type 0 is close. The last tests go through real proxies and a SOCKS server and skip
 * themselves unless their ports are set in the environment.
 */
#include "NetTest.h"
#include "CTunnelPeer.h"
#include "UHttpTransport.h"
#include "URegularTransport.h"
#include "UApplication.h"
#include "UMemory.h"
#include "Win.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns text into bytes without a terminating zero, so it can be compared with frame contents
// directly.
TBytes Text(const std::string &inText)
{
	return TBytes(inText.begin(), inText.end());
}

// Appends the parts in the order given, which is how the tests build the expected wire bytes.
TBytes Concat(std::initializer_list<TBytes> inParts)
{
	TBytes out;
	for (const TBytes &p : inParts) out.insert(out.end(), p.begin(), p.end());
	return out;
}

// Builds the 8-byte frame header the tunnel writes: the type, then the length, each as four bytes
// in PeerPut32's order.
TBytes FrameHeader(u32 inType, u32 inLength)
{
	TBytes b;
	PeerPut32(b, inType);
	PeerPut32(b, inLength);
	return b;
}

// A minimal successful response head. The reader tests and the Restart test put it before their
// frames.
const char kOK[] = "HTTP/1.0 200 OK\r\nContent-Type: corvane/protocol\r\n\r\n";

// Records what a fresh reader was left with after all bytes went in: its state, whether it stopped
// inside a data frame, and every content byte it could hand back.
struct SReaderResult {
	CTunnelFrameReader::EState state;
	bool inDataFrame;
	TBytes content;
};

// Feeds a new reader in pieces of inPiece bytes, with a shorter last piece, then reads out all
// available content. A piece larger than the input means a single Feed call.
SReaderResult Feed(const TBytes &inBytes, u32 inPiece)
{
	CTunnelFrameReader reader;
	for (u32 at = 0; at < inBytes.size(); at += inPiece) {
		// Takes the smaller of what remains and inPiece. For 10 bytes in pieces of 7, the feeds
		// are 7 and then 3.
		u32 n = (u32)inBytes.size() - at < inPiece ? (u32)inBytes.size() - at : inPiece;
		reader.Feed(inBytes.data() + at, n);
	}
	// The content buffer is sized from GetAvailable before Read, so Read is asked for exactly what
	// the reader holds.
	SReaderResult r = {reader.GetState(), reader.IsInDataFrame(), TBytes(reader.GetAvailable())};
	reader.Read(r.content.data(), (u32)r.content.size());
	return r;
}

}

// A data frame is padded so that it fills a 14336-byte block. The padding is added only when at
// least a padding header's 8 bytes are left over.
TEST(UHttpTunnelFrames, DataFramesArePaddedToOneBlock)
{
	TBytes data(100, 0x5A);
	TBytes frame(_HTDataFrameSize(100));
	_HTWriteDataFrame(data.data(), 100, frame.data());
	// 100 data bytes take 8 + 100 = 108 bytes, and the padding frame takes 8 + 14220, for 14336 in
	// all.
	TBytes expected = Concat({{0, 0, 0, 1, 0, 0, 0, 0x64}, data, {0, 0, 0, 2, 0, 0, 0x37, 0x8C}, TBytes(14220, 0)});
	EXPECT_EQ(expected, frame);

	// The rows cover the edges. For 1 byte: 8 + 1 + 8 + 14319 = 14336. For 14319 bytes, 1 byte of
	// padding is left. For 14320 bytes, the frame is 14328 and the 8 bytes left hold only an empty
	// header, so no padding is written. Frames over a block get none.
	struct {
		u32 dataSize, frameSize, paddingLength;	// padding length 0: no padding frame
	} rows[] = {
		{1, 14336, 14319}, {14319, 14336, 1}, {14320, 14328, 0}, {20000, 20008, 0},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.dataSize);
		TBytes in(row.dataSize, 7), out(_HTDataFrameSize(row.dataSize));
		ASSERT_EQ(row.frameSize, out.size());
		_HTWriteDataFrame(in.data(), row.dataSize, out.data());
		EXPECT_EQ(FrameHeader(1, row.dataSize), TBytes(out.begin(), out.begin() + 8));
		// The padding header must sit directly after the data, at offset 8 plus the data size.
		if (row.paddingLength) {
			EXPECT_EQ(FrameHeader(2, row.paddingLength),
				TBytes(out.begin() + 8 + row.dataSize, out.begin() + 16 + row.dataSize));
		}
	}
}

// Buffers rescued from a lost POST: a head and its handed-over block become one frame again, lone frames stay, and
// a block whose head already went out cannot be sent again.
TEST(UHttpTunnelFrames, RescuedPairsJoinedIntoFrames)
{
	struct SPiece {
		char kind;	// 'f' a whole frame, 'h' the head of the block after it, 'b' a handed-over block
		u32 size;
	};
	const u64 kBase = 5000000;	// where the first rescued buffer lies on its connection
	struct {
		const char *name;
		std::vector<SPiece> pieces;
		bool whole;
		std::vector<u32> sizes;	// after the join
	} rows[] = {
		{"nothing rescued", {}, true, {}},
		{"lone frames stay", {{'f', 14336}, {'f', 20008}}, true, {14336, 20008}},
		{"a pair", {{'h', 8}, {'b', 14320}}, true, {14328}},
		{"pairs among lone frames", {{'f', 14336}, {'h', 8}, {'b', 20000}, {'f', 14336}, {'h', 8}, {'b', 2 << 20},
			{'h', 8}, {'b', 30000}}, true, {14336, 20008, 14336, (2 << 20) + 8, 30008}},
		{"a head already sent", {{'b', 20000}}, false, {}},
		{"a head already sent, a pair behind", {{'b', 20000}, {'h', 8}, {'b', 30000}}, false, {}},
	};
	// Each row lays its pieces out as one stream starting at kBase and hands _HTJoinPairs the
	// stream's end offset and the start offsets of all handed-over blocks.
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		CPtrList<SSendData> list;
		TBytes stream;
		// These two starts lie before kBase, so they belong to blocks already gone and must not
		// match any rescued buffer.
		std::vector<u64> starts = {kBase - 30000, kBase - 8};	// blocks sent before: passed over
		u64 at = kBase;
		for (size_t i = 0; i < row.pieces.size(); i++) {
			const SPiece &p = row.pieces[i];
			TBytes bytes(p.size);
			for (u32 j = 0; j < p.size; j++) bytes[j] = (u8)(j * 7 + i);
			// A head's 8 bytes are the data header of the block after it. The row lists the head's
			// size as 8, so the copy below stays in bounds.
			if (p.kind == 'h') bytes = FrameHeader(1, row.pieces[i + 1].size);
			// Only a handed-over block records its start. This is how the join tells a block from
			// a whole frame of the same size.
			if (p.kind == 'b') starts.push_back(at);
			stream.insert(stream.end(), bytes.begin(), bytes.end());
			// Entries are not owned (owned is false) and their data comes from
			// URegularTransport::NewBuffer. After the join, each entry's size must still match its
			// buffer's size.
			SSendData *entry = (SSendData *)UMemory::New(sizeof(SSendData));
			entry->data = URegularTransport::NewBuffer(p.size);
			entry->size = p.size;
			entry->owned = false;
			UMemory::Copy(entry->data, bytes.data(), p.size);
			list.AddItem(entry);
			at += p.size;
		}
		// The call reports false when a block's head went out before the rescue, as in the last
		// two rows. There the list contents are only disposed of, not checked.
		EXPECT_EQ(row.whole, _HTJoinPairs(list, at, starts.data(), (u32)starts.size()));
		std::vector<u32> sizes;
		TBytes joined;
		while (list.GetItemCount()) {
			// The sizes are compared in order, so index 1 gives the list's first remaining item.
			SSendData *entry = list.RemoveItem((u32)1);
			sizes.push_back(entry->size);
			EXPECT_EQ(entry->size, URegularTransport::GetBufferSize(entry->data));
			joined.insert(joined.end(), (u8 *)entry->data, (u8 *)entry->data + entry->size);
			URegularTransport::DisposeBuffer(entry->data);
			UMemory::Dispose((TPtr)entry);
		}
		// The bytes and sizes are checked only when the join succeeded. For a pair, 8 + 14320
		// gives one 14328-byte frame.
		if (!row.whole) continue;
		EXPECT_EQ(row.sizes, sizes);
		EXPECT_TRUE(stream == joined) << "the bytes, in order, are those rescued";
	}
}

TEST(UHttpTunnelFrames, RequestHeadersLineByLine)
{
	char out[1024];
	// The POST names the session as the path of an absolute URL and announces a fixed
	// Content-Length of 999999999. The session ID given is 36 characters, like the real one.
	u32 n = _HTRequestHeader(true, "10.0.0.5:5500", "0123456789ABCDEF0123456789ABCDEF0123", out, sizeof(out));
	EXPECT_EQ("POST http://10.0.0.5:5500/0123456789ABCDEF0123456789ABCDEF0123 HTTP/1.0\r\n"
		"Proxy-Connection: Keep-Alive\r\nPragma: no-cache\r\nHost: 10.0.0.5:5500\r\n"
		"Content-Length: 999999999\r\nContent-Type: corvane/protocol\r\n\r\n", std::string(out, n));
	// The GET carries Accept instead of Content-Type and has no length.
	n = _HTRequestHeader(false, "srv.example", "0123456789ABCDEF0123456789ABCDEF0123", out, sizeof(out));
	EXPECT_EQ("GET http://srv.example/0123456789ABCDEF0123456789ABCDEF0123 HTTP/1.0\r\n"
		"Proxy-Connection: Keep-Alive\r\nPragma: no-cache\r\nHost: srv.example\r\nAccept: corvane/protocol\r\n\r\n",
		std::string(out, n));
}

// The reader must give the same outcome however the bytes are cut into reads.
TEST(UHttpTunnelFrames, ReaderOutcomesWholeAndInPieces)
{
	using R = CTunnelFrameReader;
	// Rows cover the following outcomes. The first frame after the response head must be padding,
	// and until it is complete the state stays state_FirstFrame. Empty data frames add nothing. A
	// type of 0 or any unknown type closes the reader and drops what follows. A header line longer
	// than 256 characters, or a head of 7168 bytes, fails. Bare line feeds end lines too.
	TBytes ok = Text(kOK);
	struct {
		const char *what;
		TBytes bytes;
		R::EState state;
		bool inDataFrame;
		TBytes content;
	} rows[] = {
		{"established, data between paddings", Concat({ok, PeerPaddingFrame(14336), PeerDataFrame(Text("abc")),
			FrameHeader(1, 0), FrameHeader(1, 2), Text("de"), PeerPaddingFrame(9)}), R::state_Streaming, false,
			Text("abcde")},
		{"first padding frame unfinished", Concat({ok, FrameHeader(2, 100), TBytes(50, 0)}), R::state_FirstFrame, false, {}},
		{"body starts with a data frame", Concat({ok, PeerDataFrame(Text("abc"))}), R::state_Failed, false, {}},
		{"a close frame", Concat({ok, PeerPaddingFrame(16), FrameHeader(1, 1), Text("z"), FrameHeader(0, 0),
			FrameHeader(1, 1), Text("y")}), R::state_Closed, false, Text("z")},
		{"another type closes too", Concat({ok, PeerPaddingFrame(16), FrameHeader(7, 0)}), R::state_Closed, false, {}},
		{"cut inside a data frame", Concat({ok, PeerPaddingFrame(16), FrameHeader(1, 10), Text("12345")}),
			R::state_Streaming, true, Text("12345")},
		{"cut inside a frame header", Concat({ok, PeerPaddingFrame(16), TBytes{0, 0, 0, 1, 0}}), R::state_Streaming,
			false, {}},
		{"line of 256 characters", Concat({Text("HTTP/1.0 200 OK\r\n" + std::string(256, 'h') + "\r\n\r\n"),
			PeerPaddingFrame(16)}), R::state_Streaming, false, {}},
		{"line of 257 characters", Concat({Text("HTTP/1.0 200 OK\r\n" + std::string(257, 'h') + "\r\n\r\n"),
			PeerPaddingFrame(16)}), R::state_Failed, false, {}},
		{"header of 7,168 bytes", Concat({Text(std::string(7164, '\0')), Text("\r\n\r\n"), PeerPaddingFrame(16)}),
			R::state_Failed, false, {}},
		{"bare line feeds", Concat({Text("HTTP/1.0 200 OK\nX: y\n\n"), PeerPaddingFrame(16), PeerDataFrame(Text("q"))}),
			R::state_Streaming, false, Text("q")},
	};
	for (const auto &row : rows) {
		// Pieces of 1, 7 and 8 bytes cut through the response lines and the frame headers at
		// different points. 100000 delivers each row in one call.
		for (u32 piece : {100000u, 1u, 7u, 8u}) {
			SCOPED_TRACE(std::string(row.what) + ", pieces of " + std::to_string(piece));
			SReaderResult r = Feed(row.bytes, piece);
			EXPECT_EQ(row.state, r.state);
			EXPECT_EQ(row.inDataFrame, r.inDataFrame);
			EXPECT_EQ(row.content, r.content);
		}
	}
}

// Restart discards a half-read frame and expects a new response head, but keeps content not yet
// read. The "one" from the first connection comes out before "two".
TEST(UHttpTunnelFrames, ReaderRestartKeepsUnreadContent)
{
	CTunnelFrameReader reader;
	char none[4];
	EXPECT_EQ(0u, reader.Read(none, sizeof(none))) << "nothing kept yet: no copy from an absent buffer";
	TBytes first = Concat({Text(kOK), PeerPaddingFrame(16), PeerDataFrame(Text("one")), FrameHeader(2, 5)});
	reader.Feed(first.data(), (u32)first.size());
	// The first feed ended inside a padding header, and that partial frame does not survive the
	// restart.
	reader.Restart();
	TBytes second = Concat({Text(kOK), PeerPaddingFrame(16), PeerDataFrame(Text("two"))});
	reader.Feed(second.data(), (u32)second.size());
	char out[16];
	u32 n = reader.Read(out, sizeof(out));
	EXPECT_EQ("onetwo", std::string(out, n));
}

TEST(UHttpTunnelAddress, HostText)
{
	// Only the address bytes of local matter here: they are set to the machine's own address.
	SIPAddress local = LoopbackAddress(0);
	const u8 localBytes[4] = {192, 168, 1, 7};
	UMemory::Copy(&local.address, localBytes, 4);
	// ip stays a loopback address with port 5502, so its row shows the substitution by local's
	// address.
	SIPAddress ip = LoopbackAddress(5502);
	const u8 other[4] = {10, 0, 0, 5};
	SIPAddress remote = ip;
	UMemory::Copy(&remote.address, other, 4);
	SIPAddress remoteNoPort = remote;
	remoteNoPort.port = 0;
	SInternetNameAddress names[] = {NameAddress("srv.example", 5500), NameAddress("srv.example:80", 5500),
		NameAddress("srv.example", 0), NameAddress("127.0.0.1:5502", 0), NameAddress("127.0.0.1", 5502),
		NameAddress("127.0.0.10:5502", 0), NameAddress("127.0.0.1x", 5502)};
	struct {
		const void *address;
		u32 size;
		const char *expected;
	} rows[] = {
		{&remote, sizeof(remote), "10.0.0.5:5502"},
		{&remoteNoPort, sizeof(remoteNoPort), "10.0.0.5"},
		{&ip, sizeof(ip), "192.168.1.7:5502"},
		{&names[0], NameAddressSize(names[0]), "srv.example:5500"},
		{&names[1], NameAddressSize(names[1]), "srv.example:80"},
		{&names[2], NameAddressSize(names[2]), "srv.example"},
		{&names[3], NameAddressSize(names[3]), "192.168.1.7:5502"},
		{&names[4], NameAddressSize(names[4]), "192.168.1.7:5502"},
		{&names[5], NameAddressSize(names[5]), "127.0.0.10:5502"},
		{&names[6], NameAddressSize(names[6]), "127.0.0.1x:5502"},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.expected);
		char out[300];
		// out holds 300 characters, more than any row's text needs.
		u32 n = _HTHostText(row.address, row.size, &local, out, sizeof(out));
		EXPECT_EQ(row.expected, std::string(out, n));
	}
}

// The proxy text goes through the same conversion as every connect: host before the first ':', port after it.
TEST(UHttpTunnelAddress, ProxyTextThroughTheAddressConversion)
{
	// Each proxy text must convert to a name record. It may then be rejected by _TRConvertAddress
	// when it has a second ':' or an empty port. A text without a port gets port 80, and a numeric
	// host converts to an address rather than a name.
	struct {
		const char *text;
		bool usable;
		bool isName;
		const char *host;
		u16 port;
	} rows[] = {
		{"proxy.example:3128", true, true, "proxy.example", 3128},
		{"proxy.example", true, true, "proxy.example", 80},
		{"10.1.2.3:8080", true, false, "", 8080},
		{"proxy.example:3128:9", false, false, "", 0},
		{"proxy.example:", false, false, "", 0},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.text);
		// The record buffer is the size of the name address structure, the most _HTProxyAddress
		// can write.
		u8 record[sizeof(SInternetNameAddress)];
		u32 size;
		ASSERT_TRUE(_HTProxyAddress(row.text, (u32)std::strlen(row.text), record, size));
		STRTarget target;
		ASSERT_EQ(row.usable, _TRConvertAddress(record, size, target));
		if (!row.usable) continue;
		EXPECT_EQ(row.isName, target.isName);
		if (row.isName) {
			EXPECT_STREQ(row.host, target.host);
		}
		EXPECT_EQ(row.port, target.port);
	}
}

// Each test gets a fresh TCP transport and a fresh peer. The fixture records the transport's
// messages in mLog and restores the three tunnel timing globals that tests lower.
class UHttpTunnelTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		// The globals are saved before any test changes them, so one test's limits never reach the
		// next.
		mSavedConnect = _HTConnectMillisecs;
		mSavedLimit = _HTPostBodyLimit;
		mSavedKeepAlive = _HTFirstKeepAliveMillisecs;
		mTunnel = UTransport::New(transport_TCP, false, 0);
		UTransport::SetMessageHandler(mTunnel, SMessageLog::Proc, &mLog);
	}
	void TearDown() override
	{
		UTransport::Dispose(mTunnel);
		_HTConnectMillisecs = mSavedConnect;
		_HTPostBodyLimit = mSavedLimit;
		_HTFirstKeepAliveMillisecs = mSavedKeepAlive;
		// Processing after Dispose lets pending work from the disposed transport run before the
		// next test starts.
		UApplication::Process();
	}
	void Connect()
	{
		SIPAddress a = LoopbackAddress(mPeer.Port());
		UTransport::StartConnect(mTunnel, &a, sizeof(a), 10);
	}
	bool Established()
	{
		return LoopUntil([&] { return mLog.Count(msg_ConnectionEstablished) > 0; });
	}
	// The count is at least inCount, not equal to it, because keep-alives may add frames while the
	// loop waits.
	bool PeerHasFrames(u32 inCount)
	{
		return LoopUntil([&] { return mPeer.Frames().size() >= inCount; });
	}
	// Filters the peer's frames to data frames (type 1). Padding and keep-alives do not count.
	std::vector<SPeerFrame> DataFrames()
	{
		std::vector<SPeerFrame> out;
		for (const SPeerFrame &f : mPeer.Frames())
			if (f.type == 1) out.push_back(f);
		return out;
	}
	// The peer reads a frame it is already waiting for whole, so one frame (without padding) goes first: after it
	// the peer reads nothing more until let go.
	bool HoldPostAfterAFrame()
	{
		mPeer.HoldPost(true);
		u32 before = mPeer.BodyBytes();
		TBytes plug(14320, 'p');
		UTransport::Send(mTunnel, plug.data(), (u32)plug.size());
		return LoopUntil([&] { return mPeer.BodyBytes() >= before + 14328; });
	}
	// Drains Receive until inCount bytes have arrived or LoopUntil gives up. Callers compare the
	// result, so a shortfall shows as a mismatch.
	TBytes ReadAll(u32 inCount)
	{
		TBytes out;
		LoopUntil([&] {
			u8 piece[4096];
			while (u32 n = UTransport::Receive(mTunnel, piece, sizeof(piece))) out.insert(out.end(), piece, piece + n);
			return out.size() >= inCount;
		});
		return out;
	}

	CTunnelPeer mPeer;
	TTransport mTunnel = nullptr;
	u32 mSavedConnect = 0, mSavedLimit = 0, mSavedKeepAlive = 0;
};

// The tests expect status 2 while both requests are still opening and 3 once the peer has seen
// both. The session ID is 36 hex digits with dashes at 8, 13, 18 and 23.
TEST_F(UHttpTunnelTest, OpensBothSidesUnderOneSessionAndPadsThePost)
{
	Connect();
	EXPECT_EQ(2, UTransport::GetConnectStatus(mTunnel));
	ASSERT_TRUE(Established());
	ASSERT_TRUE(LoopUntil([&] { return mPeer.Requests().size() == 2; }));
	EXPECT_EQ(3, UTransport::GetConnectStatus(mTunnel));
	EXPECT_TRUE(UTransport::IsConnected(mTunnel));
	EXPECT_EQ(1u, mPeer.SessionCount());
	EXPECT_EQ(1u, mPeer.PostCount());
	EXPECT_EQ(1u, mPeer.GetCount());
	std::string id = mPeer.SessionID();
	ASSERT_EQ(36u, id.size());
	for (u32 i = 0; i < 36; i++) {
		if (i == 8 || i == 13 || i == 18 || i == 23) EXPECT_EQ('-', id[i]);
		else EXPECT_TRUE(std::strchr("0123456789ABCDEF", id[i])) << id;
	}
	std::vector<std::string> requests = mPeer.Requests();
	ASSERT_EQ(2u, requests.size());
	std::string host = "127.0.0.1:" + std::to_string(mPeer.Port());
	for (const std::string &r : requests) {
		EXPECT_NE(std::string::npos, r.find(" http://" + host + "/" + id + " HTTP/1.0\r\n")) << r;
		EXPECT_NE(std::string::npos, r.find("\r\nHost: " + host + "\r\n")) << r;
	}
	// The POST body opens with padding. Its first padding frame fills the block together with the
	// request head, and three more frames of 14328 bytes follow, each with its header making
	// 14336.
	ASSERT_TRUE(PeerHasFrames(4));
	u32 postHeader = 0;
	for (const std::string &r : requests)
		if (r.compare(0, 5, "POST ") == 0) postHeader = (u32)r.size();
	std::vector<SPeerFrame> f = mPeer.Frames();
	EXPECT_EQ(2u, f[0].type);
	// With a request head of, say, 200 bytes, the first padding length is 14336 − 200 − 8 = 14128.
	EXPECT_EQ(14336 - postHeader - 8, f[0].length);
	for (u32 i = 1; i < 4; i++) EXPECT_EQ(14328u, f[i].length);
	EXPECT_EQ(1u, mLog.Count(msg_ConnectionEstablished));
}

TEST_F(UHttpTunnelTest, CarriesBytesBothWaysFramedAndPadded)
{
	mPeer.SetEcho(true);
	Connect();
	ASSERT_TRUE(Established());
	TBytes small(100, 'a'), big(20000, 'b');
	UTransport::Send(mTunnel, small.data(), (u32)small.size());
	void *buffer = UTransport::NewBuffer((u32)big.size());
	UMemory::Copy(buffer, big.data(), (u32)big.size());
	UTransport::SendBuffer(mTunnel, buffer);
	// Both the copied Send and the handed-over buffer come back through the echoing peer in order.
	ASSERT_EQ(Concat({small, big}), ReadAll(20100));
	std::vector<SPeerFrame> f = mPeer.Frames();
	// Frames 0 to 3 are the POST's opening padding, so the data starts at index 4.
	ASSERT_EQ(7u, f.size());
	EXPECT_EQ(1u, f[4].type);
	EXPECT_EQ(100u, f[4].length);
	EXPECT_EQ(2u, f[5].type);
	EXPECT_EQ(14220u, f[5].length);
	EXPECT_EQ(1u, f[6].type) << "no padding after 20,000 bytes";
	EXPECT_EQ(20000u, f[6].length);
	EXPECT_GE(mLog.Count(msg_DataArrived), 1u);
}

// With a size requested, arriving bytes are counted, but msg_DataArrived waits until the full 20
// are there.
TEST_F(UHttpTunnelTest, WaitsForTheRequestedSize)
{
	Connect();
	ASSERT_TRUE(Established());
	UTransport::NotifyReceivedSize(mTunnel, 20);
	ASSERT_TRUE(mPeer.SendData(TBytes(12, 'x')));
	LoopUntil([&] { return UTransport::GetReceiveSize(mTunnel) == 12; });
	// An extra Process gives a premature message its chance to appear before the check that none
	// came.
	UApplication::Process();
	EXPECT_EQ(0u, mLog.Count(msg_DataArrived));
	ASSERT_TRUE(mPeer.SendData(TBytes(8, 'y')));
	EXPECT_TRUE(LoopUntil([&] { return mLog.Count(msg_DataArrived) == 1; }));
	EXPECT_EQ(20u, UTransport::GetReceiveSize(mTunnel));
}

// Sends in a row leave the keep-alive timer running and only note their time: the first keep-alive still comes a
// period after the last of them, never in the middle of the run.
TEST_F(UHttpTunnelTest, KeepAliveFollowsTheLastSendOfARun)
{
	const u32 kPeriod = 400, kSends = 12;
	// A short period makes keep-alives (padding frames of 14328 bytes) appear within the test's
	// time.
	_HTFirstKeepAliveMillisecs = kPeriod;
	Connect();
	ASSERT_TRUE(Established());
	ASSERT_TRUE(PeerHasFrames(4));	// the POST's own padding
	std::vector<DWORD> sent;
	TBytes piece(100, 'k');
	for (u32 i = 0; i < kSends; i++) {	// about 50 ms apart: the run lasts longer than a period
		UTransport::Send(mTunnel, piece.data(), (u32)piece.size());
		sent.push_back(::GetTickCount());
		// The loop never succeeds, so it simply waits its 50 millisecond limit while the
		// application keeps running.
		LoopUntil([] { return false; }, 50);
	}
	auto isKeepAlive = [](const SPeerFrame &inFrame) { return inFrame.type == 2 && inFrame.length == 14328; };
	// Data frames in order, and for each the keep-alives that went out before the next.
	std::vector<u32> keepAlivesAfter;
	DWORD seen = 0;
	ASSERT_TRUE(LoopUntil([&] {
		std::vector<SPeerFrame> f = mPeer.Frames();
		keepAlivesAfter.clear();
		// Frames before index 4 are the opening padding. After that, each keep-alive is counted
		// against the data frame it follows.
		for (size_t i = 4; i < f.size(); i++) {
			if (f[i].type == 1) keepAlivesAfter.push_back(0);
			else if (isKeepAlive(f[i]) && !keepAlivesAfter.empty()) keepAlivesAfter.back()++;
		}
		seen = ::GetTickCount();
		return keepAlivesAfter.size() == kSends && keepAlivesAfter.back() > 0;
	}));
	// A keep-alive inside the run is allowed only where two sends were at least half a period
	// apart.
	for (u32 i = 0; i + 1 < kSends; i++) {
		if (!keepAlivesAfter[i]) continue;
		EXPECT_GE(sent[i + 1] - sent[i], kPeriod / 2) << "a keep-alive in the run, after send " << i;
	}
	// Exactly one keep-alive follows the last send, and it came at least half a period after that
	// send.
	EXPECT_EQ(1u, keepAlivesAfter.back());
	EXPECT_GE(seen - sent.back(), kPeriod / 2);
}

// The peer sends its response head in 5-byte pieces, so establishing depends on the reader keeping
// partial lines.
TEST_F(UHttpTunnelTest, ResponseHeaderSplitOverReadsStillEstablishes)
{
	mPeer.SetResponsePieces(5);
	Connect();
	EXPECT_TRUE(Established());
}

TEST_F(UHttpTunnelTest, BodyStartingWithDataNeverEstablishes)
{
	// The connect timeout is shortened so the failed attempt ends within the test's wait.
	_HTConnectMillisecs = 1500;
	mPeer.SetFirstFrameData(true);
	Connect();
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionClosed) > 0; }));
	EXPECT_EQ(0u, mLog.Count(msg_ConnectionEstablished));
	EXPECT_FALSE(UTransport::IsConnected(mTunnel));
	// The connect status must carry a transport error with code 111.
	EXPECT_SERROR(errorType_Transport, 111, UTransport::GetConnectStatus(mTunnel));
}

TEST_F(UHttpTunnelTest, CloseFrameFromTheServerClosesOnce)
{
	Connect();
	ASSERT_TRUE(Established());
	ASSERT_TRUE(mPeer.SendCloseFrame());
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionClosed) > 0; }));
	// A Disconnect after the close is handled must not produce a second msg_ConnectionClosed.
	UTransport::Disconnect(mTunnel);
	LoopUntil([] { return false; }, 300);
	EXPECT_EQ(1u, mLog.Count(msg_ConnectionClosed));
	EXPECT_FALSE(UTransport::IsConnected(mTunnel));
}

TEST_F(UHttpTunnelTest, DisconnectSendsACloseFrame)
{
	Connect();
	ASSERT_TRUE(Established());
	UTransport::Disconnect(mTunnel);
	EXPECT_TRUE(LoopUntil([&] { return mPeer.SawCloseFrame(); }));
	// The second Disconnect comes after the close frame went out and must not report another
	// close.
	UTransport::Disconnect(mTunnel);
	LoopUntil([] { return false; }, 200);
	EXPECT_EQ(1u, mLog.Count(msg_ConnectionClosed));
}

TEST_F(UHttpTunnelTest, FramesQueuedWhileTheSendSideReopensArriveInOrderOnce)
{
	Connect();
	ASSERT_TRUE(Established());
	ASSERT_TRUE(PeerHasFrames(4));
	// Dropping the POST puts the status back to 2. Sends made during the reopen are queued, then
	// arrive once each and in order on a second POST under the same session.
	ASSERT_TRUE(mPeer.DropPost());
	ASSERT_TRUE(LoopUntil([&] { return UTransport::GetConnectStatus(mTunnel) == 2; }));
	for (char c : {'1', '2', '3'}) {
		TBytes b(300, c);
		UTransport::Send(mTunnel, b.data(), (u32)b.size());
	}
	ASSERT_TRUE(LoopUntil([&] { return mPeer.Received().size() >= 900; }));
	EXPECT_EQ(Concat({TBytes(300, '1'), TBytes(300, '2'), TBytes(300, '3')}), mPeer.Received());
	EXPECT_EQ(3u, DataFrames().size());
	EXPECT_EQ(2u, mPeer.PostCount());
	EXPECT_EQ(1u, mPeer.SessionCount());
	EXPECT_TRUE(LoopUntil([&] { return UTransport::GetConnectStatus(mTunnel) == 3; }));
	EXPECT_EQ(0u, mLog.Count(msg_ConnectionClosed));
}

TEST_F(UHttpTunnelTest, LostReceiveSideBetweenFramesReopensUnderTheSameSession)
{
	mPeer.SetEcho(true);
	Connect();
	ASSERT_TRUE(Established());
	ASSERT_TRUE(mPeer.SendData(Text("before")));
	ASSERT_EQ(Text("before"), ReadAll(6));
	// The GET is dropped between frames, so a new GET under the same session resumes the stream
	// and nothing is reported closed.
	ASSERT_TRUE(mPeer.DropGet());
	ASSERT_TRUE(LoopUntil([&] { return mPeer.GetCount() == 2; }));
	ASSERT_TRUE(LoopUntil([&] { return UTransport::GetConnectStatus(mTunnel) == 3; }));
	UTransport::Send(mTunnel, "after", 5);
	EXPECT_EQ(Text("after"), ReadAll(5));
	EXPECT_EQ(1u, mPeer.SessionCount());
	EXPECT_EQ(0u, mLog.Count(msg_ConnectionClosed));
}

TEST_F(UHttpTunnelTest, LostReceiveSideInsideADataFrameCloses)
{
	Connect();
	ASSERT_TRUE(Established());
	// The header announces 50 bytes but only 20 follow, so the reader is left inside a data frame.
	ASSERT_TRUE(mPeer.SendRaw(Concat({FrameHeader(1, 50), TBytes(20, 'p')})));
	LoopUntil([&] { return UTransport::GetReceiveSize(mTunnel) == 20; });
	ASSERT_TRUE(mPeer.DropGet());
	EXPECT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionClosed) == 1; }));
	// A stream cut inside a data frame cannot be resumed, so no second GET is opened.
	EXPECT_EQ(1u, mPeer.GetCount());
}

// A handed-over block goes out as a head buffer and the block itself: the POST body still carries exactly the
// frames sent before, whether the socket takes each at once, only part of one, or they wait in its queue.
TEST_F(UHttpTunnelTest, HandedOverBlocksKeepTheWireBytes)
{
	// Each piece gives one data frame on the wire, plus a padding frame when the piece's
	// paddingLength is not zero.
	struct SPiece {
		bool handedOver;	// else Send
		u32 size;
		u32 paddingLength;	// of the padding frame after the data frame; 0: none
	};
	// The padding lengths follow the block rule: 300 bytes leaves 14336 − 308 − 8 = 14020, and
	// 14336 bytes takes 14344 bytes, more than one block, so it gets none.
	const std::vector<SPiece> pieces = {{true, 100, 14220}, {true, 14319, 1}, {true, 14320, 0}, {false, 65536, 0},
		{true, 1 << 20, 0}, {true, 2 << 20, 0}, {false, 300, 14020}, {true, 14336, 0}, {true, 1, 14319}};
	// A ten-minute period keeps keep-alives out of the body so that it matches the expected bytes
	// exactly.
	_HTFirstKeepAliveMillisecs = 600000;
	mPeer.SetKeepBody(true);
	Connect();
	ASSERT_TRUE(Established());
	ASSERT_TRUE(PeerHasFrames(4));
	ASSERT_TRUE(HoldPostAfterAFrame());
	u32 start = mPeer.BodyBytes();
	TBytes expected;
	u32 index = 0;
	auto send = [&](const std::vector<SPiece> &inPieces) {
		for (const SPiece &p : inPieces) {
			TBytes data(p.size);
			// The pattern varies with both the position and the piece's index, so a shifted, lost
			// or repeated piece shows in the comparison.
			for (u32 j = 0; j < p.size; j++) data[j] = (u8)(j % 251 + index);
			index++;
			TBytes frame = Concat({FrameHeader(1, p.size), data});
			if (p.paddingLength) frame = Concat({frame, FrameHeader(2, p.paddingLength), TBytes(p.paddingLength, 0)});
			expected.insert(expected.end(), frame.begin(), frame.end());
			if (!p.handedOver) {
				UTransport::Send(mTunnel, data.data(), p.size);
				continue;
			}
			void *buffer = UTransport::NewBuffer(p.size);
			UMemory::Copy(buffer, data.data(), p.size);
			UTransport::SendBuffer(mTunnel, buffer);
		}
	};
	// The 8 MiB send (8 << 20 bytes) fills the socket while the peer holds the POST, so only part
	// of the frame leaves.
	send({{false, 8 << 20, 0}});
	ASSERT_GT(UTransport::GetUnsentSize(mTunnel), 0u);
	ASSERT_LT(UTransport::GetUnsentSize(mTunnel), (8u << 20) + 8) << "the socket took part of the frame";
	// These four rounds queue behind the partly sent frame, and the unsent total then exceeds 8
	// MiB.
	for (int i = 0; i < 4; i++) send(pieces);
	EXPECT_GT(UTransport::GetUnsentSize(mTunnel), 8u << 20) << "blocks wait in the socket's queue";
	mPeer.HoldPost(false);
	ASSERT_TRUE(LoopUntil([&] { return mPeer.BodyBytes() >= start + expected.size(); }));
	// A last round goes out with the queue empty, when the socket can take each block at once.
	send(pieces);
	ASSERT_TRUE(LoopUntil([&] { return mPeer.BodyBytes() >= start + expected.size(); }));
	TBytes body = mPeer.Body();
	ASSERT_EQ(start + expected.size(), body.size());
	// The comparison starts at start, after the opening padding and the plug frame.
	auto mismatch = std::mismatch(expected.begin(), expected.end(), body.begin() + start);
	EXPECT_TRUE(mismatch.first == expected.end()) << "first difference at " << mismatch.first - expected.begin();
	EXPECT_EQ(0u, mLog.Count(msg_ConnectionClosed));
}

// A frame cut by a lost connection cannot be sent again whole: the tunnel closes rather than break the stream. So
// does a handed-over block cut, whether frames wait behind it or not.
class UHttpTunnelCut : public UHttpTunnelTest, public ::testing::WithParamInterface<u32> {};

// Param 0 sends 8 MiB as one copied frame; param N hands over N blocks of 8 MiB. The bounds below
// show that the socket took part of the first frame before the POST is dropped.
TEST_P(UHttpTunnelCut, FrameCutByALostSendSideCloses)
{
	Connect();
	ASSERT_TRUE(Established());
	ASSERT_TRUE(PeerHasFrames(4));
	ASSERT_TRUE(HoldPostAfterAFrame());
	TBytes big(8 << 20, 'c');
	if (GetParam() == 0) UTransport::Send(mTunnel, big.data(), (u32)big.size());
	else {
		for (u32 i = 0; i < GetParam(); i++) {
			void *buffer = UTransport::NewBuffer((u32)big.size());
			UMemory::Copy(buffer, big.data(), (u32)big.size());
			UTransport::SendBuffer(mTunnel, buffer);
		}
	}
	u32 unsent = UTransport::GetUnsentSize(mTunnel);
	// For 3 blocks, more than two whole frames of 8 MiB + 8 are unsent, but fewer than three.
	ASSERT_GT(unsent, (GetParam() > 1 ? GetParam() - 1 : 0) * (big.size() + 8));
	ASSERT_LT(unsent, (GetParam() > 1 ? GetParam() : 1) * (big.size() + 8)) << "the socket took part of the first";
	ASSERT_TRUE(mPeer.DropPost());
	EXPECT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionClosed) == 1; }));
	// The tunnel closes instead of reopening, so the peer never sees a second POST.
	EXPECT_EQ(1u, mPeer.PostCount());
}

// Sent with Send (0), or handed over in that many blocks.
INSTANTIATE_TEST_SUITE_P(SentOrHandedOver, UHttpTunnelCut, ::testing::Values(0u, 1u, 3u));

TEST_F(UHttpTunnelTest, SendSideReopensBeforeTheAnnouncedLength)
{
	// The limit is five blocks of 14336 (71680 bytes), well under the announced length. Six sends
	// of 1000 bytes each take a block after the opening padding, so the POST must be closed and
	// reopened more than once.
	_HTPostBodyLimit = 3 * 14336 + 2 * 14336;
	Connect();
	ASSERT_TRUE(Established());
	for (char c = 'a'; c < 'a' + 6; c++) {
		TBytes b(1000, c);
		UTransport::Send(mTunnel, b.data(), (u32)b.size());
	}
	ASSERT_TRUE(LoopUntil([&] { return mPeer.Received().size() >= 6000; }))
		<< mPeer.Received().size() << " bytes over " << mPeer.PostCount() << " posts, unsent "
		<< UTransport::GetUnsentSize(mTunnel) << ", status " << UTransport::GetConnectStatus(mTunnel);
	TBytes expected;
	for (char c = 'a'; c < 'a' + 6; c++) expected.insert(expected.end(), 1000, c);
	TBytes got = mPeer.Received();
	std::string runs;
	// Builds a list of runs such as "a@0 b@1000" so a failure shows where each letter begins.
	for (size_t i = 0; i < got.size(); i++)
		if (!i || got[i] != got[i - 1]) runs += std::string(1, (char)got[i]) + "@" + std::to_string(i) + " ";
	EXPECT_EQ(expected, got) << runs << " posts " << mPeer.PostCount();
	EXPECT_GE(mPeer.PostCount(), 3u);
	EXPECT_EQ(0u, mLog.Count(msg_ConnectionClosed));
}

// Through the real proxies and SOCKS server that tests/net_http_proxies.sh starts.
class UHttpTunnelReal : public UHttpTunnelTest {
protected:
	// Returns 0 when the variable is unset, which the tests take as the signal to skip.
	static u16 EnvPort(const char *inName)
	{
		const char *v = std::getenv(inName);
		return v ? (u16)std::atoi(v) : 0;
	}
	// The peer echoes, so each round must come back unchanged through the proxy.
	void EchoRound(const std::string &inText)
	{
		UTransport::Send(mTunnel, inText.data(), (u32)inText.size());
		EXPECT_EQ(Text(inText), ReadAll((u32)inText.size()));
	}
};

// The system's proxy setting in the prefix's registry, for the length of one test.
class StSystemProxy {
public:
	// Enables the system proxy and sets its server under the current user's Internet Settings key
	// while the object lives.
	explicit StSystemProxy(const std::string &inServer)
	{
		::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &mKey, nullptr);
		SetEnable(1);
		::RegSetValueExA(mKey, "ProxyServer", 0, REG_SZ, (const BYTE *)inServer.c_str(), (DWORD)inServer.size() + 1);
	}
	~StSystemProxy()
	{
		// Disables the proxy and removes the server value, so the next test connects directly.
		SetEnable(0);
		::RegDeleteValueA(mKey, "ProxyServer");
		::RegCloseKey(mKey);
	}

private:
	void SetEnable(DWORD inOn) { ::RegSetValueExA(mKey, "ProxyEnable", 0, REG_DWORD, (const BYTE *)&inOn, sizeof(inOn)); }
	static constexpr const char *kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
	HKEY mKey = nullptr;
};

// The script restarts the proxy when asked through a file and removes the file once it is back: it waits minutes
// for the proxy's port (its e2e_patience), and a loaded machine starts a proxy slowly.
const u32 kProxyRestartPatience = 6 * kTestPatience;

// Asks the script to restart the proxy by creating a "restart" file in the control directory, then
// waits until the script removes it. Returns false when the variable is unset, the file cannot be
// created, or the wait runs out.
bool RestartProxy()
{
	const char *dir = std::getenv("CORVANE_PROXY_CONTROL");
	if (!dir) return false;
	// The directory from the environment is used with "Z:" put in front of it.
	std::string path = std::string("Z:") + dir + "/restart";
	FILE *f = std::fopen(path.c_str(), "w");
	if (!f) return false;
	std::fclose(f);
	return LoopUntil([&] {
		FILE *g = std::fopen(path.c_str(), "r");
		if (g) std::fclose(g);
		return !g;
	}, kProxyRestartPatience);
}

TEST_F(UHttpTunnelReal, ThroughTheSystemProxyAndItsRestart)
{
	u16 proxy = EnvPort("CORVANE_HTTP_PROXY_PORT");
	// Without the proxy port from the script, the test skips instead of failing.
	if (!proxy) GTEST_SKIP() << "run by tests/net_http_proxies.sh";
	mPeer.SetEcho(true);
	StSystemProxy setting("127.0.0.1:" + std::to_string(proxy));
	Connect();
	ASSERT_TRUE(Established());
	EchoRound("through the proxy");
	EchoRound(std::string(30000, 'w'));
	ASSERT_TRUE(RestartProxy());
	// After the restart, both sides must reopen (a second POST and GET) and the status must return
	// to 3, all under the same session.
	ASSERT_TRUE(LoopUntil([&] { return mPeer.PostCount() >= 2 && mPeer.GetCount() >= 2
		&& UTransport::GetConnectStatus(mTunnel) == 3; }, kProxyRestartPatience));
	EchoRound("after the restart");
	EXPECT_EQ(1u, mPeer.SessionCount());
	EXPECT_EQ(0u, mLog.Count(msg_ConnectionClosed));
}

TEST_F(UHttpTunnelReal, ThroughASocksFirewall)
{
	u16 socks = EnvPort("CORVANE_SOCKS_PORT");
	if (!socks) GTEST_SKIP() << "run by tests/net_http_proxies.sh";
	mPeer.SetEcho(true);
	SIPAddress target = LoopbackAddress(mPeer.Port()), firewall = LoopbackAddress(socks);
	// The target is the peer itself; the connection is made through the SOCKS server's loopback
	// port.
	UTransport::StartConnectThruFirewall(mTunnel, &target, sizeof(target), &firewall, sizeof(firewall), 10, 0);
	ASSERT_TRUE(Established());
	EchoRound("through the firewall");
}
