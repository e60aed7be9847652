#include "ANSI.h"
#include "UError.h"
#include "UMemory.h"
#include "UText.h"
#include <cstdlib>

namespace {

const u32 kMaxExitProcs = 64;
// Larger sizes go in pieces of 2 GiB: 5 GiB becomes 2, 2 and 1 GiB.
const size_t kChunk = 0x80000000u;	// the memory utilities take 32-bit sizes

void (*gExitProcs[kMaxExitProcs])();
u32 gExitCount = 0;

int DigitValue(u8 inByte)
{
	if (inByte >= '0' && inByte <= '9') return inByte - '0';
	// Letters of either case map to 10 through 35, so 'A' - 55 gives 10 and 'z' - 87 gives 35.
	if (inByte >= 'A' && inByte <= 'Z') return inByte - 55;
	if (inByte >= 'a' && inByte <= 'z') return inByte - 87;
	return -1;
}

struct SConversion {
	u32 value = 0;
	bool negative = false;
	bool overflow = false;
};

// The common part of strtol and strtoul: the magnitude, checked against the limit for its sign.
SConversion Convert(const char *inText, char **outEnd, int inBase, u32 inLimit, u32 inNegativeLimit)
{
	SConversion result;
	const u8 *p = reinterpret_cast<const u8 *>(inText);
	while (___ctype_map[*p] & 0x06) p++;
	if (*p == '-') {
		result.negative = true;
		p++;
	} else if (*p == '+') {
		p++;
	}
	// The prefix is taken only for base 0 or 16; in "0xg" no digit follows it, so no digits are
	// read and the end falls back to inText.
	if ((inBase == 0 || inBase == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
		p += 2;
		inBase = 16;
	}
	// A leading '0' chooses octal and is then read as a digit itself.
	if (inBase == 0) inBase = *p == '0' ? 8 : 10;
	const u8 *digits = p;
	// A base outside 2 to 36 reads no digits, giving 0 with the end at inText.
	if (inBase >= 2 && inBase <= 36) {
		u32 base = (u32)inBase, limit = result.negative ? inNegativeLimit : inLimit;
		for (int d; (d = DigitValue(*p)) >= 0 && d < inBase; p++) {
			// Digits after an overflow are still consumed, so the end lands past the whole number.
			if (result.overflow) continue;
			// Base 10 with limit 2147483647: limit / 10 is 214748364 and limit % 10 is 7, so
			// 214748364 followed by 8 overflows, while the negative limit 2147483648 lets that 8
			// through.
			if (result.value > limit / base || (result.value == limit / base && (u32)d > limit % base)) result.overflow = true;
			else result.value = result.value * base + (u32)d;
		}
	}
	if (outEnd) *outEnd = const_cast<char *>(p != digits ? reinterpret_cast<const char *>(p) : inText);
	return result;
}

}

namespace ANSI {

int _errno = 0;

void *malloc(size_t inSize)
{
	try {
		return UMemory::New(inSize);
	} catch (const SError &) {
		return nullptr;
	}
}

void *calloc(size_t inCount, size_t inSize)
{
	// The product must fit 32 bits: 65536 items of 65537 bytes fail, since 0xFFFFFFFF / 65536 is
	// 65535. A zero count skips the check.
	if (inCount && inSize > 0xFFFFFFFFu / inCount) return nullptr;
	try {
		return UMemory::NewClear(inCount * inSize);
	} catch (const SError &) {
		return nullptr;
	}
}

void free(void *inPtr)
{
	if (inPtr) UMemory::Dispose(static_cast<TPtr>(inPtr));
}

void *memcpy(void *outDest, const void *inSource, size_t inSize)
{
	u8 *dest = static_cast<u8 *>(outDest);
	const u8 *source = static_cast<const u8 *>(inSource);
	for (size_t done = 0; done < inSize; done += kChunk) {
		size_t n = inSize - done < kChunk ? inSize - done : kChunk;
		__copy_mem(dest + done, source + done, (u32)n);
	}
	return outDest;
}

void *memset(void *outData, int inValue, size_t inSize)
{
	u8 *data = static_cast<u8 *>(outData);
	for (size_t done = 0; done < inSize; done += kChunk) {
		size_t n = inSize - done < kChunk ? inSize - done : kChunk;
		UMemory::Fill(data + done, (u32)n, (u8)inValue);
	}
	return outData;
}

int memcmp(const void *inA, const void *inB, size_t inSize)
{
	const u8 *a = static_cast<const u8 *>(inA), *b = static_cast<const u8 *>(inB);
	for (size_t i = 0; i < inSize; i++) {
		// Bytes compare as unsigned, so 0x80 sorts after 'a'.
		if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
	}
	return 0;
}

char *strcpy(char *outDest, const char *inSource)
{
	char *dest = outDest;
	while ((*dest++ = *inSource++) != 0) {}
	return outDest;
}

int strcmp(const char *inA, const char *inB)
{
	const u8 *a = reinterpret_cast<const u8 *>(inA), *b = reinterpret_cast<const u8 *>(inB);
	while (*a && *a == *b) {
		a++;
		b++;
	}
	return *a - *b;
}

u8 *pstrcpy(u8 *outDest, const u8 *inSource)
{
	UMemory::Copy(outDest, inSource, inSource[0] + 1u);
	return outDest;
}

u8 *pstrncpy(u8 *outDest, const u8 *inSource, u32 inMaxSize)
{
	// Output is cut to inMaxSize bytes, so the destination needs inMaxSize + 1 bytes.
	u32 size = inSource[0] < inMaxSize ? inSource[0] : inMaxSize;
	UMemory::Copy(outDest + 1, inSource + 1, size);
	outDest[0] = (u8)size;
	return outDest;
}

u8 *pstrcat(u8 *outDest, const u8 *inSource)
{
	if (!inSource) return outDest;
	// The result is capped at 255 bytes: 250 plus a 10-byte source copies 5 and gives length 255.
	u32 room = 255u - outDest[0];
	u32 size = inSource[0] < room ? inSource[0] : room;
	UMemory::Copy(outDest + 1 + outDest[0], inSource + 1, size);
	outDest[0] = (u8)(outDest[0] + size);
	return outDest;
}

int pstrcmp(const u8 *inA, const u8 *inB)
{
	// The length byte is compared first, then content up to inA's length: "\x02ab" against
	// "\x03abc" returns -1 at index 0.
	for (u32 i = 0; i <= inA[0]; i++) {
		if (inA[i] != inB[i]) return inA[i] - inB[i];
	}
	return 0;
}

s32 strtol(const char *inText, char **outEnd, int inBase)
{
	SConversion c = Convert(inText, outEnd, inBase, 2147483647u, 2147483648u);
	if (c.overflow) return c.negative ? INT32_MIN : INT32_MAX;
	// Negating in unsigned arithmetic keeps 2147483648 valid, becoming INT32_MIN.
	return c.negative ? (s32)(0u - c.value) : (s32)c.value;
}

u32 strtoul(const char *inText, char **outEnd, int inBase)
{
	// Overflow saturates whatever the sign: negating the limit would give a small wrapped number.
	SConversion c = Convert(inText, outEnd, inBase, 4294967295u, 4294967295u);
	if (c.overflow) return 4294967295u;
	// An unsaturated negative wraps, so "-1" gives 4294967295.
	return c.negative ? 0u - c.value : c.value;
}

int atexit(void (*inProc)())
{
	// A null procedure or a full table of 64 returns -1 and is not stored.
	if (!inProc || gExitCount >= kMaxExitProcs) return -1;
	gExitProcs[gExitCount++] = inProc;
	return 0;
}

void exit(int inCode)
{
	// Each procedure leaves the table before it runs, so one that exits again does not run twice.
	while (gExitCount) {
		void (*proc)() = gExitProcs[--gExitCount];
		proc();
	}
	// The runtime's exit, so static destructors still run after the framework's table.
	std::exit(inCode);
}

void abort()
{
	// _Exit runs neither the atexit table nor static destructors.
	std::_Exit(1);
}

}
