#pragma once
// HTTP responses read from bytes as they arrive (header fields, chunked bodies decoded in place), and the
// process-wide cookie store with its Cookie line.
#include "Base.h"
#include "CPtrList.h"

// Sizes past these stop a response for good (it never completes) before anything more is allocated.
const u32 kHttpMaxHeaderSize = 64 * 1024;
const u32 kHttpMaxBodySize = 16 * 1024 * 1024;
const u32 kHttpMaxChunkLineSize = 1024;
// Cookies: the data (name=value) of one, and how many the store keeps (the oldest goes first).
const u32 kHttpMaxCookieSize = 4096;
const u32 kHttpMaxCookieCount = 300;

// The body cap, a setting the benchmark raises; kHttpMaxBodySize.
extern u32 _UHMaxBodySize;

enum {
	httpFlag_Chunked = 1,
	httpFlag_Complete = 2,
	httpFlag_NotModified = 4,
	httpFlag_HeaderParsed = 8
};

// One response as received. The buffer holds the header, the body decoded so far, then bytes not decoded yet.
struct SHttpResponse {
	u8 *data;	// a pointer block, null while empty
	u32 length;
	u32 room;
	u32 lineStart;	// the next header line to read
	u32 bodyOffset;
	u32 bodyEnd;	// end of the decoded body
	u32 contentLength;	// announced, or decoded so far when chunked
	u32 chunkLeft;	// bytes of the current chunk still to come
	u32 typeCode;
	u8 flags;
	u8 chunkState;
	bool hasLength;
	bool endedExactly;	// complete, with nothing past its end: the connection may carry another request
	bool closed;
	bool headerless;	// complete at once; the body is every byte received
	bool failed;	// too large or malformed: it never completes
	u8 location[256];	// length-prefixed
	u8 lastModified[64];
	const u8 *host;	// the request's, for the cookies it sets (length-prefixed; may end in ":port")
	const u8 *path;
};

class UHttpResponse {
public:
	static void Init(SHttpResponse &outResponse, const u8 *inHost, const u8 *inPath);
	static void Dispose(SHttpResponse &ioResponse);	// frees the buffer; the record is then as Init left it
	// Room for at least inSize more bytes at data + length; the caller adds what it wrote with Commit.
	static u8 *Reserve(SHttpResponse &ioResponse, u32 inSize);
	static void Commit(SHttpResponse &ioResponse, u32 inSize);
	static void Append(SHttpResponse &ioResponse, const void *inData, u32 inSize);
	static void Parse(SHttpResponse &ioResponse);	// reads what the new bytes allow
	static void Closed(SHttpResponse &ioResponse);	// nothing more can come
	static const u8 *GetBody(const SHttpResponse &inResponse, u32 &outSize);	// null before the header is parsed
};

// One stored cookie; every text length-prefixed.
struct SHttpCookie {
	TPtr data;	// name=value as the server sent it
	u32 dataSize;
	u8 expires[64];
	u8 domain[256];
	u8 path[256];
	u8 flags;	// bit 0 secure
};

// Owns its cookies.
class CCookieList : public CPtrList<SHttpCookie> {
public:
	~CCookieList();
	void AddCookie(SHttpCookie *inCookie);	// takes the cookie
	bool GetNextCookie(SHttpCookie *&outCookie, u32 &ioIndex);
	static bool IsExpired(const u8 *inExpires);
	void RemoveAll();
};

extern CCookieList _gCookieList;

void _DisposeCookie(SHttpCookie *inCookie);
// The length of a length-prefixed host text without its ":port".
u32 _HttpHostNameSize(const u8 *inHost);
// The Set-Cookie value (after the name and colon) of a response to the host and path; adds to _gCookieList.
void _HttpSetCookie(const u8 *inValue, u32 inSize, const u8 *inHost, const u8 *inPath);
// The Cookie line's value for a request (without "Cookie: "); 0 when no cookie matches. outText is a pointer
// block the caller disposes, or null.
u32 _HttpCookieLine(const u8 *inHost, const u8 *inPath, TPtr &outText);
// Seconds since 1970 (UTC) of an HTTP date; false when it cannot be read.
bool _HttpParseDate(const u8 *inText, u32 inSize, s64 &outSeconds);
// The clock that IsExpired compares with; tests set it (0: the system's clock).
extern s64 _UHNowForTests;
