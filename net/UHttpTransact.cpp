/*
 * Runs one HTTP GET at a time over a transport, directly or through a proxy, reusing a kept-alive
 * connection when the previous response ended exactly. StartConnect resolves the URL (absolute, or
 * relative to the previous one) and builds the request text. It then either posts
 * msg_ConnectionEstablished on the reused connection or opens a new one. TransportMessage sends
 * the request, feeds arriving bytes to an SHttpResponse and handles the close, retrying once on a
 * fresh connection when a reused one closes before any response byte. The request handle is kept
 * until the first response byte so that retry can send it again.
 */
#include "UHttpTransact.h"
#include "UHttpResponse.h"
#include "UTransport.h"
#include "URegularTransport.h"
#include "UApplication.h"
#include "UError.h"
#include "UMemory.h"
#include "UText.h"
#include <cstring>

namespace {

// Bytes received per step; Parse runs between steps.
const u32 kReadStep = 1024 * 1024;	// parsed after each step, so a chunked tail never piles up
// Stack buffer used to drain and throw away bytes that arrive after a complete response.
const u32 kDiscardSize = 4096;
const u16 kHttpPort = 80;
// The proxy kind asked of UTransport.
const u16 kProxyKindHttp = 1;

}

// One transaction. host and path belong to the current URL, and response points at them to scope
// cookies.
struct THttpTransactObj {
	TTransport transport;
	TMessageProc proc;
	void *context;
	SHttpResponse response;
	THdl request;	// kept until the response's first byte, to be sent again on a new connection
	// 2 sends HTTP/1.1 in the request line; any other value sends HTTP/1.0.
	u8 version;
	// reused: the request went out on a kept-alive connection. retried: the single retry was used.
	// gotByte: a response byte arrived on the current connection.
	bool reused;
	bool retried;
	bool gotByte;
	bool viaProxy;
	// Connections opened over the object's life, read by _UHGetConnectCount.
	u32 connectCount;
	// Connection timeout passed to UTransport::StartConnect.
	u32 seconds;
	u8 host[256];
	u8 path[256];
	u8 proxy[256];
	u8 lastModified[64];	// for the next request's If-Modified-Since
	// The length sent with If-Modified-Since; 0 leaves that line out.
	u32 length;
	u8 referer[64];
	u8 userAgent[64];
};

