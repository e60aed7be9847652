/*
 * Parses an HTTP response as its bytes arrive in one growing buffer, and keeps the process-wide
 * cookie store. Bytes come in through Append or Reserve/Commit. Parse then waits for the status
 * line, walks header lines from lineStart (HeaderLine records the fields it knows), and frames the
 * body by Content-Length, by chunked decoding done in place, or by the connection's close. Fail
 * sets failed and clears Complete, so a failed response never completes and takes no more bytes.
 * Set-Cookie lines feed _HttpSetCookie, which builds SHttpCookie records in _gCookieList;
 * _HttpCookieLine later picks the matching ones, longest path first, for a Cookie line.
 */
#include "UHttpResponse.h"
#include "UMemory.h"
#include "UText.h"
#include "UByteOrder.h"
#include <ctime>

// The cap that every body size check below compares against; it starts at kHttpMaxBodySize and can
// be changed at run time.
u32 _UHMaxBodySize = kHttpMaxBodySize;
// When nonzero, Now returns this value instead of the system clock, so expiry can be tested at a
// fixed time.
s64 _UHNowForTests = 0;
// Owns every stored cookie for the process; its destructor frees them.
CCookieList _gCookieList;

namespace {

// States of the chunked decoder kept in chunkState; Init clears the record, so each response
// starts at chunk_SizeLine (0).
enum {
	chunk_SizeLine = 0,	// a size line comes next
	// chunkLeft bytes of the current chunk are still to be taken.
	chunk_Data = 1,
	chunk_DataEnd = 2,	// the CR LF after a chunk's data
	chunk_Trailer = 3	// after the last chunk: trailer lines up to an empty one
};

// Buffer size of the first Reserve; later growth doubles from the current room.
const u32 kFirstRoom = 4096;
// Offset of the three-digit status code in "HTTP/x.y NNN"; 9 is the length of "HTTP/1.1 ".
const u32 kStatusCodeOffset = 9;
// The length of "HTTP/": Parse needs this many bytes to decide whether a status line is there,
// unless the connection has closed.
const u32 kHeadlessCheckSize = 5;

// Maps a Content-Type value to a four-character code; lineLength is the length of the whole header
// line, including the 14-byte "Content-Type: " name.
struct STypeRule {
	const char *value;
	// With orLonger false only a line of exactly lineLength matches, so a parameter after the type
	// (such as "; charset=...") gets no code.
	u32 lineLength;
	bool orLonger;
	const char *code;
};

// Tried in order; the first rule whose value prefixes the header value and whose length test
// passes wins. Example: "Content-Type: text/html" is 14 + 9 = 23 bytes and matches the first rule;
// "Content-Type: text/html; charset=x" is longer and still matches because orLonger is set, while
// "Content-Type: image/gif; x" matches nothing.
const STypeRule kTypeRules[] = {
	{"text/html", 23, true, "TEXT"}, {"text/plain", 23, true, "TEXT"}, {"image/gif", 23, false, "GIFf"},
	{"image/jpeg", 24, true, "JPEG"}, {"image/pjpeg", 24, true, "JPEG"}, {"image/bmp", 23, true, "BMP "},
	{"image/x-xbitmap", 23, true, "BMP "}, {"video/quicktime", 29, false, "MooV"},
	{"video/mpeg", 24, false, "MPG "}, {"video/avi", 23, false, "AVI "}, {"audio/mp3", 23, false, "MP3 "},
	{"audio/x-pn-realaudio", 34, false, "RAE "},
};

// Length of a NUL-terminated C string; inText must not be null.
u32 Length(const char *inText)
{
	u32 n = 0;
	while (inText[n]) n++;
	return n;
}

// Case-insensitive prefix test of a counted byte run against a C string; false when the run is
// shorter than the prefix.
bool StartsWith(const u8 *inText, u32 inSize, const char *inPrefix)
{
	u32 n = Length(inPrefix);
	return inSize >= n && UText::CompareInsensitive(inText, inPrefix, n) == 0;
}

// The length check comes first, so the compare never reads past either text.
bool EqualsText(const u8 *inText, u32 inSize, const char *inOther)
{
	return inSize == Length(inOther) && UText::CompareInsensitive(inText, inOther, inSize) == 0;
}

// Only space and tab count as blanks; CR and LF never reach here, because lines are already cut at
// their CR LF.
bool IsBlank(u8 inChar)
{
	return inChar == ' ' || inChar == '\t';
}

// Trims in place by moving the pointer and shrinking the size; a run of only blanks ends with
// ioSize 0.
void Trim(const u8 *&ioText, u32 &ioSize)
{
	while (ioSize && IsBlank(*ioText)) ioText++, ioSize--;
	while (ioSize && IsBlank(ioText[ioSize - 1])) ioSize--;
}

// Keeps at most inMax bytes after the length byte and truncates the rest; inMax must fit the
// destination and a u8. inData is read only when inSize is nonzero.
void SetPString(u8 *outText, u32 inMax, const u8 *inData, u32 inSize)
{
	if (inSize > inMax) inSize = inMax;
	outText[0] = (u8)inSize;
	if (inSize) UMemory::Copy(outText + 1, inData, inSize);
}

// The value of a "Name:" line, trimmed; false for another name.
bool FieldValue(const u8 *inLine, u32 inSize, const char *inName, const u8 *&outValue, u32 &outSize)
{
	// The name carries its own separator and is matched without regard to case, so no blank may
	// stand between the name and its colon.
	if (!StartsWith(inLine, inSize, inName)) return false;
	u32 n = Length(inName);
	outValue = inLine + n;
	outSize = inSize - n;
	Trim(outValue, outSize);
	return true;
}

// Decimal digits only; false for anything else. A value past 32 bits stays past every cap.
bool ParseDecimal(const u8 *inText, u32 inSize, u32 &outValue)
{
	// An empty value is not a number, so a bare "Content-Length:" leaves hasLength unset.
	if (!inSize) return false;
	u64 v = 0;
	for (u32 i = 0; i < inSize; i++) {
		if (inText[i] < '0' || inText[i] > '9') return false;
		// Once v passes 32 bits it stops growing, so a long run of digits cannot overflow the u64,
		// although later bytes are still checked for being digits.
		if (v <= 0xFFFFFFFFu) v = v * 10 + (inText[i] - '0');
	}
	// Clamping to the largest u32 keeps an oversized length above any cap instead of letting it
	// wrap to a small number.
	if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
	outValue = (u32)v;
	return true;
}

// Value of a hex digit in either case, or -1, which ends the digit run in ParseChunkSize.
int HexDigit(u8 inChar)
{
	if (inChar >= '0' && inChar <= '9') return inChar - '0';
	if (inChar >= 'a' && inChar <= 'f') return inChar - 'a' + 10;
	if (inChar >= 'A' && inChar <= 'F') return inChar - 'A' + 10;
	return -1;
}

// A chunk-size line without its CR LF: hexadecimal digits, then blanks or an extension after ';'.
bool ParseChunkSize(const u8 *inLine, u32 inSize, u32 &outSize)
{
	// The check after each digit rejects a size past 32 bits before the next multiply; leading
	// zeros keep v at 0 and cost nothing.
	u64 v = 0;
	u32 i = 0;
	for (; i < inSize && HexDigit(inLine[i]) >= 0; i++) {
		v = v * 16 + (u32)HexDigit(inLine[i]);
		if (v > 0xFFFFFFFFu) return false;
	}
	// A line that does not begin with a hex digit (empty, or starting with a blank) is malformed.
	if (i == 0) return false;
	while (i < inSize && IsBlank(inLine[i])) i++;
	// After the digits and any blanks, only the line end or a ';' extension may follow, and the
	// extension is not read. Example: "1a ;x=y" gives 26, while "1a x" fails.
	if (i < inSize && inLine[i] != ';') return false;
	outSize = (u32)v;
	return true;
}

// Returns the CR of the first CR LF within inSize bytes, or null. A CR as the last byte does not
// count, so a CR LF split across two arrivals is found on a later pass.
const u8 *FindLineEnd(const u8 *inData, u32 inSize)
{
	for (u32 i = 0; i + 1 < inSize; i++)
		if (inData[i] == '\r' && inData[i + 1] == '\n') return inData + i;
	return nullptr;
}

// Returns 0 for any other line or type; the code is read big-endian, so its four characters keep
// their order in the value.
u32 TypeCode(const u8 *inLine, u32 inSize)
{
	const u32 nameSize = 14;	// "Content-Type: "
	// The name is tested with its trailing space, so "Content-Type:text/html" gets code 0 even
	// though HeaderLine sends it here.
	if (!StartsWith(inLine, inSize, "Content-Type: ")) return 0;
	for (const STypeRule &rule : kTypeRules) {
		// inSize - nameSize cannot underflow, because the StartsWith above required at least 14
		// bytes.
		if (!StartsWith(inLine + nameSize, inSize - nameSize, rule.value)) continue;
		if (inSize == rule.lineLength || (rule.orLonger && inSize > rule.lineLength)) return ReadBE32(rule.code);
	}
	return 0;
}

// Failure is final: Parse and Append return at once when failed is set, and clearing Complete and
// endedExactly keeps the body from being used and the connection from being reused.
void Fail(SHttpResponse &ioR)
{
	ioR.failed = true;
	ioR.flags &= ~httpFlag_Complete;
	ioR.endedExactly = false;
}

// endedExactly is true only when inEnd, the byte after the response, is the end of the buffer,
// meaning no bytes beyond this response were read.
void Complete(SHttpResponse &ioR, u32 inEnd)
{
	ioR.flags |= httpFlag_Complete;
	ioR.endedExactly = inEnd == ioR.length;
}

// The code is read where it stands in the status line, never from the line after a short one.
bool HasStatusCode(const SHttpResponse &inR, char inFirst)
{
	// Needs 12 bytes, through the end of the code, with no line break among them; a short line
	// such as "HTTP/1.0\r\n" therefore never has byte 9 of the next line taken as its code.
	const u32 end = kStatusCodeOffset + 3;
	if (inR.length < end) return false;
	for (u32 i = 0; i < end; i++)
		if (inR.data[i] == '\r' || inR.data[i] == '\n') return false;
	return inR.data[kStatusCodeOffset] == inFirst;
}

// Handles one header line, without its CR LF. A few fields are recognized by case-insensitive
// prefix and the rest are ignored; the status is checked again for each line from the status line
// at the start of the buffer.
void HeaderLine(SHttpResponse &ioR, const u8 *inLine, u32 inSize)
{
	const u8 *value;
	u32 size;
	bool isSuccess = HasStatusCode(ioR, '2');
	if (FieldValue(inLine, inSize, "Content-Length:", value, size)) {
		u32 n;
		// Once chunked is seen, a later Content-Length is ignored, and the chunked branch clears
		// an earlier one, so chunked framing always wins. A value that cannot be read leaves any
		// earlier length in place.
		if (!(ioR.flags & httpFlag_Chunked) && ParseDecimal(value, size, n)) {
			ioR.contentLength = n;
			ioR.hasLength = true;
		}
	} else if (FieldValue(inLine, inSize, "Transfer-Encoding:", value, size)) {
		// Only the exact value "chunked" (in any case) switches the framing; a list such as "gzip,
		// chunked" does not.
		if (EqualsText(value, size, "chunked")) {
			ioR.flags |= httpFlag_Chunked;
			// From here contentLength counts the decoded bytes, starting at 0.
			ioR.contentLength = 0;
			ioR.hasLength = false;
		}
	} else if (FieldValue(inLine, inSize, "Location:", value, size)) {
		// Truncated to 255 bytes, the room in location; lastModified below keeps 63.
		SetPString(ioR.location, 255, value, size);
	} else if (FieldValue(inLine, inSize, "Last-Modified:", value, size)) {
		SetPString(ioR.lastModified, 63, value, size);
	} else if (FieldValue(inLine, inSize, "Set-Cookie:", value, size)) {
		// Without the request's host and path a cookie has no scope, so it is dropped.
		if (ioR.host && ioR.path) _HttpSetCookie(value, size, ioR.host, ioR.path);
	} else if (isSuccess && StartsWith(inLine, inSize, "Content-Type:")) {
		ioR.typeCode = TypeCode(inLine, inSize);
	}
}

// Of all statuses only 304 is acted on here: it has no body, so the response completes as soon as
// its header ends.
void ParseStatus(SHttpResponse &ioR)
{
	if (HasStatusCode(ioR, '3') && UMemory::Equal(ioR.data + kStatusCodeOffset, "304", 3))
		ioR.flags |= httpFlag_Complete | httpFlag_NotModified;
}

void HeaderEnded(SHttpResponse &ioR, u32 inBodyOffset)
{
	// bodyOffset is the first byte after the blank line; bodyEnd starts there and grows as body
	// bytes are accepted.
	ioR.flags |= httpFlag_HeaderParsed;
	ioR.bodyOffset = ioR.bodyEnd = inBodyOffset;
	if (ioR.flags & httpFlag_NotModified) {
		Complete(ioR, inBodyOffset);
		return;
	}
	// An announced length above the cap fails before any of the body is buffered.
	if (ioR.hasLength && ioR.contentLength > _UHMaxBodySize) Fail(ioR);
}

// Resumes at lineStart, so lines handled in earlier passes are not read again; the status line at
// offset 0 never reaches HeaderLine.
void ParseHeader(SHttpResponse &ioR)
{
	ParseStatus(ioR);
	for (;;) {
		const u8 *line = ioR.data + ioR.lineStart;
		const u8 *end = FindLineEnd(line, ioR.length - ioR.lineStart);
		if (!end) break;
		u32 size = (u32)(end - line);
		// The lineStart test keeps the status line from ever counting as the blank line that ends
		// the header.
		if (!size && ioR.lineStart) {
			// Example: a header whose blank line ends at byte 65,537 fails even though all of it
			// arrived.
			if (ioR.lineStart + 2 > kHttpMaxHeaderSize) Fail(ioR);
			else HeaderEnded(ioR, ioR.lineStart + 2);
			return;
		}
		if (ioR.lineStart) HeaderLine(ioR, line, size);
		// Each line is passed over together with its CR LF, hence size + 2.
		ioR.lineStart += size + 2;
	}
	// With no blank line yet, more than kHttpMaxHeaderSize buffered bytes fails; fewer wait for
	// more data.
	if (ioR.length > kHttpMaxHeaderSize) Fail(ioR);
}

// Moves bytes of the current chunk that have arrived down to the end of the decoded body.
void TakeChunkData(SHttpResponse &ioR, u32 &ioRaw)
{
	// n is limited both by what has arrived and by what remains of the chunk. bodyEnd is never
	// past ioRaw, so the copy moves bytes down over the framing already consumed. Example:
	// "5\r\nhello" with bodyEnd 100 and ioRaw 103 copies 5 bytes from 103 to 100.
	u32 n = ioR.length - ioRaw;
	if (n > ioR.chunkLeft) n = ioR.chunkLeft;
	if (ioR.bodyEnd != ioRaw) UMemory::Copy(ioR.data + ioR.bodyEnd, ioR.data + ioRaw, n);
	ioR.bodyEnd += n;
	ioRaw += n;
	ioR.chunkLeft -= n;
	// contentLength counts the decoded bytes, which each size line checks against the cap.
	ioR.contentLength += n;
	if (!ioR.chunkLeft) ioR.chunkState = chunk_DataEnd;
}

// One step of the chunked decoding; false when it needs more bytes or stopped.
bool ChunkStep(SHttpResponse &ioR, u32 &ioRaw)
{
	// Returns true only when the chunk is finished, so the loop goes on to its CR LF; otherwise
	// every byte that arrived was taken and the decoder waits.
	if (ioR.chunkState == chunk_Data) {
		TakeChunkData(ioR, ioRaw);
		return ioR.chunkState != chunk_Data;
	}
	const u8 *line = ioR.data + ioRaw;
	u32 available = ioR.length - ioRaw;
	// Searches at most kHttpMaxChunkLineSize bytes, so an overlong line fails instead of being
	// searched without end.
	const u8 *end = FindLineEnd(line, available < kHttpMaxChunkLineSize ? available : kHttpMaxChunkLineSize);
	if (!end) {
		// With no CR LF in the window, the response fails only once the window is full; otherwise
		// it waits for more bytes.
		if (available >= kHttpMaxChunkLineSize) Fail(ioR);
		return false;
	}
	u32 size = (u32)(end - line);
	// The line and its CR LF are consumed before the state decides what the line means.
	ioRaw += size + 2;
	if (ioR.chunkState == chunk_DataEnd) {
		// The CR LF after a chunk's data must form an empty line; any byte before it is malformed.
		if (size) Fail(ioR);
		ioR.chunkState = chunk_SizeLine;
	} else if (ioR.chunkState == chunk_Trailer) {
		// Trailer lines are skipped unread; the empty one completes the response, and ioRaw past
		// its CR LF is the response's end.
		if (!size) Complete(ioR, ioRaw);
	} else if (!ParseChunkSize(line, size, ioR.chunkLeft)
		|| ioR.chunkLeft > _UHMaxBodySize - ioR.contentLength) {
		Fail(ioR);
	} else {
		// A zero size marks the last chunk, which trailer lines follow.
		ioR.chunkState = ioR.chunkLeft ? chunk_Data : chunk_Trailer;
	}
	// Stops the loop on failure or completion.
	return !ioR.failed && !(ioR.flags & httpFlag_Complete);
}

// The undecoded bytes start right after the decoded body; what a pass leaves moves down to it.
void DecodeChunks(SHttpResponse &ioR)
{
	// raw starts at bodyEnd because the previous pass moved its undecoded tail there.
	u32 raw = ioR.bodyEnd;
	while (raw < ioR.length && ChunkStep(ioR, raw)) {}
	// After completion, bytes left past raw come after this response, so the connection cannot
	// carry another request.
	if (ioR.flags & httpFlag_Complete) ioR.endedExactly = raw == ioR.length;
	u32 tail = ioR.length - raw;
	// Restores the layout of header, decoded body, then undecoded tail, and shrinks length to
	// match. Example: with bodyOffset 100 and "5\r\nhello\r\n3" received, raw stops at 110 before
	// "3", bodyEnd is 105, the "3" moves to 105, and length becomes 106.
	if (tail && raw != ioR.bodyEnd) UMemory::Copy(ioR.data + ioR.bodyEnd, ioR.data + raw, tail);
	ioR.length = ioR.bodyEnd + tail;
}

void ParseBody(SHttpResponse &ioR)
{
	if (ioR.flags & httpFlag_Chunked) {
		DecodeChunks(ioR);
		return;
	}
	// Raw body bytes after the header.
	u32 have = ioR.length - ioR.bodyOffset;
	if (ioR.hasLength) {
		// bodyEnd stops at the announced length even when more bytes arrived; Complete then leaves
		// endedExactly false.
		ioR.bodyEnd = ioR.bodyOffset + (have < ioR.contentLength ? have : ioR.contentLength);
		if (have >= ioR.contentLength) Complete(ioR, ioR.bodyEnd);
	} else {
		// With neither a length nor chunking, the body runs until the close, and Closed marks it
		// complete.
		ioR.bodyEnd = ioR.length;
		if (have > _UHMaxBodySize) Fail(ioR);
	}
}

}

