/*
 * Handles files named by a TFileSysRef, a heap copy of a Windows path with its length, together
 * with the name rules, path data and transfer streams built on it. Path data is a big-endian level
 * count followed by levels made of a 16-bit word, a length byte and the name. The New overloads
 * turn a root plus a folder path or such data into a checked path, making each component safe
 * first. StartFlatten or ResumeFlatten hangs an SFlattenState on the ref and opens the file, and
 * ProcessFlatten then emits a header, an INFO fork and a DATA fork in chunks. StartUnflatten or
 * ResumeUnflatten hangs an SUnflattenState, and ProcessUnflatten parses incoming chunks and writes
 * the DATA fork into the file.
 */
#include "UFileSys.h"
#include "UFileSysRef.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UMemory.h"
#include "UText.h"
#include <cstring>

bool _FSAliasUI = true;

namespace {

// Largest buffer Copy allocates; smaller files get a buffer of their own size.
const u32 kCopyChunk = 524288;
// Stream header: "FILP" at 0, version at 4, fork count at 22. Fork header: type at 0, a
// compression word at 4 that must be zero, size at 12.
const u32 kStreamHeaderSize = 24;
const u32 kForkHeaderSize = 16;
// The INFO fork is 74 bytes plus the name: "MWIN", type at 4, creator at 8, name length at 70 and
// the name from 72, so two zero bytes follow it; the name is cut to 63.
const u32 kInfoFixedSize = 74;
const u32 kMaxInfoName = 63;
// Unflatten keeps at most this many INFO bytes.
const u32 kKeptInfoSize = 592;
// Resume records hold 42 bytes ("RFLT", version at 4, fork count at 40) and then 16-byte entries;
// ResumeUnflatten writes one DATA entry, 42 + 16 = 58.
const u32 kResumeMinSize = 42;
const u32 kResumeSize = 58;
// Listing entry bytes before the name's length byte.
const u32 kListEntryFixed = 36;

// The first character lands in the high byte, so codes compare as integers, as with Code("DATA").
u32 Code(const char *inCode) { return ReadBE32(inCode); }

// Codes leave the module with their first character at the lowest address.
u32 MemoryOrder(u32 inCode)
{
	// WriteBE32 stores the high byte first, so v holds the characters in order in memory whatever
	// the machine's byte order.
	u32 v;
	WriteBE32(&v, inCode);
	return v;
}

u32 LastComponentStart(const char *inPath, u32 inLength)
{
	const void *slash = UMemory::SearchByteBackwards('\\', inPath, inLength);
	// Index just past the last backslash, or 0 with none: for "C:\a\b.txt" it is 5.
	return slash ? (u32)(static_cast<const char *>(slash) - inPath) + 1 : 0;
}

// Windows counts the superscripts one to three of the ANSI code page as digits in port names.
bool IsPortDigit(u8 inChar)
{
	return (inChar >= '0' && inChar <= '9') || inChar == 0xB9 || inChar == 0xB2 || inChar == 0xB3;
}

bool IsDeviceName(const u8 *inName, u32 inLength)
{
	// base is the part before the first dot without trailing spaces, so "con .txt" matches like
	// "CON".
	u32 base = 0;
	while (base < inLength && inName[base] != '.') base++;
	while (base > 0 && inName[base - 1] == ' ') base--;
	static const char *const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
	for (const char *device : kDevices) {
		u32 n = (u32)std::strlen(device);
		if (base == n && UText::CompareInsensitive(inName, device, n) == 0) return true;
	}
	// A four-character base ending in a port digit, such as "lpt1.log", is a port name.
	if (base == 4 && IsPortDigit(inName[3]))
		return UText::CompareInsensitive(inName, "COM", 3) == 0 || UText::CompareInsensitive(inName, "LPT", 3) == 0;
	return false;
}

// Device names open a device instead of a file wherever they stand.
void MakeDeviceNameSafe(u8 *ioName, u32 inLength)
{
	// Changing the first character breaks each match: "aux.txt" becomes "-ux.txt".
	if (IsDeviceName(ioName, inLength)) ioName[0] = '-';
}

void ApplyComponentRule(u8 *ioName, u32 inLength)
{
	// A leading dot is replaced, so "." and ".." cannot come through, and a backslash cannot split
	// the name into two components.
	if (inLength && ioName[0] == '.') ioName[0] = '-';
	for (u32 i = 0; i < inLength; i++)
		if (ioName[i] == '\\') ioName[i] = '-';
}

// A level or name from path data comes from a server: nothing in it may reach another folder or a device.
void MakeServerNameSafe(u8 *ioName, u32 inLength)
{
	for (u32 i = 0; i < inLength; i++) {
		u8 c = ioName[i];
		// Separators, the drive colon, wildcards and control characters become '-'.
		if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c < 32) ioName[i] = '-';
	}
	MakeDeviceNameSafe(ioName, inLength);
}

// Builds a path and keeps mPath NUL-terminated after each append. An append that would leave no
// room for the NUL is dropped whole and sets mOverflow, which stays set; callers build the whole
// path and check the flag once.
class CPathBuilder {
public:
	CPathBuilder() : mLength(0), mOverflow(false) { mPath[0] = 0; }
	void Append(const void *inData, u32 inSize)
	{
		if (mLength + inSize >= kFSMaxPathSize) { mOverflow = true; return; }
		UMemory::Copy(mPath + mLength, inData, inSize);
		mLength += inSize;
		mPath[mLength] = 0;
	}
	void AppendChar(char inChar) { Append(&inChar, 1); }
	bool EndsInBackslash() const { return mLength && mPath[mLength - 1] == '\\'; }
	void DropLast() { if (mLength) mPath[--mLength] = 0; }
	char mPath[kFSMaxPathSize];
	u32 mLength;
	bool mOverflow;
};