namespace {

void SetText(u8 *outText, u32 inMax, const u8 *inText)
{
	// Null copies as empty; longer text is truncated to inMax bytes.
	u32 n = inText ? inText[0] : 0;
	if (n > inMax) n = inMax;
	outText[0] = (u8)n;
	if (n) UMemory::Copy(outText + 1, inText + 1, n);
}

void AppendText(u8 *ioText, const void *inData, u32 inSize)
{
	// Appends with truncation at 255 bytes, the limit of the length byte.
	if (inSize > 255u - ioText[0]) inSize = 255u - ioText[0];
	UMemory::Copy(ioText + 1 + ioText[0], inData, inSize);
	ioText[0] = (u8)(ioText[0] + inSize);
}

bool StartsWithText(const u8 *inText, u32 inSize, const char *inPrefix, u32 inPrefixSize)
{
	return inSize >= inPrefixSize && UText::CompareInsensitive(inText, inPrefix, inPrefixSize) == 0;
}

bool ParseAbsolute(const u8 *inText, u32 inSize, u8 *outHost, u8 *outPath)
{
	const u8 *rest = inText + 7;
	u32 restSize = inSize - 7;
	const u8 *slash = (const u8 *)UMemory::SearchByte('/', rest, restSize);
	u32 hostSize = slash ? (u32)(slash - rest) : restSize;
	if (!hostSize) return false;
	outHost[0] = 0;
	AppendText(outHost, rest, hostSize);
	// When the host carries a ':', GetPortFromAddressText must return nonzero for the URL to be
	// accepted.
	if (_HttpHostNameSize(outHost) != hostSize && !UTransport::GetPortFromAddressText(0, rest, hostSize)) return false;
	outPath[0] = 0;
	if (slash) AppendText(outPath, slash, restSize - hostSize);
	else AppendText(outPath, "/", 1);
	return true;
}

// The previous path up to and including its last '/' (inLevelsUp 0) or the one before it (1).
u32 BaseOfPath(const u8 *inPath, u32 inLevelsUp)
{
	u32 end = inPath[0];
	for (u32 level = 0; level <= inLevelsUp; level++) {
		// Example: "/a/b/c.html" keeps 5 bytes ("/a/b/") for inLevelsUp 0 and 3 ("/a/") for 1;
		// when no slash is found it keeps 1 byte.
		const u8 *slash = (const u8 *)UMemory::SearchByteBackwards('/', inPath + 1, end);
		if (!slash) return 1;
		end = (u32)(slash - inPath - 1);
		if (level == inLevelsUp) return end + 1;
	}
	return 1;
}

// References beginning with '/' go from the root; "../" climbs one level from the previous path's folder.
bool ParseRelative(const u8 *inText, u32 inSize, const u8 *inPrevPath, u8 *outPath)
{
	// An empty reference is refused.
	if (!inSize) return false;
	u8 path[256] = {0};
	if (inText[0] == '/') {
		AppendText(path, inText, inSize);
	} else if (StartsWithText(inText, inSize, "../", 3)) {
		AppendText(path, inPrevPath + 1, BaseOfPath(inPrevPath, 1));
		// A base that kept nothing still gets a leading '/'.
		if (!path[0]) AppendText(path, "/", 1);
		AppendText(path, inText + 3, inSize - 3);
	} else {
		AppendText(path, inPrevPath + 1, BaseOfPath(inPrevPath, 0));
		if (!path[0]) AppendText(path, "/", 1);
		AppendText(path, inText, inSize);
	}
	// Every piece above truncates at 255 bytes through AppendText.
	UMemory::Copy(outPath, path, path[0] + 1u);
	return true;
}

bool ParseURL(THttpTransactObj *inH, const u8 *inURL)
{
	// inURL is length-prefixed; null fails.
	if (!inURL) return false;
	const u8 *text = inURL + 1;
	u32 size = inURL[0];
	// A line break would end the request line early and let a server's Location write lines of its own.
	if (UMemory::SearchByte('\r', text, size) || UMemory::SearchByte('\n', text, size)) return false;
	u8 host[256], path[256];
	if (size > 7 && StartsWithText(text, size, "http://", 7)) {
		if (!ParseAbsolute(text, size, host, path)) return false;
	} else {
		if (!inH->host[0] || !ParseRelative(text, size, inH->path, path)) return false;
		UMemory::Copy(host, inH->host, inH->host[0] + 1u);
	}
	// Host and path change only after the whole URL parsed, so a failed parse keeps the previous
	// ones.
	UMemory::Copy(inH->host, host, host[0] + 1u);
	UMemory::Copy(inH->path, path, path[0] + 1u);
	return true;
}

void AddLine(THdl ioRequest, const char *inName, const void *inValue, u32 inSize)
{
	// inName is a C string; a null inValue makes a line of the name alone.
	UMemory::Append(ioRequest, inName, (u32)std::strlen(inName));
	if (inValue) UMemory::Append(ioRequest, inValue, inSize);
	UMemory::Append(ioRequest, "\r\n", 2);
}

void AddPLine(THdl ioRequest, const char *inName, const u8 *inText)
{
	// Empty text leaves the line out.
	if (inText[0]) AddLine(ioRequest, inName, inText + 1, inText[0]);
}

void AddRequestLine(THttpTransactObj *inH, THdl ioRequest)
{
	UMemory::Append(ioRequest, "GET ", 4);
	if (inH->viaProxy) {
		// Through a proxy, the request line carries the absolute URL.
		UMemory::Append(ioRequest, "http://", 7);
		UMemory::Append(ioRequest, inH->host + 1, inH->host[0]);
	}
	UMemory::Append(ioRequest, inH->path + 1, inH->path[0]);
	AddLine(ioRequest, inH->version == 2 ? " HTTP/1.1" : " HTTP/1.0", nullptr, 0);
}

void AddIfModifiedSince(THttpTransactObj *inH, THdl ioRequest)
{
	// Sent only when SetLastModified gave both a date and a length; the value is the date followed
	// by "; length=N", so length 1234 adds "; length=1234".
	if (!inH->lastModified[0] || !inH->length) return;
	char value[96];
	u32 n = UMemory::Copy(value, inH->lastModified + 1, inH->lastModified[0]);
	n += UMemory::Copy(value + n, "; length=", 9);
	char digits[12];
	u32 d = 0;
	// Digits are produced lowest first, then copied out in reverse; value has room for 63 date
	// bytes, 9 separator bytes and 10 digits.
	for (u32 v = inH->length; v; v /= 10) digits[d++] = (char)('0' + v % 10);
	while (d) value[n++] = digits[--d];
	AddLine(ioRequest, "If-Modified-Since: ", value, n);
}

void AddCookieLine(THttpTransactObj *inH, THdl ioRequest)
{
	TPtr cookies;
	u32 n = _HttpCookieLine(inH->host, inH->path, cookies);
	if (!n) return;
	// The cookie text is freed whether AddLine succeeds or throws.
	try {
		AddLine(ioRequest, "Cookie: ", cookies, n);
	} catch (...) {
		UMemory::Dispose(cookies);
		throw;
	}
	UMemory::Dispose(cookies);
}

THdl BuildRequest(THttpTransactObj *inH, bool inKeepAlive)
{
	THdl r = UMemory::NewHandle(0);
	// On any throw the partly built request is freed before rethrowing; the final CR LF ends the
	// header.
	try {
		AddRequestLine(inH, r);
		AddIfModifiedSince(inH, r);
		AddPLine(r, "Referer: ", inH->referer);
		if (inKeepAlive)
			AddLine(r, inH->viaProxy ? "Proxy-Connection: Keep-Alive" : "Connection: Keep-Alive", nullptr, 0);
		AddPLine(r, "User-Agent: ", inH->userAgent);
		AddLine(r, "Pragma: no-cache", nullptr, 0);
		// Host is the URL's host text, any port included.
		AddPLine(r, "Host: ", inH->host);
		AddLine(r, "Accept: text/*, image/*", nullptr, 0);
		AddLine(r, "Accept-Language: en", nullptr, 0);
		AddLine(r, "Accept-Charset: iso-8859-1,*,utf-8", nullptr, 0);
		AddCookieLine(inH, r);
		UMemory::Append(r, "\r\n", 2);
	} catch (...) {
		UMemory::Dispose(r);
		throw;
	}
	return r;
}

// The proxy, or the URL's host with its port (80 when it names none).
SInternetNameAddress TargetAddress(const THttpTransactObj *inH)
{
	const u8 *name = inH->viaProxy ? inH->proxy : inH->host;
	SInternetNameAddress a = {};
	a.type = addressType_InternetName;
	// A name with its own ":port" gets port 0, so the port comes from the name text; otherwise 80
	// is used.
	a.port = UMemory::SearchByte(':', name + 1, name[0]) ? 0 : kHttpPort;
	UMemory::Copy(a.name, name, name[0] + 1u);
	return a;
}

void ResetResponse(THttpTransactObj *inH)
{
	// Dispose then Init reattach the current host and path for cookie scoping.
	UHttpResponse::Dispose(inH->response);
	UHttpResponse::Init(inH->response, inH->host, inH->path);
}

void DropRequest(THttpTransactObj *inH)
{
	UMemory::Dispose(inH->request);
	inH->request = nullptr;
}

void TransportMessage(void *inContext, void *inObject, u32 inMsg, const void *, u32);

bool Connect(THttpTransactObj *inH)
{
	// Returns false when the address cannot be converted, with the old transport left as it was.
	// Otherwise it replaces any transport, resets the per-connection flags and counts the
	// connection; the request goes out when msg_ConnectionEstablished arrives.
	SInternetNameAddress a = TargetAddress(inH);
	STRTarget target;
	u32 size = a.name[0] + 5u;
	if (!_TRConvertAddress(&a, size, target)) return false;
	// The old transport is disposed before the new one exists, so its late messages no longer
	// match h->transport in TransportMessage.
	UTransport::Dispose(inH->transport);
	inH->transport = nullptr;
	inH->transport = UTransport::New(transport_TCP, true, 0);
	UTransport::SetMessageHandler(inH->transport, TransportMessage, inH);
	inH->reused = false;
	inH->gotByte = false;
	inH->connectCount++;
	UTransport::StartConnect(inH->transport, &a, size, inH->seconds);
	return true;
}

void SendRequest(THttpTransactObj *inH)
{
	// Nothing is sent once the first response byte has dropped the request, or while not
	// connected.
	if (!inH->request || !UTransport::IsConnected(inH->transport)) return;
	void *data = UMemory::Lock(inH->request);
	UTransport::Send(inH->transport, data, UMemory::GetSize(inH->request));
	UMemory::Unlock(inH->request);
	// The response starts empty for this request's answer.
	ResetResponse(inH);
}

void DisposeTransport(THttpTransactObj *inH)
{
	UTransport::Dispose(inH->transport);
	inH->transport = nullptr;
}

void Discard(THttpTransactObj *inH)
{
	// Drains everything waiting; clearing endedExactly keeps this connection from being reused.
	u8 scratch[kDiscardSize];
	while (UTransport::Receive(inH->transport, scratch, sizeof(scratch))) {}
	inH->response.endedExactly = false;
}

bool IsDone(const SHttpResponse &inR)
{
	// A headerless response is complete at once, yet its body runs until the close, so it is not
	// done here and its bytes keep being read.
	return (inR.flags & httpFlag_Complete) && (inR.flags & httpFlag_HeaderParsed) && !inR.headerless;
}

void ReceiveAll(THttpTransactObj *inH)
{
	SHttpResponse &r = inH->response;
	// Reads while the transport reports bytes waiting; stops on a Reserve failure, an empty
	// receive or a failed parse.
	while (u32 n = UTransport::GetReceiveSize(inH->transport)) {
		// Bytes after a complete framed response are thrown away, which ends the loop.
		if (IsDone(r)) {
			Discard(inH);
			return;
		}
		u8 *p = UHttpResponse::Reserve(r, n < kReadStep ? n : kReadStep);
		if (!p) break;
		u32 got = UTransport::Receive(inH->transport, p, n < kReadStep ? n : kReadStep);
		if (!got) break;
		UHttpResponse::Commit(r, got);
		inH->gotByte = true;
		// The first byte shows the server took the request, so it is never sent again.
		DropRequest(inH);
		UHttpResponse::Parse(r);
		if (r.failed) break;
	}
	// Nothing more is read from a response that grew too large or was malformed.
	if (r.failed) DisposeTransport(inH);
}

// A kept-alive connection the server closed before answering: once more, on a new one.
bool RetryOnNewConnection(THttpTransactObj *inH)
{
	// Retries only on a reused connection, only once, only before any response byte, and only
	// while the request is still held.
	if (!inH->reused || inH->retried || inH->gotByte || !inH->request) return false;
	inH->retried = true;
	return Connect(inH);
}

void HandleData(THttpTransactObj *inH, u32 inMsg)
{
	ReceiveAll(inH);
	// Returns while still connected, or when ReceiveAll disposed the transport after a failure.
	if (!inH->transport || UTransport::IsConnected(inH->transport)) return;
	// Only a close may retry; the retry's new transport then makes TransportMessage skip reporting
	// this close.
	if (inMsg == msg_ConnectionClosed && RetryOnNewConnection(inH)) return;
	UHttpResponse::Closed(inH->response);
}

void Pass(THttpTransactObj *inH, u32 inMsg)
{
	if (inH->proc) UApplication::PostMessage(inMsg, nullptr, 0, 0, inH->proc, inH->context, inH);
}

void TransportMessage(void *inContext, void *inObject, u32 inMsg, const void *, u32)
{
	THttpTransactObj *h = (THttpTransactObj *)inContext;
	// Messages from a replaced or disposed transport are ignored.
	if (inObject != h->transport) return;
	switch (inMsg) {
		case msg_ConnectionEstablished:
			// On a reused connection StartConnect posts this message itself; if the server has
			// dropped that connection, a retry starts and nothing is passed on.
			if (UTransport::IsConnected(h->transport)) SendRequest(h);
			else if (RetryOnNewConnection(h)) return;
			break;
		case msg_ConnectionFailed:
			// A failed connection leaves no transport and an empty response.
			DisposeTransport(h);
			ResetResponse(h);
			break;
		case msg_DataArrived:
		case msg_ConnectionClosed: {
			TTransport before = h->transport;
			HandleData(h, inMsg);
			// A new transport means a retry started, so this message is not passed on.
			if (h->transport != before && h->transport) return;
			break;
		}
	}
	Pass(h, inMsg);
}

THttpTransactObj *Object(THttpTransact inHttp)
{
	Require(inHttp);
	return inHttp;
}

bool CopyOut(const u8 *inText, u8 *outText, u32 inMaxSize)
{
	// False for empty text, a null output or a zero size; inMaxSize counts the length byte, so 64
	// copies at most 63 bytes.
	if (!inText[0] || !outText || !inMaxSize) return false;
	SetText(outText, inMaxSize - 1, inText);
	return true;
}

bool CanReuse(const THttpTransactObj *inH, bool inSameHost)
{
	// Same host, still connected, the last response ended exactly, and nothing unread waiting.
	return inSameHost && inH->transport && UTransport::IsConnected(inH->transport)
		&& inH->response.endedExactly && !UTransport::GetReceiveSize(inH->transport);
}

void ChooseProxy(THttpTransactObj *inH)
{
	char proxy[256];
	// The 256-byte buffer takes up to 255 bytes; a length of 0 means no proxy is used.
	u32 n = UTransport::GetProxyServerAddress(kProxyKindHttp, proxy, 255, inH->host + 1, _HttpHostNameSize(inH->host));
	inH->proxy[0] = 0;
	AppendText(inH->proxy, proxy, n);
	inH->viaProxy = n != 0;
}

}

