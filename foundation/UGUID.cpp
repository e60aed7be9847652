/*
 * Converts GUID records between the struct, a 16-byte big-endian flattened form and 36-character
 * hyphenated hexadecimal text. Flatten writes the three leading integer fields most significant
 * byte first and copies the eight trailing bytes unchanged. Unflatten reads through a local copy,
 * so its source may overlap the destination. ToText prints the flattened bytes two digits each,
 * with hyphens at fixed places. FromText checks that layout, then decodes the hex into outGUID's
 * bytes in flattened order, so the caller must Unflatten afterwards.
 */
#include "UGUID.h"
#include "UMemory.h"

namespace {

// Hyphen indices of the text form: groups of 8, 4, 4, 4 and 12 digits.
const u32 kHyphenAt[4] = {8, 13, 18, 23};

void WriteBig32(u8 *outData, u32 inValue)
{
	outData[0] = (u8)(inValue >> 24);
	outData[1] = (u8)(inValue >> 16);
	outData[2] = (u8)(inValue >> 8);
	outData[3] = (u8)inValue;
}

void WriteBig16(u8 *outData, u16 inValue)
{
	outData[0] = (u8)(inValue >> 8);
	outData[1] = (u8)inValue;
}

u32 ReadBig32(const u8 *inData)
{
	// Each byte is widened to u32 before shifting, so a top byte of 0x80 or more is not shifted
	// into the sign bit of an int.
	return (u32)inData[0] << 24 | (u32)inData[1] << 16 | (u32)inData[2] << 8 | inData[3];
}

u16 ReadBig16(const u8 *inData)
{
	return (u16)(inData[0] << 8 | inData[1]);
}

bool IsHexDigit(u8 inChar)
{
	return (inChar >= '0' && inChar <= '9') || (inChar >= 'A' && inChar <= 'F') || (inChar >= 'a' && inChar <= 'f');
}

bool IsHyphenPosition(u32 inIndex)
{
	for (u32 at : kHyphenAt)
		if (inIndex == at)
			return true;
	return false;
}

}

bool UGUID::IsEqual(const SGUID &inA, const SGUID &inB)
{
	// Compares the records byte by byte in memory order, not field by field.
	return UMemory::Equal(&inA, &inB, sizeof(SGUID));
}

u32 UGUID::Flatten(const SGUID &inGUID, void *outData)
{
	u8 *out = (u8 *)outData;
	WriteBig32(out, inGUID.time_low);
	WriteBig16(out + 4, inGUID.time_mid);
	WriteBig16(out + 6, inGUID.time_hi_and_version);
	out[8] = inGUID.clock_seq_hi_and_reserved;
	out[9] = inGUID.clock_seq_low;
	UMemory::Copy(out + 10, inGUID.node, sizeof(inGUID.node));
	return kGUIDFlatSize;
}

void UGUID::Unflatten(SGUID &outGUID, const void *inData)
{
	// Every read comes from this copy, so inData may point into outGUID itself without writing a
	// field over bytes not yet read.
	u8 flat[kGUIDFlatSize];
	UMemory::Copy(flat, inData, sizeof(flat));
	outGUID.time_low = ReadBig32(flat);
	outGUID.time_mid = ReadBig16(flat + 4);
	outGUID.time_hi_and_version = ReadBig16(flat + 6);
	outGUID.clock_seq_hi_and_reserved = flat[8];
	outGUID.clock_seq_low = flat[9];
	UMemory::Copy(outGUID.node, flat + 10, sizeof(outGUID.node));
}

u32 UGUID::ToText(const SGUID &inGUID, void *outText, u32 inMaxSize)
{
	static const char kDigits[] = "0123456789ABCDEF";
	// The output is exactly 36 characters with no terminating NUL, so 36 is enough.
	if (inMaxSize < kGUIDTextSize)
		return 0;
	u8 flat[kGUIDFlatSize];
	Flatten(inGUID, flat);
	char *out = (char *)outText;
	const u8 *in = flat;
	// A hyphen advances i by one, and each byte by two (the extra increment below): 16 × 2 + 4 =
	// 36. Every group has an even number of digits, so a pair never straddles a hyphen.
	for (u32 i = 0; i < kGUIDTextSize; i++) {
		if (IsHyphenPosition(i)) {
			out[i] = '-';
		} else {
			out[i++] = kDigits[*in >> 4];
			out[i] = kDigits[*in++ & 0x0F];
		}
	}
	return kGUIDTextSize;
}

bool UGUID::FromText(SGUID &outGUID, const void *inText, u32 inSize)
{
	const u8 *text = (const u8 *)inText;
	// Longer text is accepted; only its first 36 characters are checked and decoded.
	if (!text || inSize < kGUIDTextSize)
		return false;
	// Every other place must be a digit: HexToData would skip a stray byte and leave bytes unwritten.
	for (u32 i = 0; i < kGUIDTextSize; i++)
		if (IsHyphenPosition(i) ? text[i] != '-' : !IsHexDigit(text[i]))
			return false;
	// HexToData skips the four hyphens, and the 32 digits already checked yield exactly 16 bytes
	// in text order, which is the flattened layout.
	UMemory::HexToData(text, kGUIDTextSize, &outGUID, kGUIDFlatSize);
	return true;
}
