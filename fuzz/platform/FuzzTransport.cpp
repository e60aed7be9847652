// A stream transport over memory: bytes arrive when the target delivers them, and each arrival is announced as a
// socket's would be, including the wait for a size asked for by NotifyReceivedSize.
#include "FuzzPlatform.h"
#include "UApplication.h"
#include "UError.h"
#include "UGUID.h"
#include "UMemory.h"
#include "URegularTransport.h"
#include "UTransport.h"
#include <cstring>
#include <vector>

// connecting and connected both start false. input only grows, and readOffset marks the next
// unread byte. requested is the size NotifyReceivedSize waits for, with 0 meaning no wait. sent
// accumulates every byte Send was given.
struct TRegularTransportObj {
	TMessageProc proc;
	void *context;
	void *object;
	bool connecting;
	bool connected;
	std::vector<u8> input;
	u32 readOffset;
	u32 requested;
	std::vector<u8> sent;
};

namespace {

const s32 kConnectionRefused = 10061;
u32 gTransports = 0;
// The most recent New, so a target can reach the transport the code under test created; it is
// cleared when that transport is disposed.
TRegularTransport gLast = nullptr;

// Sits directly before each buffer NewBuffer returns; only size is used.
struct SBufferHeader {
	u32 size;
	u32 rsvd[3];
};

// Does nothing until SetMessageHandler has given a proc.
void Post(TRegularTransport inT, u32 inMsg)
{
	if (inT->proc) UApplication::PostMessage(inMsg, nullptr, 0, 0, inT->proc, inT->context, inT->object);
}

u32 Readable(TRegularTransport inT) { return u32(inT->input.size() - inT->readOffset); }

// Valid only for pointers from NewBuffer; it steps back over the header.
SBufferHeader *HeaderOf(const void *inBuffer) { return (SBufferHeader *)((u8 *)inBuffer - sizeof(SBufferHeader)); }

}

u32 _FuzzTransportCount() { return gTransports; }

TRegularTransport FuzzPlatform::GetLastTransport() { return gLast; }

// Connects whether or not StartConnect ran.
void FuzzPlatform::Establish(TRegularTransport inT)
{
	inT->connecting = false;
	inT->connected = true;
	Post(inT, msg_ConnectionEstablished);
}

// Does nothing when not connected or when inSize is 0. While a requested size is not yet readable,
// bytes pile up without a message. For example, a request of 10 followed by deliveries of 4 and
// then 6 posts msg_DataArrived only after the 6, and clears the request.
void FuzzPlatform::Deliver(TRegularTransport inT, const void *inData, u32 inSize)
{
	if (!inT->connected || !inSize) return;
	inT->input.insert(inT->input.end(), (const u8 *)inData, (const u8 *)inData + inSize);
	if (inT->requested && Readable(inT) < inT->requested) return;
	inT->requested = 0;
	Post(inT, msg_DataArrived);
}

// Only a connected transport can be closed, so msg_ConnectionClosed is posted at most once per
// connection.
void FuzzPlatform::CloseByPeer(TRegularTransport inT)
{
	if (!inT->connected) return;
	inT->connected = false;
	Post(inT, msg_ConnectionClosed);
}

const std::vector<u8> &FuzzPlatform::GetSent(TRegularTransport inT) { return inT->sent; }
u32 FuzzPlatform::GetUnread(TRegularTransport inT) { return Readable(inT); }

void URegularTransport::Init() {}
bool URegularTransport::HasTCP() { return true; }

TRegularTransport URegularTransport::New(u32, u32)
{
	// Value-initialized: no handler, both flags false, and offsets 0.
	gLast = new TRegularTransportObj{};
	gTransports++;
	return gLast;
}

void URegularTransport::Dispose(TRegularTransport inT)
{
	if (!inT) return;
	// Queued messages naming this transport are flushed before it is deleted.
	if (inT->proc) UApplication::FlushMessages(inT->proc, inT->context, inT->object);
	if (gLast == inT) gLast = nullptr;
	delete inT;
	gTransports--;
}

void URegularTransport::SetMessageHandler(TRegularTransport inT, TMessageProc inProc, void *inContext, void *inObject)
{
	Require(inT);
	inT->proc = inProc;
	inT->context = inContext;
	inT->object = inObject;
}

void URegularTransport::PostMessage(TRegularTransport inT, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority)
{
	Require(inT);
	if (inT->proc)
		UApplication::PostMessage(inMsg, inData, inDataSize, inPriority, inT->proc, inT->context, inT->object);
}

bool URegularTransport::IsConnected(TRegularTransport inT) { return inT && inT->connected; }

// An address _TRConvertAddress rejects raises Transport 101. Otherwise the transport only becomes
// connecting; Establish completes it.
void URegularTransport::StartConnect(TRegularTransport inT, const void *inAddress, u32 inAddressSize, u32)
{
	Require(inT);
	STRTarget target;
	if (!_TRConvertAddress(inAddress, inAddressSize, target)) __Fail(errorType_Transport, 101);
	inT->connecting = true;
}

// The firewall address is checked here and the target address in StartConnect; nothing else of the
// firewall is used.
void URegularTransport::StartConnectThruFirewall(TRegularTransport inT, const void *inAddress, u32 inAddressSize,
	const void *inFirewall, u32 inFirewallSize, u32, u32)
{
	Require(inT);
	STRTarget target;
	if (!_TRConvertAddress(inFirewall, inFirewallSize, target)) __Fail(errorType_Transport, 101);
	StartConnect(inT, inAddress, inAddressSize, 0);
}

