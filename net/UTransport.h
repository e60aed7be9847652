#pragma once
// The transport facade. For now only what start-up needs.
#include "Base.h"

class UTransport {
public:
	static void Init();
	static bool HasTCP();
};

// Finds the server part of a URL (scheme, colon, optional slashes, address, optional path).
bool _GetURLAddress(const void *inText, u32 inSize, u32 &outOffset, u32 &outLength);
