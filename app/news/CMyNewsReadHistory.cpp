/*
 * Keeps the ids of read articles per category in a block-structured file. The file holds a
 * 512-byte header, a table of 28-byte records sorted by flat GUID, a free-block bitmap and one id
 * list per category. Blocks are numbered from 1 after the header. Load checks the header and reads
 * the table, and GetReadList loads each list lazily into a reference-counted CNZReadList.
 * PurgeToDisk and PurgeOldest copy the whole file into a CImage, edit the bitmap, lists and table
 * there, and write it back whole. They update the entries in memory only after that write
 * succeeds. accessSN, drawn from mNextSN, ranks the entries when a full table must evict.
 */
#include "CMyNewsReadHistory.h"
#include "CorvanePrefs.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include <algorithm>
#include <cstring>

namespace {

// Byte offsets of the header's big-endian fields; the allocation info at 12 is three words: the
// bitmap's first block, its length in blocks and the search hint.
enum : u32 {
	kOffMagic = 0, kOffVersion = 4, kOffBlockSize = 8, kOffAllocInfo = 12, kOffCatOffset = 24, kOffMaxCount = 28,
	kOffCount = 32, kOffNextSN = 36
};
const u32 kMagic = 0x6E7A6372;	// 'nzcr'
// Length-prefixed suffix added to the file name when the file is set aside.
const u8 kAsideSuffix[] = "\x04.bad";

// The error for any size, offset or order that fails a check; the constructor catches it to set an
// existing file aside.
[[noreturn]] void FailDamaged()
{
	__Fail(errorType_General, 9);
}

void TrashFile(TFileSysRef inRef)
{
	UFileSys::MoveToTrash(inRef);
}

}	// namespace

CMyNewsReadHistory::TTrashProc CMyNewsReadHistory::sTrashProc = TrashFile;

// ---- The read list ----

CNZReadList::CNZReadList(const u32 *inIDs, u32 inCount) : mRefs(1), mTotalCount(0), mHasChanged(false)
{
	if (inCount) mID.assign(inIDs, inIDs + inCount);
	// mCheckedList is 1-based, so flag k + 1 belongs to mID[k]; every flag starts unchecked.
	mCheckedList.InsertItems(1, inCount, false);
}

void CNZReadList::Release()
{
	// The destructor is private, so lists are only ever freed here, at the last release.
	if (mRefs && --mRefs == 0) delete this;
}

u32 CNZReadList::LowerBound(u32 inID) const
{
	return (u32)(std::lower_bound(mID.begin(), mID.end(), inID) - mID.begin());
}

bool CNZReadList::IsRead(u32 inID) const
{
	// Binary search, which relies on mID staying strictly ascending.
	u32 pos = LowerBound(inID);
	return pos < mID.size() && mID[pos] == inID;
}

// Keeps mID ascending and mCheckedList aligned with it: a removal drops the matching flag, and an
// insertion adds a checked one at the same place. With ids {3, 8}, SetRead(5, true) finds pos 1,
// inserts a flag at 2 and gives {3, 5, 8}. Adding stops silently at kNZMaxReadIDs, and only a real
// change sets mHasChanged.
void CNZReadList::SetRead(u32 inID, bool inRead)
{
	u32 pos = LowerBound(inID);
	bool found = pos < mID.size() && mID[pos] == inID;
	if (found == inRead) return;
	if (found) {
		mID.erase(mID.begin() + pos);
		mCheckedList.RemoveItem(pos + 1);
	} else {
		if (mID.size() >= kNZMaxReadIDs) return;
		if (mID.size() == mID.capacity()) mID.reserve(mID.size() + 32);
		// A newly read id counts as seen in the current listing, so the next PurgeUnchecked keeps
		// it.
		mCheckedList.InsertItem(pos + 1, true);
		mID.insert(mID.begin() + pos, inID);
	}
	mHasChanged = true;
}

bool CNZReadList::CheckRead(u32 inID)
{
	u32 pos = LowerBound(inID);
	// An id that is not in the list is not added, and no flag changes.
	if (pos >= mID.size() || mID[pos] != inID) return false;
	mCheckedList.SetItem(pos + 1, true);
	return true;
}

// Compacts in place, keeping the ids whose flag is set, then leaves every remaining flag unchecked
// for the next listing. With ids {2, 4, 9} and only 4 and 9 checked, the result is {4, 9}, both
// unchecked, and mHasChanged is set.
void CNZReadList::PurgeUnchecked()
{
	u32 kept = 0;
	for (u32 i = 0; i < mID.size(); i++)
		if (mCheckedList.GetItem(i + 1)) mID[kept++] = mID[i];
	if (kept != mID.size()) mHasChanged = true;
	mID.resize(kept);
	mCheckedList.Clear();
	mCheckedList.InsertItems(1, kept, false);
}

