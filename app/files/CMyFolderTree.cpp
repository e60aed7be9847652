#include "CMyFolderTree.h"
#include "CMyPathData.h"
#include "UByteOrder.h"
#include "UMemory.h"
#include <vector>

namespace {

bool NameIs(const SMyFileItem *inItem, const u8 *inName, u32 inSize)
{
	return inItem && inItem->name[0] == inSize && UMemory::Equal(inItem->name + 1, inName, inSize);
}

u32 FindChildBytes(const CVoidPtrTree &inTree, TNodeFileItemProc inItemOf, u32 inParent, const u8 *inName, u32 inSize,
	bool inFoldersOnly)
{
	if (inParent > inTree.GetTreeCount() || !inTree.GetChildTreeCount(inParent)) return 0;
	u32 index = inParent;
	void *node = nullptr;
	// The first child follows its parent; the rest are its siblings.
	if (!inTree.GetNext(node, index, false)) return 0;
	do {
		const SMyFileItem *item = inItemOf(node);
		if (NameIs(item, inName, inSize) && (!inFoldersOnly || IsFolderTyped(item))) return index;
	} while (inTree.GetNext(node, index, true));
	return 0;
}

}

u32 CMyFolderTree::FindChild(const CVoidPtrTree &inTree, TNodeFileItemProc inItemOf, u32 inParent, const u8 *inName,
	bool inFoldersOnly)
{
	return inName ? FindChildBytes(inTree, inItemOf, inParent, inName + 1, inName[0], inFoldersOnly) : 0;
}

bool CMyFolderTree::GetFolderIndex(const CVoidPtrTree &inTree, TNodeFileItemProc inItemOf, const void *inWinPath,
	u32 inWinPathSize, const void *inPath, u32 inPathSize, u32 &outIndex)
{
	const u8 *win = (const u8 *)inWinPath, *path = (const u8 *)inPath;
	if (!win) inWinPathSize = 0;
	if (!path || !inPathSize) {
		outIndex = 0;
		return inWinPathSize == 0;
	}
	if (inPathSize <= 5) return false;
	u32 pos = 2, levels = ReadBE16(path);
	if (inWinPathSize) {
		if (inWinPathSize < 2 || inPathSize < inWinPathSize) return false;
		if (!UMemory::Equal(path + 2, win + 2, inWinPathSize - 2)) return false;
		u32 winLevels = ReadBE16(win);
		if (levels < winLevels) return false;
		levels -= winLevels;
		pos = inWinPathSize;
	}
	u32 index = 0;
	for (u32 i = 0; i < levels; i++) {
		if (pos + 3 > inPathSize) return false;
		u32 size = path[pos + 2];
		if (!size || pos + 3 + size > inPathSize) return false;
		index = FindChildBytes(inTree, inItemOf, index, path + pos + 3, size, true);
		if (!index) return false;
		pos += 3 + size;
	}
	outIndex = index;
	return true;
}

TPtr CMyFolderTree::GetFolderPath(const CVoidPtrTree &inTree, TNodeFileItemProc inItemOf, const void *inWinPath,
	u32 inWinPathSize, u32 &ioIndex, u32 &outSize)
{
	if (!inWinPath) inWinPathSize = 0;
	u32 index = ioIndex > inTree.GetTreeCount() ? 0 : ioIndex;
	if (index && !IsFolderTyped(inItemOf(inTree.GetItem(index)))) index = inTree.GetParentIndex(index);
	ioIndex = index;
	if (!index) {
		outSize = inWinPathSize;
		return inWinPathSize ? UMemory::New(inWinPath, inWinPathSize) : nullptr;
	}
	std::vector<u32> chain;
	for (u32 i = index; i; i = inTree.GetParentIndex(i)) chain.push_back(i);
	std::vector<u8> levels;
	for (size_t k = chain.size(); k-- > 0;) {
		const SMyFileItem *item = inItemOf(inTree.GetItem(chain[k]));
		u32 n = item ? item->name[0] : 0;
		levels.push_back(0);
		levels.push_back(0);
		levels.push_back((u8)n);
		if (n) levels.insert(levels.end(), item->name + 1, item->name + 1 + n);
	}
	return CMyPathData::MakePath(inWinPath, inWinPathSize, levels.data(), (u32)levels.size(), (u16)chain.size(),
		&outSize);
}
