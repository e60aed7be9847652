/*
 * Byte-string text utilities built on three 256-entry tables giving class bits, lowercase and
 * uppercase for each byte. Comparison, case change, class tests, trimming and word finding index
 * these tables directly. Number helpers build digits by hand or go through Format. Format and
 * FormatArg form a bounded printf: FormatArg walks the format, ReadSpec parses each specification
 * into an SSpec, and PutConversion hands it to a Put writer. Every writer writes through one
 * SOutput that clips at the maximum, and the first writer to fill the buffer returns false, which
 * ends the walk.
 */
#include "UText.h"
#include "ANSI.h"
#include <cstring>

const u8 ___ctype_map[256] = {
	0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x02, 0x02, 0x02, 0x02, 0x01, 0x01,
	0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
	0x04, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
	0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
	0x08, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
	0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08, 0x08,
	0x08, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
	0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x08, 0x08, 0x08, 0x08, 0x01,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

const u8 ___lower_map[256] = {
	0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
	0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
	0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
	0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
	0x40, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
	0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
	0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
	0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
	0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
	0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
	0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
	0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
	0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
	0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
	0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
	0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};
const u8 ___upper_map[256] = {
	0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
	0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
	0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
	0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
	0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
	0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
	0x60, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
	0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
	0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
	0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
	0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
	0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
	0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
	0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
	0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
	0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

namespace {

// The white-space control and blank class bits together.
const u8 kClassSpace = 0x06;
const u32 kFieldLimit = 0x7FFFFFFF;	// widths and precisions saturate here; output stops at the maximum long before

inline const u8 *Bytes(const void *inText) { return static_cast<const u8 *>(inText); }
// Only the low byte is looked up, so 0x141 is classed like 0x41.
inline u8 ClassOf(u32 inChar) { return ___ctype_map[inChar & 0xFF]; }
inline bool IsSpaceByte(u8 inByte) { return (___ctype_map[inByte] & kClassSpace) != 0; }

// Reduces a memcmp result to -1, 0 or 1.
s32 Sign(s32 inDifference) { return inDifference < 0 ? -1 : inDifference > 0; }

// Writes into the caller's buffer, never past its maximum; false once the buffer is full.
struct SOutput {
	u8 *data;
	u32 count;
	u32 max;

	bool Room() const { return count < max; }
	// Copies as much as fits; it returns false once the buffer is exactly full, even when all of
	// inData fit, so callers stop.
	bool Put(const void *inData, u64 inSize)
	{
		u64 room = max - count;
		u32 n = (u32)(inSize < room ? inSize : room);
		if (n) std::memcpy(data + count, inData, n);
		count += n;
		return Room();
	}
	// Clips the same way as Put; it writes padding and leading zeros.
	bool Repeat(u8 inByte, u64 inCount)
	{
		u64 room = max - count;
		u32 n = (u32)(inCount < room ? inCount : room);
		std::memset(data + count, inByte, n);
		count += n;
		return Room();
	}
};

// Flags, width and precision of one conversion as ReadSpec parsed them; half records an 'h'
// modifier.
struct SSpec {
	bool left = false, plus = false, blank = false, alt = false, zero = false, half = false;
	u32 width = 0;
	s64 precision = -1;	// negative: none given
};

// Reads decimal digits and saturates at kFieldLimit: once value exceeds (limit - digit) / 10, the
// next step would pass the limit.
u32 ReadNumber(const char *&ioFormat)
{
	u32 value = 0;
	while (*ioFormat >= '0' && *ioFormat <= '9') {
		u32 digit = (u32)(*ioFormat++ - '0');
		value = value > (kFieldLimit - digit) / 10 ? kFieldLimit : value * 10 + digit;
	}
	return value;
}

// Parses flags, then width (digits or '*'), then a '.' precision, then any run of 'h', 'l' and
// 'L', leaving ioFormat on the conversion character. Only 'h' changes anything, so %lu reads an
// unsigned int.
void ReadSpec(const char *&ioFormat, va_list &ioArgs, SSpec &outSpec)
{
	for (;; ioFormat++) {
		char c = *ioFormat;
		if (c == '-') outSpec.left = true;
		else if (c == '+') outSpec.plus = true;
		else if (c == ' ') outSpec.blank = true;
		else if (c == '#') outSpec.alt = true;
		else if (c == '0') outSpec.zero = true;
		else break;
	}
	if (*ioFormat == '*') {
		ioFormat++;
		int width = va_arg(ioArgs, int);
		// A negative '*' width means left-justify at its magnitude; the magnitude of INT_MIN,
		// 2147483648, saturates to kFieldLimit.
		if (width < 0) outSpec.left = true;
		u32 magnitude = width < 0 ? 0u - (u32)width : (u32)width;
		outSpec.width = magnitude > kFieldLimit ? kFieldLimit : magnitude;
	} else {
		outSpec.width = ReadNumber(ioFormat);
	}
	if (*ioFormat == '.') {
		ioFormat++;
		if (*ioFormat == '*') {
			ioFormat++;
			int precision = va_arg(ioArgs, int);
			// A negative '*' precision counts as none given.
			outSpec.precision = precision < 0 ? -1 : precision;
		} else {
			// A '.' with no digits reads as precision 0.
			outSpec.precision = ReadNumber(ioFormat);
		}
	}
	// '-' overrides '0', so left-justified numbers pad with blanks.
	if (outSpec.left) outSpec.zero = false;
	for (;; ioFormat++) {
		if (*ioFormat == 'h') outSpec.half = true;
		else if (*ioFormat != 'l' && *ioFormat != 'L') break;
	}
}

// Pads the text to the width with blanks, on the side the '-' flag picks. It serves %s and %c, so
// the '0' flag has no effect here.
bool PutField(SOutput &ioOut, const SSpec &inSpec, const void *inText, u32 inSize)
{
	u64 pad = inSpec.width > inSize ? inSpec.width - inSize : 0;
	if (!inSpec.left && !ioOut.Repeat(' ', pad)) return false;
	if (!ioOut.Put(inText, inSize)) return false;
	return !inSpec.left || ioOut.Repeat(' ', pad);
}

// The sign or prefix, the zeros up to the precision and the digits, padded with blanks to the width.
bool PutNumber(SOutput &ioOut, const SSpec &inSpec, u64 inValue, u32 inBase, bool inUpper, const char *inSign)
{
	const char *digitSet = inUpper ? "0123456789ABCDEF" : "0123456789abcdef";
	char digits[24];
	u32 digitCount = 0;
	// Digits are built from the right end of the buffer; 24 chars hold any u64 even in octal,
	// which needs 22 digits.
	do {
		digits[sizeof(digits) - ++digitCount] = digitSet[inValue % inBase];
		inValue /= inBase;
	} while (inValue);
	const char *first = digits + sizeof(digits) - digitCount;

	const char *prefix = inSign;
	// '#' with hex replaces the sign with 0x or 0X; other bases keep the sign.
	if (inSpec.alt && inBase == 16) prefix = inUpper ? "0X" : "0x";
	u32 prefixSize = (u32)std::strlen(prefix);

	s64 precision = inSpec.precision;
	// With '0' and no precision, zeros fill the width less the sign or prefix: %05d of -42 gives
	// precision 4, two zeros and "-0042".
	if (precision < 0 && inSpec.zero) precision = (s64)inSpec.width - prefixSize;
	// Precision 0 still prints one digit, so 0 prints "0".
	if (precision < 1) precision = 1;
	u64 zeros = (u64)precision > digitCount ? (u64)precision - digitCount : 0;
	// With octal, '#' adds a single leading 0 only when neither the zeros nor the digits start
	// with one: 8 gives "010", and 0 stays "0".
	if (inSpec.alt && inBase == 8 && !zeros && *first != '0') {
		prefix = "0";
		prefixSize = 1;
	}

	u64 size = prefixSize + zeros + digitCount;
	u64 pad = inSpec.width > size ? inSpec.width - size : 0;
	if (!inSpec.left && !ioOut.Repeat(' ', pad)) return false;
	if (!ioOut.Put(prefix, prefixSize)) return false;
	if (!ioOut.Repeat('0', zeros)) return false;
	if (!ioOut.Put(first, digitCount)) return false;
	return !inSpec.left || ioOut.Repeat(' ', pad);
}

bool PutSigned(SOutput &ioOut, const SSpec &inSpec, va_list &ioArgs)
{
	s32 value = va_arg(ioArgs, int);
	// 'h' keeps the low 16 bits as a signed value: 70000 prints as 4464.
	if (inSpec.half) value = (s16)value;
	const char *sign = value < 0 ? "-" : inSpec.plus ? "+" : inSpec.blank ? " " : "";
	// Negating in unsigned arithmetic also handles INT_MIN: 0 - 0x80000000 is 0x80000000.
	u32 magnitude = value < 0 ? 0u - (u32)value : (u32)value;
	return PutNumber(ioOut, inSpec, magnitude, 10, false, sign);
}

bool PutUnsigned(SOutput &ioOut, const SSpec &inSpec, va_list &ioArgs, u32 inBase, bool inUpper)
{
	u32 value = va_arg(ioArgs, unsigned);
	if (inSpec.half) value &= 0xFFFF;
	return PutNumber(ioOut, inSpec, value, inBase, inUpper, "");
}

// A pointer prints all its digits: 8 on Win32, 16 on Win64.
bool PutPointer(SOutput &ioOut, SSpec inSpec, va_list &ioArgs)
{
	uintptr_t value = (uintptr_t)va_arg(ioArgs, void *);
	// The forced precision pads with zeros to the full pointer width; width and '-' still apply.
	inSpec.precision = sizeof(void *) * 2;
	return PutNumber(ioOut, inSpec, value, 16, true, "");
}

bool PutString(SOutput &ioOut, const SSpec &inSpec, va_list &ioArgs)
{
	const u8 *text;
	u32 size = 0;
	// '#' reads a length-prefixed string: byte 0 is the length and the text follows. A null
	// pointer prints as empty, padded to the width.
	if (inSpec.alt) {
		const u8 *pstr = va_arg(ioArgs, const u8 *);
		text = pstr ? pstr + 1 : nullptr;
		size = pstr ? pstr[0] : 0;
		if (inSpec.precision >= 0 && inSpec.precision < size) size = (u32)inSpec.precision;
	} else {
		text = va_arg(ioArgs, const u8 *);
		// Without a precision the scan stops only at the terminator; with one it stops after that
		// many bytes even if no terminator comes.
		u64 limit = inSpec.precision < 0 ? UINT64_MAX : (u64)inSpec.precision;
		while (text && size < limit && text[size]) size++;
	}
	return PutField(ioOut, inSpec, text, size);
}

// Stores the bytes written so far, into a short with 'h' and into an int otherwise; a null target
// is skipped.
void StoreCount(const SOutput &inOut, const SSpec &inSpec, va_list &ioArgs)
{
	if (inSpec.half) {
		short *target = va_arg(ioArgs, short *);
		if (target) *target = (short)inOut.count;
	} else {
		int *target = va_arg(ioArgs, int *);
		if (target) *target = (int)inOut.count;
	}
}

// One conversion after its specification; false ends the output.
bool PutConversion(SOutput &ioOut, const SSpec &inSpec, char inConversion, va_list &ioArgs)
{
	switch (inConversion) {
		case 'd': case 'i': return PutSigned(ioOut, inSpec, ioArgs);
		case 'u': return PutUnsigned(ioOut, inSpec, ioArgs, 10, false);
		case 'o': return PutUnsigned(ioOut, inSpec, ioArgs, 8, false);
		case 'x': return PutUnsigned(ioOut, inSpec, ioArgs, 16, false);
		case 'X': return PutUnsigned(ioOut, inSpec, ioArgs, 16, true);
		case 'p': return PutPointer(ioOut, inSpec, ioArgs);
		case 's': return PutString(ioOut, inSpec, ioArgs);
		case 'c': {
			u8 c = (u8)va_arg(ioArgs, int);
			return PutField(ioOut, inSpec, &c, 1);
		}
		case 'n': StoreCount(ioOut, inSpec, ioArgs); return true;
		case '%': return ioOut.Put("%", 1);
		// An unknown conversion ends the output, and so does the terminator after a trailing '%',
		// so FormatArg never steps past the end of the format.
		default: return false;
	}
}

}

// Sizes must match first; any nonzero inOptions compares bytes exactly, and zero compares ignoring
// ASCII case.
bool UText::Equal(const void *inA, u32 inSizeA, const void *inB, u32 inSizeB, u32, u32 inOptions)
{
	if (inSizeA != inSizeB) return false;
	if (inOptions) return std::memcmp(inA, inB, inSizeA) == 0;
	return CompareInsensitive(inA, inB, inSizeA) == 0;
}

// Length decides before content: "b" sorts before "aa".
s32 UText::Compare(const void *inA, u32 inSizeA, const void *inB, u32 inSizeB, u32)
{
	if (inSizeA != inSizeB) return inSizeA < inSizeB ? -1 : 1;
	return Sign(std::memcmp(inA, inB, inSizeA));
}

s32 UText::CompareInsensitive(const void *inA, u32 inSizeA, const void *inB, u32 inSizeB, u32)
{
	if (inSizeA != inSizeB) return inSizeA < inSizeB ? -1 : 1;
	return CompareInsensitive(inA, inB, inSizeA);
}

s32 UText::CompareInsensitive(const void *inA, const void *inB, u32 inSize, u32)
{
	const u8 *a = Bytes(inA), *b = Bytes(inB);
	for (u32 i = 0; i < inSize; i++) {
		// Bytes are ordered by their lowered values, so 'B' against 'a' compares 'b' with 'a' and
		// returns 1.
		u8 ca = ___lower_map[a[i]], cb = ___lower_map[b[i]];
		if (ca != cb) return ca < cb ? -1 : 1;
	}
	return 0;
}

void *UText::SearchInsensitive(const void *inPattern, u32 inPatternSize, const void *inText, u32 inTextSize, u32)
{
	// An empty pattern or one longer than the text finds nothing; otherwise the first match from
	// the left is returned.
	if (!inPatternSize || inPatternSize > inTextSize) return nullptr;
	const u8 *text = Bytes(inText);
	// inTextSize - inPatternSize cannot underflow after the check above.
	for (u32 i = 0; i <= inTextSize - inPatternSize; i++) {
		if (CompareInsensitive(inPattern, text + i, inPatternSize) == 0) return const_cast<u8 *>(text + i);
	}
	return nullptr;
}

void UText::MakeLowercase(void *ioText, u32 inSize, u32)
{
	u8 *text = static_cast<u8 *>(ioText);
	for (u32 i = 0; i < inSize; i++) text[i] = ___lower_map[text[i]];
}

void UText::MakeUppercase(void *ioText, u32 inSize, u32)
{
	u8 *text = static_cast<u8 *>(ioText);
	for (u32 i = 0; i < inSize; i++) text[i] = ___upper_map[text[i]];
}

// The masks use the header's class bits: 0xD0 is digit, lower and upper; 0xD8 adds punctuation;
// 0xDC adds blank.
bool UText::IsAlphaNumeric(u32 inChar, u32) { return (ClassOf(inChar) & 0xD0) != 0; }
bool UText::IsGraph(u32 inChar, u32) { return (ClassOf(inChar) & 0xD8) != 0; }
bool UText::IsPrinting(u32 inChar, u32) { return (ClassOf(inChar) & 0xDC) != 0; }
bool UText::IsSpace(u32 inChar, u32) { return (ClassOf(inChar) & kClassSpace) != 0; }

// Each byte matching none of the kept class bits is overwritten in place. A byte whose class is
// only control, or none, is always replaced.
void UText::ReplaceNonPrinting(void *ioText, u32 inSize, u32, u8 inReplacement, u32 inOptions)
{
	// Without option bit 0 the white-space controls (tab, line ends) are kept.
	u8 keep = (inOptions & 1) ? 0xDC : 0xDE;
	u8 *text = static_cast<u8 *>(ioText);
	for (u32 i = 0; i < inSize; i++) {
		if (!(___ctype_map[text[i]] & keep)) text[i] = inReplacement;
	}
}

// Drops trailing blanks and white-space controls; leading ones stay.
u32 UText::GetVisibleLength(const void *inText, u32 inSize, u32)
{
	const u8 *text = Bytes(inText);
	while (inSize && IsSpaceByte(text[inSize - 1])) inSize--;
	return inSize;
}

// Finds the run of bytes sharing the space-or-not class of the byte at inOffset: in "ab  cd",
// offset 3 gives start 2 and length 2. An offset at or past the end returns false with start
// inSize and length 0.
bool UText::FindWord(const void *inText, u32 inSize, u32, u32 inOffset, u32 &outStart, u32 &outLength)
{
	if (inOffset >= inSize) {
		outStart = inSize;
		outLength = 0;
		return false;
	}
	const u8 *text = Bytes(inText);
	bool space = IsSpaceByte(text[inOffset]);
	u32 start = inOffset, end = inOffset + 1;
	while (start && IsSpaceByte(text[start - 1]) == space) start--;
	while (end < inSize && IsSpaceByte(text[end]) == space) end++;
	outStart = start;
	outLength = end - start;
	return true;
}

// Digits go right to left into a 16-byte buffer. Any nonzero inOptions puts a comma before every
// third digit, so -1234567 becomes "-1,234,567". A small inMaxSize keeps the leftmost bytes, and
// the count written is returned.
u32 UText::IntegerToText(void *outText, u32 inMaxSize, s32 inValue, u32 inOptions)
{
	if (!inMaxSize) return 0;
	char text[16];	// sign, ten digits, three commas
	u32 at = sizeof(text), digits = 0;
	u32 magnitude = inValue < 0 ? 0u - (u32)inValue : (u32)inValue;
	do {
		if (inOptions && digits && digits % 3 == 0) text[--at] = ',';
		text[--at] = (char)('0' + magnitude % 10);
		magnitude /= 10;
		digits++;
	} while (magnitude);
	if (inValue < 0) text[--at] = '-';
	u32 size = sizeof(text) - at;
	if (size > inMaxSize) size = inMaxSize;
	std::memcpy(outText, text + at, size);
	return size;
}

// Below 1K it gives "<1K" with option bit 0, else the bare byte count. Below 1M it gives whole K,
// with a tenth only when bit 1 is set and the value is under 10K. Above that it gives whole M and
// any tenth, so 3,500,000 bytes show as "3.3M".
u32 UText::SizeToText(u32 inSize, void *outText, u32 inMaxSize, u32 inOptions)
{
	const u32 kilo = 1024, mega = 1048576;
	if (!inSize) return Format(outText, inMaxSize, "0K");
	if (inSize < kilo) return (inOptions & 1) ? Format(outText, inMaxSize, "<1K") : Format(outText, inMaxSize, "%lu", inSize);
	// Tenths are taken exactly, so 1536 bytes show as 1.5K.
	if (inSize < mega) {
		u32 whole = inSize / kilo, tenth = inSize % kilo * 10 / kilo;
		if (tenth && (inOptions & 2) && whole < 10) return Format(outText, inMaxSize, "%lu.%luK", whole, tenth);
		return Format(outText, inMaxSize, "%luK", whole);
	}
	u32 whole = inSize / mega, tenth = inSize % mega * 10 / mega;
	if (tenth) return Format(outText, inMaxSize, "%lu.%luM", whole, tenth);
	return Format(outText, inMaxSize, "%luM", whole);
}

u32 UText::SecondsToText(u32 inSeconds, void *outText, u32 inMaxSize)
{
	// 90061 seconds give d, h, m and s of 1 each and print "1:01:01:01"; %.2lu pads with zeros
	// through the precision.
	u32 d = inSeconds / 86400, h = inSeconds / 3600 % 24, m = inSeconds / 60 % 60, s = inSeconds % 60;
	if (d) return Format(outText, inMaxSize, "%lu:%.2lu:%.2lu:%.2lu", d, h, m, s);
	if (h) return Format(outText, inMaxSize, "%lu:%.2lu:%.2lu", h, m, s);
	return Format(outText, inMaxSize, "%lu:%.2lu", m, s);
}

namespace {

// The number's text, terminated, cut to 63 bytes.
void CopyNumberText(const void *inText, u32 inSize, char (&outBuffer)[64])
{
	if (inSize > sizeof(outBuffer) - 1) inSize = sizeof(outBuffer) - 1;
	if (inSize) std::memcpy(outBuffer, inText, inSize);
	outBuffer[inSize] = 0;
}

}

// The text is copied and terminated first because the input carries no terminator; base 0 is
// passed on unchanged.
s32 UText::TextToInteger(const void *inText, u32 inSize, u32, u32 inBase)
{
	char buffer[64];
	CopyNumberText(inText, inSize, buffer);
	return ANSI::strtol(buffer, nullptr, (int)inBase);
}

u32 UText::TextToUInteger(const void *inText, u32 inSize, u32, u32 inBase)
{
	char buffer[64];
	CopyNumberText(inText, inSize, buffer);
	return ANSI::strtoul(buffer, nullptr, (int)inBase);
}

u32 UText::Format(void *outText, u32 inMaxSize, const char *inFormat, ...)
{
	va_list args;
	va_start(args, inFormat);
	u32 count = FormatArg(outText, inMaxSize, inFormat, args);
	va_end(args);
	return count;
}

// Walks a copy of inArgs, so the caller's list is not consumed. Literal bytes are copied one at a
// time, and each '%' goes through ReadSpec and PutConversion. The walk stops at the terminator,
// when the buffer fills or when a writer returns false. A null output or format returns 0, and no
// terminator is ever written.
u32 UText::FormatArg(void *outText, u32 inMaxSize, const char *inFormat, va_list inArgs)
{
	if (!outText || !inFormat) return 0;
	SOutput out = {static_cast<u8 *>(outText), 0, inMaxSize};
	va_list args;
	va_copy(args, inArgs);
	const char *format = inFormat;
	while (out.Room() && *format) {
		if (*format != '%') {
			out.Put(format++, 1);
			continue;
		}
		format++;
		SSpec spec;
		ReadSpec(format, args, spec);
		char conversion = *format;
		if (!PutConversion(out, spec, conversion, args)) break;
		format++;
	}
	va_end(args);
	return out.count;
}