void UHttpResponse::Init(SHttpResponse &outR, const u8 *inHost, const u8 *inPath)
{
	// Clears every field, the buffer pointer included, so a record holding a buffer must be
	// disposed before it is set up again, as Dispose does.
	UMemory::Clear(&outR, sizeof(outR));
	outR.host = inHost;
	outR.path = inPath;
}

void UHttpResponse::Dispose(SHttpResponse &ioR)
{
	UMemory::Dispose((TPtr)ioR.data);
	// Init is given host and path back because they belong to the request and outlast a reset.
	Init(ioR, ioR.host, ioR.path);
}

u8 *UHttpResponse::Reserve(SHttpResponse &ioR, u32 inSize)
{
	// Computed in 64 bits so that length + inSize cannot wrap.
	u64 needed = (u64)ioR.length + inSize;
	if (needed <= ioR.room) return ioR.data + ioR.length;
	// Doubles from 4096, or from the current room, until the need fits. Example: room 4096, length
	// 4000 and inSize 1000 need 5000, so room becomes 8192.
	u64 room = ioR.room ? ioR.room : kFirstRoom;
	while (room < needed) room *= 2;
	// When doubling goes past 32 bits, exactly the needed size is taken; only a need beyond 32
	// bits fails.
	if (room > 0xFFFFFFFFu) room = needed;
	if (room > 0xFFFFFFFFu) {
		Fail(ioR);
		return nullptr;
	}
	// The buffer may move, so pointers into data taken before this call must not be used after it.
	ioR.data = (u8 *)UMemory::Reallocate((TPtr)ioR.data, (size_t)room);
	ioR.room = (u32)room;
	return ioR.data + ioR.length;
}

