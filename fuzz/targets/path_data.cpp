// Path data and names from a server: the readers, the URL start path, the name rules, references made under a
// download folder, and the folder listing walk over the same bytes.
#include "FuzzPlatform.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Path data holds a big-endian 16-bit level count, then per level a 16-bit word, a length byte and
// that many name bytes; every check below reads the bytes that way.
typedef std::vector<u8> Bytes;

const char *const kDownloads = "C:\\Dl\\Files";
// Each input picks one of these as the options for UFileSys::New, so only these values are tried.
const u32 kOptions[] = {0, 0x200, 0x212, 0x300, 0x2A0, 0x002, 0x001, 0x020, 0x040, 0x004};
// Data past this many bytes is dropped in Exercise before any check sees it.
const u32 kMaxInput = 4096;
// At most this many levels of the data become folders under the download folder in CheckNew.
const u32 kMaxFolderLevels = 8;

// One level as Levels finds it, pointing into the caller's bytes rather than copying them.
struct SLevel {
	u16 word;
	const u8 *name;	// the length byte is just before it
	u32 length;
};

// The levels that lie wholly inside the data; outWhole tells whether every counted level does.
std::vector<SLevel> Levels(const u8 *inData, u32 inSize, bool &outWhole)
{
	// Example: 00 01 00 00 03 'a' 'b' 'c' gives one level with word 0 and name "abc", and outWhole
	// is true; cutting the last byte gives no levels and outWhole false.
	std::vector<SLevel> levels;
	outWhole = false;
	if (inSize < 2) return levels;
	u32 count = ReadBE16(inData), pos = 2;
	while (levels.size() < count) {
		// The first test keeps the length byte inside the data, the second the name it announces.
		if (pos + 3 > inSize || pos + 3 + inData[pos + 2] > inSize) return levels;
		levels.push_back({ReadBE16(inData + pos), inData + pos + 3, inData[pos + 2]});
		pos += 3 + inData[pos + 2];
	}
	outWhole = true;
	return levels;
}

u32 SizeOf(const std::vector<SLevel> &inLevels, u32 inCount)
{
	// Example: one level named "abc" gives 2 + 3 + 3 = 8, the same bytes Levels walked over.
	u32 size = 2;
	for (u32 i = 0; i < inCount; i++) size += 3 + inLevels[i].length;
	return size;
}

bool SameInsensitive(const u8 *inA, const char *inB, u32 inLength)
{
	for (u32 i = 0; i < inLength; i++) {
		// Only inA is folded to upper case, so inB must be given in upper case.
		u8 a = inA[i] >= 'a' && inA[i] <= 'z' ? u8(inA[i] - 32) : inA[i];
		if (a != (u8)inB[i]) return false;
	}
	return true;
}

