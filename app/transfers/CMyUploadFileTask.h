#pragma once
// File uploads over the transfer connection: the flattened stream (from the server's resume point when resuming)
// paced by a send window; the upload is done when the server closes after the last byte. CMyUploadTask is the base
// of the file and folder uploads.
#include "CMyTransferTask.h"

class CMyUploadTask : public CMyTransferTask {
public:
	~CMyUploadTask() override;

	TFileSysRef mFile;	// the local item (owned); none once every byte is handed over
	u8 mFileFldrName[256];	// the local item's name, also its name on the server
	u32 mUploadedSize;
	u32 mSendSize;
	u32 mSendSecs;

protected:
	CMyUploadTask(TFileSysRef inLocal, bool inQueued);
	void ShowInitialRow(const char *inFormat, const char *inQueuedFormat);
	void AddPathFields(const void *inPath, u32 inPathSize);	// 201 and 202
	// A stream past the protocol's 32 bits (a file of about 4 GiB, or a folder's files together): refused with a box.
	[[noreturn]] void RefuseTooLarge(bool inIsFolder);
};

class CMyUploadFileTask : public CMyUploadTask {
public:
	CMyUploadFileTask(const void *inPath, u32 inPathSize, TFileSysRef inLocalFile, bool inResume, bool inQueued);
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;

	bool mDisplayedFinish;

protected:
	void FormatRow(u8 *outText, const u8 *inStats) override;

private:
	void SendData();
	void ShowUploadProgress();
};

enum : u32 { kMaxResumeRecordRead = 1024 };
