/*
 * Tests of the HTTP client parts. These are the response parser, the cookie store and its request
 * line, the date parser, and UHttpTransact against a scripted loopback peer, a registry proxy and,
 * when their ports are set in the environment, real servers. Response tests go through Parse,
 * which drives Init, Append, Parse and Closed on an SHttpResponse and copies out what the owner
 * sees. Transaction tests make a client per test with the message log as its handler. They queue
 * the peer's steps before starting a request, then run the loop until the client completes.
 */
#include "NetTest.h"
#include "CTestPeer.h"
#include "UHttpTransact.h"
#include "UHttpResponse.h"
#include "UApplication.h"
#include "UMemory.h"
#include "UByteOrder.h"
#include "Win.h"
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Reads four characters as a big-endian code, so Code("GIFf") matches the type code the parser
// stores.
u32 Code(const char *inCode)
{
	return ReadBE32(inCode);
}

std::string PString(const u8 *inText)
{
	// Uses the first byte as the length of the text that follows it.
	return std::string((const char *)inText + 1, inText[0]);
}

// The length is one byte and the buffer holds 256, so callers keep the text to 255 bytes.
struct SPText {
	u8 bytes[256];
	explicit SPText(const std::string &inText)
	{
		bytes[0] = (u8)inText.size();
		std::memcpy(bytes + 1, inText.data(), inText.size());
	}
	operator const u8 *() const { return bytes; }
};

// What the parser made of a response: the fields the owner can see.
struct SParsed {
	bool complete, notModified, exact, failed;
	std::string body;
	u32 typeCode;
	std::string location, lastModified;
	bool operator==(const SParsed &o) const
	{
		return complete == o.complete && notModified == o.notModified && exact == o.exact && failed == o.failed
			&& body == o.body && typeCode == o.typeCode && location == o.location && lastModified == o.lastModified;
	}
};

SParsed Parse(const std::string &inBytes, u32 inPiece, bool inClose)
{
	SPText host("www.example.com"), path("/x/y/z");
	SHttpResponse r;
	UHttpResponse::Init(r, host, path);
	// At most inPiece bytes are appended at a time, with a parse after each append. This splits
	// header lines and chunk sizes across appends; the last piece may be shorter.
	for (size_t i = 0; i < inBytes.size(); i += inPiece) {
		UHttpResponse::Append(r, inBytes.data() + i, (u32)std::min<size_t>(inPiece, inBytes.size() - i));
		UHttpResponse::Parse(r);
	}
	// Closed is called only when the row says the peer closed. That decides whether a body without
	// a length completes and whether a cut body fails.
	if (inClose) UHttpResponse::Closed(r);
	u32 size;
	const u8 *body = UHttpResponse::GetBody(r, size);
	SParsed p = {(r.flags & httpFlag_Complete) != 0, (r.flags & httpFlag_NotModified) != 0, r.endedExactly,
		r.failed, body ? std::string((const char *)body, size) : std::string("<none>"), r.typeCode,
		PString(r.location), PString(r.lastModified)};
	UHttpResponse::Dispose(r);
	return p;
}

std::string Repeat(char inChar, u32 inCount)
{
	return std::string(inCount, inChar);
}

std::string CookieLine(const std::string &inHost, const std::string &inPath)
{
	TPtr text;
	// n bytes are taken from the returned buffer, which is then disposed; a null buffer gives an
	// empty line.
	u32 n = _HttpCookieLine(SPText(inHost), SPText(inPath), text);
	std::string line = text ? std::string((const char *)text, n) : std::string();
	UMemory::Dispose(text);
	return line;
}

void SetCookie(const std::string &inValue, const std::string &inHost = "www.example.com",
	const std::string &inPath = "/x/y/z")
{
	_HttpSetCookie((const u8 *)inValue.data(), (u32)inValue.size(), SPText(inHost), SPText(inPath));
}

class HttpCookies : public ::testing::Test {
protected:
	// The cookie store and the time value are global, so each test starts and ends with them
	// reset.
	void SetUp() override { _gCookieList.RemoveAll(); }
	void TearDown() override
	{
		_gCookieList.RemoveAll();
		// Clears the time a test may have set, so expiry checks in later tests do not depend on
		// it.
		_UHNowForTests = 0;
	}
};

}

