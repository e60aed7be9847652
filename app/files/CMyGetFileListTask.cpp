/*
 * Sends the folder-listing request, with the path as a field unless it is the root, and gives the
 * taken reply first to the application's pending uploads and then to the folder window.
 * ReportEnded resolves those uploads with no fields when the listing fails or the task goes away
 * unfinished. The start-up form answers a reply error by listing the parent, with the last level
 * kept as a file to select. On success it brings forward or opens the folder's window and fills
 * it.
 */
#include "CMyGetFileListTask.h"
#include "CMyFileWin.h"
#include "CMyItemsWin.h"
#include "CMyPathData.h"
#include "Corvane.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransact.h"
#include "UWindow.h"

CMyGetFileListTask::CMyGetFileListTask(const void *inPath, u32 inPathSize) : CMyPathTask(inPath, inPathSize)
{
	if (mPathData) UFieldData::AddField(mFieldData, kField_FilePath, mPathData, mPathSize);
	SendRequest(tran_GetFileList);
	u8 text[256];
	// The progress text names the folder, or says the root is listed when the task has no name.
	if (mName[0]) text[0] = (u8)UText::Format(text + 1, 255, "Listing folder \xD2%#s\xD3", mName);
	else text[0] = (u8)UText::Format(text + 1, 255, "Listing root folder...");
	SetProgress(0, 1, text);
}

CMyGetFileListTask::~CMyGetFileListTask()
{
	// A task destroyed before Finish still releases the uploads waiting on this folder.
	if (!mIsFinished) ReportEnded();
}

void CMyGetFileListTask::ReportEnded()
{
	if (!gApp) return;
	try {
		// A null field block tells the waiting uploads that no listing came.
		gApp->ResolvePendingUploads(mPathData, mPathSize, nullptr);
	} catch (const SError &) {
		// Runs in the destructor too.
	}
}

bool CMyGetFileListTask::TakeListing()
{
	try {
		return CMyPathTask::TakeListing();
	} catch (...) {
		// The uploads are told before the error leaves, so none keep waiting on a listing that
		// failed.
		ReportEnded();
		throw;
	}
}

void CMyGetFileListTask::Process()
{
	if (!TakeListing()) return;
	gApp->ResolvePendingUploads(mPathData, mPathSize, mFieldData);
	gApp->SetFolderWinContent(mPathData, mPathSize, mFieldData);
	Finish();
}

u32 CMyGetFileListTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	if (!mName[0]) return UText::Format(outText, inMaxSize, "Listing root folder...");
	return FormatShortDesc(outText, inMaxSize, "Listing folder: %#s...", mName);
}

CMyStartupGetFileListTask::CMyStartupGetFileListTask(const void *inPath, u32 inPathSize, const u8 *inFileName)
	: CMyGetFileListTask(inPath, inPathSize)
{
	mFileName[0] = 0;
	if (inFileName && inFileName[0]) UMemory::Copy(mFileName, inFileName, inFileName[0] + 1u);
}

void CMyStartupGetFileListTask::Process()
{
	u32 error = 0;
	// Nothing happens while the reply is still arriving or before its error code can be taken.
	if (IsReceiving() || !TakeReplyError(error)) return;
	if (error) {
		ReportEnded();
		Finish();
		RetryParent();
		return;
	}
	gApp->ResolvePendingUploads(mPathData, mPathSize, mFieldData);
	ShowListing();
}

// A path whose last level names a file: the parent is listed and the file selected there.
void CMyStartupGetFileListTask::RetryParent()
{
	TPtr parent = nullptr;
	u32 size = 0;
	u8 name[256];
	// A task that already carries a file name does not climb again. A missing a/b/c.txt lists a/b
	// once with c.txt to select; when that fails too, the message is posted.
	if (mFileName[0] || !CMyPathData::SplitLastLevel(mPathData, mPathSize, parent, size, name)) {
		PostServerText("The specified folder could not be found.");
		return;
	}
	StPtr holder(parent);
	new CMyStartupGetFileListTask(parent, size, name);
}

void CMyStartupGetFileListTask::ShowListing()
{
	// An empty path means the root window.
	CMyItemsWin *win = mPathSize ? gApp->GetFolderWinByPath(mPathData, mPathSize, 0) : gApp->GetRootFolderWin();
	CMyFileWin *fileWin = dynamic_cast<CMyFileWin *>(win);
	if (fileWin) {
		UWindow::BringToFront(win->mWindow);
	} else {
		// The new window gets its own copy of the path, since a folder window takes ownership of
		// the block it is given.
		TPtr copy = CMyPathData::CopyPath(mPathData, mPathSize);
		win = gApp->NewFolderWin(copy, mPathSize, mName[0] ? mName : nullptr);
		win->SetAutoBounds(2, 4);
		UWindow::SetVisible(win->mWindow, 1);
		fileWin = dynamic_cast<CMyFileWin *>(win);
	}
	if (fileWin) fileWin->SetContent(mPathData, mPathSize, mFieldData, true);
	Finish();
	// Selecting runs only when a file name was given and a file window exists to search.
	if (!mFileName[0] || !fileWin) return;
	// Selected only: the user starts the download.
	if (!fileWin->SelectItemNamed(mFileName)) PostServerText("The specified file could not be found.");
}
