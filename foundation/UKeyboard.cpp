/*
 * Translates between Windows virtual keys and framework key codes through one table of runs, and
 * matches key messages against key-command tables. Each run maps count consecutive framework codes
 * onto consecutive virtual keys. Both directions scan the runs in order and take the first hit.
 * Return and keypad Enter both map to virtual key 13, so the reverse direction handles 13 before
 * the scan. The generic Shift, Control and Alt keys have no run of their own.
 */
#include "UKeyboard.h"

namespace {

// Runs of framework codes that map to consecutive virtual keys.
struct SKeyRun {
	u16 code;
	u16 virtualKey;
	u16 count;
};

const SKeyRun kKeyRuns[] = {
	{kKey_Keypad0, 96, 10}, {kKey_Clear, 144, 1}, {kKey_KeypadDivide, 111, 1}, {kKey_KeypadMultiply, 106, 1},
	{kKey_KeypadSubtract, 109, 1}, {kKey_KeypadAdd, 107, 1}, {kKey_Enter, 13, 1}, {kKey_KeypadDecimal, 110, 1},
	{'0', '0', 10}, {'A', 'A', 26},
	{kKey_Minus, 189, 1}, {kKey_Equals, 187, 1}, {kKey_LeftBracket, 219, 1}, {kKey_RightBracket, 221, 1},
	{kKey_Backslash, 220, 1}, {kKey_Semicolon, 186, 1}, {kKey_Quote, 222, 1}, {kKey_Comma, 188, 1},
	{kKey_Period, 190, 1}, {kKey_Slash, 191, 1}, {kKey_Grave, 192, 1},
	{kKey_Tab, 9, 1}, {kKey_Return, 13, 1}, {kKey_Space, 32, 1},
	{kKey_Home, 36, 1}, {kKey_End, 35, 1}, {kKey_PageUp, 33, 1}, {kKey_PageDown, 34, 1},
	{kKey_Up, 38, 1}, {kKey_Down, 40, 1}, {kKey_Left, 37, 1}, {kKey_Right, 39, 1},
	{kKey_Escape, 27, 1}, {kKey_Backspace, 8, 1}, {kKey_Insert, 45, 1}, {kKey_Delete, 46, 1},
	{kKey_CapsLock, 20, 1}, {kKey_LeftShift, 160, 6}, {kKey_F1, 112, 24}
};

const u32 kVKReturn = 13, kVKShift = 16, kVKControl = 17, kVKAlt = 18;

}

u16 _WinKeyCodeToStd(u32 inVirtualKey)
{
	// Return and keypad Enter share a virtual key; the window procedure tells them apart.
	if (inVirtualKey == kVKReturn)
		return kKey_Return;
	// The generic modifier keys are reported as their left-hand codes.
	if (inVirtualKey == kVKShift)
		return kKey_LeftShift;
	if (inVirtualKey == kVKControl)
		return kKey_LeftControl;
	if (inVirtualKey == kVKAlt)
		return kKey_LeftAlt;
	// For example, virtual key 101 falls in the run {kKey_Keypad0, 96, 10} and gives 16 + 5 = 21.
	// Virtual key 135 gives kKey_F1 + 23.
	for (const SKeyRun &run : kKeyRuns)
		if (inVirtualKey >= run.virtualKey && inVirtualKey < (u32)run.virtualKey + run.count)
			return (u16)(run.code + (inVirtualKey - run.virtualKey));
	return 0;
}

u32 _StdKeyCodeToWin(u16 inKeyCode)
{
	for (const SKeyRun &run : kKeyRuns)
		if (inKeyCode >= run.code && inKeyCode < run.code + run.count)
			return run.virtualKey + (inKeyCode - run.code);
	return 0;
}

u32 UKeyboard::FindKeyCommand(const SKeyMsgData &inKey, const SKeyCmd *inTable, u32 inCount)
{
	// The character is computed once, without modifiers and in lower case. Character entries must
	// therefore use lower-case keys: an entry of 's' with kMod_Control matches Control+S, and also
	// Control+Shift+S.
	u16 c = KeyToChar(inKey.keyCode, inKey.mods, 0);
	for (u32 i = 0; i < inCount; i++) {
		const SKeyCmd &cmd = inTable[i];
		// Removes the flag bit, so only real modifier bits are required.
		u16 required = cmd.mods & ~kKeyCmd_KeyCode;
		u16 key = (cmd.mods & kKeyCmd_KeyCode) ? inKey.keyCode : c;
		if (cmd.key == key && (inKey.mods & required) == required) return cmd.id;
	}
	return 0;
}