struct SPathLevel {
	// Points into the caller's data; nothing is copied.
	const u8 *name;
	u32 length;
};

// The levels that lie wholly inside the data, at most 64 of the count's.
u32 ParseLevels(const u8 *inData, u32 inSize, SPathLevel *outLevels, u32 inMax)
{
	// Fewer than 6 bytes give no levels. Each level is a 2-byte word, a length byte and the name;
	// parsing stops at the first level that runs past the end. For 00 02, 00 00 03 "abc", 00 00 01
	// "x" (12 bytes) both levels are found.
	if (!inData || inSize < 6) return 0;
	u32 count = ReadBE16(inData), found = 0, pos = 2;
	while (found < count && found < inMax) {
		if (pos + 3 > inSize) break;
		u32 length = inData[pos + 2];
		if (pos + 3 + length > inSize) break;
		outLevels[found].name = inData + pos + 3;
		outLevels[found].length = length;
		found++;
		pos += 3 + length;
	}
	return found;
}

bool HasTwoDots(const u8 *inName, u32 inLength)
{
	// A ".." anywhere counts, so "a..b" does too.
	for (u32 i = 0; i + 1 < inLength; i++)
		if (inName[i] == '.' && inName[i + 1] == '.') return true;
	return false;
}

}

TFileSysRef _FSNewRef(const char *inPath, u32 inLength)
{
	TFileSysRef ref = (TFileSysRef)UMemory::NewClear(sizeof(TFileSysRefObj));
	// If the path copy cannot be allocated, the ref is freed before the exception goes on.
	try {
		ref->path = (char *)UMemory::New((size_t)inLength + 1);
	} catch (...) {
		UMemory::Dispose((TPtr)ref);
		throw;
	}
	UMemory::Copy(ref->path, inPath, inLength);
	ref->path[inLength] = 0;
	ref->pathLength = inLength;
	return ref;
}

void _FSReplacePath(TFileSysRef inRef, const char *inPath, u32 inLength)
{
	// The new copy is made before the old one is freed, so a failed allocation leaves the ref as
	// it was.
	char *path = (char *)UMemory::New((size_t)inLength + 1);
	UMemory::Copy(path, inPath, inLength);
	path[inLength] = 0;
	UMemory::Dispose((TPtr)inRef->path);
	inRef->path = path;
	inRef->pathLength = inLength;
}

TFileSysRef _FSNewRefFromWinPath(const char *inPath, u32 inLength)
{
	Require(inPath);
	return _FSNewRef(inPath, inLength);
}

u32 _GetWinPath(TFileSysRef inRef, void *outPath, u32 inMaxSize)
{
	Require(inRef);
	Require(outPath);
	// At most inMaxSize bytes and no NUL; a result equal to the buffer size may be a cut path.
	u32 n = inRef->pathLength < inMaxSize ? inRef->pathLength : inMaxSize;
	return UMemory::Copy(outPath, inRef->path, n);
}

TFileSysRef UFileSys::NewTemp(TFileSysRef)
{
	__Fail(errorType_General, 4);
}

void UFileSys::SwapData(TFileSysRef, TFileSysRef)
{
	__Fail(errorType_General, 4);
}

void UFileSys::SetComment(TFileSysRef, const void *, u32, u32) {}

TFileSysRef UFileSys::Clone(TFileSysRef inRef)
{
	Require(inRef);
	return _FSNewRef(inRef->path, inRef->pathLength);
}

void UFileSys::Dispose(TFileSysRef inRef)
{
	// Any open file is closed before the path and ref are freed; null is ignored.
	if (!inRef) return;
	Close(inRef);
	UMemory::Dispose((TPtr)inRef->path);
	UMemory::Dispose((TPtr)inRef);
}

void UFileSys::SetRef(TFileSysRef inRef, TFileSysRef inOther)
{
	Require(inRef);
	Require(inOther);
	// A ref with an open file keeps its path; setting a ref to itself changes nothing.
	if (inRef->file || inRef == inOther) return;
	_FSReplacePath(inRef, inOther->path, inOther->pathLength);
}

bool UFileSys::Equals(TFileSysRef inA, TFileSysRef inB)
{
	Require(inA);
	Require(inB);
	// Compares the stored paths only, with no file system lookup, so two spellings of one file
	// count as different.
	return inA->pathLength == inB->pathLength && UMemory::Equal(inA->path, inB->path, inA->pathLength);
}

void UFileSys::GetName(TFileSysRef inRef, u8 *outName, u32 *outScript)
{
	Require(inRef);
	if (outScript) *outScript = 0;
	if (!outName) return;
	u32 start = LastComponentStart(inRef->path, inRef->pathLength);
	// The last component, cut to 255 bytes for the length prefix; the script is always 0.
	u32 n = inRef->pathLength - start;
	if (n > 255) n = 255;
	outName[0] = (u8)n;
	UMemory::Copy(outName + 1, inRef->path + start, n);
}

void UFileSys::SetRefName(TFileSysRef inRef, const u8 *inName)
{
	Require(inRef);
	Require(inName && inName[0]);
	u32 start = LastComponentStart(inRef->path, inRef->pathLength);
	CPathBuilder path;
	// Everything up to and including the last backslash stays: "C:\a\b.txt" with "c.doc" becomes
	// "C:\a\c.doc".
	path.Append(inRef->path, start);
	path.Append(inName + 1, inName[0]);
	if (path.mOverflow) __Fail(errorType_FileSys, 119);
	_FSReplacePath(inRef, path.mPath, path.mLength);
}

