/*
 * Fetches banner pages over HTTP as entries of the application's task list, each driven by
 * repeated Process calls. The time task asks for one page and, when a text reply arrives, passes
 * it to the application for its timing values, then restarts the banner timer. The banner task
 * walks a stage number: the page, then a request for the image its tag names (carrying the cached
 * copy's validator), then the reply, following redirects. It passes the image to the application
 * and posts its message whenever it finishes. Both end early when the finish timer fires or a
 * connection drops after being up. Each task is counted in gApp->mBannerTasks from construction to
 * destruction, and the toolbar's buttons follow that count.
 */
#include "CMyGetBannerTask.h"
#include "Corvane.h"
#include "CorvaneToolbarWin.h"
#include "UError.h"
#include "UHttpTransact.h"
#include "UMemory.h"
#include "UTimer.h"

namespace {

const u32 kTypeText = 0x54455854, kTypeJPEG = 0x4A504547, kTypeGIF = 0x47494666, kTypeBMP = 0x424D5020;
u32 gFetchTimeout = kBannerFetchTimeout;

enum : u16 { kStagePage = 1, kStageImageRequest = 2, kStageImageResponse = 3, kStageDone = 4 };

// Refreshes the toolbar's access with the fetch count; skipped while the application or its
// toolbar window is absent.
void UpdateButtons()
{
	if (gApp && gApp->mToolsWin) gApp->mToolsWin->SetAccess(gApp->mMyAccess, gApp->mBannerTasks);
}

bool IsImageType(u32 inType) { return inType == kTypeJPEG || inType == kTypeGIF || inType == kTypeBMP; }

}

u32 _GetBannerFetchTimeout() { return gFetchTimeout; }
// A zero is stored as 1, so the finish timer always gets a nonzero delay:
// _SetBannerFetchTimeout(0) makes every later fetch time out after 1 ms.
void _SetBannerFetchTimeout(u32 inMillisecs) { gFetchTimeout = inMillisecs ? inMillisecs : 1; }

CMyGetBannerTimeTask::CMyGetBannerTimeTask(const u8 *inDesc, const u8 *inAddress, u32 inMsg)
	: CMyTask(inDesc), mHttpTransact(nullptr), mMsg(0), mFinishTimer(nullptr), mTimedOut(false), mStarted(false)
{
	mAddress[0] = 0;
	mHttpTransact = UHttpTransact::New();
	// Counted before any early finish, so the destructor's decrement pairs with it even for a
	// fetch that never started.
	gApp->mBannerTasks++;
	UpdateButtons();
	if (!inAddress || !inAddress[0]) {
		// Finish is called directly, not FinishBannerTask, so a fetch that cannot start posts no
		// message; mMsg is still 0 here anyway.
		Finish();
		return;
	}
	_CopyPString(mAddress, inAddress, 255);
	mMsg = inMsg;
	// Login fetches send the server's address name as referer, others their own page address.
	const u8 *referer = IsLoginTask() ? gApp->mAddress.name : mAddress;
	gApp->SetupHttpTransaction(mHttpTransact, referer);
	if (!UHttpTransact::StartConnect(mHttpTransact, mAddress, 2, true, kConnectTimeout)) {
		Finish();
		return;
	}
	mStarted = true;
	mFinishTimer = UTimer::StartNew(FinishTimerProc, this, gFetchTimeout, 0);
}

CMyGetBannerTimeTask::~CMyGetBannerTimeTask()
{
	UTimer::Dispose(mFinishTimer);
	// Guarded so the count cannot wrap below zero.
	if (gApp->mBannerTasks) gApp->mBannerTasks--;
	UpdateButtons();
	UHttpTransact::Dispose(mHttpTransact);
}

bool CMyGetBannerTimeTask::LinkLost()
{
	if (UHttpTransact::IsConnected(mHttpTransact)) mSawConnection = true;
	else if (mSawConnection) return true;
	return false;
}

bool CMyGetBannerTimeTask::IsLoginTask() const { return mMsg == msg_ShowAgreement || mMsg == msg_ShowServerBanner; }

// The timer only marks the fetch: it ends in the next pass of the task list, where an error takes the usual way.
void CMyGetBannerTimeTask::FinishTimerProc(void *inContext, void *, u32, const void *, u32)
{
	CMyGetBannerTimeTask *task = static_cast<CMyGetBannerTimeTask *>(inContext);
	task->mTimedOut = true;
	gApp->ScheduleTaskProcess();
}

void CMyGetBannerTimeTask::Process()
{
	if (mIsFinished) return;
	// A reply that completes is taken even if the timer fired meanwhile; the timeout only ends a
	// fetch still waiting.
	if (!UHttpTransact::IsComplete(mHttpTransact)) {
		if (mTimedOut || LinkLost()) FinishBannerTask();
		return;
	}
	u32 size = 0, type = 0;
	const void *body = UHttpTransact::ReceiveHttpData(mHttpTransact, size, type);
	if (body && type == kTypeText) gApp->TakeBannerTimes(body, size);
	FinishBannerTask();
	// Restarted with mServTime as TakeBannerTimes may just have set it.
	if (gApp->mBannerTimer) UTimer::Start(gApp->mBannerTimer, gApp->mServTime, 1);
}

void CMyGetBannerTimeTask::FinishBannerTask()
{
	if (mIsFinished) return;
	Finish();
}

