#pragma once
// The server path a browsing window shows, in protocol path data: u16 level count, then per level u16 0, a length
// byte and the name. A null path of size 0 is the root.
#include "Base.h"

class CMyPathData {
public:
	CMyPathData(TPtr inPath, u32 inSize, u32 inSum);	// takes the block; a 0 sum is computed
	virtual ~CMyPathData();

	void SetPath(TPtr inPath, u32 inSize, u32 inSum);	// frees the old block and takes the new one
	bool IsPathEqual(const void *inPath, u32 inSize) const { return SamePath(mPathData, mPathSize, inPath, inSize); }
	bool IsRoot() const { return !mPathData || !mPathSize; }

	// The base's bytes (or a zero count) followed by the levels, the count raised by inLevelCount; the caller owns
	// the block.
	static TPtr MakePath(const void *inBase, u32 inBaseSize, const void *inLevels, u32 inLevelsSize, u16 inLevelCount,
		u32 *outSize);
	static TPtr MakeChildPath(const void *inBase, u32 inBaseSize, const u8 *inName, u32 *outSize);	// one more level
	static TPtr CopyPath(const void *inPath, u32 inSize);	// null for the root; the caller owns the block
	static bool SamePath(const void *inA, u32 inSizeA, const void *inB, u32 inSizeB);	// null is the root
	static u32 GetPathSum(const void *inPath, u32 inSize);	// UMemory::Checksum; 0 for the root
	static u16 GetLevelCount(const void *inPath, u32 inSize);	// 0 for the root and for data under 2 bytes
	// The size of the first inLevels levels, only when they lie wholly inside the data; else 0.
	static u32 GetLevelsSize(const void *inPath, u32 inSize, u16 inLevels);
	// A copy of the first inLevels levels with their count; null (outSize 0) for none or for levels past the data.
	static TPtr NewLevelsPath(const void *inPath, u32 inSize, u16 inLevels, u32 &outSize);
	// The last level's name (length-prefixed, empty for the root or bad data).
	static void GetLastName(const void *inPath, u32 inSize, u8 *outName);
	// The path less its last level; null (outSize 0) for the root and a first level. The caller owns the block.
	static TPtr NewParentPath(const void *inPath, u32 inSize, u32 &outSize);
	// The parent's path (null for the root, as for a first level) and the last level's name; false, with no block,
	// when the path has no named last level. The caller owns the block.
	static bool SplitLastLevel(const void *inPath, u32 inSize, TPtr &outParent, u32 &outParentSize, u8 *outName);

	TPtr mPathData;
	u32 mPathSize;
	u32 mPathSum;
};
