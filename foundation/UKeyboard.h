#pragma once
// The framework's portable key codes, their mapping to and from Windows virtual keys, and the key record.
#include "Base.h"

// The record of a key message (12 bytes).
struct SKeyMsgData {
	u32 time;
	u16 keyChar;
	u16 keyCode;	// a framework key code
	u16 mods;
};

// Modifier bits of key and mouse records.
enum {
	kMod_Control = 0x0001,
	kMod_Alt = 0x0002,
	kMod_CapsLock = 0x0004,	// keys only
	kMod_Shift = 0x0008,
	kMod_Command = 0x0010,	// never set on this platform
	kMod_DoubleClick = 0x2000	// mouse only
};

// Framework key codes; letters and digits are their ASCII codes.
enum {
	kKey_Keypad0 = 16,	// to kKey_Keypad0 + 9
	kKey_Clear = 26,
	kKey_KeypadDivide = 28,
	kKey_KeypadMultiply = 29,
	kKey_KeypadSubtract = 30,
	kKey_KeypadAdd = 31,
	kKey_Enter = 32,
	kKey_KeypadDecimal = 33,
	kKey_Minus = 96,
	kKey_Equals = 97,
	kKey_LeftBracket = 98,
	kKey_RightBracket = 99,
	kKey_Backslash = 100,
	kKey_Semicolon = 101,
	kKey_Quote = 102,
	kKey_Comma = 103,
	kKey_Period = 104,
	kKey_Slash = 105,
	kKey_Grave = 106,
	kKey_Tab = 112,
	kKey_Return = 113,
	kKey_Space = 114,
	kKey_Home = 128,
	kKey_End = 129,
	kKey_PageUp = 130,
	kKey_PageDown = 131,
	kKey_Up = 132,
	kKey_Down = 133,
	kKey_Left = 134,
	kKey_Right = 135,
	kKey_Escape = 144,
	kKey_Backspace = 145,
	kKey_Insert = 146,
	kKey_Delete = 147,
	kKey_CapsLock = 160,
	kKey_LeftShift = 161,
	kKey_RightShift = 162,
	kKey_LeftControl = 163,
	kKey_RightControl = 164,
	kKey_LeftAlt = 165,
	kKey_RightAlt = 166,
	kKey_F1 = 176	// to kKey_F1 + 23 (F24)
};

// A key command: a character, or a framework key code when bit 15 of mods is set, and the modifiers it needs.
struct SKeyCmd {
	u32 id;
	u16 key;
	u16 mods;
};
enum { kKeyCmd_KeyCode = 0x8000 };

class UKeyboard {
public:
	static bool IsOptionKeyDown();
	// The lower-case character of the key's virtual key, 0 when it has none; modifiers are not applied.
	static u16 KeyToChar(u16 inKeyCode, u16 inMods, u32 inScript);
	// The id of the first entry that the key matches, 0 for none; extra modifiers do not prevent a match.
	static u32 FindKeyCommand(const SKeyMsgData &inKey, const SKeyCmd *inTable, u32 inCount);
};

// 0 for a key outside the framework's table.
u16 _WinKeyCodeToStd(u32 inVirtualKey);
u32 _StdKeyCodeToWin(u16 inKeyCode);
