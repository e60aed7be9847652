/*
 * Platform-independent helpers for the socket transport. One turns an address record into a target
 * that can be connected to. Another picks a proxy from the system's proxy text and bypass list.
 * Two more find and check a URL in text before it goes to the shell. They work on sized byte runs;
 * only the proxy and bypass texts are zero-terminated. _TRConvertAddress feeds the connect calls,
 * _TRChooseProxy feeds the proxy query, and _TRFindURLRun and _TRIsLaunchableURL decide what
 * LaunchURL opens.
 */
#include "URegularTransport.h"
#include "UTransport.h"
#include "UMemory.h"
#include "UText.h"
#include <cstring>

// A global, so it can be set before sockets are made; each socket takes the value current when it
// is created.
u32 _TRSendBufSize = 65536;

namespace {

// A decimal port of 1 to 65535 made of digits only.
bool ParsePort(const u8 *inText, u32 inSize, u16 &outPort)
{
	// More than five digits cannot be a port, and checking the length first keeps value at most
	// 99999, so it cannot overflow.
	if (inSize == 0 || inSize > 5) return false;
	u32 value = 0;
	for (u32 i = 0; i < inSize; i++) {
		if (inText[i] < '0' || inText[i] > '9') return false;
		value = value * 10 + (inText[i] - '0');
	}
	// Zero is refused, so "0" or "00000" parse as digits but give no port.
	if (value == 0 || value > 65535) return false;
	outPort = (u16)value;
	return true;
}

// Four decimal parts of 0 to 255; the result is in network order.
bool ParseDottedIPv4(const char *inText, u32 &outAddress)
{
	u8 parts[4];
	u32 part = 0, value = 0, digits = 0;
	for (const char *p = inText;; p++) {
		if (*p >= '0' && *p <= '9') {
			value = value * 10 + (*p - '0');
			// Checked at each digit, so "256" fails on its third digit and "0001" on its fourth;
			// up to three digits with leading zeros pass, as "010" gives 10.
			if (++digits > 3 || value > 255) return false;
			continue;
		}
		// Reached on any non-digit, the terminating zero included. An empty part, as in "1..2" or
		// a trailing dot, fails. A fifth part fails before it could be stored past the array.
		if (!digits || part > 3) return false;
		parts[part++] = (u8)value;
		value = digits = 0;
		if (*p == 0) break;
		if (*p != '.') return false;
	}
	if (part != 4) return false;
	// The parts lie in text order, which is network order, so copying the four bytes as they are
	// gives the network-order value.
	UMemory::Copy(&outAddress, parts, 4);
	return true;
}

bool IsBlankOrSeparator(u8 inChar)
{
	// Blanks, ';' and ',' separate entries in the proxy and bypass texts; 9 to 13 are tab through
	// carriage return.
	return inChar == ' ' || inChar == ';' || inChar == ',' || (inChar >= 9 && inChar <= 13);
}

u8 LowerASCII(u8 inChar)
{
	return inChar >= 'A' && inChar <= 'Z' ? (u8)(inChar + 32) : inChar;
}

// A bypass entry matches the whole host name, ignoring case; '*' stands for any run of characters. On a mismatch
// only the last '*' takes one character more, so the time stays the product of the two lengths.
bool MatchesBypassEntry(const u8 *inEntry, u32 inEntrySize, const u8 *inHost, u32 inHostSize)
{
	// Example: entry "*.lan" against "pc.lan". The star records host position 0. '.' then fails
	// against 'p' and 'c', so the host restarts at 1 and then 2. There ".lan" matches to the end,
	// and e reaches the entry's size.
	u32 e = 0, h = 0, afterStar = 0, starHost = 0;
	bool star = false;
	while (h < inHostSize) {
		if (e < inEntrySize && inEntry[e] == '*') {
			star = true;
			afterStar = ++e;
			starHost = h;
		} else if (e < inEntrySize && LowerASCII(inEntry[e]) == LowerASCII(inHost[h])) {
			e++;
			h++;
		} else if (star) {
			e = afterStar;
			h = ++starHost;
		} else {
			return false;
		}
	}
	while (e < inEntrySize && inEntry[e] == '*') e++;
	// Stars left at the end match an empty run, so "pc*" matches "pc"; any other entry character
	// left over means the host ran out first.
	return e == inEntrySize;
}

bool IsBypassed(const char *inBypass, const u8 *inHost, u32 inHostSize)
{
	const u8 *p = (const u8 *)inBypass;
	// Empty runs between neighbouring separators are skipped; the first entry that matches
	// bypasses the proxy.
	while (*p) {
		while (*p && IsBlankOrSeparator(*p)) p++;
		const u8 *start = p;
		while (*p && !IsBlankOrSeparator(*p)) p++;
		if (p > start && MatchesBypassEntry(start, (u32)(p - start), inHost, inHostSize)) return true;
	}
	return false;
}

// Cuts to the room given without a terminator, and returns the length actually copied.
u32 CopyCut(const char *inText, u32 inSize, void *outText, u32 inMaxSize)
{
	u32 n = inSize < inMaxSize ? inSize : inMaxSize;
	UMemory::Copy(outText, inText, n);
	return n;
}

}