// ---- The file in memory, for the operations that rewrite it: they work on the image and put it in place whole ----

class CMyNewsReadHistory::CImage {
public:
	// Reads the whole file into memory; a file over kNZMaxFileSize or a short read raises the
	// damaged-file error.
	explicit CImage(TFileSysRef inRef)
	{
		UFileSys::Open(inRef, kFSPerm_Read);
		StFileOpener opener(inRef);
		u32 size = UFileSys::GetSize(inRef);
		if (size > kNZMaxFileSize) FailDamaged();
		mBytes.resize(size);
		if (size && UFileSys::Read(inRef, 0, mBytes.data(), size) != size) FailDamaged();
	}
	// Gives a short count at the end of the image and 0 past it, so callers can detect missing
	// bytes without an exception.
	u32 Read(u64 inOffset, void *outData, u32 inSize) const
	{
		if (inOffset >= mBytes.size()) return 0;
		u32 n = (u32)std::min<u64>(inSize, mBytes.size() - inOffset);
		if (n) std::memcpy(outData, mBytes.data() + inOffset, n);
		return n;
	}
	void ReadExactly(u64 inOffset, void *outData, u32 inSize) const
	{
		if (Read(inOffset, outData, inSize) != inSize) FailDamaged();
	}
	// Writing past the end extends the image with zero bytes, so a grown bitmap or a new list can
	// land beyond the old size; the cap stops a bad offset from growing it without bound.
	void Write(u64 inOffset, const void *inData, u32 inSize)
	{
		if (inOffset + inSize > kNZMaxFileSize) FailDamaged();
		if (inOffset + inSize > mBytes.size()) mBytes.resize((size_t)(inOffset + inSize));
		if (inSize) std::memcpy(mBytes.data() + inOffset, inData, inSize);
	}
	void WriteBE32At(u64 inOffset, u32 inValue)
	{
		u8 b[4];
		WriteBE32(b, inValue);
		Write(inOffset, b, 4);
	}
	const std::vector<u8> &Bytes() const { return mBytes; }

private:
	std::vector<u8> mBytes;
};

// ---- The history ----

CMyNewsReadHistory::CMyNewsReadHistory(TFileSysRef inRef) : mFile(), mNextSN(0), mCatMaxCount(0)
{
	// The reference is stored before the try, so the failure path can dispose of it.
	mFile.ref = inRef;
	try {
		Require(inRef);
		bool existed = UFileSys::Exists(inRef, nullptr);
		// Only a file that existed before is set aside and recreated; a failure while making a new
		// file passes on. The second Load creates the file anew because SetAside has removed the
		// old one.
		try {
			Load();
		} catch (const SError &) {
			if (!existed) throw;
			ClearTable();
			SetAside();
			Load();
		}
	} catch (...) {
		// The destructor does not run when a constructor throws, so the lists and the reference
		// are released here.
		ClearTable();
		UFileSys::Dispose(mFile.ref);
		throw;
	}
}

CMyNewsReadHistory::~CMyNewsReadHistory()
{
	ClearTable();
	UFileSys::Dispose(mFile.ref);
}

bool CMyNewsReadHistory::IsZeroGUID(const SGUID &inGUID)
{
	u8 flat[kGUIDFlatSize];
	UGUID::Flatten(inGUID, flat);
	for (u8 b : flat)
		if (b) return false;
	return true;
}

// Drops the history's reference to each loaded list (a window holding its own keeps that list) and
// resets every file field except the reference, which the history still owns.
void CMyNewsReadHistory::ClearTable()
{
	for (SMyNzHistCatGUIDItm &entry : mList)
		if (entry.lst) entry.lst->Release();
	mList.clear();
	TFileSysRef ref = mFile.ref;
	mFile = SFile();
	mFile.ref = ref;
	mNextSN = 0;
	mCatMaxCount = 0;
}

