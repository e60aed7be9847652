// Files in memory with the platform's sharing rules, behind the primitives the portable file code calls.
#include "FuzzPlatform.h"
#include "UError.h"
#include "UFileSys.h"
#include "UFileSysRef.h"
#include "UMemory.h"
#include <cstring>
#include <map>
#include <set>
#include <string>

const char *const FuzzPlatform::kProgramFolderPath = "C:\\Corvane";
const char *const FuzzPlatform::kTempFolderPath = "C:\\Temp\\";

namespace {

// System error codes the portable code translates.
enum {
	kFileNotFound = 2,
	kPathNotFound = 3,
	kAccessDenied = 5,
	kSharingViolation = 32,
	kFileExists = 80,
	kAlreadyExists = 183,
	kDiskFull = 112
};
const u32 kMaxFileSize = 64 * 1024 * 1024;	// keeps a hostile input's writes within the fuzzer's memory

// One entry per path key for files and folders alike; a folder's data stays empty and the flag
// decides how lookups treat it.
struct SFile {
	std::vector<u8> data;
	bool isFolder;
};

// One open of a file, held in gOpen from OpenWith until Close; the ref's file field points at it
// while open.
struct SOpenFile {
	std::string key;
	u32 access;	// kFSPerm_Read and kFSPerm_Write
	u32 share;	// the same bits: what others may still do
};

// Keyed by KeyOf's form of the path; a drive root needs no entry, since IsFolderKey takes any key
// of three bytes or fewer as a folder.
std::map<std::string, SFile> gFiles;
// Every live open; the sharing checks, DeleteFile and SetName scan it by key, and its size is the
// open-file count.
std::set<SOpenFile *> gOpen;

// Windows reads '/' as a separator and a run of separators as one.
std::string KeyOf(const char *inPath)
{
	std::string key;
	for (const char *p = inPath; *p; p++) {
		// Only ASCII a to z is raised, so lookups ignore case for those letters alone; "c:/a//b\"
		// becomes "C:\A\B" once the trailing separator is dropped.
		char c = *p == '/' ? '\\' : *p >= 'a' && *p <= 'z' ? char(*p - 32) : *p;
		if (c != '\\' || key.empty() || key.back() != '\\') key += c;
	}
	while (key.size() > 3 && key.back() == '\\') key.pop_back();
	return key;
}

std::string ParentKey(const std::string &inKey)
{
	size_t slash = inKey.rfind('\\');
	if (slash == std::string::npos) return std::string();
	// A separator within the first three bytes yields the root: "C:\A" gives "C:\", and the root
	// is its own parent; a key with no separator gives the empty string.
	return inKey.substr(0, slash < 3 ? 3 : slash);
}

// The empty parent of a key with no separator also passes as a folder, being shorter than four
// bytes.
bool IsFolderKey(const std::string &inKey)
{
	if (inKey.size() <= 3) return true;	// a drive's root
	auto f = gFiles.find(inKey);
	return f != gFiles.end() && f->second.isFolder;
}

void MakeFolders(const std::string &inKey)
{
	// Flags every ancestor below the root as a folder, so AddFile and AddFolder can seed deep
	// paths in one call; an existing entry on the way is flagged too.
	for (std::string k = ParentKey(inKey); k.size() > 3; k = ParentKey(k)) gFiles[k].isFolder = true;
}

SFile *FileOf(const char *inPath)
{
	auto f = gFiles.find(KeyOf(inPath));
	// Folders answer null, so callers treat a folder path as a missing file.
	return f == gFiles.end() || f->second.isFolder ? nullptr : &f->second;
}

SOpenFile *OpenOf(TFileSysRef inRef) { return (SOpenFile *)inRef->file; }

void RequireOpen(TFileSysRef inRef)
{
	Require(inRef);
	if (!inRef->file) __Fail(errorType_General, 3);
}

bool Conflicts(const SOpenFile &inA, u32 inAccess, u32 inShare)
{
	// Two opens clash when either asks for an access the other does not share: an open that reads
	// and shares only read blocks a new writer, and a new open denying write blocks an earlier
	// writer.
	return ((inAccess & kFSPerm_Read) && !(inA.share & kFSPerm_Read))
		|| ((inAccess & kFSPerm_Write) && !(inA.share & kFSPerm_Write))
		|| ((inA.access & kFSPerm_Read) && !(inShare & kFSPerm_Read))
		|| ((inA.access & kFSPerm_Write) && !(inShare & kFSPerm_Write));
}

void OpenWith(TFileSysRef inRef, u32 inPerm, u32 inMode)
{
	Require(inRef);
	if (inRef->file) __Fail(errorType_General, 3);
	std::string key = KeyOf(inRef->path);
	u32 access = inPerm & kFSPerm_ReadWrite;
	// Access keeps the read and write bits; share is read and write minus the deny bits shifted
	// down by four, so denying nothing shares both.
	u32 share = kFSPerm_ReadWrite & ~((inPerm & (kFSPerm_DenyRead | kFSPerm_DenyWrite)) >> 4);
	// The checks run as missing parent, folder path, existence against the mode, then sharing, and
	// nothing is created until all pass.
	if (!IsFolderKey(ParentKey(key))) _FailWinError(kPathNotFound, __FILE__, __LINE__);
	if (IsFolderKey(key)) _FailWinError(kAccessDenied, __FILE__, __LINE__);
	bool exists = gFiles.count(key) != 0;
	if (!exists && (inMode == kFSOpenExisting)) _FailWinError(kFileNotFound, __FILE__, __LINE__);
	if (exists && inMode == kFSCreateNew) _FailWinError(kFileExists, __FILE__, __LINE__);
	for (auto &open : gOpen)
		if (open->key == key && Conflicts(*open, access, share))
			_FailWinError(kSharingViolation, __FILE__, __LINE__);
	// Any mode but kFSOpenExisting creates the entry when absent; kFSCreateAlways also empties an
	// existing file, other modes keep its bytes.
	SFile &file = gFiles[key];
	file.isFolder = false;
	if (inMode == kFSCreateAlways) file.data.clear();
	auto *open = new SOpenFile{key, access, share};
	gOpen.insert(open);
	inRef->file = open;
}

SFile &OpenFile(TFileSysRef inRef, u32 inNeeds)
{
	RequireOpen(inRef);
	SOpenFile *open = OpenOf(inRef);
	// An open lacking the needed bit fails with access denied, for example a write through a
	// read-only open.
	if ((open->access & inNeeds) != inNeeds) _FailWinError(kAccessDenied, __FILE__, __LINE__);
	return gFiles[open->key];
}

}

