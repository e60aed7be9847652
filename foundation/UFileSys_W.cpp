/*
 * Carries out the Windows side of UFileSys: each reference holds a NUL-terminated path and, while
 * open, a file handle, and the methods here turn these into Win32 and shell calls. Item-type
 * checks, listings and path resolution follow shortcut (.lnk) files through the shell link object,
 * a chain of them at most ten deep, and a missing path is retried component by component with
 * ".lnk" appended. Open, CreateFileAndOpen and the stream opener all go through one helper that
 * refuses a reference already open; Read, Write and SetSize need that handle and seek to an
 * absolute offset first. Failures raise through the error calls, mostly with the last Windows
 * error; the dialogs return null on cancel.
 */
#include "UFileSys.h"
#include "UFileSysRef.h"
#include "UError.h"
#include "UMemory.h"
#include "UText.h"
#include "Win.h"
#include <shellapi.h>
#include <shlobj.h>
#include <commdlg.h>
#include <cstring>

namespace {

// Bounds a chain of shortcuts that point at further shortcuts; past this depth resolving fails as
// a broken link.
const u32 kMaxLinkDepth = 10;
// ShellDelete raises for a path this long or longer, so its buffer can hold the path plus two
// NULs.
const u32 kShellPathLimit = 4095;
const u32 kDialogBufferSize = 4096;

// Raises with the calling thread's last Windows error, so it must run right after the failing
// call, before anything else can overwrite that error.
[[noreturn]] void FailLast() { _FailLastWinError(nullptr, 0); }

HANDLE FileOf(TFileSysRef inRef) { return (HANDLE)inRef->file; }

bool EndsInLink(const char *inPath)
{
	size_t n = std::strlen(inPath);
	// Compares only the last four characters, without regard to case, so "A.LNK" counts as well as
	// "a.lnk".
	return n >= 4 && UText::CompareInsensitive(inPath + n - 4, ".lnk", 4) == 0;
}

bool IsLinkFile(const char *inPath)
{
	// Needs at least one character before ".lnk", so a name that is only the extension is not
	// taken as a shortcut.
	return std::strlen(inPath) >= 5 && EndsInLink(inPath);
}

DWORD Attributes(const char *inPath) { return ::GetFileAttributesA(inPath); }
bool PathExists(const char *inPath) { return Attributes(inPath) != INVALID_FILE_ATTRIBUTES; }

// The dialogs have no owner: when one closes the system activates the next window in the stacking order, often
// another one above the window the user was in. That window gets the activation back.
class StActivationKeeper {
public:
	// Remembers the window that was active when the dialog opens; the destructor runs after the
	// dialog call returns.
	StActivationKeeper() : mActive(::GetActiveWindow()) {}
	~StActivationKeeper()
	{
		// Activates it again only if it still exists, is visible and lost the activation, so a
		// closed or hidden window is left alone.
		if (mActive && ::IsWindow(mActive) && ::IsWindowVisible(mActive) && ::GetActiveWindow() != mActive)
			::SetActiveWindow(mActive);
	}
private:
	HWND mActive;
};

class StComInit {
public:
	// CoInitialize also succeeds (S_FALSE) when the thread is already initialized, and that
	// success too must be balanced by CoUninitialize; a failure such as a different apartment mode
	// is not balanced.
	StComInit() : mDone(SUCCEEDED(::CoInitialize(nullptr))) {}
	~StComInit() { if (mDone) ::CoUninitialize(); }
private:
	bool mDone;
};

// One shortcut file to its target; a target that no longer exists makes the shortcut broken.
bool ResolveLinkFile(const char *inLink, char *outTarget, WIN32_FIND_DATAA *outFind, u32 inDepth = 0)
{
	// The target is emptied first so every false return leaves an empty string behind.
	outTarget[0] = 0;
	if (inDepth >= kMaxLinkDepth) return false;
	StComInit com;
	IShellLinkA *link = nullptr;
	if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void **)&link)))
		return false;
	bool ok = false;
	IPersistFile *file = nullptr;
	if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void **)&file))) {
		WCHAR wide[MAX_PATH];
		if (::MultiByteToWideChar(CP_ACP, 0, inLink, -1, wide, MAX_PATH) && SUCCEEDED(file->Load(wide, STGM_READ))) {
			// The shell may show a search dialog for a moved target only when _FSAliasUI is set;
			// otherwise resolving stays silent.
			DWORD flags = SLR_ANY_MATCH | (_FSAliasUI ? 0 : SLR_NO_UI);
			WIN32_FIND_DATAA find;
			// Resolving counts as done only when a path comes back, it is not empty and the item
			// exists now; a shortcut to a deleted item is reported as broken.
			if (SUCCEEDED(link->Resolve(nullptr, flags)) && link->GetPath(outTarget, MAX_PATH, &find, 0) == S_OK &&
					outTarget[0] && PathExists(outTarget)) {
				ok = true;
				// Fills the caller's attributes from the target itself, not from the shortcut
				// file.
				if (outFind) ::GetFileAttributesExA(outTarget, GetFileExInfoStandard, outFind);
			}
		}
		file->Release();
	}
	link->Release();
	// A target that is itself a shortcut is resolved again, one level deeper, so the result is the
	// end of the chain.
	if (ok && EndsInLink(outTarget)) {
		char next[MAX_PATH];
		ok = ResolveLinkFile(outTarget, next, outFind, inDepth + 1);
		if (ok) std::strcpy(outTarget, next);
	}
	if (!ok) outTarget[0] = 0;
	return ok;
}

