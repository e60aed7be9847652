#pragma once
// A preview: the file's plain data (not the flattened stream) over the transfer connection, fed to a preview
// window as it arrives.
#include "CMyTransferTask.h"

class CMyViewTextImageWin;

class CMyViewFileTask : public CMyTransferTask {
public:
	// inViewType is 'TEXT', 'JPEG', 'GIFf', 'PICT' or 'BMP '; inNewWindow asks for a window of its own.
	CMyViewFileTask(const void *inPath, u32 inPathSize, const u8 *inName, u32 inViewType, bool inQueued,
		bool inNewWindow);
	~CMyViewFileTask() override;	// its window stays, free for the next preview
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
	void MakeViewWindow();	// picks a free window (or makes one) and prepares it
	void EndViewWin() { mViewWin = nullptr; }	// the window is closing

	CMyViewTextImageWin *mViewWin;
	u8 mName[256];
	u32 mDownloadedSize;
	u32 mFileType;
	TPtr mPath;
	u32 mPathSize;
	u8 mFileName[32];	// the name cut to 31 bytes
	bool mNewWindow;

protected:
	void FormatRow(u8 *outText, const u8 *inStats) override;

private:
	void ReceiveData();
};
