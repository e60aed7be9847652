/*
 * Writes and sends the header that opens each transfer connection, and starts the TCP connection
 * it goes over. SendTransferHeader lays the header and up to 16 extra bytes into one stack buffer
 * and sends them together. StartTransferTransportConnect builds the connection, directly or
 * through the firewall when one is named, and hands it to the caller.
 */
#include "SMyTransferHeader.h"
#include "Corvane.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UMemory.h"
#include "UTransport.h"

void WriteTransferHeader(const SMyTransferHeader &inHeader, u8 *outBytes)
{
	WriteBE32(outBytes, kTransferMagic);
	WriteBE32(outBytes + 4, inHeader.refNum);
	WriteBE32(outBytes + 8, inHeader.dataSize);
	WriteBE16(outBytes + 12, inHeader.type);
	WriteBE16(outBytes + 14, 0);
}

void SendTransferHeader(TTransport inTransport, const SMyTransferHeader &inHeader, const void *inExtra,
	u32 inExtraSize)
{
	const u32 kMaxExtra = 16;
	// More than 16 extra bytes raises a general error before anything is sent.
	if (inExtraSize > kMaxExtra) __Fail(errorType_General, 2);
	u8 bytes[kTransferHeaderSize + kMaxExtra];
	WriteTransferHeader(inHeader, bytes);
	if (inExtraSize) UMemory::Copy(bytes + kTransferHeaderSize, inExtra, inExtraSize);
	UTransport::Send(inTransport, bytes, kTransferHeaderSize + inExtraSize);
}

// The server's base port plus 1, or plus 3 through the HTTP tunnel, on a copy of the session's address: the main
// connection's record keeps its own port.
TTransport CMyApplication::StartTransferTransportConnect()
{
	StTransport transport(UTransport::New(transport_TCP, !mOptions.bUseHttp, 0));
	UTransport::SetMessageHandler(transport.mRef, MessageHandler, this);
	SInternetNameAddress address = mAddress;
	address.type = addressType_InternetName;
	address.port = (u16)((mBasePortNum & 0xFFFF) + (mOptions.bUseHttp ? 3 : 1));
	// The size is the name's length plus 5: for a 10-character name, 15.
	u32 size = address.name[0] + 5u;
	if (mFirewallAddress.name[0])
		UTransport::StartConnectThruFirewall(transport.mRef, &address, size, &mFirewallAddress,
			mFirewallAddress.name[0] + 5u, 0, 0);
	else UTransport::StartConnect(transport.mRef, &address, size, 0);
	// Until Release, the StTransport holder owns the transport; Release passes it to the caller.
	return transport.Release();
}