// What Windows opens as a device wherever the name stands, extensions and trailing spaces notwithstanding.
bool IsDevice(const u8 *inName, u32 inLength)
{
	// The base name ends at the first dot, then trailing spaces are dropped: "con .txt" leaves
	// base 3 and matches CON.
	u32 base = 0;
	while (base < inLength && inName[base] != '.') base++;
	while (base && inName[base - 1] == ' ') base--;
	for (const char *device : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"})
		if (base == std::strlen(device) && SameInsensitive(inName, device, base)) return true;
	// A port name is exactly four bytes, so inName[3] is read only when base is 4.
	u8 digit = base == 4 ? inName[3] : 0;
	bool port = (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
	return port && (SameInsensitive(inName, "COM", 3) || SameInsensitive(inName, "LPT", 3));
}

bool IsBadNameChar(u8 inChar)
{
	// The test below 32 comes first because std::strchr would find the terminating zero and count
	// a zero byte as listed.
	return inChar < 32 || std::strchr("\"*/:<>?\\|", inChar) || inChar == 0x81 || (inChar >= 0x8D && inChar <= 0x90)
		|| inChar == 0x9D || inChar == 0x9E;
}

bool IsSafeName(const u8 *inName, u32 inLength)
{
	// An empty name passes here, so ValidateFileName returning zero for empty input still
	// satisfies CheckNameRules.
	if (!inLength) return true;
	for (u32 i = 0; i < inLength; i++)
		if (IsBadNameChar(inName[i])) return false;
	u8 last = inName[inLength - 1];
	return inName[0] != '.' && last != ' ' && last != '.' && !IsDevice(inName, inLength);
}

void CheckNameRules(const u8 *inName, u32 inLength)
{
	Bytes name(inName, inName + inLength);
	u32 n = UFileSys::ValidateFileName(name.data(), inLength, 0);
	// The result must be the length capped at 255 and must already obey every rule of IsSafeName.
	if (n != (inLength < 255 ? inLength : 255) || !IsSafeName(name.data(), n)) std::abort();
	Bytes again(name);
	// A second pass over an already valid name must change neither its length nor a byte.
	if (UFileSys::ValidateFileName(again.data(), n, 0) != n || again != name) std::abort();
	u32 type, creator;
	// Only run to see it handle any name bytes; its codes are not checked.
	UFileSys::GetExtensionCodes(inName, inLength, type, creator);
}

void CheckReaders(const u8 *inData, u32 inSize, u32 inMaxName, u32 inAsked)
{
	bool whole;
	std::vector<SLevel> levels = Levels(inData, inSize, whole);
	u8 name[256];
	// Outside the 16-bit range, so the reader's word is seen to be written only when it stores
	// one.
	u32 word = 0x10000;
	const u8 *pos = nullptr;
	u32 n = UFileSys::GetPathTargetName(inData, inSize, name, inMaxName, &word, &pos);
	// Below 6 bytes there is no room for a count and one whole level, so no name and no position
	// may come back.
	if (inSize < 6 || !whole || levels.empty()) {
		if (n || pos) std::abort();
	} else {
		const SLevel &last = levels.back();
		// The name is the last level's, cut to inMaxName, and the position is that level's length
		// byte.
		if (n != (last.length < inMaxName ? last.length : inMaxName) || pos != last.name - 1 || word != last.word
			|| std::memcmp(name, last.name, n)) std::abort();
	}
	if (inSize >= 2) {
		// The count asked stays within the levels read: with inAsked 7 and two levels it is 1.
		u32 count = inAsked % (levels.size() + 1);
		if (UFileSys::GetPathSize(inData, (u16)count) != SizeOf(levels, count)) std::abort();
	}
}

// The data is made safe level by level when its levels fit, and left alone when not; the level words stay.
void CheckValidatePath(const u8 *inData, u32 inSize)
{
	Bytes data(inData, inData + inSize);
	try {
		if (UFileSys::ValidateFilePath(data.data(), inSize) != inSize) std::abort();
	} catch (const SError &err) {
		// Throwing is accepted only for data longer than kFSMaxPathDataSize, and then only as
		// general error 11.
		if (inSize <= kFSMaxPathDataSize || err.type != errorType_General || err.id != 11) std::abort();
		return;
	}
	if (inSize > kFSMaxPathDataSize) std::abort();
	bool whole;
	std::vector<SLevel> before = Levels(inData, inSize, whole);
	// Data whose count is not backed by whole levels, or by at least four bytes per level, is
	// treated as unsound.
	bool sound = whole && inSize >= 2 && u64(before.size()) * 4 <= inSize - 2;
	if (!sound) {
		if (data != Bytes(inData, inData + inSize)) std::abort();
		return;
	}
	std::vector<SLevel> after = Levels(data.data(), inSize, whole);
	u32 end = SizeOf(after, (u32)after.size());
	// Bytes after the last level must be left as they came.
	if (after.size() != before.size() || !std::equal(data.begin() + end, data.end(), inData + end)) std::abort();
	for (size_t i = 0; i < after.size(); i++)
		if (after[i].word != before[i].word || after[i].length != before[i].length
			|| !IsSafeName(after[i].name, after[i].length)) std::abort();
	Bytes again(data);
	// Validating a second time must change nothing.
	UFileSys::ValidateFilePath(again.data(), inSize);
	if (again != data) std::abort();
}

// A URL path gives whole path data with no ".." level; a level appended to it reads back as the target.
void CheckUrl(const u8 *inPath, u32 inLength, u32 inMaxSize, const u8 *inName, u32 inNameLength, u16 inWord)
{
	// Room for the largest result plus one appended level of up to 255 name bytes.
	Bytes out(inMaxSize + 3 + 255);
	u32 size = UFileSys::ConvertUrlToPathData(inPath, inLength, out.data(), inMaxSize);
	// An empty result is allowed only for an empty URL or a limit of 5 bytes or fewer.
	if (size > inMaxSize || (size == 0 && inLength && inMaxSize > 5)) std::abort();
	if (size == 0) return;
	bool whole;
	std::vector<SLevel> levels = Levels(out.data(), size, whole);
	if (!whole || SizeOf(levels, (u32)levels.size()) != size) std::abort();
	for (const SLevel &level : levels)
		if (level.word || std::memchr(level.name, '/', level.length)
			|| (level.length == 2 && level.name[0] == '.' && level.name[1] == '.')) std::abort();
	u32 grown = UFileSys::AppendToPath(out.data(), size, inName, inNameLength, inWord);
	u8 name[256];
	u32 word = inWord;	// data of under 6 bytes has no target
	if (grown != size + 3 + inNameLength || ReadBE16(out.data()) != levels.size() + 1
		|| UFileSys::GetPathTargetName(out.data(), grown, name, sizeof name, &word, nullptr) != inNameLength
		|| word != inWord || std::memcmp(name, inName, inNameLength)) std::abort();
}

// Below the download folder: no component that climbs, names another drive or a device, or is otherwise unsafe.
void CheckInsideDownloads(TFileSysRef inRef)
{
	char buffer[kFSMaxPathSize];
	// The buffer is read only for the length the call returns.
	std::string path(buffer, _GetWinPath(inRef, buffer, sizeof buffer));
	if (path == kDownloads) return;	// path data with no levels names the folder itself
	std::string root = std::string(kDownloads) + "\\";
	if (path.compare(0, root.size(), root) != 0) std::abort();
	// The loop also visits the part after a final backslash, so a trailing separator shows as an
	// empty component and aborts.
	for (size_t start = root.size(); start <= path.size();) {
		size_t end = path.find('\\', start);
		if (end == std::string::npos) end = path.size();
		const u8 *part = (const u8 *)path.data() + start;
		u32 n = u32(end - start);
		if (!n || (n >= 2 && part[0] == '.' && part[1] == '.') || (n == 1 && part[0] == '.') || IsDevice(part, n))
			std::abort();
		for (u32 i = 0; i < n; i++)
			if (part[i] < 32 || std::strchr(":/*?", part[i])) std::abort();
		start = end + 1;
	}
}

void CheckNew(const u8 *inData, u32 inSize, const u8 *inName, u32 inOptions)
{
	FuzzPlatform::AddFolder(kDownloads);
	bool whole;
	std::vector<SLevel> levels = Levels(inData, inSize, whole);
	std::string folder = kDownloads;
	// Folders for the data's levels are made first so New can resolve into folders that exist.
	for (size_t i = 0; i < levels.size() && i < kMaxFolderLevels; i++) {
		folder += '\\' + std::string((const char *)levels[i].name, levels[i].length);
		FuzzPlatform::AddFolder(folder.c_str());
	}
	StFileSysRef root(_FSNewRefFromWinPath(kDownloads, (u32)std::strlen(kDownloads)));
	// Not a valid item type, so New must store one for the check below to pass.
	u16 type = 99;
	try {
		StFileSysRef ref(UFileSys::New(root.mRef, inData, inSize, inName, inOptions, &type));
		if (type > kFSItem_BrokenLink) std::abort();
		if (ref.mRef) CheckInsideDownloads(ref.mRef);
	} catch (const SError &) {
	}
	// Clears the folders made here so later runs start from none.
	FuzzPlatform::RemoveAllFiles();
}

// The walk steps forward inside the handle and hands out only names that lie in it.
void CheckListing(const u8 *inData, u32 inSize, u32 inStart)
{
	StHdl listing(UMemory::NewHandle(inData, inSize));
	// Walks once from the start and once from a cursor drawn from the input.
	for (u32 cursor : {0u, inStart}) {
		u8 name[256];
		for (;;) {
			// A zero cursor means the first record, 4 bytes into the listing.
			u32 at = cursor ? cursor : 4;
			if (!UFileSys::GetListNext(listing, cursor, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
				break;
			// The cursor must move forward, stay inside the handle, and the record's fixed 36
			// bytes must lie in it.
			if (cursor <= at || cursor > inSize || at + 36 > inSize) std::abort();
			u32 room = inSize - at > 37 ? inSize - at - 37 : 0;
			// The name must fit in the bytes after offset 37 and match them.
			if (name[0] > room || (name[0] && std::memcmp(name + 1, inData + at + 37, name[0]))) std::abort();
			// Its length is the record's length byte at offset 36, cut to the bytes that remain.
			if (at + 37 <= inSize && name[0] != (inData[at + 36] < room ? inData[at + 36] : room)) std::abort();
		}
	}
}

void Exercise(CFuzzInput &ioInput)
{
	// 1 to 256, so a zero limit is never asked.
	u32 maxName = ioInput.TakeByte() + 1u;
	u32 asked = ioInput.TakeByte();
	u32 urlMax = ioInput.TakeWord() % 600;
	u32 options = kOptions[ioInput.TakeByte() % (sizeof kOptions / sizeof kOptions[0])];
	u16 word = ioInput.TakeWord();
	u32 start = ioInput.TakeLong();
	u8 name[256];
	u32 nameLength;
	const u8 *nameBytes = ioInput.Take(ioInput.TakeByte(), nameLength);
	// name is a length-prefixed copy for CheckNew; the other checks take the bare bytes after it.
	name[0] = (u8)nameLength;
	std::memcpy(name + 1, nameBytes, nameLength);
	u32 size;
	const u8 *data = ioInput.TakeRest(size);
	if (size > kMaxInput) size = kMaxInput;

	CheckReaders(data, size, maxName, asked);
	CheckValidatePath(data, size);
	CheckUrl(data, size, urlMax, name + 1, nameLength, word);
	CheckNameRules(name + 1, nameLength);
	// The same data that the path checks read is also tried as a single file name.
	CheckNameRules(data, size);
	CheckNew(data, size, nameLength ? name : nullptr, options);
	CheckListing(data, size, start);
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	// Each input is handed to Exercise through RunChecked.
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
