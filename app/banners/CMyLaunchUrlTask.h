#pragma once
// Following a banner link that has a resolve level: the task asks for the address itself and follows the
// redirects it is given, at most that many (and never more than kMaxResolveLevel), then opens the address it
// arrived at. Nothing is opened when the first request cannot start, fails or takes too long.
#include "CorvaneTasks.h"

class CMyLaunchUrlTask : public CMyTask {
public:
	CMyLaunchUrlTask(THdl inAddress, u8 inLevel);	// the link's bytes, no length byte; not owned
	~CMyLaunchUrlTask() override;
	void Process() override;

	THttpTransact mHttpTransact;
	u8 mAddress[256];	// length-prefixed, absolute
	u8 mResolveLevel;	// redirects that may still be followed
	TTimer mFinishTimer;
	bool mTimedOut;	// the finish timer fired: the next pass ends the task
	bool mSawConnection;	// the request's connection was up: its loss ends the task

private:
	void TakeResponse();
	void StartNextRequest();
	void Done();
	static void FinishTimerProc(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize);
};

// Where a Location leads from an absolute address: absolute locations stay, "/..." goes from the host's root,
// others from the address's folder. Length-prefixed texts; false, the output empty, when none can be made.
bool ResolveLocation(const u8 *inAddress, const u8 *inLocation, u8 *outAddress);
