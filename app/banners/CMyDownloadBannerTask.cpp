/*
 * Runs the banner download as a transfer task. The constructor sends the request, and Process
 * first takes the reply carrying the banner's reference and size. Once the transfer link is up and
 * its header sent, Process collects the image in a CMyBannerAssembler and hands the whole image to
 * the application. mStage selects the step, and each Process call does what the transport allows,
 * then returns. A zero size ends the task with nothing, a size past the assembler's cap fails
 * before any connection is made, and a link that drops before the image is whole clears the
 * agreement image.
 */
#include "CMyDownloadBannerTask.h"
#include "Corvane.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UTransport.h"

namespace {

const u8 kRowText[] = "\x18" "Loading Server Banner...";

}

CMyDownloadBannerTask::CMyDownloadBannerTask(u32 inType, const u8 *inLink)
	: CMyTransferTask(false), mDownloadedSize(0), mImageType(inType)
{
	_CopyPString(mLink, inLink, 255);
	SetProgress(0, 1, kRowText);
	SendRequest(tran_DownloadBanner);
	mStage = kTransferStep_Reply;
}

CMyDownloadBannerTask::~CMyDownloadBannerTask()
{
	EndTransport();
}

bool CMyDownloadBannerTask::QueueUnder()
{
	return CMyTask::QueueUnder();
}

void CMyDownloadBannerTask::End()
{
	EndTransport();
	if (!mIsFinished) Finish();
}

void CMyDownloadBannerTask::FormatRow(u8 *outText, const u8 *)
{
	_CopyPString(outText, kRowText, 255);
}

void CMyDownloadBannerTask::Process()
{
	if (mIsFinished) return;
	switch (mStage) {
		case kTransferStep_Reply:
			if (!TakeReply()) return;
			TakeBannerReply();
			return;
		case kTransferStep_Connect:
			if (!SendHeaderWhenConnected(0, kTransferType_Banner)) return;
			mImage.Start(mTotalSize);
			// Start sizes the assembler before the first ReceiveImage, and falling through takes
			// any bytes already waiting in this same call.
			[[fallthrough]];
		default:
			ReceiveImage();
	}
}

// The size is judged before anything is allocated or connected: past the cap the task ends silently.
void CMyDownloadBannerTask::TakeBannerReply()
{
	mRefNum = (u32)UFieldData::GetInteger(mFieldData, 107);
	mTotalSize = (u32)UFieldData::GetInteger(mFieldData, 108);
	if (!mTotalSize) {
		Finish();
		return;
	}
	if (!CMyBannerAssembler::Fits(mTotalSize)) __Fail(errorType_Memory, 101, __FILE__, __LINE__, false, true);
	OpenTransfer();
}

// What the transport holds is taken before the link is judged: a server that sends the image and closes at once
// has still sent it whole.
void CMyDownloadBannerTask::ReceiveImage()
{
	u8 chunk[16 * 1024];
	while (mImage.GetOwed()) {
		// Each read asks for no more than is owed and at most 16 KB, so bytes past the image stay
		// in the transport.
		u32 n = UTransport::Receive(mTpt, chunk, mImage.GetOwed() < sizeof(chunk) ? mImage.GetOwed() : sizeof(chunk));
		if (!n) break;
		mImage.Add(chunk, n);
		gApp->mTotalBytesDownloaded += n;
	}
	mDownloadedSize = mImage.mReceived;
	SetProgress(mDownloadedSize, mTotalSize);
	if (mImage.IsComplete()) {
		EndTransport();
		StHdl image(mImage.Release());
		{
			StHandleLocker lock(image);
			gApp->SetAgreementImage(lock.Data(), mTotalSize, mImageType, mLink, nullptr, 0);
		}
		Finish();
		gApp->PostAppMessage(msg_ShowServerBanner);
		return;
	}
	// Incomplete with the link still up: the rest comes in a later Process call.
	if (IsLinkUp()) return;
	EndTransport();
	gApp->ClearAgreementImage();
	Finish();
}
