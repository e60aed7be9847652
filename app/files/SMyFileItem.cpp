/*
 * Turns the 200 records of a listing reply into heap items, each with its icon loaded, and hands
 * each item to a caller's procedure, which takes ownership of it. It also picks the icon for a
 * type code, or for a folder from its name. Names are ordered with ASCII letters compared
 * case-insensitively, and the sort uses keys packed beside the item pointers. The partial-upload
 * checks match a name.cpf record of type CRft and creator CRVC, or a folder with exactly the same
 * name, against a local name.
 */
#include "SMyFileItem.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UIcon.h"
#include "UMemory.h"
#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

u8 LowerASCII(u8 inChar)
{
	return inChar >= 'A' && inChar <= 'Z' ? (u8)(inChar + 32) : inChar;
}

bool ContainsLowered(const u8 *inText, u32 inSize, const char *inWord, u32 inWordSize)
{
	// Only ASCII letters in the text are lowered, so inWord has to be given in lower case already.
	// A null text with size 0 never matches anything.
	for (u32 i = 0; i + inWordSize <= inSize; i++) {
		u32 j = 0;
		while (j < inWordSize && LowerASCII(inText[i + j]) == (u8)inWord[j]) j++;
		if (j == inWordSize) return true;
	}
	return false;
}

struct SIconRow {
	u32 type;
	s32 icon;
};

const SIconRow kIconTable[] = {
	{0x53495421, 403}, {0x53495435, 403}, {0x53495444, 403},	// SIT! SIT5 SITD
	{0x44455845, 407}, {0x4150504C, 407},	// DEXE APPL
	{0x4A504547, 406}, {0x38425053, 406}, {0x50494354, 406}, {0x47494666, 406},	// JPEG 8BPS PICT GIFf
	{0x54455854, 404},	// TEXT
	{0x43527462, 408}, {0x4352626D, 408}, {0x43527373, 408},	// CRtb CRbm CRss
	{0x7474726F, 405},	// ttro
	{kFileType_Folder, kIcon_Folder},
	{kFileType_Partial, 402},
	{0x53656731, 409}, {0x53656732, 409}, {0x53656733, 409}, {0x5365674E, 409},	// Seg1 Seg2 Seg3 SegN
	{0x4D503320, 424}, {0x4D703320, 424}, {0x52414520, 424}, {0x6D703321, 424}, {0x53776154, 424},	// MP3 , Mp3 , RAE , mp3!, SwaT
	{0x4D504720, 425}, {0x41564920, 425}, {0x4D6F6F56, 425},	// MPG , AVI , MooV
	{0x5A495020, 426},	// ZIP
	{0x726F6864, 423}, {0x64496D67, 423},	// rohd dImg
	{kFileType_Alias, 422},
};
const s32 kIcon_Unknown = 400;

// Every field 200 of the list that holds a record, in order, until the procedure answers true; whether one did.
template <class F>
bool ForEachFileInfo(TFieldData inFields, const F &inProc)
{
	if (!inFields) return false;
	u16 count = UFieldData::GetFieldCount(inFields);
	// The buffer holds the 20-byte head plus a 256-byte name. Fields with other IDs are skipped,
	// and so are records that are too short.
	u8 record[kFileInfoMaxRead];
	SMyFileInfo info;
	for (u32 i = 1; i <= count; i++) {
		if (UFieldData::GetFieldID(inFields, i) != kField_FileInfo) continue;
		u32 size = UFieldData::GetFieldByIndex(inFields, i, record, sizeof(record));
		if (ReadFileInfo(record, size, info) && inProc(info)) return true;
	}
	return false;
}

}

s32 CorvaneFileTypeToIcon(u32 inType)
{
	// This is a linear search. The first row whose type matches gives the icon; kIcon_Unknown is
	// used when none matches.
	for (const SIconRow &row : kIconTable)
		if (row.type == inType) return row.icon;
	return kIcon_Unknown;
}