void FuzzPlatform::AddFile(const char *inPath, const void *inData, u32 inSize)
{
	std::string key = KeyOf(inPath);
	MakeFolders(key);
	SFile &file = gFiles[key];
	file.isFolder = false;
	file.data.assign((const u8 *)inData, (const u8 *)inData + inSize);
}

void FuzzPlatform::AddFolder(const char *inPath)
{
	std::string key = KeyOf(inPath);
	MakeFolders(key);
	gFiles[key].isFolder = true;
}

bool FuzzPlatform::GetFile(const char *inPath, std::vector<u8> &outData)
{
	SFile *file = FileOf(inPath);
	if (file) outData = file->data;
	return file != nullptr;
}

void FuzzPlatform::RemoveAllFiles() { gFiles.clear(); }

u32 _FuzzOpenFileCount() { return (u32)gOpen.size(); }

u32 _FSRootPath(TFileSysRef inRoot, char *outPath, u32 inMaxSize)
{
	intptr_t root = (intptr_t)inRoot;
	// Negative handle values pick fixed roots: -1 the drive, -2 and -4 the program folder, -3 the
	// temp folder; any other value is a ref whose path is used.
	const char *path = root == -1 ? "C:\\" : root == -2 || root == -4 ? FuzzPlatform::kProgramFolderPath
		: root == -3 ? FuzzPlatform::kTempFolderPath : inRoot->path;
	u32 n = (u32)std::strlen(path);
	if (n >= inMaxSize) n = inMaxSize - 1;
	std::memcpy(outPath, path, n);
	outPath[n] = 0;
	return n;
}

