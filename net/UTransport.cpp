/*
 * Puts two transport implementations behind one handle. Each TTransportObj holds either a regular
 * transport or an HTTP tunnel, chosen by New's flag. Every call that takes a handle checks that
 * flag and forwards to the matching module. Init sets up both modules. Buffers, send batches,
 * proxy lookup and URL handling go to the regular module only. The two address-text helpers at the
 * end work on raw bytes and call neither module.
 */
#include "UTransport.h"
#include "URegularTransport.h"
#include "UHttpTransport.h"
#include "UError.h"
#include "UMemory.h"

// Either a Winsock transport or an HTTP tunnel, chosen at creation.
struct TTransportObj {
	// Only meaningful when isRegular is true; New then assigns this member and leaves tunnel
	// unassigned.
	TRegularTransport impl;
	THttpTransport tunnel;
	bool isRegular;
};

namespace {

// Every handle-based forwarder asks this first, so a null handle reaches Require before any field
// is read.
bool IsTunnel(TTransport inTransport)
{
	Require(inTransport);
	return !inTransport->isRegular;
}

bool IsBlank(u8 inChar)
{
	// Space plus bytes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
	return inChar == ' ' || (inChar >= 9 && inChar <= 13);
}

bool IsLetterDigitOrPunct(u8 inChar)
{
	// Printable ASCII other than space, 33 to 126; control bytes and bytes from 127 up fail.
	return inChar > 32 && inChar < 127;
}

}

void UTransport::Init()
{
	URegularTransport::Init();
	UHttpTransport::Init();
}

bool UTransport::HasTCP()
{
	return URegularTransport::HasTCP();
}

TTransport UTransport::New(u32 inProtocol, bool inIsRegular, u32 inOptions)
{
	TTransportObj *t = (TTransportObj *)UMemory::NewClear(sizeof(TTransportObj));
	// If the inner object cannot be made, the outer block is freed and the exception passes on, so
	// New never returns a half-built handle.
	try {
		if (inIsRegular) t->impl = URegularTransport::New(inProtocol, inOptions);
		else t->tunnel = UHttpTransport::New(inProtocol, inOptions);
	} catch (...) {
		UMemory::Dispose((TPtr)t);
		throw;
	}
	// Set only once creation has succeeded; Dispose relies on it to pick which inner object to
	// free.
	t->isRegular = inIsRegular;
	return t;
}

void UTransport::Dispose(TTransport inTransport)
{
	// A null handle does nothing, so StTransport can dispose a handle it has already released.
	if (!inTransport) return;
	// The inner object goes first, then the outer block that holds it.
	if (inTransport->isRegular) URegularTransport::Dispose(inTransport->impl);
	else UHttpTransport::Dispose(inTransport->tunnel);
	UMemory::Dispose((TPtr)inTransport);
}

void UTransport::SetMessageHandler(TTransport inTransport, TMessageProc inProc, void *inContext)
{
	if (IsTunnel(inTransport)) UHttpTransport::SetMessageHandler(inTransport->tunnel, inProc, inContext, inTransport);
	else URegularTransport::SetMessageHandler(inTransport->impl, inProc, inContext, inTransport);
}

void UTransport::PostMessage(TTransport inTransport, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority)
{
	if (IsTunnel(inTransport)) UHttpTransport::PostMessage(inTransport->tunnel, inMsg, inData, inDataSize, inPriority);
	else URegularTransport::PostMessage(inTransport->impl, inMsg, inData, inDataSize, inPriority);
}

bool UTransport::IsConnected(TTransport inTransport)
{
	if (IsTunnel(inTransport)) return UHttpTransport::IsConnected(inTransport->tunnel);
	return URegularTransport::IsConnected(inTransport->impl);
}

void UTransport::StartConnect(TTransport inTransport, const void *inAddress, u32 inAddressSize, u32 inSeconds)
{
	if (IsTunnel(inTransport)) UHttpTransport::StartConnect(inTransport->tunnel, inAddress, inAddressSize, inSeconds);
	else URegularTransport::StartConnect(inTransport->impl, inAddress, inAddressSize, inSeconds);
}

void UTransport::StartConnectThruFirewall(TTransport inTransport, const void *inAddress, u32 inAddressSize,
	const void *inFirewall, u32 inFirewallSize, u32 inSeconds, u32 inOptions)
{
	if (IsTunnel(inTransport))
		UHttpTransport::StartConnectThruFirewall(inTransport->tunnel, inAddress, inAddressSize, inFirewall,
			inFirewallSize, inSeconds, inOptions);
	else URegularTransport::StartConnectThruFirewall(inTransport->impl, inAddress, inAddressSize, inFirewall,
		inFirewallSize, inSeconds, inOptions);
}

u16 UTransport::GetConnectStatus(TTransport inTransport)
{
	if (IsTunnel(inTransport)) return UHttpTransport::GetConnectStatus(inTransport->tunnel);
	return URegularTransport::GetConnectStatus(inTransport->impl);
}

void UTransport::Disconnect(TTransport inTransport)
{
	if (IsTunnel(inTransport)) UHttpTransport::Disconnect(inTransport->tunnel);
	else URegularTransport::Disconnect(inTransport->impl);
}

// Buffers come from the regular module for both kinds, so a buffer from NewBuffer may be handed to
// a tunnel's SendBuffer too.
void *UTransport::NewBuffer(u32 inSize)
{
	return URegularTransport::NewBuffer(inSize);
}

void UTransport::DisposeBuffer(void *inBuffer)
{
	URegularTransport::DisposeBuffer(inBuffer);
}

