#pragma once
// The rules of chat text: what an entry's text becomes on the wire, how received text joins a transcript, and
// the lines the client writes into transcripts itself.
#include "Base.h"

enum : u32 {
	kMaxChatSendSize = 2048,	// a longer entry is refused
	kChatLineMax = 255	// a line the client writes
};

// The entry's text as 105 sends it: without one trailing carriage return, every byte but tab, line feed, vertical
// tab, form feed, carriage return and 32 to 126 made a blank. Answers the new size.
u32 CleanChatText(u8 *ioText, u32 inSize);

// The part of a received text that goes into a transcript: a leading carriage return is dropped while the
// transcript is empty, so a lone one there adds nothing. False when nothing is to be added.
bool GetChatInsertRange(const u8 *inText, u32 inSize, bool inTranscriptEmpty, u32 &outOffset, u32 &outSize);

enum EMyChatLine {
	chatLine_Rename,	// "%#s is now known as %#s", public and private
	chatLine_Joined,	// the public chat's lines
	chatLine_Left,
	chatLine_Date,
	chatLine_ChatJoined,	// a private chat's lines
	chatLine_ChatLeft,
	chatLine_ChatDate
};
// The line, length-prefixed, into outLine[kChatLineMax + 1]; names are length-prefixed (the date line's is the
// date's text), the second only for a rename. Each starts with a carriage return.
void FormatChatLine(u8 *outLine, EMyChatLine inKind, const u8 *inName, const u8 *inNewName = nullptr);