// A missing path looked for through shortcut files, component by component.
bool ResolveThroughLinks(char *ioPath, u32 inMaxSize)
{
	// Collects the resolved prefix; each component is appended, and a missing one is replaced by
	// the target of the same name with ".lnk" added.
	char built[kFSMaxPathSize] = "";
	size_t builtLength = 0;
	const char *p = ioPath;
	while (*p) {
		const char *end = std::strchr(p, '\\');
		size_t n = end ? (size_t)(end - p) : std::strlen(p);
		// The 6 leaves room for ".lnk", the NUL and the backslash added after the component.
		if (builtLength + n + 6 >= sizeof(built)) return false;
		std::memcpy(built + builtLength, p, n);
		builtLength += n;
		built[builtLength] = 0;
		// An empty component (from a doubled backslash) is kept as it is. Example: for
		// "C:\Docs\a.txt" with "C:\Docs" missing and "C:\Docs.lnk" pointing at "D:\Real", the
		// prefix becomes "D:\Real" and the result "D:\Real\a.txt".
		if (!PathExists(built) && n) {
			// A missing name that already ends in ".lnk" is not looked for as "x.lnk.lnk".
			if (EndsInLink(built)) return false;
			std::strcpy(built + builtLength, ".lnk");
			if (!PathExists(built)) return false;
			char target[MAX_PATH];
			if (!ResolveLinkFile(built, target, nullptr)) return false;
			builtLength = std::strlen(target);
			if (builtLength + 2 >= sizeof(built)) return false;
			std::strcpy(built, target);
		}
		if (!end) break;
		built[builtLength++] = '\\';
		built[builtLength] = 0;
		p = end + 1;
	}
	// The path is changed only when the whole result fits; every false return leaves it as it was.
	if (builtLength >= inMaxSize) return false;
	std::strcpy(ioPath, built);
	return true;
}

// Returns whether the folder above the last backslash exists; a path with no backslash has no
// parent and gives false.
u32 ParentIsFolder(const char *inPath)
{
	const char *slash = std::strrchr(inPath, '\\');
	if (!slash) return false;
	char parent[kFSMaxPathSize];
	size_t n = (size_t)(slash - inPath);
	std::memcpy(parent, inPath, n);
	parent[n] = 0;
	// "C:" alone names the drive's current folder, not its root, so a parent of two characters
	// ending in a colon becomes "C:\".
	if (n == 2 && parent[1] == ':') std::strcpy(parent + 2, "\\");
	DWORD a = Attributes(parent);
	return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Decides the item type: a missing path is retried through shortcuts only when both inMayResolve
// and kFSResolveAliases allow it, and otherwise reports whether at least its parent folder exists.
u16 ItemType(char *ioPath, u32 inMaxSize, u32 inOptions, bool inMayResolve, bool &outBrokenIsNull)
{
	outBrokenIsNull = false;
	DWORD a = Attributes(ioPath);
	bool resolve = inMayResolve && (inOptions & kFSResolveAliases);
	if (a == INVALID_FILE_ATTRIBUTES) {
		if (resolve && ResolveThroughLinks(ioPath, inMaxSize)) {
			a = Attributes(ioPath);
			if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) ? kFSItem_Folder : kFSItem_File;
		}
		return ParentIsFolder(ioPath) ? kFSItem_Missing : kFSItem_MissingNoParent;
	}
	if (a & FILE_ATTRIBUTE_DIRECTORY) return kFSItem_Folder;
	// Without inMayResolve a shortcut file is reported as a plain file and never opened.
	if (!inMayResolve || !IsLinkFile(ioPath)) return kFSItem_File;
	char target[MAX_PATH];
	bool ok = ResolveLinkFile(ioPath, target, nullptr);
	bool folder = ok && (Attributes(target) & FILE_ATTRIBUTE_DIRECTORY);
	// Without kFSResolveAliases the path stays as it is and the shortcut's own kind is reported,
	// broken or pointing to a file or a folder.
	if (!resolve) return !ok ? kFSItem_BrokenLink : folder ? kFSItem_LinkToFolder : kFSItem_LinkToFile;
	if (!ok) {
		// A broken shortcut with kFSNullIfMissing lets New return null; without it the lookup
		// raises.
		if (inOptions & kFSNullIfMissing) outBrokenIsNull = true;
		else __Fail(errorType_FileSys, 128);
		return kFSItem_BrokenLink;
	}
	if (std::strlen(target) >= inMaxSize) __Fail(errorType_FileSys, 119);
	// With resolving asked for, the path now names the target, and the type is the target's.
	std::strcpy(ioPath, target);
	return folder ? kFSItem_Folder : kFSItem_File;
}