s32 CorvaneFolderIcon(const u8 *inName)
{
	u32 size = inName ? inName[0] : 0;
	const u8 *text = inName ? inName + 1 : nullptr;
	// For example, "Drop Box" and "Uploads" both give kIcon_UploadFolder.
	if (ContainsLowered(text, size, "upload", 6) || ContainsLowered(text, size, "drop box", 8)) return kIcon_UploadFolder;
	return kIcon_Folder;
}

s32 CompareNameBytes(const u8 *inA, const u8 *inB)
{
	u32 n = inA[0] < inB[0] ? inA[0] : inB[0];
	for (u32 i = 1; i <= n; i++) {
		u8 a = LowerASCII(inA[i]), b = LowerASCII(inB[i]);
		if (a != b) return a < b ? -1 : 1;
	}
	// When one name is a prefix of the other, the shorter name sorts first. For example, "abc"
	// against "ABCD" compares equal over 3 bytes and then gives 3 - 4 = -1.
	return (s32)inA[0] - (s32)inB[0];
}

s32 CompareNames(const SMyFileItem *inA, const SMyFileItem *inB)
{
	return CompareNameBytes(inA->name, inB->name);
}

namespace {

// A name's first 16 bytes lower-cased as two big-endian numbers, zeros past its end: unequal keys order two
// names as CompareNames does.
struct SMyNameKey {
	u64 high, low;
	SMyFileItem *item;
};

SMyNameKey NameKeyOf(SMyFileItem *inItem)
{
	// For example, "Zip" gives high = 'z' << 56 | 'i' << 48 | 'p' << 40 and low = 0.
	SMyNameKey key{0, 0, inItem};
	u32 size = inItem->name[0];
	for (u32 i = 0; i < 16; i++) {
		u64 byte = i < size ? LowerASCII(inItem->name[1 + i]) : 0;
		if (i < 8) key.high |= byte << (56 - 8 * i);
		else key.low |= byte << (56 - 8 * (i - 8));
	}
	return key;
}

bool NameKeyLess(const SMyNameKey &inA, const SMyNameKey &inB)
{
	if (inA.high != inB.high) return inA.high < inB.high;
	if (inA.low != inB.low) return inA.low < inB.low;
	// Equal keys mean the first 16 lowered bytes are the same, or that zero bytes make them look
	// the same. The full comparison settles those ties.
	return CompareNames(inA.item, inB.item) < 0;
}

}

void SortFileItems(SMyFileItem **ioItems, u32 inCount)
{
	std::vector<SMyNameKey> keys;
	keys.reserve(inCount);
	for (u32 i = 0; i < inCount; i++) keys.push_back(NameKeyOf(ioItems[i]));
	// The sort works on the keys, and the item pointers are written back afterwards in key order.
	std::sort(keys.begin(), keys.end(), NameKeyLess);
	for (u32 i = 0; i < inCount; i++) ioItems[i] = keys[i].item;
}

namespace {

// The ".cpf" is taken off exactly as the download adds it: lower case only.
bool IsPartialUpload(u32 inType, u32 inCreator, const u8 *inItemName, const u8 *inName)
{
	if (inType != kFileType_Partial || inCreator != kFileCreator_Client || !inName) return false;
	u32 size = inItemName[0];
	const u8 *name = inItemName + 1;
	// The suffix is removed only when it is exactly ".cpf". For example, "Song.cpf" matches
	// "Song", but "Song.CPF" keeps all 8 bytes and does not match.
	if (size >= 4 && UMemory::Equal(name + size - 4, ".cpf", 4)) size -= 4;
	return size == inName[0] && UMemory::Equal(name, inName + 1, size);
}

}

bool IsPartialUploadOf(const SMyFileItem *inItem, const u8 *inName)
{
	return IsPartialUpload(inItem->type, inItem->creator, inItem->name, inName);
}

