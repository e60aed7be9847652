#include "CMyViewTextImageWin.h"
#include "Corvane.h"
#include "UMemory.h"
#include "UWindow.h"

namespace {

enum { kWidth = 370, kHeight = 300, kOptions = 21, kIconID = 417 };

}	// namespace

CMyViewTextImageWin::CMyViewTextImageWin()
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document, kOptions), mPath(nullptr), mPathSize(0)
{
	mFileName[0] = 0;
	_SetWinIcon(mWindow, kIconID);
	gApp->mViewWinList.AddItem(this);
}

CMyViewTextImageWin::~CMyViewTextImageWin()
{
	if (gApp) gApp->mViewWinList.RemoveItem(this);
	UMemory::Dispose(mPath);
}

void CMyViewTextImageWin::SetPath(const void *inPath, u32 inSize)
{
	if (!inPath || !inSize) return;
	TPtr copy = UMemory::New(inPath, inSize);
	UMemory::Dispose(mPath);
	mPath = copy;
	mPathSize = inSize;
}

void CMyViewTextImageWin::SetFileName(const u8 *inName)
{
	_CopyPString(mFileName, inName, 255);
}

bool CMyViewTextImageWin::IsThisFileViewed(const void *inPath, u32 inPathSize, const u8 *inName) const
{
	// A file of the root and one of that name in a folder are not the same file.
	u32 size = inPath ? inPathSize : 0, own = mPath ? mPathSize : 0;
	if (size != own || (size && !UMemory::Equal(mPath, inPath, size))) return false;
	return inName && inName[0] && inName[0] == mFileName[0] && UMemory::Equal(mFileName + 1, inName + 1, inName[0]);
}