void UHttpResponse::Commit(SHttpResponse &ioR, u32 inSize)
{
	// inSize must not exceed the room Reserve returned; nothing is parsed here.
	ioR.length += inSize;
}

void UHttpResponse::Append(SHttpResponse &ioR, const void *inData, u32 inSize)
{
	// Does nothing after failure, so a failed response stops growing.
	if (!inSize || ioR.failed) return;
	u8 *p = Reserve(ioR, inSize);
	// A null from Reserve has already failed the response.
	if (!p) return;
	UMemory::Copy(p, inData, inSize);
	Commit(ioR, inSize);
}

// Called after each batch of new bytes; each call resumes where the last one stopped, through
// lineStart, chunkState and bodyEnd.
void UHttpResponse::Parse(SHttpResponse &ioR)
{
	if (ioR.failed) return;
	if (!(ioR.flags & httpFlag_HeaderParsed)) {
		// Fewer than 5 bytes cannot show whether a status line is there, unless the connection
		// closed and no more will come.
		if (ioR.length < kHeadlessCheckSize && !ioR.closed) return;
		// Data that does not start with "HTTP/" is a response without a header: it is complete at
		// once, and its body is the whole buffer from offset 0.
		if (!StartsWith(ioR.data, ioR.length, "HTTP/")) {
			ioR.flags |= httpFlag_HeaderParsed | httpFlag_Complete;
			ioR.headerless = true;
			ioR.bodyEnd = ioR.length;
			return;
		}
		ParseHeader(ioR);
		// Still inside the header, so the parser waits for more bytes.
		if (ioR.failed || !(ioR.flags & httpFlag_HeaderParsed)) return;
		// A 304 is complete as soon as its header is.
		if (ioR.flags & httpFlag_Complete) return;
	} else if (ioR.headerless) {
		// Later bytes of a headerless response extend its body, up to the cap.
		ioR.bodyEnd = ioR.length;
		if (ioR.length > _UHMaxBodySize) Fail(ioR);
		return;
	}
	if (ioR.flags & httpFlag_Complete) {
		// Bytes that arrive after the end mean the connection carried more than this response.
		if (ioR.length != ioR.bodyEnd) ioR.endedExactly = false;
		return;
	}
	ParseBody(ioR);
}

