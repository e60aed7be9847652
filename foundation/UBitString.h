#pragma once
// Bits of a byte string: bit n is bit (n mod 8), from the least significant, of byte n / 8.
#include "Base.h"

class UBitString {
public:
	static bool Get(const void *inData, u32 inBit);
	static void Set(void *ioData, u32 inBit, bool inValue);
	// Overlap-safe move of inCount bits within the same string.
	static void Copy(void *ioData, u32 inDestBit, u32 inSourceBit, u32 inCount);
	// Search the first inCount bits; true and the bit number when one is set.
	static bool GetFirstSet(const void *inData, u32 inCount, u32 &outBit);
	static bool GetLastSet(const void *inData, u32 inCount, u32 &outBit);
};
