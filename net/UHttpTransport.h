#pragma once
// A byte stream carried through web proxies: a never-ending POST for sending and a GET for receiving, both named
// by one session id, their bodies cut into frames and padded to blocks.
#include "Base.h"

typedef struct THttpTransportObj *THttpTransport;
template <class T> class CPtrList;
struct SSendData;

enum {
	tunnelFrame_Data = 1,
	tunnelFrame_Padding = 2,
	kTunnelBlockSize = 14336,
	kTunnelFrameHeaderSize = 8,
	kTunnelMaxResponseHeader = 7168,
	kTunnelMaxHeaderLine = 256
};
// The POST announces this many body bytes; the send side is reopened before that many are sent.
const u32 kTunnelPostLength = 999999999;

class UHttpTransport {
public:
	static void Init();

	static THttpTransport New(u32 inKind, u32 inOptions);	// the caller Disposes it
	static void Dispose(THttpTransport inTunnel);
	static void SetMessageHandler(THttpTransport inTunnel, TMessageProc inProc, void *inContext, void *inObject);
	static void PostMessage(THttpTransport inTunnel, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority);

	static bool IsConnected(THttpTransport inTunnel);
	static void StartConnect(THttpTransport inTunnel, const void *inAddress, u32 inAddressSize, u32 inSeconds);
	static void StartConnectThruFirewall(THttpTransport inTunnel, const void *inAddress, u32 inAddressSize,
		const void *inFirewall, u32 inFirewallSize, u32 inSeconds, u32 inOptions);
	static u16 GetConnectStatus(THttpTransport inTunnel);
	static void Disconnect(THttpTransport inTunnel);

	static void SendBuffer(THttpTransport inTunnel, void *inBuffer);	// owns the buffer from here on
	static void Send(THttpTransport inTunnel, const void *inData, u32 inSize);
	static bool ReceiveBuffer(THttpTransport inTunnel, void *&outBuffer, u32 &outSize);
	static u32 Receive(THttpTransport inTunnel, void *outData, u32 inMaxSize);
	static u32 GetReceiveSize(THttpTransport inTunnel);
	static u32 GetUnsentSize(THttpTransport inTunnel);
	static void NotifyReceivedSize(THttpTransport inTunnel, u32 inSize);
	static void NotifyReadyToSend(THttpTransport inTunnel);
	static bool IsReadyToSend(THttpTransport inTunnel);
};

// The receive side fed bytes as the GET connection gives them: the response header (gathered over reads), a
// first padding frame, then frames; data-frame content is kept for the owner's reads.
class CTunnelFrameReader {
public:
	enum EState {
		state_Header,		// awaiting the response header
		state_FirstFrame,	// awaiting the end of the first padding frame
		state_Streaming,
		state_Failed,		// a bad response: nothing more is taken until Restart
		state_Closed		// a close frame came
	};

	CTunnelFrameReader();
	~CTunnelFrameReader();
	CTunnelFrameReader(const CTunnelFrameReader &) = delete;
	CTunnelFrameReader &operator=(const CTunnelFrameReader &) = delete;

	void Feed(const void *inData, u32 inSize);
	void Restart();	// a new response follows; unread content stays
	EState GetState() const { return mState; }
	bool IsInDataFrame() const;	// content of a data frame is still to come
	u32 GetAvailable() const { return mEnd - mOffset; }
	u32 Read(void *outData, u32 inMaxSize);

private:
	void FeedHeader(const u8 *&ioData, u32 &ioSize);
	void FeedFrames(const u8 *&ioData, u32 &ioSize);
	void Keep(const u8 *inData, u32 inSize);

	EState mState;
	u32 mHeaderSize;
	u32 mLineLength;
	u8 mFrameHeader[kTunnelFrameHeaderSize];
	u32 mFrameHeaderSize;
	u32 mFrameType;
	u32 mRemaining;
	u8 *mData;
	u32 mCapacity, mEnd, mOffset;
};

// The bytes that make up one data frame and its padding frame, in one buffer; returns the total size.
u32 _HTDataFrameSize(u32 inDataSize);
void _HTWriteDataFrame(const void *inData, u32 inDataSize, void *outFrame);
// Writes a padding frame of inFrameSize bytes (header included, at least 8).
void _HTWritePaddingFrame(u32 inFrameSize, void *outFrame);
// Buffers rescued from a lost send connection made whole frames again for the next POST: each handed-over block,
// known by where it begins (inBlockStarts, ascending; the last buffer ends at inEnd), is joined with its head, the
// buffer before it. False when a block's head is not among them: it went out, and a cut frame cannot be mended.
bool _HTJoinPairs(CPtrList<SSendData> &ioList, u64 inEnd, const u64 *inBlockStarts, u32 inCount);
// The host text of the URL and Host line; inLocal (may be null) replaces a 127.0.0.1 server address.
u32 _HTHostText(const void *inAddress, u32 inSize, const void *inLocal, char *outText, u32 inMaxSize);
bool _HTIsLoopbackServer(const void *inAddress, u32 inSize);
// The request header of one side, for the session id text (36 characters).
u32 _HTRequestHeader(bool inIsPost, const char *inHostText, const char *inSessionText, char *outText, u32 inMaxSize);
// A proxy text ("host:port", or "host" for port 80) as a name address record; false when it does not fit.
bool _HTProxyAddress(const char *inText, u32 inSize, void *outAddress, u32 &outSize);

// Durations, in milliseconds; tests shorten them.
extern u32 _HTConnectMillisecs;
extern u32 _HTFirstKeepAliveMillisecs;
extern u32 _HTKeepAliveMillisecs;
extern u32 _HTSweepMillisecs;
extern u32 _HTDrainMillisecs;
extern u32 _HTRetryMillisecs;	// a reopen refused is tried again after this
// The body bytes after which the send side is reopened; below the announced length, tests lower it.
extern u32 _HTPostBodyLimit;
// Content kept for the owner beyond which the GET connection is left unread until the owner reads.
const u32 kTunnelMaxKept = 1048576;