bool _FSIsFolder(const char *inPath) { return IsFolderKey(KeyOf(inPath)); }

u16 _FSGetItemType(char *ioPath, u32, u32, bool, bool &outBrokenIsNull)
{
	outBrokenIsNull = false;
	std::string key = KeyOf(ioPath);
	if (IsFolderKey(key)) return kFSItem_Folder;
	if (gFiles.count(key)) return kFSItem_File;
	return IsFolderKey(ParentKey(key)) ? kFSItem_Missing : kFSItem_MissingNoParent;
}

u32 _FSGetModulePath(char *outPath, u32 inMaxSize)
{
	const char *path = "C:\\Corvane\\corvane.exe";
	u32 n = (u32)std::strlen(path);
	if (n >= inMaxSize) return 0;
	std::memcpy(outPath, path, n + 1);
	return n;
}

TFileSysRef _FSGetModuleRef()
{
	char path[64];
	u32 n = _FSGetModulePath(path, sizeof path);
	return _FSNewRefFromWinPath(path, n);
}

void _FSOpenForStream(TFileSysRef inRef, bool inWrite)
{
	// Both directions deny write to other opens, and the file must already exist.
	OpenWith(inRef, inWrite ? kFSPerm_ReadWrite | kFSPerm_DenyWrite : kFSPerm_Read | kFSPerm_DenyWrite, kFSOpenExisting);
}

bool UFileSys::Exists(TFileSysRef inRef, bool *outIsFolder)
{
	if (!inRef) return false;
	std::string key = KeyOf(inRef->path);
	bool folder = IsFolderKey(key);
	if (!folder && !gFiles.count(key)) return false;
	if (outIsFolder) *outIsFolder = folder;
	return true;
}

void UFileSys::Open(TFileSysRef inRef, u32 inPerm) { OpenWith(inRef, inPerm, kFSOpenExisting); }

void UFileSys::CreateFileAndOpen(TFileSysRef inRef, u32, u32, u32 inMode, u32 inPerm)
{
	OpenWith(inRef, inPerm, inMode);
}

void UFileSys::CreateFile(TFileSysRef inRef, u32, u32)
{
	// Creates the file empty and closes it at once; an existing file fails with kFileExists.
	OpenWith(inRef, kFSPerm_ReadWrite | kFSPerm_DenyRead | kFSPerm_DenyWrite, kFSCreateNew);
	Close(inRef);
}

void UFileSys::Close(TFileSysRef inRef)
{
	if (!inRef) return;
	// A null ref or one never opened is accepted, and the streams are freed either way.
	if (SOpenFile *open = OpenOf(inRef)) {
		gOpen.erase(open);
		delete open;
	}
	inRef->file = nullptr;
	_FSFreeStreams(inRef);
}

u32 UFileSys::Read(TFileSysRef inRef, u32 inOffset, void *outData, u32 inSize, u32)
{
	const std::vector<u8> &data = OpenFile(inRef, kFSPerm_Read).data;
	// An offset at or past the end reads 0 bytes; otherwise the count is cut to the bytes left.
	if (inOffset >= data.size()) return 0;
	u32 n = u32(data.size() - inOffset) < inSize ? u32(data.size() - inOffset) : inSize;
	std::memcpy(outData, data.data() + inOffset, n);
	return n;
}

u32 UFileSys::Write(TFileSysRef inRef, u32 inOffset, const void *inData, u32 inSize, u32)
{
	std::vector<u8> &data = OpenFile(inRef, kFSPerm_Write).data;
	// The limit is checked in 64 bits so offset plus size cannot wrap; a write past the end
	// zero-fills the gap: 2 bytes at offset 10 of a 4-byte file give size 12.
	if (u64(inOffset) + inSize > kMaxFileSize) _FailWinError(kDiskFull, __FILE__, __LINE__);
	if (data.size() < inOffset + inSize) data.resize(inOffset + inSize);
	if (inSize) std::memcpy(data.data() + inOffset, inData, inSize);
	return inSize;
}

