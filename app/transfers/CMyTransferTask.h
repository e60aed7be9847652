#pragma once
// What every transfer task shares (downloads, uploads and previews): the wait in the client's transfer queue, the
// transfer connection with its header, the lost-link failure and the progress text with rate and time left.
#include "CorvaneTasks.h"
#include "SMyTransferHeader.h"

enum : u16 {
	tran_DownloadFile = 202,
	tran_UploadFile = 203,
	tran_DownloadFolder = 210,
	tran_UploadFolder = 213
};

// Steps every transfer shares; each task numbers its data steps from 4.
enum : u16 { kTransferStep_Queued = 0, kTransferStep_Request = 1, kTransferStep_Reply = 2, kTransferStep_Connect = 3,
	kTransferStep_Data = 4 };

class CMyTransferTask : public CMyTransactTask {
public:
	~CMyTransferTask() override;	// the transport closes with it
	bool QueueUnder() override;	// true while unfinished: queued transfers behind it wait
	// Begin Task: a task still waiting in the client's queue goes at once; any other is left alone.
	void Start();

	TTransport mTpt;
	u32 mStartSecs;
	u32 mTotalSize;
	u32 mDisplayedSize, mDisplayedBPS, mDisplayedETR;
	u32 mRefNum;
	bool mWasQueued;

protected:
	CMyTransferTask(bool inQueued);
	// Step 0: true once no earlier transfer is unfinished (the step is then 1).
	bool WaitInQueue();
	// Step 1 of a task that was queued shows its row without "(queued)", at 0 of 10.
	void ShowStartedRow();
	// The row text; inStats is the statistics part, or null for the text without it.
	virtual void FormatRow(u8 *outText, const u8 *inStats) = 0;
	void OpenTransfer();	// the transfer connection, connecting
	// Step 3: true once connected, with the header sent and the start time noted.
	bool SendHeaderWhenConnected(u32 inDataSize, u16 inType, const void *inExtra = nullptr, u32 inExtraSize = 0);
	// Message 1103 (box 128) and a silent (8, 102).
	[[noreturn]] void FailLostLink();
	bool IsLinkUp() const;
	void EndTransport();	// disconnects and disposes the transport
	// The progress after data moved: the rate text once more than 1,024 bytes and a second have gone, else only
	// the bar (not while done is 0, unless inShowZero).
	void ShowProgress(u32 inDone, u32 inTotal, bool inShowZero);
	void ShowWaitingText(const u8 *inName, u32 inPosition, u32 &ioWaitingCount);
	void PlayDoneSound();
	void FinishTransfer();	// finished: the transport ends, the row fills, the sound plays

private:
	u32 mShownMillisecs;	// when the progress was last shown
};

enum : u32 { kProgressMillisecs = 100 };

// The statistics of a progress, as the tasks compute them: no rate before more than 1,024 bytes and a second.
struct SMyTransferRate {
	u32 bytesPerSec;
	u32 secsLeft;
	bool known;
};
SMyTransferRate GetTransferRate(u32 inDone, u32 inTotal, u32 inElapsedSecs);

// A box with the icon and title given and the text, shown from the event loop once the tasks have run.
void PostTransferMessage(const char *inTitle, const u8 *inText, s32 inIconID);