bool _TRConvertAddress(const void *inAddress, u32 inSize, STRTarget &outTarget)
{
	UMemory::Clear(&outTarget, sizeof(outTarget));
	// Every record starts with a 2-byte type and a 2-byte port, read as they lie in the record.
	if (!inAddress || inSize < 6) return false;
	const u8 *bytes = (const u8 *)inAddress;
	u16 type, port;
	UMemory::Copy(&type, bytes, 2);
	UMemory::Copy(&port, bytes + 2, 2);
	if (type == addressType_IP) {
		// An IP record needs 12 bytes, though only the 4 address bytes after type and port are
		// read.
		if (inSize < 12) return false;
		outTarget.port = port;
		UMemory::Copy(&outTarget.address, bytes + 4, 4);
		return true;
	}
	if (type != addressType_InternetName) return false;
	// A name record holds a length byte and then that many text bytes, which may end in ":port".
	u32 length = bytes[4];
	if (length == 0 || inSize < length + 5) return false;
	const u8 *text = bytes + 5;
	const u8 *colon = (const u8 *)UMemory::SearchByte(':', text, length);
	u32 hostLength = colon ? (u32)(colon - text) : length;
	// A zero byte would cut the name looked up short of the name shown; an empty one names this machine.
	if (hostLength == 0 || UMemory::SearchByte(0, text, hostLength)) return false;
	// A nonzero port in the record wins over one in the text. With port 0 the text must carry a
	// valid ":port": "host" alone fails, while "host:8080" gives 8080.
	if (port) outTarget.port = port;
	else if (!colon || !ParsePort(colon + 1, length - hostLength - 1, outTarget.port)) return false;
	// hostLength is at most 255, since it comes from one length byte, so the name and its
	// terminator fit host[256].
	UMemory::Copy(outTarget.host, text, hostLength);
	outTarget.host[hostLength] = 0;
	outTarget.isName = !ParseDottedIPv4(outTarget.host, outTarget.address);
	return true;
}

u32 _TRChooseProxy(u16 inKind, const char *inProxy, const char *inBypass, const void *inHost, u32 inHostSize,
	void *outText, u32 inMaxSize)
{
	if (!inProxy || !*inProxy) return 0;
	// A bypassed host gets no proxy at all, whatever the kind.
	if (inHost && inHostSize && inBypass && IsBypassed(inBypass, (const u8 *)inHost, inHostSize)) return 0;
	// The order gives inKind 1 to 5 its prefix: 1 http, 2 https, 3 ftp, 4 gopher, 5 socks.
	static const char *const kPrefixes[] = {"http=", "https=", "ftp=", "gopher=", "socks="};
	u32 proxySize = (u32)std::strlen(inProxy);
	bool hasPrefix = false;
	for (const char *prefix : kPrefixes)
		if (UMemory::Search(prefix, (u32)std::strlen(prefix), inProxy, proxySize)) hasPrefix = true;
	// A text with no kind prefix anywhere names one proxy for every kind and is copied whole.
	if (!hasPrefix) return CopyCut(inProxy, proxySize, outText, inMaxSize);
	if (inKind < 1 || inKind > 5) return 0;
	const char *prefix = kPrefixes[inKind - 1];
	u32 prefixSize = (u32)std::strlen(prefix);
	// An entry starts the text or follows a separator, so "http=" is never found inside "https=".
	for (u32 i = 0; i + prefixSize <= proxySize; i++) {
		if (i && !IsBlankOrSeparator((u8)inProxy[i - 1])) continue;
		if (!UMemory::Equal(inProxy + i, prefix, prefixSize)) continue;
		u32 start = i + prefixSize, end = start;
		while (end < proxySize && !IsBlankOrSeparator((u8)inProxy[end])) end++;
		// The entry runs to the next separator. In "http=p1:80 https=p2:443", kind 2 skips the
		// http entry, because '=' differs from 's', and gives "p2:443".
		return CopyCut(inProxy + start, end - start, outText, inMaxSize);
	}
	// A prefixed text with no entry for this kind means no proxy.
	return 0;
}

bool _IsValidURLChar(u8 inChar)
{
	if ((inChar >= 'a' && inChar <= 'z') || (inChar >= 'A' && inChar <= 'Z') || (inChar >= '0' && inChar <= '9'))
		return true;
	// Letters, digits and these marks count, so blanks, double quotes, '<', '>' and control bytes
	// end a run. The zero byte is tested apart because strchr would find the terminator and accept
	// it.
	return inChar && std::strchr("!#$%&'()*+,-./:;=?@[\\]^_{|}~`", inChar) != nullptr;
}

bool _TRFindURLRun(const void *inText, u32 inSize, u32 inOffset, u32 &outStart, u32 &outEnd)
{
	if (!inText || inOffset > inSize) return false;
	const u8 *text = (const u8 *)inText;
	// The run grows both ways from the offset, so an offset anywhere inside a URL, or just past
	// its end, finds all of it.
	u32 start = inOffset, end = inOffset;
	while (start > 0 && _IsValidURLChar(text[start - 1])) start--;
	while (end < inSize && _IsValidURLChar(text[end])) end++;
	if (start == end) return false;
	outStart = start;
	outEnd = end;
	return true;
}

bool _TRIsLaunchableURL(const void *inURL, u32 inSize)
{
	static const char *const kSchemes[] = {"http", "https", "ftp", "mailto", "corvane"};
	// The scheme is everything before the first colon, compared whole and ignoring case, so
	// "HTTP:" passes and "xhttp:" does not.
	const u8 *colon = inURL ? (const u8 *)UMemory::SearchByte(':', inURL, inSize) : nullptr;
	if (!colon) return false;
	u32 schemeSize = (u32)(colon - (const u8 *)inURL);
	for (const char *scheme : kSchemes)
		if (UText::CompareInsensitive(inURL, schemeSize, scheme, (u32)std::strlen(scheme)) == 0) return true;
	return false;
}
