/*
 * Builds a tree of a local folder's entries once, in the constructors, then hands them out one per
 * call. Each CMyDLFldr lists its folder and wraps every entry in a CMyDLItem, which holds a file
 * reference, a nested CMyDLFldr, or nothing when the entry is dropped. Folders already taken are
 * tracked by item ID in the root's mVisited. The totals recurse over that tree. GetNextItem walks
 * it depth first, and each level on the way back up puts its own name in front of the caller's
 * path buffer, so the path reads from the top.
 */
#include "CMyDLFldr.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"

namespace {

// Paths of the walk fit 1,024 bytes and every level takes at least 4: deeper folders could never be sent.
const u32 kMaxWalkDepth = 256;
// HasHugeFile compares each file's flattened size against this.
const u64 kMaxStreamSize = 0xFFFFFFFFull;

}

u64 FlattenedSizeOf(const u8 *inName, u64 inSize)
{
	// The name counted here is capped at 63 bytes, so a 100-byte name adds 63: 56 + 74 + 63 +
	// inSize.
	u32 name = inName[0] > 63 ? 63 : inName[0];
	return 56 + 74 + name + inSize;
}

void PrependPathLevel(u8 *&ioCursor, s16 &ioSpace, u16 &ioLevels, const u8 *inName)
{
	// A level takes 2 zero bytes, the length byte and the name, so a 5-byte name needs 8. Once a
	// level does not fit, ioSpace is -1 and stays there, since -1 is below any need. The cursor
	// then no longer moves.
	s32 need = inName[0] + 3;
	if (ioSpace < need) {
		ioSpace = -1;
		return;
	}
	// The cursor moves back before writing, so levels added later, from the parent folders, land
	// in front.
	ioCursor -= need;
	WriteBE16(ioCursor, 0);
	UMemory::Copy(ioCursor + 2, inName, inName[0] + 1u);
	ioSpace = (s16)(ioSpace - need);
	ioLevels++;
}

CMyDLFldr::CMyDLFldr(TFileSysRef inRef, CMyDLFldr *inRoot, u32 inDepth)
	: mRef(inRef), mCurrentItem(0), mRoot(inRoot ? inRoot : this)
{
	try {
		Require(inRef);
		// Only the top registers itself here; each sub-folder was registered by the CMyDLItem that
		// creates it, before this constructor runs.
		if (!inRoot) Visit(mRef);
		StHdl listing(UFileSys::GetListing(mRef, 0));
		u32 offset = 0;
		u8 name[256];
		while (listing && UFileSys::GetListNext(listing, offset, name, nullptr, nullptr, nullptr, nullptr, nullptr,
				nullptr)) {
			if (!name[0]) continue;
			CMyDLItem *item = new CMyDLItem(mRef, name, mRoot, inDepth + 1);
			try {
				mItems.AddItem(item);
			} catch (...) {
				delete item;
				throw;
			}
		}
	} catch (...) {
		// A partly built object gets no destructor call, so the items made so far and the
		// reference are freed here before the exception goes on.
		for (u32 i = 1; i <= mItems.GetItemCount(); i++) delete mItems.GetItem(i);
		UFileSys::Dispose(mRef);
		throw;
	}
}

CMyDLFldr::~CMyDLFldr()
{
	for (u32 i = 1; i <= mItems.GetItemCount(); i++) delete mItems.GetItem(i);
	UFileSys::Dispose(mRef);
}

bool CMyDLFldr::Visit(TFileSysRef inFolder)
{
	u64 id = UFileSys::GetItemID(inFolder);
	// A folder without an ID cannot be checked for repeats, so it is always accepted.
	if (!id) return true;
	return mRoot->mVisited.insert(id).second;
}

u32 CMyDLFldr::GetTotalItems() const
{
	// Starts at 1 for this folder. Dropped entries, with neither file nor folder, add nothing.
	u32 n = 1;
	for (u32 i = 1; i <= mItems.GetItemCount(); i++) {
		CMyDLItem *item = mItems.GetItem(i);
		if (item->mFldr) n += item->mFldr->GetTotalItems();
		else if (item->mFile) n++;
	}
	return n;
}

