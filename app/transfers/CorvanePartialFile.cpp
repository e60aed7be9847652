/*
 * Helpers for partial downloads and listings. They add or remove the partial suffix on a
 * length-prefixed name, find the partial item next to a target, create and start one for
 * unflattening, and read a file's size out of a listing.
 */
#include "CorvanePartialFile.h"
#include "SMyFileItem.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"

namespace {

const u8 kSuffix[] = ".cpf";
const u32 kSuffixSize = 4;

}

bool AddPartialSuffix(u8 *ioName)
{
	// Fails when the suffix would take the length past 255: a 251-byte name becomes 255 bytes, and
	// a 252-byte one is refused.
	if (ioName[0] + kSuffixSize > 255) return false;
	UMemory::Copy(ioName + 1 + ioName[0], kSuffix, kSuffixSize);
	ioName[0] = (u8)(ioName[0] + kSuffixSize);
	return true;
}

bool RemovePartialSuffix(u8 *ioName)
{
	// Removes the suffix only when it is an exact trailing match: a 5-byte name ending in the
	// suffix becomes 1 byte, and shorter names are left alone.
	if (ioName[0] < kSuffixSize || !UMemory::Equal(ioName + 1 + ioName[0] - kSuffixSize, kSuffix, kSuffixSize))
		return false;
	ioName[0] = (u8)(ioName[0] - kSuffixSize);
	return true;
}

bool FindPartialFile(TFileSysRef ioRef, bool inIsFolder)
{
	Require(ioRef);
	// Works on a copy, so ioRef changes only when a partial file is found.
	StFileSysRef copy(UFileSys::Clone(ioRef));
	bool isFolder = false;
	// For a folder, the folder itself is the partial item and must exist as a folder.
	if (inIsFolder) return UFileSys::Exists(copy.mRef, &isFolder) && isFolder;
	u8 name[256];
	UFileSys::GetName(copy.mRef, name, nullptr);
	// No name past 255 bytes can exist, so a name with no room for the suffix has no partial file.
	if (!AddPartialSuffix(name)) return false;
	UFileSys::SetRefName(copy.mRef, name);
	// An item with the suffixed name that is a folder does not count.
	if (!UFileSys::Exists(copy.mRef, &isFolder) || isFolder) return false;
	UFileSys::SetRef(ioRef, copy.mRef);
	return true;
}

void StartPartialFile(TFileSysRef inRef)
{
	UFileSys::CreateFile(inRef, kFileType_Partial, kFileCreator_Client);
	UFileSys::StartUnflatten(inRef);
}

bool FindListedFileSize(TFieldData inListing, const u8 *inName, u32 &outSize)
{
	if (!inListing || !inName) return false;
	u8 record[kFileInfoMaxRead];
	u16 count = UFieldData::GetFieldCount(inListing);
	// Field indexes start at 1. Records that are not file info, cannot be read or are folders are
	// passed over, and the first exact byte-for-byte name match wins.
	for (u32 i = 1; i <= count; i++) {
		if (UFieldData::GetFieldID(inListing, i) != kField_FileInfo) continue;
		u32 size = UFieldData::ReadFieldByIndex(inListing, i, 0, record, sizeof(record));
		SMyFileInfo info;
		if (!ReadFileInfo(record, size, info) || info.type == kFileType_Folder) continue;
		if (info.name[0] != inName[0] || !UMemory::Equal(info.name + 1, inName + 1, inName[0])) continue;
		outSize = info.fileSize;
		return true;
	}
	return false;
}
