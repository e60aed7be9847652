/*
 * Scans banner page bodies for a few tags, using fixed-size windows so that no search strays more
 * than a bounded distance from the tag it starts at. Found texts go into length-prefixed buffers
 * of at most 255 characters through SetPString. Every address passes CheckURL, which cleans it
 * through UTransport and then either keeps an accepted scheme or joins the text to the page's
 * base. The settings at the end are plain globals, and the time bounds feed ClampTime during the
 * timing search.
 */
#include "CMyBannerPage.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransport.h"
#include <cstdlib>
#include <cstring>

namespace {

// Each entry is a length byte followed by the text. The setters copy through SetPString, which
// caps at 255, so a new value always fits its 256-byte row.
u8 gBannerPages[kBannerPageCount][256] = {
	"\x3A" "http://banners1.corvane.example/cgi-bin/network/banner.cgi",
	"\x3A" "http://banners2.corvane.example/cgi-bin/network/banner.cgi",
	"\x3A" "http://banners3.corvane.example/cgi-bin/network/banner.cgi",
	"\x3A" "http://banners4.corvane.example/cgi-bin/network/banner.cgi",
	"\x3A" "http://banners5.corvane.example/cgi-bin/network/banner.cgi",
	"\x3A" "http://banners6.corvane.example/cgi-bin/network/banner.cgi"};
u8 gCommunityPrefix[256] = "\x3A" "http://community.corvane.example/cgi-bin/community.cgi?id=";
const u8 kBuiltInLink[] = "\x1A" "http://www.corvane.example";
u8 gUpdatePage[256] = "\x26" "http://www.corvane.example/update.html";
// Display time bounds in milliseconds. ClampTime clamps into them, and _SetBannerTimeBounds keeps
// the minimum at least 1 and the maximum at least the minimum.
u32 gMinBannerTime = 10000, gMaxBannerTime = 3600000;

// How far past a tag its attribute name may start, how long a number and a quoted text may be, and
// how far past "<img" its src may start.
const u32 kNameWindow = 25, kValueWindow = 15, kTextWindow = 255, kSrcWindow = 256;

u8 Lower(u8 c) { return c >= 'A' && c <= 'Z' ? (u8)(c + 32) : c; }

// The first place of the pattern in [inFrom, inTo), ignoring case; inTo when none.
u32 FindInsensitive(const u8 *inText, u32 inFrom, u32 inTo, const char *inPattern)
{
	// The test i + n <= inTo keeps every compared byte inside the range, so a match must lie
	// wholly before inTo.
	u32 n = (u32)std::strlen(inPattern);
	for (u32 i = inFrom; i + n <= inTo; i++) {
		u32 k = 0;
		while (k < n && Lower(inText[i + k]) == Lower((u8)inPattern[k])) k++;
		if (k == n) return i;
	}
	return inTo;
}

u32 FindByte(const u8 *inText, u32 inFrom, u32 inTo, u8 inByte)
{
	for (u32 i = inFrom; i < inTo; i++)
		if (inText[i] == inByte) return i;
	return inTo;
}

u32 Min(u32 a, u32 b) { return a < b ? a : b; }

// A number as strtol reads it with base 0; false for none or one that is not positive.
bool ReadNumber(const u8 *inText, u32 inSize, u32 &outValue)
{
	char buffer[kValueWindow + 1];
	// At most 15 bytes are copied, so the buffer stays terminated. With base 0, a leading 0x reads
	// hex and a leading 0 reads octal, so "0x1E" gives 30. Anything above 0x7FFFFFFF is cut to
	// that.
	u32 n = Min(inSize, kValueWindow);
	UMemory::Copy(buffer, inText, n);
	buffer[n] = 0;
	char *end = nullptr;
	long value = std::strtol(buffer, &end, 0);
	if (end == buffer || value <= 0) return false;
	outValue = value > 0x7FFFFFFFL ? 0x7FFFFFFFu : (u32)value;
	return true;
}

u32 Clamp(u32 inValue, u32 inMin, u32 inMax) { return inValue < inMin ? inMin : inValue > inMax ? inMax : inValue; }

u32 ClampTime(u32 inSeconds)
{
	// Seconds become milliseconds in 64 bits, so large values cannot wrap. With the default
	// bounds, 30 gives 30000, 5 gives 5000 and is raised to 10000, and 7200 is lowered to 3600000.
	u64 ms = (u64)inSeconds * 1000;
	return ms < gMinBannerTime ? gMinBannerTime : ms > gMaxBannerTime ? gMaxBannerTime : (u32)ms;
}

// NAME="value" within the window after ioPos; ioPos moves to the closing quote.
bool ReadTimeValue(const u8 *inText, u32 inSize, u32 &ioPos, const char *inName, u32 &outValue)
{
	char pattern[24];
	std::strcpy(pattern, inName);
	std::strcat(pattern, "=\"");
	u32 n = (u32)std::strlen(pattern);
	// The pattern must start within kNameWindow bytes of ioPos, and the window end adds the
	// pattern's length so that a match starting at the last allowed place still lies wholly
	// inside. For "APP" the pattern is 5 bytes, so the window runs from ioPos to ioPos + 30.
	u32 windowEnd = Min(inSize, ioPos + kNameWindow + n);
	u32 at = FindInsensitive(inText, ioPos, windowEnd, pattern);
	if (at == windowEnd || at > ioPos + kNameWindow) return false;
	u32 start = at + n;
	// The closing quote must come within kValueWindow bytes of the value's start, or the value is
	// refused.
	u32 close = FindByte(inText, start, Min(inSize, start + kValueWindow), '"');
	if (close == Min(inSize, start + kValueWindow)) return false;
	if (!ReadNumber(inText + start, close - start, outValue)) return false;
	// Moving ioPos to the closing quote makes the next name search begin after this value, which
	// is why the names must appear in order.
	ioPos = close;
	return true;
}

void SetPString(u8 *outText, const u8 *inData, u32 inSize)
{
	// Longer texts are cut to 255, the most a length byte holds, so outText needs room for 256
	// bytes.
	u32 n = Min(inSize, 255);
	outText[0] = (u8)n;
	UMemory::Copy(outText + 1, inData, n);
}

bool StartsInsensitive(const u8 *inText, u32 inSize, const char *inPrefix)
{
	u32 n = (u32)std::strlen(inPrefix);
	// A search confined to [0, n) can only match at 0, which makes this a prefix test.
	return inSize >= n && FindInsensitive(inText, 0, n, inPrefix) == 0;
}

bool IsBlank(u8 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the text starts with a scheme ("word:" before any '/'): one not taken is refused, never made relative.
bool HasScheme(const u8 *inText, u32 inSize)
{
	for (u32 i = 0; i < inSize; i++) {
		u8 c = inText[i];
		// A colon as the first byte is no scheme. Otherwise the text must hold a letter first,
		// then letters, digits, '+', '-' or '.'. For example "ftp:x" has a scheme, while "a/b:c"
		// has none because '/' ends the scan.
		if (c == ':') return i > 0;
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i && ((c >= '0' && c <= '9') || c == '+' ||
				c == '-' || c == '.'))))
			return false;
	}
	return false;
}

}

