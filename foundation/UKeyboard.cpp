#include "UKeyboard.h"

u16 UKeyboard::KeyToChar(u16 inKeyCode, u16, u32)
{
	if (inKeyCode >= 'A' && inKeyCode <= 'Z') return inKeyCode + 32;
	return 0;
}

u32 UKeyboard::FindKeyCommand(const SKeyMsgData &inKey, const SKeyCmd *inTable, u32 inCount)
{
	u16 c = KeyToChar(inKey.keyCode, inKey.mods);
	for (u32 i = 0; i < inCount; i++) {
		const SKeyCmd &cmd = inTable[i];
		u16 required = cmd.mods & ~kKeyCmd_KeyCode;
		u16 key = (cmd.mods & kKeyCmd_KeyCode) ? inKey.keyCode : c;
		if (cmd.key == key && (inKey.mods & required) == required) return cmd.id;
	}
	return 0;
}
