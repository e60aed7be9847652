#pragma once
// The walk of a local folder for a folder upload: the tree of references is built once, then handed out item by
// item in depth-first order (the folder itself first, each sub-folder followed at once by its contents), every
// item with its path from the top folder. No shortcut, junction or link is followed, and no folder is walked twice.
#include "Base.h"
#include "CPtrList.h"
#include <set>

class CMyDLItem;

class CMyDLFldr {
public:
	// Takes the reference. inRoot is the walker at the top (null for the top itself, which is its own root).
	CMyDLFldr(TFileSysRef inRef, CMyDLFldr *inRoot, u32 inDepth = 0);
	~CMyDLFldr();

	u32 GetTotalItems() const;	// the folder itself and everything below it
	u64 GetTotalSize() const;	// the files' own sizes
	u64 GetFlattenedTotal() const;	// the files' flattened streams, as they go on the wire
	bool HasHugeFile() const;	// a file whose stream cannot be told in 32 bits
	// The next item (the walker's), or null when the walk is over. Its path levels (u16 0, length, name) are put
	// in front of *ioCursor, which moves back; *ioSpace goes down by as much, to -1 once a level does not fit.
	TFileSysRef GetNextItem(u8 *&ioCursor, s16 &ioSpace, u16 &ioLevels, bool &outIsFolder);

	TFileSysRef mRef;
	u32 mCurrentItem;	// 0 before the folder itself went out, then the entry being walked
	CPtrList<CMyDLItem> mItems;

private:
	CMyDLFldr(const CMyDLFldr &) = delete;
	CMyDLFldr &operator=(const CMyDLFldr &) = delete;
	friend class CMyDLItem;
	bool Visit(TFileSysRef inFolder);	// false when the folder was walked already
	CMyDLFldr *mRoot;
	std::set<u64> mVisited;	// the root's: the folders taken into the tree
};

class CMyDLItem {
public:
	// The entry of that name in the folder: a file, a sub-folder, or dropped (a link, a folder already walked, a
	// walk too deep, an entry gone meanwhile).
	CMyDLItem(TFileSysRef inFolder, const u8 *inName, CMyDLFldr *inRoot, u32 inDepth);
	~CMyDLItem();
	TFileSysRef GetNextItem(u8 *&ioCursor, s16 &ioSpace, u16 &ioLevels, bool &outIsFolder);

	TFileSysRef mFile;
	CMyDLFldr *mFldr;
	bool mIsDone;
	u64 mSize;	// a file's own size
	u64 mFlattenedSize;

private:
	CMyDLItem(const CMyDLItem &) = delete;
	CMyDLItem &operator=(const CMyDLItem &) = delete;
};

// A file's flattened stream: 56 + 74 + its name (at most 63) + its size.
u64 FlattenedSizeOf(const u8 *inName, u64 inSize);
// A level in front of the cursor: u16 0, the length byte, the name.
void PrependPathLevel(u8 *&ioCursor, s16 &ioSpace, u16 &ioLevels, const u8 *inName);