void CMyNewsReadHistory::MakeNewFile()
{
	// Block 439 starts at (439 - 1) * 32 + 512 = 14528; the bitmap's 2 blocks give 64 bytes, which
	// describe 512 blocks.
	const u32 bitmapAt = (kNZFirstBitmapBlock - 1) * kNZBlockSize + kNZHeaderSize;
	const u32 bitmapSize = kNZBitmapBlocks * kNZBlockSize;
	std::vector<u8> bytes(bitmapAt + bitmapSize, 0);
	u8 *h = bytes.data();
	WriteBE32(h + kOffMagic, kMagic);
	WriteBE32(h + kOffVersion, kNZVersion);
	WriteBE32(h + kOffBlockSize, kNZBlockSize);
	WriteBE32(h + kOffAllocInfo, kNZFirstBitmapBlock);
	WriteBE32(h + kOffAllocInfo + 4, kNZBitmapBlocks);
	// The hint, a 1-based byte of the bitmap, points just past the 55 bytes whose bits cover
	// blocks 1 to 440.
	WriteBE32(h + kOffAllocInfo + 8, kNZFirstFreeHint);
	WriteBE32(h + kOffCatOffset, 1);
	WriteBE32(h + kOffMaxCount, kNZMaxCategories);
	WriteBE32(h + kOffCount, 0);
	WriteBE32(h + kOffNextSN, kNZFirstSerial);
	// Blocks 1 to 440 in use: the table's 438 and the bitmap's own 2.
	std::memset(h + bitmapAt, 0xFF, (kNZFirstBitmapBlock + kNZBitmapBlocks - 1) / 8);
	CMyPrefs::WriteReplacing(mFile.ref, kNZFileType, kNZFileCreator, h, (u32)bytes.size());
}

// The table, after the header and every value it gives have been checked: a damaged file raises (1, 7 to 9).
void CMyNewsReadHistory::Load()
{
	ClearTable();
	CMyPrefs::RecoverBackup(mFile.ref);
	if (!UFileSys::Exists(mFile.ref, nullptr)) MakeNewFile();
	UFileSys::Open(mFile.ref, kFSPerm_Read);
	StFileOpener opener(mFile.ref);
	u32 fileSize = UFileSys::GetSize(mFile.ref);
	u8 head[kNZHeaderReadSize];
	// The header is read in full before any check; a shorter file counts as damaged.
	if (UFileSys::Read(mFile.ref, 0, head, sizeof(head)) < sizeof(head)) FailDamaged();
	if (ReadBE32(head + kOffMagic) != kMagic) __Fail(errorType_General, 8);
	if (ReadBE32(head + kOffVersion) != kNZVersion) __Fail(errorType_General, 7);
	if (fileSize > kNZMaxFileSize) FailDamaged();
	// The values go into a copy, so mFile changes only after every check has passed.
	SFile f = mFile;
	f.blockSize = ReadBE32(head + kOffBlockSize);
	f.allocTabOffset = ReadBE32(head + kOffAllocInfo);
	f.allocTableSize = ReadBE32(head + kOffAllocInfo + 4);
	f.allocTabFirstFree = ReadBE32(head + kOffAllocInfo + 8);
	f.catOffset = ReadBE32(head + kOffCatOffset);
	u32 maxCount = ReadBE32(head + kOffMaxCount), count = ReadBE32(head + kOffCount);
	if (f.blockSize < kNZMinBlockSize || f.blockSize > kNZMaxBlockSize || f.blockSize % 4) FailDamaged();
	if (!maxCount || maxCount > kNZMaxTableSize || count > maxCount) FailDamaged();
	if (!f.catOffset || !f.allocTabOffset || !f.allocTableSize) FailDamaged();
	u64 bs = f.blockSize;
	// Block b starts at byte (b - 1) * blockSize + 512.
	u64 bitmapStart = (u64)(f.allocTabOffset - 1) * bs + kNZHeaderSize;
	u64 bitmapBytes = (u64)f.allocTableSize * bs;
	if (bitmapStart + bitmapBytes > fileSize) FailDamaged();
	// The table's reserved blocks and the bitmap's must not overlap, and the bitmap must describe both.
	u64 tableBlocks = ((u64)maxCount * kNZCatRecordSize + bs - 1) / bs;
	// Inclusive last blocks: a new file gives tableEnd 1 + 438 - 1 = 438 and bitmapEnd 439 + 2 - 1
	// = 440, both within the 512 bits of its bitmap.
	u64 tableEnd = f.catOffset + tableBlocks - 1, bitmapEnd = (u64)f.allocTabOffset + f.allocTableSize - 1;
	if (!(tableEnd < f.allocTabOffset || bitmapEnd < f.catOffset)) FailDamaged();
	if (std::max(tableEnd, bitmapEnd) > bitmapBytes * 8) FailDamaged();
	u64 tableStart = (u64)(f.catOffset - 1) * bs + kNZHeaderSize;
	// Only count records are read, though the blocks reserved for the table hold maxCount records.
	u32 tableSize = count * kNZCatRecordSize;
	if (tableStart + tableSize > fileSize) FailDamaged();
	std::vector<u8> table(tableSize);
	if (tableSize && UFileSys::Read(mFile.ref, (u32)tableStart, table.data(), tableSize) != tableSize) FailDamaged();
	std::vector<SMyNzHistCatGUIDItm> list(count);
	for (u32 i = 0; i < count; i++) {
		const u8 *r = table.data() + i * kNZCatRecordSize;
		SMyNzHistCatGUIDItm &e = list[i];
		std::memcpy(e.guid, r, kGUIDFlatSize);
		e.fileOffset = ReadBE32(r + 16);
		e.accessSN = ReadBE32(r + 20);
		// servAddSN starts equal to the stored serial until IsNewAddSN records the server's
		// serial.
		e.addSN = e.servAddSN = ReadBE32(r + 24);
		e.lst = nullptr;
		// The binary search needs them strictly ascending.
		if (i && std::memcmp(list[i - 1].guid, e.guid, kGUIDFlatSize) >= 0) FailDamaged();
	}
	mFile = f;
	mCatMaxCount = maxCount;
	mNextSN = ReadBE32(head + kOffNextSN);
	mList.swap(list);
}

