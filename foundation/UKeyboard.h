#pragma once
// TEMP until merged with the key-code module.
#include "Base.h"

struct SKeyMsgData {
	u32 time;
	u16 character;
	u16 keyCode;
	u16 mods;
};

enum { kMod_Control = 0x0001, kMod_Alt = 0x0002, kMod_CapsLock = 0x0004, kMod_Shift = 0x0008, kMod_Command = 0x0010,
	kMod_DoubleClick = 0x2000 };

// A key command: bit 15 of mods selects the key-code form of key.
struct SKeyCmd {
	u32 id;
	u16 key;
	u16 mods;
};
enum { kKeyCmd_KeyCode = 0x8000 };

class UKeyboard {
public:
	static u16 KeyToChar(u16 inKeyCode, u16 inMods = 0, u32 inScript = 0);
	static u32 FindKeyCommand(const SKeyMsgData &inKey, const SKeyCmd *inTable, u32 inCount);
};
