#pragma once
// Transaction connections: the "TRTP" handshake, numbered request and reply packets, and server-initiated requests.
#include "Base.h"

class UTransact {
public:
	static TTransact New(u32 inProtocol, bool inIsRegular, u32 inOptions);	// the caller Disposes it
	static void Dispose(TTransact inConnection);
	static TTransport GetTransport(TTransact inConnection);	// still owned by the connection
	static void SetMessageHandler(TTransact inConnection, TMessageProc inProc, void *inContext);
	static void SetVersion(TTransact inConnection, u32 inProtocolID, u16 inSubVersion);

	static bool IsConnected(TTransact inConnection);
	static void StartConnect(TTransact inConnection, const void *inAddress, u32 inAddressSize, u32 inSeconds);
	static u16 GetConnectStatus(TTransact inConnection);	// 1 connecting, 2 handshake, 3 established
	static void Disconnect(TTransact inConnection);

	static TTransactSession NewSendSession(TTransact inConnection, u16 inType);	// the caller disposes it
	static TTransactSession NewReceiveSession(TTransact inConnection, u16 inType, u16 inMode);	// or null
	static void SetSessionTimeout(TTransactSession inSession, u32 inMillisecs);
	static void SendSessionData(TTransactSession inSession, TFieldData inList);
	static bool IsSessionReceiveComplete(TTransactSession inSession);
	static u16 GetSessionReceiveType(TTransactSession inSession);
	static u32 GetSessionReceiveError(TTransactSession inSession);
	static u32 GetSessionReceiveSize(TTransactSession inSession);
	static u32 GetSessionReceiveTransferedSize(TTransactSession inSession);
	static void ReceiveSessionData(TTransactSession inSession, TFieldData outList);
	static void DisposeSession(TTransactSession inSession);

	static void SendTransaction(TTransact inConnection, u16 inType, TFieldData inList);
};

enum {
	transactMode_Any = 0,
	transactMode_Complete = 1
};

// Announced sizes past these fail the connection with (8, errorID_TransactTooLarge) before anything is allocated.
const u32 kTransactMaxPacketSize = 4 * 1024 * 1024;
const u32 kTransactMaxTotalSize = 16 * 1024 * 1024;
enum { errorID_TransactTooLarge = 113 };
// Incoming requests whose data is still missing, at most, per connection; one more fails the connection with
// (8, errorID_TooManyIncompleteTransacts).
const u32 kTransactMaxIncompleteRequests = 4096;
enum { errorID_TooManyIncompleteTransacts = 114 };

// Time-outs in milliseconds, settings that tests shorten.
extern u32 _UTHandshakeTimeout;
extern u32 _UTSessionTimeout;
// The cap on incomplete incoming requests, a setting that benchmarks raise; kTransactMaxIncompleteRequests.
extern u32 _UTMaxIncompleteRequests;
// The last transaction id issued on a connection, for tests of the id sequence.
void _UTSetLastID(TTransact inConnection, u32 inID);
