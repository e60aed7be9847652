#pragma once
// One listed item of a server folder: the 200 record it is read from, its icon, the name order, and the reading of
// a listing reply into items. Portable: no views, no windows.
#include "Base.h"

// Four-character codes as big-endian numbers ('TEXT' is 0x54455854).
enum : u32 {
	kFileType_Folder = 0x666C6472,	// 'fldr'
	kFileType_Alias = 0x616C6973,	// 'alis'
	kFileType_Partial = 0x43526674,	// 'CRft'
	kFileCreator_Client = 0x43525643	// 'CRVC'
};
enum : u16 { kField_FileInfo = 200 };
enum : u32 { kFileInfoHeadSize = 20, kFileInfoMaxRead = 276, kMaxFileNameSize = 255 };
enum : s32 { kIcon_Folder = 401, kIcon_UploadFolder = 421 };

// Allocated as the head and the name's bytes; NewFileItem makes it, FreeFileItem frees it and its icon.
struct SMyFileItem {
	TIcon icon;	// null when the resource is missing
	u32 type;
	u32 creator;
	u32 fileSize;	// bytes, or the item count of a folder
	u32 nameSize;	// the name's drawn width in pixels; 0 until first drawn
	u8 name[1];	// length-prefixed: name[0] bytes follow
};

// A 200 record as read from its field.
struct SMyFileInfo {
	u32 type;
	u32 creator;
	u32 fileSize;
	u8 name[kMaxFileNameSize + 1];	// length-prefixed
};

// False for a field too short for the record's head. The name is bounded by the field and cut to 255 bytes.
bool ReadFileInfo(const void *inData, u32 inSize, SMyFileInfo &outInfo);
SMyFileItem *NewFileItem(const SMyFileInfo &inInfo);	// with its icon loaded
void FreeFileItem(SMyFileItem *inItem);	// null ignored

// A folder: "fldr" with creator 0 (opened, shown with its count). Folder-typed: "fldr" whatever the creator.
inline bool IsFolderItem(const SMyFileItem *inItem) { return inItem->type == kFileType_Folder && !inItem->creator; }
inline bool IsFolderTyped(const SMyFileItem *inItem) { return inItem->type == kFileType_Folder; }
bool IsPartialUploadOf(const SMyFileItem *inItem, const u8 *inName);	// "name.cpf" of type CRft, creator CRVC

// Whether a listing reply holds a partial upload of a local item: for a folder, a folder of exactly that name;
// for a file, an item that IsPartialUploadOf it.
bool HasPartialFile(TFieldData inListing, const u8 *inName, bool inIsFolder);

// The local name of a server name: the name rules applied (no level, device or reserved character can come
// through), cut so that the partial file's ".cpf" still fits; empty for an empty name.
enum : u32 { kMaxLocalNameSize = 251 };
void MakeLocalFileName(const u8 *inServerName, u8 *outName);

// The icon of a type code; the icon of a folder-typed item by its name (421 for upload and drop box folders).
s32 CorvaneFileTypeToIcon(u32 inType);
s32 CorvaneFolderIcon(const u8 *inName);

// The item order of the views: names compared with ASCII letters lower-cased, a shorter prefix first.
s32 CompareNames(const SMyFileItem *inA, const SMyFileItem *inB);
s32 CompareNameBytes(const u8 *inA, const u8 *inB);	// the same on length-prefixed names
// Items put in that order. A long listing's items lie all over memory: the sort compares the names' first bytes
// kept beside the pointers, and looks at the items only where those are equal.
void SortFileItems(SMyFileItem **ioItems, u32 inCount);

// Every field 200 of the reply, in order; inFoldersOnly keeps folder-typed records only. Each item goes to the
// procedure, which takes it; when the procedure fails the item is freed and the failure passes on. Answers the
// count of items handed over.
typedef void (*TAddFileItemProc)(SMyFileItem *inItem, void *inContext);
u32 AddFileItemsFromFields(TFieldData inFields, bool inFoldersOnly, TAddFileItemProc inAdd, void *inContext);