// Into the recycle bin; when the bin refuses, renamed "name.bad" beside it; when that fails too, deleted.
void CMyNewsReadHistory::SetAside()
{
	// Errors from the bin are swallowed; whether the file still exists decides the next step.
	try {
		sTrashProc(mFile.ref);
	} catch (const SError &) {
	}
	if (!UFileSys::Exists(mFile.ref, nullptr)) return;
	u8 name[256];
	UFileSys::GetName(mFile.ref, name, nullptr);
	// The name is length-prefixed; the suffix is added only when the result fits in 255 bytes, and
	// otherwise the file is just deleted below.
	if (name[0] + kAsideSuffix[0] <= 255) {
		std::memcpy(name + 1 + name[0], kAsideSuffix + 1, kAsideSuffix[0]);
		name[0] = (u8)(name[0] + kAsideSuffix[0]);
		try {
			StFileSysRef aside(UFileSys::Clone(mFile.ref));
			UFileSys::SetRefName(aside.mRef, name);
			// An earlier .bad file is deleted so the move can take its name.
			if (UFileSys::Exists(aside.mRef, nullptr)) UFileSys::DeleteFile(aside.mRef);
			StFileSysRef moving(UFileSys::Clone(mFile.ref));
			UFileSys::MoveAndRename(moving.mRef, aside.mRef, nullptr);
		} catch (const SError &) {
		}
	}
	// Whatever happened above, the original name is freed here so Load can create a new file under
	// it.
	if (UFileSys::Exists(mFile.ref, nullptr)) UFileSys::DeleteFile(mFile.ref);
}

// The returned index is where the GUID is, or where inserting it keeps the table ascending.
u32 CMyNewsReadHistory::FindIndex(const u8 *inGUID, bool &outFound) const
{
	auto it = std::lower_bound(mList.begin(), mList.end(), inGUID,
		[](const SMyNzHistCatGUIDItm &e, const u8 *g) { return std::memcmp(e.guid, g, kGUIDFlatSize) < 0; });
	outFound = it != mList.end() && std::memcmp(it->guid, inGUID, kGUIDFlatSize) == 0;
	return (u32)(it - mList.begin());
}

// A list is a count word followed by 4-byte ids; 10 ids in 32-byte blocks need (11 * 4 + 31) / 32
// = 2 blocks.
u32 CMyNewsReadHistory::BlocksFor(u32 inCount) const
{
	return (u32)(((u64)inCount + 1) * 4 + mFile.blockSize - 1) / mFile.blockSize;
}

u32 CMyNewsReadHistory::TableBlocks() const
{
	// For a new file: 500 records of 28 bytes in 32-byte blocks give (14000 + 31) / 32 = 438
	// blocks.
	return (u32)(((u64)mCatMaxCount * kNZCatRecordSize + mFile.blockSize - 1) / mFile.blockSize);
}

// A list's blocks lie inside what the bitmap describes and outside the table and the bitmap.
bool CMyNewsReadHistory::IsListPlaceSound(u32 inFirst, u32 inBlocks) const
{
	if (!inFirst || !inBlocks) return false;
	u64 last = (u64)inFirst + inBlocks - 1;
	u64 tableLast = (u64)mFile.catOffset + TableBlocks() - 1;
	u64 bitmapLast = (u64)mFile.allocTabOffset + mFile.allocTableSize - 1;
	if (!(last < mFile.catOffset || inFirst > tableLast)) return false;
	if (!(last < mFile.allocTabOffset || inFirst > bitmapLast)) return false;
	// The bitmap's bits bound the block numbers: 64 bytes give 512 bits, so a list may end at
	// block 512 at most.
	return last <= (u64)mFile.allocTableSize * mFile.blockSize * 8;
}

