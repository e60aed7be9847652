#pragma once
// Reading URL text: where the address, login, password and path of a URL lie. Offsets and lengths are in bytes.
#include "Base.h"

// Finds the server part of a URL (scheme, colon, optional slashes, address, optional path).
bool _GetURLAddress(const void *inText, u32 inSize, u32 &outOffset, u32 &outLength);
bool _GetLoginPassURLAddress(const void *inText, u32 inSize, u32 &outLoginOffset, u32 &outLoginLength,
	u32 &outPassOffset, u32 &outPassLength, u32 &outAddressOffset, u32 &outAddressLength,
	u32 &outPathOffset, u32 &outPathLength);
