/*
 * Uploads one local file, and defines the base class that file and folder uploads share. The
 * constructor names the item and fills the request fields. A new upload starts flattening the file
 * and sends its flattened size; a resumed one learns its size later, from the resume record in the
 * server's reply. Process walks the stages from queue to request, reply and connect, and from then
 * on each call to SendData reads the next slice of the flattened stream into a transport buffer.
 * The pace is set by a window that grows when the queue drains and when calls come quickly.
 * mUploadedSize counts bytes handed to the transport, and the progress row subtracts what the
 * transport still holds unsent.
 */
#include "CMyUploadFileTask.h"
#include "Corvane.h"
#include "UDateTime.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransport.h"

namespace {

// Send window in bytes at the start of a file upload: more is read only while no more than this
// waits unsent in the transport, or the transport says it can take more.
const u32 kFirstWindow = 51200;
// Added to the window on each send that finds the transport queue empty.
const u32 kEmptyQueueStep = 20480;
const u32 kQuickStep = 51200;
// Ceiling for the window after both steps are added.
const u32 kMaxWindow = 2097152;
// Two sends closer than this many seconds also add kQuickStep. With a 71680-byte window, an empty
// queue and a previous send 3 s ago, the window becomes 71680 + 20480 + 51200 = 143360.
const u32 kQuickSecs = 10;
// The stream adds at most 56 + 74 + 63 bytes to the file; past this its size no longer fits 32 bits.
const u64 kMaxUploadSize = 0xFFFFFFFFull - 56 - 74 - 63;

}

CMyUploadTask::CMyUploadTask(TFileSysRef inLocal, bool inQueued)
	: CMyTransferTask(inQueued), mFile(nullptr), mUploadedSize(0), mSendSize(0), mSendSecs(0)
{
	// With no local ref the name stays empty, and GetShortDesc then falls back to its generic
	// text.
	mFileFldrName[0] = 0;
	if (inLocal) UFileSys::GetName(inLocal, mFileFldrName, nullptr);
}

CMyUploadTask::~CMyUploadTask()
{
	EndTransport();
	UFileSys::Dispose(mFile);
}

void CMyUploadTask::ShowInitialRow(const char *inFormat, const char *inQueuedFormat)
{
	u8 row[256];
	// The row is length-prefixed: the formatted text starts at row + 1, is at most 255 bytes, and
	// its length goes in row[0].
	row[0] = (u8)UText::Format(row + 1, 255, mWasQueued ? inQueuedFormat : inFormat, mFileFldrName);
	SetProgress(0, 1, row);
}

void CMyUploadTask::AddPathFields(const void *inPath, u32 inPathSize)
{
	UFieldData::AddPString(mFieldData, 201, mFileFldrName);
	if (inPath && inPathSize) UFieldData::AddField(mFieldData, 202, inPath, inPathSize);
}

void CMyUploadTask::RefuseTooLarge(bool inIsFolder)
{
	u8 text[256];
	text[0] = (u8)UText::Format(text + 1, 255, inIsFolder
		? "\xD2%#s\xD3 cannot be uploaded: its files come to 4 GB or more, too large for the server."
		: "\xD2%#s\xD3 cannot be uploaded: files of 4 GB and more are too large for the server.", mFileFldrName);
	PostTransferMessage("Upload", text, 1000);
	// RefuseTooLarge is declared [[noreturn]], so the box is posted first and the caller's work
	// ends at this failure.
	__Fail(errorType_FileSys, 113, __FILE__, __LINE__, false, true);
}

CMyUploadFileTask::CMyUploadFileTask(const void *inPath, u32 inPathSize, TFileSysRef inLocalFile, bool inResume,
	bool inQueued)
	: CMyUploadTask(inLocalFile, inQueued), mDisplayedFinish(false)
{
	mSendSize = kFirstWindow;
	ShowInitialRow("Uploading \xD2%#s\xD3", "Uploading \xD2%#s\xD3 (queued)");
	Require(inLocalFile);
	AddPathFields(inPath, inPathSize);
	mFile = UFileSys::Clone(inLocalFile);
	// Checked on the clone before any flattening starts, so a refused file never begins a stream.
	if (UFileSys::GetSize64(mFile) > kMaxUploadSize) RefuseTooLarge(false);
	// A resume sends only the flag, since the size depends on where the server's resume record
	// restarts the stream. A new upload starts flattening here and announces the flattened size,
	// which kMaxUploadSize keeps within the s32 field.
	if (inResume) {
		UFieldData::AddInteger(mFieldData, 204, 1);
	} else {
		UFileSys::StartFlatten(mFile);
		mTotalSize = UFileSys::GetFlattenSize(mFile);
		UFieldData::AddInteger(mFieldData, 108, (s32)mTotalSize);
	}
	gApp->ChangedCacheFileList(inPath, inPathSize);
	gApp->ScheduleTaskProcess();
}

