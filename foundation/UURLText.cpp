/*
 * Finds where the address, login, password and path lie in URL text, as byte offsets and lengths
 * into the caller's buffer, with nothing copied. Both readers call FindAuthority to pass the
 * scheme's colon and up to two slashes, then end the address at the next slash or at the end of
 * the text.
 */
#include "UURLText.h"
#include "UMemory.h"

namespace {

// Steps 1 and 2 of both URL readers: where the address starts, or false.
bool FindAuthority(const u8 *inText, u32 inSize, u32 &outStart)
{
	const u8 *colon = (const u8 *)UMemory::SearchByte(':', inText, inSize);
	if (!colon) return false;
	u32 start = (u32)(colon - inText) + 1;
	// Fewer than two bytes after the colon, or a backslash right after it, is not taken as a URL:
	// "a:b" fails.
	if (inSize - start < 2 || inText[start] == '\\') return false;
	if (inText[start] == '/') start += inText[start + 1] == '/' ? 2 : 1;
	outStart = start;
	return true;
}

}

bool _GetURLAddress(const void *inText, u32 inSize, u32 &outOffset, u32 &outLength)
{
	const u8 *text = (const u8 *)inText;
	u32 start;
	if (!FindAuthority(text, inSize, start)) return false;
	const u8 *slash = (const u8 *)UMemory::SearchByte('/', text + start, inSize - start);
	outOffset = start;
	outLength = slash ? (u32)(slash - (text + start)) : inSize - start;
	return true;
}

bool _GetLoginPassURLAddress(const void *inText, u32 inSize, u32 &outLoginOffset, u32 &outLoginLength,
	u32 &outPassOffset, u32 &outPassLength, u32 &outAddressOffset, u32 &outAddressLength,
	u32 &outPathOffset, u32 &outPathLength)
{
	// All outputs are zeroed first, so an absent part reads as offset 0 and length 0.
	outLoginOffset = outLoginLength = outPassOffset = outPassLength = 0;
	outAddressOffset = outAddressLength = outPathOffset = outPathLength = 0;
	const u8 *text = (const u8 *)inText;
	u32 start;
	if (!FindAuthority(text, inSize, start)) return false;
	u32 end = inSize;
	const u8 *slash = (const u8 *)UMemory::SearchByte('/', text + start, inSize - start);
	if (slash) {
		end = (u32)(slash - text);
		outPathOffset = end + 1;
		outPathLength = inSize - outPathOffset;
	}
	const u8 *at = (const u8 *)UMemory::SearchByte('@', text + start, end - start);
	if (!at) {
		outAddressOffset = start;
		outAddressLength = end - start;
		return true;
	}
	u32 atOffset = (u32)(at - text);
	outAddressOffset = atOffset + 1;
	outAddressLength = end - outAddressOffset;
	const u8 *colon = (const u8 *)UMemory::SearchByte(':', text + start, atOffset - start);
	outLoginOffset = start;
	if (colon) {
		u32 colonOffset = (u32)(colon - text);
		outLoginLength = colonOffset - start;
		outPassOffset = colonOffset + 1;
		outPassLength = atOffset - outPassOffset;
	} else outLoginLength = atOffset - start;
	return true;
}
