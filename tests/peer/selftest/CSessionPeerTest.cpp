#include <winsock2.h>
#include "Win.h"
#include <gtest/gtest.h>
#include "CSessionPeer.h"

namespace {

TBytes Cat(std::initializer_list<TBytes> inParts)
{
	TBytes out;
	for (const TBytes &p : inParts) out.insert(out.end(), p.begin(), p.end());
	return out;
}

// Every byte of a literal, zeros inside included.
template <size_t N> TBytes Str(const char (&inText)[N])
{
	return TBytes(inText, inText + N - 1);
}

// A blocking client of the test's own, so the peer is checked against bytes written out here.
class RawClient {
public:
	explicit RawClient(u16 inPort)
	{
		WSADATA data;
		::WSAStartup(MAKEWORD(2, 2), &data);
		mSocket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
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
	bool ClosedByPeer()
	{
		char c;
		return ::recv(mSocket, &c, 1, 0) == 0;
	}
	bool mConnected = false;

private:
	SOCKET mSocket;
};

const TBytes kHandshake = {'T', 'R', 'T', 'P', 'C', 'R', 'V', 'N', 0, 1, 0, 2};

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
	EXPECT_EQ((TBytes{0x00, 0x97}), PeerInteger(151));
	EXPECT_EQ((TBytes{0x00, 0x00}), PeerInteger(0));
	EXPECT_EQ((TBytes{0xFF, 0xFF}), PeerInteger(65535));
	EXPECT_EQ((TBytes{0x00, 0x01, 0x00, 0x00}), PeerInteger(65536));
	EXPECT_EQ((TBytes{0x9E, 0x9D, 0xFF}), PeerInverted(std::string("ab\0", 3)));
	EXPECT_EQ(Str(" LRU"), PeerLittleEndianCode("URL "));
	EXPECT_EQ(Str("GEPJ"), PeerLittleEndianCode("JPEG"));

