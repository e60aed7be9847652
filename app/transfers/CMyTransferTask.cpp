/*
 * Implements the shared transfer task. It moves from the client's queue through the request and
 * connect steps to the data step, and owns the transfer connection. Progress rows are drawn at
 * most once per kProgressMillisecs, and only when the figures shown change. GetTransferRate turns
 * bytes done and elapsed seconds into a rate and a time left. PostTransferMessage defers a message
 * box to the event loop through a posted message.
 */
#include "CMyTransferTask.h"
#include "Corvane.h"
#include "UApplication.h"
#include "UDateTime.h"
#include "UError.h"
#include "UText.h"
#include "UTransport.h"

SMyTransferRate GetTransferRate(u32 inDone, u32 inTotal, u32 inElapsedSecs)
{
	SMyTransferRate r = {0, 0, false};
	// Example: 10,240 of 102,400 bytes after 4 s gives 2,560 bytes/s and (102,400 - 10,240) /
	// 2,560 = 36 s left.
	if (!inElapsedSecs || inDone <= 1024) return r;
	r.known = true;
	r.bytesPerSec = inDone / inElapsedSecs;
	// Past the total nothing is left; at a rate that rounds to 0 nothing can be told.
	r.secsLeft = r.bytesPerSec && inDone < inTotal ? (inTotal - inDone) / r.bytesPerSec : 0;
	return r;
}

namespace {

const u32 msg_TransferMessage = 1;	// this module's own, under its own handler

struct SMyTransferMessage {
	s32 iconID;
	u8 title[32];
	u8 text[256];
};

void TransferMessageProc(void *inContext, void *, u32, const void *inData, u32 inDataSize)
{
	// A message is shown only when it was posted for the current application and has exactly the
	// record's size.
	if (!gApp || inContext != gApp || inDataSize != sizeof(SMyTransferMessage)) return;
	const SMyTransferMessage *m = static_cast<const SMyTransferMessage *>(inData);
	gApp->DisplayStandardMessage(m->title, m->text, m->iconID, 0);
}

}

void PostTransferMessage(const char *inTitle, const u8 *inText, s32 inIconID)
{
	SMyTransferMessage m;
	m.iconID = inIconID;
	// Format's returned length becomes the title's length byte, so the title is cut to 31
	// characters.
	m.title[0] = (u8)UText::Format(m.title + 1, 31, "%s", inTitle);
	_CopyPString(m.text, inText, 255);
	UApplication::PostMessage(msg_TransferMessage, &m, sizeof(m), 0, TransferMessageProc, gApp, nullptr);
}

CMyTransferTask::CMyTransferTask(bool inQueued)
	: CMyTransactTask(PSTR("\x00")), mTpt(nullptr), mStartSecs(0), mTotalSize(0), mDisplayedSize(0),
	  mDisplayedBPS(0), mDisplayedETR(0), mRefNum(0), mWasQueued(inQueued), mShownMillisecs(0)
{
	mStage = inQueued ? kTransferStep_Queued : kTransferStep_Request;
}

CMyTransferTask::~CMyTransferTask()
{
	UTransport::Dispose(mTpt);
}

bool CMyTransferTask::QueueUnder()
{
	return !mIsFinished;
}

void CMyTransferTask::Start()
{
	// Only a task that is queued and unfinished moves on; the scheduler is then asked to run it.
	if (mStage != kTransferStep_Queued || mIsFinished) return;
	mStage = kTransferStep_Request;
	gApp->ScheduleTaskProcess();
}

bool CMyTransferTask::WaitInQueue()
{
	if (mStage != kTransferStep_Queued) return true;
	// The task stays queued until the application reports it as the first queued task.
	if (!gApp->IsFirstQueuedTask(this)) return false;
	mStage = kTransferStep_Request;
	return true;
}

void CMyTransferTask::ShowStartedRow()
{
	if (!mWasQueued) return;
	u8 row[256];
	FormatRow(row, nullptr);
	SetProgress(0, 10, row);
}

