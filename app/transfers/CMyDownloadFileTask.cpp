/*
 * Runs a file download as a staged task: queue wait, request, reply, connection header, then
 * receiving. CMyDownloadTask holds what file and folder downloads share: the server path and
 * names, fields 201 and 202 for the request, and reply fields 107, 108 and 116.
 * CMyDownloadFileTask prepares the local partial file in its constructor, either reading its
 * resume record or giving it the suffixed name. Process then advances mStage on each call.
 * Received bytes pass through mWatch before they are unflattened, and Complete gives the file back
 * its local name once the DATA fork is whole.
 */
#include "CMyDownloadFileTask.h"
#include "Corvane.h"
#include "CorvanePartialFile.h"
#include "SMyFileItem.h"
#include "UDragAndDrop.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransport.h"

CMyDownloadTask::CMyDownloadTask(const void *inPath, u32 inPathSize, const u8 *inItemName, const u8 *inLocalName,
	bool inResume, bool inQueued)
	: CMyTransferTask(inQueued), mDownloadedSize(0), mPath(nullptr), mPathSize(0), mWaitingCount(0),
	  mResumed(inResume)
{
	// A null or empty path leaves mPath null, and AddPathFields then sends no field 202.
	if (inPath && inPathSize) {
		mPath = UMemory::New(inPath, inPathSize);
		mPathSize = inPathSize;
	}
	_CopyPString(mFileFldrName, inItemName, 255);
	_CopyPString(mValidatedName, inLocalName, 255);
}

CMyDownloadTask::~CMyDownloadTask()
{
	UMemory::Dispose(mPath);
}

void CMyDownloadTask::ShowInitialRow(const char *inFormat, const char *inQueuedFormat)
{
	u8 row[256];
	// The first byte gets the formatted length, making row a Pascal string for SetProgress.
	row[0] = (u8)UText::Format(row + 1, 255, mWasQueued ? inQueuedFormat : inFormat, mFileFldrName);
	SetProgress(0, 1, row);
}

void CMyDownloadTask::AddPathFields()
{
	UFieldData::AddPString(mFieldData, 201, mFileFldrName);
	if (mPath) UFieldData::AddField(mFieldData, 202, mPath, mPathSize);
}

void CMyDownloadTask::TakeTransferReply()
{
	mRefNum = (u32)UFieldData::GetInteger(mFieldData, 107);
	mTotalSize = (u32)UFieldData::GetInteger(mFieldData, 108);
	// Field 116 is read only when present. A position of 0 shows no waiting text.
	u32 position = UFieldData::GetFieldSize(mFieldData, 116) ? (u32)UFieldData::GetInteger(mFieldData, 116) : 0;
	if (position) ShowWaitingText(mFileFldrName, position, mWaitingCount);
	OpenTransfer();
}

bool CMyDownloadTask::ShowWaitingCount(u32 inRefNum, u32 inPosition)
{
	// Notices carrying another reference are left for other tasks to claim.
	if (inRefNum != mRefNum) return false;
	ShowWaitingText(mFileFldrName, inPosition, mWaitingCount);
	return true;
}

void CMyDownloadTask::EndDoneFlag(bool *&ioFlag)
{
	// The wait may be over already (it ends on quit): only a wait that still runs is told.
	_DDEndPromise(ioFlag);
	ioFlag = nullptr;
}

CMyDownloadFileTask::CMyDownloadFileTask(const void *inPath, u32 inPathSize, const u8 *inItemName,
	const u8 *inLocalName, TFileSysRef inTarget, bool inResume, bool inQueued, bool inCreate, bool *inDoneFlag)
	: CMyDownloadTask(inPath, inPathSize, inItemName, inLocalName, inResume, inQueued), mFile(nullptr),
	  mResumeData(nullptr), mDownloadEnd(nullptr), mChunk(nullptr)
{
	ShowInitialRow("Downloading \xD2%#s\xD3", "Downloading \xD2%#s\xD3 (queued)");
	bool made = false;
	try {
		Require(inTarget);
		AddPathFields();
		mFile = UFileSys::Clone(inTarget);
		if (inResume) {
			mResumeData = UFileSys::ResumeUnflatten(mFile);
		} else {
			// The partial suffix is added before any file is touched, so a name that cannot take
			// it fails with nothing to clean up.
			if (!AddPartialSuffix(mValidatedName)) __Fail(errorType_FileSys, 119);
			if (inCreate) {
				UFileSys::SetRefName(mFile, mValidatedName);
				UFileSys::CreateFile(mFile, kFileType_Partial, kFileCreator_Client);
			} else {
				UFileSys::SetName(mFile, mValidatedName);
			}
			// From here a file sits under the partial name, so a later failure closes and deletes
			// it, whether it was created or renamed.
			made = true;
			UFileSys::SetComment(mFile, gApp->mAddress.name + 1, gApp->mAddress.name[0], 0);
			UFileSys::StartUnflatten(mFile);
		}
	} catch (...) {
		// Cleanup errors are swallowed so the exception that caused the cleanup is the one
		// rethrown.
		UMemory::Dispose(mResumeData);
		mResumeData = nullptr;
		if (made) {
			try {
				UFileSys::Close(mFile);
				UFileSys::DeleteFile(mFile);
			} catch (const SError &) {
			}
		}
		UFileSys::Dispose(mFile);
		mFile = nullptr;
		throw;
	}
	// The done flag is taken only once the constructor has succeeded; a failed constructor never
	// ends it.
	mDownloadEnd = inDoneFlag;
	gApp->ScheduleTaskProcess();
}

