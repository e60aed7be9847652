/*
 * Uploads a local folder and everything in it over one transfer connection. The constructor builds
 * a CMyDLFldr walker on a clone of the folder. MakeRequest uses that walker to refuse trees too
 * big for 32 bits, take the folder itself off the walk and fill the request fields. After the
 * reply, a CMyFolderUpload writer is made on the same walker, and each later Process call hands
 * the transport to it. The writer's counts drive the progress row, and its result says whether the
 * link was lost or the upload is done.
 */
#include "CMyUploadFldrTask.h"
#include "CMyDLFldr.h"
#include "CMyFolderUpload.h"
#include "Corvane.h"
#include "UDateTime.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UText.h"
#include "UTransport.h"

namespace {

const u64 kMaxTotal = 0xFFFFFFFFull;

}

CMyUploadFldrTask::CMyUploadFldrTask(const void *inPath, u32 inPathSize, TFileSysRef inLocalFolder, bool inResume,
	bool inQueued)
	: CMyUploadTask(inLocalFolder, inQueued), mFldr(nullptr), mWriter(nullptr), mTotalItems(0), mFlattenedTotal(0)
{
	mSendSize = 102400;
	ShowInitialRow("Uploading folder \xD2%#s\xD3", "Uploading folder \xD2%#s\xD3 (queued)");
	Require(inLocalFolder);
	mFldr = new CMyDLFldr(UFileSys::Clone(inLocalFolder), nullptr);
	// A constructor that throws never runs the destructor, so the walker is freed here when
	// MakeRequest leaves through RefuseTooLarge.
	try {
		MakeRequest(inPath, inPathSize, inResume);
	} catch (...) {
		delete mFldr;
		mFldr = nullptr;
		throw;
	}
	gApp->ChangedCacheFileList(inPath, inPathSize);
	gApp->ScheduleTaskProcess();
}

void CMyUploadFldrTask::MakeRequest(const void *inPath, u32 inPathSize, bool inResume)
{
	u64 total = mFldr->GetTotalSize(), flattened = mFldr->GetFlattenedTotal();
	// A single file that is too large, or a total past 32 bits counted either as plain sizes or as
	// flattened streams, refuses the whole folder.
	if (mFldr->HasHugeFile() || total > kMaxTotal || flattened > kMaxTotal) RefuseTooLarge(true);
	mTotalSize = (u32)total;
	mFlattenedTotal = (u32)flattened;
	// The folder itself goes first, so that the transfer's walk starts with its entries.
	u8 scratch[CMyFolderUpload::kMaxItemPath];
	u8 *cursor = scratch + sizeof(scratch);
	s16 space = (s16)sizeof(scratch);
	u16 levels = 0;
	bool isFolder = false;
	mFldr->GetNextItem(cursor, space, levels, isFolder);
	// The folder taken off the walk above is not counted: if GetTotalItems gives 4, mTotalItems is
	// 3.
	mTotalItems = mFldr->GetTotalItems() - 1;
	AddPathFields(inPath, inPathSize);
	UFieldData::AddInteger(mFieldData, 108, (s32)mTotalSize);
	UFieldData::AddInteger(mFieldData, 220, (s32)mTotalItems);
	if (inResume) UFieldData::AddInteger(mFieldData, 204, 1);
}

CMyUploadFldrTask::~CMyUploadFldrTask()
{
	EndTransport();
	delete mWriter;
	delete mFldr;
}

void CMyUploadFldrTask::FormatRow(u8 *outText, const u8 *inStats)
{
	if (!inStats) {
		outText[0] = (u8)UText::Format(outText + 1, 255, "Uploading folder \xD2%#s\xD3", mFileFldrName);
		return;
	}
	u32 items = mWriter ? mWriter->mUploadedItems : 0;
	outText[0] = (u8)UText::Format(outText + 1, 255, "Uploading folder \xD2%#s\xD3 (%#s) [%lu of %lu]",
		mFileFldrName, inStats, (unsigned long)items, (unsigned long)mTotalItems);
}

void CMyUploadFldrTask::Process()
{
	switch (mStage) {
		case kTransferStep_Queued:
			if (!WaitInQueue()) return;
			[[fallthrough]];
		case kTransferStep_Request:
			ShowStartedRow();
			SendRequest(tran_UploadFolder);
			mStage = kTransferStep_Reply;
			return;
		case kTransferStep_Reply:
			if (!TakeReply()) return;
			// An empty folder ends right after the reply, without opening a connection or making a
			// writer.
			if (!mTotalItems) {
				Finish();
				return;
			}
			mRefNum = (u32)UFieldData::GetInteger(mFieldData, 107);
			// The writer is made on the same walker that MakeRequest has already moved past the
			// folder itself.
			mWriter = new CMyFolderUpload(mFldr, mTotalItems);
			OpenTransfer();
			[[fallthrough]];
		case kTransferStep_Connect:
			// A folder's header carries no size.
			if (!SendHeaderWhenConnected(0, kTransferType_Folder)) return;
			[[fallthrough]];
		default:
			SendItems();
	}
}

void CMyUploadFldrTask::SendItems()
{
	CMyFolderUpload::EResult result = mWriter->Process(mTpt, UDateTime::GetSeconds());
	gApp->mTotalBytesUploaded += mWriter->mSent;
	// Progress is capped at the flattened total: a writer done count of 5000 against a total of
	// 4800 shows 4800.
	mUploadedSize = mWriter->mDone > mFlattenedTotal ? mFlattenedTotal : (u32)mWriter->mDone;
	if (result == CMyFolderUpload::kLost) FailLostLink();
	if (result == CMyFolderUpload::kDone) {
		ShowFinishing();
		FinishTransfer();
		return;
	}
	if (mWriter->IsFinishing()) ShowFinishing();
	else ShowProgress(mUploadedSize, mFlattenedTotal, true);
}

// Items whose path is too long to send are passed over: the row says how many.
void CMyUploadFldrTask::ShowFinishing()
{
	u8 row[256];
	// Before the writer exists, nothing counts as skipped.
	u32 skipped = mWriter ? mWriter->mSkippedItems : 0;
	if (skipped)
		row[0] = (u8)UText::Format(row + 1, 255, "Uploading folder \xD2%#s\xD3 (finishing; %lu skipped: path too long)",
			mFileFldrName, (unsigned long)skipped);
	else row[0] = (u8)UText::Format(row + 1, 255, "Uploading folder \xD2%#s\xD3 (finishing)", mFileFldrName);
	// Ten of ten fills the bar whatever the byte totals are.
	SetProgress(10, 10, row);
}

u32 CMyUploadFldrTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	if (!mFileFldrName[0]) return FormatShortDesc(outText, inMaxSize, "Uploading folder...", nullptr);
	return FormatShortDesc(outText, inMaxSize, "Uploading folder: %#s...", mFileFldrName);
}