void UHttpResponse::Closed(SHttpResponse &ioR)
{
	ioR.closed = true;
	// Parses once more with closed set, so a reply shorter than 5 bytes still gets classified.
	Parse(ioR);
	// A closed connection can never carry another request.
	ioR.endedExactly = false;
	if (ioR.failed) return;
	// A close before the announced length or the last chunk cut the body: never a complete resource.
	bool framed = ioR.hasLength || (ioR.flags & httpFlag_Chunked);
	if ((ioR.flags & httpFlag_HeaderParsed) && !(ioR.flags & httpFlag_Complete) && !ioR.headerless && framed) {
		Fail(ioR);
		return;
	}
	// The header never ended: what was received counts as header, and the body is empty.
	if (!(ioR.flags & httpFlag_HeaderParsed)) {
		ioR.flags |= httpFlag_HeaderParsed;
		ioR.bodyOffset = ioR.bodyEnd = ioR.length;
	}
	// What is left here (a body that runs until the close, or a cut-off header) counts as
	// complete.
	ioR.flags |= httpFlag_Complete;
}

const u8 *UHttpResponse::GetBody(const SHttpResponse &inR, u32 &outSize)
{
	// Only the decoded part is returned; a chunked response's undecoded tail lies past bodyEnd.
	outSize = 0;
	if (!(inR.flags & httpFlag_HeaderParsed) || !inR.data) return nullptr;
	outSize = inR.bodyEnd - inR.bodyOffset;
	return inR.data + inR.bodyOffset;
}