// The shell's delete of an item; a refusal, a stop or an item still there afterwards raises.
void ShellDelete(TFileSysRef inRef, FILEOP_FLAGS inFlags)
{
	// Deletes through the shell so a folder goes with all it holds; the flags decide whether it
	// goes to the recycle bin.
	Require(inRef);
	// The shell expands wildcards: a name with one is never handed to it (no item can have such a name).
	if (std::strpbrk(inRef->path, "*?") || !PathExists(inRef->path)) return;
	if (inRef->pathLength >= kShellPathLimit) __Fail(errorType_FileSys, 119);
	char from[kShellPathLimit + 2];
	std::memcpy(from, inRef->path, inRef->pathLength);
	from[inRef->pathLength] = 0;
	// The shell reads pFrom as a list of NUL-ended paths closed by an empty one, so the path needs
	// a second NUL after it.
	from[inRef->pathLength + 1] = 0;
	SHFILEOPSTRUCTA op = {};
	op.wFunc = FO_DELETE;
	op.pFrom = from;
	op.fFlags = inFlags;
	if (int result = ::SHFileOperationA(&op)) _FailWinError(result, nullptr, 0);
	// The shell can report success while the user stopped it or the item stayed, so both are
	// checked afterwards.
	if (op.fAnyOperationsAborted || PathExists(inRef->path)) __Fail(errorType_FileSys, 117);
}

void MoveTo(TFileSysRef inRef, const char *inNewPath)
{
	if (!::MoveFileA(inRef->path, inNewPath)) FailLast();
	// The reference takes the new path only after the move succeeded; on failure it still names
	// the old place.
	_FSReplacePath(inRef, inNewPath, (u32)std::strlen(inNewPath));
}

void JoinFolderAndName(const char *inFolder, u32 inFolderLength, const u8 *inName, u32 inNameLength, char *outPath)
{
	// The 2 counts the backslash that may be added and the closing NUL.
	if (inFolderLength + inNameLength + 2 > kFSMaxPathSize) __Fail(errorType_FileSys, 119);
	std::memcpy(outPath, inFolder, inFolderLength);
	u32 n = inFolderLength;
	// A backslash is added unless the folder already ends in one, so "C:\" and "C:\A" both give a
	// single separator; an empty folder gives "\name".
	if (!n || outPath[n - 1] != '\\') outPath[n++] = '\\';
	std::memcpy(outPath + n, inName, inNameLength);
	outPath[n + inNameLength] = 0;
}

// Joins the two 32-bit halves into the 64-bit count that _FileTimeToStamp takes.
u64 FileTimeValue(const FILETIME &inTime) { return (u64)inTime.dwHighDateTime << 32 | inTime.dwLowDateTime; }

// Counts the items in a folder, not counting "." and ".."; a folder that cannot be searched
// raises.
u32 CountItems(const char *inFolder)
{
	char pattern[kFSMaxPathSize + 2];
	size_t n = std::strlen(inFolder);
	if (n + 3 > sizeof(pattern)) return 0;
	std::strcpy(pattern, inFolder);
	std::strcpy(pattern + n, n && inFolder[n - 1] == '\\' ? "*" : "\\*");
	WIN32_FIND_DATAA find;
	HANDLE search = ::FindFirstFileA(pattern, &find);
	if (search == INVALID_HANDLE_VALUE) FailLast();
	u32 count = 0;
	do {
		if (std::strcmp(find.cFileName, ".") && std::strcmp(find.cFileName, "..")) count++;
	} while (::FindNextFileA(search, &find));
	::FindClose(search);
	return count;
}

// A subfolder that cannot be read is counted as empty, so one such folder does not hide its siblings.
u32 CountItemsOrZero(const char *inFolder)
{
	try {
		return CountItems(inFolder);
	} catch (const SError &) {
		return 0;
	}
}

