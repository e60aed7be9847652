#pragma once
// The message box record and the 'MSGB' item it is read from; portable, apart from the windows that show it.
#include "Base.h"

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

// Reads an 'MSGB' item; the strings point into the bytes. Raises (1, 9) for fewer than 12 bytes.
void _DecodeMsgBox(const void *inData, u32 inSize, SMsgBox &outBox);
