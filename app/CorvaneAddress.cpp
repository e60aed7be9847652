/*
 * Splits an address text into a length-prefixed host and a port. A scheme prefix found anywhere in
 * the text is skipped along with up to two slashes. A bare "0" or a "0:" host becomes the loopback
 * address, and the port comes from the transport library's parser.
 */
#include "CorvaneAddress.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransport.h"

void _ParseServerAddress(const u8 *inText, u8 *outHost, u16 &outPort)
{
	static const char kScheme[] = "corvane:";
	const u8 *text = inText ? inText + 1 : nullptr;
	u32 size = inText ? inText[0] : 0;
	const u8 *found = (const u8 *)UText::SearchInsensitive(kScheme, sizeof(kScheme) - 1, text, size);
	if (found) {
		// Skips past the scheme: when it is found at offset 0, skip is 8, and two following
		// slashes make it 10.
		u32 skip = (u32)(found - text) + sizeof(kScheme) - 1;
		for (u32 slashes = 0; slashes < 2 && skip < size && text[skip] == '/'; slashes++) skip++;
		text += skip;
		size -= skip;
	}
	static const u8 kLoopback[] = "\x09" "127.0.0.1";
	// "0" alone gives the loopback host and port 0.
	if (size == 1 && text[0] == '0') {
		UMemory::Copy(outHost, kLoopback, kLoopback[0] + 1u);
		outPort = 0;
		return;
	}
	outPort = (u16)UTransport::GetPortFromAddressText(addressType_InternetName, text, size);
	// "0:5500" gives the loopback host and keeps the port already parsed from the text.
	if (size > 2 && text[0] == '0' && text[1] == ':') {
		UMemory::Copy(outHost, kLoopback, kLoopback[0] + 1u);
		return;
	}
	const u8 *colon = (const u8 *)UMemory::SearchByte(':', text, size);
	u32 hostSize = colon ? (u32)(colon - text) : size;
	// The host is clipped to 255 bytes so that its length fits in the single length byte.
	if (hostSize > kMaxHostText) hostSize = kMaxHostText;
	if (hostSize) UMemory::Copy(outHost + 1, text, hostSize);
	outHost[0] = (u8)hostSize;
}
