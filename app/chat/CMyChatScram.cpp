/*
 * Builds the scramble tables, applies them to chat text and matches the hidden box's codes by
 * checksum. BuildScramTables starts from the identity and lets BuildSubsTable permute each of the
 * four classes using three steps taken from the value characters. It then reads the inverse table
 * back from the result. ChatScram and ChatUnscram send the bytes outside quotes through one table
 * or the other.
 */
#include "CMyChatScram.h"
#include "UMemory.h"
#include "UText.h"

namespace {

const u8 kLowerConsonants[] = "\x15" "qwrtpsdfghjklzxcvbnmy";
const u8 kUpperConsonants[] = "\x15" "MNBVCXZLKJHGFDSPTRWQY";
const u8 kVowels[] = "\x13" "\x8E" "o" "\x87" "u" "\x92" "a" "\x97" "e" "\x9C" "i"
	"\x88\x8F\x93\x98\x89\x90\x94\x8A\x91";
const u8 kDigits[] = "\x0A" "7319024685";
const u8 *const kClasses[kScramClassCount] = {kLowerConsonants, kUpperConsonants, kVowels, kDigits};

// The builder's own numbers: how many more tries than the steps, and the divisor of the character's push. A small
// divisor pushes the cursor past the end nearly every time, and most characters then fall back onto themselves.
enum : u32 { kExtraTries = 12, kPushDivisor = 200, kMaxStep = 9 };

const u32 kSecretInitial = 0x5EC7E7C0;
const struct {
	u32 sum;
	EMySecretCommand command;
} kSecretCodes[] = {
	{0x8FCE448B, secret_Statistics}, {0x5455FBE6, secret_Ratio}, {0xF0EA816B, secret_Icon},
	{0xF3E1FCFE, secret_Icon410}, {0x474ECE02, secret_Icon2019}, {0x1E2C7991, secret_SendBuffer},
	{0x0A9E3827, secret_Joke}, {0xB977A1CB, secret_Scramble},
};

// Applies the table to the bytes outside double quotes, from inStart up to inEnd.
void MapOutsideQuotes(u8 *ioText, u32 inStart, u32 inEnd, const u8 *inTable)
{
	// Quote bytes are never mapped. On an opening quote, i jumps to the closing one and the loop's
	// increment steps past it.
	for (u32 i = inStart; i < inEnd; i++) {
		if (ioText[i] != '"') {
			ioText[i] = inTable[ioText[i]];
			continue;
		}
		// When the opening quote is the last byte, the search length is 0, so no closing quote is
		// found and mapping stops.
		const u8 *close = (const u8 *)UMemory::SearchByte('"', ioText + i + 1, inEnd - i - 1);
		if (!close) return;
		i = (u32)(close - ioText);
	}
}

}	// namespace

const u8 *GetScramClass(u32 inIndex)
{
	return inIndex < kScramClassCount ? kClasses[inIndex] : nullptr;
}

u32 ScramStep(u8 inChar)
{
	// Examples: '4' gives 4, while 'a' and ' ' both give 9.
	return inChar >= '0' && inChar - '0' <= (int)kMaxStep ? (u32)(inChar - '0') : (u32)kMaxStep;
}

void BuildSubsTable(const u8 *inAlphabet, u32 inFirst, u32 inSecond, u32 inThird, u8 *ioTable)
{
	// An empty alphabet changes nothing in the table.
	u32 n = inAlphabet[0];
	if (!n) return;
	u8 copy[256];
	UMemory::Copy(copy, inAlphabet, n + 1);
	// Each step is clamped to 9, so the remainders below stay under n and every cursor reset lands
	// in the range 1 to n.
	u32 e = inFirst > kMaxStep ? kMaxStep : inFirst, h = inSecond > kMaxStep ? kMaxStep : inSecond,
		f = inThird > kMaxStep ? kMaxStep : inThird;
	u32 cursor = 1;	// 1-based into the copy; kept from one character to the next
	for (u32 i = 1; i <= n; i++) {
		u8 replacement = 0;
		for (u32 tries = e + h + f + kExtraTries; tries && !replacement; tries--) {
			cursor += e;
			if (cursor > n) cursor = 1 + h % n;
			// Zero marks a character that is already used; copy[0] is never reached because the
			// cursor stays 1-based.
			if (!copy[cursor]) continue;
			// Worked example with the digits and "999": the cursor goes from 1 to 10 ('5'). The
			// push adds 53*9/200 = 2, giving 12, which wraps to 1+9%10 = 10, so '7' maps to '5'.
			// With "000" the cursor never moves past the first free slot, so every class maps onto
			// itself.
			cursor += copy[cursor] * f / kPushDivisor;
			if (cursor > n) cursor = 1 + f % n;
			if (copy[cursor]) {
				replacement = copy[cursor];
				copy[cursor] = 0;
			}
		}
		// If the tries run out, this takes the first unused character. Each character is used
		// exactly once, so the result is a permutation of the class.
		for (u32 j = 1; j <= n && !replacement; j++)
			if (copy[j]) {
				replacement = copy[j];
				copy[j] = 0;
			}
		ioTable[inAlphabet[i]] = replacement;
	}
}

void BuildScramTables(const u8 *inThreeChars, u8 *outScram, u8 *outUnscram)
{
	// Bytes outside every class keep their identity entries.
	for (u32 i = 0; i < kScramTableSize; i++) outScram[i] = (u8)i;
	u32 first = ScramStep(inThreeChars[0]), second = ScramStep(inThreeChars[1]), third = ScramStep(inThreeChars[2]);
	for (const u8 *alphabet : kClasses) BuildSubsTable(alphabet, first, second, third, outScram);
	// The inverse is built from the finished table, after every class has overwritten its own
	// entries.
	for (u32 i = 0; i < kScramTableSize; i++) outUnscram[outScram[i]] = (u8)i;
}

void ChatScram(u8 *ioText, u32 inSize, const u8 *inScramTable)
{
	if (ioText && inScramTable) MapOutsideQuotes(ioText, 0, inSize, inScramTable);
}

bool ChatUnscram(u8 *ioText, u32 inSize, const u8 *inUnscramTable)
{
	// An empty text, or one not ending in the marker, returns false before anything is touched.
	if (!ioText || !inUnscramTable || !inSize || ioText[inSize - 1] != kScramMarker) return false;
	u8 *colon = (u8 *)UMemory::SearchByte(':', ioText, inSize - 1);
	if (!colon) return false;
	// The colon itself is also passed through the table, but it is overwritten with the bullet
	// right after. The marker byte is left outside the mapped range.
	MapOutsideQuotes(ioText, (u32)(colon - ioText), inSize - 1, inUnscramTable);
	*colon = kUnscramBullet;
	return true;
}

EMySecretCommand IdentifySecretCode(const u8 *inCode)
{
	if (!inCode) return secret_None;
	u8 code[32];
	// The length is clamped to 31, so a 40-byte code is checked as its first 31 bytes with a
	// length of 31.
	code[0] = inCode[0] < 31 ? inCode[0] : 31;
	UMemory::Copy(code + 1, inCode + 1, code[0]);
	UText::MakeLowercase(code + 1, code[0]);
	// The length byte is part of the checksum, so the same letters with a different length never
	// match.
	u32 sum = UMemory::CRC(code, code[0] + 1u, kSecretInitial);
	for (const auto &c : kSecretCodes)
		if (c.sum == sum) return c.command;
	return secret_None;
}