// A damaged list reads as empty and changed, and forgets its old blocks, so it is written anew in a fresh place.
CNZReadList *CMyNewsReadHistory::LoadList(SMyNzHistCatGUIDItm &ioEntry)
{
	std::vector<u32> ids;
	bool damaged = false;
	if (ioEntry.fileOffset) {
		UFileSys::Open(mFile.ref, kFSPerm_Read);
		StFileOpener opener(mFile.ref);
		u32 fileSize = UFileSys::GetSize(mFile.ref);
		u64 at = (u64)(ioEntry.fileOffset - 1) * mFile.blockSize + kNZHeaderSize;
		u8 countBytes[4];
		// Each check can mark the list damaged; the count is big-endian, while the ids are read
		// little-endian.
		damaged = at + 4 > fileSize || UFileSys::Read(mFile.ref, (u32)at, countBytes, 4) != 4;
		u32 count = damaged ? 0 : ReadBE32(countBytes);
		damaged = damaged || count > kNZMaxReadIDs || at + 4 + (u64)count * 4 > fileSize ||
			!IsListPlaceSound(ioEntry.fileOffset, BlocksFor(count));
		if (!damaged && count) {
			std::vector<u8> raw((size_t)count * 4);
			damaged = UFileSys::Read(mFile.ref, (u32)at + 4, raw.data(), count * 4) != count * 4;
			ids.resize(count);
			for (u32 i = 0; i < count && !damaged; i++) {
				ids[i] = ReadLE32(raw.data() + i * 4);
				// The ids must be strictly ascending, as the binary searches need; a duplicate or
				// a step down counts as damage.
				damaged = i && ids[i] <= ids[i - 1];
			}
		}
	}
	if (damaged) {
		ids.clear();
		ioEntry.fileOffset = 0;
	}
	CNZReadList *list = new CNZReadList(ids.data(), (u32)ids.size());
	list->mHasChanged = damaged;
	ioEntry.lst = list;
	// Loading counts as an access, so recently used categories are the last to be evicted.
	ioEntry.accessSN = mNextSN++;
	return list;
}

// Loops because eviction makes room: a GUID missing from a full table triggers PurgeOldest, then
// the search runs again and the insert point is recomputed. A new entry has fileOffset 0 and an
// empty list; if the insert throws, that list is released so it does not leak.
CNZReadList *CMyNewsReadHistory::GetReadList(const SGUID &inGUID)
{
	if (IsZeroGUID(inGUID)) return nullptr;
	u8 flat[kGUIDFlatSize];
	UGUID::Flatten(inGUID, flat);
	for (;;) {
		bool found;
		u32 index = FindIndex(flat, found);
		if (found) {
			SMyNzHistCatGUIDItm &entry = mList[index];
			return entry.lst ? entry.lst : LoadList(entry);
		}
		if (mList.size() < mCatMaxCount) {
			SMyNzHistCatGUIDItm entry = {};
			std::memcpy(entry.guid, flat, kGUIDFlatSize);
			entry.accessSN = mNextSN++;
			entry.lst = new CNZReadList(nullptr, 0);
			try {
				mList.insert(mList.begin() + index, entry);
			} catch (...) {
				entry.lst->Release();
				throw;
			}
			return mList[index].lst;
		}
		// Removes at least one entry, since the table is full and mCatMaxCount is never 0 after
		// Load; a failed write throws and ends the loop.
		PurgeOldest(kNZEvictCount);
	}
}

// Unknown categories count as new. A loaded list compares its id count with the listing's total:
// 12 read of 15 means unread articles remain. Without a loaded list, the stored serial is compared
// with the server's, which is also remembered for the next PurgeToDisk.
bool CMyNewsReadHistory::IsNewAddSN(const SGUID &inGUID, u32 inServerAddSN)
{
	if (IsZeroGUID(inGUID)) return false;
	u8 flat[kGUIDFlatSize];
	UGUID::Flatten(inGUID, flat);
	bool found;
	u32 index = FindIndex(flat, found);
	if (!found) return true;
	SMyNzHistCatGUIDItm &entry = mList[index];
	entry.servAddSN = inServerAddSN;
	if (entry.lst) return entry.lst->mTotalCount != entry.lst->GetIDCount();
	return entry.addSN < inServerAddSN;
}

void CMyNewsReadHistory::WriteImage(const CImage &inImage)
{
	const std::vector<u8> &bytes = inImage.Bytes();
	CMyPrefs::WriteReplacing(mFile.ref, kNZFileType, kNZFileCreator, bytes.data(), (u32)bytes.size());
}

// Keeps the header's copy of the bitmap's place and hint in step with mFile inside the image.
void CMyNewsReadHistory::WriteAllocInfo(CImage &ioImage)
{
	u8 info[12];
	WriteBE32(info, mFile.allocTabOffset);
	WriteBE32(info + 4, mFile.allocTableSize);
	WriteBE32(info + 8, mFile.allocTabFirstFree);
	ioImage.Write(kOffAllocInfo, info, sizeof(info));
}

