/*
 * Packs and unpacks 16- and 32-bit values byte by byte, so the result is the same whatever the
 * host's order or the pointer's alignment.
 */
#pragma once
// Big-endian reads and writes for the stored and transmitted layouts, and little-endian ones for the few stored
// in the machine's own order.
#include "Base.h"

inline u16 ReadBE16(const void *inData)
{
	const u8 *p = static_cast<const u8 *>(inData);
	// The bytes are promoted to int before shifting, so p[0] = 0x12 and p[1] = 0x34 give 0x1234.
	return (u16)(p[0] << 8 | p[1]);
}

inline u32 ReadBE32(const void *inData)
{
	const u8 *p = static_cast<const u8 *>(inData);
	// Each byte is cast to u32 before shifting, so a top byte of 0x80 or more never shifts into an
	// int's sign bit.
	return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
}

inline void WriteBE16(void *outData, u16 inValue)
{
	u8 *p = static_cast<u8 *>(outData);
	p[0] = (u8)(inValue >> 8);
	p[1] = (u8)inValue;
}

inline void WriteBE32(void *outData, u32 inValue)
{
	u8 *p = static_cast<u8 *>(outData);
	p[0] = (u8)(inValue >> 24);
	p[1] = (u8)(inValue >> 16);
	p[2] = (u8)(inValue >> 8);
	p[3] = (u8)inValue;
}

inline u16 ReadLE16(const void *inData)
{
	const u8 *p = static_cast<const u8 *>(inData);
	return (u16)(p[0] | p[1] << 8);
}

inline u32 ReadLE32(const void *inData)
{
	const u8 *p = static_cast<const u8 *>(inData);
	return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

inline void WriteLE16(void *outData, u16 inValue)
{
	u8 *p = static_cast<u8 *>(outData);
	p[0] = (u8)inValue;
	p[1] = (u8)(inValue >> 8);
}

inline void WriteLE32(void *outData, u32 inValue)
{
	u8 *p = static_cast<u8 *>(outData);
	p[0] = (u8)inValue;
	p[1] = (u8)(inValue >> 8);
	p[2] = (u8)(inValue >> 16);
	p[3] = (u8)(inValue >> 24);
}
