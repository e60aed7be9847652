/*
 * Keeps a banner image's bytes in one handle sized by Start and fills it in order through Add,
 * which clips each piece to what is still owed. Release hands the handle over once it is whole.
 * Clear resets every field, so Add takes nothing until Start has run.
 */
#include "CMyBannerAssembler.h"
#include "UError.h"
#include "UMemory.h"

CMyBannerAssembler::~CMyBannerAssembler()
{
	UMemory::Dispose(mImage);
}

void CMyBannerAssembler::Clear()
{
	UMemory::Dispose(mImage);
	mImage = nullptr;
	mTotal = mReceived = 0;
	mStarted = false;
}

void CMyBannerAssembler::Start(u32 inTotal)
{
	Clear();
	if (!Fits(inTotal)) __Fail(errorType_Memory, 101);
	// For 0 bytes no handle is made, so Release then answers null although the image counts as
	// complete.
	if (inTotal) mImage = UMemory::NewHandle(inTotal);
	mTotal = inTotal;
	mStarted = true;
}

u32 CMyBannerAssembler::Add(const void *inData, u32 inSize)
{
	if (!mStarted || !inData) return 0;
	u32 n = inSize < GetOwed() ? inSize : GetOwed();
	if (!n) return 0;
	StHandleLocker lock(mImage);
	UMemory::Copy((u8 *)lock.Data() + mReceived, inData, n);
	mReceived += n;
	return n;
}

THdl CMyBannerAssembler::Release()
{
	if (!IsComplete()) return nullptr;
	THdl image = mImage;
	mImage = nullptr;
	Clear();
	return image;
}