bool CMyBannerPage::SearchCVBannerTimeTag(const void *inBody, u32 inSize, SMyBannerTimes &ioTimes)
{
	const u8 *text = static_cast<const u8 *>(inBody);
	if (!text) return false;
	static const char kOpen[] = "<!-- CVBANNERTIME";
	u32 at = FindInsensitive(text, 0, inSize, kOpen);
	if (at == inSize) return false;
	u32 pos = at + sizeof(kOpen) - 1, value = 0;
	// A missing value still answers true, because the comment was found. Fields read so far keep
	// their new values, and the later ones keep what ioTimes held.
	if (!ReadTimeValue(text, inSize, pos, "APP", value)) return true;
	ioTimes.appTime = ClampTime(value);
	if (!ReadTimeValue(text, inSize, pos, "SERV", value)) return true;
	ioTimes.servTime = ClampTime(value);
	if (!ReadTimeValue(text, inSize, pos, "TRAK", value)) return true;
	ioTimes.trakTime = ClampTime(value);
	if (!ReadTimeValue(text, inSize, pos, "SERV_RATIO", value)) return true;
	ioTimes.servRatio = Clamp(value, kMinBannerRatio, kMaxBannerRatio);
	if (!ReadTimeValue(text, inSize, pos, "TRAK_RATIO", value)) return true;
	ioTimes.trakRatio = Clamp(value, kMinBannerRatio, kMaxBannerRatio);
	return true;
}

