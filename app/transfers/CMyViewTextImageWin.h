#pragma once
// The preview window of a server file.
#include "CWindow.h"

// Stand-in until transfers are built: a hidden window that only knows which file it is for.
class CMyViewTextImageWin : public CWindow {
public:
	CMyViewTextImageWin();	// hidden, 370 x 300; in the application's mViewWinList while it lives
	~CMyViewTextImageWin() override;

	void SetPath(const void *inPath, u32 inSize);	// a copy of the file's folder; nothing when either is missing
	void SetFileName(const u8 *inName);	// length-prefixed
	// The same folder (both the root, or equal path data) and the same name.
	bool IsThisFileViewed(const void *inPath, u32 inPathSize, const u8 *inName) const;

	TPtr mPath;
	u32 mPathSize;
	u8 mFileName[256];
};
