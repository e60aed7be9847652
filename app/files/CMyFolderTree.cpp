/*
 * Converts between protocol folder paths and indices in a tree whose index 0 stands for the
 * window's own folder. The templated walks take a name functor, so file-item trees (through
 * SFileNames, which wraps a TNodeFileItemProc) and other trees (through a TNodeNameProc) share one
 * code path. FolderIndex drops the window's path prefix and goes down one level at a time with
 * FindChildBytes, matching folder children only. FolderPath climbs parents from an index and gives
 * the collected levels to CMyPathData::MakePath together with the window path.
 */
#include "CMyFolderTree.h"
#include "CMyPathData.h"
#include "UByteOrder.h"
#include "UMemory.h"
#include <vector>

namespace {

// The file trees and the bundle trees walk their nodes alike: NameOf(node, isFolder) gives a node's name.
template <class NameOf>
u32 FindChildBytes(const CVoidPtrTree &inTree, NameOf inNameOf, u32 inParent, const u8 *inName, u32 inSize,
	bool inFoldersOnly)
{
	// A parent past the tree's count, or one without children, matches nothing; 0 is also the
	// result when no child matches.
	if (inParent > inTree.GetTreeCount() || !inTree.GetChildTreeCount(inParent)) return 0;
	u32 index = inParent;
	void *node = nullptr;
	// The first child follows its parent; the rest are its siblings.
	if (!inTree.GetNext(node, index, false)) return 0;
	do {
		bool isFolder = false;
		const u8 *name = inNameOf(node, isFolder);
		// Names are length-prefixed, so the length byte is checked before the bytes: a search for
		// "Docs" matches only a 4-byte name with the same bytes, with case kept.
		if (name && name[0] == inSize && UMemory::Equal(name + 1, inName, inSize) && (!inFoldersOnly || isFolder))
			return index;
	} while (inTree.GetNext(node, index, true));
	return 0;
}

template <class NameOf>
bool FolderIndex(const CVoidPtrTree &inTree, NameOf inNameOf, const void *inWinPath, u32 inWinPathSize,
	const void *inPath, u32 inPathSize, u32 &outIndex)
{
	// Path layout as read here: a big-endian 16-bit level count, then per level two bytes that are
	// skipped, a length byte and the name.
	const u8 *win = (const u8 *)inWinPath, *path = (const u8 *)inPath;
	if (!win) inWinPathSize = 0;
	// A null or empty path means the root: index 0, valid only when the window itself shows the
	// root.
	if (!path || !inPathSize) {
		outIndex = 0;
		return inWinPathSize == 0;
	}
	// A path with one level needs 2 count bytes, 3 level-header bytes and at least 1 name byte, so
	// 5 bytes or fewer cannot hold a level.
	if (inPathSize <= 5) return false;
	u32 pos = 2, levels = ReadBE16(path);
	// The window path must be a byte prefix of the path after its count. Its levels are
	// subtracted, so a 3-level path under a 2-level window walks just 1 level, starting right
	// after the window's bytes.
	if (inWinPathSize) {
		if (inWinPathSize < 2 || inPathSize < inWinPathSize) return false;
		if (!UMemory::Equal(path + 2, win + 2, inWinPathSize - 2)) return false;
		u32 winLevels = ReadBE16(win);
		if (levels < winLevels) return false;
		levels -= winLevels;
		pos = inWinPathSize;
	}
	u32 index = 0;
	// Each level must name a folder child of the one before it; a missing folder, a zero-length
	// name or a level running past the end fails the whole lookup.
	for (u32 i = 0; i < levels; i++) {
		if (pos + 3 > inPathSize) return false;
		u32 size = path[pos + 2];
		if (!size || pos + 3 + size > inPathSize) return false;
		index = FindChildBytes(inTree, inNameOf, index, path + pos + 3, size, true);
		if (!index) return false;
		pos += 3 + size;
	}
	outIndex = index;
	return true;
}

template <class NameOf>
TPtr FolderPath(const CVoidPtrTree &inTree, NameOf inNameOf, const void *inWinPath, u32 inWinPathSize, u32 &ioIndex,
	u32 &outSize)
{
	if (!inWinPath) inWinPathSize = 0;
	// An index past the tree's count is taken as the root; a file steps up to its parent, and
	// ioIndex reports the folder actually used.
	u32 index = ioIndex > inTree.GetTreeCount() ? 0 : ioIndex;
	bool isFolder = false;
	if (index) inNameOf(inTree.GetItem(index), isFolder);
	if (index && !isFolder) index = inTree.GetParentIndex(index);
	ioIndex = index;
	// The root gives a copy of the window path, or null when the window is at the root.
	if (!index) {
		outSize = inWinPathSize;
		return inWinPathSize ? UMemory::New(inWinPath, inWinPathSize) : nullptr;
	}
	// The chain is gathered from the node upward and read backward, so levels come out outermost
	// first. For "b" inside "a" the levels are 00 00 01 'a' 00 00 01 'b' with a count of 2.
	std::vector<u32> chain;
	for (u32 i = index; i; i = inTree.GetParentIndex(i)) chain.push_back(i);
	std::vector<u8> levels;
	for (size_t k = chain.size(); k-- > 0;) {
		const u8 *name = inNameOf(inTree.GetItem(chain[k]), isFolder);
		u32 n = name ? name[0] : 0;
		levels.push_back(0);
		levels.push_back(0);
		levels.push_back((u8)n);
		if (n) levels.insert(levels.end(), name + 1, name + 1 + n);
	}
	return CMyPathData::MakePath(inWinPath, inWinPathSize, levels.data(), (u32)levels.size(), (u16)chain.size(),
		&outSize);
}

// A null file item gives no name and counts as no folder, so FindChildBytes passes over it.
struct SFileNames {
	TNodeFileItemProc itemOf;
	const u8 *operator()(void *inNode, bool &outIsFolder) const
	{
		const SMyFileItem *item = itemOf(inNode);
		outIsFolder = item && IsFolderTyped(item);
		return item ? item->name : nullptr;
	}
};

}