THttpTransact UHttpTransact::New()
{
	// Zeroed so every text, handle and flag starts empty; version 1 sends HTTP/1.0 until
	// StartConnect is given 2.
	THttpTransactObj *h = (THttpTransactObj *)UMemory::NewClear(sizeof(THttpTransactObj));
	h->version = 1;
	UHttpResponse::Init(h->response, h->host, h->path);
	return h;
}

void UHttpTransact::Dispose(THttpTransact inHttp)
{
	if (!inHttp) return;
	// Messages still queued for this object are flushed first, since the object is about to be
	// freed.
	if (inHttp->proc) UApplication::FlushMessages(inHttp->proc, inHttp->context, inHttp);
	UTransport::Dispose(inHttp->transport);
	UHttpResponse::Dispose(inHttp->response);
	UMemory::Dispose(inHttp->request);
	UMemory::Dispose((TPtr)inHttp);
}

void UHttpTransact::SetMessageHandler(THttpTransact inHttp, TMessageProc inProc, void *inContext)
{
	THttpTransactObj *h = Object(inHttp);
	h->proc = inProc;
	h->context = inContext;
}

void UHttpTransact::SetReferer(THttpTransact inHttp, const u8 *inText)
{
	SetText(Object(inHttp)->referer, 63, inText);
}

