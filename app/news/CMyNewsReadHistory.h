#pragma once
// The news read history: per category (by the server's GUID) the ids of the articles the user has read, kept in
// the block-structured file "News History" across sessions. Portable: files through UFileSys only.
#include "Base.h"
#include "CBoolArray.h"
#include "UGUID.h"
#include <vector>

// The file's layout and the caps that keep a damaged file from causing huge or wrapped allocations.
enum : u32 {
	kNZHeaderSize = 512,
	kNZHeaderReadSize = 40,
	kNZVersion = 2,
	kNZBlockSize = 32,
	kNZCatRecordSize = 28,
	kNZMaxCategories = 500,
	kNZFirstBitmapBlock = 439,	// after the table's 438 blocks
	kNZBitmapBlocks = 2,
	kNZFirstFreeHint = 56,
	kNZFirstSerial = 1,
	kNZEvictCount = 15,
	kNZMaxEvictCount = 32,
	kNZMinBlockSize = 4,
	kNZMaxBlockSize = 4096,
	kNZMaxTableSize = 10000,	// categories a file may declare
	kNZMaxReadIDs = 1u << 20,	// ids one list may hold
	kNZMaxFileSize = 64u << 20,
	kNZFileType = 0x6E7A6372,	// 'nzcr'
	kNZFileCreator = 0x43525643	// 'CRVC'
};

// The read ids of one category, ascending. Reference counted: the history holds one reference while the list is
// loaded, and a window that keeps the list holds its own, so a list evicted or unloaded under a window stays
// valid (it is then no longer saved).
class CNZReadList {
public:
	CNZReadList(const u32 *inIDs, u32 inCount);	// copies the ids; mRefs is 1
	void Retain() { mRefs++; }
	void Release();	// deletes the list at the last release

	void SetRead(u32 inID, bool inRead);
	bool CheckRead(u32 inID);	// whether read; flags the id as seen in the current listing
	void PurgeUnchecked();	// forgets the ids not seen since the last purge
	bool IsRead(u32 inID) const;
	u32 GetIDCount() const { return (u32)mID.size(); }
	const u32 *GetIDs() const { return mID.data(); }

	u32 mRefs;
	std::vector<u32> mID;
	u32 mTotalCount;	// articles in the category's current listing
	CBoolArray mCheckedList;	// one flag per id (1-based)
	bool mHasChanged;

private:
	~CNZReadList() = default;
	u32 LowerBound(u32 inID) const;
	CNZReadList(const CNZReadList &) = delete;
	CNZReadList &operator=(const CNZReadList &) = delete;
};

// One category of the table in memory.
struct SMyNzHistCatGUIDItm {
	u8 guid[kGUIDFlatSize];	// as received from the server
	u32 fileOffset;	// first block of the id list; 0 for none
	u32 accessSN;
	u32 addSN;	// as read from the file
	u32 servAddSN;	// the server's serial last passed to IsNewAddSN
	CNZReadList *lst;	// one reference held while loaded
};

class CMyNewsReadHistory {
public:
	// Opens or creates the file (the history takes the reference). A damaged file is set aside (recycle bin, or
	// renamed "name.bad" when the bin refuses) and a new one made; an error making the new one passes on.
	explicit CMyNewsReadHistory(TFileSysRef inRef);
	~CMyNewsReadHistory();

	// The category's list, loaded on first use; null for the all-zero GUID. The history keeps it: a caller
	// that holds it beyond the call Retains it.
	CNZReadList *GetReadList(const SGUID &inGUID);
	bool IsNewAddSN(const SGUID &inGUID, u32 inServerAddSN);	// whether the category may hold unread articles
	void PurgeToDisk();	// writes every changed list and the table, and unloads the lists

	u32 GetCategoryCount() const { return (u32)mList.size(); }
	const SMyNzHistCatGUIDItm *GetCategory(u32 inIndex) const { return &mList[inIndex]; }	// 0-based
	u32 GetNextSN() const { return mNextSN; }
	u32 GetMaxCount() const { return mCatMaxCount; }
	static bool IsZeroGUID(const SGUID &inGUID);

	struct SFile {
		TFileSysRef ref;
		u32 blockSize;
		u32 allocTabOffset;	// first block of the bitmap
		u32 allocTableSize;	// in blocks
		u32 allocTabFirstFree;	// 1-based byte of the bitmap where searches start
		u32 catOffset;	// first block of the table
	};
	SFile mFile;
	u32 mNextSN;
	u32 mCatMaxCount;
	std::vector<SMyNzHistCatGUIDItm> mList;

	// The internal steps, open for the tests.
	void PurgeOldest(u32 inCount);
	// How a damaged file goes into the recycle bin; a test can make the bin refuse.
	typedef void (*TTrashProc)(TFileSysRef inRef);
	static TTrashProc sTrashProc;

private:
	class CImage;
	void Load();
	void MakeNewFile();
	void SetAside();
	void ClearTable();
	u32 FindIndex(const u8 *inGUID, bool &outFound) const;
	CNZReadList *LoadList(SMyNzHistCatGUIDItm &ioEntry);
	bool IsListPlaceSound(u32 inFirst, u32 inBlocks) const;
	u32 BlocksFor(u32 inCount) const;
	u32 TableBlocks() const;	// reserved for the table's maximum
	u32 Allocate(CImage &ioImage, u32 inBlocks);
	void Deallocate(CImage &ioImage, u32 inFirst, u32 inBlocks);
	void MarkBlocks(CImage &ioImage, u32 inFirst, u32 inBlocks, bool inUsed);
	void MarkReservedBlocks(CImage &ioImage);
	void DeallocateIDs(CImage &ioImage, u32 inFirst);
	void GrowBitmap(CImage &ioImage);
	void WriteAllocInfo(CImage &ioImage);
	void WriteImage(const CImage &inImage);

	CMyNewsReadHistory(const CMyNewsReadHistory &) = delete;
	CMyNewsReadHistory &operator=(const CMyNewsReadHistory &) = delete;
};
