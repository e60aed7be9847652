/*
 * Checks the session peer's wire encoders and decoders against byte lists written out by hand,
 * then drives scripted CSessionPeer instances over loopback TCP. Each loopback test queues the
 * peer's steps first, then connects a RawClient to Port(), sends the handshake and requests, and
 * compares every reply byte for byte. Afterwards it polls StepsDone or Failed with short sleeps,
 * since the peer works through its steps while the test runs. Field lists here are a u16 count
 * followed by fields of u16 id, u16 size and data, all big-endian.
 */
#include <winsock2.h>
#include "Win.h"
#include <gtest/gtest.h>
#include "CSessionPeer.h"

namespace {

// Joins the parts in order into one byte vector; used to build a frame from a header and its body.
TBytes Cat(std::initializer_list<TBytes> inParts)
{
	TBytes out;
	for (const TBytes &p : inParts) out.insert(out.end(), p.begin(), p.end());
	return out;
}

// Every byte of a literal, zeros inside included.
template <size_t N> TBytes Str(const char (&inText)[N])
{
	// N counts the terminating zero, so N - 1 leaves it out: Str("TRTP\0\0\0\0") gives 8 bytes,
	// not 9.
	return TBytes(inText, inText + N - 1);
}

// A blocking client of the test's own, so the peer is checked against bytes written out here.
class RawClient {
public:
	// Connects to the loopback address at once. mConnected records whether connect succeeded; some
	// tests go on without checking it, and their later Recv calls then come back short.
	explicit RawClient(u16 inPort)
	{
		WSADATA data;
		::WSAStartup(MAKEWORD(2, 2), &data);
		mSocket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
		// A 10 second receive timeout, so a peer that never answers makes Recv return early
		// instead of hanging the test.
		DWORD wait = 10000;
		::setsockopt(mSocket, SOL_SOCKET, SO_RCVTIMEO, (const char *)&wait, sizeof(wait));
		sockaddr_in a = {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
		a.sin_port = ::htons(inPort);
		mConnected = ::connect(mSocket, (sockaddr *)&a, sizeof(a)) == 0;
	}
	~RawClient()
	{
		::closesocket(mSocket);
		::WSACleanup();
	}
	void Send(const TBytes &inBytes) { ::send(mSocket, (const char *)inBytes.data(), (int)inBytes.size(), 0); }
	// Loops because TCP may deliver a reply in several pieces. It stops on close, error or timeout
	// and shrinks the result to what arrived, so a missing reply shows as a shorter vector in the
	// comparison.
	TBytes Recv(u32 inCount)
	{
		TBytes out(inCount);
		u32 got = 0;
		while (got < inCount) {
			int n = ::recv(mSocket, (char *)out.data() + got, (int)(inCount - got), 0);
			if (n <= 0) break;
			got += (u32)n;
		}
		out.resize(got);
		return out;
	}
	// An orderly close makes recv return 0; data, an error or the timeout give another result and
	// so false.
	bool ClosedByPeer()
	{
		char c;
		return ::recv(mSocket, &c, 1, 0) == 0;
	}
	bool mConnected = false;

private:
	SOCKET mSocket;
};

// The client handshake every loopback test sends; PeerCheckHandshake accepts it as it stands and
// rejects it cut by one byte.
const TBytes kHandshake = {'T', 'R', 'T', 'P', 'C', 'R', 'V', 'N', 0, 1, 0, 2};

// A 20-byte frame header: a zero byte, the reply flag, the type as a big-endian u16, then ID,
// error and size as big-endian u32, with the size written twice. Header(0, 107, 1, 0, 19) gives 0
// 0 0 107, 0 0 0 1, 0 0 0 0, 0 0 0 19, 0 0 0 19.
TBytes Header(u8 inIsReply, u16 inType, u32 inID, u32 inError, u32 inSize)
{
	TBytes h = {0, inIsReply, (u8)(inType >> 8), (u8)inType};
	for (u32 v : {inID, inError, inSize, inSize})
		for (int shift = 24; shift >= 0; shift -= 8) h.push_back((u8)(v >> shift));
	return h;
}

}

TEST(PeerWire, ValuesInWireForm)
{
	// PeerInteger uses two bytes up to 65535 and four bytes beyond it, big-endian: 151 is 00 97,
	// 65536 is 00 01 00 00.
	EXPECT_EQ((TBytes{0x00, 0x97}), PeerInteger(151));
	EXPECT_EQ((TBytes{0x00, 0x00}), PeerInteger(0));
	EXPECT_EQ((TBytes{0xFF, 0xFF}), PeerInteger(65535));
	EXPECT_EQ((TBytes{0x00, 0x01, 0x00, 0x00}), PeerInteger(65536));
	// PeerInverted complements every byte: 'a' 0x61 becomes 0x9E, and an interior zero becomes
	// 0xFF, so the std::string is built with an explicit length to keep that zero.
	EXPECT_EQ((TBytes{0x9E, 0x9D, 0xFF}), PeerInverted(std::string("ab\0", 3)));
	// PeerLittleEndianCode reverses the four characters of a code.
	EXPECT_EQ(Str(" LRU"), PeerLittleEndianCode("URL "));
	EXPECT_EQ(Str("GEPJ"), PeerLittleEndianCode("JPEG"));

	// Integer fields of 1, 2 and 4 bytes decode, while 0 and 3 bytes fail; an 8-byte field whose
	// first four bytes are 0xFF reads as 0xFFFFFFFF.
	struct { TBytes field; bool ok; u32 value; } rows[] = {
		{{}, false, 0},
		{{7}, true, 7},
		{{1, 0x2C}, true, 300},
		{{1, 2, 3}, false, 0},
		{{0, 1, 0, 0}, true, 65536},
		{{0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9}, true, 0xFFFFFFFF},
	};
	for (const auto &row : rows) {
		// Starts from a non-zero value to show that a failed read writes 0 rather than leaving the
		// output alone.
		u32 v = 1234;
		EXPECT_EQ(row.ok, PeerReadInteger(row.field, v)) << row.field.size();
		EXPECT_EQ(row.value, v) << row.field.size();
	}
}

TEST(PeerWire, LoginRequests)
{
	// 105 "ab" and 106 "c" inverted, 160 = 151.
	const TBytes full = {0, 3, 0, 105, 0, 2, 0x9E, 0x9D, 0, 106, 0, 1, 0x9C, 0, 160, 0, 2, 0, 151};
	SPeerLogin l = PeerDecodeLogin(full);
	EXPECT_EQ("", l.problem);
	EXPECT_TRUE(l.hasLogin && l.hasPassword && l.hasVersion);
	EXPECT_EQ("ab", l.login);
	EXPECT_EQ("c", l.password);
	EXPECT_EQ((std::vector<u16>{105, 106, 160}), l.ids);

	// hasLogin and hasPassword follow whether the field was present, not whether it was valid: an
	// empty 105 sets hasLogin yet is a problem, while a list that leaves the texts out is well
	// formed.
	struct { TBytes list; bool hasLogin, hasPassword; bool wellFormed; } rows[] = {
		{{0, 1, 0, 160, 0, 2, 0, 151}, false, false, true},	// empty texts left out
		{{0, 2, 0, 106, 0, 1, 0x9C, 0, 160, 0, 2, 0, 151}, false, true, true},
		{{0, 1, 0, 160, 0, 2, 0, 150}, false, false, false},	// another version
		{{0, 1, 0, 160, 0, 4, 0, 0, 0, 151}, false, false, true},	// a 4-byte integer is the same number
		{{0, 0}, false, false, false},	// no version
		{{0, 2, 0, 105, 0, 0, 0, 160, 0, 2, 0, 151}, true, false, false},	// an empty text sent
		{{0, 2, 0, 160, 0, 2, 0, 151}, false, false, false},	// count past the fields
		{{0, 1, 0, 160, 0, 2, 0, 151, 0}, false, false, false},	// a byte left over
	};
	for (const auto &row : rows) {
		SPeerLogin r = PeerDecodeLogin(row.list);
		EXPECT_EQ(row.hasLogin, r.hasLogin) << r.problem;
		EXPECT_EQ(row.hasPassword, r.hasPassword) << r.problem;
		EXPECT_EQ(row.wellFormed, r.problem.empty()) << r.problem;
	}
}

TEST(PeerWire, OwnUserInformation)
{
	// With isAgreed the 113 options field is required, and without it 113 is not expected. A 215
	// response is accepted with options 4 and is a problem with options 0. Field 102 is read even
	// from malformed rows, so every row expects the name "x".
	struct { TBytes list; bool isAgreed; bool wellFormed; u32 options; std::string response; } rows[] = {
		{{0, 3, 0, 102, 0, 1, 'x', 0, 104, 0, 2, 0, 128, 0, 113, 0, 2, 0, 3}, true, true, 3, ""},
		{{0, 4, 0, 102, 0, 1, 'x', 0, 104, 0, 2, 0, 128, 0, 113, 0, 2, 0, 4, 0, 215, 0, 2, 'b', 'y'}, true, true, 4,
			"by"},
		{{0, 4, 0, 102, 0, 1, 'x', 0, 104, 0, 2, 0, 128, 0, 113, 0, 2, 0, 0, 0, 215, 0, 2, 'b', 'y'}, true, false, 0,
			"by"},	// 215 without the automatic response
		{{0, 2, 0, 102, 0, 1, 'x', 0, 104, 0, 2, 0, 128}, true, false, 0, ""},	// 113 missing
		{{0, 2, 0, 102, 0, 1, 'x', 0, 104, 0, 2, 0, 128}, false, true, 0, ""},	// 304 has no 113
		{{0, 1, 0, 102, 0, 1, 'x'}, false, false, 0, ""},	// icon missing
	};
	for (const auto &row : rows) {
		SPeerUserInfo u = PeerDecodeUserInfo(row.list, row.isAgreed);
		EXPECT_EQ(row.wellFormed, u.problem.empty()) << u.problem;
		EXPECT_EQ("x", u.name);
		// The icon is 0 whenever the decoder reports no icon field.
		EXPECT_EQ(u.hasIcon ? 128u : 0u, u.icon);
		EXPECT_EQ(row.options, u.options);
		EXPECT_EQ(row.response, u.autoResponse);
	}
}

TEST(PeerWire, RepliesAndServerRequests)
{
	SPeerLoginReply reply;
	reply.bannerID = 7;
	reply.serverName = "Srv";
	// By default the list holds 160 with version 151, 161 with the banner ID and 162 with the
	// server name, each after a 4-byte field head.
	EXPECT_EQ((TBytes{0, 3, 0, 160, 0, 2, 0, 151, 0, 161, 0, 2, 0, 7, 0, 162, 0, 3, 'S', 'r', 'v'}),
		PeerLoginReplyList(reply));
	reply = SPeerLoginReply();
	// A version of -1 drops field 160; with no server name and the default banner only the 100
	// error text is left.
	reply.version = -1;
	reply.hasServerName = false;
	reply.hasErrorText = true;
	reply.errorText = "no";
	EXPECT_EQ((TBytes{0, 1, 0, 100, 0, 2, 'n', 'o'}), PeerLoginReplyList(reply));

	SPeerAgreement a;
	a.text = "Hi";
	a.noAgreement = 1;
	a.imageType = PeerLittleEndianCode("URL ");
	a.hasImageAddress = true;
	a.imageAddress = "u";
	// Fields come out as 101 text, 154 the no-agreement value, 152 the image type as given and 153
	// the address; there is no 151 because the image is empty.
	EXPECT_EQ((TBytes{0, 4, 0, 101, 0, 2, 'H', 'i', 0, 154, 0, 2, 0, 1, 0, 152, 0, 4, ' ', 'L', 'R', 'U', 0, 153, 0, 1,
				  'u'}),
		PeerAgreementList(a));
	a = SPeerAgreement();
	a.hasText = false;
	a.imageType = PeerInteger(5);
	a.image = {'B', 'M'};
	// With hasText false and an image set, only 152 and 151 are written.
	EXPECT_EQ((TBytes{0, 2, 0, 152, 0, 2, 0, 5, 0, 151, 0, 2, 'B', 'M'}), PeerAgreementList(a));

	SPeerUser u;
	u.id = 0x0102;
	u.icon = -2;
	u.flags = 3;
	u.name = "Al";
	// A user record is id, icon, flags and name size as big-endian u16 values, then the name: icon
	// -2 becomes FF FE.
	EXPECT_EQ((TBytes{1, 2, 0xFF, 0xFE, 0, 3, 0, 2, 'A', 'l'}), PeerUserRecord(u));
	u.nameSize = 300;	// the record claims more name than it holds
	// nameSize overrides the written length without changing the name bytes, so 300 shows as 01 2C
	// before two name bytes.
	EXPECT_EQ((TBytes{1, 2, 0xFF, 0xFE, 0, 3, 0x01, 0x2C, 'A', 'l'}), PeerUserRecord(u));
	EXPECT_EQ((TBytes{0, 0}), PeerUserListList({}));

	EXPECT_EQ("", PeerCheckHandshake(kHandshake));
	EXPECT_NE("", PeerCheckHandshake(Str("TRTPXXXX\0\1\0\2")));
	EXPECT_NE("", PeerCheckHandshake(TBytes(kHandshake.begin(), kHandshake.end() - 1)));
	// The same handshake is refused when a second argument of 3 is given.
	EXPECT_NE("", PeerCheckHandshake(kHandshake, 3));
}

TEST(SessionPeer, LoginAgreementAndUsersOverLoopback)
{
	// The steps are queued before any client connects; the peer then works through them in this
	// order for the one connection.
	CSessionPeer peer;
	peer.AcceptHandshake();
	peer.ExpectLogin();
	SPeerAgreement agreement;
	agreement.text = "Be nice";
	// The client below sees the agreement first and the login reply second, in the order the steps
	// were queued.
	peer.SendAgreement(agreement);	// before the login reply
	SPeerLoginReply reply;
	reply.serverName = "S";
	peer.ReplyLogin(reply);
	peer.ExpectAgreed();
	peer.ReplyAgreed();
	peer.ExpectUserList();
	SPeerUser u;
	u.id = 5;
	u.name = "Bo";
	peer.ReplyUserList({u});
	// SendBurst sends its requests back to back: 354 with an 8-byte 110 field, then 999 with an
	// empty list.
	peer.SendBurst({{354, CPeerFields().Add(110, TBytes(8, 0xFF)).Bytes()}, {999, CPeerFields().Bytes()}});
	peer.SendDisconnectAndClose("bye");

	RawClient client(peer.Port());
	ASSERT_TRUE(client.mConnected);
	client.Send(kHandshake);
	// The handshake answer is four letters and a u32 error code, 0 here.
	EXPECT_EQ(Str("TRTP\0\0\0\0"), client.Recv(8));
	// Login "a" and password "b" are sent inverted as 0x9E and 0x9D, with version 151 in field
	// 160.
	const TBytes login = {0, 3, 0, 105, 0, 1, 0x9E, 0, 106, 0, 1, 0x9D, 0, 160, 0, 2, 0, 151};
	client.Send(Cat({Header(0, 107, 1, 0, (u32)login.size()), login}));
	// The peer numbers its own requests 1, 2, 3 and 4 in sending order, apart from the client's
	// IDs, while a reply carries the client's ID. Size 13 is the 2-byte count, a 4-byte field head
	// and 7 text bytes.
	EXPECT_EQ(Cat({Header(0, 109, 1, 0, 13), {0, 1, 0, 101, 0, 7}, Str("Be nice")}), client.Recv(20 + 13));
	// The reply to login ID 1 holds 160 with version 151 and 162 with "S": 2 + 6 + 5 = 13 bytes.
	EXPECT_EQ(Cat({Header(1, 107, 1, 0, 13), {0, 2, 0, 160, 0, 2, 0, 151, 0, 162, 0, 1, 'S'}}), client.Recv(20 + 13));
	const TBytes info = {0, 3, 0, 102, 0, 1, 'x', 0, 104, 0, 2, 0, 1, 0, 113, 0, 2, 0, 0};
	client.Send(Cat({Header(0, 121, 2, 0, (u32)info.size()), info}));
	EXPECT_EQ(Cat({Header(1, 121, 2, 0, 2), {0, 0}}), client.Recv(22));
	client.Send(Cat({Header(0, 300, 3, 0, 2), {0, 0}}));
	// One field 0x012C (300) of 10 bytes holding user 5, icon 0, flags 0 and the name "Bo": 2 + 4
	// + 10 = 16.
	EXPECT_EQ(Cat({Header(1, 300, 3, 0, 16), {0, 1, 0x01, 0x2C, 0, 10, 0, 5, 0, 0, 0, 0, 0, 2, 'B', 'o'}}),
		client.Recv(36));
	// 34 is the 20-byte header plus 2 + 4 + 8 for the 354, and 22 is the header plus the empty
	// list of the 999.
	EXPECT_EQ(Cat({Header(0, 354, 2, 0, 14), {0, 1, 0, 110, 0, 8}, TBytes(8, 0xFF), Header(0, 999, 3, 0, 2), {0, 0}}),
		client.Recv(34 + 22));
	EXPECT_EQ(Cat({Header(0, 111, 4, 0, 9), {0, 1, 0, 101, 0, 3, 'b', 'y', 'e'}}), client.Recv(29));
	// After the 111 the peer closes the connection, which recv reports as 0 bytes.
	EXPECT_TRUE(client.ClosedByPeer());

	// Waits up to 200 × 20 ms = 4 s for the peer to count 17 steps, since it runs alongside the
	// test.
	for (int i = 0; i < 200 && peer.StepsDone() < 17; i++) ::Sleep(20);
	EXPECT_FALSE(peer.Failed());
	SPeerLogin l = peer.Login();
	EXPECT_EQ("a", l.login);
	EXPECT_EQ("b", l.password);
	EXPECT_EQ("", l.problem);
	EXPECT_EQ("", peer.Agreed().problem);
	EXPECT_EQ("x", peer.Agreed().name);
}

TEST(SessionPeer, HandshakeAnswersAndWrongRequests)
{
	// Each row gets one peer and one client; steps is how many steps the peer must count before
	// Failed is read.
	struct { int kind; TBytes sent; TBytes answer; bool fails; u32 steps; } rows[] = {
		{0, kHandshake, Str("TRTP\0\0\0\1"), false, 2},
		{1, kHandshake, Str("HTTP\0\0\0\0"), false, 2},
		{2, Str("TRTPXXXX\0\1\0\2"), {}, true, 3},	// another protocol: no answer
		{3, kHandshake, Str("TRTP\0\0\0\0"), true, 6},	// 300 where the login was expected
		{4, kHandshake, Str("TRTP\0\0\0\0"), true, 6},	// a size no peer allocates
	};
	for (const auto &row : rows) {
		CSessionPeer peer;
		// Kind 0 refuses with code 1 and kind 1 answers with other letters; both are expected to
		// leave the peer not failed.
		if (row.kind == 0) peer.RefuseHandshake(1);
		if (row.kind == 1) peer.ReplyWrongMagic();
		if (row.kind >= 2) peer.AcceptHandshake();
		if (row.kind >= 3) peer.ExpectLogin();
		RawClient client(peer.Port());
		client.Send(row.sent);
		// Kind 3 sends a 300 request where the 107 login is expected; kind 4 sends only a 107
		// header claiming 0xFFFFFFFF body bytes.
		if (row.kind == 3) client.Send(Cat({Header(0, 300, 1, 0, 2), {0, 0}}));
		if (row.kind == 4) client.Send(Header(0, 107, 1, 0, 0xFFFFFFFF));
		// In kind 2 the peer sends nothing back, so no 8 bytes are read.
		if (!row.answer.empty()) {
			EXPECT_EQ(row.answer, client.Recv(8)) << row.kind;
		}
		for (int i = 0; i < 200 && peer.StepsDone() < row.steps; i++) ::Sleep(20);
		EXPECT_EQ(row.fails, peer.Failed()) << row.kind;
	}
}

TEST(SessionPeer, ServerRequestsOnTheWire)
{
	CSessionPeer peer;
	peer.AcceptHandshake();
	// Each SendUserAccess becomes a 354 request with the bytes as its 110 field, whatever their
	// length.
	peer.SendUserAccess({0x80, 0, 1});
	peer.SendUserAccess(TBytes(10, 0x0F));
	peer.SendDisconnectMessage(false);
	// This overload writes the type as given, "URL " unreversed, in 152 and the address in 153: 2
	// + 8 + 22 = 32 bytes.
	peer.SendServerBanner("URL ", "http://127.0.0.1/b");
	SPeerAgreement a;
	a.hasText = false;
	// An unknown code is passed through unchanged as the 152 field.
	a.imageType = Str("XXXX");	// a code no client knows
	peer.SendAgreement(a);

	RawClient client(peer.Port());
	client.Send(kHandshake);
	EXPECT_EQ(Str("TRTP\0\0\0\0"), client.Recv(8));
	// The peer numbers its five requests 1 to 5 in sending order.
	const TBytes expected[] = {
		Cat({Header(0, 354, 1, 0, 9), {0, 1, 0, 110, 0, 3, 0x80, 0, 1}}),
		Cat({Header(0, 354, 2, 0, 16), {0, 1, 0, 110, 0, 10}, TBytes(10, 0x0F)}),
		Cat({Header(0, 111, 3, 0, 2), {0, 0}}),
		Cat({Header(0, 122, 4, 0, 32), {0, 2, 0, 152, 0, 4}, Str("URL "), {0, 153, 0, 18}, Str("http://127.0.0.1/b")}),
		Cat({Header(0, 109, 5, 0, 10), {0, 1, 0, 152, 0, 4}, Str("XXXX")}),
	};
	for (const TBytes &e : expected) EXPECT_EQ(e, client.Recv((u32)e.size()));
	EXPECT_FALSE(peer.Failed());
}

// The server banner's steps: 122 with its fields left out or cut as told, and the 212 it must get without fields.
TEST(SessionPeer, ServerBannerSteps)
{
	struct { const char *name; TBytes request; bool fails; } rows[] = {
		{"no list", Header(0, 212, 1, 0, 0), false},
		{"a list of none", Cat({Header(0, 212, 1, 0, 2), {0, 0}}), false},
		{"a field", Cat({Header(0, 212, 1, 0, 8), {0, 1, 0, 107, 0, 2, 0, 1}}), true},
		{"a broken list", Cat({Header(0, 212, 1, 0, 3), {0, 1, 0}}), true},
		{"another type", Cat({Header(0, 202, 1, 0, 2), {0, 0}}), true},
	};
	for (const auto &row : rows) {
		CSessionPeer peer;
		peer.AcceptHandshake();
		SPeerServerBanner noType;
		noType.hasType = false;
		noType.hasAddress = true;
		noType.address = "x";
		// A banner with hasType false sends only the 153 address, and the three-byte type below is
		// sent as three bytes, not padded to four.
		peer.SendServerBanner(noType);
		SPeerServerBanner shortType;
		shortType.type = Str("BMP");
		peer.SendServerBanner(shortType);
		peer.ExpectBannerRequest();
		RawClient client(peer.Port());
		client.Send(kHandshake);
		EXPECT_EQ(Str("TRTP\0\0\0\0"), client.Recv(8)) << row.name;
		EXPECT_EQ(Cat({Header(0, 122, 1, 0, 7), {0, 1, 0, 153, 0, 1, 'x'}}), client.Recv(27)) << row.name;
		EXPECT_EQ(Cat({Header(0, 122, 2, 0, 9), {0, 1, 0, 152, 0, 3, 'B', 'M', 'P'}}), client.Recv(29)) << row.name;
		client.Send(row.request);
		// Waits up to 500 × 20 ms for 8 steps, stopping early once the peer has failed.
		for (int i = 0; i < 500 && peer.StepsDone() < 8 && !peer.Failed(); i++) ::Sleep(20);
		// Only a 212 with no body or an empty list passes; a field in it, a cut list or another
		// request type fails the peer.
		EXPECT_EQ(row.fails, peer.Failed()) << row.name;
	}
}

namespace {

// A field 200 record written out byte by byte: type, creator, size, reserved, script, name size, name.
TBytes Record(const TBytes &inType, const TBytes &inCreator, u32 inSize, u16 inNameSize, const std::string &inName)
{
	TBytes out = inType;
	out.insert(out.end(), inCreator.begin(), inCreator.end());
	for (int shift = 24; shift >= 0; shift -= 8) out.push_back((u8)(inSize >> shift));
	// The six zero bytes make a record 20 bytes plus the name: 22 bytes for "ab".
	out.insert(out.end(), {0, 0, 0, 0, 0, 0, (u8)(inNameSize >> 8), (u8)inNameSize});
	out.insert(out.end(), inName.begin(), inName.end());
	return out;
}

// Builds an SPeerFileRecord from the four values, other fields at their defaults.
SPeerFileRecord File(const std::string &inType, const std::string &inCreator, u32 inSize, const std::string &inName)
{
	SPeerFileRecord r;
	r.type = inType;
	r.creator = inCreator;
	r.size = inSize;
	r.name = inName;
	return r;
}

}

TEST(PeerFiles, RecordsInWireForm)
{
	const TBytes zero4 = {0, 0, 0, 0};
	const std::string n255(255, 'n'), n300(300, 'm');
	SPeerFileRecord lying = File("TEXT", "ttxt", 5, "abc");
	lying.nameSize = 300;
	SPeerFileRecord cut = File("TEXT", "ttxt", 5, "abc");
	// fieldSize cuts or pads the record to exactly that many bytes: 19 keeps the 18 bytes before
	// the name size plus its high byte, and 24 pads the 22-byte "ab" record with two zeros.
	cut.fieldSize = 19;
	SPeerFileRecord padded = File("TEXT", "ttxt", 5, "ab");
	padded.fieldSize = 24;
	// Type and creator are cut or zero-padded to four bytes; names are written whole, even past
	// 255 bytes, and nameSize may claim a length the name does not have.
	struct { SPeerFileRecord record; TBytes bytes; } rows[] = {
		{File("TEXT", "ttxt", 0x01020304, "ab"), Record(Str("TEXT"), Str("ttxt"), 0x01020304, 2, "ab")},
		{PeerFolder("Upload", 3), Record(Str("fldr"), zero4, 3, 6, "Upload")},
		{PeerFolder("DROP BOX", 0), Record(Str("fldr"), zero4, 0, 8, "DROP BOX")},
		{File("fldr", "MACS", 9, "drop-box"), Record(Str("fldr"), Str("MACS"), 9, 8, "drop-box")},
		{File("alis", "MACS", 0, "Link"), Record(Str("alis"), Str("MACS"), 0, 4, "Link")},
		{File("CRft", "CRVC", 4096, "x.cpf"), Record(Str("CRft"), Str("CRVC"), 4096, 5, "x.cpf")},
		{File("MP3 ", "", 1, "s"), Record(Str("MP3 "), zero4, 1, 1, "s")},	// a missing creator is four zero bytes
		{File("ZIP", "toolong", 1, "z"), Record(Str("ZIP\0"), Str("tool"), 1, 1, "z")},
		{File("TEXT", "ttxt", 0, ""), Record(Str("TEXT"), Str("ttxt"), 0, 0, "")},
		{File("TEXT", "ttxt", 0, n255), Record(Str("TEXT"), Str("ttxt"), 0, 255, n255)},
		{File("TEXT", "ttxt", 0, n300), Record(Str("TEXT"), Str("ttxt"), 0, 300, n300)},
		{lying, Record(Str("TEXT"), Str("ttxt"), 5, 300, "abc")},
		{cut, TBytes({'T', 'E', 'X', 'T', 't', 't', 'x', 't', 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0})},
		{padded, Cat({Record(Str("TEXT"), Str("ttxt"), 5, 2, "ab"), {0, 0}})},
	};
	for (const auto &row : rows) EXPECT_EQ(row.bytes, PeerFileRecord(row.record)) << row.record.name.size();
	const char *iconTypes[] = {"SIT!", "SIT5", "SITD", "DEXE", "APPL", "JPEG", "8BPS", "PICT", "GIFf", "TEXT", "CRtb",
		"CRbm", "CRss", "ttro", "fldr", "CRft", "Seg1", "Seg2", "Seg3", "SegN", "MP3 ", "Mp3 ", "RAE ", "mp3!", "SwaT",
		"MPG ", "AVI ", "MooV", "ZIP ", "rohd", "dImg", "alis", "????"};
	for (const char *type : iconTypes) {
		TBytes r = PeerFileRecord(File(type, "CRVC", 1, "n"));
		EXPECT_EQ(TBytes(type, type + 4), TBytes(r.begin(), r.begin() + 4)) << type;
	}

	// PeerFileListList wraps each record in field 200 with its length: 20 + 2 = 22 and 20 + 1 =
	// 21.
	EXPECT_EQ(Cat({{0, 2, 0, 200, 0, 22}, Record(Str("TEXT"), Str("ttxt"), 1, 2, "ab"), {0, 200, 0, 21},
				  Record(Str("fldr"), zero4, 2, 1, "f")}),
		PeerFileListList({File("TEXT", "ttxt", 1, "ab"), PeerFolder("f", 2)}));
	EXPECT_EQ((TBytes{0, 0}), PeerFileListList({}));
	// Fits checks the list's u16 count and each field's u16 size: a record of 20 + 65515 = 65535
	// bytes fits, and one byte more does not.
	EXPECT_TRUE(PeerFileListFits(std::vector<SPeerFileRecord>(65535)));
	EXPECT_FALSE(PeerFileListFits(std::vector<SPeerFileRecord>(65536)));	// past the list's u16 count
	EXPECT_TRUE(PeerFileListFits({File("TEXT", "ttxt", 0, std::string(65515, 'a'))}));
	EXPECT_FALSE(PeerFileListFits({File("TEXT", "ttxt", 0, std::string(65516, 'a'))}));	// past a field's u16 size
}

TEST(PeerFiles, PathData)
{
	// Each level is a zero u16, a one-byte length and the bytes; a level longer than 255 bytes is
	// cut to 255.
	EXPECT_EQ((TBytes{0, 2, 0, 0, 1, 'a', 0, 0, 2, 'b', 'c'}), PeerPathData({"a", "bc"}));
	EXPECT_EQ((TBytes{0, 0}), PeerPathData({}));
	EXPECT_EQ(Cat({{0, 1, 0, 0, 255}, TBytes(255, 'x')}), PeerPathData({std::string(300, 'x')}));
	// PeerPathText puts "/" before each level, and no levels give "/".
	EXPECT_EQ("/a/bc", PeerPathText({"a", "bc"}));
	EXPECT_EQ("/", PeerPathText({}));

	typedef std::vector<std::string> TLevels;
	struct { TBytes data; bool ok; TLevels levels; } rows[] = {
		{{0, 1, 0, 0, 3, 'D', 'o', 'c'}, true, {"Doc"}},
		{{0, 2, 0, 0, 1, 'a', 0, 0, 0}, true, {"a", ""}},	// an empty level is well formed data
		{{0, 0}, true, {}},
		{{}, false, {}},
		{{0}, false, {}},
		{{0, 2, 0, 0, 1, 'a'}, false, {}},	// count past the levels
		{{0, 1, 0, 0, 4, 'a', 'b'}, false, {}},	// length past the data
		{{0, 1, 0, 0, 1, 'a', 'b'}, false, {}},	// a byte left over
		{{0, 1, 0, 1, 1, 'a'}, false, {}},	// a level word the client never sends
		{{0, 1, 0, 0}, false, {}},	// a level cut inside its head
	};
	for (const auto &row : rows) {
		// Starts with a stale entry: on success it is replaced by the levels, and on failure the
		// output is left empty.
		TLevels levels = {"stale"};
		EXPECT_EQ(row.ok, PeerDecodePath(row.data, levels)) << row.data.size();
		EXPECT_EQ(row.levels, levels) << row.data.size();	// nothing of a malformed path is kept
	}
}

TEST(PeerFiles, ListRequests)
{
	const TBytes docs = {0, 1, 0, 0, 4, 'D', 'o', 'c', 's'};
	// Problems are collected as "field N ...; " texts in order; hasPath is set by any 202 field,
	// even an empty or malformed one.
	struct { TBytes list; bool hasPath; std::vector<std::string> path; std::string problem; } rows[] = {
		{{0, 0}, false, {}, ""},
		{Cat({{0, 1, 0, 202, 0, 9}, docs}), true, {"Docs"}, ""},
		{{0, 1, 0, 202, 0, 0}, true, {}, "field 202 is empty; "},
		{{0, 1, 0, 202, 0, 2, 0, 0}, true, {}, "field 202 names no level (the root is left out); "},
		{{0, 1, 0, 202, 0, 4, 0, 1, 0, 0}, true, {}, "field 202 is malformed path data; "},
		{{0, 1, 0, 202, 0, 5, 0, 1, 0, 0, 0}, true, {""}, "field 202 has an empty level; "},
		{Cat({{0, 2, 0, 202, 0, 9}, docs, {0, 202, 0, 9}, docs}), true, {"Docs"}, "field 202 is repeated; "},
		{{0, 1, 0, 201, 0, 1, 'x'}, false, {}, "field 201 is not expected; "},
		{{0, 1, 0, 202}, false, {}, "the field list is malformed; "},
	};
	for (const auto &row : rows) {
		SPeerListRequest r = PeerDecodeListRequest(row.list);
		EXPECT_EQ(row.problem, r.problem);
		EXPECT_EQ(row.hasPath, r.hasPath) << row.problem;
		EXPECT_EQ(row.path, r.path) << row.problem;
	}
	// ids keeps repeats, so the doubled 202 shows twice.
	EXPECT_EQ((std::vector<u16>{202, 202}), PeerDecodeListRequest(rows[6].list).ids);
}

TEST(PeerFiles, FileRequestsByTheirTable)
{
	// Prebuilt fields: 201 name "ab", 202 folder "F", 212 destination "D", 211 new name "n" and
	// 210 comment "c".
	const TBytes name = {0, 201, 0, 2, 'a', 'b'}, folder = {0, 202, 0, 6, 0, 1, 0, 0, 1, 'F'},
				 destination = {0, 212, 0, 6, 0, 1, 0, 0, 1, 'D'}, newName = {0, 211, 0, 1, 'n'},
				 comment = {0, 210, 0, 1, 'c'};
	// Builds a field list with a zero high count byte and the number of fields as the low byte.
	auto list = [](std::initializer_list<TBytes> inFields) {
		return Cat({{0, (u8)inFields.size()}, Cat(inFields)});
	};
	// Each type has its own table: 201 is required by all, 202 is optional, 211 and 210 are
	// accepted by 207 only, and 212 by 208 and 209 but not 206. A missing 202 or 212 stands for
	// the root. Problems come in list order, and a malformed list still reports the missing 201.
	struct { u16 type; TBytes list; std::string problem; } rows[] = {
		{204, list({name, folder}), ""},
		{204, list({name}), ""},	// an item of the root
		{205, list({name, folder}), ""},
		{206, list({name}), ""},
		{207, list({name, folder, newName}), ""},
		{207, list({name, comment}), ""},
		{207, list({name, folder, newName, comment}), ""},
		{208, list({name, folder, destination}), ""},
		{208, list({name, destination}), ""},	// from the root
		{208, list({name, folder}), ""},	// into the root
		{209, list({name, folder, destination}), ""},
		{204, list({folder}), "field 201 is missing; "},
		{205, list({{0, 201, 0, 0}, folder}), "field 201 is empty; "},
		{206, list({name, {0, 202, 0, 2, 0, 0}}), "field 202 names no level (the root is left out); "},
		{204, list({name, newName}), "field 211 is not expected; "},
		{206, list({name, destination}), "field 212 is not expected; "},
		{208, list({name, newName, destination}), "field 211 is not expected; "},
		{207, list({name, {0, 211, 0, 0}}), "field 211 is empty; "},
		{207, list({name, {0, 210, 0, 0}}), "field 210 is empty; "},
		{209, list({name, {0, 212, 0, 3, 0, 1, 0}}), "field 212 is malformed path data; "},
		{204, list({name, name}), "field 201 is repeated; "},
		{205, Cat({{0, 1, 0, 201, 1, 0}, TBytes(256, 'x')}), "field 201 is longer than 255 bytes; "},
		{200, list({name}), "200 is no file request; "},
		{204, {0, 1}, "the field list is malformed; field 201 is missing; "},
	};
	for (const auto &row : rows) {
		// type is echoed even for 200, which is no file request.
		SPeerFileRequest r = PeerDecodeFileRequest(row.type, row.list);
		EXPECT_EQ(row.problem, r.problem) << row.type;
		EXPECT_EQ(row.type, r.type);
	}

	SPeerFileRequest r = PeerDecodeFileRequest(207, list({name, folder, newName, comment}));
	EXPECT_EQ("ab", r.name);
	EXPECT_TRUE(r.hasPath && r.hasNewName && r.hasComment && !r.hasDestination);
	EXPECT_EQ(std::vector<std::string>{"F"}, r.path);
	EXPECT_EQ("n", r.newName);
	EXPECT_EQ("c", r.comment);
	// ids follow the order of the list, not the order of the table.
	EXPECT_EQ((std::vector<u16>{201, 202, 211, 210}), r.ids);
	r = PeerDecodeFileRequest(209, list({name, destination}));
	EXPECT_TRUE(!r.hasPath && r.hasDestination);
	EXPECT_EQ(std::vector<std::string>{"D"}, r.destination);
}

TEST(PeerFiles, InformationReplies)
{
	// PeerStamp writes a u16, a u16 and a u32, big-endian: 2024 is 07 E8, 500 is 01 F4, 86400 is
	// 00 01 51 80.
	EXPECT_EQ((TBytes{0x07, 0xE8, 0x01, 0xF4, 0x00, 0x01, 0x51, 0x80}), PeerStamp(2024, 500, 86400));

	// Defaults fill 205 "Text File", 206 "ttxt" and 213 "TEXT"; 70000 takes the four-byte integer
	// 00 01 11 70.
	SPeerFileInfo full;
	full.name = "a.txt";
	full.comment = "hi";
	full.size = PeerInteger(70000);
	full.created = PeerStamp(2024, 0, 60);
	full.modified = PeerStamp(2025, 1, 0);
	EXPECT_EQ(Cat({{0, 8, 0, 201, 0, 5}, Str("a.txt"), {0, 205, 0, 9}, Str("Text File"), {0, 206, 0, 4}, Str("ttxt"),
				  {0, 207, 0, 4, 0, 1, 0x11, 0x70}, {0, 208, 0, 8, 0x07, 0xE8, 0, 0, 0, 0, 0, 60},
				  {0, 209, 0, 8, 0x07, 0xE9, 0, 1, 0, 0, 0, 0}, {0, 210, 0, 2}, Str("hi"), {0, 213, 0, 4}, Str("TEXT")}),
		PeerFileInfoList(full));

	// An empty creator text drops 206, unset stamps drop 208 and 209, and the size goes out as
	// exactly the bytes given.
	SPeerFileInfo folder;
	folder.name = "Up";
	folder.typeText = "Folder";
	folder.creatorText = "";
	folder.typeCode = "fldr";
	folder.size = {7};	// one byte
	folder.hasComment = false;
	EXPECT_EQ(Cat({{0, 4, 0, 201, 0, 2}, Str("Up"), {0, 205, 0, 6}, Str("Folder"), {0, 207, 0, 1, 7}, {0, 213, 0, 4},
				  Str("fldr")}),
		PeerFileInfoList(folder));

	SPeerFileInfo bare;
	bare.hasName = false;
	bare.typeText = bare.creatorText = bare.typeCode = "";
	EXPECT_EQ((TBytes{0, 1, 0, 210, 0, 0}), PeerFileInfoList(bare));	// an empty comment sent as such
}

TEST(SessionPeer, FileListingAndRequestsOverLoopback)
{
	CSessionPeer peer;
	peer.AcceptHandshake();
	// Two list steps, then three file steps; the last expects 208 but the client sends 209.
	peer.ExpectFileList();
	peer.ReplyFileList({PeerFolder("Uploads", 2), File("CRft", "CRVC", 10, "x.cpf")});
	peer.ExpectFileList();
	// ReplyError puts 1 in the header's error word and the text in field 100: 2 + 4 + 30 = 36
	// bytes.
	peer.ReplyError(1, "The folder could not be found.");
	peer.ExpectFileRequest(206);
	SPeerFileInfo info;
	info.name = "x";
	info.size = {0, 3};
	info.hasComment = false;
	info.typeText = "T";
	info.creatorText = "";
	peer.ReplyFileInfo(info);
	peer.ExpectFileRequest(204);
	peer.ReplyEmpty();
	peer.ExpectFileRequest(208);	// a 209 arrives: the peer fails and stops

	RawClient client(peer.Port());
	ASSERT_TRUE(client.mConnected);
	client.Send(kHandshake);
	EXPECT_EQ(Str("TRTP\0\0\0\0"), client.Recv(8));
	client.Send(Cat({Header(0, 200, 1, 0, 2), {0, 0}}));
	// Each field size is the record's 20 bytes plus the name: 27 for "Uploads", 25 for "x.cpf".
	TBytes listing = Cat({{0, 2, 0, 200, 0, 27}, Record(Str("fldr"), {0, 0, 0, 0}, 2, 7, "Uploads"), {0, 200, 0, 25},
		Record(Str("CRft"), Str("CRVC"), 10, 5, "x.cpf")});
	EXPECT_EQ(Cat({Header(1, 200, 1, 0, (u32)listing.size()), listing}), client.Recv(20 + (u32)listing.size()));
	const TBytes path = {0, 1, 0, 202, 0, 10, 0, 1, 0, 0, 5, 'G', 'h', 'o', 's', 't'};
	client.Send(Cat({Header(0, 200, 2, 0, (u32)path.size()), path}));
	EXPECT_EQ(Cat({Header(1, 200, 2, 1, 36), {0, 1, 0, 100, 0, 30}, Str("The folder could not be found.")}),
		client.Recv(20 + 36));
	const TBytes get = {0, 1, 0, 201, 0, 1, 'x'};
	client.Send(Cat({Header(0, 206, 3, 0, (u32)get.size()), get}));
	// 26 = 2 + 5 for 201 "x" + 5 for 205 "T" + 6 for 207 + 8 for the default 213 "TEXT"; the empty
	// creator text leaves out 206.
	EXPECT_EQ(Cat({Header(1, 206, 3, 0, 26), {0, 4, 0, 201, 0, 1, 'x', 0, 205, 0, 1, 'T', 0, 207, 0, 2, 0, 3, 0, 213, 0, 4},
				  Str("TEXT")}),
		client.Recv(20 + 26));
	const TBytes del = {0, 2, 0, 202, 0, 6, 0, 1, 0, 0, 1, 'F', 0, 201, 0, 1, 'x'};
	client.Send(Cat({Header(0, 204, 4, 0, (u32)del.size()), del}));
	EXPECT_EQ(Cat({Header(1, 204, 4, 0, 2), {0, 0}}), client.Recv(22));
	client.Send(Cat({Header(0, 209, 5, 0, (u32)get.size()), get}));

	// Waits up to 250 × 20 ms = 5 s for the failure the 209 causes.
	for (int i = 0; i < 250 && !peer.Failed(); i++) ::Sleep(20);
	EXPECT_TRUE(peer.Failed());
	// FileListRequests keeps every list request in order, and FileListRequest is the latest, the
	// "Ghost" one.
	std::vector<SPeerListRequest> lists = peer.FileListRequests();
	ASSERT_EQ(2u, lists.size());
	EXPECT_FALSE(lists[0].hasPath);
	EXPECT_EQ("", lists[0].problem);
	EXPECT_EQ(std::vector<std::string>{"Ghost"}, lists[1].path);
	EXPECT_EQ(std::vector<std::string>{"Ghost"}, peer.FileListRequest().path);
	// Only the 206 and the 204 are kept, and FileRequest is the latest of them.
	std::vector<SPeerFileRequest> files = peer.FileRequests();
	ASSERT_EQ(2u, files.size());
	EXPECT_EQ(206, files[0].type);
	EXPECT_EQ("x", files[0].name);
	EXPECT_EQ(204, peer.FileRequest().type);
	EXPECT_EQ((std::vector<u16>{202, 201}), peer.FileRequest().ids);
	EXPECT_EQ("", peer.FileRequest().problem);
}

TEST(SessionPeer, TenThousandRecordListing)
{
	const u32 kCount = 10000;
	std::vector<SPeerFileRecord> records;
	// Names run from 100000 so each is 11 bytes, each record 31 bytes and each field 35; the
	// one-byte field size written below needs records under 256 bytes.
	TBytes expected = {(u8)(kCount >> 8), (u8)kCount};
	for (u32 i = 0; i < kCount; i++) {
		std::string name = "item " + std::to_string(100000 + i);
		records.push_back(File("TEXT", "ttxt", i, name));
		TBytes r = Record(Str("TEXT"), Str("ttxt"), i, (u16)name.size(), name);
		expected.insert(expected.end(), {0, 200, 0, (u8)r.size()});
		expected.insert(expected.end(), r.begin(), r.end());
	}
	CSessionPeer peer;
	peer.AcceptHandshake();
	peer.ExpectFileList();
	peer.ReplyFileList(records);

	RawClient client(peer.Port());
	ASSERT_TRUE(client.mConnected);
	client.Send(kHandshake);
	EXPECT_EQ(Str("TRTP\0\0\0\0"), client.Recv(8));
	client.Send(Cat({Header(0, 200, 7, 0, 2), {0, 0}}));
	// 2 + 10000 × 35 = 350002 bytes, so only the header's u32 size can carry the body.
	EXPECT_EQ(Header(1, 200, 7, 0, (u32)expected.size()), client.Recv(20));	// 350,002 bytes: past a u16 size
	EXPECT_EQ(expected, client.Recv((u32)expected.size()));
	EXPECT_FALSE(peer.Failed());
}

TEST(SessionPeer, ListingsPastTheListFailThePeer)
{
	// One row passes the u16 record count, the other has a 70000-byte name no u16 field size can
	// hold; either way the peer fails instead of replying.
	struct { std::vector<SPeerFileRecord> records; } rows[] = {
		{std::vector<SPeerFileRecord>(65536)},
		{{File("TEXT", "ttxt", 0, std::string(70000, 'a'))}},
	};
	for (const auto &row : rows) {
		CSessionPeer peer;
		peer.AcceptHandshake();
		peer.ExpectFileList();
		peer.ReplyFileList(row.records);
		RawClient client(peer.Port());
		client.Send(kHandshake);
		EXPECT_EQ(Str("TRTP\0\0\0\0"), client.Recv(8));
		client.Send(Cat({Header(0, 200, 1, 0, 2), {0, 0}}));
		for (int i = 0; i < 250 && !peer.Failed(); i++) ::Sleep(20);
		EXPECT_TRUE(peer.Failed());
	}
}