CMyGetBannerTask::CMyGetBannerTask(const u8 *inDesc, const u8 *inAddress, u32 inMsg)
	: CMyGetBannerTimeTask(inDesc, inAddress, inMsg), mLocations(0), mCacheSize(0)
{
	UMemory::Clear(&mTag, sizeof(mTag));
	mCacheInfo[0] = 0;
	// Skipped when the base constructor already finished the task.
	if (!mIsFinished) SetProgress(1, 5);
}

void CMyGetBannerTask::Process()
{
	if (mIsFinished) return;
	switch (mStage) {
		case kStagePage: ProcessPage(); break;
		case kStageImageRequest: StartImage(); break;
		case kStageImageResponse: ProcessImage(); break;
		default: FinishBannerTask(); break;
	}
}

void CMyGetBannerTask::ProcessPage()
{
	if (!UHttpTransact::IsComplete(mHttpTransact)) {
		if (mTimedOut || LinkLost()) FinishBannerTask();
		return;
	}
	u32 size = 0, type = 0;
	const void *body = UHttpTransact::ReceiveHttpData(mHttpTransact, size, type);
	if (!body) {
		FinishBannerTask();
		return;
	}
	// Done is the default: only a found image tag moves on to the image request.
	mStage = kStageDone;
	if (type == kTypeText) {
		if (!IsLoginTask()) {
			gApp->TakeBannerTimes(body, size);
			u8 next[256];
			// A meta refresh names the next page to ask for; without one, a setup with no
			// community ID falls back to the default page for the current count.
			if (CMyBannerPage::SearchMetaTag(body, size, mAddress, next)) _CopyPString(gApp->mBannerURL, next, 255);
			else if (!gApp->mCommunityBannerID)
				_CopyPString(gApp->mBannerURL, _GetBannerPageAddress(gApp->mDefaultBannerCount), 255);
		}
		if (CMyBannerPage::SearchImageTag(body, size, mAddress, mTag)) {
			// A cached copy of the image is loaded as the banner now, and its validator is kept in
			// mCacheInfo for the conditional request.
			gApp->SearchTempBanner(mTag.src, mTag.href, mTag.comment, mTag.resolveLevel, mCacheInfo, mCacheSize);
			mStage = kStageImageRequest;
		}
		// Pages a server names never start the update, whatever their address.
		if (!IsLoginTask() && CMyBannerPage::HasUpdateMarker(body, size)) gApp->RequestUpdateVersion(mAddress);
	}
	SetProgress(2, 5);
	if (mStage == kStageDone) FinishBannerTask();
	else gApp->ScheduleTaskProcess();
}

void CMyGetBannerTask::StartImage()
{
	UHttpTransact::SetLastModified(mHttpTransact, mCacheInfo, mCacheSize);
	// Reset so the page connection having been up does not make the new, still-connecting request
	// look lost.
	mSawConnection = false;
	mStage = UHttpTransact::StartConnect(mHttpTransact, mTag.src, 2, true, kConnectTimeout) ? kStageImageResponse
		: kStageDone;
	SetProgress(3, 5);
	if (mStage == kStageDone) FinishBannerTask();
}

void CMyGetBannerTask::ProcessImage()
{
	if (!UHttpTransact::IsComplete(mHttpTransact)) {
		if (mTimedOut || LinkLost()) FinishBannerTask();
		return;
	}
	if (UHttpTransact::IsNotModified(mHttpTransact)) {
		FinishBannerTask();	// the cached copy found with the page is the banner
		return;
	}
	u8 location[256];
	if (!UHttpTransact::GetLocation(mHttpTransact, location, sizeof(location))) location[0] = 0;
	// Redirects are followed while mLocations is below kMaxResolveLevel; past that, the reply is
	// read for its body like any other.
	if (location[0] && mLocations < kMaxResolveLevel) {
		mLocations++;
		_CopyPString(mTag.src, location, 255);
		// The old URL's validator must not go with the new address, so it is cleared before the
		// cache is searched for the new one.
		mCacheInfo[0] = 0;
		mCacheSize = 0;
		gApp->SearchTempBanner(mTag.src, mTag.href, mTag.comment, mTag.resolveLevel, mCacheInfo, mCacheSize);
		mStage = kStageImageRequest;
		gApp->ScheduleTaskProcess();
		return;
	}
	u32 size = 0, type = 0;
	const void *body = UHttpTransact::ReceiveHttpData(mHttpTransact, size, type);
	// Only a nonempty body of one of the three image types is kept; anything else finishes with
	// nothing set.
	if (body && size && IsImageType(type)) {
		if (IsLoginTask()) gApp->SetAgreementImage(body, size, type, mTag.href, mTag.comment, mTag.resolveLevel);
		else {
			u8 info[64];
			if (!UHttpTransact::GetLastModified(mHttpTransact, info, sizeof(info))) info[0] = 0;
			gApp->SetBannerImage(body, size, type, mTag.src, mTag.href, mTag.comment, mTag.resolveLevel, mTag.noCache,
				info);
		}
		SetProgress(4, 5);
	}
	FinishBannerTask();
}

void CMyGetBannerTask::FinishBannerTask()
{
	// Guarded so the message is posted once even when several paths reach here.
	if (mIsFinished) return;
	SetProgress(5, 5);
	Finish();
	if (mMsg) gApp->PostAppMessage(mMsg);
}

void CMyGetBannerTask::Abandon()
{
	// Cleared first so FinishBannerTask posts nothing.
	mMsg = 0;
	mStage = kStageDone;
	FinishBannerTask();
}
