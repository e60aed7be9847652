#include "CMyLaunchUrlTask.h"
#include "CMyBannerPage.h"
#include "CMyGetBannerTask.h"
#include "Corvane.h"
#include "UHttpTransact.h"
#include "UMemory.h"
#include "UText.h"
#include "UTimer.h"
#include "UTransport.h"

namespace {

enum : u16 { kStageResponse = 1, kStageRedirect = 2, kStageDone = 3 };

const u8 kRowText[] = "\x14" "Launching browser...";

void Append(u8 *ioText, const void *inData, u32 inSize)
{
	u32 n = ioText[0] + inSize > 255 ? 255 - ioText[0] : inSize;
	UMemory::Copy(ioText + 1 + ioText[0], inData, n);
	ioText[0] = (u8)(ioText[0] + n);
}

// Where the host part of an absolute address ends (after "scheme://host"), or 0 when it has none.
u32 OriginEnd(const u8 *inAddress)
{
	const u8 *text = inAddress + 1;
	u32 size = inAddress[0];
	const u8 *sep = (const u8 *)UMemory::Search("://", 3, text, size);
	if (!sep) return 0;
	u32 start = (u32)(sep - text) + 3;
	const u8 *slash = (const u8 *)UMemory::SearchByte('/', text + start, size - start);
	return slash ? (u32)(slash - text) : size;
}

}

bool ResolveLocation(const u8 *inAddress, const u8 *inLocation, u8 *outAddress)
{
	outAddress[0] = 0;
	u8 location[256];
	location[0] = (u8)UTransport::CleanUpAddressText(0, inLocation + 1, inLocation[0], location + 1, 255);
	if (!location[0]) return false;
	const u8 *colon = (const u8 *)UMemory::SearchByte(':', location + 1, location[0]);
	const u8 *slash = (const u8 *)UMemory::SearchByte('/', location + 1, location[0]);
	if (colon && (!slash || colon < slash)) {
		_CopyPString(outAddress, location, 255);
		return true;
	}
	u32 origin = OriginEnd(inAddress);
	if (!origin) return false;
	if (location[1] == '/') Append(outAddress, inAddress + 1, origin);
	else {
		const u8 *slash = (const u8 *)UMemory::SearchByteBackwards('/', inAddress + 1 + origin, inAddress[0] - origin);
		Append(outAddress, inAddress + 1, slash ? (u32)(slash - inAddress - 1) : origin);
		Append(outAddress, "/", 1);
	}
	Append(outAddress, location + 1, location[0]);
	return true;
}

CMyLaunchUrlTask::CMyLaunchUrlTask(THdl inAddress, u8 inLevel)
	: CMyTask(kRowText), mHttpTransact(nullptr), mResolveLevel(0), mFinishTimer(nullptr), mTimedOut(false),
	  mSawConnection(false)
{
	mAddress[0] = 0;
	mHttpTransact = UHttpTransact::New();
	u8 raw[256];
	u32 size = inAddress ? UMemory::Read(inAddress, 0, raw, sizeof(raw)) : 0;
	mAddress[0] = (u8)UTransport::CleanUpAddressText(0, raw, size, mAddress + 1, 255);
	if (!mAddress[0] || !inLevel) {
		Done();
		return;
	}
	mResolveLevel = inLevel < kMaxResolveLevel ? inLevel : (u8)kMaxResolveLevel;
	gApp->SetupHttpTransaction(mHttpTransact, nullptr);
	if (!UHttpTransact::StartConnect(mHttpTransact, mAddress, 2, true, kConnectTimeout)) {
		Done();
		return;
	}
	mFinishTimer = UTimer::StartNew(FinishTimerProc, this, _GetBannerFetchTimeout(), 0);
	SetProgress(1, 3);
}

CMyLaunchUrlTask::~CMyLaunchUrlTask()
{
	UTimer::Dispose(mFinishTimer);
	UHttpTransact::Dispose(mHttpTransact);
}

// The timer only marks the task: it ends in the next pass of the task list, where an error takes the usual way.
void CMyLaunchUrlTask::FinishTimerProc(void *inContext, void *, u32, const void *, u32)
{
	static_cast<CMyLaunchUrlTask *>(inContext)->mTimedOut = true;
	gApp->ScheduleTaskProcess();
}

void CMyLaunchUrlTask::Process()
{
	if (mIsFinished) return;
	if (mStage == kStageRedirect) StartNextRequest();
	else if (mStage == kStageResponse) TakeResponse();
	else Done();
}

void CMyLaunchUrlTask::TakeResponse()
{
	if (!UHttpTransact::IsComplete(mHttpTransact)) {
		// A connection still being made is not lost; one that fails ends by the timer.
		if (UHttpTransact::IsConnected(mHttpTransact)) mSawConnection = true;
		else if (mSawConnection) mTimedOut = true;
		if (mTimedOut) Done();
		return;
	}
	bool mayFollow = mResolveLevel > 0;
	if (mResolveLevel) mResolveLevel--;
	u8 location[256], next[256];
	if (mayFollow && UHttpTransact::GetLocation(mHttpTransact, location, sizeof(location)) && location[0] &&
			ResolveLocation(mAddress, location, next)) {
		_CopyPString(mAddress, next, 255);
		mStage = kStageRedirect;
		gApp->ScheduleTaskProcess();
		return;
	}
	gApp->OpenBannerLink(mAddress + 1, mAddress[0]);
	Done();
}

// A redirect to an address that cannot be asked for here (https, mailto:) is where the link leads: it is opened,
// through the same allow-list as every link.
void CMyLaunchUrlTask::StartNextRequest()
{
	// The client reads anything but an http address as a path on the last host: only http is asked for.
	bool http = mAddress[0] > 7 && UText::CompareInsensitive(mAddress + 1, "http://", 7) == 0;
	mSawConnection = false;
	if (!http || !UHttpTransact::StartConnect(mHttpTransact, mAddress, 2, true, kConnectTimeout)) {
		gApp->OpenBannerLink(mAddress + 1, mAddress[0]);
		Done();
		return;
	}
	mStage = kStageResponse;
	SetProgress(2, 3);
}

void CMyLaunchUrlTask::Done()
{
	if (mIsFinished) return;
	mStage = kStageDone;
	SetProgress(3, 3);
	Finish();
}