void UHttpTransact::SetUserAgent(THttpTransact inHttp, const u8 *inText)
{
	SetText(Object(inHttp)->userAgent, 63, inText);
}

void UHttpTransact::SetLastModified(THttpTransact inHttp, const u8 *inText, u32 inLength)
{
	THttpTransactObj *h = Object(inHttp);
	SetText(h->lastModified, 63, inText);
	// A length counts only together with a date.
	h->length = h->lastModified[0] ? inLength : 0;
}

bool UHttpTransact::StartConnect(THttpTransact inHttp, const u8 *inURL, u8 inVersion, bool inKeepAlive, u32 inSeconds)
{
	THttpTransactObj *h = Object(inHttp);
	// Read before ResetResponse clears it, and put back below only for CanReuse.
	bool couldReuse = h->response.endedExactly;
	ResetResponse(h);
	DropRequest(h);
	u8 previousHost[256];
	UMemory::Copy(previousHost, h->host, h->host[0] + 1u);
	// A handler is required, because results arrive only as messages; by now the old response and
	// request are already cleared.
	if (!h->proc || !ParseURL(h, inURL)) return false;
	if (inVersion == 1 || inVersion == 2) h->version = inVersion;
	h->seconds = inSeconds;
	// Compares host text with any port, in any case; an empty previous host never counts as the
	// same.
	bool sameHost = previousHost[0] && previousHost[0] == h->host[0]
		&& UText::CompareInsensitive(previousHost + 1, h->host + 1, h->host[0]) == 0;
	ChooseProxy(h);
	h->request = BuildRequest(h, inKeepAlive);
	// The date and length apply to this request only.
	h->lastModified[0] = 0;
	h->length = 0;
	h->retried = false;
	// Put back just for CanReuse, then cleared on both paths, so a connection is reused again only
	// after another exact end.
	h->response.endedExactly = couldReuse;
	if (CanReuse(h, sameHost)) {
		h->response.endedExactly = false;
		h->reused = true;
		h->gotByte = false;
		// Posting the established message sends the request through the same TransportMessage path
		// a new connection takes.
		UTransport::PostMessage(h->transport, msg_ConnectionEstablished, nullptr, 0, 0);
		return true;
	}
	h->response.endedExactly = false;
	if (Connect(h)) return true;
	// No connection was started, so the request is freed and false returned.
	DropRequest(h);
	return false;
}