bool ReadFileInfo(const void *inData, u32 inSize, SMyFileInfo &outInfo)
{
	const u8 *data = static_cast<const u8 *>(inData);
	if (!data || inSize < kFileInfoHeadSize) return false;
	outInfo.type = ReadBE32(data);
	outInfo.creator = ReadBE32(data + 4);
	outInfo.fileSize = ReadBE32(data + 8);
	// The name's length is the 16-bit value at byte 18. Bytes 12 to 17 are not read.
	u32 size = ReadBE16(data + 18);
	if (size > kMaxFileNameSize) size = kMaxFileNameSize;
	// The name is cut to what the field actually holds. For example, a 25-byte field that declares
	// a 10-byte name gives 5 bytes.
	if (size > inSize - kFileInfoHeadSize) size = inSize - kFileInfoHeadSize;
	outInfo.name[0] = (u8)size;
	UMemory::Copy(outInfo.name + 1, data + kFileInfoHeadSize, size);
	return true;
}

SMyFileItem *NewFileItem(const SMyFileInfo &inInfo)
{
	// Only the head and the name's own bytes are allocated, so the item is sized to its name.
	SMyFileItem *item = (SMyFileItem *)UMemory::New(offsetof(SMyFileItem, name) + inInfo.name[0] + 1u);
	item->icon = nullptr;
	item->type = inInfo.type;
	item->creator = inInfo.creator;
	item->fileSize = inInfo.fileSize;
	item->nameSize = 0;
	UMemory::Copy(item->name, inInfo.name, inInfo.name[0] + 1u);
	// Folder-typed items take their icon from their name, whatever their creator is.
	s32 icon = inInfo.type == kFileType_Folder ? CorvaneFolderIcon(inInfo.name) : CorvaneFileTypeToIcon(inInfo.type);
	item->icon = UIcon::Load(icon);
	return item;
}

void FreeFileItem(SMyFileItem *inItem)
{
	if (!inItem) return;
	UIcon::Release(inItem->icon);
	UMemory::Dispose((TPtr)inItem);
}

u32 AddFileItemsFromFields(TFieldData inFields, bool inFoldersOnly, TAddFileItemProc inAdd, void *inContext)
{
	u32 added = 0;
	ForEachFileInfo(inFields, [&](const SMyFileInfo &inInfo) {
		// Returning false keeps ForEachFileInfo going, so every record gets visited.
		if (inFoldersOnly && inInfo.type != kFileType_Folder) return false;
		SMyFileItem *item = NewFileItem(inInfo);
		try {
			// A failing procedure has not taken the item, so it is freed here and the failure
			// leaves through ForEachFileInfo.
			inAdd(item, inContext);
		} catch (...) {
			FreeFileItem(item);
			throw;
		}
		added++;
		return false;
	});
	return added;
}

void MakeLocalFileName(const u8 *inServerName, u8 *outName)
{
	u32 size = inServerName ? inServerName[0] : 0;
	// The cut to 251 bytes leaves room for ".cpf" within 255. outName needs room for 252 bytes.
	if (size > kMaxLocalNameSize) size = kMaxLocalNameSize;
	if (size) UMemory::Copy(outName + 1, inServerName + 1, size);
	// The length byte is the length the name rules answer with, and it can be shorter than the
	// length copied.
	outName[0] = (u8)UFileSys::ValidateFileName(outName + 1, size, 0);
}

bool HasPartialFile(TFieldData inListing, const u8 *inName, bool inIsFolder)
{
	if (!inName) return false;
	return ForEachFileInfo(inListing, [&](const SMyFileInfo &inInfo) {
		if (!inIsFolder) return IsPartialUpload(inInfo.type, inInfo.creator, inInfo.name, inName);
		// This name comparison is case-sensitive and needs an exact length.
		bool sameName = inInfo.name[0] == inName[0] && UMemory::Equal(inInfo.name + 1, inName + 1, inName[0]);
		return inInfo.type == kFileType_Folder && !inInfo.creator && sameName;
	});
}
