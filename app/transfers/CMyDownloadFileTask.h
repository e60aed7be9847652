#pragma once
// File downloads over the transfer connection: the data lands in "<name>.cpf" and takes the local name once the
// stream's DATA fork has arrived whole. CMyDownloadTask is the base of the file and folder downloads.
#include "CMyFlatStreamWatch.h"
#include "CMyTransferTask.h"

enum : u32 { kReceiveChunk = 256 * 1024 };

class CMyDownloadTask : public CMyTransferTask {
public:
	~CMyDownloadTask() override;
	// A 211 notice: true when the reference is this task's, whose row then shows the queue position.
	bool ShowWaitingCount(u32 inRefNum, u32 inPosition);

	u32 mDownloadedSize;
	TPtr mPath;	// owned copy of the server folder's path data; none for the root
	u32 mPathSize;
	u8 mFileFldrName[256];	// the item's name on the server
	u8 mValidatedName[256];	// the local name
	u32 mWaitingCount;	// the largest queue position seen
	bool mResumed;	// it goes on from what an earlier download left

protected:
	CMyDownloadTask(const void *inPath, u32 inPathSize, const u8 *inItemName, const u8 *inLocalName, bool inResume,
		bool inQueued);
	void ShowInitialRow(const char *inFormat, const char *inQueuedFormat);
	// Reply fields 107, 108 and 116, then the transfer connection.
	void TakeTransferReply();
	void AddPathFields();	// 201 and 202
	void EndDoneFlag(bool *&ioFlag);
};

class CMyDownloadFileTask : public CMyDownloadTask {
public:
	// inTarget is the final name for a new download, the ".cpf" itself for a resume. Without inCreate the caller
	// has made the target (a file dragged to the desktop) and the task renames it to the ".cpf" name.
	CMyDownloadFileTask(const void *inPath, u32 inPathSize, const u8 *inItemName, const u8 *inLocalName,
		TFileSysRef inTarget, bool inResume, bool inQueued, bool inCreate, bool *inDoneFlag);
	~CMyDownloadFileTask() override;
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;

	TFileSysRef mFile;	// the partial file
	THdl mResumeData;	// the resume record until it is sent
	bool *mDownloadEnd;	// a drop's wait, ended when the task goes

protected:
	void FormatRow(u8 *outText, const u8 *inStats) override;

private:
	void ReceiveData();
	void Complete();
	void CheckPartialAgainstListing();
	CMyFlatStreamWatch mWatch;
	TPtr mChunk;	// the receive buffer, from the first data on
};
