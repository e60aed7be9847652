#pragma once
// The Winsock transport: non-blocking stream sockets whose events become messages 100 to 106, with SOCKS 4.
#include "Base.h"
#include "CPtrList.h"

class URegularTransport {
public:
	static void Init();
	static bool HasTCP();

	static TRegularTransport New(u32 inKind, u32 inOptions);	// the caller Disposes it
	static void Dispose(TRegularTransport inTransport);
	static void SetMessageHandler(TRegularTransport inTransport, TMessageProc inProc, void *inContext, void *inObject);
	static void PostMessage(TRegularTransport inTransport, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority);

	static bool IsConnected(TRegularTransport inTransport);
	static void StartConnect(TRegularTransport inTransport, const void *inAddress, u32 inAddressSize, u32 inSeconds);
	static void StartConnectThruFirewall(TRegularTransport inTransport, const void *inAddress, u32 inAddressSize,
		const void *inFirewall, u32 inFirewallSize, u32 inSeconds, u32 inOptions);
	static u16 GetConnectStatus(TRegularTransport inTransport);
	static void Disconnect(TRegularTransport inTransport);
	static void StartDisconnect(TRegularTransport inTransport);

	static void *NewBuffer(u32 inSize);	// the caller disposes it, or hands it to SendBuffer
	static u32 GetBufferSize(const void *inBuffer);
	static void DisposeBuffer(void *inBuffer);
	static void SendBuffer(TRegularTransport inTransport, void *inBuffer);	// the transport owns the buffer from here on
	static void Send(TRegularTransport inTransport, const void *inData, u32 inSize);
	static void BeginSendBatch();
	static void EndSendBatch();
	static bool ReceiveBuffer(TRegularTransport inTransport, void *&outBuffer, u32 &outSize);	// the caller disposes it
	static u32 Receive(TRegularTransport inTransport, void *outData, u32 inMaxSize);
	static u32 GetReceiveSize(TRegularTransport inTransport);
	static u32 GetUnsentSize(TRegularTransport inTransport);
	static void NotifyReceivedSize(TRegularTransport inTransport, u32 inSize);
	static void NotifyReadyToSend(TRegularTransport inTransport);
	static bool IsReadyToSend(TRegularTransport inTransport);
	static u32 GetLocalAddress(TRegularTransport inTransport, void *outAddress, u32 inMaxSize);
	// A connected transport for a waiting incoming connection (the caller Disposes it), or null.
	static TRegularTransport Accept(TRegularTransport inTransport, void *outAddress, u32 *ioAddressSize);

	static u32 GetProxyServerAddress(u16 inKind, void *outText, u32 inMaxSize, const void *inHost, u32 inHostSize);

	static bool IsRegisteredForProtocol(const u8 *inScheme);	// length-prefixed
	static bool RegisterProtocol(const u8 *inScheme);
	static bool LaunchURL(const void *inText, u32 inSize, u32 *ioStart, u32 *outEnd);
};

// A send buffer moved out of a transport's queue; the entry holds the buffer (a NewBuffer block) from then on.
struct SSendData {
	void *data;
	u32 size;
	bool owned;
};
// Moves the queued buffers of which nothing was sent yet into the list; a partly sent one is dropped.
void _TRGetUnsentData(TRegularTransport inTransport, CPtrList<SSendData> &ioList);
// Sends a head and its data as one unit, straight from where they lie: only what the socket does not take at once is
// copied, into one queued buffer of both that counts as partly sent when any of it went.
void _TRSendJoined(TRegularTransport inTransport, const void *inHead, u32 inHeadSize, const void *inData, u32 inDataSize);
// Makes the transport listen on 127.0.0.1 at a free port and gives the port; the system itself never listens.
u16 _TRListenOnLoopback(TRegularTransport inTransport);

// Socket send buffer size set on every new socket.
extern u32 _TRSendBufSize;

// An address record made usable: the IPv4 address (network order) or a host name to look up, and the port.
struct STRTarget {
	u32 address;
	u16 port;
	bool isName;
	char host[256];	// zero-terminated
};
// False for a record that cannot be used.
bool _TRConvertAddress(const void *inAddress, u32 inSize, STRTarget &outTarget);
// The proxy for a kind from the system's proxy text and bypass list; the length written, 0 for none.
u32 _TRChooseProxy(u16 inKind, const char *inProxy, const char *inBypass, const void *inHost, u32 inHostSize,
	void *outText, u32 inMaxSize);

bool _IsValidURLChar(u8 inChar);
// The run of URL characters around an offset, end exclusive; false when it is empty.
bool _TRFindURLRun(const void *inText, u32 inSize, u32 inOffset, u32 &outStart, u32 &outEnd);
// Only these schemes reach the shell: http, https, ftp, mailto and corvane, in any case.
bool _TRIsLaunchableURL(const void *inURL, u32 inSize);
