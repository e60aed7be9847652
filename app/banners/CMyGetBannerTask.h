#pragma once
// The banner page fetches: the time task reads a page's timing comment only; the banner task reads the page's
// refresh, image tag and marker, then fetches the image (from the cache when unchanged) and posts its message.
#include "CorvaneTasks.h"
#include "CMyBannerPage.h"

enum : u32 { kBannerFetchTimeout = 30000 };	// milliseconds a fetch may take, a setting tests shorten

class CMyGetBannerTimeTask : public CMyTask {
public:
	// The address is length-prefixed (null: none); a message 0 posts nothing.
	CMyGetBannerTimeTask(const u8 *inDesc, const u8 *inAddress, u32 inMsg);
	~CMyGetBannerTimeTask() override;
	void Process() override;
	virtual void FinishBannerTask();

	THttpTransact mHttpTransact;
	u8 mAddress[256];
	u32 mMsg;
	TTimer mFinishTimer;
	bool mTimedOut;	// the finish timer fired: the next pass ends the fetch
	bool IsLoginTask() const;	// a fetch for the server's agreement or banner

protected:
	// The connection went down after it was up: one still connecting is not lost (a failed one ends by the timer).
	bool LinkLost();
	bool mStarted;
	bool mSawConnection = false;

private:
	static void FinishTimerProc(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize);
};

class CMyGetBannerTask : public CMyGetBannerTimeTask {
public:
	CMyGetBannerTask(const u8 *inDesc, const u8 *inAddress, u32 inMsg);
	void Process() override;
	void FinishBannerTask() override;
	void Abandon();	// finished at once, posting nothing and keeping no image

	SMyImageTag mTag;
	u32 mLocations;	// image redirects followed
	u8 mCacheInfo[64];
	u32 mCacheSize;

private:
	void ProcessPage();
	void StartImage();
	void ProcessImage();
};

u32 _GetBannerFetchTimeout();
void _SetBannerFetchTimeout(u32 inMillisecs);