// Bits outside the bitmap are never touched: such a run is left as it is.
void CMyNewsReadHistory::MarkBlocks(CImage &ioImage, u32 inFirst, u32 inBlocks, bool inUsed)
{
	u64 bits = (u64)mFile.allocTableSize * mFile.blockSize * 8;
	// Block b is bit b - 1, most significant bit first in each byte: blocks 9 to 11 are bits 8 to
	// 10, all in byte 1, with masks 0x80, 0x40 and 0x20.
	if (!inFirst || !inBlocks || (u64)inFirst - 1 + inBlocks > bits) return;
	u64 base = (u64)(mFile.allocTabOffset - 1) * mFile.blockSize + kNZHeaderSize;
	u32 firstBit = inFirst - 1, lastBit = inFirst - 1 + inBlocks - 1;
	u32 firstByte = firstBit / 8, bytes = lastBit / 8 - firstByte + 1;
	std::vector<u8> run(bytes);
	ioImage.ReadExactly(base + firstByte, run.data(), bytes);
	for (u32 bit = firstBit; bit <= lastBit; bit++) {
		u8 mask = (u8)(0x80 >> (bit % 8));
		u8 &byte = run[bit / 8 - firstByte];
		byte = inUsed ? (u8)(byte | mask) : (u8)(byte & ~mask);
	}
	ioImage.Write(base + firstByte, run.data(), bytes);
}

void CMyNewsReadHistory::Deallocate(CImage &ioImage, u32 inFirst, u32 inBlocks)
{
	MarkBlocks(ioImage, inFirst, inBlocks, false);
}

// A damaged bitmap may mark the table's blocks or its own free: they are in use whatever it says, so no list is
// ever written over them.
void CMyNewsReadHistory::MarkReservedBlocks(CImage &ioImage)
{
	MarkBlocks(ioImage, mFile.catOffset, TableBlocks(), true);
	MarkBlocks(ioImage, mFile.allocTabOffset, mFile.allocTableSize, true);
}

// Frees a list's blocks according to its stored count. An unreadable count, or a list failing
// IsListPlaceSound, frees nothing, so a damaged list never clears the table's or the bitmap's
// bits.
void CMyNewsReadHistory::DeallocateIDs(CImage &ioImage, u32 inFirst)
{
	if (!inFirst) return;
	u8 countBytes[4];
	u64 at = (u64)(inFirst - 1) * mFile.blockSize + kNZHeaderSize;
	if (ioImage.Read(at, countBytes, 4) != 4) return;
	u32 count = ReadBE32(countBytes);
	if (count > kNZMaxReadIDs || !IsListPlaceSound(inFirst, BlocksFor(count))) return;
	Deallocate(ioImage, inFirst, BlocksFor(count));
}

// The new bitmap goes after the blocks the old one describes. It grows by one block, or by more where one would
// not describe its own blocks.
void CMyNewsReadHistory::GrowBitmap(CImage &ioImage)
{
	u64 bs = mFile.blockSize, oldFirst = mFile.allocTabOffset, oldLength = mFile.allocTableSize;
	// The new bitmap starts at the first block the old one cannot describe. A 2-block bitmap in
	// 32-byte blocks describes 512 blocks, so the new one starts at 513 with 3 blocks, whose 768
	// bits cover its own blocks 513 to 515.
	u64 newFirst = oldLength * bs * 8 + 1, newLength = oldLength + 1;
	while (newFirst + newLength - 1 > newLength * bs * 8) newLength++;
	if ((newFirst - 1) * bs + kNZHeaderSize + newLength * bs > kNZMaxFileSize) FailDamaged();
	std::vector<u8> bitmap((size_t)(newLength * bs), 0);
	u64 oldStart = (oldFirst - 1) * bs + kNZHeaderSize;
	ioImage.ReadExactly(oldStart, bitmap.data(), (u32)(oldLength * bs));
	// In the copy, the old bitmap's blocks are marked free and the new one's in use.
	for (u64 b = oldFirst; b < oldFirst + oldLength; b++) bitmap[(b - 1) / 8] &= (u8)~(0x80 >> ((b - 1) % 8));
	for (u64 b = newFirst; b < newFirst + newLength; b++) bitmap[(b - 1) / 8] |= (u8)(0x80 >> ((b - 1) % 8));
	ioImage.Write((newFirst - 1) * bs + kNZHeaderSize, bitmap.data(), (u32)bitmap.size());
	mFile.allocTabOffset = (u32)newFirst;
	mFile.allocTableSize = (u32)newLength;
	// For the initial bitmap at 439 with length 2 this gives (438 + 2 + 7) / 8 = 55; the hint is
	// only ever lowered here.
	u32 hint = (u32)((oldFirst - 1 + oldLength + 7) / 8);
	if (hint < mFile.allocTabFirstFree) mFile.allocTabFirstFree = hint;
	WriteAllocInfo(ioImage);
}

