// The text readers and writers fed outside text: hex, GUIDs, numbers, the formatter with hostile widths and
// precisions, and the address and URL readers. Every output buffer is exactly as large as the maximum given, so a
// write past it shows, and every text read sits in a block of its own size.
#include "FuzzPlatform.h"
#include "UGUID.h"
#include "UMemory.h"
#include "URegularTransport.h"
#include "UText.h"
#include "UTransport.h"
#include "UURLText.h"
#include "ANSI.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const u32 kMaxOutput = 4096;	// the largest buffer a choice asks for; big enough for every routine's longest text
const u32 kMaxCompared = 4000;	// widths and precisions up to here are checked against the C library's output

// A block of exactly the size asked for, freed with the holder.
class CBlock {
public:
	explicit CBlock(u32 inSize) : mSize(inSize), mData((u8 *)std::malloc(inSize ? inSize : 1)) {}
	CBlock(const u8 *inData, u32 inSize) : CBlock(inSize) { if (inSize) std::memcpy(mData, inData, inSize); }
	~CBlock() { std::free(mData); }
	CBlock(const CBlock &) = delete;
	CBlock &operator=(const CBlock &) = delete;
	u8 *Data() const { return mData; }
	char *Chars() const { return (char *)mData; }
	u32 Size() const { return mSize; }
private:
	u32 mSize;
	u8 *mData;
};

// The text with a terminator after it, in a block that ends there.
CBlock *Terminated(const u8 *inText, u32 inSize)
{
	CBlock *block = new CBlock(inSize + 1);
	if (inSize) std::memcpy(block->Data(), inText, inSize);
	block->Data()[inSize] = 0;
	return block;
}

void Check(bool inCondition)
{
	if (!inCondition) std::abort();
}

bool IsHex(u8 inChar)
{
	return (inChar >= '0' && inChar <= '9') || (inChar >= 'A' && inChar <= 'F') || (inChar >= 'a' && inChar <= 'f');
}

int HexOf(u8 inChar)
{
	return inChar <= '9' ? inChar - '0' : (inChar | 0x20) - 'a' + 10;
}

void FuzzHexToData(CFuzzInput &ioInput)
{
	u32 max = ioInput.TakeWord() % 300, size;
	const u8 *rest = ioInput.TakeRest(size);
	CBlock text(rest, size), out(max);
	u32 written = UMemory::HexToData(text.Data(), size, out.Data(), max);
	Check(written <= max);
	// Pairs of digits, a lone digit before a non-digit or the end counts alone, everything else is skipped.
	u32 expected = 0;
	for (u32 i = 0; i < size && expected < max;) {
		if (!IsHex(rest[i])) { i++; continue; }
		int value = HexOf(rest[i++]);
		if (i < size && IsHex(rest[i])) value = value * 16 + HexOf(rest[i]);
		if (i < size) i++;
		Check(out.Data()[expected++] == value);
	}
	Check(written == expected);
}

void FuzzGUID(CFuzzInput &ioInput)
{
	u32 max = ioInput.TakeByte() % 40, size;
	const u8 *rest = ioInput.TakeRest(size);
	CBlock text(rest, size);
	SGUID guid;
	if (!UGUID::FromText(guid, text.Data(), size)) return;
	Check(size >= kGUIDTextSize);
	SGUID native;
	UGUID::Unflatten(native, &guid);
	CBlock out(max);
	u32 written = UGUID::ToText(native, out.Data(), max);
	Check(written == (max < kGUIDTextSize ? 0 : kGUIDTextSize));
	// The text written back is the text read, in upper case.
	for (u32 i = 0; i < written; i++) Check(out.Data()[i] == ___upper_map[rest[i]]);
}

