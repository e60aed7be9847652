/*
 * Downloads a server folder into a local one. The constructor clones the target and creates it
 * when missing. Process steps through queue, request and reply, then the connection, and hands all
 * receiving to a CMyFolderDownload reader. Reply field 220 gives the item count; the reader is
 * built from it before the connection opens, and the header sent on connecting carries the first
 * action.
 */
#include "CMyDownloadFldrTask.h"
#include "Corvane.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UText.h"
#include "UTransport.h"

CMyDownloadFldrTask::CMyDownloadFldrTask(const void *inPath, u32 inPathSize, const u8 *inFolderName,
	TFileSysRef inLocalFolder, bool inResume, bool inQueued, bool, bool *inDoneFlag)
	: CMyDownloadTask(inPath, inPathSize, inFolderName, inFolderName, inResume, inQueued), mFldr(nullptr), mTotalItems(0),
	  mReader(nullptr), mDownloadEnd(nullptr)
{
	ShowInitialRow("Downloading Folder \xD2%#s\xD3", "Downloading Folder \xD2%#s\xD3 (queued)");
	bool made = false;
	try {
		Require(inLocalFolder);
		AddPathFields();
		mFldr = UFileSys::Clone(inLocalFolder);
		bool isFolder = false;
		// An existing folder is used as it is; an existing item that is not a folder fails the
		// task.
		if (!UFileSys::Exists(mFldr, &isFolder)) {
			UFileSys::CreateFolder(mFldr);
			made = true;
		} else if (!isFolder) {
			__Fail(errorType_FileSys, 125);
		}
	} catch (...) {
		// A folder made here is removed on failure only for a new download. A failed delete is
		// swallowed so the original exception goes on.
		if (made && !inResume) {
			try {
				UFileSys::DeleteFolder(mFldr);
			} catch (const SError &) {
			}
		}
		UFileSys::Dispose(mFldr);
		mFldr = nullptr;
		throw;
	}
	mDownloadEnd = inDoneFlag;
	gApp->ScheduleTaskProcess();
}

CMyDownloadFldrTask::~CMyDownloadFldrTask()
{
	EndTransport();
	delete mReader;
	UFileSys::Dispose(mFldr);
	EndDoneFlag(mDownloadEnd);
}

void CMyDownloadFldrTask::FormatRow(u8 *outText, const u8 *inStats)
{
	if (!inStats) {
		outText[0] = (u8)UText::Format(outText + 1, 255, "Downloading Folder \xD2%#s\xD3", mFileFldrName);
		return;
	}
	// Shows the item in progress, one past those done, capped at the total: with 5 items and 5
	// done it reads 5 of 5.
	u32 item = mReader ? mReader->mDoneItems + 1u : 1u;
	if (item > mTotalItems) item = mTotalItems;
	outText[0] = (u8)UText::Format(outText + 1, 255, "Downloading folder \xD2%#s\xD3 (%#s) [%lu of %lu]",
		mFileFldrName, inStats, (unsigned long)item, (unsigned long)mTotalItems);
}

void CMyDownloadFldrTask::Process()
{
	switch (mStage) {
		case kTransferStep_Queued:
			if (!WaitInQueue()) return;
			[[fallthrough]];
		case kTransferStep_Request:
			ShowStartedRow();
			SendRequest(tran_DownloadFolder);
			mStage = kTransferStep_Reply;
			return;
		case kTransferStep_Reply:
			if (!TakeReply()) return;
			mTotalItems = (u16)UFieldData::GetInteger(mFieldData, 220);
			// A folder with no items finishes without opening a connection or making a reader.
			if (!mTotalItems) {
				Finish();
				return;
			}
			mReader = new CMyFolderDownload(mFldr, mTotalItems);
			TakeTransferReply();
			[[fallthrough]];
		case kTransferStep_Connect: {
			u8 first[2];
			WriteBE16(first, CMyFolderDownload::kAction_Next);
			if (!SendHeaderWhenConnected(0, kTransferType_Folder, first, 2)) return;
		}
			[[fallthrough]];
		default:
			ReceiveItems();
	}
}

void CMyDownloadFldrTask::ReceiveItems()
{
	u32 received = mReader->mReceived;
	CMyFolderDownload::EResult result = mReader->Process(mTpt);
	// Only the bytes read in this call are added to the app total, taken as the growth of
	// mReceived.
	gApp->mTotalBytesDownloaded += mReader->mReceived - received;
	// Progress counts what resumed partials already held, through mResumed.
	mDownloadedSize = mReader->mReceived + mReader->mResumed;
	if (result == CMyFolderDownload::kAllDone) {
		ShowProgress(mDownloadedSize, mTotalSize, false);
		FinishTransfer();
		return;
	}
	// A stream that ended short, or a lost link, cannot go on.
	if (result == CMyFolderDownload::kShortStream || !IsLinkUp()) FailLostLink();
	ShowProgress(mDownloadedSize, mTotalSize, false);
}

u32 CMyDownloadFldrTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	if (!mFileFldrName[0]) return FormatShortDesc(outText, inMaxSize, "Downloading folder...", nullptr);
	return FormatShortDesc(outText, inMaxSize, "Downloading folder: %#s...", mFileFldrName);
}