u32 CMyFolderTree::FindChild(const CVoidPtrTree &inTree, TNodeFileItemProc inItemOf, u32 inParent, const u8 *inName,
	bool inFoldersOnly)
{
	// The name is length-prefixed; a null name matches nothing.
	return inName ? FindChildBytes(inTree, SFileNames{inItemOf}, inParent, inName + 1, inName[0], inFoldersOnly) : 0;
}

bool CMyFolderTree::GetFolderIndex(const CVoidPtrTree &inTree, TNodeFileItemProc inItemOf, const void *inWinPath,
	u32 inWinPathSize, const void *inPath, u32 inPathSize, u32 &outIndex)
{
	return FolderIndex(inTree, SFileNames{inItemOf}, inWinPath, inWinPathSize, inPath, inPathSize, outIndex);
}

TPtr CMyFolderTree::GetFolderPath(const CVoidPtrTree &inTree, TNodeFileItemProc inItemOf, const void *inWinPath,
	u32 inWinPathSize, u32 &ioIndex, u32 &outSize)
{
	return FolderPath(inTree, SFileNames{inItemOf}, inWinPath, inWinPathSize, ioIndex, outSize);
}

bool CMyFolderTree::GetFolderIndex(const CVoidPtrTree &inTree, TNodeNameProc inNameOf, const void *inWinPath,
	u32 inWinPathSize, const void *inPath, u32 inPathSize, u32 &outIndex)
{
	return FolderIndex(inTree, inNameOf, inWinPath, inWinPathSize, inPath, inPathSize, outIndex);
}

TPtr CMyFolderTree::GetFolderPath(const CVoidPtrTree &inTree, TNodeNameProc inNameOf, const void *inWinPath,
	u32 inWinPathSize, u32 &ioIndex, u32 &outSize)
{
	return FolderPath(inTree, inNameOf, inWinPath, inWinPathSize, ioIndex, outSize);
}