// The reader's rules with room to see an overflow: the value, and the offset just past the last digit (0 for none).
u64 ReferenceNumber(const u8 *inText, int inBase, u64 inLimit, u64 inNegativeLimit, bool &outNegative, u32 &outEnd)
{
	const u8 *p = inText;
	while (*p == ' ' || (*p >= 9 && *p <= 13)) p++;
	outNegative = *p == '-';
	if (*p == '-' || *p == '+') p++;
	if ((inBase == 0 || inBase == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) { p += 2; inBase = 16; }
	if (inBase == 0) inBase = *p == '0' ? 8 : 10;
	u64 value = 0, limit = outNegative ? inNegativeLimit : inLimit;
	const u8 *digits = p;
	for (;; p++) {
		int d = *p >= '0' && *p <= '9' ? *p - '0' : *p >= 'A' && *p <= 'Z' ? *p - 55 : *p >= 'a' && *p <= 'z' ? *p - 87 : 99;
		if (inBase < 2 || inBase > 36 || d >= inBase) break;
		value = value * inBase + d;
		if (value > limit) value = limit + 1;
	}
	outEnd = p == digits ? 0 : (u32)(p - inText);
	return value;
}

void FuzzNumbers(CFuzzInput &ioInput)
{
	static const int kBases[] = {0, 10, 16, 8, 2, 36, 1, 37, -1, 7};
	int base = kBases[ioInput.TakeByte() % 10];
	u32 size;
	const u8 *rest = ioInput.TakeRest(size);
	std::unique_ptr<CBlock> text(Terminated(rest, size));
	bool negative;
	u32 end;

	char *after;
	s32 signedValue = ANSI::strtol(text->Chars(), &after, base);
	u64 reference = ReferenceNumber(text->Data(), base, INT_MAX, 2147483648u, negative, end);
	Check(after == text->Chars() + end);
	s64 expected = reference > (negative ? 2147483648u : (u64)INT_MAX) ? (negative ? INT_MIN : INT_MAX)
		: negative ? -(s64)reference : (s64)reference;
	Check(signedValue == expected);

	u32 unsignedValue = ANSI::strtoul(text->Chars(), &after, base);
	reference = ReferenceNumber(text->Data(), base, UINT_MAX, UINT_MAX, negative, end);
	Check(after == text->Chars() + end);
	Check(unsignedValue == (reference > UINT_MAX ? UINT_MAX : negative ? 0u - (u32)reference : (u32)reference));

	// The text routines read at most 63 bytes of a text that has no terminator.
	CBlock bare(rest, size);
	u32 cut = size < 63 ? size : 63;
	std::unique_ptr<CBlock> head(Terminated(rest, cut));
	Check(UText::TextToInteger(bare.Data(), size, 0, (u32)base) == ANSI::strtol(head->Chars(), nullptr, base));
	Check(UText::TextToUInteger(bare.Data(), size, 0, (u32)base) == ANSI::strtoul(head->Chars(), nullptr, base));
}

// What the C library makes of the same number and field, where the two formatters agree.
void CheckAgainstC(const CBlock &inOut, u32 inCount, const std::string &inCFormat, int inWidth, int inPrecision,
	u32 inValue, const char *inString, char inConversion)
{
	static char expected[2 * kMaxCompared + 64];
	int n;
	if (inConversion == 'c') n = std::snprintf(expected, sizeof expected, inCFormat.c_str(), inWidth, (int)(u8)inValue);
	else if (inConversion == 's') n = std::snprintf(expected, sizeof expected, inCFormat.c_str(), inWidth, inPrecision, inString);
	else n = std::snprintf(expected, sizeof expected, inCFormat.c_str(), inWidth, inPrecision, inValue);
	Check(n >= 0 && (u32)n < sizeof expected);
	u32 size = (u32)n < inOut.Size() ? (u32)n : inOut.Size();
	Check(inCount == size && std::memcmp(inOut.Data(), expected, size) == 0);
}

// One conversion between two fixed bytes. The flags, width, precision, size and conversion are the fuzzer's; the
// argument is always of the kind the conversion takes, and outside text comes only as the argument.
void FuzzFormat(CFuzzInput &ioInput)
{
	static const char kConversions[] = "diuoxXpcsSn%q";	// S: "%#s"
	u8 flags = ioInput.TakeByte(), modes = ioInput.TakeByte();
	char conversion = kConversions[ioInput.TakeByte() % (sizeof kConversions - 1)];
	s32 width = (s32)ioInput.TakeLong(), precision = (s32)ioInput.TakeLong();
	if (conversion == 's' && flags & 8) conversion = 'S';	// with '#' the argument is length-prefixed
	u32 value = ioInput.TakeLong(), max = ioInput.TakeWord() % (kMaxOutput + 1), size;
	const u8 *rest = ioInput.TakeRest(size);

	std::string directive;
	if (flags & 1) directive += '-';
	if (flags & 2) directive += '+';
	if (flags & 4) directive += ' ';
	if (flags & 8 || conversion == 'S') directive += '#';
	if (flags & 16) directive += '0';
	u32 widthMode = modes & 3, precisionMode = modes >> 2 & 3;
	if (widthMode == 1) directive += std::to_string((u32)width);
	if (widthMode == 2) directive += '*';
	if (precisionMode) directive += '.';
	if (precisionMode == 2) directive += std::to_string((u32)precision);
	if (precisionMode == 3) directive += '*';
	const char *modifier = (modes & 0x30) == 0x10 ? "h" : (modes & 0x30) == 0x20 ? "l" : "";
	std::string format = "<%" + directive + modifier + (conversion == 'S' ? 's' : conversion) + ">";
	if (conversion == 'q' && modes & 0x40) format = "<%" + directive;	// the format ends inside the conversion

	std::unique_ptr<CBlock> text(Terminated(rest, size));
	u8 pstring[256];
	pstring[0] = (u8)(size < 255 ? size : 255);
	std::memcpy(pstring + 1, rest, pstring[0]);
	CBlock lengthPrefixed(pstring, pstring[0] + 1u);
	const void *argument = conversion == 'S' ? (const void *)lengthPrefixed.Data()
		: conversion == 's' && !(modes & 0x80) ? (const void *)text->Data() : nullptr;
	int storedInt = -7;
	short storedShort = -7;
	if (conversion == 'n') argument = *modifier == 'h' ? (void *)&storedShort : (void *)&storedInt;

	CBlock out(max);
	u32 count;
	bool takesPointer = conversion == 's' || conversion == 'S' || conversion == 'n' || conversion == 'p';
	if (widthMode == 2 && precisionMode == 3)
		count = takesPointer ? UText::Format(out.Data(), max, format.c_str(), width, precision, argument)
			: UText::Format(out.Data(), max, format.c_str(), width, precision, value);
	else if (widthMode == 2 || precisionMode == 3)
		count = takesPointer ? UText::Format(out.Data(), max, format.c_str(), widthMode == 2 ? width : precision, argument)
			: UText::Format(out.Data(), max, format.c_str(), widthMode == 2 ? width : precision, value);
	else
		count = takesPointer ? UText::Format(out.Data(), max, format.c_str(), argument)
			: UText::Format(out.Data(), max, format.c_str(), value);
	Check(count <= max);
	if (max) Check(out.Data()[0] == '<');
	if (conversion == 'n' && max > 1) Check((*modifier == 'h' ? storedShort : storedInt) == 1);
	if (conversion == 'n' && max <= 1) Check((*modifier == 'h' ? storedShort : storedInt) == -7);

	// Where the framework's rules meet C's: no '#' (its octal and 0x0 differ), no explicit zero precision
	// (the framework prints the 0), numbers taken as 32-bit, fields the C library can print here.
	bool numeric = std::strchr("diuxXo", conversion) != nullptr;
	if (!(numeric || conversion == 's' || conversion == 'c') || (flags & 8)) return;
	int cWidth = widthMode == 1 ? (int)(u32)width : widthMode == 2 ? width : 0;
	int cPrecision = precisionMode == 0 ? -1 : precisionMode == 1 ? 0 : precisionMode == 2 ? (int)(u32)precision : precision;
	if (widthMode == 1 && (u32)width > kMaxCompared) return;
	if (widthMode == 2 && (width < -(int)kMaxCompared || width > (int)kMaxCompared)) return;
	if (precisionMode == 2 && (u32)precision > kMaxCompared) return;
	if (cPrecision > (int)kMaxCompared) return;
	if (numeric && cPrecision == 0) return;
	if (conversion == 's' && !argument) return;
	std::string cFormat = "<%" + std::string(flags & 1 ? "-" : "") + (flags & 2 ? "+" : "") + (flags & 4 ? " " : "")
		+ (flags & 16 && numeric ? "0" : "") + "*.*" + (*modifier == 'h' && numeric ? "h" : "") + conversion + ">";
	if (conversion == 'c') cFormat = "<%" + std::string(flags & 1 ? "-" : "") + "*c>";
	CheckAgainstC(out, count, cFormat, cWidth, cPrecision, value, (const char *)argument, conversion);
}

void FuzzNumbersAsText(CFuzzInput &ioInput)
{
	u32 max = ioInput.TakeByte() % 24, options = ioInput.TakeByte(), value = ioInput.TakeLong();
	CBlock out(max);
	char expected[64];

	u32 count = UText::IntegerToText(out.Data(), max, (s32)value, options);
	std::string digits = std::to_string(value & 0x80000000 ? 0ull - (u64)(s32)value : (u64)value);
	if (options) for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
	if ((s32)value < 0) digits = "-" + digits;
	Check(count == (digits.size() < max ? digits.size() : max) && std::memcmp(out.Data(), digits.data(), count) == 0);

	count = UText::SizeToText(value, out.Data(), max, options);
	Check(count <= max && count <= 7);

	count = UText::SecondsToText(value, out.Data(), max);
	u32 d = value / 86400, h = value / 3600 % 24, m = value / 60 % 60, s = value % 60;
	int n = d ? std::snprintf(expected, sizeof expected, "%u:%.2u:%.2u:%.2u", d, h, m, s)
		: h ? std::snprintf(expected, sizeof expected, "%u:%.2u:%.2u", h, m, s)
		: std::snprintf(expected, sizeof expected, "%u:%.2u", m, s);
	Check(count == ((u32)n < max ? (u32)n : max) && std::memcmp(out.Data(), expected, count) == 0);
}

void FuzzAddressText(CFuzzInput &ioInput)
{
	u32 max = ioInput.TakeWord() % 300, size;
	const u8 *rest = ioInput.TakeRest(size);
	CBlock text(rest, size), out(max);
	u32 count = UTransport::CleanUpAddressText(0, text.Data(), size, out.Data(), max);
	Check(count <= max && count <= size);
	for (u32 i = 0; i < count; i++) Check(out.Data()[i] > 32 && out.Data()[i] < 127);
	u32 port = UTransport::GetPortFromAddressText(0, text.Data(), size);
	Check(port <= 65535);
	UTransport::GetPortFromAddressText(0, out.Data(), count);
}

// A part of a URL lies within the text; an empty part has offset 0.
void CheckPart(u32 inOffset, u32 inLength, u32 inSize)
{
	Check(inOffset <= inSize && inLength <= inSize - inOffset);
}

void FuzzURL(CFuzzInput &ioInput)
{
	u32 size;
	const u8 *rest = ioInput.TakeRest(size);
	CBlock text(rest, size);
	u32 offset = 0xDEAD, length = 0xDEAD;
	bool found = _GetURLAddress(text.Data(), size, offset, length);
	u32 parts[8];
	bool foundParts = _GetLoginPassURLAddress(text.Data(), size, parts[0], parts[1], parts[2], parts[3], parts[4],
		parts[5], parts[6], parts[7]);
	Check(found == foundParts);
	if (!found) {
		for (u32 part : parts) Check(part == 0);
		return;
	}
	CheckPart(offset, length, size);
	Check(!std::memchr(rest + offset, '/', length));
	for (u32 i = 0; i < 8; i += 2) CheckPart(parts[i], parts[i + 1], size);
	// The address of the one reader is the authority of the other: login, password and address in order.
	u32 authorityEnd = parts[4] + parts[5];
	Check(authorityEnd == offset + length);
	if (parts[1] || parts[3]) Check(parts[0] == offset && rest[parts[4] - 1] == '@');
	else Check(parts[4] == offset || rest[parts[4] - 1] == '@');
	if (parts[3]) Check(parts[2] == parts[0] + parts[1] + 1 && parts[2] + parts[3] + 1 == parts[4]);
	if (parts[6]) Check(parts[6] == authorityEnd + 1 && parts[6] + parts[7] == size);
}

// An address record as a caller's buffer holds it, with the size the caller passes.
void FuzzConvertAddress(CFuzzInput &ioInput)
{
	u32 size;
	const u8 *rest = ioInput.TakeRest(size);
	CBlock record(rest, size);
	STRTarget target;
	if (!_TRConvertAddress(record.Data(), size, target)) return;
	u16 type;
	std::memcpy(&type, rest, 2);
	if (type != addressType_InternetName) return;
	u32 hostLength = (u32)strnlen(target.host, sizeof target.host);
	Check(hostLength > 0 && hostLength < sizeof target.host && hostLength <= rest[4]);
	Check(std::memcmp(target.host, rest + 5, hostLength) == 0 && target.port != 0);
}

// The URL around an offset, as the launcher finds it and cuts it, and whether its scheme may reach the shell.
void FuzzURLRun(CFuzzInput &ioInput)
{
	static const char *const kSchemes[] = {"http", "https", "ftp", "mailto", "corvane"};
	u32 offset = ioInput.TakeWord(), size;
	const u8 *rest = ioInput.TakeRest(size);
	CBlock text(rest, size);
	u32 start = 0xDEAD, end = 0xDEAD;
	if (_TRFindURLRun(text.Data(), size, offset, start, end)) {
		Check(start <= offset && offset <= end && end <= size && start < end);
		for (u32 i = start; i < end; i++) Check(_IsValidURLChar(rest[i]));
		Check(start == 0 || !_IsValidURLChar(rest[start - 1]));
		Check(end == size || !_IsValidURLChar(rest[end]));
		u32 cut = end - start < 511 ? end - start : 511;
		std::unique_ptr<CBlock> url(Terminated(rest + start, cut));
		_TRIsLaunchableURL(url->Data(), cut);
	}
	bool launchable = _TRIsLaunchableURL(text.Data(), size);
	const u8 *colon = (const u8 *)std::memchr(rest, ':', size);
	bool expected = false;
	for (const char *scheme : kSchemes) {
		u32 n = (u32)std::strlen(scheme);
		if (colon && (u32)(colon - rest) == n && UText::CompareInsensitive(rest, scheme, n) == 0) expected = true;
	}
	Check(launchable == expected);
}

// The system's proxy text and bypass list as the platform reports them; the host comes from the input.
void FuzzChooseProxy(CFuzzInput &ioInput)
{
	static const char *const kProxies[] = {"http=hostA:8080 ftp=hostB:21", "hostC:3128",
		"https=s:443;socks=k:1080 gopher=g:70", "http=", "xhttp=a:1 http=b:2", ""};
	static const char *const kBypasses[] = {"", "<local>", "*.example.com 10.* localhost", "*", "a*b*c*d",
		"*.corp;*.lan, host"};
	u8 choice = ioInput.TakeByte();
	u16 kind = ioInput.TakeByte() % 8;
	u32 max = ioInput.TakeWord() % 300, size;
	std::string proxy = kProxies[choice % 6], bypass = kBypasses[choice / 6 % 6];
	// Now and then the lists themselves come from the input, cut to what a system setting holds.
	if (choice >= 216) {
		u32 split = ioInput.TakeByte(), part;
		const u8 *data = ioInput.Take(split, part);
		proxy.assign((const char *)data, strnlen((const char *)data, part));
		data = ioInput.Take(ioInput.TakeByte(), part);
		bypass.assign((const char *)data, strnlen((const char *)data, part));
	}
	const u8 *rest = ioInput.TakeRest(size);
	CBlock host(rest, size), out(max);
	std::unique_ptr<CBlock> proxyText(Terminated((const u8 *)proxy.data(), (u32)proxy.size()));
	std::unique_ptr<CBlock> bypassText(Terminated((const u8 *)bypass.data(), (u32)bypass.size()));
	u32 count = _TRChooseProxy(kind, proxyText->Chars(), bypassText->Chars(), host.Data(), size, out.Data(), max);
	Check(count <= max && count <= proxy.size());
	if (count) Check(proxy.find(std::string((const char *)out.Data(), count)) != std::string::npos);
}

void Exercise(CFuzzInput &ioInput)
{
	switch (ioInput.TakeByte() % 10) {
		case 0: FuzzHexToData(ioInput); break;
		case 1: FuzzGUID(ioInput); break;
		case 2: FuzzNumbers(ioInput); break;
		case 3: FuzzFormat(ioInput); break;
		case 4: FuzzNumbersAsText(ioInput); break;
		case 5: FuzzAddressText(ioInput); break;
		case 6: FuzzURL(ioInput); break;
		case 7: FuzzConvertAddress(ioInput); break;
		case 8: FuzzURLRun(ioInput); break;
		case 9: FuzzChooseProxy(ioInput); break;
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
