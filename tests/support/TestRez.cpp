/*
 * Gives URez::New read and size callbacks over a byte vector passed as their context, so the
 * resource file reads straight from memory. A read at or past the end returns 0, and one crossing
 * it is cut short.
 */
#include "TestRez.h"
#include "URez.h"
#include <algorithm>
#include <cstring>

namespace {

u32 MemRead(void *inContext, u32 inOffset, void *outData, u32 inSize)
{
	const std::vector<u8> &file = *static_cast<const std::vector<u8> *>(inContext);
	if (inOffset >= file.size()) return 0;
	u32 n = std::min<u32>(inSize, (u32)file.size() - inOffset);
	std::memcpy(outData, file.data() + inOffset, n);
	return n;
}

u32 MemSize(void *inContext)
{
	return (u32) static_cast<const std::vector<u8> *>(inContext)->size();
}

}

TRez NewMemoryRez(const std::vector<u8> &inFile, bool inEmpty)
{
	return URez::New(MemRead, nullptr, MemSize, nullptr, nullptr, (void *)&inFile, inEmpty);
}