u32 UFileSys::ValidateFileName(void *ioName, u32 inLength, u32)
{
	u8 *name = static_cast<u8 *>(ioName);
	if (!name) return 0;
	// Works in place and returns the length, cut to 255; the third argument is unused.
	if (inLength > 255) inLength = 255;
	if (inLength && name[0] == '.') name[0] = '-';
	for (u32 i = 0; i < inLength; i++) {
		u8 c = name[i];
		// Characters Windows reserves in file names, control characters and some high bytes become
		// '-'.
		if (c < 32 || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' || c == '\\' ||
				c == '|' || c == 0x81 || (c >= 0x8D && c <= 0x90) || c == 0x9D || c == 0x9E)
			name[i] = '-';
	}
	// Trailing spaces and dots become '-' one by one, so "name. " turns into "name--".
	for (u32 i = inLength; i > 0 && (name[i - 1] == ' ' || name[i - 1] == '.'); i--)
		name[i - 1] = '-';
	// Device names are checked last, on the cleaned name.
	MakeDeviceNameSafe(name, inLength);
	return inLength;
}

void UFileSys::GetExtensionCodes(const void *inName, u32 inLength, u32 &outType, u32 &outCreator)
{
	struct SExtCodes { const char *ext; const char *type; u32 creator; };
	static const SExtCodes kMap[] = {
		{"avi", "AVI ", Code("TVOD")}, {"bmp", "BMP ", Code("GKON")}, {"c", "TEXT", kFSCreatorSource},
		{"cp", "TEXT", kFSCreatorSource}, {"cpp", "TEXT", kFSCreatorSource}, {"dat", "BINA", Code("hDmp")},
		{"doc", "W6BN", Code("MSWD")}, {"exe", "DEXE", kFSCreatorSource}, {"gif", "GIFf", Code("GKON")},
		{"h", "TEXT", kFSCreatorSource}, {"cbm", "CRbm", Code("CRVC")}, {"cpf", "CRft", Code("CRVC")},
		{"hpp", "TEXT", kFSCreatorSource}, {"jpg", "JPEG", Code("GKON")}, {"mov", "MooV", Code("TVOD")},
		{"mp3", "MP3 ", Code("MAmp")}, {"mpg", "MPG ", Code("TVOD")}, {"ra", "RAE ", Code("REAL")},
		{"rae", "RAE ", Code("REAL")}, {"sit", "SITD", Code("SIT!")}, {"tif", "TIFF", Code("GKON")},
		{"txt", "TEXT", Code("ttxt")}, {"wav", "WAVE", Code("TVOD")}, {"zip", "ZIP ", Code("ZIP ")}};
	// Defaults, kept when there is no dot, or the extension is empty or longer than three
	// characters ("a.jpeg" stays BINA).
	outType = MemoryOrder(Code("BINA"));
	outCreator = MemoryOrder(Code("dosa"));
	const char *name = static_cast<const char *>(inName);
	const void *dot = name ? UMemory::SearchByteBackwards('.', name, inLength) : nullptr;
	if (!dot) return;
	const char *ext = static_cast<const char *>(dot) + 1;
	u32 n = inLength - (u32)(ext - name);
	if (n < 1 || n > 3) return;
	for (const SExtCodes &row : kMap) {
		// Matching ignores case; results are returned in memory order, like the defaults.
		if (std::strlen(row.ext) == n && UText::CompareInsensitive(ext, row.ext, n) == 0) {
			outType = MemoryOrder(Code(row.type));
			outCreator = MemoryOrder(row.creator);
			return;
		}
	}
}

void UFileSys::GetTypeAndCreatorCode(TFileSysRef inRef, u32 &outType, u32 &outCreator)
{
	Require(inRef);
	u32 start = LastComponentStart(inRef->path, inRef->pathLength);
	// Only the last component is looked at, so a dot in a folder name does not count.
	GetExtensionCodes(inRef->path + start, inRef->pathLength - start, outType, outCreator);
}

u32 UFileSys::GetPathTargetName(const void *inData, u32 inSize, void *outName, u32 inMaxSize, u32 *outLevelWord,
	const u8 **outNamePos)
{
	const u8 *data = static_cast<const u8 *>(inData);
	if (!data || inSize < 6) return 0;
	u32 count = ReadBE16(data), pos = 2;
	if (count == 0) return 0;
	// Every level must fit inside the data or the result is 0; only the last level's name is
	// copied, cut to inMaxSize.
	for (u32 i = 0; i < count; i++) {
		if (pos + 3 > inSize || pos + 3 + data[pos + 2] > inSize) return 0;
		if (i + 1 < count) { pos += 3 + data[pos + 2]; continue; }
		u32 n = data[pos + 2] < inMaxSize ? data[pos + 2] : inMaxSize;
		// The level word and the pointer to the length byte are set even when outName is null,
		// which then returns 0.
		if (outLevelWord) *outLevelWord = ReadBE16(data + pos);
		if (outNamePos) *outNamePos = data + pos + 2;
		return outName ? UMemory::Copy(outName, data + pos + 3, n) : 0;
	}
	return 0;
}

u32 UFileSys::GetPathSize(const void *inData, u16 inLevels)
{
	const u8 *data = static_cast<const u8 *>(inData);
	if (!data) return 0;
	u32 count = ReadBE16(data), pos = 2;
	if (inLevels < count) count = inLevels;
	// No size is given, so the data must hold every level walked. The result includes the 2-byte
	// count: with a first level named "abc", one level gives 2 + 3 + 3 = 8.
	for (u32 i = 0; i < count; i++) pos += 3 + data[pos + 2];
	return pos;
}

