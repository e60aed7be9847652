/*
 * Holds a preview's bytes as they arrive. Start sizes it and, for a picture, allocates a zeroed
 * buffer of the announced size. Add copies each chunk up to that size and, for text, works out how
 * much to show and when the notice is due.
 */
#include "CMyPreviewFeed.h"
#include "UError.h"
#include "UMemory.h"

const u8 kPreviewSeparator[50] = {'\r', '\r', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-',
	'-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-',
	'-', '-', '-', '-', '-', '-', '-', '-', '-', '-'};
const char kPreviewNotice[74] = "\rThis is just a preview.  For the entire text, save or download the file.";

CMyPreviewFeed::CMyPreviewFeed() : mTotal(0), mOffset(0), mBuffer(nullptr) {}

CMyPreviewFeed::~CMyPreviewFeed()
{
	UMemory::Dispose(mBuffer);
}

void CMyPreviewFeed::Start(u32 inTotal, bool inKeepsData)
{
	Clear();
	// The cap is checked before allocating, so an oversized picture raises without taking memory.
	if (inKeepsData && inTotal > kMaxPreviewImageSize) __Fail(errorType_Memory, 101);
	if (inKeepsData && inTotal) mBuffer = UMemory::NewClear(inTotal);
	mTotal = inTotal;
}

void CMyPreviewFeed::Clear()
{
	FreeData();
	mTotal = mOffset = 0;
}

void CMyPreviewFeed::FreeData()
{
	UMemory::Dispose(mBuffer);
	mBuffer = nullptr;
}

const u8 *CMyPreviewFeed::GetData() const
{
	return (const u8 *)mBuffer;
}

void CMyPreviewFeed::Add(const void *inData, u32 inSize, u32 &outShow, bool &outNotice)
{
	outShow = 0;
	outNotice = false;
	u32 before = mOffset;
	u32 n = mTotal - mOffset < inSize ? mTotal - mOffset : inSize;
	if (mBuffer && n) UMemory::Copy((u8 *)mBuffer + mOffset, inData, n);
	mOffset += n;
	// The text up to the limit, however the bytes were cut on the way; the notice once, when it is passed.
	if (before < kPreviewTextLimit) outShow = n < kPreviewTextLimit - before ? n : kPreviewTextLimit - before;
	outNotice = before <= kPreviewTextLimit && mOffset > kPreviewTextLimit;
}
