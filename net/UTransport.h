#pragma once
// The transport facade: byte-stream connections, their address records and messages 100 to 106.
#include "Base.h"

// Connect addresses; the 16-bit fields are in the machine's byte order, the IPv4 address in network order.
struct SIPAddress {
	u16 type;	// 2
	u16 port;
	u32 address;
	u8 zero[4];
};

struct SInternetNameAddress {
	u16 type;	// 42
	u16 port;	// 0: the port is taken from the text
	u8 name[256];	// length-prefixed: dotted IPv4 address or host name, optionally ":port"
};

enum {
	addressType_IP = 2,
	addressType_InternetName = 42
};

enum {
	msg_DataArrived = 100,
	msg_TimeOut = 101,
	msg_ReadyToSend = 102,
	msg_ConnectionClosed = 103,
	msg_ConnectionRequest = 104,
	msg_ConnectionEstablished = 105,
	msg_ConnectionFailed = 106
};

enum {
	transport_TCP = 1,
	transport_UDP = 2
};

class UTransport {
public:
	static void Init();
	static bool HasTCP();

	static TTransport New(u32 inProtocol, bool inIsRegular, u32 inOptions);	// the caller Disposes it
	static void Dispose(TTransport inTransport);
	static void SetMessageHandler(TTransport inTransport, TMessageProc inProc, void *inContext);
	static void PostMessage(TTransport inTransport, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority);

	static bool IsConnected(TTransport inTransport);
	static void StartConnect(TTransport inTransport, const void *inAddress, u32 inAddressSize, u32 inSeconds);
	static void StartConnectThruFirewall(TTransport inTransport, const void *inAddress, u32 inAddressSize,
		const void *inFirewall, u32 inFirewallSize, u32 inSeconds, u32 inOptions);
	static u16 GetConnectStatus(TTransport inTransport);
	static void Disconnect(TTransport inTransport);

	static void *NewBuffer(u32 inSize);	// the caller disposes it, or hands it to SendBuffer
	static void DisposeBuffer(void *inBuffer);
	static void SendBuffer(TTransport inTransport, void *inBuffer);	// the transport owns the buffer from here on
	static void Send(TTransport inTransport, const void *inData, u32 inSize);
	// While a batch is open, what is sent on a direct connection waits, and each connection's sends go to the
	// system in one call when the outermost batch ends, the loop waits, or the connection ends. Nestable.
	static void BeginSendBatch();
	static void EndSendBatch();
	static bool ReceiveBuffer(TTransport inTransport, void *&outBuffer, u32 &outSize);	// the caller disposes it
	static u32 Receive(TTransport inTransport, void *outData, u32 inMaxSize);
	static u32 GetReceiveSize(TTransport inTransport);
	static u32 GetUnsentSize(TTransport inTransport);
	static void NotifyReceivedSize(TTransport inTransport, u32 inSize);
	static void NotifyReadyToSend(TTransport inTransport);
	static bool IsReadyToSend(TTransport inTransport);

	static u32 GetProxyServerAddress(u16 inKind, void *outText, u32 inMaxSize, const void *inHost, u32 inHostSize);

	// URL schemes (length-prefixed) handled by this program, and opening the URL around *ioStart (0 when null).
	static bool IsRegisteredForProtocol(const u8 *inScheme);
	static bool RegisterProtocol(const u8 *inScheme);
	static bool LaunchURL(const void *inText, u32 inSize, u32 *ioStart = nullptr, u32 *outEnd = nullptr);

	static u32 CleanUpAddressText(u16 inType, const void *inText, u32 inSize, void *outText, u32 inMaxSize);
	static u32 GetPortFromAddressText(u16 inType, const void *inText, u32 inSize);
};

// Holds a send batch open for its scope.
class StSendBatch {
public:
	StSendBatch() { UTransport::BeginSendBatch(); }
	~StSendBatch() { UTransport::EndSendBatch(); }
	StSendBatch(const StSendBatch &) = delete;
	StSendBatch &operator=(const StSendBatch &) = delete;
};

// Disposes its transport on scope exit, unless released.
class StTransport {
public:
	explicit StTransport(TTransport inTransport) : mRef(inTransport) {}
	~StTransport() { UTransport::Dispose(mRef); }
	StTransport(const StTransport &) = delete;
	StTransport &operator=(const StTransport &) = delete;
	TTransport Release() { TTransport t = mRef; mRef = nullptr; return t; }
	TTransport mRef;
};