void CMyUploadFileTask::FormatRow(u8 *outText, const u8 *inStats)
{
	if (inStats) outText[0] = (u8)UText::Format(outText + 1, 255, "Uploading \xD2%#s\xD3 (%#s)", mFileFldrName, inStats);
	else outText[0] = (u8)UText::Format(outText + 1, 255, "Uploading \xD2%#s\xD3", mFileFldrName);
}

void CMyUploadFileTask::Process()
{
	// Each call runs from the current stage as far as it can. A stage still waiting returns and is
	// retried on the next call, and the fallthroughs let one call go from queue to request, or
	// from reply through connect into sending.
	switch (mStage) {
		case kTransferStep_Queued:
			if (!WaitInQueue()) return;
			[[fallthrough]];
		case kTransferStep_Request:
			ShowStartedRow();
			SendRequest(tran_UploadFile);
			mStage = kTransferStep_Reply;
			return;
		case kTransferStep_Reply:
			if (!TakeReply()) return;
			// Only a resumed upload is not flattening yet. Its stream starts from the record in
			// field 203, and an empty record fails the task.
			if (!UFileSys::IsFlattening(mFile)) {
				u8 record[kMaxResumeRecordRead];
				u32 size = UFieldData::GetField(mFieldData, 203, record, sizeof(record));
				if (!size) __Fail(errorType_General, 7);
				UFileSys::ResumeFlatten(mFile, record, size);
				mTotalSize = UFileSys::GetFlattenSize(mFile);
			}
			mRefNum = (u32)UFieldData::GetInteger(mFieldData, 107);
			OpenTransfer();
			[[fallthrough]];
		case kTransferStep_Connect:
			if (!SendHeaderWhenConnected(mTotalSize, kTransferType_File)) return;
			[[fallthrough]];
		default:
			SendData();
	}
}

void CMyUploadFileTask::SendData()
{
	if (!IsLinkUp()) {
		// Bytes still queued when the server closes never reached it: only a close after all went out succeeds.
		if (mUploadedSize >= mTotalSize && !UTransport::GetUnsentSize(mTpt)) {
			UFileSys::Dispose(mFile);
			mFile = nullptr;
			FinishTransfer();
			return;
		}
		FailLostLink();
	}
	if (mFile && mUploadedSize < mTotalSize) {
		u32 unsent = UTransport::GetUnsentSize(mTpt);
		// Reads more only when the unsent bytes fit within the window or the transport reports it
		// is ready.
		if (unsent <= mSendSize || UTransport::IsReadyToSend(mTpt)) {
			u32 now = UDateTime::GetSeconds();
			if (!unsent) mSendSize += kEmptyQueueStep;
			if (mSendSecs && now - mSendSecs < kQuickSecs) mSendSize += kQuickStep;
			mSendSecs = now;
			if (mSendSize > kMaxWindow) mSendSize = kMaxWindow;
			// The slice is the window, or the rest of the stream when less is left: with 30000
			// bytes left and a 71680-byte window, n is 30000.
			u32 n = mTotalSize - mUploadedSize < mSendSize ? mTotalSize - mUploadedSize : mSendSize;
			void *buffer = UTransport::NewBuffer(n);
			try {
				// A short read fails the task, and the buffer is freed here because it never
				// reached the transport.
				if (UFileSys::ProcessFlatten(mFile, buffer, n) != n) __Fail(errorType_FileSys, 103);
			} catch (...) {
				UTransport::DisposeBuffer(buffer);
				throw;
			}
			UTransport::SendBuffer(mTpt, buffer);
			mUploadedSize += n;
			gApp->mTotalBytesUploaded += n;
		}
		UTransport::NotifyReadyToSend(mTpt);
	}
	// Once every byte is handed over the file is let go. A null mFile marks that state, and the
	// progress row then uses SetProgress instead of ShowProgress.
	if (mFile && mUploadedSize >= mTotalSize) {
		UFileSys::Dispose(mFile);
		mFile = nullptr;
	}
	ShowUploadProgress();
}

void CMyUploadFileTask::ShowUploadProgress()
{
	u32 unsent = UTransport::GetUnsentSize(mTpt);
	// Bytes counted as done are those handed over less those still queued, never below zero.
	u32 done = mUploadedSize > unsent ? mUploadedSize - unsent : 0;
	// The finishing row is set only once, and later calls leave it alone while the last bytes
	// drain.
	if (done >= mTotalSize) {
		if (mDisplayedFinish) return;
		mDisplayedFinish = true;
		u8 row[256];
		row[0] = (u8)UText::Format(row + 1, 255, "Uploading \xD2%#s\xD3 (finishing)", mFileFldrName);
		SetProgress(10, 10, row);
		return;
	}
	if (mFile) ShowProgress(done, mTotalSize, true);
	else SetProgress(done, mTotalSize);
}

u32 CMyUploadFileTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	if (!mFileFldrName[0]) return FormatShortDesc(outText, inMaxSize, "Uploading file...", nullptr);
	return FormatShortDesc(outText, inMaxSize, "Uploading file: %#s...", mFileFldrName);
}