	struct { TBytes field; bool ok; u32 value; } rows[] = {
		{{}, false, 0},
		{{7}, true, 7},
		{{1, 0x2C}, true, 300},
		{{1, 2, 3}, false, 0},
		{{0, 1, 0, 0}, true, 65536},
		{{0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9}, true, 0xFFFFFFFF},
	};
	for (const auto &row : rows) {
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
	EXPECT_EQ((TBytes{0, 3, 0, 160, 0, 2, 0, 151, 0, 161, 0, 2, 0, 7, 0, 162, 0, 3, 'S', 'r', 'v'}),
		PeerLoginReplyList(reply));
	reply = SPeerLoginReply();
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
	EXPECT_EQ((TBytes{0, 4, 0, 101, 0, 2, 'H', 'i', 0, 154, 0, 2, 0, 1, 0, 152, 0, 4, ' ', 'L', 'R', 'U', 0, 153, 0, 1,
				  'u'}),
		PeerAgreementList(a));
	a = SPeerAgreement();
	a.hasText = false;
	a.imageType = PeerInteger(5);
	a.image = {'B', 'M'};
	EXPECT_EQ((TBytes{0, 2, 0, 152, 0, 2, 0, 5, 0, 151, 0, 2, 'B', 'M'}), PeerAgreementList(a));

	SPeerUser u;
	u.id = 0x0102;
	u.icon = -2;
	u.flags = 3;
	u.name = "Al";
	EXPECT_EQ((TBytes{1, 2, 0xFF, 0xFE, 0, 3, 0, 2, 'A', 'l'}), PeerUserRecord(u));
	u.nameSize = 300;	// the record claims more name than it holds
	EXPECT_EQ((TBytes{1, 2, 0xFF, 0xFE, 0, 3, 0x01, 0x2C, 'A', 'l'}), PeerUserRecord(u));
	EXPECT_EQ((TBytes{0, 0}), PeerUserListList({}));

	EXPECT_EQ("", PeerCheckHandshake(kHandshake));
	EXPECT_NE("", PeerCheckHandshake(Str("TRTPXXXX\0\1\0\2")));
	EXPECT_NE("", PeerCheckHandshake(TBytes(kHandshake.begin(), kHandshake.end() - 1)));
	EXPECT_NE("", PeerCheckHandshake(kHandshake, 3));
}

TEST(SessionPeer, LoginAgreementAndUsersOverLoopback)
{
	CSessionPeer peer;
	peer.AcceptHandshake();
	peer.ExpectLogin();
	SPeerAgreement agreement;
	agreement.text = "Be nice";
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
	peer.SendBurst({{354, CPeerFields().Add(110, TBytes(8, 0xFF)).Bytes()}, {999, CPeerFields().Bytes()}});
	peer.SendDisconnectAndClose("bye");

	RawClient client(peer.Port());
	ASSERT_TRUE(client.mConnected);
	client.Send(kHandshake);
	EXPECT_EQ(Str("TRTP\0\0\0\0"), client.Recv(8));
	const TBytes login = {0, 3, 0, 105, 0, 1, 0x9E, 0, 106, 0, 1, 0x9D, 0, 160, 0, 2, 0, 151};
	client.Send(Cat({Header(0, 107, 1, 0, (u32)login.size()), login}));
	EXPECT_EQ(Cat({Header(0, 109, 1, 0, 13), {0, 1, 0, 101, 0, 7}, Str("Be nice")}), client.Recv(20 + 13));
	EXPECT_EQ(Cat({Header(1, 107, 1, 0, 13), {0, 2, 0, 160, 0, 2, 0, 151, 0, 162, 0, 1, 'S'}}), client.Recv(20 + 13));
	const TBytes info = {0, 3, 0, 102, 0, 1, 'x', 0, 104, 0, 2, 0, 1, 0, 113, 0, 2, 0, 0};
	client.Send(Cat({Header(0, 121, 2, 0, (u32)info.size()), info}));
	EXPECT_EQ(Cat({Header(1, 121, 2, 0, 2), {0, 0}}), client.Recv(22));
	client.Send(Cat({Header(0, 300, 3, 0, 2), {0, 0}}));
	EXPECT_EQ(Cat({Header(1, 300, 3, 0, 16), {0, 1, 0x01, 0x2C, 0, 10, 0, 5, 0, 0, 0, 0, 0, 2, 'B', 'o'}}),
		client.Recv(36));
	EXPECT_EQ(Cat({Header(0, 354, 2, 0, 14), {0, 1, 0, 110, 0, 8}, TBytes(8, 0xFF), Header(0, 999, 3, 0, 2), {0, 0}}),
		client.Recv(34 + 22));
	EXPECT_EQ(Cat({Header(0, 111, 4, 0, 9), {0, 1, 0, 101, 0, 3, 'b', 'y', 'e'}}), client.Recv(29));
	EXPECT_TRUE(client.ClosedByPeer());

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
	struct { int kind; TBytes sent; TBytes answer; bool fails; u32 steps; } rows[] = {
		{0, kHandshake, Str("TRTP\0\0\0\1"), false, 2},
		{1, kHandshake, Str("HTTP\0\0\0\0"), false, 2},
		{2, Str("TRTPXXXX\0\1\0\2"), {}, true, 3},	// another protocol: no answer
		{3, kHandshake, Str("TRTP\0\0\0\0"), true, 6},	// 300 where the login was expected
		{4, kHandshake, Str("TRTP\0\0\0\0"), true, 6},	// a size no peer allocates
	};
	for (const auto &row : rows) {
		CSessionPeer peer;
		if (row.kind == 0) peer.RefuseHandshake(1);
		if (row.kind == 1) peer.ReplyWrongMagic();
		if (row.kind >= 2) peer.AcceptHandshake();
		if (row.kind >= 3) peer.ExpectLogin();
		RawClient client(peer.Port());
		client.Send(row.sent);
		if (row.kind == 3) client.Send(Cat({Header(0, 300, 1, 0, 2), {0, 0}}));
		if (row.kind == 4) client.Send(Header(0, 107, 1, 0, 0xFFFFFFFF));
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
	peer.SendUserAccess({0x80, 0, 1});
	peer.SendUserAccess(TBytes(10, 0x0F));
	peer.SendDisconnectMessage(false);
	peer.SendServerBanner("URL ", "http://127.0.0.1/b");
	SPeerAgreement a;
	a.hasText = false;
	a.imageType = Str("XXXX");	// a code no client knows
	peer.SendAgreement(a);

	RawClient client(peer.Port());
	client.Send(kHandshake);
	EXPECT_EQ(Str("TRTP\0\0\0\0"), client.Recv(8));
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