u64 CMyDLFldr::GetTotalSize() const
{
	u64 n = 0;
	for (u32 i = 1; i <= mItems.GetItemCount(); i++) {
		CMyDLItem *item = mItems.GetItem(i);
		n += item->mFldr ? item->mFldr->GetTotalSize() : item->mFile ? item->mSize : 0;
	}
	return n;
}

u64 CMyDLFldr::GetFlattenedTotal() const
{
	u64 n = 0;
	for (u32 i = 1; i <= mItems.GetItemCount(); i++) {
		CMyDLItem *item = mItems.GetItem(i);
		n += item->mFldr ? item->mFldr->GetFlattenedTotal() : item->mFile ? item->mFlattenedSize : 0;
	}
	return n;
}

bool CMyDLFldr::HasHugeFile() const
{
	for (u32 i = 1; i <= mItems.GetItemCount(); i++) {
		CMyDLItem *item = mItems.GetItem(i);
		if (item->mFldr ? item->mFldr->HasHugeFile() : item->mFile && item->mFlattenedSize > kMaxStreamSize)
			return true;
	}
	return false;
}

TFileSysRef CMyDLFldr::GetNextItem(u8 *&ioCursor, s16 &ioSpace, u16 &ioLevels, bool &outIsFolder)
{
	u8 name[256];
	// The first call hands out the folder itself, with its own name as the only level.
	if (mCurrentItem == 0) {
		mCurrentItem = 1;
		outIsFolder = true;
		UFileSys::GetName(mRef, name, nullptr);
		PrependPathLevel(ioCursor, ioSpace, ioLevels, name);
		return mRef;
	}
	for (; mCurrentItem <= mItems.GetItemCount(); mCurrentItem++) {
		// mCurrentItem moves on only when an entry returns null, so a sub-folder is asked again on
		// the next call until it runs dry. Its levels come first, then this folder's name goes in
		// front.
		TFileSysRef next = mItems.GetItem(mCurrentItem)->GetNextItem(ioCursor, ioSpace, ioLevels, outIsFolder);
		if (!next) continue;
		UFileSys::GetName(mRef, name, nullptr);
		PrependPathLevel(ioCursor, ioSpace, ioLevels, name);
		return next;
	}
	return nullptr;
}

CMyDLItem::CMyDLItem(TFileSysRef inFolder, const u8 *inName, CMyDLFldr *inRoot, u32 inDepth)
	: mFile(nullptr), mFldr(nullptr), mIsDone(false), mSize(0), mFlattenedSize(0)
{
	StFileSysRef ref(UFileSys::New(inFolder, nullptr, inName, 0, nullptr));
	bool isFolder = false;
	// Links and entries that vanished keep neither mFile nor mFldr and are skipped by every walk
	// and total.
	if (!UFileSys::Exists(ref.mRef, &isFolder) || UFileSys::IsLink(ref.mRef)) return;
	if (!isFolder) {
		mSize = UFileSys::GetSize64(ref.mRef);
		mFlattenedSize = FlattenedSizeOf(inName, mSize);
		mFile = ref.mRef;
		// The reference moves to mFile; clearing it keeps StFileSysRef from disposing it.
		ref.mRef = nullptr;
		return;
	}
	// A folder that is too deep or already visited is dropped, so no folder is walked twice.
	if (inDepth > kMaxWalkDepth || !inRoot->Visit(ref.mRef)) return;
	TFileSysRef folder = ref.mRef;
	ref.mRef = nullptr;
	mFldr = new CMyDLFldr(folder, inRoot, inDepth);
}

CMyDLItem::~CMyDLItem()
{
	UFileSys::Dispose(mFile);
	delete mFldr;
}

TFileSysRef CMyDLItem::GetNextItem(u8 *&ioCursor, s16 &ioSpace, u16 &ioLevels, bool &outIsFolder)
{
	if (mFldr) return mFldr->GetNextItem(ioCursor, ioSpace, ioLevels, outIsFolder);
	// A file goes out once; after that mIsDone makes later calls return null.
	if (!mFile || mIsDone) return nullptr;
	mIsDone = true;
	outIsFolder = false;
	u8 name[256];
	UFileSys::GetName(mFile, name, nullptr);
	PrependPathLevel(ioCursor, ioSpace, ioLevels, name);
	return mFile;
}