namespace {

// Bit 0 of SHttpCookie flags.
const u8 kSecure = 1;

// The domain is the host or one of its parents, matched at a dot.
bool DomainMatches(const u8 *inDomain, u32 inDomainSize, const u8 *inHost, u32 inHostSize)
{
	if (!inDomainSize || inDomainSize > inHostSize) return false;
	const u8 *tail = inHost + inHostSize - inDomainSize;
	if (UText::CompareInsensitive(tail, inDomain, inDomainSize) != 0) return false;
	return inDomainSize == inHostSize || tail[-1] == '.';
}

u32 NameSize(const SHttpCookie *inCookie)
{
	// The name is the text before the first '=', or all of the data when there is none.
	const u8 *p = (const u8 *)inCookie->data;
	const u8 *equals = (const u8 *)UMemory::SearchByte('=', p, inCookie->dataSize);
	return equals ? (u32)(equals - p) : inCookie->dataSize;
}

bool SamePString(const u8 *inA, const u8 *inB)
{
	return inA[0] == inB[0] && UText::CompareInsensitive(inA + 1, inB + 1, inA[0]) == 0;
}

bool SameCookie(const SHttpCookie *inA, const SHttpCookie *inB)
{
	// A cookie is identified by its name compared byte for byte, with domain and path compared
	// without case.
	u32 n = NameSize(inA);
	return n == NameSize(inB) && UMemory::Equal(inA->data, inB->data, n) && SamePString(inA->domain, inB->domain)
		&& SamePString(inA->path, inB->path);
}

s64 Now()
{
	// Seconds since 1970 from the C library clock, unless the test value is set.
	return _UHNowForTests ? _UHNowForTests : (s64)std::time(nullptr);
}

s64 DaysFromCivil(s64 inYear, u32 inMonth, u32 inDay)
{
	// Counts days since 1970-01-01 with years starting in March, so the leap day falls last, in
	// 400-year eras of 146097 days. Example: 1970-01-01 becomes year 1969, era 4, yearOfEra 369
	// and dayOfYear 306, so dayOfEra is 135080 and 4 × 146097 + 135080 − 719468 = 0.
	inYear -= inMonth <= 2;
	s64 era = (inYear >= 0 ? inYear : inYear - 399) / 400;
	u32 yearOfEra = (u32)(inYear - era * 400);
	u32 dayOfYear = (153 * (inMonth + (inMonth > 2 ? -3 : 9)) + 2) / 5 + inDay - 1;
	u32 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
	return era * 146097 + (s64)dayOfEra - 719468;
}

// Reads a run of digits at ioPos (at most inMax of them).
bool Number(const u8 *inText, u32 inSize, u32 &ioPos, u32 inMax, u32 &outValue)
{
	// Digits beyond inMax are left for the caller: "2024" read with inMax 2 gives 20. Returns
	// false when no digit was read.
	u32 start = ioPos, v = 0;
	while (ioPos < inSize && ioPos - start < inMax && inText[ioPos] >= '0' && inText[ioPos] <= '9')
		v = v * 10 + (inText[ioPos++] - '0');
	outValue = v;
	return ioPos > start;
}

u32 MonthNumber(const u8 *inText, u32 inSize)
{
	// Compares the first three bytes with each month's three letters in any case; returns 1 to 12,
	// or 0.
	static const char kMonths[] = "janfebmaraprmayjunjulaugsepoctnovdec";
	if (inSize < 3) return 0;
	for (u32 m = 0; m < 12; m++)
		if (UText::CompareInsensitive(inText, kMonths + m * 3, 3) == 0) return m + 1;
	return 0;
}

void SkipSeparators(const u8 *inText, u32 inSize, u32 &ioPos)
{
	while (ioPos < inSize && (IsBlank(inText[ioPos]) || inText[ioPos] == '-' || inText[ioPos] == ',')) ioPos++;
}

}