void AppendListItem(THdl ioListing, const char *inFolder, const WIN32_FIND_DATAA &inFind)
{
	// Entry layout: type at 0, creator at 4, size at 8, bytes 12 to 19 zero, created at 20,
	// modified at 28, name length at 36 and name from 37.
	u8 entry[292] = {};
	u32 nameLength = (u32)std::strlen(inFind.cFileName);
	// Names are cut to 255 bytes so their length fits the length byte.
	if (nameLength > 255) nameLength = 255;
	char path[kFSMaxPathSize];
	JoinFolderAndName(inFolder, (u32)std::strlen(inFolder), (const u8 *)inFind.cFileName, nameLength, path);
	u32 type, creator, size = inFind.nFileSizeLow;
	WIN32_FILE_ATTRIBUTE_DATA data = {};
	data.dwFileAttributes = inFind.dwFileAttributes;
	data.ftCreationTime = inFind.ftCreationTime;
	data.ftLastWriteTime = inFind.ftLastWriteTime;
	const char *codesName = inFind.cFileName;
	char target[MAX_PATH] = "";
	bool folder = inFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
	// A resolved shortcut is listed under its own name but with the target's attributes, dates,
	// size and codes, and a folder target is counted from the target's path.
	if (!folder && IsLinkFile(inFind.cFileName)) {
		WIN32_FIND_DATAA targetFind;
		if (ResolveLinkFile(path, target, &targetFind) &&
				::GetFileAttributesExA(target, GetFileExInfoStandard, &data)) {
			folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
			size = data.nFileSizeLow;
			codesName = target;
			std::strcpy(path, target);
		} else {
			// A broken shortcut is listed with type "alis" and no creator or size; a null
			// codesName skips the extension codes.
			type = 0;
			UMemory::Copy(&type, "alis", 4);
			creator = 0;
			size = 0;
			codesName = nullptr;
		}
	}
	if (folder) {
		UMemory::Copy(&type, "fldr", 4);
		creator = 0;
		// For a folder the size field holds the number of items in it, not a byte count.
		size = CountItemsOrZero(path);
	} else if (codesName) {
		const char *start = std::strrchr(codesName, '\\');
		start = start ? start + 1 : codesName;
		UFileSys::GetExtensionCodes(start, (u32)std::strlen(start), type, creator);
	}
	SDateTimeStamp created, modified;
	_FileTimeToStamp(FileTimeValue(data.ftCreationTime), created);
	_FileTimeToStamp(FileTimeValue(data.ftLastWriteTime), modified);
	std::memcpy(entry, &type, 4);
	std::memcpy(entry + 4, &creator, 4);
	std::memcpy(entry + 8, &size, 4);
	std::memcpy(entry + 20, &created, 8);
	std::memcpy(entry + 28, &modified, 8);
	entry[36] = (u8)nameLength;
	std::memcpy(entry + 37, inFind.cFileName, nameLength);
	// The entry is cut to a multiple of four: a name of 5 gives (5 + 40) & ~3 = 44 bytes, 42 of
	// them used; a name of 255 gives 292, the whole buffer.
	UMemory::Append(ioListing, entry, (nameLength + 40) & ~3u);
}

bool IsDotEntry(const char *inName) { return !std::strcmp(inName, ".") || !std::strcmp(inName, ".."); }

}

// Splits the 64-bit count back into the two FILETIME halves before converting.
void _FileTimeToStamp(u64 inFileTime, SDateTimeStamp &outStamp)
{
	FILETIME time = {(DWORD)inFileTime, (DWORD)(inFileTime >> 32)};
	SYSTEMTIME st;
	if (!::FileTimeToSystemTime(&time, &st)) {
		// When the count cannot be converted only year, msecs and seconds are set, to 1997, 0 and
		// 0; the other fields keep what they held.
		outStamp.year = 1997;
		outStamp.msecs = 0;
		outStamp.seconds = 0;
		return;
	}
	SCalendarDate date = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, 0, 0};
	_CalendarToStamp(date, st.wMilliseconds, outStamp);
}

// Returns the length written. Example: with the program at "C:\App\prog.exe", kProgramFolder and
// kProgramFolder2 both give "C:\App" and 6, with no trailing backslash; kRootFolder_C always gives
// "C:\" and 3.
u32 _FSRootPath(TFileSysRef inRoot, char *outPath, u32 inMaxSize)
{
	intptr_t root = (intptr_t)inRoot;
	u32 n = 0;
	if (root == -1) {
		std::strcpy(outPath, "C:\\");
		return 3;
	}
	if (root == -2 || root == -4) {
		if (!_FSGetModulePath(outPath, inMaxSize)) FailLast();
		char *slash = std::strrchr(outPath, '\\');
		n = slash ? (u32)(slash - outPath) : 0;
	} else if (root == -3) {
		// The temporary folder comes back ending in a backslash; a result that does not fit
		// raises.
		n = ::GetTempPathA(inMaxSize, outPath);
		if (n == 0 || n >= inMaxSize) FailLast();
	} else {
		// A reference's path is cut to inMaxSize - 1 bytes so the NUL still fits.
		n = inRoot->pathLength < inMaxSize ? inRoot->pathLength : inMaxSize - 1;
		std::memcpy(outPath, inRoot->path, n);
	}
	outPath[n] = 0;
	return n;
}