TEST(HttpResponse, HeaderFieldsAndCompletion)
{
	const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
		"5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
	// In the expected values, exact means the body ended at its announced end with nothing over,
	// and failed means the response was cut or malformed. "no length, closed" completes only
	// through the close, and "bytes past the length" completes without being exact. The cut
	// location keeps 255 bytes: a slash and 254 letters.
	struct {
		const char *name;
		std::string bytes;
		bool close;
		SParsed expected;
	} rows[] = {
		{"length not reached", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n123456", false,
			{false, false, false, false, "123456", 0, "", ""}},
		{"length cut by a close", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n123456", true,
			{false, false, false, true, "123456", 0, "", ""}},
		{"length reached", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n1234567890", false,
			{true, false, true, false, "1234567890", 0, "", ""}},
		{"length is decimal", "HTTP/1.0 200 OK\r\nContent-Length: 010\r\n\r\n1234567890", false,
			{true, false, true, false, "1234567890", 0, "", ""}},
		{"bytes past the length", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcHTTP", false,
			{true, false, false, false, "abc", 0, "", ""}},
		{"empty body kept alive", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false,
			{true, false, true, false, "", 0, "", ""}},
		{"304 at its status line", "HTTP/1.1 304 Not Modified\r\n", false,
			{true, true, false, false, "<none>", 0, "", ""}},
		{"304 whole", "HTTP/1.1 304 Not Modified\r\nLast-Modified: Mon, 02 Jan 2023 10:00:00 GMT\r\n\r\n", false,
			{true, true, true, false, "", 0, "", "Mon, 02 Jan 2023 10:00:00 GMT"}},
		{"chunked", chunked, false, {true, false, true, false, "hello world", 0, "", ""}},
		{"chunked, trailer, extension", "HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n"
			"1a;name=v\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nX-Sum: 1\r\n\r\n", false,
			{true, false, true, false, "abcdefghijklmnopqrstuvwxyz", 0, "", ""}},
		{"chunked, unfinished", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n wo",
			false, {false, false, false, false, "hello wo", 0, "", ""}},
		{"chunked, cut by a close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n wo",
			true, {false, false, false, true, "hello wo", 0, "", ""}},
		{"chunked wins over a length", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n"
			"3\r\nabc\r\n0\r\n\r\n", false, {true, false, true, false, "abc", 0, "", ""}},
		{"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n", true,
			{false, false, false, true, "", 0, "", ""}},
		{"long header line", "HTTP/1.0 200 OK\r\nX-Pad: " + Repeat('p', 600) + "\r\nLocation: /next\r\n"
			"Content-Length: 2\r\n\r\nok", false, {true, false, true, false, "ok", 0, "/next", ""}},
		{"long location cut", "HTTP/1.0 302 Found\r\nLocation: /" + Repeat('l', 300) + "\r\nContent-Length: 0\r\n\r\n",
			false, {true, false, true, false, "", 0, "/" + Repeat('l', 254), ""}},
		{"no length, open", "HTTP/1.0 200 OK\r\n\r\nsome", false, {false, false, false, false, "some", 0, "", ""}},
		{"no length, closed", "HTTP/1.0 200 OK\r\n\r\nsome", true, {true, false, false, false, "some", 0, "", ""}},
		{"a short status line, then 304", "HTTP/1+\r\n304-C: x\r\n\r\n", true,
			{true, false, false, false, "", 0, "", ""}},
		{"headerless", "hello there", false, {true, false, false, false, "hello there", 0, "", ""}},
		{"four bytes are not enough to tell", "HTTP", false, {false, false, false, false, "<none>", 0, "", ""}},
		{"four bytes, then closed", "<ht>", true, {true, false, false, false, "<ht>", 0, "", ""}},
	};
	// Each row is parsed in 1-byte, 3-byte and whole pieces and must give the same result each
	// time, so no outcome depends on where the bytes are split.
	for (const auto &row : rows) {
		for (u32 piece : {1u, 3u, 1000u}) {
			SParsed p = Parse(row.bytes, piece, row.close);
			EXPECT_TRUE(p == row.expected) << row.name << " in pieces of " << piece << ": body \"" << p.body
				<< "\" complete " << p.complete << " exact " << p.exact << " failed " << p.failed;
		}
	}
}

TEST(HttpResponse, ContentTypeCodes)
{
	// A 404 gives 0 even for text/html, and "video/mpegx" gives 0. A parameter after image/gif
	// gives 0, while text/html keeps its code with a charset. Matching ignores case, as the JPEG
	// row shows.
	struct { const char *status; const char *line; u32 code; } rows[] = {
		{"200", "Content-Type: image/gif", Code("GIFf")}, {"200", "Content-Type: image/gif; charset=x", 0},
		{"200", "Content-Type: text/html; charset=iso-8859-1", Code("TEXT")},
		{"200", "content-type: IMAGE/JPEG", Code("JPEG")},
		{"200", "Content-Type: video/mpeg", Code("MPG ")}, {"200", "Content-Type: video/mpegx", 0},
		{"200", "Content-Type: audio/x-pn-realaudio", Code("RAE ")}, {"404", "Content-Type: text/html", 0},
		{"200", "Content-Type: application/octet-stream", 0},
	};
	for (const auto &row : rows) {
		std::string bytes = std::string("HTTP/1.0 ") + row.status + " X\r\n" + row.line
			+ "\r\nContent-Length: 0\r\n\r\n";
		EXPECT_EQ(row.code, Parse(bytes, 1000, false).typeCode) << row.line;
	}
}