// Returns 3 when connected and 1 when connecting. Before StartConnect, or after Disconnect, it
// fails with kConnectionRefused.
u16 URegularTransport::GetConnectStatus(TRegularTransport inT)
{
	Require(inT);
	if (inT->connected) return 3;
	if (inT->connecting) return 1;
	_FailWinError(kConnectionRefused, __FILE__, __LINE__);
}

// No message is posted, and bytes already delivered stay readable.
void URegularTransport::Disconnect(TRegularTransport inT)
{
	if (!inT) return;
	inT->connected = inT->connecting = false;
}

void URegularTransport::StartDisconnect(TRegularTransport inT) { Disconnect(inT); }

// The header and payload are one UMemory block; the caller gets the address just past the header.
void *URegularTransport::NewBuffer(u32 inSize)
{
	auto *b = (SBufferHeader *)UMemory::New(sizeof(SBufferHeader) + inSize);
	b->size = inSize;
	return b + 1;
}

u32 URegularTransport::GetBufferSize(const void *inBuffer) { return inBuffer ? HeaderOf(inBuffer)->size : 0; }

void URegularTransport::DisposeBuffer(void *inBuffer)
{
	if (inBuffer) UMemory::Dispose((TPtr)HeaderOf(inBuffer));
}

// The buffer is consumed whether or not inSize was 0.
void URegularTransport::SendBuffer(TRegularTransport inT, void *inBuffer)
{
	Require(inT);
	Require(inBuffer);
	Send(inT, inBuffer, HeaderOf(inBuffer)->size);
	DisposeBuffer(inBuffer);
}

void URegularTransport::Send(TRegularTransport inT, const void *inData, u32 inSize)
{
	Require(inT);
	if (inSize) inT->sent.insert(inT->sent.end(), (const u8 *)inData, (const u8 *)inData + inSize);
}

// Takes everything readable into a new buffer, which the caller frees with DisposeBuffer. Returns
// false with a null buffer when nothing is readable.
bool URegularTransport::ReceiveBuffer(TRegularTransport inT, void *&outBuffer, u32 &outSize)
{
	outBuffer = nullptr;
	outSize = 0;
	Require(inT);
	u32 n = Readable(inT);
	if (!n) return false;
	outBuffer = NewBuffer(n);
	outSize = Receive(inT, outBuffer, n);
	return true;
}

// Any read cancels a pending size wait. Copies min(readable, inMaxSize): with 5 readable and a
// maximum of 3, 3 bytes are copied and 2 are left.
u32 URegularTransport::Receive(TRegularTransport inT, void *outData, u32 inMaxSize)
{
	if (!inT || !inMaxSize) return 0;
	inT->requested = 0;
	u32 n = Readable(inT) < inMaxSize ? Readable(inT) : inMaxSize;
	if (n) std::memcpy(outData, inT->input.data() + inT->readOffset, n);
	inT->readOffset += n;
	return n;
}

u32 URegularTransport::GetReceiveSize(TRegularTransport inT) { return inT ? Readable(inT) : 0; }
u32 URegularTransport::GetUnsentSize(TRegularTransport) { return 0; }
void URegularTransport::BeginSendBatch() {}
void URegularTransport::EndSendBatch() {}

// If enough is already readable, it posts at once and clears the wait; otherwise Deliver posts
// once the size is reached. A size of 0 clears the wait.
void URegularTransport::NotifyReceivedSize(TRegularTransport inT, u32 inSize)
{
	Require(inT);
	inT->requested = inSize;
	if (inSize && Readable(inT) >= inSize) {
		inT->requested = 0;
		Post(inT, msg_DataArrived);
	}
}

void URegularTransport::NotifyReadyToSend(TRegularTransport inT)
{
	Require(inT);
	Post(inT, msg_ReadyToSend);
}

bool URegularTransport::IsReadyToSend(TRegularTransport inT) { return inT != nullptr; }

u32 URegularTransport::GetProxyServerAddress(u16, void *, u32, const void *, u32) { return 0; }
bool URegularTransport::IsRegisteredForProtocol(const u8 *) { return false; }
bool URegularTransport::RegisterProtocol(const u8 *) { return false; }
bool URegularTransport::LaunchURL(const void *, u32, u32 *, u32 *) { return false; }

// Needs at least 16 bytes of room, else General 2. Always reports the IPv4 loopback 127.0.0.1.
u32 URegularTransport::GetLocalAddress(TRegularTransport inT, void *outAddress, u32 inMaxSize)
{
	Require(inT);
	if (!outAddress || inMaxSize < 16) __Fail(errorType_General, 2);
	SIPAddress a = {};
	a.type = addressType_IP;
	const u8 loopback[4] = {127, 0, 0, 1};
	UMemory::Copy(&a.address, loopback, 4);
	UMemory::Copy(outAddress, &a, sizeof(a));
	return sizeof(a);
}

// Everything is taken at once here, so nothing is ever left queued.
void _TRGetUnsentData(TRegularTransport inT, CPtrList<SSendData> &)
{
	Require(inT);
}

// The head is sent first, so sent holds head and data back to back.
void _TRSendJoined(TRegularTransport inT, const void *inHead, u32 inHeadSize, const void *inData, u32 inDataSize)
{
	URegularTransport::Send(inT, inHead, inHeadSize);
	URegularTransport::Send(inT, inData, inDataSize);
}

// Session ids need no randomness here; the same id every time keeps runs repeatable.
void UGUID::Generate(SGUID &outGUID)
{
	outGUID = SGUID{0x01234567, 0x89AB, 0x4DEF, 0x80, 0x01, {2, 3, 4, 5, 6, 7}};
}
