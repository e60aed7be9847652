/*
 * Reads, writes, moves and searches single bits of a caller's byte string, one bit at a time
 * through Get and Set, with no bounds checks.
 */
#include "UBitString.h"

bool UBitString::Get(const void *inData, u32 inBit)
{
	return (static_cast<const u8 *>(inData)[inBit / 8] >> (inBit % 8)) & 1;
}

void UBitString::Set(void *ioData, u32 inBit, bool inValue)
{
	u8 &byte = static_cast<u8 *>(ioData)[inBit / 8];
	u8 mask = (u8)(1 << (inBit % 8));
	byte = inValue ? (u8)(byte | mask) : (u8)(byte & ~mask);
}

void UBitString::Copy(void *ioData, u32 inDestBit, u32 inSourceBit, u32 inCount)
{
	// When the destination lies above the source, bits are copied from the top down so each source
	// bit is read before it is overwritten. Equal positions copy nothing.
	if (inSourceBit < inDestBit) {
		for (u32 i = inCount; i-- > 0;)
			Set(ioData, inDestBit + i, Get(ioData, inSourceBit + i));
	} else if (inSourceBit > inDestBit) {
		for (u32 i = 0; i < inCount; i++)
			Set(ioData, inDestBit + i, Get(ioData, inSourceBit + i));
	}
}

bool UBitString::GetFirstSet(const void *inData, u32 inCount, u32 &outBit)
{
	const u8 *bytes = static_cast<const u8 *>(inData);
	for (u64 bit = 0; bit < inCount; bit++) {
		// A zero byte at a byte boundary is skipped whole: bit += 7 plus the loop's step lands on
		// the next byte.
		if (bit % 8 == 0 && bytes[bit / 8] == 0) {
			bit += 7;
			continue;
		}
		if (Get(inData, (u32)bit)) {
			outBit = (u32)bit;
			return true;
		}
	}
	return false;
}

bool UBitString::GetLastSet(const void *inData, u32 inCount, u32 &outBit)
{
	for (u32 bit = inCount; bit-- > 0;) {
		if (Get(inData, bit)) {
			outBit = bit;
			return true;
		}
	}
	return false;
}