u32 UFileSys::ValidateFilePath(void *ioData, u32 inSize)
{
	// Data over kFSMaxPathDataSize fails; otherwise the size comes back unchanged and names are
	// fixed in place.
	if (inSize > kFSMaxPathDataSize) __Fail(errorType_General, 11);
	u8 *data = static_cast<u8 *>(ioData);
	if (!data || inSize < 2) return inSize;
	u32 count = ReadBE16(data), pos = 2;
	// A count above a quarter of the bytes after the count word leaves the data as it is, as does
	// any level running past the end; 10 bytes allow at most 2 levels.
	if ((u64)count * 4 > inSize - 2) return inSize;
	for (u32 i = 0; i < count; i++) {
		if (pos + 3 > inSize || pos + 3 + data[pos + 2] > inSize) return inSize;
		pos += 3 + data[pos + 2];
	}
	pos = 2;
	// The second pass runs only once every level was found to fit, so the data changes all or not
	// at all; ValidateFileName keeps each length, so offsets stay valid.
	for (u32 i = 0; i < count; i++) {
		ValidateFileName(data + pos + 3, data[pos + 2], 0);
		pos += 3 + data[pos + 2];
	}
	return inSize;
}

u32 UFileSys::ConvertUrlToPathData(const void *inPath, u32 inLength, void *outData, u32 inMaxSize)
{
	const u8 *path = static_cast<const u8 *>(inPath);
	u8 *data = static_cast<u8 *>(outData);
	if (!path || !inLength || !data || inMaxSize <= 5) return 0;
	// Leading slashes are skipped. Each '/'-separated part becomes a level with word 0 and a name
	// cut to 255 bytes. A ".." part is dropped without removing the level before it, an empty part
	// between two slashes becomes an empty level, and the first level that does not fit ends the
	// data. "/docs/../a.txt" gives the levels "docs" and "a.txt" in 17 bytes.
	u32 pos = 0, size = 2, count = 0;
	while (pos < inLength && path[pos] == '/') pos++;
	while (pos < inLength) {
		u32 end = pos;
		while (end < inLength && path[end] != '/') end++;
		u32 n = end - pos > 255 ? 255 : end - pos;
		bool up = end - pos == 2 && path[pos] == '.' && path[pos + 1] == '.';
		if (!up) {
			if (size + 3 + n > inMaxSize) break;
			WriteBE16(data + size, 0);
			data[size + 2] = (u8)n;
			UMemory::Copy(data + size + 3, path + pos, n);
			size += 3 + n;
			count++;
		}
		pos = end + 1;
	}
	// The count is written last; with no level the result is 2 bytes holding 0.
	WriteBE16(data, (u16)count);
	return size;
}

u32 UFileSys::AppendToPath(void *ioData, u32 inSize, const void *inName, u32 inNameLength, u16 inLevelWord)
{
	u8 *data = static_cast<u8 *>(ioData);
	// The buffer needs room for inSize + 3 + the cut name length, with inSize taken as 2 for empty
	// data; the count is raised in place.
	if (inNameLength > 255) inNameLength = 255;
	if (inSize == 0) {
		WriteBE16(data, 0);
		inSize = 2;
	}
	WriteBE16(data + inSize, inLevelWord);
	data[inSize + 2] = (u8)inNameLength;
	UMemory::Copy(data + inSize + 3, inName, inNameLength);
	WriteBE16(data, (u16)(ReadBE16(data) + 1));
	return inSize + 3 + inNameLength;
}

bool _FSCheckAndResolve(char *ioPath, u32 inMaxSize, u32 inOptions, u16 *outType, bool inMayResolve)
{
	// With no options and no type wanted, nothing is looked up.
	if (!inOptions && !outType) return true;
	bool brokenIsNull;
	u16 type = _FSGetItemType(ioPath, inMaxSize, inOptions, inMayResolve, brokenIsNull);
	if (outType) *outType = type;
	if (brokenIsNull) return false;
	// Types up to kFSItem_Missing mean nothing is there. Null options are checked before fail
	// options; a required missing item fails with 103 when a file was wanted, 104 when a folder
	// was, else 102.
	if (type <= kFSItem_Missing) {
		if ((inOptions & kFSNullIfNoParent) && type == kFSItem_MissingNoParent) return false;
		if (inOptions & kFSNullIfMissing) return false;
		if (inOptions & kFSFailIfMissing) {
			if (inOptions & (kFSNullUnlessFile | kFSFailUnlessFile)) __Fail(errorType_FileSys, 103);
			if (inOptions & (kFSNullUnlessFolder | kFSFailUnlessFolder)) __Fail(errorType_FileSys, 104);
			__Fail(errorType_FileSys, 102);
		}
		return true;
	}
	// For an existing item the exists options come first, then the file requirement, then the
	// folder one; kFSNullUnlessFile wins over each later option.
	if (inOptions & kFSNullIfExists) return false;
	if (inOptions & kFSFailIfExists) __Fail(errorType_FileSys, 115);
	if (inOptions & kFSNullUnlessFile) return type == kFSItem_File;
	if (inOptions & kFSFailUnlessFile) {
		if (type != kFSItem_File) __Fail(errorType_FileSys, 124);
	} else if (inOptions & kFSNullUnlessFolder) {
		return type == kFSItem_Folder;
	} else if ((inOptions & kFSFailUnlessFolder) && type != kFSItem_Folder) {
		__Fail(errorType_FileSys, 125);
	}
	return true;
}

