#pragma once
// HTTP GET of one resource at a time: URLs relative to the previous request, the system's HTTP proxy,
// keep-alive reuse of the connection to the same host, and the cookies servers set.
#include "Base.h"

class UHttpTransact {
public:
	static THttpTransact New();	// the caller Disposes it
	static void Dispose(THttpTransact inHttp);
	static void SetMessageHandler(THttpTransact inHttp, TMessageProc inProc, void *inContext);

	// Texts are length-prefixed; empty or null clears.
	static void SetReferer(THttpTransact inHttp, const u8 *inText);
	static void SetUserAgent(THttpTransact inHttp, const u8 *inText);
	static void SetLastModified(THttpTransact inHttp, const u8 *inText, u32 inLength);

	// Version 1 HTTP/1.0, 2 HTTP/1.1, others keep the last; false for a bad URL or no owner.
	static bool StartConnect(THttpTransact inHttp, const u8 *inURL, u8 inVersion, bool inKeepAlive, u32 inSeconds);
	static bool IsConnected(THttpTransact inHttp);
	static bool IsComplete(THttpTransact inHttp);
	static bool IsNotModified(THttpTransact inHttp);

	// The body so far, valid until more data arrives or the object is used again; null before the header.
	static const void *ReceiveHttpData(THttpTransact inHttp, u32 &outSize, u32 &outTypeCode);
	static bool GetLocation(THttpTransact inHttp, u8 *outText, u32 inMaxSize);
	static bool GetLastModified(THttpTransact inHttp, u8 *outText, u32 inMaxSize);
};

// The request text StartConnect built, until it is sent; for tests of the request lines.
u32 _UHGetRequest(THttpTransact inHttp, const void *&outData);
// How many connections the object opened, for tests of reuse.
u32 _UHGetConnectCount(THttpTransact inHttp);
