#pragma once
// Message boxes: a small modal window with an icon, a text or a picture, and one to three buttons. Button 1 is
// the default and answers 1; buttons 2 and 3 answer 2 and 3.
#include "Base.h"
#include <cstdarg>

class CWindow;

enum : u32 { kMsgBoxRezType = 0x4D534742 };	// 'MSGB'

// Strings are length-prefixed; null or empty buttons are absent (button1 defaults to "OK").
struct SMsgBox {
	s16 icon;	// 0 none
	s16 picture;	// 'PIXM' shown when there is no message; 0 none
	s16 sound;	// 0 none, 1 the system beep, else a 'SOUN' id
	s16 textStyle;	// carried, not used
	s16 btnTextStyle;
	s16 script;
	const u8 *title;
	const u8 *message;
	const u8 *button1;
	const u8 *button2;
	const u8 *button3;
};

// The item's message is a format string filled with the arguments after the id.
u16 MsgBox(s32 inID, ...);
u16 MsgBox(const SMsgBox &inBox);
// Hidden windows; the caller deletes them. With arguments the item's message is a format string.
CWindow *MakeMsgBoxWin(s32 inID, s32 *outSound, va_list *inArgs);
CWindow *MakeMsgBoxWin(const SMsgBox &inBox);
// Shows the box and answers its button. When the program quits, or a handler deletes the window, it answers as
// Escape would (the cancel button, else 1).
u16 TrackMsgBoxWin(CWindow *inWindow);

// Reads an 'MSGB' item; the strings point into the bytes. Raises (1, 9) for fewer than 12 bytes.
void _DecodeMsgBox(const void *inData, u32 inSize, SMsgBox &outBox);
