// An HTTP response as the server sends it (status, header fields, Set-Cookie, chunked body), read whole and in
// pieces: both must give the same fields, body and Cookie line.
#include "FuzzPlatform.h"
#include "UError.h"
#include "UHttpResponse.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Bits of the first input byte; both reads get the same close flag, so only the piece sizes differ
// between them.
enum {
	choice_Close = 1,	// the server closes after the bytes
	choice_SmallCap = 2	// a body cap of 4 KiB instead of the default
};

const u8 kHost[] = "\x0fwww.example.com";
const u8 kPath[] = "\x06/x/y/z";
const s64 kNow = 1700000000;

struct SResult {
	std::string body;
	std::string cookies;
	std::string location;
	std::string lastModified;
	u32 typeCode = 0;
	u8 flags = 0;
	bool exact = false;
	bool failed = false;
	bool operator!=(const SResult &o) const
	{
		return body != o.body || cookies != o.cookies || location != o.location || lastModified != o.lastModified
			|| typeCode != o.typeCode || flags != o.flags || exact != o.exact || failed != o.failed;
	}
};

// The layout invariants after each Parse: bodyOffset <= bodyEnd <= length <= room, a body longer
// than the cap only once failed, and never complete and failed at once.
void CheckLayout(const SHttpResponse &inR)
{
	if (inR.length > inR.room || inR.bodyEnd > inR.length || inR.bodyOffset > inR.bodyEnd) std::abort();
	if (inR.bodyEnd - inR.bodyOffset > _UHMaxBodySize && !inR.failed) std::abort();
	if ((inR.flags & httpFlag_Complete) && inR.failed) std::abort();
}

std::string CookieLine()
{
	TPtr text;
	u32 n = _HttpCookieLine(kHost, kPath, text);
	std::string line = text ? std::string((const char *)text, n) : std::string();
	UMemory::Dispose(text);
	return line;
}

// inPieces 0 appends everything at once; otherwise each piece is 1 + seed % (1 + inPieces % 64)
// bytes, e.g. inPieces 1 gives pieces of 1 or 2 bytes.
SResult Read(const u8 *inData, u32 inSize, u8 inPieces, bool inClose)
{
	// Cleared so cookies stored by the other read cannot show up in this Cookie line.
	_gCookieList.RemoveAll();
	SHttpResponse r;
	UHttpResponse::Init(r, kHost, kPath);
	u32 seed = inPieces;
	for (u32 at = 0; at < inSize;) {
		u32 n = inPieces ? 1 + (seed = seed * 1103515245 + 12345) % (1 + inPieces % 64) : inSize;
		if (n > inSize - at) n = inSize - at;
		UHttpResponse::Append(r, inData + at, n);
		UHttpResponse::Parse(r);
		CheckLayout(r);
		at += n;
	}
	// Closed comes only after every byte is in, as a peer closing after sending.
	if (inClose) UHttpResponse::Closed(r);
	CheckLayout(r);
	SResult out;
	u32 size;
	const u8 *body = UHttpResponse::GetBody(r, size);
	if (body) out.body.assign((const char *)body, size);
	out.cookies = CookieLine();
	out.location.assign((const char *)r.location + 1, r.location[0]);
	out.lastModified.assign((const char *)r.lastModified + 1, r.lastModified[0]);
	out.typeCode = r.typeCode;
	out.flags = r.flags;
	out.exact = r.endedExactly;
	out.failed = r.failed;
	UHttpResponse::Dispose(r);
	_gCookieList.RemoveAll();
	return out;
}

void Exercise(CFuzzInput &ioInput)
{
	u8 flags = ioInput.TakeByte();
	u8 pieces = ioInput.TakeByte();
	u32 size;
	const u8 *bytes = ioInput.TakeRest(size);
	// The cap is a global, so it is saved and restored to hold only for this input.
	u32 savedCap = _UHMaxBodySize;
	_UHMaxBodySize = flags & choice_SmallCap ? 4096 : kHttpMaxBodySize;
	_UHNowForTests = kNow;
	try {
		SResult whole = Read(bytes, size, 0, flags & choice_Close);
		// OR-ing in 1 keeps the seed nonzero, so the second read is always in pieces.
		SResult inPieces = Read(bytes, size, pieces | 1, flags & choice_Close);
		if (whole != inPieces) std::abort();
	} catch (const SError &) {
		_gCookieList.RemoveAll();
	}
	_UHMaxBodySize = savedCap;
	_UHNowForTests = 0;
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
