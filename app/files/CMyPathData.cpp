/*
 * Keeps one owned block of path data with its size and checksum, and gives static helpers that
 * build, compare, measure and cut such paths without needing an instance. Each level is 3 bytes of
 * header (a u16 0 and a length byte) followed by the name. For one level named "abc" that makes 2
 * + 3 + 3 = 8 bytes. Builders return new blocks that the caller owns. Readers check every level
 * against the data size and give 0, null or an empty name on short or bad data.
 */
#include "CMyPathData.h"
#include "UByteOrder.h"
#include "UMemory.h"

CMyPathData::CMyPathData(TPtr inPath, u32 inSize, u32 inSum) : mPathData(nullptr), mPathSize(0), mPathSum(0)
{
	SetPath(inPath, inSize, inSum);
}

CMyPathData::~CMyPathData()
{
	UMemory::Dispose(mPathData);
}

void CMyPathData::SetPath(TPtr inPath, u32 inSize, u32 inSum)
{
	// Passing the block already held keeps it rather than freeing it and then holding a freed
	// pointer.
	if (inPath != mPathData) UMemory::Dispose(mPathData);
	mPathData = inPath;
	mPathSize = inPath ? inSize : 0;
	// A null path always gets sum 0; a real path with sum 0 has its sum computed from its bytes.
	mPathSum = inPath && !inSum ? GetPathSum(inPath, mPathSize) : inPath ? inSum : 0;
}

TPtr CMyPathData::CopyPath(const void *inPath, u32 inSize)
{
	return inPath && inSize ? UMemory::New(inPath, inSize) : nullptr;
}

bool CMyPathData::SamePath(const void *inA, u32 inSizeA, const void *inB, u32 inSizeB)
{
	if (!inA) inSizeA = 0;
	if (!inB) inSizeB = 0;
	// A null pointer counts as size 0, so a null path and an empty non-null one compare equal as
	// the root.
	return inSizeA == inSizeB && (!inSizeA || UMemory::Equal(inA, inB, inSizeA));
}

TPtr CMyPathData::MakePath(const void *inBase, u32 inBaseSize, const void *inLevels, u32 inLevelsSize,
	u16 inLevelCount, u32 *outSize)
{
	// A base under 2 bytes cannot hold a count, so a fresh zero count stands in for it.
	bool hasBase = inBase && inBaseSize >= 2;
	u32 head = hasBase ? inBaseSize : 2;
	if (!inLevels) inLevelsSize = 0;
	TPtr path = UMemory::New((size_t)head + inLevelsSize);
	try {
		u8 *p = (u8 *)path;
		if (hasBase) UMemory::Copy(p, inBase, inBaseSize);
		else WriteBE16(p, 0);
		if (inLevelsSize) UMemory::Copy(p + head, inLevels, inLevelsSize);
		// The count is raised after the copy, since the base's bytes bring their own count: a base
		// of 2 levels plus 1 gives 3.
		WriteBE16(p, (u16)(ReadBE16(p) + inLevelCount));
	} catch (...) {
		UMemory::Dispose(path);
		throw;
	}
	if (outSize) *outSize = head + inLevelsSize;
	return path;
}

TPtr CMyPathData::MakeChildPath(const void *inBase, u32 inBaseSize, const u8 *inName, u32 *outSize)
{
	// The buffer holds the 3-byte header and up to 255 name bytes. For example, "Docs" becomes 00
	// 00 04 'D' 'o' 'c' 's', which is 7 bytes.
	u8 level[3 + 255];
	u32 n = inName ? inName[0] : 0;
	WriteBE16(level, 0);
	level[2] = (u8)n;
	if (n) UMemory::Copy(level + 3, inName + 1, n);
	return MakePath(inBase, inBaseSize, level, 3 + n, 1, outSize);
}

u32 CMyPathData::GetPathSum(const void *inPath, u32 inSize)
{
	return inPath && inSize ? UMemory::Checksum(inPath, inSize) : 0;
}

u16 CMyPathData::GetLevelCount(const void *inPath, u32 inSize)
{
	return inPath && inSize >= 2 ? ReadBE16(inPath) : 0;
}

u32 CMyPathData::GetLevelsSize(const void *inPath, u32 inSize, u16 inLevels)
{
	const u8 *p = (const u8 *)inPath;
	if (!p || inSize < 2 || inLevels > ReadBE16(p)) return 0;
	u32 pos = 2;
	for (u32 i = 0; i < inLevels; i++) {
		// The first test checks that the level's length byte is inside the data before it is read.
		if (pos + 3 > inSize || pos + 3 + p[pos + 2] > inSize) return 0;
		pos += 3 + p[pos + 2];
	}
	return pos;
}

TPtr CMyPathData::NewLevelsPath(const void *inPath, u32 inSize, u16 inLevels, u32 &outSize)
{
	outSize = 0;
	u32 size = GetLevelsSize(inPath, inSize, inLevels);
	// For 0 levels the size is 2, just the count, and that gives no copy.
	if (!inLevels || size <= 2) return nullptr;
	TPtr path = UMemory::New(inPath, size);
	// The copied prefix still carries the full path's count, so the count is overwritten with
	// inLevels.
	WriteBE16(path, inLevels);
	outSize = size;
	return path;
}

void CMyPathData::GetLastName(const void *inPath, u32 inSize, u8 *outName)
{
	outName[0] = 0;
	u16 count = GetLevelCount(inPath, inSize);
	if (!count) return;
	// The offset of the last level. For one level this is 2, right after the count.
	u32 at = GetLevelsSize(inPath, inSize, (u16)(count - 1));
	const u8 *p = (const u8 *)inPath;
	if (!at || at + 3 > inSize || at + 3 + p[at + 2] > inSize) return;
	// The copy starts at the length byte, so outName ends up length-prefixed.
	UMemory::Copy(outName, p + at + 2, p[at + 2] + 1u);
}

TPtr CMyPathData::NewParentPath(const void *inPath, u32 inSize, u32 &outSize)
{
	u16 count = GetLevelCount(inPath, inSize);
	outSize = 0;
	// A path of one level has the root as its parent, and the root is a null path.
	return count > 1 ? NewLevelsPath(inPath, inSize, (u16)(count - 1), outSize) : nullptr;
}

bool CMyPathData::SplitLastLevel(const void *inPath, u32 inSize, TPtr &outParent, u32 &outParentSize, u8 *outName)
{
	outParent = nullptr;
	outParentSize = 0;
	GetLastName(inPath, inSize, outName);
	if (!outName[0]) return false;
	outParent = NewParentPath(inPath, inSize, outParentSize);
	return true;
}
