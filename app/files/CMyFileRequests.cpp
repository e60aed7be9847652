/*
 * Implements the file requests that each take one reply: delete, new folder, get info, set info,
 * move and make alias. Each constructor adds the item name and its path fields, then sends the
 * transaction with a progress row that names the item. It then tells the app which cached folder
 * listings are now out of date. Process waits for the reply, passes it to ReplyTaken and finishes.
 * Of the tasks here, only get info overrides ReplyTaken: it opens a CMyFileInfoWin and hands it
 * the copied path block.
 */
#include "CMyFileRequests.h"
#include "CMyFileInfoWin.h"
#include "Corvane.h"
#include "SMyFileInfoReply.h"
#include "SMyFileItem.h"
#include "UDateTime.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UText.h"
#include "UWindow.h"

namespace {

enum : u16 {
	kField_Name = 201, kField_Path = 202, kField_Comment = 210, kField_NewName = 211, kField_DestPath = 212
};
enum : s32 { kInfoWinIcon = 215 };
const u32 kInfoDateOptions = kDateText_Abbreviated | kDateText_TimeSeconds;
const u8 kEmptyText[1] = {0};

void AddPath(TFieldData ioFields, u16 inID, const void *inPath, u32 inSize)
{
	// A null or empty path leaves the field out of the request.
	if (inPath && inSize) UFieldData::AddField(ioFields, inID, inPath, inSize);
}

void DateText(const SDateTimeStamp &inStamp, u8 *outText)
{
	// Writes at most 63 characters, which fits the 64-byte buffers used below.
	outText[0] = (u8)UDateTime::DateToText(inStamp, outText + 1, 63, kInfoDateOptions);
}

// IntegerToText takes signed values: sizes from 2 GB on are grouped as thousands and the rest.
void GroupedSize(u32 inSize, u8 *outText)
{
	const u32 kSignedMax = 0x7FFFFFFF;
	if (inSize <= kSignedMax) {
		outText[0] = (u8)UText::IntegerToText(outText + 1, 31, (s32)inSize, 1);
		return;
	}
	// For example, 3,000,000,123 prints 3,000,000 and then ",123". The %.3lu format pads the
	// remainder, so 5 becomes ",005".
	u32 n = UText::IntegerToText(outText + 1, 31, (s32)(inSize / 1000), 1);
	n += UText::Format(outText + 1 + n, 31 - n, ",%.3lu", (unsigned long)(inSize % 1000));
	outText[0] = (u8)n;
}

}	// namespace

CMyFileRequestTask::CMyFileRequestTask(const u8 *inName) : CMyTransactTask(kEmptyText)
{
	// The name, up to 255 bytes, is kept for the progress row and the short description.
	_CopyPString(mName, inName, 255);
	UFieldData::AddPString(mFieldData, kField_Name, mName);
}

void CMyFileRequestTask::Send(u16 inType, const char *inRowFormat)
{
	SendRequest(inType);
	u8 row[256];
	// Progress has two steps: step 1 once the request is sent, step 2 when the reply is taken.
	row[0] = (u8)UText::Format(row + 1, 255, inRowFormat, mName);
	SetProgress(1, 2, row);
}

void CMyFileRequestTask::Process()
{
	// Nothing happens until a reply has been taken.
	if (!TakeReply()) return;
	ReplyTaken();
	SetProgress(2, 2);
	Finish();
}

u32 CMyFileRequestTask::Describe(u8 *outText, u32 inMaxSize, const char *inFormat, const char *inBare)
{
	// A request with no name gets the bare description.
	if (mName[0]) return FormatShortDesc(outText, inMaxSize, inFormat, mName);
	return UText::Format(outText, inMaxSize, "%s", inBare);
}

CMyDeleteFileTask::CMyDeleteFileTask(const void *inPath, u32 inPathSize, const u8 *inName, bool inIsFolder)
	: CMyFileRequestTask(inName)
{
	AddPath(mFieldData, kField_Path, inPath, inPathSize);
	Send(tran_DeleteFile, inIsFolder ? "Delete folder \xD2%#s\xD3" : "Delete file \xD2%#s\xD3");
	// For a folder, its name is passed as well, so the cache also drops that folder's own listing.
	gApp->ChangedCacheFileList(inPath, inPathSize, inIsFolder ? mName : nullptr);
}

u32 CMyDeleteFileTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return Describe(outText, inMaxSize, "Deleting file: %#s...", "Deleting file...");
}

CMyNewFolderTask::CMyNewFolderTask(const void *inPath, u32 inPathSize, const u8 *inName) : CMyFileRequestTask(inName)
{
	AddPath(mFieldData, kField_Path, inPath, inPathSize);
	Send(tran_NewFolder, "Create folder \xD2%#s\xD3");
	// A folder made again under a name seen before starts empty, not with the old listing.
	gApp->ChangedCacheFileList(inPath, inPathSize, mName);
}

u32 CMyNewFolderTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return Describe(outText, inMaxSize, "Creating folder: %#s...", "Creating folder...");
}

CMyGetFileInfoTask::CMyGetFileInfoTask(const void *inPath, u32 inPathSize, const u8 *inName)
	: CMyFileRequestTask(inName), mPathData(nullptr), mPathSize(0)
{
	if (inPath && inPathSize) {
		// The path is copied because ReplyTaken hands it to the window, which outlives the task.
		mPathData = UMemory::New(inPath, inPathSize);
		mPathSize = inPathSize;
	}
	AddPath(mFieldData, kField_Path, mPathData, mPathSize);
	Send(tran_GetFileInfo, "Get info for file/folder \xD2%#s\xD3");
}