bool CMyBannerPage::SearchMetaTag(const void *inBody, u32 inSize, const u8 *inPage, u8 *outAddress)
{
	outAddress[0] = 0;
	const u8 *text = static_cast<const u8 *>(inBody);
	if (!text) return false;
	static const char kMeta[] = "<META HTTP-EQUIV";
	// Each meta tag in turn: one with no REFRESH near it is passed over, but the first REFRESH tag
	// decides the result, whether or not an address is found in it.
	for (u32 at = FindInsensitive(text, 0, inSize, kMeta); at < inSize;
			at = FindInsensitive(text, at + 1, inSize, kMeta)) {
		// 7 is the length of REFRESH and 9 that of CONTENT=", added so that a match starting at
		// the last allowed place still fits in the window.
		u32 from = at + sizeof(kMeta) - 1, to = Min(inSize, from + kNameWindow + 7);
		u32 refresh = FindInsensitive(text, from, to, "REFRESH");
		if (refresh == to || refresh > from + kNameWindow) continue;
		from = refresh + 7;
		to = Min(inSize, from + kNameWindow + 9);
		u32 content = FindInsensitive(text, from, to, "CONTENT=\"");
		if (content == to || content > from + kNameWindow) return false;
		u32 open = content + 9, close = FindByte(text, open, Min(inSize, open + kTextWindow), '"');
		if (close == Min(inSize, open + kTextWindow)) return false;
		// The address is whatever follows URL= up to the closing quote, so content="5;
		// URL=next.html" gives next.html. CheckURL then makes it absolute with only http allowed.
		u32 url = FindInsensitive(text, open, close, "URL=");
		if (url == close) return false;
		SetPString(outAddress, text + url + 4, close - url - 4);
		return CheckURL(outAddress, inPage, false);
	}
	return false;
}

