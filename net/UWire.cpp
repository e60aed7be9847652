/*
 * Reads and writes 16- and 32-bit integers most significant byte first, one byte at a time, so
 * results do not depend on host byte order or alignment.
 */
#include "UWire.h"

u16 UWire::Read16(const void *inData)
{
	const u8 *p = (const u8 *)inData;
	return (u16)((p[0] << 8) | p[1]);
}

u32 UWire::Read32(const void *inData)
{
	const u8 *p = (const u8 *)inData;
	return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
}

void UWire::Write16(void *outData, u16 inValue)
{
	u8 *p = (u8 *)outData;
	p[0] = (u8)(inValue >> 8);
	p[1] = (u8)inValue;
}

void UWire::Write32(void *outData, u32 inValue)
{
	u8 *p = (u8 *)outData;
	p[0] = (u8)(inValue >> 24);
	p[1] = (u8)(inValue >> 16);
	p[2] = (u8)(inValue >> 8);
	p[3] = (u8)inValue;
}
