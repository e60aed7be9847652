#pragma once
// A folder's listing (transaction 200), and its start-up form that opens the window of the folder it lists.
#include "CMyPathTask.h"

enum : u16 { tran_GetFileList = 200 };
enum : u16 { kField_FilePath = 202 };

class CMyGetFileListTask : public CMyPathTask {
public:
	CMyGetFileListTask(const void *inPath, u32 inPathSize);	// null path: the root
	~CMyGetFileListTask() override;
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;

protected:
	bool TakeListing();	// as the base's, and a failed listing tells the uploads
	void ReportEnded();	// tells the uploads that wait on this folder's listing
};

class CMyStartupGetFileListTask : public CMyGetFileListTask {
public:
	CMyStartupGetFileListTask(const void *inPath, u32 inPathSize, const u8 *inFileName);
	void Process() override;

	u8 mFileName[256];	// an item to select once the listing has arrived; empty when none

private:
	void ShowListing();
	void RetryParent();
};