TFileSysRef UFileSys::New(TFileSysRef inRoot, const u8 *inFolderPath, const u8 *inName, u32 inOptions, u16 *outType)
{
	Require(inRoot);
	CPathBuilder path;
	path.mLength = _FSRootPath(inRoot, path.mPath, kFSMaxPathSize);
	if (inFolderPath && inFolderPath[0]) {
		const u8 *p = inFolderPath + 1;
		u32 n = inFolderPath[0];
		// The folder path is length-prefixed with carriage returns between levels. One leading and
		// one trailing return are dropped, returns become backslashes and backslashes inside a
		// level become '-', so "\rA\rB\r" adds "\A\B".
		if (n && p[0] == 13) { p++; n--; }
		if (n && p[n - 1] == 13) n--;
		if (n) {
			path.AppendChar('\\');
			for (u32 i = 0; i < n; i++) path.AppendChar(p[i] == '\\' ? '-' : p[i] == 13 ? '\\' : (char)p[i]);
		}
	}
	if (inName && inName[0]) {
		u8 name[256];
		UMemory::Copy(name, inName, inName[0] + 1u);
		// The component rule works on a copy, leaving the caller's bytes alone.
		ApplyComponentRule(name + 1, name[0]);
		path.AppendChar('\\');
		path.Append(name + 1, name[0]);
	}
	if (path.mOverflow) __Fail(errorType_FileSys, 104);
	if (!_FSCheckAndResolve(path.mPath, kFSMaxPathSize, inOptions, outType, true)) return nullptr;
	// The length is counted again because _FSCheckAndResolve received the path as a writable
	// buffer.
	return _FSNewRef(path.mPath, (u32)std::strlen(path.mPath));
}

// Path data comes from servers: its levels and name are made safe, and no shortcut inside it is followed.
TFileSysRef UFileSys::New(TFileSysRef inRoot, const void *inPathData, u32 inPathSize, const u8 *inName, u32 inOptions,
	u16 *outType)
{
	Require(inRoot);
	CPathBuilder path;
	path.mLength = _FSRootPath(inRoot, path.mPath, kFSMaxPathSize);
	SPathLevel levels[kFSMaxPathDataSize / 3];
	u32 levelCount = ParseLevels(static_cast<const u8 *>(inPathData), inPathSize, levels, kFSMaxPathDataSize / 3);
	bool hasName = inName && inName[0];
	// Without a name the last level is the name and the others are folders: 3 levels give 2
	// folders, and a single level is just the name.
	u32 convert = hasName ? levelCount : levelCount >= 2 ? levelCount - 1 : 0;
	u8 name[256];
	name[0] = 0;
	if (hasName) UMemory::Copy(name, inName, inName[0] + 1u);
	else if (levelCount) {
		name[0] = (u8)levels[levelCount - 1].length;
		UMemory::Copy(name + 1, levels[levelCount - 1].name, name[0]);
	}

	// A root path that leaves no room for more counts as failed.
	bool failed = path.mLength >= kFSMaxPathSize - 1;
	if (!failed && convert) {
		if (!path.EndsInBackslash()) path.AppendChar('\\');
		// Folders stop at the first empty level; levels holding ".." anywhere, or exactly ".", are
		// skipped.
		for (u32 i = 0; i < convert && levels[i].length; i++) {
			u32 n = levels[i].length;
			if (HasTwoDots(levels[i].name, n) || (n == 1 && levels[i].name[0] == '.')) continue;
			u8 level[256];
			UMemory::Copy(level, levels[i].name, n);
			MakeServerNameSafe(level, n);
			path.Append(level, n);
			path.AppendChar('\\');
		}
		if (path.EndsInBackslash()) path.DropLast();
		// The folders must already exist.
		failed = path.mOverflow || !_FSIsFolder(path.mPath);
	}
	if (name[0]) {
		u32 n = name[0];
		// These checks throw even when the path has already failed, so a bad name is reported as
		// such.
		for (u32 i = 1; i <= n; i++)
			if (name[i] == '\\' || name[i] == '/' || name[i] == ':') __Fail(errorType_FileSys, 119);
		// Exactly ".." or a name ending in '.' fails too.
		if ((n == 2 && name[1] == '.' && name[2] == '.') || name[n] == '.') __Fail(errorType_FileSys, 119);
		if (!failed) {
			MakeServerNameSafe(name + 1, n);
			ApplyComponentRule(name + 1, n);
			path.AppendChar('\\');
			path.Append(name + 1, n);
			failed = path.mOverflow;
		}
	}
	if (failed) {
		// With a null option the caller gets null and kFSItem_MissingNoParent; otherwise error
		// 104.
		if (inOptions & (kFSNullIfNoParent | kFSNullIfMissing)) {
			if (outType) *outType = kFSItem_MissingNoParent;
			return nullptr;
		}
		__Fail(errorType_FileSys, 104);
	}
	if (!_FSCheckAndResolve(path.mPath, kFSMaxPathSize, inOptions & ~(u32)kFSResolveAliases, outType, false))
		return nullptr;
	return _FSNewRef(path.mPath, (u32)std::strlen(path.mPath));
}