bool CMyBannerPage::SearchImageTag(const void *inBody, u32 inSize, const u8 *inPage, SMyImageTag &outTag)
{
	// Everything is cleared first, so missing parts leave empty texts, resolveLevel 0 and noCache
	// false.
	UMemory::Clear(&outTag, sizeof(outTag));
	const u8 *text = static_cast<const u8 *>(inBody);
	if (!text) return false;
	u32 img = FindInsensitive(text, 0, inSize, "<img");
	if (img == inSize) return false;
	// 5 is the length of src=", so a src starting at the last allowed place still fits in the
	// window.
	u32 from = img + 4, to = Min(inSize, from + kSrcWindow + 5);
	u32 src = FindInsensitive(text, from, to, "src=\"");
	if (src == to || src > from + kSrcWindow) return false;
	u32 open = src + 5, srcEnd = Min(inSize, open + kTextWindow), close = FindByte(text, open, srcEnd, '"');
	if (close == srcEnd) return false;
	SetPString(outTag.src, text + open, close - open);
	// The tag just before the image: a link when it is an "<a" tag.
	u32 lt = img;
	while (lt > 0 && text[lt - 1] != '<') lt--;
	// The scan goes back to the nearest '<' before "<img", and lt stays above 0 only when one was
	// found. That tag is a link only when it is "a" followed by a blank, as in <a href="x">.
	if (lt > 0 && lt + 1 < img && Lower(text[lt]) == 'a' && IsBlank(text[lt + 1])) {
		u32 href = FindInsensitive(text, lt, img, "href=\"");
		u32 hrefEnd = href == img ? img : FindByte(text, href + 6, img, '"');
		if (href < img && hrefEnd < img) {
			SetPString(outTag.href, text + href + 6, hrefEnd - href - 6);
			// The result is not used. A link that cannot be made an address is left empty by
			// CheckURL, and the image is still reported.
			CheckURL(outTag.href, inPage, true);
			// The 14 bytes skipped are those of resolvelevel=". The level is capped at
			// kMaxResolveLevel, so "9" gives 5. This attribute and nocache are looked for only
			// between the href's closing quote and the image.
			u32 level = FindInsensitive(text, hrefEnd + 1, img, "resolvelevel=\"");
			if (level < img) {
				u32 start = level + 14, end = FindByte(text, start, img, '"');
				u32 value = 0;
				if (end < img && ReadNumber(text + start, end - start, value))
					outTag.resolveLevel = (u8)Min(value, kMaxResolveLevel);
			}
			outTag.noCache = FindInsensitive(text, hrefEnd + 1, img, "nocache") < img;
		}
	}
	// The alt text must start within kNameWindow bytes of the src's closing quote, and it is kept
	// only when it closes within kTextWindow bytes.
	u32 after = close + 1, altTo = Min(inSize, after + kNameWindow + 5);
	u32 alt = FindInsensitive(text, after, altTo, "alt=\"");
	if (alt < altTo && alt <= after + kNameWindow) {
		u32 start = alt + 5, end = Min(inSize, start + kTextWindow), quote = FindByte(text, start, end, '"');
		if (quote < end) SetPString(outTag.comment, text + start, quote - start);
	}
	// True once src is found, whatever happened to the link and the alt text.
	return true;
}

bool CMyBannerPage::HasUpdateMarker(const void *inBody, u32 inSize)
{
	static const char kMarker[] = "<UPDATE_CORVANE_VERSION>";
	// A case-sensitive search over the whole body, unlike the tag searches above.
	return inBody && UMemory::Search(kMarker, sizeof(kMarker) - 1, inBody, inSize) != nullptr;
}

bool CMyBannerPage::CheckURL(u8 *ioAddress, const u8 *inPage, bool inAllowOtherSchemes)
{
	u8 clean[256];
	// Cleaned into a buffer of its own before any test. An accepted absolute address is copied
	// back whole, length byte included.
	clean[0] = (u8)UTransport::CleanUpAddressText(0, ioAddress + 1, ioAddress[0], clean + 1, 255);
	u32 n = clean[0];
	const u8 *a = clean + 1;
	if ((n > 7 && StartsInsensitive(a, n, "http://")) ||
			(inAllowOtherSchemes && ((n > 7 && StartsInsensitive(a, n, "mailto:")) ||
				(n > 8 && StartsInsensitive(a, n, "corvane:"))))) {
		UMemory::Copy(ioAddress, clean, n + 1);
		return true;
	}
	u32 pageSize = inPage ? inPage[0] : 0;
	const u8 *page = inPage ? inPage + 1 : nullptr;
	if (!n || HasScheme(a, n) || pageSize < 7 || !UMemory::Equal(page, "http://", 7)) {
		ioAddress[0] = 0;
		return false;
	}
	// The base: the page up to its last '/', unless that '/' is one of "http://".
	const u8 *slash = (const u8 *)UMemory::SearchByteBackwards('/', page, pageSize);
	u32 base = slash && slash - page > 6 ? (u32)(slash - page) : pageSize;
	u8 out[512];
	u32 size = 0;
	bool rooted = a[0] == '/', up = n >= 3 && a[0] == '.' && a[1] == '.' && a[2] == '/';
	// Plain relative: the base, a '/', then the text, so "img.gif" on a page ending in "/a/p.html"
	// gives ".../a/img.gif". At most 255 + 1 + 255 bytes are written, which fits in out.
	if (!rooted && !up) {
		UMemory::Copy(out, page, base);
		size = base;
		out[size++] = '/';
		UMemory::Copy(out + size, a, n);
		size += n;
	} else {
		const u8 *parent = (const u8 *)UMemory::SearchByteBackwards('/', page, base);
		u32 keep = parent && parent - page > 6 ? (u32)(parent - page) : base;
		UMemory::Copy(out, page, keep);
		size = keep;
		u32 skip = up ? 2 : 0;
		UMemory::Copy(out + size, a + skip, n - skip);
		size += n - skip;
	}
	// The page's own part is cleaned as well: the result is one address, whatever the page address held.
	ioAddress[0] = (u8)UTransport::CleanUpAddressText(0, out, size, ioAddress + 1, 255);
	if (ioAddress[0] <= 7) ioAddress[0] = 0;	// a page address with a blank in its host leaves nothing
	return ioAddress[0] != 0;
}