bool UFileSys::IsLink(TFileSysRef inRef)
{
	Require(inRef);
	DWORD a = Attributes(inRef->path);
	if (a == INVALID_FILE_ATTRIBUTES) return false;
	// Reparse points cover junctions and symbolic links, files and folders alike.
	if (a & FILE_ATTRIBUTE_REPARSE_POINT) return true;
	const char *dot = std::strrchr(inRef->path, '.');
	// Only a file whose text from the last dot is ".lnk", in any case, counts as a shortcut; a
	// folder with that name does not, and a missing item never counts.
	return !(a & FILE_ATTRIBUTE_DIRECTORY) && dot && !_stricmp(dot, ".lnk");
}

u64 UFileSys::GetItemID(TFileSysRef inRef)
{
	Require(inRef);
	// Access 0 opens the item only to read its information, and FILE_FLAG_BACKUP_SEMANTICS is what
	// lets a folder be opened as well as a file.
	HANDLE h = ::CreateFileA(inRef->path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
		OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	if (h == INVALID_HANDLE_VALUE) return 0;
	BY_HANDLE_FILE_INFORMATION info;
	bool ok = ::GetFileInformationByHandle(h, &info) != 0;
	::CloseHandle(h);
	if (!ok) return 0;
	u64 index = (u64)info.nFileIndexHigh << 32 | info.nFileIndexLow;
	// The volume serial is moved up 40 bits, so its low 24 bits fill the top of the value and the
	// file index holds the rest; the same item reached by two paths gives the same number.
	return index ^ (u64)info.dwVolumeSerialNumber << 40;
}

bool _FSIsFolder(const char *inPath)
{
	DWORD a = Attributes(inPath);
	return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

u16 _FSGetItemType(char *ioPath, u32 inMaxSize, u32 inOptions, bool inMayResolve, bool &outBrokenIsNull)
{
	return ItemType(ioPath, inMaxSize, inOptions, inMayResolve, outBrokenIsNull);
}

u32 _FSGetModulePath(char *outPath, u32 inMaxSize)
{
	DWORD n = ::GetModuleFileNameA(nullptr, outPath, inMaxSize);
	// GetModuleFileNameA returns the full buffer size when it had to cut the path, and 0 on
	// failure, so only a length below inMaxSize is a whole path.
	return n < inMaxSize ? n : 0;
}

TFileSysRef _FSGetModuleRef()
{
	char path[MAX_PATH];
	// The path must fit in MAX_PATH characters; a longer one raises.
	u32 n = _FSGetModulePath(path, sizeof(path));
	if (!n) FailLast();
	return _FSNewRefFromWinPath(path, n);
}

u32 UFileSys::GetTempPathA(void *outPath, u32 inMaxSize)
{
	Require(outPath);
	// Returns the length without the NUL, or, when the buffer is too small, the size needed and
	// nothing usable in the buffer.
	return ::GetTempPathA(inMaxSize, static_cast<char *>(outPath));
}

bool UFileSys::Exists(TFileSysRef inRef, bool *outIsFolder)
{
	// A null reference is simply missing; outIsFolder is set only when the item exists.
	if (!inRef) return false;
	DWORD a = Attributes(inRef->path);
	if (a == INVALID_FILE_ATTRIBUTES) return false;
	if (outIsFolder) *outIsFolder = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
	return true;
}

namespace {

// The single way a reference gets a handle: a reference already open raises, so every Open needs a
// Close first.
void OpenWith(TFileSysRef inRef, u32 inPerm, DWORD inCreation, DWORD inFlags)
{
	Require(inRef);
	if (inRef->file) __Fail(errorType_General, 3);
	u32 access = inPerm & 0x0F;
	// The low four bits choose the access: 1 read, 2 write, 3 both, anything else none, which
	// still opens the file for its information.
	DWORD desired = access == 1 ? GENERIC_READ : access == 2 ? GENERIC_WRITE : access == 3 ? GENERIC_READ | GENERIC_WRITE : 0;
	DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
	if (inPerm & kFSPerm_DenyRead) share &= ~(DWORD)FILE_SHARE_READ;
	// Others may read and write unless the deny bits say otherwise. Example: kFSPerm_ReadWrite |
	// kFSPerm_DenyWrite (0x23) opens for reading and writing and lets others only read.
	if (inPerm & kFSPerm_DenyWrite) share &= ~(DWORD)FILE_SHARE_WRITE;
	HANDLE h = ::CreateFileA(inRef->path, desired, share, nullptr, inCreation, inFlags, nullptr);
	if (h == INVALID_HANDLE_VALUE) FailLast();
	inRef->file = h;
}

void RequireOpen(TFileSysRef inRef)
{
	Require(inRef);
	// Read, Write and SetSize go through here, so calling them on a closed reference raises
	// instead of using a null handle.
	if (!inRef->file) __Fail(errorType_General, 3);
}

void Seek(TFileSysRef inRef, u32 inOffset)
{
	LARGE_INTEGER to;
	// Offsets always count from the start of the file, so every read and write names its own
	// position and none depends on the last.
	to.QuadPart = inOffset;
	if (!::SetFilePointerEx(FileOf(inRef), to, nullptr, FILE_BEGIN)) FailLast();
}

}

void _FSOpenForStream(TFileSysRef inRef, bool inWrite)
{
	// Both modes deny writing to others, so no other writer can change the file while a stream
	// runs.
	if (inWrite) OpenWith(inRef, kFSPerm_ReadWrite | kFSPerm_DenyWrite, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
	else OpenWith(inRef, kFSPerm_Read | kFSPerm_DenyWrite, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
}

void UFileSys::Open(TFileSysRef inRef, u32 inPerm)
{
	OpenWith(inRef, inPerm, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

void UFileSys::CreateFileAndOpen(TFileSysRef inRef, u32, u32, u32 inMode, u32 inPerm)
{
	// kFSCreateNew and any value not listed map to CREATE_NEW, which fails when the item exists;
	// the type and creator are not used here.
	DWORD creation = inMode == kFSCreateAlways ? CREATE_ALWAYS : inMode == kFSOpenExisting ? OPEN_EXISTING
		: inMode == kFSOpenAlways ? OPEN_ALWAYS : CREATE_NEW;
	OpenWith(inRef, inPerm, creation, FILE_ATTRIBUTE_NORMAL);
}

void UFileSys::CreateFile(TFileSysRef inRef, u32, u32)
{
	Require(inRef);
	// Creates an empty file, failing when one exists, and closes it at once; the reference stays
	// closed.
	HANDLE h = ::CreateFileA(inRef->path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
		nullptr);
	if (h == INVALID_HANDLE_VALUE) FailLast();
	::CloseHandle(h);
}

void UFileSys::Close(TFileSysRef inRef)
{
	if (!inRef) return;
	// A null or closed reference is no error, and stream state is freed even when no file was
	// open, so Close always ends any flatten or unflatten.
	if (inRef->file) ::CloseHandle(FileOf(inRef));
	inRef->file = nullptr;
	_FSFreeStreams(inRef);
}

u32 UFileSys::Read(TFileSysRef inRef, u32 inOffset, void *outData, u32 inSize, u32)
{
	RequireOpen(inRef);
	Seek(inRef, inOffset);
	DWORD n = 0;
	// The count returned may be below inSize at the end of the file, and 0 past it.
	if (!::ReadFile(FileOf(inRef), outData, inSize, &n, nullptr)) FailLast();
	return n;
}

u32 UFileSys::Write(TFileSysRef inRef, u32 inOffset, const void *inData, u32 inSize, u32)
{
	RequireOpen(inRef);
	Seek(inRef, inOffset);
	DWORD n = 0;
	if (!::WriteFile(FileOf(inRef), inData, inSize, &n, nullptr)) FailLast();
	// A write that took fewer bytes than asked raises as a full disk instead of returning the
	// short count.
	if (n != inSize) _FailWinError(ERROR_DISK_FULL, nullptr, 0);
	return n;
}

u32 UFileSys::GetSize(TFileSysRef inRef, u32)
{
	Require(inRef);
	LARGE_INTEGER size;
	if (inRef->file) {
		if (!::GetFileSizeEx(FileOf(inRef), &size)) FailLast();
		// Only the low 32 bits are returned; a 5 GiB file (0x140000000) reports 0x40000000, and
		// GetSize64 gives the whole size.
		return (u32)size.QuadPart;
	}
	HANDLE h = ::CreateFileA(inRef->path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
		FILE_ATTRIBUTE_NORMAL, nullptr);
	if (h == INVALID_HANDLE_VALUE) FailLast();
	BOOL ok = ::GetFileSizeEx(h, &size);
	// The error is taken before CloseHandle, which can replace the thread's last error.
	DWORD code = ::GetLastError();
	::CloseHandle(h);
	if (!ok) _FailWinError((s32)code, nullptr, 0);
	return (u32)size.QuadPart;
}

u64 UFileSys::GetSize64(TFileSysRef inRef)
{
	Require(inRef);
	WIN32_FILE_ATTRIBUTE_DATA data;
	// A closed reference reads the size from the item's attributes; an open one asks its handle.
	if (inRef->file || !::GetFileAttributesExA(inRef->path, GetFileExInfoStandard, &data)) {
		LARGE_INTEGER size;
		// With the reference closed and the attributes unreadable, this raises with the error from
		// reading them.
		if (!inRef->file || !::GetFileSizeEx(FileOf(inRef), &size)) FailLast();
		return (u64)size.QuadPart;
	}
	return (u64)data.nFileSizeHigh << 32 | data.nFileSizeLow;
}

void UFileSys::SetSize(TFileSysRef inRef, u32 inSize)
{
	RequireOpen(inRef);
	// The file ends where the pointer is placed, so it grows or shrinks to exactly inSize bytes.
	Seek(inRef, inSize);
	if (!::SetEndOfFile(FileOf(inRef))) FailLast();
}

void UFileSys::CreateFolder(TFileSysRef inRef)
{
	Require(inRef);
	// Makes one level only: the parent folder must exist, and an existing item raises.
	if (!::CreateDirectoryA(inRef->path, nullptr)) FailLast();
}

void UFileSys::DeleteFile(TFileSysRef inRef)
{
	Require(inRef);
	// A file still open through this reference cannot be deleted and raises with code 116.
	if (inRef->file) __Fail(errorType_FileSys, 116);
	if (::DeleteFileA(inRef->path)) return;
	DWORD code = ::GetLastError();
	// A missing item, a missing folder on its path or a name that cannot exist counts as already
	// deleted.
	if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME) return;
	_FailWinError((s32)code, nullptr, 0);
}

void UFileSys::DeleteFolder(TFileSysRef inRef)
{
	Require(inRef);
	// RemoveDirectory takes only an empty folder; a folder with items raises, and
	// DeleteFolderContents removes it with what it holds.
	if (::RemoveDirectoryA(inRef->path)) return;
	DWORD code = ::GetLastError();
	if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME) return;
	_FailWinError((s32)code, nullptr, 0);
}

void UFileSys::DeleteFolderContents(TFileSysRef inRef)
{
	// Deletes the item and everything in it for good, with no progress, confirmation or error
	// windows from the shell.
	ShellDelete(inRef, FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI);
}

// An item the recycle bin cannot take the shell would otherwise delete for good without a word: it asks first.
void UFileSys::MoveToTrash(TFileSysRef inRef)
{
	ShellDelete(inRef, FOF_ALLOWUNDO | FOF_SILENT | FOF_NOCONFIRMATION | FOF_RENAMEONCOLLISION |
		FOF_NOCONFIRMMKDIR | FOF_NOERRORUI | FOF_WANTNUKEWARNING);
}

void UFileSys::SetName(TFileSysRef inRef, const u8 *inName)
{
	Require(inRef);
	Require(inName && inName[0]);
	const char *slash = std::strrchr(inRef->path, '\\');
	// Keeps everything up to and including the last backslash; only the last component is
	// replaced.
	u32 folder = slash ? (u32)(slash - inRef->path) + 1 : 0;
	char path[kFSMaxPathSize];
	// Example: "C:\A\old.txt" with the name "new" becomes "C:\A\new"; the 1 counts the NUL.
	if (folder + inName[0] + 1 > kFSMaxPathSize) __Fail(errorType_FileSys, 119);
	std::memcpy(path, inRef->path, folder);
	std::memcpy(path + folder, inName + 1, inName[0]);
	path[folder + inName[0]] = 0;
	MoveTo(inRef, path);
}

void UFileSys::Move(TFileSysRef inRef, TFileSysRef inFolder)
{
	Require(inRef);
	Require(inFolder);
	u8 name[256];
	// The item keeps its name; only the folder part changes, to inFolder's path.
	GetName(inRef, name, nullptr);
	char path[kFSMaxPathSize];
	JoinFolderAndName(inFolder->path, inFolder->pathLength, name + 1, name[0], path);
	MoveTo(inRef, path);
}

void UFileSys::MoveAndRename(TFileSysRef inRef, TFileSysRef inDest, const u8 *inName)
{
	Require(inRef);
	Require(inDest);
	char path[kFSMaxPathSize];
	// With no name, inDest is taken as the whole new path of the item, not as its folder.
	if (inName && inName[0]) JoinFolderAndName(inDest->path, inDest->pathLength, inName + 1, inName[0], path);
	else std::strcpy(path, inDest->path);
	MoveTo(inRef, path);
}

void UFileSys::GetDateStamp(TFileSysRef inRef, SDateTimeStamp *outModified, SDateTimeStamp *outCreated)
{
	Require(inRef);
	FILETIME created, modified;
	if (inRef->file) {
		if (!::GetFileTime(FileOf(inRef), &created, nullptr, &modified)) FailLast();
	} else {
		WIN32_FILE_ATTRIBUTE_DATA data;
		// A closed reference whose item cannot be read raises with code 102.
		if (!::GetFileAttributesExA(inRef->path, GetFileExInfoStandard, &data)) __Fail(errorType_FileSys, 102);
		created = data.ftCreationTime;
		modified = data.ftLastWriteTime;
	}
	if (outModified) _FileTimeToStamp(FileTimeValue(modified), *outModified);
	if (outCreated) _FileTimeToStamp(FileTimeValue(created), *outCreated);
}

// Returns a handle whose first four bytes hold the entry count, followed by the entries
// AppendListItem builds.
THdl UFileSys::GetListing(TFileSysRef inFolder, u32)
{
	Require(inFolder);
	char pattern[kFSMaxPathSize + 2];
	if (inFolder->pathLength + 3 > sizeof(pattern)) __Fail(errorType_FileSys, 119);
	std::strcpy(pattern, inFolder->path);
	bool endsInSlash = inFolder->pathLength && inFolder->path[inFolder->pathLength - 1] == '\\';
	std::strcpy(pattern + inFolder->pathLength, endsInSlash ? "*" : "\\*");
	WIN32_FIND_DATAA find;
	HANDLE search = ::FindFirstFileA(pattern, &find);
	if (search == INVALID_HANDLE_VALUE) FailLast();
	bool more = true;
	while (more && IsDotEntry(find.cFileName)) more = ::FindNextFileA(search, &find);
	if (!more) {
		::FindClose(search);
		return nullptr;
	}
	THdl listing = nullptr;
	try {
		listing = UMemory::NewHandleClear(4);
		u32 count = 0;
		for (; more; more = ::FindNextFileA(search, &find)) {
			if (IsDotEntry(find.cFileName)) continue;
			AppendListItem(listing, inFolder->path, find);
			count++;
		}
		{
			StHandleLocker lock(listing);
			// The count is written only once every entry is appended, since it is known only then.
			std::memcpy(lock.Data(), &count, 4);
		}
	} catch (...) {
		::FindClose(search);
		UMemory::Dispose(listing);
		throw;
	}
	::FindClose(search);
	return listing;
}

TFileSysRef UFileSys::UserSelectFile(const u32 *, u32)
{
	// The type list is not used: the dialog shows every file, and the file and its folder must
	// exist.
	char name[kDialogBufferSize] = "";
	OPENFILENAMEA ofn = {};
	ofn.lStructSize = sizeof(ofn);
	ofn.lpstrFile = name;
	ofn.nMaxFile = sizeof(name);
	ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_LONGNAMES;
	StActivationKeeper keeper;
	if (!::GetOpenFileNameA(&ofn)) return nullptr;
	// The length is counted with a bound, so a buffer without a NUL still gives at most 4095
	// characters.
	return _FSNewRef(name, (u32)strnlen(name, kDialogBufferSize - 1));
}

TFileSysRef UFileSys::UserSaveFile(const u8 *inDefaultName, const u8 *inTitle, u32, u32, u32)
{
	char name[kDialogBufferSize] = "";
	char title[256] = "";
	char extension[16] = "";
	if (inDefaultName && inDefaultName[0]) {
		std::memcpy(name, inDefaultName + 1, inDefaultName[0]);
		// The default name is passed through the name rules first, which may shorten it, so n and
		// not the length byte ends it.
		u32 n = ValidateFileName(name, inDefaultName[0], 0);
		name[n] = 0;
		// The extension comes from the name as shown, so it holds no character the name may not.
		const char *dot = std::strrchr(name, '.');
		if (dot && dot[1]) {
			// The extension after the last dot, up to 15 characters, becomes the one the dialog
			// adds when the user types a name without an extension.
			std::strncpy(extension, dot + 1, 15);
			extension[15] = 0;
		}
	}
	if (inTitle && inTitle[0]) {
		std::memcpy(title, inTitle + 1, inTitle[0]);
		// Turns the length-prefixed title into a NUL-ended one; an empty title leaves the dialog's
		// own.
		title[inTitle[0]] = 0;
	}
	OPENFILENAMEA ofn = {};
	ofn.lStructSize = sizeof(ofn);
	ofn.lpstrFile = name;
	ofn.nMaxFile = sizeof(name);
	ofn.lpstrTitle = title[0] ? title : nullptr;
	ofn.lpstrDefExt = extension[0] ? extension : nullptr;
	// The dialog asks before an existing file is overwritten; the file itself is neither created
	// nor opened here.
	ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_LONGNAMES;
	StActivationKeeper keeper;
	if (!::GetSaveFileNameA(&ofn)) return nullptr;
	return _FSNewRef(name, (u32)strnlen(name, kDialogBufferSize - 1));
}
