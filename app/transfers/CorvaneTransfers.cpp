// The transfer connection's share of the application: where downloads go and the partial files they resume.
#include "Corvane.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"

#define PSTR(s) ((const u8 *)(s))

namespace {

const u8 kPartialSuffix[] = ".cpf";
const u32 kPartialSuffixSize = 4;

}	// namespace

TFileSysRef CMyApplication::GetDownloadFolder()
{
	// Only an existing folder counts, also behind a shortcut.
	TFileSysRef leech = UFileSys::New(kProgramFolder, nullptr, PSTR("\x0D" "Leeched Goods"),
		kFSResolveAliases | kFSNullIfMissing | kFSNullUnlessFolder, nullptr);
	if (leech) {
		mIsLeechMode = 1;
		return leech;
	}
	u16 type = kFSItem_Missing;
	StFileSysRef downloads(UFileSys::New(kProgramFolder, nullptr, PSTR("\x09" "Downloads"), kFSFailUnlessFolder,
		&type));
	if (type <= kFSItem_Missing) UFileSys::CreateFolder(downloads.mRef);
	TFileSysRef ref = downloads.mRef;
	downloads.mRef = nullptr;
	return ref;
}

bool CMyApplication::FindResumableFile(TFileSysRef ioRef, bool inIsFolder)
{
	Require(ioRef);
	StFileSysRef copy(UFileSys::Clone(ioRef));
	bool isFolder = false;
	if (inIsFolder) return UFileSys::Exists(copy.mRef, &isFolder) && isFolder;
	u8 name[256];
	UFileSys::GetName(copy.mRef, name, nullptr);
	// No name past 255 bytes can exist, so a name with no room for the suffix has no partial file.
	if (name[0] + kPartialSuffixSize > 255) return false;
	UMemory::Copy(name + 1 + name[0], kPartialSuffix, kPartialSuffixSize);
	name[0] = (u8)(name[0] + kPartialSuffixSize);
	UFileSys::SetRefName(copy.mRef, name);
	if (!UFileSys::Exists(copy.mRef, &isFolder) || isFolder) return false;
	UFileSys::SetRef(ioRef, copy.mRef);
	return true;
}