void CMyTransferTask::OpenTransfer()
{
	mTpt = gApp->StartTransferTransportConnect();
	mStage = kTransferStep_Connect;
}

bool CMyTransferTask::SendHeaderWhenConnected(u32 inDataSize, u16 inType, const void *inExtra, u32 inExtraSize)
{
	// Until the connect status reads 3, nothing is sent and false comes back, so the step is tried
	// again on a later call. The start time is taken after the header, so the rate covers the data
	// only.
	if (UTransport::GetConnectStatus(mTpt) != 3) return false;
	SMyTransferHeader header = {mRefNum, inDataSize, inType};
	SendTransferHeader(mTpt, header, inExtra, inExtraSize);
	mStartSecs = UDateTime::GetSeconds();
	mStage = kTransferStep_Data;
	return true;
}

void CMyTransferTask::FailLostLink()
{
	gApp->PostAppMessage(msg_TransferLost);
	__Fail(errorType_Transport, 102, __FILE__, __LINE__, false, true);
}

bool CMyTransferTask::IsLinkUp() const
{
	return mTpt && UTransport::IsConnected(mTpt);
}

void CMyTransferTask::EndTransport()
{
	if (!mTpt) return;
	UTransport::Disconnect(mTpt);
	UTransport::Dispose(mTpt);
	mTpt = nullptr;
}

void CMyTransferTask::ShowProgress(u32 inDone, u32 inTotal, bool inShowZero)
{
	// A row redrawn for every piece that arrives costs more than the transfer itself: ten times a second at most,
	// and always at the end.
	u32 now = UDateTime::GetMilliseconds();
	// A row inside the interval is skipped only while the transfer is unfinished, so the final
	// figures always show. A stored 0 means never shown, which is why a clock reading of 0 is kept
	// as 1.
	if (inDone < inTotal && mShownMillisecs && now - mShownMillisecs < kProgressMillisecs) return;
	mShownMillisecs = now ? now : 1;
	SMyTransferRate rate = GetTransferRate(inDone, inTotal, UDateTime::GetSeconds() - mStartSecs);
	if (!rate.known) {
		if (inDone || inShowZero) SetProgress(inDone, inTotal);
		return;
	}
	// If the figures are the same as those already shown, the row is not rebuilt.
	if (inDone == mDisplayedSize && rate.bytesPerSec == mDisplayedBPS && rate.secsLeft == mDisplayedETR) return;
	u8 stats[256], row[256];
	gApp->GetTransferStatText(inDone, inTotal, rate.bytesPerSec, rate.secsLeft, stats);
	FormatRow(row, stats);
	SetProgress(inDone, inTotal, row);
	mDisplayedSize = inDone;
	mDisplayedBPS = rate.bytesPerSec;
	mDisplayedETR = rate.secsLeft;
}

void CMyTransferTask::ShowWaitingText(const u8 *inName, u32 inPosition, u32 &ioWaitingCount)
{
	// ioWaitingCount keeps the highest position seen, so the bar fills as the task moves up: first
	// at 5, then at 2, it shows 3 of 5.
	if (inPosition > ioWaitingCount) ioWaitingCount = inPosition;
	u8 row[256];
	row[0] = (u8)UText::Format(row + 1, 255,
		"All downloads slots are full. \xD2%#s\xD3 is number %lu in the server queue. Please wait...", inName,
		(unsigned long)inPosition);
	SetProgress(ioWaitingCount - inPosition, ioWaitingCount, row);
}

void CMyTransferTask::PlayDoneSound()
{
	if (gApp->mOptions.SoundPrefs.fileTransfer) gApp->PlaySound(135);
}

void CMyTransferTask::FinishTransfer()
{
	// The transport is closed before Finish, so a finished task no longer holds the connection.
	EndTransport();
	Finish();
	PlayDoneSound();
}
