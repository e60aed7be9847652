#pragma once
// The scrambled form of public chat, which only peers with the same alphabets and numbers can read, and the
// codes of the hidden command box.
#include "Base.h"

enum : u8 {
	kScramMarker = 0xCA,	// ends a scrambled text on the wire
	kUnscramBullet = 0xA5	// replaces the first colon of a text shown unscrambled
};
enum : u32 { kScramTableSize = 256, kScramClassCount = 4 };

// The four classes, each a length-prefixed alphabet in the program's order: lower-case consonants, upper-case
// consonants, vowels (plain and accented, Mac Roman) and digits.
const u8 *GetScramClass(u32 inIndex);
// A value character as a step of the table builder: 0 to 9; anything else, below '0' too, counts as 9.
u32 ScramStep(u8 inChar);
// Sets ioTable's entries for the class's characters to a permutation of the class.
void BuildSubsTable(const u8 *inAlphabet, u32 inFirst, u32 inSecond, u32 inThird, u8 *ioTable);
// Both tables from the box's three value characters: the identity outside the classes, and inverses.
void BuildScramTables(const u8 *inThreeChars, u8 *outScram, u8 *outUnscram);

// Replaces the bytes outside double-quoted stretches through the table; an opening quote without a closing one
// leaves the rest as it is.
void ChatScram(u8 *ioText, u32 inSize, const u8 *inScramTable);
// A received text ending in the marker: from its first colon up to the marker, through the inverse table with the
// same quote rule, the colon then shown as a bullet. False, with nothing changed, without the marker or a colon.
bool ChatUnscram(u8 *ioText, u32 inSize, const u8 *inUnscramTable);

// The hidden box's commands, told apart by a checksum of the lower-cased code.
enum EMySecretCommand {
	secret_None,
	secret_Statistics,
	secret_Ratio,
	secret_Icon,	// the value is the icon
	secret_Icon410,
	secret_Icon2019,
	secret_SendBuffer,	// the value in KiB
	secret_Joke,
	secret_Scramble	// three value characters: on; any other value: off
};
EMySecretCommand IdentifySecretCode(const u8 *inCode);	// length-prefixed, at most 31 bytes are looked at
