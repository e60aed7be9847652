#pragma once
// Follows a flattened file stream as it arrives, beside the unflattener, to tell where the stream ends: with its
// DATA fork. Bytes past that end belong to nothing and are never handed on.
#include "Base.h"

class CMyFlatStreamWatch {
public:
	CMyFlatStreamWatch() { Reset(); }
	void Reset();
	// How many of the next inSize bytes still belong to the stream: all of them until the DATA fork has ended.
	u32 Take(const u8 *inData, u32 inSize);
	bool IsComplete() const { return mComplete; }	// the DATA fork has arrived whole

private:
	enum : u8 { kStreamHeader, kForkHeader, kForkData };
	u8 mPiece[16];
	u32 mGot;	// bytes of the header being collected
	u32 mLeft;	// bytes of the current fork's data still to come
	u8 mStage;
	bool mInData;	// the current fork is the DATA fork
	bool mComplete;
};
