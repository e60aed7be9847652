#pragma once
// A local folder with everything below it into a server folder over one transfer connection: the walker counts
// and sizes it first, then the server asks for the items one at a time.
#include "CMyUploadFileTask.h"

class CMyDLFldr;
class CMyFolderUpload;

class CMyUploadFldrTask : public CMyUploadTask {
public:
	CMyUploadFldrTask(const void *inPath, u32 inPathSize, TFileSysRef inLocalFolder, bool inResume, bool inQueued);
	~CMyUploadFldrTask() override;
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;

	CMyDLFldr *mFldr;	// the walker (owned)
	CMyFolderUpload *mWriter;	// from the connection on
	u32 mTotalItems;	// below the folder, the folder itself not counted
	u32 mFlattenedTotal;	// what the progress counts against: the streams as they go on the wire

protected:
	void FormatRow(u8 *outText, const u8 *inStats) override;

private:
	void MakeRequest(const void *inPath, u32 inPathSize, bool inResume);	// counts, sizes and fills the fields
	void SendItems();
	void ShowFinishing();
};
