/*
 * Lists one tracker's servers over a connection of its own. Repeated Process calls drive it
 * through its stages: connect, wait for the connection, greeting, then message headers and data.
 * ReadMessages drains the transport into the reader, which hands complete messages to TakeMessage.
 * Records go to the application's tracker object, and the task finishes once their count reaches
 * the announced total. An idle timer only sets a flag, which the next Process turns into a
 * transport error; every transport error ends in Refused.
 */
#include "CMyGetTrackServListTask.h"
#include "CMyTracker.h"
#include "Corvane.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UMemory.h"
#include "UText.h"
#include "UTimer.h"

#define PSTR(s) ((const u8 *)(s))

u16 CMyGetTrackServListTask::sTrackerPort = 5498;
u16 CMyGetTrackServListTask::sTunnelPort = 5497;
u32 CMyGetTrackServListTask::sConnectSeconds = 30;
u32 CMyGetTrackServListTask::sIdleMillisecs = 60000;

namespace {

const u32 kReceiveChunk = 8192;
enum : u16 { kRefusedMax = 2, kDoneValue = 10 };
const u8 kEmpty[1] = {0};

CMyTracker *Tracker() { return gApp ? gApp->mTracker : nullptr; }

}

CMyGetTrackServListTask::CMyGetTrackServListTask(const u8 *inAddress, const u8 *inName, u16 inTrackerID)
	: CMyTransactTask(kEmpty), mTpt(nullptr), mCount(0), mTotalCount(0), mTrackerID(inTrackerID),
	  mIdleTimer(nullptr), mTimedOut(false)
{
	mIsStandAlone = 1;
	_CopyPString(mName, inName, 255);
	UMemory::Clear(&mTrackerAddress, sizeof(mTrackerAddress));
	mTrackerAddress.type = addressType_InternetName;
	_CopyPString(mTrackerAddress.name, inAddress, 255);
	// An address typed with a port keeps it; otherwise the tracker port of the transport in use.
	bool hasPort = UMemory::SearchByte(':', mTrackerAddress.name + 1, mTrackerAddress.name[0]) != nullptr;
	mTrackerAddress.port = hasPort ? 0 : gApp->mOptions.bUseHttp ? sTunnelPort : sTrackerPort;
	_MakeTrackerGreeting(mLoginHeader);
	mIdleTimer = UTimer::New(IdleHandler, this);
	u8 text[256];
	text[0] = (u8)FormatShortDesc(text + 1, 255, "Listing Tracker \"%#s\"", mName);
	SetProgress(0, 1, text);
}

CMyGetTrackServListTask::~CMyGetTrackServListTask()
{
	// Only an unfinished task marks the tracker Closed, so a finished listing keeps its status.
	if (!mIsFinished)
		if (CMyTracker *tracker = Tracker()) tracker->SetStatusMsg(mTrackerID, PSTR("\x06" "Closed"));
	// The timer holds this task as its handler's context, so it is disposed of together with the
	// task.
	UTimer::Dispose(mIdleTimer);
	if (mTpt) {
		UTransport::Disconnect(mTpt);
		UTransport::Dispose(mTpt);
	}
}

void CMyGetTrackServListTask::IdleHandler(void *inContext, void *, u32, const void *, u32)
{
	CMyGetTrackServListTask *task = static_cast<CMyGetTrackServListTask *>(inContext);
	// Only a flag is set here; the error is raised on the next Process, inside its catch.
	task->mTimedOut = true;
	if (gApp) gApp->ScheduleTaskProcess();
}

void CMyGetTrackServListTask::RestartIdleTimer()
{
	UTimer::Start(mIdleTimer, sIdleMillisecs, 0);
}

