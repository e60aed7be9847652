#pragma once
// File and folder references by Windows path, file I/O, path data, name rules and the flattened file stream.
#include "Base.h"
#include "UDateTime.h"

// Roots that stand for fixed folders where a parent reference is taken.
#define kRootFolder_C ((TFileSysRef)(intptr_t)-1)
#define kProgramFolder ((TFileSysRef)(intptr_t)-2)
#define kTempFolder ((TFileSysRef)(intptr_t)-3)
#define kProgramFolder2 ((TFileSysRef)(intptr_t)-4)

// Item types that New reports.
enum {
	kFSItem_MissingNoParent = 0,
	kFSItem_Missing = 1,
	kFSItem_File = 2,
	kFSItem_Folder = 3,
	kFSItem_LinkToFile = 4,
	kFSItem_LinkToFolder = 5,
	kFSItem_BrokenLink = 6
};

// Resolve options of New.
enum {
	kFSNullIfNoParent = 0x001,
	kFSNullIfMissing = 0x002,
	kFSNullIfExists = 0x004,
	kFSNullUnlessFile = 0x008,
	kFSNullUnlessFolder = 0x010,
	kFSFailIfMissing = 0x020,
	kFSFailIfExists = 0x040,
	kFSFailUnlessFile = 0x080,
	kFSFailUnlessFolder = 0x100,
	kFSResolveAliases = 0x200
};

// Permission byte: low four bits the access, high four what others are denied.
enum {
	kFSPerm_Read = 0x01,
	kFSPerm_Write = 0x02,
	kFSPerm_ReadWrite = 0x03,
	kFSPerm_DenyRead = 0x10,
	kFSPerm_DenyWrite = 0x20
};

// Creation modes of CreateFileAndOpen.
enum {
	kFSCreateNew = 1,
	kFSCreateAlways = 2,
	kFSOpenExisting = 3,
	kFSOpenAlways = 4
};

const u32 kFSMaxPathDataSize = 2048;
const u32 kFSMaxPathSize = 4096;
const u32 kFSCreatorSource = 0x43525344;	// 'CRSD', the creator of source code and programs

class UFileSys {
public:
	// References: what New, Clone and the dialogs return, the caller Disposes.
	static TFileSysRef New(TFileSysRef inRoot, const u8 *inFolderPath, const u8 *inName, u32 inOptions, u16 *outType);
	static TFileSysRef New(TFileSysRef inRoot, const void *inPathData, u32 inPathSize, const u8 *inName, u32 inOptions,
		u16 *outType);
	static TFileSysRef NewTemp(TFileSysRef inParent);
	static TFileSysRef Clone(TFileSysRef inRef);
	static void Dispose(TFileSysRef inRef);
	static void SetRef(TFileSysRef inRef, TFileSysRef inOther);
	static bool Equals(TFileSysRef inA, TFileSysRef inB);
	static void GetName(TFileSysRef inRef, u8 *outName, u32 *outScript);
	static void SetRefName(TFileSysRef inRef, const u8 *inName);
	static u32 GetTempPathA(void *outPath, u32 inMaxSize);

	// Items on disk.
	static bool Exists(TFileSysRef inRef, bool *outIsFolder);
	static void CreateFile(TFileSysRef inRef, u32 inType, u32 inCreator);
	static void CreateFileAndOpen(TFileSysRef inRef, u32 inType, u32 inCreator, u32 inMode, u32 inPerm);
	static void CreateFolder(TFileSysRef inRef);
	static void DeleteFile(TFileSysRef inRef);
	static void DeleteFolder(TFileSysRef inRef);
	static void DeleteFolderContents(TFileSysRef inRef);	// raises when the item is still there
	static void MoveToTrash(TFileSysRef inRef);	// raises when the item is still there (a missing one is no error)
	static void SetName(TFileSysRef inRef, const u8 *inName);
	static void Move(TFileSysRef inRef, TFileSysRef inFolder);
	static void MoveAndRename(TFileSysRef inRef, TFileSysRef inDest, const u8 *inName);
	static void SwapData(TFileSysRef inA, TFileSysRef inB);
	static void SetComment(TFileSysRef inRef, const void *inData, u32 inSize, u32 inOptions);
	static void GetTypeAndCreatorCode(TFileSysRef inRef, u32 &outType, u32 &outCreator);
	static void GetDateStamp(TFileSysRef inRef, SDateTimeStamp *outModified, SDateTimeStamp *outCreated);
	static THdl GetListing(TFileSysRef inFolder, u32 inOptions);	// null for an empty folder; the caller disposes it
	static bool GetListNext(THdl inListing, u32 &ioOffset, u8 *outName, u32 *outType, u32 *outCreator, u32 *outSize,
		SDateTimeStamp *outCreated, SDateTimeStamp *outModified, u32 *outFlags);
	static bool Copy(TFileSysRef inSource, TFileSysRef inDest, u32 inUnused1, u32 inUnused2);
	// Whether the item leads elsewhere: a shortcut file, a junction or a symbolic link.
	static bool IsLink(TFileSysRef inRef);
	// What tells an item from every other one on the machine, whatever path reaches it; 0 when it cannot be had.
	static u64 GetItemID(TFileSysRef inRef);