u32 UFileSys::GetSize(TFileSysRef inRef, u32)
{
	Require(inRef);
	// An open ref is measured by its open's key; otherwise the path must name a file, as folders
	// fail as not found.
	if (inRef->file) return (u32)gFiles[OpenOf(inRef)->key].data.size();
	SFile *file = FileOf(inRef->path);
	if (!file) _FailWinError(kFileNotFound, __FILE__, __LINE__);
	return (u32)file->data.size();
}

void UFileSys::SetSize(TFileSysRef inRef, u32 inSize)
{
	std::vector<u8> &data = OpenFile(inRef, kFSPerm_Write).data;
	if (inSize > kMaxFileSize) _FailWinError(kDiskFull, __FILE__, __LINE__);
	data.resize(inSize);
}

void UFileSys::DeleteFile(TFileSysRef inRef)
{
	Require(inRef);
	std::string key = KeyOf(inRef->path);
	if (!FileOf(inRef->path)) _FailWinError(kFileNotFound, __FILE__, __LINE__);
	for (auto &open : gOpen)
		if (open->key == key) _FailWinError(kSharingViolation, __FILE__, __LINE__);
	gFiles.erase(key);
}

void UFileSys::MoveToTrash(TFileSysRef inRef) { DeleteFile(inRef); }

void UFileSys::CreateFolder(TFileSysRef inRef)
{
	Require(inRef);
	std::string key = KeyOf(inRef->path);
	if (!IsFolderKey(ParentKey(key))) _FailWinError(kPathNotFound, __FILE__, __LINE__);
	if (gFiles.count(key) || key.size() <= 3) _FailWinError(kAlreadyExists, __FILE__, __LINE__);
	gFiles[key].isFolder = true;
}

void UFileSys::MoveAndRename(TFileSysRef inRef, TFileSysRef inDest, const u8 *inName)
{
	Require(inRef);
	Require(inDest);
	std::string from = KeyOf(inRef->path), to = KeyOf(inDest->path);
	// inName is a length-prefixed string; when given it becomes the last element, otherwise the
	// destination path is the whole new path.
	if (inName && inName[0]) to += '\\' + KeyOf(std::string((const char *)inName + 1, inName[0]).c_str());
	auto f = gFiles.find(from);
	if (f == gFiles.end()) _FailWinError(kFileNotFound, __FILE__, __LINE__);
	if (gFiles.count(to)) _FailWinError(kFileExists, __FILE__, __LINE__);
	// The entry is copied out before erase because the iterator dies with it; the ref then takes
	// the new path.
	SFile moved = f->second;
	gFiles.erase(f);
	gFiles[to] = moved;
	_FSReplacePath(inRef, to.c_str(), (u32)to.size());
}

void UFileSys::GetDateStamp(TFileSysRef inRef, SDateTimeStamp *outModified, SDateTimeStamp *outCreated)
{
	Require(inRef);
	if (!UFileSys::Exists(inRef, nullptr)) __Fail(errorType_FileSys, 102);
	const SDateTimeStamp stamp = {2026, 0, 86400};
	if (outModified) *outModified = stamp;
	if (outCreated) *outCreated = stamp;
}

TFileSysRef UFileSys::UserSaveFile(const u8 *, const u8 *, u32, u32, u32) { return nullptr; }

u64 UFileSys::GetSize64(TFileSysRef inRef) { return GetSize(inRef); }

bool UFileSys::IsLink(TFileSysRef inRef)
{
	Require(inRef);
	return false;
}

u64 UFileSys::GetItemID(TFileSysRef inRef)
{
	Require(inRef);
	std::string key = KeyOf(inRef->path);
	if (!gFiles.count(key) && key.size() > 3) return 0;
	u64 id = 1469598103934665603ull;
	for (char c : key) id = (id ^ (u8)c) * 1099511628211ull;
	// Hashes the key bytes, so paths differing only in ASCII letter case share an id; 0 is kept
	// for a missing item, and a zero hash becomes 1.
	return id ? id : 1;
}

