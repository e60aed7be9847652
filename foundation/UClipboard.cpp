/*
 * Converts clipboard text to and from handles: incoming text is cut at its NUL and loses its line
 * feeds, and outgoing text gains a NUL and a line feed after each carriage return.
 */
#include "UClipboard.h"
#include "UError.h"
#include "UMemory.h"

THdl _ClipTextFromWin(const void *inText, u32 inMaxSize)
{
	const u8 *end = (const u8 *)UMemory::SearchByte(0, inText, inMaxSize);
	u32 size = end ? u32(end - (const u8 *)inText) : inMaxSize;
	StHdl text(UMemory::NewHandle(inText, size));
	UMemory::SearchAndReplaceAll(text, 0, "\n", 1, nullptr, 0);
	return text.Release();
}

THdl _ClipTextToWin(const void *inData, u32 inSize)
{
	// Bounds inSize so that inSize + 1 cannot wrap.
	if (inSize >= 0x7FFFFFFF) __Fail(errorType_Memory, 101);
	StHdl text(UMemory::NewHandle(inSize + 1));
	{
		StHandleLocker lock(text);
		UMemory::Copy(lock.Data(), inData, inSize);
		((u8 *)lock.Data())[inSize] = 0;
	}
	UMemory::SearchAndReplaceAll(text, 0, "\r", 1, "\r\n", 2);
	return text.Release();
}
