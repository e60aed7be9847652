/*
 * Reads the Alt key's state, and gets a framework key's unshifted, lower-case character from the
 * system keyboard layout.
 */
#include "UKeyboard.h"
#include "UText.h"
#include "Win.h"

bool UKeyboard::IsOptionKeyDown()
{
	return (::GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
}

u16 UKeyboard::KeyToChar(u16 inKeyCode, u16, u32)
{
	if (inKeyCode >= 256)
		return 0;
	u32 virtualKey = _StdKeyCodeToWin(inKeyCode);
	if (!virtualKey)
		return 0;
	u8 character = (u8)::MapVirtualKeyA(virtualKey, MAPVK_VK_TO_CHAR);
	return ___lower_map[character];
}