CMyGetFileInfoTask::~CMyGetFileInfoTask()
{
	UMemory::Dispose(mPathData);
}

u32 CMyGetFileInfoTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return Describe(outText, inMaxSize, "Get info for: %#s...", "Getting file info...");
}

void MakeFileInfoText(const SMyFileInfoReply &inInfo, u8 *outText, s32 &outIconID)
{
	u8 created[64], modified[64];
	DateText(inInfo.created, created);
	DateText(inInfo.modified, modified);
	// Folders show n/a as their size and get their icon from their name.
	if (inInfo.typeCode == kFileType_Folder) {
		outText[0] = (u8)UText::Format(outText + 1, 255, "%#s\r%#s\rn/a\r%#s\r%#s", inInfo.typeText,
			inInfo.creatorText, created, modified);
		outIconID = CorvaneFolderIcon(inInfo.name);
		return;
	}
	u8 shortSize[32], fullSize[32];
	// The size appears twice, e.g. a short SizeToText form followed by "(1,234,567 bytes)".
	shortSize[0] = (u8)UText::SizeToText(inInfo.size, shortSize + 1, 31, 1);
	GroupedSize(inInfo.size, fullSize);
	outText[0] = (u8)UText::Format(outText + 1, 255, "%#s\r%#s\r%#s (%#s bytes)\r%#s\r%#s", inInfo.typeText,
		inInfo.creatorText, shortSize, fullSize, created, modified);
	outIconID = CorvaneFileTypeToIcon(inInfo.typeCode);
}

void CMyGetFileInfoTask::ReplyTaken()
{
	SMyFileInfoReply info;
	ReadFileInfoReply(mFieldData, info);
	// A reply without the name still names the item asked about, so that Save renames that one.
	if (!info.name[0]) UMemory::Copy(info.name, mName, mName[0] + 1u);
	u8 text[256];
	s32 icon;
	MakeFileInfoText(info, text, icon);
	CMyFileInfoWin *win = new CMyFileInfoWin(info.typeCode == kFileType_Folder);
	// If filling the window throws, the window is deleted and the exception is passed on.
	try {
		_SetWinIcon(win->mWindow, kInfoWinIcon);
		UMemory::Copy(win->mOrigName, info.name, info.name[0] + 1u);
		UWindow::SetTitle(win->mWindow, info.name);
		win->SetInfo(info.name, info.comment, text, icon);
	} catch (...) {
		delete win;
		throw;
	}
	// The window takes over the path block. Clearing mPathData keeps the task's destructor from
	// freeing it a second time.
	win->mPathData = mPathData;
	win->mPathSize = mPathSize;
	mPathData = nullptr;
	mPathSize = 0;
	// The window is shown only after every field is filled.
	UWindow::SetVisible(win->mWindow, 1);
}

CMySetFileInfoTask::CMySetFileInfoTask(const void *inPath, u32 inPathSize, const u8 *inName, const u8 *inNewName,
	const u8 *inComment)
	: CMyFileRequestTask(inName)
{
	AddPath(mFieldData, kField_Path, inPath, inPathSize);
	// An empty or null new name means no rename, and the cache is then left alone. A null comment
	// leaves that field out.
	bool renames = inNewName && inNewName[0];
	if (renames) UFieldData::AddPString(mFieldData, kField_NewName, inNewName);
	if (inComment) UFieldData::AddPString(mFieldData, kField_Comment, inComment);
	Send(tran_SetFileInfo, "Set info for file/folder \xD2%#s\xD3");
	if (renames) gApp->ChangedCacheFileList(inPath, inPathSize, mName);
}

u32 CMySetFileInfoTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return Describe(outText, inMaxSize, "Set info for: %#s...", "Setting file info...");
}

CMyMoveFileTask::CMyMoveFileTask(const u8 *inName, const void *inPath, u32 inPathSize, const void *inNewPath,
	u32 inNewPathSize)
	: CMyFileRequestTask(inName)
{
	AddPath(mFieldData, kField_Path, inPath, inPathSize);
	AddPath(mFieldData, kField_DestPath, inNewPath, inNewPathSize);
	Send(tran_MoveFile, "Move file/folder \xD2%#s\xD3");
	// The source and destination listings both change. The source call also names the moved item,
	// so its own cached listing is dropped.
	gApp->ChangedCacheFileList(inPath, inPathSize, mName);
	gApp->ChangedCacheFileList(inNewPath, inNewPathSize);
}

u32 CMyMoveFileTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return Describe(outText, inMaxSize, "Moving: %#s...", "Moving file/folder...");
}

CMyMakeFileAliasTask::CMyMakeFileAliasTask(const u8 *inName, const void *inPath, u32 inPathSize,
	const void *inDestPath, u32 inDestPathSize)
	: CMyFileRequestTask(inName)
{
	AddPath(mFieldData, kField_Path, inPath, inPathSize);
	AddPath(mFieldData, kField_DestPath, inDestPath, inDestPathSize);
	Send(tran_MakeFileAlias, "Make alias of \xD2%#s\xD3");
	// Only the destination listing gains an item, so only that listing is marked as changed.
	gApp->ChangedCacheFileList(inDestPath, inDestPathSize);
}

u32 CMyMakeFileAliasTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return Describe(outText, inMaxSize, "Making link to: %#s...", "Making link...");
}