void UFileSys::SetName(TFileSysRef inRef, const u8 *inName)
{
	Require(inRef);
	Require(inName && inName[0]);
	std::string key = KeyOf(inRef->path);
	auto f = gFiles.find(key);
	if (f == gFiles.end()) _FailWinError(kFileNotFound, __FILE__, __LINE__);
	for (auto &open : gOpen)
		if (open->key == key) _FailWinError(kSharingViolation, __FILE__, __LINE__);
	std::string to = ParentKey(key) + '\\' + KeyOf(std::string((const char *)inName + 1, inName[0]).c_str());
	// Renaming to the same key, such as a change of letter case only, is allowed; erase and
	// reinsert then keep the one entry.
	if (to != key && gFiles.count(to)) _FailWinError(kAlreadyExists, __FILE__, __LINE__);
	SFile moved = f->second;
	gFiles.erase(f);
	gFiles[to] = moved;
	_FSReplacePath(inRef, to.c_str(), (u32)to.size());
}

void UFileSys::DeleteFolder(TFileSysRef inRef)
{
	Require(inRef);
	std::string key = KeyOf(inRef->path);
	// A file, a missing path or a drive root is ignored without error.
	if (!IsFolderKey(key) || key.size() <= 3) return;
	std::string prefix = key + '\\';
	for (auto &f : gFiles)
		if (f.first.compare(0, prefix.size(), prefix) == 0) _FailWinError(kAccessDenied, __FILE__, __LINE__);
	gFiles.erase(key);
}

// Each entry: type, creator, size, flags, reserved, created, modified (36 bytes), then the length-prefixed name,
// padded to 40 + 4 * (length / 4) bytes; folders have the type "fldr" and their item count.
THdl UFileSys::GetListing(TFileSysRef inFolder, u32)
{
	Require(inFolder);
	std::string key = KeyOf(inFolder->path);
	if (!IsFolderKey(key)) _FailWinError(kPathNotFound, __FILE__, __LINE__);
	std::string prefix = key.size() <= 3 ? key : key + '\\';
	// The first four bytes hold the entry count, written once the walk ends.
	std::vector<u8> listing(4, 0);
	u32 count = 0;
	for (auto &f : gFiles) {
		if (f.first.size() <= prefix.size() || f.first.compare(0, prefix.size(), prefix) != 0) continue;
		std::string name = f.first.substr(prefix.size());
		// Only direct children are listed; deeper keys, and names over 255 bytes that the one-byte
		// length cannot hold, are skipped.
		if (name.find('\\') != std::string::npos || name.size() > 255) continue;
		u8 entry[292] = {};
		u32 size = 0;
		if (f.second.isFolder) {
			std::memcpy(entry, "fldr", 4);
			// A folder's size field holds its count of direct children, found by a second pass
			// over the map.
			for (auto &g : gFiles)
				if (g.first.size() > f.first.size() + 1 && g.first.compare(0, f.first.size() + 1, f.first + '\\') == 0 &&
						g.first.find('\\', f.first.size() + 1) == std::string::npos)
					size++;
		} else {
			u32 type, creator;
			UFileSys::GetExtensionCodes(name.data(), (u32)name.size(), type, creator);
			std::memcpy(entry, &type, 4);
			std::memcpy(entry + 4, &creator, 4);
			size = (u32)f.second.data.size();
		}
		std::memcpy(entry + 8, &size, 4);
		entry[36] = (u8)name.size();
		std::memcpy(entry + 37, name.data(), name.size());
		// The buffer is zeroed, so padding is zero; a 5-byte name needs 42 bytes and takes 44, a
		// 255-byte name takes exactly 292.
		u32 length = 40 + 4 * ((u32)name.size() / 4);
		listing.insert(listing.end(), entry, entry + length);
		count++;
	}
	// An empty folder answers null, not a handle with count 0.
	if (!count) return nullptr;
	std::memcpy(listing.data(), &count, 4);
	return UMemory::NewHandle(listing.data(), (u32)listing.size(), 0);
}