	// Open files; offsets are absolute.
	static void Open(TFileSysRef inRef, u32 inPerm);
	static void Close(TFileSysRef inRef);
	static u32 Read(TFileSysRef inRef, u32 inOffset, void *outData, u32 inSize, u32 inOptions = 0);
	static u32 Write(TFileSysRef inRef, u32 inOffset, const void *inData, u32 inSize, u32 inOptions = 0);
	static u32 GetSize(TFileSysRef inRef, u32 inOptions = 0);
	static u64 GetSize64(TFileSysRef inRef);	// the whole size, also past 4 GiB
	static void SetSize(TFileSysRef inRef, u32 inSize);
	static THdl ReadToHdl(TFileSysRef inRef, u32 inOffset, u32 &ioSize, u32 inOptions = 0);	// the caller disposes it

	// Protocol path data: u16 level count, then per level u16 level word, length byte, name.
	static u32 GetPathTargetName(const void *inData, u32 inSize, void *outName, u32 inMaxSize, u32 *outLevelWord,
		const u8 **outNamePos);
	static u32 GetPathSize(const void *inData, u16 inLevels);
	static u32 ValidateFilePath(void *ioData, u32 inSize);
	static u32 ConvertUrlToPathData(const void *inPath, u32 inLength, void *outData, u32 inMaxSize);
	static u32 AppendToPath(void *ioData, u32 inSize, const void *inName, u32 inNameLength, u16 inLevelWord);

	// Name rules and codes.
	static u32 ValidateFileName(void *ioName, u32 inLength, u32 inOptions);
	static void GetExtensionCodes(const void *inName, u32 inLength, u32 &outType, u32 &outCreator);

	// Flattened file stream and resume record.
	static void StartFlatten(TFileSysRef inRef);
	static void ResumeFlatten(TFileSysRef inRef, const void *inResume, u32 inSize);
	static u32 GetFlattenSize(TFileSysRef inRef);
	static u32 ProcessFlatten(TFileSysRef inRef, void *outData, u32 inMaxSize);
	static bool IsFlattening(TFileSysRef inRef);
	static void StartUnflatten(TFileSysRef inRef);
	static THdl ResumeUnflatten(TFileSysRef inRef);	// the caller disposes the resume record
	static bool ProcessUnflatten(TFileSysRef inRef, const void *inData, u32 inSize);
	static void StopUnflatten(TFileSysRef inRef);
	// A stream read without a file: its headers and fork sizes are checked as ProcessUnflatten checks them, with
	// the same errors, and nothing is written. The caller disposes the check.
	static TPtr NewUnflattenCheck();
	static void ProcessUnflattenCheck(TPtr ioCheck, const void *inData, u32 inSize);

	// The system's open and save dialogs; null on cancel. The caller disposes the reference.
	static TFileSysRef UserSelectFile(const u32 *inTypes, u32 inCount);
	static TFileSysRef UserSaveFile(const u8 *inDefaultName, const u8 *inTitle, u32 inUnused1 = 0, u32 inUnused2 = 0,
		u32 inUnused3 = 0);
};

extern bool _FSAliasUI;

TFileSysRef _FSNewRefFromWinPath(const char *inPath, u32 inLength);	// the caller disposes it
TFileSysRef _FSGetModuleRef();						// the caller disposes it
u32 _FSGetModulePath(char *outPath, u32 inMaxSize);	// the program file's path, NUL-ended; 0 when it does not fit
u32 _GetWinPath(TFileSysRef inRef, void *outPath, u32 inMaxSize);
// System file time (UTC, as a 64-bit count) to a stamp; year 1997 when it cannot be converted.
void _FileTimeToStamp(u64 inFileTime, SDateTimeStamp &outStamp);

class StFileSysRef {
public:
	explicit StFileSysRef(TFileSysRef inRef) : mRef(inRef) {}
	~StFileSysRef() { UFileSys::Dispose(mRef); }
	StFileSysRef(const StFileSysRef &) = delete;
	StFileSysRef &operator=(const StFileSysRef &) = delete;
	TFileSysRef mRef;
};

class StFileOpener {
public:
	explicit StFileOpener(TFileSysRef inRef) : mRef(inRef) {}
	~StFileOpener() { UFileSys::Close(mRef); }
	StFileOpener(const StFileOpener &) = delete;
	StFileOpener &operator=(const StFileOpener &) = delete;
	TFileSysRef mRef;
};
