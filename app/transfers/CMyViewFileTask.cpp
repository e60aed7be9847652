/*
 * Downloads a server file to preview it rather than keep it. The constructor copies the name and
 * path and fills the request fields. Process then moves through queue, request and reply, turning
 * away empty files and oversized pictures, and once the header is sent it picks a window with
 * MakeViewWindow. Each later call reads what the transport holds into that window, as text or
 * picture, until the announced size is reached.
 */
#include "CMyViewFileTask.h"
#include "CMyPreviewFeed.h"
#include "CMyViewTextImageWin.h"
#include "Corvane.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransport.h"
#include "UWindow.h"

CMyViewFileTask::CMyViewFileTask(const void *inPath, u32 inPathSize, const u8 *inName, u32 inViewType,
	bool inQueued, bool inNewWindow)
	: CMyTransferTask(inQueued), mViewWin(nullptr), mDownloadedSize(0), mFileType(inViewType), mPath(nullptr),
	  mPathSize(0), mNewWindow(inNewWindow)
{
	// The whole name goes in the request; the copy cut to 31 bytes is used only in rows.
	_CopyPString(mName, inName, 255);
	_CopyPString(mFileName, inName, 31);
	u8 row[256];
	row[0] = (u8)UText::Format(row + 1, 255, inQueued ? "Viewing \xD2%#s\xD3 (queued)" : "Viewing \xD2%#s\xD3", mFileName);
	SetProgress(0, 1, row);
	// The path is copied, so the caller's buffer need not outlive the task. A missing or empty
	// path leaves mPath null and sends no field 202.
	if (inPath && inPathSize) {
		mPath = UMemory::New(inPath, inPathSize);
		mPathSize = inPathSize;
	}
	UFieldData::AddInteger(mFieldData, 204, 2);
	UFieldData::AddPString(mFieldData, 201, mName);
	if (mPath) UFieldData::AddField(mFieldData, 202, mPath, mPathSize);
	gApp->ScheduleTaskProcess();
}

CMyViewFileTask::~CMyViewFileTask()
{
	EndTransport();
	// The window learns that its task is gone, so it becomes free for the next preview and will
	// not delete this task.
	if (mViewWin) mViewWin->EndViewFileTask();
	UMemory::Dispose(mPath);
}

void CMyViewFileTask::FormatRow(u8 *outText, const u8 *inStats)
{
	if (inStats) outText[0] = (u8)UText::Format(outText + 1, 255, "Viewing \xD2%#s\xD3 (%#s)", mFileName, inStats);
	else outText[0] = (u8)UText::Format(outText + 1, 255, "Viewing \xD2%#s\xD3", mFileName);
}

void CMyViewFileTask::Process()
{
	switch (mStage) {
		case kTransferStep_Queued:
			if (!WaitInQueue()) return;
			[[fallthrough]];
		case kTransferStep_Request:
			ShowStartedRow();
			SendRequest(tran_DownloadFile);
			mStage = kTransferStep_Reply;
			return;
		case kTransferStep_Reply: {
			if (!TakeReply()) return;
			mRefNum = (u32)UFieldData::GetInteger(mFieldData, 107);
			mTotalSize = (u32)UFieldData::GetInteger(mFieldData, 108);
			u8 text[256];
			// An empty file finishes at once with a message, and no window is picked.
			if (!mTotalSize) {
				Finish();
				text[0] = (u8)UText::Format(text + 1, 255, "%#s is empty", mFileName);
				PostTransferMessage("View", text, 1000);
				return;
			}
			// A picture is kept whole for its decoder: past the cap it is not previewed at all.
			if (mFileType != kViewType_Text && mTotalSize > kMaxPreviewImageSize) {
				Finish();
				text[0] = (u8)UText::Format(text + 1, 255, "%#s is too large to preview; download it instead.",
					mFileName);
				PostTransferMessage("View", text, 1000);
				return;
			}
			OpenTransfer();
		}
			[[fallthrough]];
		case kTransferStep_Connect:
			if (!SendHeaderWhenConnected(0, kTransferType_File)) return;
			// The window is picked only once the header is sent, just before the first data is
			// read.
			MakeViewWindow();
			[[fallthrough]];
		default:
			ReceiveData();
	}
}

void CMyViewFileTask::MakeViewWindow()
{
	// Where the last search for a free window stopped.
	static u32 sNextIndex = 0;
	CPtrList<CMyViewTextImageWin> &list = gApp->mViewWinList;
	CMyViewTextImageWin *win = nullptr;
	// Asking for a window of its own restarts the search index and skips the search.
	if (mNewWindow) sNextIndex = 0;
	else {
		if (sNextIndex >= list.GetItemCount()) sNextIndex = 0;
		while (!win && sNextIndex < list.GetItemCount()) {
			// The index is advanced before use. Starting from 0 with three windows, it looks at
			// items 1, 2 and 3 and stops at the first whose task has ended. It stays where it
			// stopped for the next preview.
			CMyViewTextImageWin *candidate = list.GetItem(++sNextIndex);
			if (candidate->IsEndViewFileTask()) win = candidate;
		}
	}
	bool made = !win;
	if (made) {
		win = new CMyViewTextImageWin;
		// A window made here counts as new, so it places and shows itself.
		mNewWindow = true;
	}
	try {
		win->SetViewTextImageWin(this, mPath, mPathSize, mName, mFileType, mTotalSize, mNewWindow);
		if (mFileType == kViewType_Text) win->SetTextColor(gApp->mOptions.ColorViewText);
	} catch (...) {
		// The task link is cleared first, so deleting a window made here does not delete this task
		// too.
		win->EndViewFileTask();
		if (made) delete win;
		throw;
	}
	mViewWin = win;
}

// What is buffered is read before the link is judged; bytes past the announced size are not the file's.
void CMyViewFileTask::ReceiveData()
{
	const u32 kChunk = 64 * 1024;
	StPtr chunk(UMemory::New(kChunk));
	while (mDownloadedSize < mTotalSize) {
		// Reads at most one 64 KiB chunk and never past the announced size: with 100000 announced
		// and 65536 read, owed is 34464.
		u32 owed = mTotalSize - mDownloadedSize < kChunk ? mTotalSize - mDownloadedSize : kChunk;
		u32 n = UTransport::Receive(mTpt, chunk, owed);
		// Nothing more is buffered for now, so the rest waits for the next call.
		if (!n) break;
		if (mViewWin) {
			if (mFileType == kViewType_Text) mViewWin->InsertText(chunk, n);
			else mViewWin->InsertImage(chunk, n);
		}
		mDownloadedSize += n;
		gApp->mTotalBytesDownloaded += n;
	}
	if (mDownloadedSize >= mTotalSize) {
		ShowProgress(mDownloadedSize, mTotalSize, true);
		EndTransport();
		Finish();
		return;
	}
	if (!IsLinkUp()) FailLostLink();
	ShowProgress(mDownloadedSize, mTotalSize, true);
}

u32 CMyViewFileTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	if (!mName[0]) return FormatShortDesc(outText, inMaxSize, "Viewing file...", nullptr);
	return FormatShortDesc(outText, inMaxSize, "Viewing file: %#s...", mName);
}