CMyDownloadFileTask::~CMyDownloadFileTask()
{
	UMemory::Dispose(mChunk);
	UMemory::Dispose(mResumeData);
	EndTransport();
	if (mFile) {
		// What arrived stays as the ".cpf", unless nothing did.
		try {
			UFileSys::Close(mFile);
			// A partial that holds bytes is kept for a resume. An empty one is deleted unless the
			// task finished.
			if (!mIsFinished && UFileSys::Exists(mFile, nullptr) && UFileSys::GetSize(mFile) == 0)
				UFileSys::DeleteFile(mFile);
		} catch (const SError &) {
		}
		UFileSys::Dispose(mFile);
	}
	EndDoneFlag(mDownloadEnd);
}

void CMyDownloadFileTask::FormatRow(u8 *outText, const u8 *inStats)
{
	if (inStats) outText[0] = (u8)UText::Format(outText + 1, 255, "Downloading \xD2%#s\xD3 (%#s)", mFileFldrName, inStats);
	else outText[0] = (u8)UText::Format(outText + 1, 255, "Downloading \xD2%#s\xD3", mFileFldrName);
}

void CMyDownloadFileTask::Process()
{
	switch (mStage) {
		case kTransferStep_Queued:
			if (!WaitInQueue()) return;
			[[fallthrough]];
		case kTransferStep_Request:
			ShowStartedRow();
			// The resume record goes out once, as field 203, and is freed right after.
			if (mResumeData) {
				StHandleLocker lock(mResumeData);
				UFieldData::AddField(mFieldData, 203, lock.Data(), UMemory::GetSize(mResumeData));
			}
			UMemory::Dispose(mResumeData);
			mResumeData = nullptr;
			SendRequest(tran_DownloadFile);
			mStage = kTransferStep_Reply;
			return;
		case kTransferStep_Reply:
			if (!TakeReply()) return;
			TakeTransferReply();
			[[fallthrough]];
		case kTransferStep_Connect:
			// This returns false until the connection is up and the header sent; the next call
			// resumes at this stage.
			if (!SendHeaderWhenConnected(0, kTransferType_File)) return;
			[[fallthrough]];
		default:
			ReceiveData();
	}
}

// What is buffered is read before the link is judged: a server may send the last byte and close at once. Bytes
// go through one buffer the task keeps, as much as the socket has, but never past what the stream owes.
void CMyDownloadFileTask::ReceiveData()
{
	if (!mChunk) mChunk = UMemory::New(kReceiveChunk);
	// owed caps each read at what the stream still owes: with 10 bytes owed, at most 10 are asked
	// for, not kReceiveChunk. Only the bytes the watch accepts are unflattened and counted.
	while (!mWatch.IsComplete() && mDownloadedSize < mTotalSize) {
		u32 owed = mTotalSize - mDownloadedSize < kReceiveChunk ? mTotalSize - mDownloadedSize : kReceiveChunk;
		u32 n = UTransport::Receive(mTpt, mChunk, owed);
		if (!n) break;
		u32 take = mWatch.Take((const u8 *)(TPtr)mChunk, n);
		if (take) UFileSys::ProcessUnflatten(mFile, mChunk, take);
		mDownloadedSize += take;
		gApp->mTotalBytesDownloaded += take;
	}
	if (mWatch.IsComplete()) {
		Complete();
		return;
	}
	// A stream that ends before its DATA fork is short: the ".cpf" keeps what came, to be resumed.
	if (mDownloadedSize >= mTotalSize || !IsLinkUp()) FailLostLink();
	ShowProgress(mDownloadedSize, mTotalSize, false);
}

// A resumed ".cpf" already longer than the listed file gets an empty DATA fork: it is kept as it is, not
// taken for the whole file.
void CMyDownloadFileTask::CheckPartialAgainstListing()
{
	// Only a resumed download is checked. When the cached listing gives no size for the name, the
	// check is skipped.
	if (!mResumed) return;
	u32 listed;
	if (!FindListedFileSize(gApp->SearchCacheFileList(mPath, mPathSize), mFileFldrName, listed)) return;
	u64 have = UFileSys::GetSize64(mFile);
	if (have <= listed) return;
	EndTransport();
	u8 text[256];
	text[0] = (u8)UText::Format(text + 1, 255,
		"\xD2%#s\xD3 is longer than the server's file: it was kept as it is, and nothing was renamed.",
		mValidatedName);
	PostTransferMessage("Download", text, 1000);
	__Fail(errorType_FileSys, 119, __FILE__, __LINE__, false, true);
}

void CMyDownloadFileTask::Complete()
{
	ShowProgress(mDownloadedSize, mTotalSize, false);
	// The check runs before the rename, so a partial that is too long keeps its suffix.
	CheckPartialAgainstListing();
	UFileSys::StopUnflatten(mFile);
	// A name without the partial suffix is left as it is.
	if (RemovePartialSuffix(mValidatedName)) UFileSys::SetName(mFile, mValidatedName);
	UFileSys::Dispose(mFile);
	mFile = nullptr;
	FinishTransfer();
}

u32 CMyDownloadFileTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	// An empty server name gets the generic text with no name.
	if (!mFileFldrName[0]) return FormatShortDesc(outText, inMaxSize, "Downloading file...", nullptr);
	return FormatShortDesc(outText, inMaxSize, "Downloading file: %#s...", mFileFldrName);
}
