#pragma once
// A whole server folder into a local folder over one transfer connection, item by item, each file through its
// ".cpf" like a single download, so an interrupted folder resumes item by item.
#include "CMyDownloadFileTask.h"
#include "CMyFolderDownload.h"

class CMyDownloadFldrTask : public CMyDownloadTask {
public:
	// inLocalFolder is made when missing; inResume: it holds an earlier, interrupted download of this folder.
	CMyDownloadFldrTask(const void *inPath, u32 inPathSize, const u8 *inFolderName, TFileSysRef inLocalFolder,
		bool inResume, bool inQueued, bool inCreate, bool *inDoneFlag);
	~CMyDownloadFldrTask() override;
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;

	TFileSysRef mFldr;
	u16 mTotalItems;
	CMyFolderDownload *mReader;	// from the connection on
	bool *mDownloadEnd;

protected:
	void FormatRow(u8 *outText, const u8 *inStats) override;

private:
	void ReceiveItems();
};