bool UFileSys::GetListNext(THdl inListing, u32 &ioOffset, u8 *outName, u32 *outType, u32 *outCreator, u32 *outSize,
	SDateTimeStamp *outCreated, SDateTimeStamp *outModified, u32 *outFlags)
{
	if (!inListing) return false;
	u32 size = UMemory::GetSize(inListing);
	// Offset 0 means the start; the first 4 bytes of the listing are skipped.
	if (ioOffset == 0) ioOffset = 4;
	// Under 36 bytes left means no further entry.
	if (ioOffset >= size || size - ioOffset < kListEntryFixed) return false;
	StHandleLocker lock(inListing);
	const u8 *entry = static_cast<const u8 *>(lock.Data()) + ioOffset;
	u32 left = size - ioOffset;
	// A cut entry gives what its bytes hold: no length byte is an empty name, a long name is cut at the end.
	u32 nameLength = left > kListEntryFixed ? entry[kListEntryFixed] : 0;
	if (left > kListEntryFixed && nameLength > left - kListEntryFixed - 1) nameLength = left - kListEntryFixed - 1;
	// Fields are copied raw, in the listing's byte order: type 0, creator 4, size 8, flags 12,
	// created 20 and modified 28; bytes 16 to 19 are not read.
	if (outType) std::memcpy(outType, entry, 4);
	if (outCreator) std::memcpy(outCreator, entry + 4, 4);
	if (outSize) std::memcpy(outSize, entry + 8, 4);
	if (outFlags) std::memcpy(outFlags, entry + 12, 4);
	if (outCreated) std::memcpy(outCreated, entry + 20, 8);
	if (outModified) std::memcpy(outModified, entry + 28, 8);
	if (outName) {
		outName[0] = (u8)nameLength;
		UMemory::Copy(outName + 1, entry + kListEntryFixed + 1, nameLength);
	}
	// Entries are 37 bytes plus the name, rounded up to four: a 5-byte name gives (5 + 40) & ~3 =
	// 44. The step is capped at what is left, so a cut last entry ends the listing.
	u32 step = (nameLength + 40) & ~3u;
	ioOffset += step < left ? step : left;
	return true;
}

bool UFileSys::Copy(TFileSysRef inSource, TFileSysRef inDest, u32, u32)
{
	// A null ref or a missing source gives false; errors while opening, reading or writing are not
	// caught here.
	if (!inSource || !inDest || !Exists(inSource, nullptr)) return false;
	Open(inSource, kFSPerm_Read | kFSPerm_DenyWrite);
	StFileOpener sourceOpener(inSource);
	// A missing destination is created; both files are opened deny-write.
	if (!Exists(inDest, nullptr)) CreateFile(inDest, 0, 0);
	Open(inDest, kFSPerm_ReadWrite | kFSPerm_DenyWrite);
	StFileOpener destOpener(inDest);
	u32 size = GetSize(inSource);
	if (size) {
		StPtr buffer(UMemory::New(size < kCopyChunk ? size : kCopyChunk));
		for (u32 offset = 0; offset < size;) {
			u32 n = size - offset < kCopyChunk ? size - offset : kCopyChunk;
			n = Read(inSource, offset, buffer, n);
			// A read of 0 ends the copy early.
			if (n == 0) break;
			Write(inDest, offset, buffer, n);
			offset += n;
		}
	}
	// The destination takes the source's size, so a longer old file loses its tail.
	SetSize(inDest, size);
	return true;
}

THdl UFileSys::ReadToHdl(TFileSysRef inRef, u32 inOffset, u32 &ioSize, u32)
{
	Require(inRef);
	// The file must already be open.
	if (!inRef->file) __Fail(errorType_General, 3);
	u32 size = GetSize(inRef);
	if (inOffset >= size) { ioSize = 0; return nullptr; }
	// Clamped to the bytes after inOffset: size 100, offset 90 and ioSize 50 read 10.
	if (ioSize > size - inOffset) ioSize = size - inOffset;
	if (ioSize == 0) return nullptr;
	StHdl hdl(UMemory::NewHandle(ioSize));
	u32 n;
	{
		StHandleLocker lock(hdl);
		n = Read(inRef, inOffset, lock.Data(), ioSize);
	}
	if (n == 0) { ioSize = 0; return nullptr; }
	// A short read shrinks the handle to what was read; the caller owns the returned handle.
	if (n < ioSize) UMemory::SetSize(hdl, n);
	ioSize = n;
	return hdl.Release();
}

// stage indexes the pieces sent in order: 0 stream header, 1 INFO fork header, 2 info, 3 DATA fork
// header, 4 file bytes, 5 done. progress counts bytes of the current piece, and file bytes are
// read from resumeOffset on.
struct SFlattenState {
	u32 stage;
	u32 progress;
	u32 resumeOffset;
	u8 header[kStreamHeaderSize];
	u8 dataFork[kForkHeaderSize];
	u8 infoFork[kForkHeaderSize];
	u8 info[kInfoFixedSize + kMaxInfoName];
	u32 infoSize;
	u32 dataSize;
};

// stage runs 0 stream header, 1 its check, 2 a fork header, 3 its check, 4 the fork body, 5 back
// to 2 for the next fork; info holds the first infoKept INFO bytes.
struct SUnflattenState {
	u32 stage;
	u32 progress;
	u32 resumeOffset;
	u32 infoKept;
	u8 header[kStreamHeaderSize];
	u8 forkHeader[kForkHeaderSize];
	u8 info[kKeptInfoSize];
	bool hasInfo;
	u32 forkType;
	u32 forkSize;
};

void _FSFreeStreams(TFileSysRef inRef)
{
	// The pointers are cleared so later calls see no stream; the file is not touched here.
	UMemory::Dispose((TPtr)inRef->flatten);
	UMemory::Dispose((TPtr)inRef->unflatten);
	inRef->flatten = nullptr;
	inRef->unflatten = nullptr;
}

namespace {

void WriteForkHeader(u8 *outHeader, const char *inType, u32 inSize)
{
	// Bytes 4 to 11 stay zero, as the unflatten side requires of the compression word.
	UMemory::Clear(outHeader, kForkHeaderSize);
	UMemory::Copy(outHeader, inType, 4);
	WriteBE32(outHeader + 12, inSize);
}

void SetDataSize(SFlattenState *ioState, u32 inSize)
{
	ioState->dataSize = inSize;
	// Keeps the field and the DATA header's size in step.
	WriteBE32(ioState->dataFork + 12, inSize);
}

}