void CMyGetTrackServListTask::Process()
{
	try {
		// A timeout is raised as a transport error, so the catch below reports it as a refusal.
		if (mTimedOut) __Fail(errorType_Transport, 111);
		if (mStage == kStage_Connect) {
			mTpt = UTransport::New(transport_TCP, !gApp->mOptions.bUseHttp, 0);
			UTransport::SetMessageHandler(mTpt, CMyApplication::MessageHandler, gApp);
			u32 size = mTrackerAddress.name[0] + 5u;
			const SInternetNameAddress &fw = gApp->mFirewallAddress;
			if (fw.name[0])
				UTransport::StartConnectThruFirewall(mTpt, &mTrackerAddress, size, &fw, fw.name[0] + 5u,
					sConnectSeconds, 0);
			else UTransport::StartConnect(mTpt, &mTrackerAddress, size, sConnectSeconds);
			RestartIdleTimer();
			mStage = kStage_WaitConnect;
			return;
		}
		if (mStage == kStage_WaitConnect) {
			// Polled: any status other than 3 leaves the stage as it is until the next Process.
			if (UTransport::GetConnectStatus(mTpt) != 3) return;
			UTransport::Send(mTpt, mLoginHeader, sizeof(mLoginHeader));
			RestartIdleTimer();
			mStage = kStage_Greeting;
		}
		ReadMessages();
	} catch (const SError &err) {
		// Errors of any other kind pass on to the caller.
		if (err.type != errorType_Transport) throw;
		Refused();
	}
}

void CMyGetTrackServListTask::ReadMessages()
{
	u8 buffer[kReceiveChunk];
	while (!mIsFinished) {
		u32 waiting = UTransport::GetReceiveSize(mTpt);
		if (!waiting) break;
		u32 size = UTransport::Receive(mTpt, buffer, waiting < sizeof(buffer) ? waiting : (u32)sizeof(buffer));
		if (!size) break;
		RestartIdleTimer();
		const u8 *p = buffer;
		SMyTrackerMsg msg;
		while (!mIsFinished && mReader.Take(p, size, msg)) TakeMessage(msg);
	}
	if (mIsFinished) return;
	// The reader's own stage, counted from the greeting, maps onto the last three stages.
	mStage = (u16)(kStage_Greeting + mReader.GetStage());
	if (!UTransport::IsConnected(mTpt)) __Fail(errorType_Transport, 102);
	UTransport::NotifyReceivedSize(mTpt, mReader.GetMissingSize());
}

void CMyGetTrackServListTask::TakeMessage(const SMyTrackerMsg &inMsg)
{
	// A type-1 message too short for its total carries nothing to count.
	if (inMsg.type != kTrackerListMsg || inMsg.size < kTrackerListHeadSize) return;
	// The total is taken again from each message. Once the records added so far reach it, progress
	// goes to 10 of 10 and the task finishes: a total of 120 finishes after messages adding 80 and
	// 40. Without a tracker object nothing is counted, and only a total of 0 finishes.
	mTotalCount = ReadBE16(inMsg.data);
	CMyTracker *tracker = Tracker();
	if (tracker) mCount += tracker->AddListFromData(mTrackerID, inMsg.data + kTrackerListHeadSize,
		inMsg.size - kTrackerListHeadSize);
	SetProgress(mCount, mTotalCount);
	if (mCount < mTotalCount) return;
	SetProgress(kDoneValue, kDoneValue);
	Finish();
}

void CMyGetTrackServListTask::Refused()
{
	u8 text[256];
	text[0] = (u8)FormatShortDesc(text + 1, 255, "Tracker %#s refused connection", mName);
	SetProgress(0, kRefusedMax, text);
	Finish();
	if (CMyTracker *tracker = Tracker()) tracker->SetStatusMsg(mTrackerID, PSTR("\x07" "Refused"));
}

u32 CMyGetTrackServListTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	// Without a name the fixed text is cut to inMaxSize. Either way the answer is the number of
	// bytes written, with no length byte.
	if (!mName[0]) {
		static const char kBare[] = "Listing tracker...";
		u32 n = sizeof(kBare) - 1 < inMaxSize ? (u32)sizeof(kBare) - 1 : inMaxSize;
		UMemory::Copy(outText, kBare, n);
		return n;
	}
	return FormatShortDesc(outText, inMaxSize, "Listing tracker: %#s...", mName);
}