// First fit from the hint's word on; without a free run the bitmap grows and the search starts again.
u32 CMyNewsReadHistory::Allocate(CImage &ioImage, u32 inBlocks)
{
	for (;;) {
		u32 bitmapBytes = mFile.allocTableSize * mFile.blockSize;
		u64 base = (u64)(mFile.allocTabOffset - 1) * mFile.blockSize + kNZHeaderSize;
		std::vector<u8> bitmap(bitmapBytes);
		ioImage.ReadExactly(base, bitmap.data(), bitmapBytes);
		u32 hint = mFile.allocTabFirstFree;
		// A zero or out-of-range hint restarts the search at byte 1.
		if (!hint || hint > bitmapBytes) hint = 1;
		// The search starts at the 32-bit word that holds the hint's byte: hint 56 gives byte 52,
		// bit 416.
		u64 bit = (u64)((hint - 1) / 4 * 4) * 8, bits = (u64)bitmapBytes * 8;
		auto isSet = [&](u64 b) { return (bitmap[b / 8] & (0x80 >> (b % 8))) != 0; };
		while (bit + inBlocks <= bits) {
			// An aligned word with every bit set is skipped in one step.
			if (bit % 32 == 0 && bit + 32 <= bits && ReadBE32(&bitmap[bit / 8]) == 0xFFFFFFFF) {
				bit += 32;
				continue;
			}
			if (isSet(bit)) {
				bit++;
				continue;
			}
			u32 run = 0;
			while (run < inBlocks && !isSet(bit + run)) run++;
			if (run < inBlocks) {
				// A run cut short by a used block resumes just past that block.
				bit += run + 1;
				continue;
			}
			for (u64 b = bit; b < bit + inBlocks; b++) bitmap[b / 8] |= (u8)(0x80 >> (b % 8));
			// The written range starts at the word boundary of the run's first byte and covers
			// every changed byte; the block returned is bit + 1.
			u32 firstByte = (u32)(bit / 32 * 4), lastByte = (u32)((bit + inBlocks - 1) / 8);
			ioImage.Write(base + firstByte, &bitmap[firstByte], lastByte - firstByte + 1);
			WriteAllocInfo(ioImage);
			return (u32)bit + 1;
		}
		// No run fits anywhere: the bitmap grows (raising when the file would pass its cap), and
		// the search repeats over the larger bitmap.
		GrowBitmap(ioImage);
	}
}

// The file is rewritten through a temporary one; the lists stay loaded and the table unchanged when that fails.
void CMyNewsReadHistory::PurgeToDisk()
{
	if (mList.empty()) return;
	SFile saved = mFile;
	std::vector<u32> offsets(mList.size()), stored(mList.size());
	try {
		CImage image(mFile.ref);
		// Done first, so every Allocate below sees the reserved blocks as used.
		MarkReservedBlocks(image);
		std::vector<u8> table(mList.size() * kNZCatRecordSize);
		for (u32 i = 0; i < mList.size(); i++) {
			SMyNzHistCatGUIDItm &entry = mList[i];
			u32 offset = entry.fileOffset, serial = entry.addSN;
			CNZReadList *list = entry.lst;
			// Unchanged or unloaded entries keep their offset and serial as they are.
			if (list && list->mHasChanged) {
				u32 n = list->GetIDCount(), need = BlocksFor(n);
				u64 at = (u64)(offset - 1) * mFile.blockSize + kNZHeaderSize;
				if (offset) {
					u8 countBytes[4];
					image.ReadExactly(at, countBytes, 4);
					// The count is capped so a damaged count cannot free a huge run. A smaller
					// list frees its tail in place, and a larger one gives up all its blocks for a
					// fresh run. Going from 5 ids to 20 in 32-byte blocks: had 1 block, need (21 *
					// 4 + 31) / 32 = 3, so the list moves.
					u32 had = BlocksFor(std::min(ReadBE32(countBytes), (u32)kNZMaxReadIDs));
					if (need < had) Deallocate(image, offset + need, had - need);
					else if (need > had) {
						Deallocate(image, offset, had);
						offset = 0;
					}
				}
				if (!offset) offset = Allocate(image, need);
				at = (u64)(offset - 1) * mFile.blockSize + kNZHeaderSize;
				std::vector<u8> ids((size_t)n * 4);
				for (u32 k = 0; k < n; k++) WriteLE32(&ids[(size_t)k * 4], list->mID[k]);
				image.Write(at + 4, ids.data(), (u32)ids.size());
				image.WriteBE32At(at, n);
				// The server's serial is stored only when the list covers the whole listing;
				// otherwise 0 is stored, so a later IsNewAddSN finds it below any nonzero server
				// serial.
				serial = n >= list->mTotalCount ? entry.servAddSN : 0;
			}
			offsets[i] = offset;
			stored[i] = serial;
			u8 *r = table.data() + (size_t)i * kNZCatRecordSize;
			std::memcpy(r, entry.guid, kGUIDFlatSize);
			WriteBE32(r + 16, offset);
			WriteBE32(r + 20, entry.accessSN);
			WriteBE32(r + 24, serial);
		}
		image.Write((u64)(mFile.catOffset - 1) * mFile.blockSize + kNZHeaderSize, table.data(), (u32)table.size());
		image.WriteBE32At(kOffCount, (u32)mList.size());
		image.WriteBE32At(kOffNextSN, mNextSN);
		WriteImage(image);
	} catch (...) {
		// Allocate and GrowBitmap changed mFile while working on the image, so it is restored to
		// match the unchanged file.
		mFile = saved;
		throw;
	}
	// The table in memory follows the file: a later listing in this run, and a later write of an unchanged entry
	// (here or when the oldest are evicted), see the serial that was stored, not the one read at start-up.
	for (u32 i = 0; i < mList.size(); i++) {
		SMyNzHistCatGUIDItm &entry = mList[i];
		entry.fileOffset = offsets[i];
		entry.addSN = stored[i];
		if (entry.lst) entry.lst->Release();
		entry.lst = nullptr;
	}
}