// "Wdy, DD Mon YYYY HH:MM:SS GMT" and the older "Weekday, DD-Mon-YY HH:MM:SS GMT".
bool _HttpParseDate(const u8 *inText, u32 inSize, s64 &outSeconds)
{
	const u8 *comma = (const u8 *)UMemory::SearchByte(',', inText, inSize);
	// The weekday, of any length, is skipped by starting after the first comma; without a comma,
	// parsing starts at the first byte.
	u32 pos = comma ? (u32)(comma - inText) + 1 : 0;
	u32 day, year, hour, minute, second;
	SkipSeparators(inText, inSize, pos);
	if (!Number(inText, inSize, pos, 2, day)) return false;
	SkipSeparators(inText, inSize, pos);
	u32 month = MonthNumber(inText + pos, inSize - pos);
	if (!month) return false;
	// The month takes exactly three bytes, which MonthNumber already required.
	pos += 3;
	SkipSeparators(inText, inSize, pos);
	u32 yearStart = pos;
	if (!Number(inText, inSize, pos, 4, year)) return false;
	// A year of one or two digits maps 0–69 to 2000–2069 and 70–99 to 1970–1999, so "94" gives
	// 1994 and "05" gives 2005.
	if (pos - yearStart <= 2) year += year < 70 ? 2000 : 1900;
	SkipSeparators(inText, inSize, pos);
	if (!Number(inText, inSize, pos, 2, hour) || pos >= inSize || inText[pos++] != ':'
		|| !Number(inText, inSize, pos, 2, minute) || pos >= inSize || inText[pos++] != ':'
		|| !Number(inText, inSize, pos, 2, second))
		return false;
	// A second of 60 is accepted; the day is checked only against 31, not against its month.
	if (!day || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
	// Example: "Thu, 01 Jan 1970 00:00:01 GMT" gives 0 days, so outSeconds is 1.
	outSeconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
	return true;
}

u32 _HttpHostNameSize(const u8 *inHost)
{
	// Searches only the host bytes after the length byte: "a.org:8080" gives 5.
	const u8 *colon = (const u8 *)UMemory::SearchByte(':', inHost + 1, inHost[0]);
	return colon ? (u32)(colon - inHost - 1) : inHost[0];
}

void _DisposeCookie(SHttpCookie *inCookie)
{
	// Accepts null; otherwise frees the data block, then the record.
	if (!inCookie) return;
	UMemory::Dispose(inCookie->data);
	UMemory::Dispose((TPtr)inCookie);
}

CCookieList::~CCookieList()
{
	// The list owns its cookies, so they are freed together with it.
	RemoveAll();
}

void CCookieList::RemoveAll()
{
	while (GetItemCount()) _DisposeCookie(RemoveItem(GetItemCount()));
}

// The same name, domain and path replaces a cookie; a past expiry deletes it.
void CCookieList::AddCookie(SHttpCookie *inCookie)
{
	// At most one match can exist, because each add removes the earlier one, so the loop stops at
	// the first.
	for (u32 i = 1; i <= GetItemCount(); i++) {
		if (!SameCookie(GetItem(i), inCookie)) continue;
		_DisposeCookie(RemoveItem(i));
		break;
	}
	// A past expiry removes the old cookie above and stores nothing, which is how a server deletes
	// a cookie.
	if (IsExpired(inCookie->expires)) {
		_DisposeCookie(inCookie);
		return;
	}
	// At the cap, item 1, the oldest one added, goes first.
	if (GetItemCount() >= kHttpMaxCookieCount) _DisposeCookie(RemoveItem(1));
	// Ownership has already passed to the list, so the cookie is freed if AddItem throws.
	try {
		AddItem(inCookie);
	} catch (...) {
		_DisposeCookie(inCookie);
		throw;
	}
}

bool CCookieList::GetNextCookie(SHttpCookie *&outCookie, u32 &ioIndex)
{
	// ioIndex counts the cookies already returned (0 to begin). Expired ones met on the way are
	// freed and removed, so the index stays on the next live cookie.
	outCookie = nullptr;
	while (ioIndex < GetItemCount()) {
		SHttpCookie *c = GetItem(ioIndex + 1);
		if (IsExpired(c->expires)) {
			_DisposeCookie(RemoveItem(ioIndex + 1));
			continue;
		}
		ioIndex++;
		outCookie = c;
		return true;
	}
	return false;
}

// An expiry that cannot be read keeps the cookie for the process, as one without expiry.
bool CCookieList::IsExpired(const u8 *inExpires)
{
	s64 when;
	// No expiry text, or one _HttpParseDate cannot read, keeps the cookie until the process ends.
	if (!inExpires || !inExpires[0] || !_HttpParseDate(inExpires + 1, inExpires[0], when)) return false;
	return when <= Now();
}

namespace {

// Pointers into the Set-Cookie text, not copies; they are valid only as long as that text.
struct SCookieAttributes {
	const u8 *expires = nullptr;
	u32 expiresSize = 0;
	const u8 *domain = nullptr;
	u32 domainSize = 0;
	const u8 *path = nullptr;
	u32 pathSize = 0;
	bool secure = false;
};

void ReadAttribute(const u8 *inText, u32 inSize, SCookieAttributes &ioA)
{
	// Unknown attributes are ignored; when an attribute repeats, the last one wins.
	Trim(inText, inSize);
	const u8 *value;
	u32 size;
	if (FieldValue(inText, inSize, "Expires=", value, size)) ioA.expires = value, ioA.expiresSize = size;
	else if (FieldValue(inText, inSize, "Domain=", value, size)) ioA.domain = value, ioA.domainSize = size;
	else if (FieldValue(inText, inSize, "Path=", value, size)) ioA.path = value, ioA.pathSize = size;
	else if (EqualsText(inText, inSize, "secure")) ioA.secure = true;
}

void ReadAttributes(const u8 *inText, u32 inSize, SCookieAttributes &outA)
{
	// Splits on ';'; an empty piece, as in ";;", matches nothing.
	while (inSize) {
		const u8 *semicolon = (const u8 *)UMemory::SearchByte(';', inText, inSize);
		u32 n = semicolon ? (u32)(semicolon - inText) : inSize;
		ReadAttribute(inText, n, outA);
		if (!semicolon) break;
		inText += n + 1;
		inSize -= n + 1;
	}
}

// A Domain the host does not match, or that names no more than a top-level domain, is refused.
bool ChooseDomain(const SCookieAttributes &inA, const u8 *inHost, u8 *outDomain)
{
	u32 hostSize = _HttpHostNameSize(inHost);
	const u8 *domain = inA.domain;
	u32 size = inA.domainSize;
	// Without Domain, the cookie is tied to the request host, with any port removed.
	if (!domain || !size) {
		SetPString(outDomain, 255, inHost + 1, hostSize);
		return true;
	}
	// A leading dot is dropped before matching, so ".a.org" and "a.org" behave the same.
	if (*domain == '.') domain++, size--;
	if (size > 255 || !DomainMatches(domain, size, inHost + 1, hostSize)) return false;
	if (size != hostSize && !UMemory::SearchByte('.', domain, size)) return false;
	SetPString(outDomain, 255, domain, size);
	return true;
}

}

void _HttpSetCookie(const u8 *inValue, u32 inSize, const u8 *inHost, const u8 *inPath)
{
	const u8 *semicolon = (const u8 *)UMemory::SearchByte(';', inValue, inSize);
	// The cookie data is the trimmed text before the first ';'; the rest holds the attributes.
	u32 dataSize = semicolon ? (u32)(semicolon - inValue) : inSize;
	const u8 *data = inValue;
	Trim(data, dataSize);
	// Empty data, or data longer than kHttpMaxCookieSize, is dropped.
	if (!dataSize || dataSize > kHttpMaxCookieSize) return;
	// It goes back in a Cookie line: a line break in it would end that line and start one the server wrote.
	if (UMemory::SearchByte('\r', data, dataSize) || UMemory::SearchByte('\n', data, dataSize)) return;
	SCookieAttributes a;
	if (semicolon) ReadAttributes(semicolon + 1, (u32)(inValue + inSize - semicolon - 1), a);
	// A path over 255 bytes is dropped rather than truncated, since a shorter path prefix would
	// match more request paths.
	if (a.pathSize > 255) return;
	// Zeroed so that every text starts empty and flags is clear.
	SHttpCookie *c = (SHttpCookie *)UMemory::NewClear(sizeof(SHttpCookie));
	if (!ChooseDomain(a, inHost, c->domain)) {
		_DisposeCookie(c);
		return;
	}
	try {
		c->data = UMemory::New(data, dataSize);
	} catch (...) {
		_DisposeCookie(c);
		throw;
	}
	c->dataSize = dataSize;
	// The expiry is kept as text, truncated to 63 bytes, and parsed each time it is checked.
	SetPString(c->expires, 63, a.expires, a.expiresSize);
	if (a.path) SetPString(c->path, 255, a.path, a.pathSize);
	else SetPString(c->path, 255, inPath + 1, inPath[0]);
	c->flags = a.secure ? kSecure : 0;
	// AddCookie takes ownership, replacing or deleting a cookie of the same identity.
	_gCookieList.AddCookie(c);
}

namespace {

bool CookieMatches(const SHttpCookie *inCookie, const u8 *inHost, const u8 *inPath)
{
	// Cookies flagged secure are never matched, so none is ever sent.
	if (inCookie->flags & kSecure) return false;
	if (!DomainMatches(inCookie->domain + 1, inCookie->domain[0], inHost + 1, _HttpHostNameSize(inHost))) return false;
	// Paths match by case-insensitive prefix: "/a" matches "/ab" as well as "/a/x".
	return inCookie->path[0] <= inPath[0]
		&& UText::CompareInsensitive(inCookie->path + 1, inPath + 1, inCookie->path[0]) == 0;
}

}

// Longer paths first; among equal lengths the earlier stored first.
u32 _HttpCookieLine(const u8 *inHost, const u8 *inPath, TPtr &outText)
{
	outText = nullptr;
	CPtrList<SHttpCookie> matches;
	SHttpCookie *c;
	u32 index = 0;
	// Collects the live matching cookies; GetNextCookie also removes expired ones from the store
	// on the way.
	while (_gCookieList.GetNextCookie(c, index)) {
		if (!CookieMatches(c, inHost, inPath)) continue;
		// Insertion sort by path length, longest first: it moves back only past shorter paths, so
		// equal lengths keep their stored order.
		u32 at = matches.GetItemCount();
		while (at && matches.GetItem(at)->path[0] < c->path[0]) at--;
		matches.InsertItem(at + 1, c);
	}
	u32 size = 0;
	// Each cookie counts its data plus "; ", and the last separator is removed below. Example:
	// "a=1" and "b=22" give 3 + 2 + 4 + 2 − 2 = 9 bytes, "a=1; b=22".
	for (u32 i = 1; i <= matches.GetItemCount(); i++) size += matches.GetItem(i)->dataSize + 2;
	if (!size) return 0;
	size -= 2;
	// The text is not NUL-terminated; the returned size is its only length.
	outText = UMemory::New(size);
	u8 *p = (u8 *)outText;
	for (u32 i = 1; i <= matches.GetItemCount(); i++) {
		if (i > 1) *p++ = ';', *p++ = ' ';
		p += UMemory::Copy(p, matches.GetItem(i)->data, matches.GetItem(i)->dataSize);
	}
	return size;
}