void UFileSys::StartFlatten(TFileSysRef inRef)
{
	Require(inRef);
	// The ref must not have a file open; the stream opens its own.
	if (inRef->file) __Fail(errorType_General, 3);
	// StPtr frees the state if a later step throws; only at the end does the ref own it.
	StPtr state(UMemory::NewClear(sizeof(SFlattenState)));
	SFlattenState *s = (SFlattenState *)(TPtr)state;
	u32 start = LastComponentStart(inRef->path, inRef->pathLength);
	u32 n = inRef->pathLength - start > kMaxInfoName ? kMaxInfoName : inRef->pathLength - start;
	u32 type, creator;
	GetExtensionCodes(inRef->path + start, inRef->pathLength - start, type, creator);
	// Type and creator are in memory order, so the raw copy puts their characters in order.
	UMemory::Copy(s->info, "MWIN", 4);
	std::memcpy(s->info + 4, &type, 4);
	std::memcpy(s->info + 8, &creator, 4);
	WriteBE16(s->info + 70, (u16)n);
	UMemory::Copy(s->info + 72, inRef->path + start, n);
	s->infoSize = kInfoFixedSize + n;
	WriteForkHeader(s->infoFork, "INFO", s->infoSize);
	UMemory::Copy(s->header, "FILP", 4);
	WriteBE16(s->header + 4, 1);
	WriteBE16(s->header + 22, 2);
	WriteForkHeader(s->dataFork, "DATA", 0);
	// The file is opened for reading; if its size cannot be read it is closed again before the
	// error goes on.
	_FSOpenForStream(inRef, false);
	try {
		SetDataSize(s, GetSize(inRef));
	} catch (...) {
		Close(inRef);
		throw;
	}
	inRef->flatten = (SFlattenState *)(TPtr)state.Release();
}

void UFileSys::ResumeFlatten(TFileSysRef inRef, const void *inResume, u32 inSize)
{
	Require(inRef);
	const u8 *record = static_cast<const u8 *>(inResume);
	// Too short, a wrong tag or a version other than 1 fails with errors 2, 8 and 7.
	if (!record || inSize < kResumeMinSize) __Fail(errorType_General, 2);
	if (!UMemory::Equal(record, "RFLT", 4)) __Fail(errorType_General, 8);
	if (ReadBE16(record + 4) != 1) __Fail(errorType_General, 7);
	StartFlatten(inRef);
	SFlattenState *s = inRef->flatten;
	u32 fileSize = s->dataSize;
	// The full flatten is set up first, then each 16-byte DATA entry after byte 42 moves the
	// start, the last one winning. A 1000-byte file resumed at 400 sends 600 bytes from offset
	// 400; an offset past the end sends none.
	for (u32 pos = kResumeMinSize; pos + 16 <= inSize; pos += 16) {
		if (!UMemory::Equal(record + pos, "DATA", 4)) continue;
		s->resumeOffset = ReadBE32(record + pos + 4);
		SetDataSize(s, s->resumeOffset < fileSize ? fileSize - s->resumeOffset : 0);
	}
}

u32 UFileSys::GetFlattenSize(TFileSysRef inRef)
{
	Require(inRef);
	if (!inRef->flatten) __Fail(errorType_General, 3);
	// For a name "a.txt" and a 600-byte send: 24 + 2 * 16 + (74 + 5) + 600 = 735.
	return 2 * kForkHeaderSize + kStreamHeaderSize + inRef->flatten->infoSize + inRef->flatten->dataSize;
}

bool UFileSys::IsFlattening(TFileSysRef inRef)
{
	return inRef && inRef->flatten;
}

u32 UFileSys::ProcessFlatten(TFileSysRef inRef, void *outData, u32 inMaxSize)
{
	Require(inRef);
	SFlattenState *s = inRef->flatten;
	if (!s) __Fail(errorType_General, 3);
	Require(outData || !inMaxSize);
	u8 *out = static_cast<u8 *>(outData);
	u32 done = 0;
	// Stops when the buffer is full or all five pieces are sent, so calls can repeat with any
	// buffer size until one returns 0.
	while (done < inMaxSize && s->stage < 5) {
		const u8 *piece[4] = {s->header, s->infoFork, s->info, s->dataFork};
		u32 pieceSize[5] = {kStreamHeaderSize, kForkHeaderSize, s->infoSize, kForkHeaderSize, s->dataSize};
		u32 room = inMaxSize - done, left = pieceSize[s->stage] - s->progress;
		u32 n = room < left ? room : left;
		// Pieces 0 to 3 are in memory; piece 4 is read from the file.
		if (s->stage < 4) UMemory::Copy(out + done, piece[s->stage] + s->progress, n);
		else if (n && Read(inRef, s->resumeOffset + s->progress, out + done, n) != n)
			__Fail(errorType_General, 9);	// the file is held open against others, so it cannot shrink
		done += n;
		s->progress += n;
		// A piece of size 0, as with an empty file, is passed at once without a read.
		if (s->progress == pieceSize[s->stage]) {
			s->stage++;
			s->progress = 0;
		}
	}
	return done;
}

void UFileSys::StartUnflatten(TFileSysRef inRef)
{
	Require(inRef);
	// As with flattening, no file may be open; here the file is opened for writing.
	if (inRef->file) __Fail(errorType_General, 3);
	StPtr state(UMemory::NewClear(sizeof(SUnflattenState)));
	_FSOpenForStream(inRef, true);
	inRef->unflatten = (SUnflattenState *)(TPtr)state.Release();
}

