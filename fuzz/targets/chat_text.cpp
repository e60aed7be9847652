// The rules of chat text: what the entry sends, what part of a received 106 a transcript takes, the scramble
// tables from any three value bytes (each a permutation within its class) and the unscrambling of received text,
// and the lines the client writes with names of any length.
#include "CMyChatScram.h"
#include "CMyChatText.h"
#include "FuzzPlatform.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool InClass(const u8 *inAlphabet, u8 inChar)
{
	return std::memchr(inAlphabet + 1, inChar, inAlphabet[0]) != nullptr;
}

const u8 *ClassOf(u8 inChar)
{
	for (u32 i = 0; i < kScramClassCount; i++)
		if (InClass(GetScramClass(i), inChar)) return GetScramClass(i);
	return nullptr;
}

// Every class onto itself, every other byte onto itself, and the second table the inverse of the first.
void CheckTables(const u8 *inScram, const u8 *inUnscram)
{
	bool seen[kScramTableSize] = {};
	for (u32 i = 0; i < kScramTableSize; i++) {
		u8 to = inScram[i];
		if (seen[to]) std::abort();
		seen[to] = true;
		const u8 *cls = ClassOf((u8)i);
		if (cls ? !InClass(cls, to) : to != i) std::abort();
		if (inUnscram[to] != i) std::abort();
	}
}

void CheckTableBuilder(CFuzzInput &ioInput)
{
	u8 chars[3] = {ioInput.TakeByte(), ioInput.TakeByte(), ioInput.TakeByte()};
	u8 scram[kScramTableSize], unscram[kScramTableSize];
	BuildScramTables(chars, scram, unscram);
	CheckTables(scram, unscram);
	// The builder alone with any numbers, the capping its own: a permutation of the class, nothing else touched.
	u32 first = ioInput.TakeLong(), second = ioInput.TakeLong(), third = ioInput.TakeLong();
	const u8 *cls = GetScramClass(ioInput.TakeByte() % kScramClassCount);
	u8 table[kScramTableSize];
	for (u32 i = 0; i < kScramTableSize; i++) table[i] = (u8)i;
	BuildSubsTable(cls, first, second, third, table);
	bool seen[kScramTableSize] = {};
	for (u32 i = 0; i < kScramTableSize; i++) {
		if (seen[table[i]]) std::abort();
		seen[table[i]] = true;
		if (InClass(cls, (u8)i) ? !InClass(cls, table[i]) : table[i] != i) std::abort();
	}
}

void CheckEntry(const u8 *inText, u32 inSize)
{
	std::vector<u8> text(inText, inText + inSize);
	u32 size = CleanChatText(inSize ? text.data() : nullptr, inSize);
	u32 expected = inSize && inText[inSize - 1] == '\r' ? inSize - 1 : inSize;
	if (size != expected) std::abort();
	for (u32 i = 0; i < size; i++) {
		u8 c = text[i];
		bool kept = (inText[i] >= 9 && inText[i] <= 13) || (inText[i] >= 32 && inText[i] <= 126);
		if (c != (kept ? inText[i] : ' ')) std::abort();
	}
}

// What a transcript takes of a received text; then the text unscrambled as public chat would be.
void CheckReceived(CFuzzInput &ioInput)
{
	bool empty = ioInput.TakeByte() & 1;
	u8 chars[3] = {ioInput.TakeByte(), ioInput.TakeByte(), ioInput.TakeByte()};
	u32 size = 0;
	const u8 *bytes = ioInput.TakeRest(size);
	std::vector<u8> text(bytes, bytes + size);
	u32 offset, taken;
	bool any = GetChatInsertRange(size ? text.data() : nullptr, size, empty, offset, taken);
	u32 skip = empty && size && bytes[0] == '\r' ? 1 : 0;
	if (offset != skip || taken != size - skip || any != (taken != 0)) std::abort();

	u8 scram[kScramTableSize], unscram[kScramTableSize];
	BuildScramTables(chars, scram, unscram);
	bool changed = ChatUnscram(size ? text.data() : nullptr, size, unscram);
	const u8 *colon = size ? (const u8 *)std::memchr(bytes, ':', size - 1) : nullptr;
	bool expected = size && bytes[size - 1] == kScramMarker && colon;
	if (changed != expected) std::abort();
	if (!changed) {
		if (size && std::memcmp(text.data(), bytes, size)) std::abort();
		return;
	}
	u32 at = (u32)(colon - bytes);
	// The sender's name and the marker stay; the colon becomes the bullet; scrambling again gives the sent text.
	if (std::memcmp(text.data(), bytes, at) || text[at] != kUnscramBullet || text[size - 1] != kScramMarker) std::abort();
	text[at] = ':';
	ChatScram(text.data() + at, size - 1 - at, scram);
	if (std::memcmp(text.data(), bytes, size)) std::abort();
}

void CheckLine(CFuzzInput &ioInput)
{
	EMyChatLine kind = (EMyChatLine)(ioInput.TakeByte() % (chatLine_ChatDate + 1));
	u8 names[2][256];
	for (auto &name : names) {
		u32 size = 0;
		const u8 *bytes = ioInput.Take(ioInput.TakeByte(), size);
		name[0] = (u8)size;
		std::memcpy(name + 1, bytes, size);
	}
	u8 line[kChatLineMax + 2];
	line[kChatLineMax + 1] = 0xEE;	// a guard past the line's room
	FormatChatLine(line, kind, names[0], names[1]);
	if (line[kChatLineMax + 1] != 0xEE || !line[0] || line[1] != '\r') std::abort();
	// Names of the 63 bytes a list keeps fit whole, two of them too.
	if (names[0][0] <= 63 && names[1][0] <= 63 &&
		!UMemory::Search(names[0] + 1, names[0][0], line + 1, line[0]) && names[0][0])
		std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	switch (ioInput.TakeByte() % 4) {
		case 0: CheckTableBuilder(ioInput); break;
		case 1: {
			u32 size = 0;
			const u8 *bytes = ioInput.TakeRest(size);
			CheckEntry(bytes, size);
			break;
		}
		case 2: CheckReceived(ioInput); break;
		case 3: CheckLine(ioInput); break;
	}
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