void UTransport::SendBuffer(TTransport inTransport, void *inBuffer)
{
	bool isTunnel;
	// SendBuffer owns the buffer from the call onwards. If the handle check throws, the buffer is
	// disposed before rethrowing so it does not leak.
	try {
		isTunnel = IsTunnel(inTransport);
	} catch (...) {
		DisposeBuffer(inBuffer);
		throw;
	}
	if (isTunnel) UHttpTransport::SendBuffer(inTransport->tunnel, inBuffer);
	else URegularTransport::SendBuffer(inTransport->impl, inBuffer);
}

void UTransport::Send(TTransport inTransport, const void *inData, u32 inSize)
{
	if (IsTunnel(inTransport)) UHttpTransport::Send(inTransport->tunnel, inData, inSize);
	else URegularTransport::Send(inTransport->impl, inData, inSize);
}

void UTransport::BeginSendBatch()
{
	// Batching lives in the regular module only, so it holds back direct-connection sends and does
	// not touch tunnel sends.
	URegularTransport::BeginSendBatch();
}

void UTransport::EndSendBatch()
{
	URegularTransport::EndSendBatch();
}

bool UTransport::ReceiveBuffer(TTransport inTransport, void *&outBuffer, u32 &outSize)
{
	if (IsTunnel(inTransport)) return UHttpTransport::ReceiveBuffer(inTransport->tunnel, outBuffer, outSize);
	return URegularTransport::ReceiveBuffer(inTransport->impl, outBuffer, outSize);
}

u32 UTransport::Receive(TTransport inTransport, void *outData, u32 inMaxSize)
{
	if (IsTunnel(inTransport)) return UHttpTransport::Receive(inTransport->tunnel, outData, inMaxSize);
	return URegularTransport::Receive(inTransport->impl, outData, inMaxSize);
}

u32 UTransport::GetReceiveSize(TTransport inTransport)
{
	if (IsTunnel(inTransport)) return UHttpTransport::GetReceiveSize(inTransport->tunnel);
	return URegularTransport::GetReceiveSize(inTransport->impl);
}

u32 UTransport::GetUnsentSize(TTransport inTransport)
{
	if (IsTunnel(inTransport)) return UHttpTransport::GetUnsentSize(inTransport->tunnel);
	return URegularTransport::GetUnsentSize(inTransport->impl);
}

void UTransport::NotifyReceivedSize(TTransport inTransport, u32 inSize)
{
	if (IsTunnel(inTransport)) UHttpTransport::NotifyReceivedSize(inTransport->tunnel, inSize);
	else URegularTransport::NotifyReceivedSize(inTransport->impl, inSize);
}

void UTransport::NotifyReadyToSend(TTransport inTransport)
{
	if (IsTunnel(inTransport)) UHttpTransport::NotifyReadyToSend(inTransport->tunnel);
	else URegularTransport::NotifyReadyToSend(inTransport->impl);
}

bool UTransport::IsReadyToSend(TTransport inTransport)
{
	if (IsTunnel(inTransport)) return UHttpTransport::IsReadyToSend(inTransport->tunnel);
	return URegularTransport::IsReadyToSend(inTransport->impl);
}

u32 UTransport::GetProxyServerAddress(u16 inKind, void *outText, u32 inMaxSize, const void *inHost, u32 inHostSize)
{
	return URegularTransport::GetProxyServerAddress(inKind, outText, inMaxSize, inHost, inHostSize);
}

bool UTransport::IsRegisteredForProtocol(const u8 *inScheme)
{
	return URegularTransport::IsRegisteredForProtocol(inScheme);
}

bool UTransport::RegisterProtocol(const u8 *inScheme)
{
	return URegularTransport::RegisterProtocol(inScheme);
}

bool UTransport::LaunchURL(const void *inText, u32 inSize, u32 *ioStart, u32 *outEnd)
{
	return URegularTransport::LaunchURL(inText, inSize, ioStart, outEnd);
}

// The type argument is unused.
u32 UTransport::CleanUpAddressText(u16, const void *inText, u32 inSize, void *outText, u32 inMaxSize)
{
	const u8 *text = (const u8 *)inText;
	u8 *out = (u8 *)outText;
	u32 i = 0;
	while (i < inSize && IsBlank(text[i])) i++;
	u32 n = 0;
	// Bytes that are neither blank nor printable become 'x'. For example, "  host\x01:80 more"
	// gives "hostx:80" and returns 8.
	for (; i < inSize && !IsBlank(text[i]) && n < inMaxSize; i++) out[n++] = IsLetterDigitOrPunct(text[i]) ? text[i] : 'x';
	return n;
}

// A port is the digits after the last ':'; anything else after it ("host:80x") is no port.
u32 UTransport::GetPortFromAddressText(u16, const void *inText, u32 inSize)
{
	const u8 *text = (const u8 *)inText;
	const u8 *colon = (const u8 *)UMemory::SearchByteBackwards(':', text, inSize);
	// No colon, or a colon as the first byte, means no port; ":80" gives 0.
	if (!colon || colon == text) return 0;
	u32 value = 0;
	// An empty tail such as "host:" skips the loop and yields 0. "host:8080" builds 8, 80, 808,
	// then 8080.
	for (const u8 *p = colon + 1; p < text + inSize; p++) {
		if (*p < '0' || *p > '9') return 0;
		value = value * 10 + (u32)(*p - '0');
		// Checked after each digit, so the value stays far below u32 overflow. "h:65536" gives 0.
		if (value > 65535) return 0;
	}
	return value;
}