TEST(HttpResponse, CapsStopAResponseForGood)
{
	// The body cap is global; it is lowered to 100 here and put back at the end.
	u32 saved = _UHMaxBodySize;
	_UHMaxBodySize = 100;
	// 0x65 is 101, over the cap. 0x32 + 0x33 is 50 + 51 = 101, so those chunks pass alone and fail
	// together. The 2000-zero size line and the kHttpMaxHeaderSize-byte header meet the line and
	// header caps.
	struct { const char *name; std::string bytes; } rows[] = {
		{"announced length", "HTTP/1.0 200 OK\r\nContent-Length: 101\r\n\r\nab"},
		{"length past 32 bits", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\nab"},
		{"chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n65\r\nab"},
		{"chunks together", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n32\r\n" + Repeat('a', 50)
			+ "\r\n33\r\nb"},
		{"chunk size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Repeat('0', 2000)},
		{"body without length", "HTTP/1.0 200 OK\r\n\r\n" + Repeat('x', 101)},
		{"header", "HTTP/1.0 200 OK\r\n" + Repeat('h', kHttpMaxHeaderSize)},
	};
	for (const auto &row : rows) {
		SParsed p = Parse(row.bytes, 4096, true);
		EXPECT_TRUE(p.failed) << row.name;
		EXPECT_FALSE(p.complete) << row.name;
	}
	// A body of exactly 100 bytes, fed in pieces of 7, still completes, so the cap itself is
	// allowed.
	EXPECT_TRUE(Parse("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + Repeat('x', 100), 7, false).complete);
	_UHMaxBodySize = saved;
}

TEST(HttpResponse, SetCookieLinesReachTheStore)
{
	_gCookieList.RemoveAll();
	// The two Set-Cookie lines differ in case and are split into 5-byte pieces. Both cookies are
	// stored, and the one with the longer path comes first in the line.
	Parse("HTTP/1.0 200 OK\r\nSet-Cookie: a=1; Path=/x\r\nset-cookie: b=2; path=/x/y\r\nContent-Length: 0\r\n\r\n",
		5, false);
	EXPECT_EQ("b=2; a=1", CookieLine("www.example.com", "/x/y/z"));
	// /x/q matches only the /x path.
	EXPECT_EQ("a=1", CookieLine("www.example.com", "/x/q"));
	_gCookieList.RemoveAll();
}

TEST_F(HttpCookies, LineOrderByPathLengthThenStoreOrder)
{
	SetCookie("first=1; Path=/x");
	SetCookie("root=r; Path=/");
	SetCookie("deep=d; Path=/x/y");
	SetCookie("second=2; Path=/X");
	SetCookie("whole=w");	// the request's whole path
	SetCookie("other=o; Path=/elsewhere");
	// Longer paths come first: whole=w has the request path /x/y/z (6 bytes), then /x/y, then /x
	// and /X (2 bytes each, in store order), then /. /X matching /x shows the path comparison
	// ignores case.
	EXPECT_EQ("whole=w; deep=d; first=1; second=2; root=r", CookieLine("www.example.com", "/x/y/z"));
	// The port in the host does not affect the match, and only the root path applies to "/".
	EXPECT_EQ("root=r", CookieLine("www.example.com:8080", "/"));
}

TEST_F(HttpCookies, DomainsMatchAtADotAndOnlyFromTheirHosts)
{
	// A Domain is kept when it equals the host or ends the host at a dot. "ample.com" ends the
	// host but not at a dot, so it is refused, as are "com" and a subdomain of the host.
	struct { const char *domain; bool stored; } rows[] = {
		{"example.com", true}, {".example.com", true}, {"www.example.com", true}, {"EXAMPLE.com", true},
		{"ample.com", false}, {"other.com", false}, {"com", false}, {"sub.www.example.com", false},
	};
	for (const auto &row : rows) {
		_gCookieList.RemoveAll();
		SetCookie(std::string("c=1; Domain=") + row.domain, "www.example.com:8080");
		EXPECT_EQ(row.stored, _gCookieList.GetItemCount() == 1) << row.domain;
	}
	_gCookieList.RemoveAll();
	SetCookie("c=1; Domain=example.com");
	struct { const char *host; bool sent; } hosts[] = {
		{"example.com", true}, {"a.example.com", true}, {"a.example.com:81", true}, {"badexample.com", false},
		{"example.com.evil", false},
	};
	// Sending follows the same rule: the host must equal the domain or end in a dot plus it, and
	// any port is ignored.
	for (const auto &row : hosts) EXPECT_EQ(row.sent, CookieLine(row.host, "/x/y/z") == "c=1") << row.host;
	SetCookie("h=2", "host.example.org", "/");
	EXPECT_EQ("h=2", CookieLine("host.example.org", "/"));
	// Without a Domain, the cookie goes only to the exact host that set it, not to a host that
	// merely ends with its name.
	EXPECT_EQ("", CookieLine("ost.example.org", "/"));
}

TEST_F(HttpCookies, SameNameReplacesAndPastExpiryDeletes)
{
	// The same name and path replace an earlier cookie, and a different path adds one, so a=3
	// (path /x) comes before a=2 (path /).
	SetCookie("a=1; Path=/");
	SetCookie("a=2; Path=/");
	SetCookie("a=3; Path=/x");
	EXPECT_EQ("a=3; a=2", CookieLine("www.example.com", "/x/y/z"));
	// An expiry in the past removes the stored a for path /.
	SetCookie("a=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT");
	EXPECT_EQ("a=3", CookieLine("www.example.com", "/x/y/z"));
	// The secure cookie is stored but not sent, as the request here is plain http; the count below
	// includes it.
	SetCookie("s=1; Path=/; secure");
	EXPECT_EQ("a=3", CookieLine("www.example.com", "/x/y/z"));

	// The two-digit year 38 is read as 2038, the same moment as the four-digit form parsed below.
	// With the time set one second past it, the cookie is no longer sent and has left the store.
	SetCookie("later=1; Path=/; expires=Wednesday, 09-Jun-38 10:18:14 GMT");
	EXPECT_EQ("a=3; later=1", CookieLine("www.example.com", "/x/y/z"));
	s64 when;
	ASSERT_TRUE(_HttpParseDate((const u8 *)"Wed, 09 Jun 2038 10:18:14 GMT", 29, when));
	_UHNowForTests = when + 1;
	EXPECT_EQ("a=3", CookieLine("www.example.com", "/x/y/z"));
	EXPECT_EQ(2u, _gCookieList.GetItemCount()) << "a=3 and the secure one";
}

TEST_F(HttpCookies, StoreKeepsTheNewestUpToItsCap)
{
	// One cookie more than the cap is set, so the oldest, c0, is dropped and the newest is kept;
	// the loop's last index equals the cap.
	for (u32 i = 0; i <= kHttpMaxCookieCount; i++) SetCookie("c" + std::to_string(i) + "=v; Path=/");
	EXPECT_EQ(kHttpMaxCookieCount, _gCookieList.GetItemCount());
	std::string line = CookieLine("www.example.com", "/");
	EXPECT_EQ(std::string::npos, line.find("c0=v"));
	EXPECT_NE(std::string::npos, line.find("c300=v"));
	// A cookie whose value alone is kHttpMaxCookieSize bytes is never sent, even though its
	// default path matches /x/y/z.
	SetCookie("big=" + Repeat('x', kHttpMaxCookieSize));
	EXPECT_EQ(std::string::npos, CookieLine("www.example.com", "/x/y/z").find("big="));
}

TEST(HttpDates, Formats)
{
	// 784111777 seconds is 06 Nov 1994 08:49:37 GMT. The form with a two-digit year gives the same
	// value, 29 Feb 2000 is taken as a leap day, and a time without seconds fails.
	struct { const char *text; bool ok; s64 seconds; } rows[] = {
		{"Thu, 01 Jan 1970 00:00:00 GMT", true, 0}, {"Sun, 06 Nov 1994 08:49:37 GMT", true, 784111777},
		{"Sunday, 06-Nov-94 08:49:37 GMT", true, 784111777}, {"Tue, 29 Feb 2000 23:59:59 GMT", true, 951868799},
		{"tomorrow", false, 0}, {"Sun, 06 Nov 1994 08:49 GMT", false, 0}, {"", false, 0},
	};
	for (const auto &row : rows) {
		// s starts at -1 and is compared only when parsing succeeds.
		s64 s = -1;
		EXPECT_EQ(row.ok, _HttpParseDate((const u8 *)row.text, (u32)std::strlen(row.text), s)) << row.text;
		if (row.ok) {
			EXPECT_EQ(row.seconds, s) << row.text;
		}
	}
}

namespace {

// The owner's log, and the client under test, with a scripted peer that reads whole requests.
class HttpTransactTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		// The cookie store is emptied before the client is made, so cookies from other tests stay
		// out of its request lines.
		_gCookieList.RemoveAll();
		mHttp = UHttpTransact::New();
		UHttpTransact::SetMessageHandler(mHttp, SMessageLog::Proc, &mLog);
	}
	void TearDown() override
	{
		UHttpTransact::Dispose(mHttp);
		_gCookieList.RemoveAll();
	}
	std::string Url(const CTestPeer &inPeer, const std::string &inPath)
	{
		return "http://127.0.0.1:" + std::to_string(inPeer.Port()) + inPath;
	}
	bool Get(const std::string &inURL, u8 inVersion = 2, bool inKeepAlive = true)
	{
		// Version 1 gives HTTP/1.0 in the request line and 2 gives HTTP/1.1, as the tests below
		// show.
		return UHttpTransact::StartConnect(mHttp, SPText(inURL), inVersion, inKeepAlive, 10);
	}
	// Runs the loop until the client completes, or until the default patience runs out.
	bool WaitComplete() { return LoopUntil([&] { return UHttpTransact::IsComplete(mHttp); }); }
	std::string Body()
	{
		u32 size, type;
		const void *data = UHttpTransact::ReceiveHttpData(mHttp, size, type);
		return data ? std::string((const char *)data, size) : std::string("<none>");
	}
	// A step that reads one request up to its empty line.
	void ReadRequest(CTestPeer &ioPeer)
	{
		// The step reads one byte at a time up to the blank line, or up to 8192 bytes, so it never
		// takes bytes of a following request. The text is stored under the lock because Requests
		// may read the list at the same time.
		ioPeer.Run([this](CTestPeer &inPeer) {
			std::string text;
			u8 c;
			while (text.size() < 8192 && inPeer.RecvExact(&c, 1)) {
				text += (char)c;
				if (text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0) break;
			}
			std::lock_guard<std::mutex> g(mLock);
			mRequests.push_back(text);
		});
	}
	std::vector<std::string> Requests()
	{
		std::lock_guard<std::mutex> g(mLock);
		return mRequests;
	}
	THttpTransact mHttp = nullptr;
	std::mutex mLock;
	std::vector<std::string> mRequests;
};

std::string FirstLine(const std::string &inText)
{
	return inText.substr(0, inText.find("\r\n"));
}

TBytes Bytes(const std::string &inText)
{
	return TBytes(inText.begin(), inText.end());
}

// The system's proxy setting in the test prefix's registry, for one test.
class StSystemProxy {
public:
	// Sets ProxyServer and sets ProxyEnable to 1 under the current user's Internet Settings key;
	// the destructor deletes the server value and sets ProxyEnable back to 0.
	explicit StSystemProxy(const std::string &inServer)
	{
		::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
			nullptr, 0, KEY_ALL_ACCESS, nullptr, &mKey, nullptr);
		::RegSetValueExA(mKey, "ProxyServer", 0, REG_SZ, (const BYTE *)inServer.c_str(), (DWORD)inServer.size() + 1);
		DWORD on = 1;
		::RegSetValueExA(mKey, "ProxyEnable", 0, REG_DWORD, (const BYTE *)&on, sizeof(on));
	}
	~StSystemProxy()
	{
		::RegDeleteValueA(mKey, "ProxyServer");
		DWORD off = 0;
		::RegSetValueExA(mKey, "ProxyEnable", 0, REG_DWORD, (const BYTE *)&off, sizeof(off));
		::RegCloseKey(mKey);
	}
private:
	HKEY mKey = nullptr;
};

}

TEST_F(HttpTransactTest, RequestLinesInOrder)
{
	CTestPeer peer;
	ReadRequest(peer);
	// The peer's steps are queued before the request starts: read one request, then send this
	// response.
	peer.SendBytes(Bytes("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"));
	SetCookie("sid=7; Path=/", "127.0.0.1", "/");
	UHttpTransact::SetReferer(mHttp, SPText("http://ref.example/"));
	UHttpTransact::SetUserAgent(mHttp, SPText("Corvane/1.0"));
	// The If-Modified-Since line carries this date with "; length=70000" after it.
	UHttpTransact::SetLastModified(mHttp, SPText("Mon, 02 Jan 2023 10:00:00 GMT"), 70000);
	ASSERT_TRUE(Get(Url(peer, "/banners/page.html"), 1, true));
	ASSERT_TRUE(WaitComplete());
	ASSERT_EQ(1u, Requests().size());
	std::string host = "127.0.0.1:" + std::to_string(peer.Port());
	EXPECT_EQ("GET /banners/page.html HTTP/1.0\r\n"
		"If-Modified-Since: Mon, 02 Jan 2023 10:00:00 GMT; length=70000\r\n"
		"Referer: http://ref.example/\r\n"
		"Connection: Keep-Alive\r\n"
		"User-Agent: Corvane/1.0\r\n"
		"Pragma: no-cache\r\n"
		"Host: " + host + "\r\n"
		"Accept: text/*, image/*\r\n"
		"Accept-Language: en\r\n"
		"Accept-Charset: iso-8859-1,*,utf-8\r\n"
		"Cookie: sid=7\r\n"
		"\r\n", Requests()[0]);
	EXPECT_GE(mLog.Count(msg_DataArrived), 1u);
	// The handler's object argument is the client itself.
	EXPECT_EQ((void *)mHttp, mLog.lastObject);
}

TEST_F(HttpTransactTest, RelativeReferencesAndBadURLs)
{
	struct { const char *reference; const char *line; } rows[] = {
		{"img.gif", "GET /banners/sub/img.gif HTTP/1.1"}, {"../top.gif", "GET /banners/top.gif HTTP/1.1"},
		{"/root.gif", "GET /root.gif HTTP/1.1"}, {"HTTP://other.example", "GET / HTTP/1.1"},
	};
	for (const auto &row : rows) {
		// Each row sets a base URL and then a reference resolved against it, and _UHGetRequest
		// shows the request line built. "img.gif" replaces the last path part and "../" climbs one
		// directory. A rooted path replaces the whole path, and a full URL with an upper-case
		// scheme gives path /.
		ASSERT_TRUE(Get("http://127.0.0.1:9/banners/sub/page.html"));
		ASSERT_TRUE(Get(row.reference)) << row.reference;
		const void *data;
		u32 n = _UHGetRequest(mHttp, data);
		EXPECT_EQ(row.line, FirstLine(std::string((const char *)data, n))) << row.reference;
	}
	THttpTransact fresh = UHttpTransact::New();
	UHttpTransact::SetMessageHandler(fresh, SMessageLog::Proc, &mLog);
	// A fresh client has no base, so a relative reference fails. The other texts lack a host, use
	// another scheme, have a non-numeric port or an empty host, or hold a CR or LF.
	for (const char *bad : {"img.gif", "http://", "ftp://host/x", "http://host:port/x", "http://:80/x",
			"http://host/a\nX-Line: 1", "http://host\r/a"})
		EXPECT_FALSE(UHttpTransact::StartConnect(fresh, SPText(bad), 2, true, 10)) << bad;
	UHttpTransact::Dispose(fresh);
	THttpTransact ownerless = UHttpTransact::New();
	// A client without a message handler refuses to start.
	EXPECT_FALSE(UHttpTransact::StartConnect(ownerless, SPText("http://127.0.0.1:9/"), 2, true, 10));
	UHttpTransact::Dispose(ownerless);
	// A null client throws a general error with id 2.
	EXPECT_SERROR(errorType_General, 2, UHttpTransact::IsComplete(nullptr));
}

TEST_F(HttpTransactTest, KeepAliveReusesTheConnectionAndCarriesCookies)
{
	CTestPeer peer;
	ReadRequest(peer);
	// A cookie whose value breaks the line is not kept: sent back, it would add a line of the server's own.
	peer.SendBytes(Bytes("HTTP/1.1 200 OK\r\nSet-Cookie: id=42; Path=/\r\nSet-Cookie: page=1\r\n"
		"Set-Cookie: evil=1\nX-Injected: 2; Path=/\r\nContent-Length: 0\r\n\r\n"));
	ReadRequest(peer);
	// The chunked second response is sent in pieces, so the chunk parsing meets split input over a
	// socket.
	peer.SendInPieces(Bytes("HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nTransfer-Encoding: chunked\r\n\r\n"
		"5\r\nGIF89\r\n6\r\na-rest\r\n0\r\n\r\n"), 3, 5);
	ASSERT_TRUE(Get(Url(peer, "/banners/page.html")));
	ASSERT_TRUE(WaitComplete());
	EXPECT_EQ("", Body());
	ASSERT_TRUE(Get("img.gif"));
	ASSERT_TRUE(WaitComplete());
	EXPECT_EQ("GIF89a-rest", Body());
	u32 size, type;
	UHttpTransact::ReceiveHttpData(mHttp, size, type);
	EXPECT_EQ(Code("GIFf"), type);
	// Both requests used one connection, and "img.gif" was resolved against the first URL's
	// directory.
	EXPECT_EQ(1u, _UHGetConnectCount(mHttp));
	ASSERT_EQ(2u, Requests().size());
	EXPECT_EQ("GET /banners/img.gif HTTP/1.1", FirstLine(Requests()[1]));
	// The Cookie line is exactly id=42: page=1 was set with the first request's path, which does
	// not match /banners/img.gif.
	EXPECT_NE(std::string::npos, Requests()[1].find("\r\nCookie: id=42\r\n"));
	EXPECT_EQ(std::string::npos, Requests()[1].find("X-Injected")) << Requests()[1];
	EXPECT_TRUE(UHttpTransact::IsConnected(mHttp));
}

TEST_F(HttpTransactTest, OnlyAnExactEndLeavesTheConnectionForReuse)
{
	struct { const char *name; const char *first; bool reused; } rows[] = {
		{"exact length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true},
		{"bytes past the length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok!!", false},
		{"304 whole", "HTTP/1.1 304 Not Modified\r\n\r\n", true},
		{"chunked with trailer",
			"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nT: 1\r\n\r\n", true},
	};
	for (const auto &row : rows) {
		// Each row starts with a new client, so its connect count starts at zero.
		UHttpTransact::Dispose(mHttp);
		mHttp = UHttpTransact::New();
		UHttpTransact::SetMessageHandler(mHttp, SMessageLog::Proc, &mLog);
		CTestPeer peer;
		ReadRequest(peer);
		peer.SendBytes(Bytes(row.first));
		// After a response with bytes past its end, the peer closes, so /b needs a new connection.
		if (!row.reused) peer.Close();
		ReadRequest(peer);
		peer.SendBytes(Bytes("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"));
		ASSERT_TRUE(Get(Url(peer, "/a"))) << row.name;
		ASSERT_TRUE(WaitComplete()) << row.name;
		// Waits for the peer's first steps: read and send, plus the close where one was queued.
		// This way the close, if any, is seen before the second request.
		ASSERT_TRUE(LoopUntil([&] { return peer.StepsDone() >= (row.reused ? 2u : 3u); })) << row.name;
		ASSERT_TRUE(Get(Url(peer, "/b"))) << row.name;
		ASSERT_TRUE(WaitComplete()) << row.name;
		EXPECT_EQ("abc", Body()) << row.name;
		EXPECT_EQ(row.reused ? 1u : 2u, _UHGetConnectCount(mHttp)) << row.name;
	}
}

TEST_F(HttpTransactTest, AReusedConnectionClosedBeforeAnyByteIsTriedOnceMore)
{
	CTestPeer peer;
	ReadRequest(peer);
	peer.SendBytes(Bytes("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
	ReadRequest(peer);
	// The second request gets no response. The client connects once more and sends the same
	// request again, so requests 2 and 3 are identical.
	peer.Close();	// the server gave up on the kept-alive connection
	ReadRequest(peer);	// on a new connection
	peer.SendBytes(Bytes("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nagain"));
	ASSERT_TRUE(Get(Url(peer, "/one")));
	ASSERT_TRUE(WaitComplete());
	ASSERT_TRUE(Get(Url(peer, "/two")));
	ASSERT_TRUE(WaitComplete());
	EXPECT_EQ("again", Body());
	EXPECT_EQ(2u, _UHGetConnectCount(mHttp));
	ASSERT_EQ(3u, Requests().size());
	EXPECT_EQ(Requests()[1], Requests()[2]);
}

TEST_F(HttpTransactTest, ProxyRequestsNameTheWholeURL)
{
	CTestPeer peer;
	ReadRequest(peer);
	// With no length, this HTTP/1.0 body ends at the close.
	peer.SendBytes(Bytes("HTTP/1.0 200 OK\r\n\r\nvia proxy"));
	peer.Close();
	StSystemProxy proxy("127.0.0.1:" + std::to_string(peer.Port()));
	// With the proxy set, the client connects to the peer rather than banners.example. It puts the
	// whole URL in the request line and sends a Proxy-Connection line.
	ASSERT_TRUE(Get("http://banners.example:8080/b/x.html", 1, true));
	ASSERT_TRUE(WaitComplete());
	EXPECT_EQ("via proxy", Body());
	ASSERT_EQ(1u, Requests().size());
	EXPECT_EQ("GET http://banners.example:8080/b/x.html HTTP/1.0", FirstLine(Requests()[0]));
	EXPECT_NE(std::string::npos, Requests()[0].find("\r\nProxy-Connection: Keep-Alive\r\n"));
	EXPECT_NE(std::string::npos, Requests()[0].find("\r\nHost: banners.example:8080\r\n"));
}

TEST_F(HttpTransactTest, ConnectFailureIsPassedOnAndNeverCompletes)
{
	// The peer is opened only to take a free port and is then destroyed, so nothing listens there
	// when the client connects.
	u16 port;
	{
		CTestPeer closed;
		port = closed.Port();
	}
	ASSERT_TRUE(Get("http://127.0.0.1:" + std::to_string(port) + "/"));
	// The failure reaches the owner as exactly one msg_ConnectionFailed, and afterwards the client
	// is neither complete nor connected.
	ASSERT_TRUE(LoopUntil([&] { return mLog.Count(msg_ConnectionFailed) == 1; }));
	EXPECT_FALSE(UHttpTransact::IsComplete(mHttp));
	EXPECT_FALSE(UHttpTransact::IsConnected(mHttp));
}

// Against Debian's python3 http.server and nginx, started by tests/net_http_servers.sh.
namespace {

std::string ServedBytes(u32 inSize)
{
	std::string s(inSize, 0);
	// The letters follow a formula of the index: i = 1 gives 'h', and i = 26 gives (182 + 1) % 26
	// = 1, which is 'b'. The servers' files must match these bytes.
	for (u32 i = 0; i < inSize; i++) s[i] = (char)('a' + (i * 7 + i / 26) % 26);
	return s;
}

u16 EnvPort(const char *inName)
{
	const char *v = std::getenv(inName);
	// An unset variable gives port 0, which makes the real-server tests skip.
	return v ? (u16)std::atoi(v) : 0;
}

}

TEST_F(HttpTransactTest, RealServerPython)
{
	u16 port = EnvPort("CORVANE_HTTP_PYTHON_PORT");
	if (!port) GTEST_SKIP() << "run by tests/net_http_servers.sh";
	std::string base = "http://127.0.0.1:" + std::to_string(port);
	for (const char *name : {"/small.txt", "/big.txt"}) {
		ASSERT_TRUE(Get(base + name, 1, true));
		ASSERT_TRUE(WaitComplete()) << name;
		EXPECT_EQ(ServedBytes(std::string(name) == "/small.txt" ? 1000 : 300000), Body()) << name;
	}
	EXPECT_EQ(2u, _UHGetConnectCount(mHttp)) << "it closes after each response";
	u8 modified[64];
	// The last response's Last-Modified is sent back with length 300000, and the server's answer
	// must count as not modified.
	ASSERT_TRUE(UHttpTransact::GetLastModified(mHttp, modified, sizeof(modified)));
	UHttpTransact::SetLastModified(mHttp, modified, 300000);
	ASSERT_TRUE(Get(base + "/big.txt", 1, true));
	ASSERT_TRUE(WaitComplete());
	EXPECT_TRUE(UHttpTransact::IsNotModified(mHttp));
}

TEST_F(HttpTransactTest, RealServerNginx)
{
	u16 port = EnvPort("CORVANE_HTTP_NGINX_PORT");
	if (!port) GTEST_SKIP() << "run by tests/net_http_servers.sh";
	std::string base = "http://127.0.0.1:" + std::to_string(port);
	// The rows mix HTTP/1.1 and 1.0 with plain, gzip and chunked paths. Each body must equal the
	// generated bytes of its size, all over one kept-alive connection.
	struct { const char *path; u8 version; u32 size; } rows[] = {
		{"/small.txt", 2, 1000}, {"/big.txt", 2, 300000}, {"/gzip/big.txt", 2, 300000},
		{"/chunked/big.txt", 2, 300000}, {"/gzip/small.txt", 1, 1000}, {"/small.txt", 1, 1000},
	};
	for (const auto &row : rows) {
		ASSERT_TRUE(Get(base + row.path, row.version, true)) << row.path;
		ASSERT_TRUE(WaitComplete()) << row.path;
		EXPECT_EQ(ServedBytes(row.size), Body()) << row.path << " HTTP version " << (int)row.version;
	}
	EXPECT_EQ(1u, _UHGetConnectCount(mHttp)) << "one kept-alive connection for all";
	ASSERT_TRUE(Get(base + "/missing", 2, true));
	ASSERT_TRUE(WaitComplete());
	u32 size, type;
	UHttpTransact::ReceiveHttpData(mHttp, size, type);
	// The 404 response has type 0, as ContentTypeCodes expects for a non-200 status.
	EXPECT_EQ(0u, type);
}
