#pragma once
// Data between the system clipboard and handles, formats named by MIME type. Only "text/plain" is exchanged.
#include "Base.h"

class UClipboard {
public:
	static THdl GetData(const char *inMIMEType);	// the caller disposes it; null when there is none
	static void SetData(const char *inMIMEType, const void *inData, u32 inSize);	// the clipboard owns a copy
};

// The system's clipboard format for a MIME type; 0 for none.
u32 _MIMEToWinClipFormat(const char *inMIMEType);
// Clipboard text (NUL-ended, at most inMaxSize bytes) to a new handle with single carriage-return line ends.
THdl _ClipTextFromWin(const void *inText, u32 inMaxSize);
// A new handle of the text with carriage return plus line feed line ends and a NUL, as the clipboard wants it.
THdl _ClipTextToWin(const void *inData, u32 inSize);
