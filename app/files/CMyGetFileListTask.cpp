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

namespace {

const u8 kNoText[1] = {0};

void Message(const char *inText)
{
	u8 text[64];
	text[0] = (u8)UText::Format(text + 1, 63, "%s", inText);
	gApp->PostAppMessage(msg_ServerError, text, text[0] + 1u, 10);
}

}

CMyGetFileListTask::CMyGetFileListTask(const void *inPath, u32 inPathSize)
	: CMyTransactTask(kNoText), mPathData(nullptr), mPathSize(0)
{
	mName[0] = 0;
	if (inPath && inPathSize) {
		mPathData = UMemory::New(inPath, inPathSize);
		mPathSize = inPathSize;
		CMyPathData::GetLastName(inPath, inPathSize, mName);
		UFieldData::AddField(mFieldData, kField_FilePath, inPath, inPathSize);
	}
	SendRequest(tran_GetFileList);
	u8 text[256];
	if (mName[0]) text[0] = (u8)UText::Format(text + 1, 255, "Listing folder \xD2%#s\xD3", mName);
	else text[0] = (u8)UText::Format(text + 1, 255, "Listing root folder...");
	SetProgress(0, 1, text);
}

CMyGetFileListTask::~CMyGetFileListTask()
{
	if (!mIsFinished) ReportEnded();
	UMemory::Dispose(mPathData);
}

void CMyGetFileListTask::ReportEnded()
{
	if (!gApp) return;
	try {
		gApp->ResolvePendingUploads(mPathData, mPathSize, nullptr);
	} catch (const SError &) {
		// Runs in the destructor too.
	}
}

bool CMyGetFileListTask::TakeListing()
{
	if (mTranSession && !UTransact::IsSessionReceiveComplete(mTranSession)) {
		SetProgress(UTransact::GetSessionReceiveTransferedSize(mTranSession),
			UTransact::GetSessionReceiveSize(mTranSession));
		return false;
	}
	try {
		return TakeReply();
	} catch (...) {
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
	if (mTranSession && !UTransact::IsSessionReceiveComplete(mTranSession)) {
		SetProgress(UTransact::GetSessionReceiveTransferedSize(mTranSession),
			UTransact::GetSessionReceiveSize(mTranSession));
		return;
	}
	if (!mTranSession) return;
	UTransact::ReceiveSessionData(mTranSession, mFieldData);
	u32 error = UTransact::GetSessionReceiveError(mTranSession);
	UTransact::DisposeSession(mTranSession);
	mTranSession = nullptr;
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
	u16 count = CMyPathData::GetLevelCount(mPathData, mPathSize);
	if (!count || mFileName[0]) {
		Message("The specified folder could not be found.");
		return;
	}
	u8 name[256];
	CMyPathData::GetLastName(mPathData, mPathSize, name);
	u32 size = CMyPathData::GetLevelsSize(mPathData, mPathSize, (u16)(count - 1));
	if (!name[0] || !size) {
		Message("The specified folder could not be found.");
		return;
	}
	StPtr parent(CMyPathData::NewLevelsPath(mPathData, mPathSize, (u16)(count - 1), size));
	new CMyStartupGetFileListTask(parent, size, name);
}

void CMyStartupGetFileListTask::ShowListing()
{
	CMyItemsWin *win = mPathSize ? gApp->GetFolderWinByPath(mPathData, mPathSize, 0) : gApp->GetRootFolderWin();
	CMyFileWin *fileWin = dynamic_cast<CMyFileWin *>(win);
	if (fileWin) {
		UWindow::BringToFront(win->mWindow);
	} else {
		TPtr copy = mPathSize ? UMemory::New(mPathData, mPathSize) : nullptr;
		win = gApp->NewFolderWin(copy, mPathSize, mName[0] ? mName : nullptr);
		win->SetAutoBounds(2, 4);
		UWindow::SetVisible(win->mWindow, 1);
		fileWin = dynamic_cast<CMyFileWin *>(win);
	}
	if (fileWin) fileWin->SetContent(mPathData, mPathSize, mFieldData, true);
	Finish();
	if (!mFileName[0] || !fileWin) return;
	// Selected only: the user starts the download.
	if (!fileWin->SelectItemNamed(mFileName)) Message("The specified file could not be found.");
}
