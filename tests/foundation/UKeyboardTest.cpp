/*
 * Tests key handling in UKeyboard: the SKeyMsgData layout, named key and modifier values, and both
 * mappings between framework key codes and Windows virtual keys. KeyTable is the single reference
 * for both mapping tests; the reverse map is built from it, with the shared virtual key 13 and the
 * generic modifier keys set by hand. It also checks that KeyToChar gives lower-case characters,
 * that IsOptionKeyDown follows an Alt key injected with SendInput, and how FindKeyCommand matches
 * entries.
 */
#include <gtest/gtest.h>
#include "UKeyboard.h"
#include "Win.h"
#include <cstddef>
#include <map>
#include <vector>

namespace {

// One framework code paired with the virtual key it translates to.
struct SKeyPair {
	u16 code;
	u32 virtualKey;
};

// The framework's key table, one row per key.
std::vector<SKeyPair> KeyTable()
{
	// Code 18, for example, maps to virtual key 98; digit and letter codes equal their virtual
	// keys.
	std::vector<SKeyPair> table;
	for (u16 i = 0; i < 10; i++)
		table.push_back({(u16)(16 + i), 96u + i});	// keypad digits
	// Codes 32 and 113 both map to virtual key 13, so the forward table is many-to-one.
	const SKeyPair singles[] = {
		{26, 144}, {28, 111}, {29, 106}, {30, 109}, {31, 107}, {32, 13}, {33, 110},
		{96, 189}, {97, 187}, {98, 219}, {99, 221}, {100, 220}, {101, 186}, {102, 222}, {103, 188}, {104, 190},
		{105, 191}, {106, 192}, {112, 9}, {113, 13}, {114, 32}, {128, 36}, {129, 35}, {130, 33}, {131, 34},
		{132, 38}, {133, 40}, {134, 37}, {135, 39}, {144, 27}, {145, 8}, {146, 45}, {147, 46}, {160, 20},
		{161, 160}, {162, 161}, {163, 162}, {164, 163}, {165, 164}, {166, 165},
	};
	table.insert(table.end(), std::begin(singles), std::end(singles));
	for (u16 c = '0'; c <= '9'; c++)
		table.push_back({c, c});
	for (u16 c = 'A'; c <= 'Z'; c++)
		table.push_back({c, c});
	for (u16 i = 0; i < 24; i++)
		table.push_back({(u16)(176 + i), 112u + i});	// F1 to F24
	return table;
}

TEST(UKeyboard, KeyRecordLayout)
{
	// The size and offsets fix the record layout that key messages are expected to keep.
	EXPECT_EQ(12u, sizeof(SKeyMsgData));
	EXPECT_EQ(0u, offsetof(SKeyMsgData, time));
	EXPECT_EQ(4u, offsetof(SKeyMsgData, keyChar));
	EXPECT_EQ(6u, offsetof(SKeyMsgData, keyCode));
	EXPECT_EQ(8u, offsetof(SKeyMsgData, mods));
}

TEST(UKeyboard, NamedCodesAndModifiers)
{
	EXPECT_EQ(26, kKey_Clear);
	EXPECT_EQ(32, kKey_Enter);
	EXPECT_EQ(113, kKey_Return);
	EXPECT_EQ(147, kKey_Delete);
	EXPECT_EQ(166, kKey_RightAlt);
	EXPECT_EQ(176, kKey_F1);
	EXPECT_EQ(0x0001, kMod_Control);
	EXPECT_EQ(0x0002, kMod_Alt);
	EXPECT_EQ(0x0004, kMod_CapsLock);
	EXPECT_EQ(0x0008, kMod_Shift);
	EXPECT_EQ(0x0010, kMod_Command);
	EXPECT_EQ(0x2000, kMod_DoubleClick);
}

TEST(UKeyboard, FrameworkCodeToVirtualKey)
{
	std::map<u16, u32> forward;
	for (const SKeyPair &pair : KeyTable())
		forward[pair.code] = pair.virtualKey;
	// Every one of the 65536 codes is checked, and any code missing from KeyTable must give 0.
	for (u32 code = 0; code < 0x10000; code++) {
		auto found = forward.find((u16)code);
		u32 expected = found == forward.end() ? 0 : found->second;
		EXPECT_EQ(expected, _StdKeyCodeToWin((u16)code)) << "code " << code;
	}
}

TEST(UKeyboard, VirtualKeyToFrameworkCode)
{
	std::map<u32, u16> reverse;
	for (const SKeyPair &pair : KeyTable())
		if (pair.virtualKey != 13)
			reverse[pair.virtualKey] = pair.code;
	reverse[13] = 113;	// keypad Enter is told apart by the window procedure
	// Virtual keys 16, 17 and 18 have no forward row and translate to the same codes as virtual
	// keys 160, 162 and 164.
	reverse[16] = 161;
	reverse[17] = 163;
	reverse[18] = 165;
	for (u32 vk = 0; vk < 256; vk++) {
		auto found = reverse.find(vk);
		u16 expected = found == reverse.end() ? 0 : found->second;
		EXPECT_EQ(expected, _WinKeyCodeToStd(vk)) << "virtual key " << vk;
	}
	// 0x160 has low byte 0x60, which is a mapped key, and 0x10000 has low byte 0, so these show
	// that large values are not truncated to a byte.
	const u32 outside[] = {256, 257, 0x160, 0x10000, 0xFFFFFFFF};
	for (u32 vk : outside)
		EXPECT_EQ(0, _WinKeyCodeToStd(vk)) << "virtual key " << vk;
}

TEST(UKeyboard, KeyToCharGivesLowerCaseCharacters)
{
	const struct { u16 code; u16 character; } cases[] = {
		{'A', 'a'}, {'Z', 'z'}, {'Q', 'q'}, {'0', '0'}, {'9', '9'},
		{kKey_Return, 13}, {kKey_Enter, 13}, {kKey_Tab, 9}, {kKey_Space, ' '}, {kKey_Escape, 27}, {kKey_Backspace, 8},
		{kKey_Home, 0}, {kKey_Up, 0}, {kKey_F1, 0}, {kKey_LeftShift, 0},
		{0, 0}, {27, 0}, {255, 0}, {256, 0}, {'A' + 256, 0}, {0xFFFF, 0},
	};
	for (const auto &c : cases) {
		// Passing Shift and CapsLock must not change the result, so letters stay lower case; codes
		// from 256 up, such as 'A' + 256, give 0.
		EXPECT_EQ(c.character, UKeyboard::KeyToChar(c.code, 0, 0)) << "code " << c.code;
		EXPECT_EQ(c.character, UKeyboard::KeyToChar(c.code, kMod_Shift | kMod_CapsLock, 0)) << "code " << c.code;
	}
}

void SendAltKey(bool inDown)
{
	// The zeroed INPUT leaves every other field 0; SendInput returns the number of events it
	// inserted, which must be 1.
	INPUT input = {};
	input.type = INPUT_KEYBOARD;
	input.ki.wVk = VK_MENU;
	input.ki.dwFlags = inDown ? 0 : KEYEVENTF_KEYUP;
	ASSERT_EQ(1u, ::SendInput(1, &input, sizeof(input)));
}

TEST(UKeyboard, OptionKeyFollowsAlt)
{
	// This reads the real keyboard state, so Alt must not already be held; the release is sent
	// before the expectation so a failure does not leave Alt down.
	EXPECT_FALSE(UKeyboard::IsOptionKeyDown());
	SendAltKey(true);
	bool down = UKeyboard::IsOptionKeyDown();
	SendAltKey(false);
	EXPECT_TRUE(down);
	EXPECT_FALSE(UKeyboard::IsOptionKeyDown());
}

TEST(UKeyboard, FindKeyCommand)
{
	// An entry without kKeyCmd_KeyCode gives a character, which matches key code 'A' as 'a'; an
	// entry with it gives the key code itself.
	const SKeyCmd table[] = {
		{5, 'a', kMod_Control},
		{6, 'a', kMod_Control | kMod_Shift},
		{7, 113, kKeyCmd_KeyCode | kMod_Alt},
		{8, 113, kKeyCmd_KeyCode},
	};
	const struct { u16 keyCode; u16 mods; u32 expected; } cases[] = {
		{'A', kMod_Control | kMod_Shift, 5},	// extra modifiers do not prevent a match; the first entry wins
		{'A', kMod_Control, 5},
		{'A', kMod_Shift, 0},
		{113, kMod_Alt | kMod_Control, 7},
		{113, 0, 8},
		{'B', kMod_Control, 0},
	};
	for (const auto &c : cases) {
		SKeyMsgData key = {};
		key.keyCode = c.keyCode;
		key.mods = c.mods;
		EXPECT_EQ(c.expected, UKeyboard::FindKeyCommand(key, table, 4)) << c.keyCode << " " << c.mods;
	}
	// A missing required modifier prevents a match, and a count of 0 gives 0 even when the table
	// has entries.
	const SKeyCmd needsShift[] = {{5, 'a', kMod_Control | kMod_Shift}};
	SKeyMsgData controlA = {};
	controlA.keyCode = 'A';
	controlA.mods = kMod_Control;
	EXPECT_EQ(0u, UKeyboard::FindKeyCommand(controlA, needsShift, 1));
	EXPECT_EQ(0u, UKeyboard::FindKeyCommand(controlA, table, 0));
}

}
