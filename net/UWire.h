#pragma once
// Big-endian integers in wire and file layouts: the one place they are read and written.
#include "Base.h"

class UWire {
public:
	static u16 Read16(const void *inData);
	static u32 Read32(const void *inData);
	static void Write16(void *outData, u16 inValue);
	static void Write32(void *outData, u32 inValue);
};