// The index wraps, so any number picks one of the pages; 7 gives the second.
const u8 *_GetBannerPageAddress(u32 inIndex) { return gBannerPages[inIndex % kBannerPageCount]; }

void _SetBannerPageAddress(u32 inIndex, const u8 *inAddress)
{
	SetPString(gBannerPages[inIndex % kBannerPageCount], inAddress + 1, inAddress[0]);
}

const u8 *_GetCommunityBannerPrefix() { return gCommunityPrefix; }
void _SetCommunityBannerPrefix(const u8 *inPrefix) { SetPString(gCommunityPrefix, inPrefix + 1, inPrefix[0]); }
const u8 *_GetBuiltInBannerLink() { return kBuiltInLink; }
const u8 *_GetUpdatePageAddress() { return gUpdatePage; }
void _SetUpdatePageAddress(const u8 *inAddress) { SetPString(gUpdatePage, inAddress + 1, inAddress[0]); }

void _GetBannerTimeBounds(u32 &outMin, u32 &outMax)
{
	outMin = gMinBannerTime;
	outMax = gMaxBannerTime;
}

void _SetBannerTimeBounds(u32 inMin, u32 inMax)
{
	// A minimum of 0 becomes 1 and a maximum below the minimum is raised to it, so ClampTime
	// always sees min <= max. For example, (0, 0) gives 1 and 1.
	gMinBannerTime = inMin ? inMin : 1;
	gMaxBannerTime = inMax > gMinBannerTime ? inMax : gMinBannerTime;
}

bool IsConfiguredBannerPage(const u8 *inAddress)
{
	// A built-in page must match exactly, length included.
	if (!inAddress || !inAddress[0]) return false;
	for (const u8 *page : gBannerPages)
		if (page[0] == inAddress[0] && UMemory::Equal(page + 1, inAddress + 1, page[0])) return true;
	u32 prefix = gCommunityPrefix[0];
	// Otherwise the address must be the community prefix followed by at least one byte, every one
	// of them a digit: the prefix plus "42" passes, while the prefix plus "42&x" or the prefix
	// alone does not.
	if (!prefix || inAddress[0] <= prefix || !UMemory::Equal(gCommunityPrefix + 1, inAddress + 1, prefix)) return false;
	for (u32 i = prefix + 1; i <= inAddress[0]; i++)
		if (inAddress[i] < '0' || inAddress[i] > '9') return false;
	return true;
}

EBannerLink ClassifyBannerLink(const void *inText, u32 inSize)
{
	// The scheme is the text before the first ':', so a text with no colon at all, such as a plain
	// path, is refused.
	const u8 *colon = inText ? (const u8 *)UMemory::SearchByte(':', inText, inSize) : nullptr;
	if (!colon) return kBannerLink_Refused;
	u32 scheme = (u32)(colon - (const u8 *)inText);
	static const char *const kSystemSchemes[] = {"http", "https", "mailto"};
	for (const char *s : kSystemSchemes)
		if (UText::CompareInsensitive(inText, scheme, s, (u32)std::strlen(s)) == 0) return kBannerLink_System;
	if (UText::CompareInsensitive(inText, scheme, "corvane", 7) == 0) return kBannerLink_Corvane;
	return kBannerLink_Refused;
}
