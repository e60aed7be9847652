#pragma once
// The server address a user types, a bookmark or a URL holds, read into its host and port.
#include "Base.h"

enum : u32 { kMaxHostText = 255 };

// The address rules of DoConnect: host (length-prefixed, at most 255) and port (0 when none) of an address text.
void _ParseServerAddress(const u8 *inText, u8 *outHost, u16 &outPort);
