/*
 * Follows a flattened stream's layout byte by byte to find where its DATA fork ends, keeping only
 * each fork header.
 */
#include "CMyFlatStreamWatch.h"
#include "UByteOrder.h"
#include "UMemory.h"

namespace {

const u32 kStreamHeaderSize = 24;
const u32 kForkHeaderSize = 16;
const u32 kDataFork = 0x44415441;	// 'DATA'

}

void CMyFlatStreamWatch::Reset()
{
	mGot = mLeft = 0;
	mStage = kStreamHeader;
	mInData = mComplete = false;
}

u32 CMyFlatStreamWatch::Take(const u8 *inData, u32 inSize)
{
	u32 used = 0;
	// The 24-byte stream header is skipped. Each 16-byte fork header is gathered across calls in
	// mPiece. Example: fed 60 bytes of a stream whose first fork is a 10-byte DATA fork, it takes
	// 24 + 16 + 10 = 50.
	while (used < inSize && !mComplete) {
		u32 left = inSize - used;
		if (mStage == kStreamHeader) {
			u32 n = kStreamHeaderSize - mGot < left ? kStreamHeaderSize - mGot : left;
			mGot += n;
			used += n;
			if (mGot == kStreamHeaderSize) mStage = kForkHeader, mGot = 0;
			continue;
		}
		if (mStage == kForkHeader) {
			u32 n = kForkHeaderSize - mGot < left ? kForkHeaderSize - mGot : left;
			UMemory::Copy(mPiece + mGot, inData + used, n);
			mGot += n;
			used += n;
			if (mGot < kForkHeaderSize) continue;
			mGot = 0;
			mInData = ReadBE32(mPiece) == kDataFork;
			mLeft = ReadBE32(mPiece + 12);
			mStage = kForkData;
			// A zero-length DATA fork completes at once; any zero-length fork goes straight to the
			// next header.
			if (!mLeft && mInData) mComplete = true;
			if (!mLeft) mStage = kForkHeader;
			continue;
		}
		u32 n = mLeft < left ? mLeft : left;
		mLeft -= n;
		used += n;
		if (mLeft) continue;
		if (mInData) mComplete = true;
		mStage = kForkHeader;
	}
	return used;
}
