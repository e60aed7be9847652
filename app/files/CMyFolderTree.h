#pragma once
// Folder paths over a tree of listed items whose root (index 0) is a window's folder: from protocol path data to a
// tree index and back. Portable: the tree's nodes reach their file items through a procedure.
#include "CPtrTree.h"
#include "SMyFileItem.h"

// The file item of a node's item pointer.
typedef const SMyFileItem *(*TNodeFileItemProc)(void *inNodeItem);
// Any other tree's: a node's name (length-prefixed; null for none) and whether it holds others as a folder does.
typedef const u8 *(*TNodeNameProc)(void *inNodeItem, bool &outIsFolder);

class CMyFolderTree {
public:
	// The index of the folder the path names (0 for the window's folder); false when the path lies outside the
	// window's folder, is malformed, or names a folder the tree does not hold.
	static bool GetFolderIndex(const CVoidPtrTree &inTree, TNodeFileItemProc inItemOf, const void *inWinPath,
		u32 inWinPathSize, const void *inPath, u32 inPathSize, u32 &outIndex);
	// The path of a folder's index: a file's gives its parent's (and ioIndex becomes the parent). Null for the
	// root; the caller owns the block.
	static TPtr GetFolderPath(const CVoidPtrTree &inTree, TNodeFileItemProc inItemOf, const void *inWinPath,
		u32 inWinPathSize, u32 &ioIndex, u32 &outSize);
	// The same over a tree of other items.
	static bool GetFolderIndex(const CVoidPtrTree &inTree, TNodeNameProc inNameOf, const void *inWinPath,
		u32 inWinPathSize, const void *inPath, u32 inPathSize, u32 &outIndex);
	static TPtr GetFolderPath(const CVoidPtrTree &inTree, TNodeNameProc inNameOf, const void *inWinPath,
		u32 inWinPathSize, u32 &ioIndex, u32 &outSize);
	// The first child (of the folder index, 0 for the roots) whose name is the name byte for byte; folder-typed
	// ones only when asked. 0 when none.
	static u32 FindChild(const CVoidPtrTree &inTree, TNodeFileItemProc inItemOf, u32 inParent, const u8 *inName,
		bool inFoldersOnly);
};
