#include "UTransport.h"
#include "UMemory.h"

void UTransport::Init() {}

bool UTransport::HasTCP()
{
	return true;
}

bool _GetURLAddress(const void *inText, u32 inSize, u32 &outOffset, u32 &outLength)
{
	const u8 *text = (const u8 *)inText;
	const u8 *colon = (const u8 *)UMemory::SearchByte(':', text, inSize);
	if (!colon) return false;
	u32 start = (u32)(colon - text) + 1;
	if (inSize - start < 2 || text[start] == '\\') return false;
	if (text[start] == '/') start += text[start + 1] == '/' ? 2 : 1;
	const u8 *slash = (const u8 *)UMemory::SearchByte('/', text + start, inSize - start);
	outOffset = start;
	outLength = slash ? (u32)(slash - (text + start)) : inSize - start;
	return true;
}
