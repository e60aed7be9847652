#pragma once
// The preview window of a server file: a read-only text, or a picture shown while it decodes. The file goes into
// a temporary file as it arrives, which Control+S saves. A window whose task has gone is free for the next preview.
#include "CMyPreviewFeed.h"
#include "CTempFile.h"
#include "CWindow.h"
#include "CorvanePrefs.h"

class CContainerView;
class CScrollerView;
class CTextView;
class CImageView;
class CDecompressImage;
class CMyViewFileTask;

enum : u32 {
	kViewType_Text = 0x54455854,	// 'TEXT'
	kViewType_Jpeg = 0x4A504547,	// 'JPEG'
	kViewType_Gif = 0x47494666,	// 'GIFf'
	kViewType_Pict = 0x50494354,	// 'PICT'
	kViewType_Bmp = 0x424D5020	// 'BMP '
};

class CMyViewTextImageWin : public CWindow {
public:
	CMyViewTextImageWin();	// 370 x 300, hidden until a preview shows it; in the application's mViewWinList
	~CMyViewTextImageWin() override;	// a task still feeding it is stopped

	// A new preview in the window: the previous one's views and data go.
	void SetViewTextImageWin(CMyViewFileTask *inTask, const void *inPath, u32 inPathSize, const u8 *inName,
		u32 inViewType, u32 inTotalSize, bool inNewWindow);
	void InsertText(const void *inData, u32 inSize);
	void InsertImage(const void *inData, u32 inSize);
	void SetTextColor(const SMyColorInfo &inColors);
	void SetPath(const void *inPath, u32 inSize);	// a copy; nothing when either is missing
	void EndViewFileTask() { mViewFileTask = nullptr; }
	bool IsEndViewFileTask() const { return mViewFileTask == nullptr; }
	// The same file: the whole name equal, and both at the root or both in equal folders.
	bool IsThisFileViewed(const void *inPath, u32 inPathSize, const u8 *inName) const;
	void SetWindowSize(const SRect &inPictureBounds);
	void ClearViewTextImageWin();
	bool SaveFile();	// the temporary file through the save dialog

	void KeyDown(const SKeyMsgData &inMsg) override;
	void KeyUp(const SKeyMsgData &inMsg) override;

	CContainerView *mContainerView;
	CScrollerView *mScrollView;
	CTextView *mTextView;
	CImageView *mImageView;
	CDecompressImage *mDecompressImage;
	CTempFile mTempFile;
	TPtr mPath;
	u32 mPathSize;
	u8 mName[256];	// the file's whole name on the server
	u32 mViewType;
	CMyViewFileTask *mViewFileTask;
	CMyPreviewFeed mFeed;
	bool mNewWindow;
	SRect mWinBounds;

private:
	void MakeTextView(bool inNewWindow);
	void MakeImageView(u32 inTotalSize);
	void DeleteViews();
	void EndDecoding();
};