// Evicts up to inCount entries of smallest accessSN (0 means 1, capped at kNZMaxEvictCount and the
// table's size). Their blocks are freed and the table is rewritten without them. With serials [5,
// 2, 7, 2] and count 2, the scan keeps [3, 2], then entry 1's 2 displaces entry 2's 7; entry 0's 5
// does not, so entries 1 and 3 go.
void CMyNewsReadHistory::PurgeOldest(u32 inCount)
{
	u32 n = (u32)mList.size();
	if (!n) return;
	u32 count = inCount ? std::min<u32>(inCount, kNZMaxEvictCount) : 1;
	count = std::min(count, n);
	// From the last entry to the first; an entry displaces the chosen one of the largest serial only when its own
	// serial is strictly smaller.
	std::vector<u32> chosen;
	auto bySerial = [&](u32 a, u32 b) { return mList[a].accessSN < mList[b].accessSN; };
	for (u32 i = n; i-- > 0;) {
		if (chosen.size() < count) {
			chosen.insert(std::upper_bound(chosen.begin(), chosen.end(), i, bySerial), i);
		} else if (mList[i].accessSN < mList[chosen.back()].accessSN) {
			chosen.pop_back();
			chosen.insert(std::upper_bound(chosen.begin(), chosen.end(), i, bySerial), i);
		}
	}
	// Sorted by index so the write walks the table once and removal can run from the back.
	std::sort(chosen.begin(), chosen.end());
	SFile saved = mFile;
	try {
		CImage image(mFile.ref);
		std::vector<u8> table;
		table.reserve((size_t)(n - count) * kNZCatRecordSize);
		u32 next = 0;
		for (u32 i = 0; i < n; i++) {
			const SMyNzHistCatGUIDItm &entry = mList[i];
			if (next < chosen.size() && chosen[next] == i) {
				DeallocateIDs(image, entry.fileOffset);
				next++;
				continue;
			}
			u8 r[kNZCatRecordSize];
			std::memcpy(r, entry.guid, kGUIDFlatSize);
			WriteBE32(r + 16, entry.fileOffset);
			WriteBE32(r + 20, entry.accessSN);
			// The stored addSN is written, not servAddSN, so unchanged entries keep the serial
			// last stored.
			WriteBE32(r + 24, entry.addSN);
			table.insert(table.end(), r, r + sizeof(r));
		}
		// When every entry is evicted, no records are written, only the zero count.
		if (!table.empty())
			image.Write((u64)(mFile.catOffset - 1) * mFile.blockSize + kNZHeaderSize, table.data(), (u32)table.size());
		image.WriteBE32At(kOffCount, n - count);
		WriteImage(image);
	} catch (...) {
		mFile = saved;
		throw;
	}
	// Erased from the highest index down so the earlier indices stay valid; only the history's
	// reference is dropped, and a window's own reference keeps its list alive.
	for (u32 k = (u32)chosen.size(); k-- > 0;) {
		SMyNzHistCatGUIDItm &entry = mList[chosen[k]];
		if (entry.lst) entry.lst->Release();
		mList.erase(mList.begin() + chosen[k]);
	}
}
