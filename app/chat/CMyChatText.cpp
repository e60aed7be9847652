/*
 * Collects the fixed rules for chat text: cleaning an entry before it is sent, trimming what is
 * added to an empty transcript, and formatting the client's own status lines from fixed format
 * strings.
 */
#include "CMyChatText.h"
#include "UText.h"

namespace {

const char *LineFormat(EMyChatLine inKind)
{
	switch (inKind) {
	case chatLine_Rename: return "\r <<< %#s is now known as %#s >>>";
	case chatLine_Joined: return "\r <<<   %#s has joined   >>>";
	case chatLine_Left: return "\r <<<   %#s has left   >>>";
	case chatLine_Date: return "\r <<<   %#s    >>>";
	case chatLine_ChatJoined: return "\r <<< %#s has joined the chat >>>";
	case chatLine_ChatLeft: return "\r <<<  %#s has left the chat  >>>";
	case chatLine_ChatDate: return "\r <<<    %#s     >>>";
	}
	// A kind outside the enum gets an empty format string.
	return "";
}

}	// namespace

u32 CleanChatText(u8 *ioText, u32 inSize)
{
	if (!ioText) return 0;
	// Only one carriage return is removed, so "ab\r\r" becomes "ab\r" before blanking.
	if (inSize && ioText[inSize - 1] == '\r') inSize--;
	UText::ReplaceNonPrinting(ioText, inSize, 0, ' ');
	return inSize;
}

bool GetChatInsertRange(const u8 *inText, u32 inSize, bool inTranscriptEmpty, u32 &outOffset, u32 &outSize)
{
	outOffset = 0;
	// A null text counts as empty, whatever inSize says.
	outSize = inText ? inSize : 0;
	if (inTranscriptEmpty && outSize && inText[0] == '\r') {
		outOffset = 1;
		outSize--;
	}
	return outSize != 0;
}

void FormatChatLine(u8 *outLine, EMyChatLine inKind, const u8 *inName, const u8 *inNewName)
{
	// A null name is replaced by an empty length-prefixed string, so it formats as nothing.
	static const u8 kEmpty[1] = {0};
	const u8 *name = inName ? inName : kEmpty, *newName = inNewName ? inNewName : kEmpty;
	// The formatted length is capped at kChatLineMax (255), so it always fits in the length byte.
	outLine[0] = (u8)UText::Format(outLine + 1, kChatLineMax, LineFormat(inKind), name, newName);
}