THdl UFileSys::ResumeUnflatten(TFileSysRef inRef)
{
	StartUnflatten(inRef);
	try {
		// The current size becomes the resume offset, so the sender skips what the receiver
		// already has and new DATA bytes land after it. The caller owns the returned record; on
		// any error the file is closed.
		u32 size = GetSize(inRef);
		StHdl record(UMemory::NewHandleClear(kResumeSize));
		{
			StHandleLocker lock(record);
			u8 *p = static_cast<u8 *>(lock.Data());
			UMemory::Copy(p, "RFLT", 4);
			WriteBE16(p + 4, 1);
			WriteBE16(p + 40, 2);
			UMemory::Copy(p + 42, "DATA", 4);
			WriteBE32(p + 46, size);
		}
		inRef->unflatten->resumeOffset = size;
		return record.Release();
	} catch (...) {
		Close(inRef);
		throw;
	}
}

namespace {

// The stream's stages over the bytes; without a file (a check) the headers and sizes are read the same way and
// nothing is written.
void Unflatten(SUnflattenState *s, TFileSysRef inRef, const u8 *in, u32 inSize)
{
	// Input may be split anywhere: stages 0, 2 and 4 take what they can, while 1, 3 and 5 take no
	// bytes and act only while input remains, so a check due at the end of one chunk waits for the
	// next call.
	while (inSize) {
		u32 n = 0;
		switch (s->stage) {
			case 0:
				n = inSize < kStreamHeaderSize - s->progress ? inSize : kStreamHeaderSize - s->progress;
				UMemory::Copy(s->header + s->progress, in, n);
				if ((s->progress += n) == kStreamHeaderSize) { s->stage = 1; s->progress = 0; }
				break;
			case 1:
				if (!UMemory::Equal(s->header, "FILP", 4)) __Fail(errorType_General, 8);
				if (ReadBE16(s->header + 4) != 1) __Fail(errorType_General, 7);
				s->stage = 2;
				break;
			case 2:
				n = inSize < kForkHeaderSize - s->progress ? inSize : kForkHeaderSize - s->progress;
				UMemory::Copy(s->forkHeader + s->progress, in, n);
				if ((s->progress += n) == kForkHeaderSize) { s->stage = 3; s->progress = 0; }
				break;
			case 3:
				s->forkType = ReadBE32(s->forkHeader);
				s->forkSize = ReadBE32(s->forkHeader + 12);
				// A nonzero compression word fails with error 8.
				if (ReadBE32(s->forkHeader + 4) != 0) {
					UDebug::DebugBreak("UFileSys::ProcessUnflatten - unknown compression type");
					__Fail(errorType_General, 8);
				}
				if (s->forkType == Code("DATA")) {
					// resumeOffset + forkSize must fit 32 bits, else error 9: an offset of
					// 0xFFFFFF00 with a 0x200-byte fork fails.
					if (s->forkSize > 0xFFFFFFFFu - s->resumeOffset) __Fail(errorType_General, 9);
					// A file longer than what the receiver holds keeps no stale tail.
					if (inRef && UFileSys::GetSize(inRef) > s->resumeOffset) UFileSys::SetSize(inRef, s->resumeOffset);
				}
				s->stage = 4;
				break;
			case 4:
				// A fork of size 0 moves straight to stage 5.
				if (s->progress < s->forkSize) {
					n = inSize < s->forkSize - s->progress ? inSize : s->forkSize - s->progress;
					// Forks other than DATA and INFO are read past; INFO bytes beyond 592 are
					// dropped while progress still counts them.
					if (s->forkType == Code("DATA")) {
						if (inRef) UFileSys::Write(inRef, s->resumeOffset + s->progress, in, n);
					} else if (s->forkType == Code("INFO") && s->progress < kKeptInfoSize) {
						u32 keep = kKeptInfoSize - s->progress < n ? kKeptInfoSize - s->progress : n;
						UMemory::Copy(s->info + s->progress, in, keep);
						s->infoKept = s->progress + keep;
						s->hasInfo = true;
					}
					s->progress += n;
				}
				if (s->progress == s->forkSize) { s->stage = 5; s->progress = 0; }
				break;
			default:
				// After each fork another fork header is expected; no fork count limits how many
				// follow.
				s->stage = 2;
				break;
		}
		in += n;
		inSize -= n;
	}
}

}

bool UFileSys::ProcessUnflatten(TFileSysRef inRef, const void *inData, u32 inSize)
{
	Require(inRef);
	SUnflattenState *s = inRef->unflatten;
	if (!s) __Fail(errorType_General, 3);
	// Empty input returns false; errors throw rather than return.
	if (!inSize) return false;
	Require(inData);
	Unflatten(s, inRef, static_cast<const u8 *>(inData), inSize);
	return true;
}

// A check state with no file: the stream is parsed and its headers checked, and nothing is
// written; the caller owns it.
TPtr UFileSys::NewUnflattenCheck()
{
	return UMemory::NewClear(sizeof(SUnflattenState));
}

void UFileSys::ProcessUnflattenCheck(TPtr ioCheck, const void *inData, u32 inSize)
{
	Require(ioCheck);
	if (!inSize) return;
	Require(inData);
	Unflatten((SUnflattenState *)ioCheck, nullptr, static_cast<const u8 *>(inData), inSize);
}

void UFileSys::StopUnflatten(TFileSysRef inRef)
{
	Require(inRef);
	// Closes only when an unflatten is under way.
	if (inRef->unflatten) Close(inRef);
}