bool UHttpTransact::IsConnected(THttpTransact inHttp)
{
	THttpTransactObj *h = Object(inHttp);
	return h->transport && UTransport::IsConnected(h->transport);
}

bool UHttpTransact::IsComplete(THttpTransact inHttp)
{
	return (Object(inHttp)->response.flags & httpFlag_Complete) != 0;
}

bool UHttpTransact::IsNotModified(THttpTransact inHttp)
{
	return (Object(inHttp)->response.flags & httpFlag_NotModified) != 0;
}

const void *UHttpTransact::ReceiveHttpData(THttpTransact inHttp, u32 &outSize, u32 &outTypeCode)
{
	THttpTransactObj *h = Object(inHttp);
	// A pointer into the response buffer, which may move when more bytes arrive; null before the
	// header is parsed.
	const u8 *body = UHttpResponse::GetBody(h->response, outSize);
	outTypeCode = body ? h->response.typeCode : 0;
	return body;
}

bool UHttpTransact::GetLocation(THttpTransact inHttp, u8 *outText, u32 inMaxSize)
{
	return CopyOut(Object(inHttp)->response.location, outText, inMaxSize);
}

bool UHttpTransact::GetLastModified(THttpTransact inHttp, u8 *outText, u32 inMaxSize)
{
	return CopyOut(Object(inHttp)->response.lastModified, outText, inMaxSize);
}

u32 _UHGetRequest(THttpTransact inHttp, const void *&outData)
{
	THttpTransactObj *h = Object(inHttp);
	outData = nullptr;
	// Null and 0 once the first response byte has dropped the request.
	if (!h->request) return 0;
	outData = UMemory::Lock(h->request);
	UMemory::Unlock(h->request);
	return UMemory::GetSize(h->request);
}

u32 _UHGetConnectCount(THttpTransact inHttp)
{
	return Object(inHttp)->connectCount;
}
