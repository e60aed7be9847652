/*
 * Keeps caches of listing replies keyed by a path's bytes, with at most kMaxCachedListings records
 * per list. Lookups go through Find, which compares a checksum and a size before it compares
 * bytes. AddCacheList either refills the record that has the same key or fills a new one, evicting
 * the record at the front of the list when the list is full. The Changed functions only set
 * bChanged. SearchCacheList hides a record that has bChanged set, so the caller has to fetch that
 * listing again and add it back, and adding it clears the mark.
 */
#include "SMyCacheListInfo.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"

namespace {

// A record of size 0 with checksum 0 is the root, and it matches a null or empty path without any
// byte comparison.
bool Matches(const SMyCacheListInfo *inInfo, const void *inPath, u32 inPathSize, u32 inSum)
{
	if (inInfo->nPathCheckSum != inSum || inInfo->nPathSize != inPathSize) return false;
	if (!inPathSize) return true;
	return inInfo->pPathData && UMemory::Equal(inInfo->pPathData, inPath, inPathSize);
}

SMyCacheListInfo *Find(const CMyCacheList &inList, const void *inPath, u32 inPathSize)
{
	// A null path is treated as the root, whatever size comes with it.
	if (!inPath) inPathSize = 0;
	u32 sum = inPathSize ? UMemory::Checksum(inPath, inPathSize) : 0;
	// The list's indexes start at 1. The search is linear, and with at most 20 records that is a
	// short walk.
	for (u32 i = 1; i <= inList.GetItemCount(); i++) {
		SMyCacheListInfo *info = inList.GetItem(i);
		if (Matches(info, inPath, inPathSize, sum)) return info;
	}
	return nullptr;
}

// The levels of a key begin with the levels of the path: the bytes after the count, a level at a time.
bool IsAtOrBelow(const SMyCacheListInfo *inInfo, const u8 *inPath, u32 inPathSize)
{
	if (!inPathSize) return true;
	// The root's record has a null key, so it never counts as lying below a non-root path. For
	// example, a 10-byte path matches a 14-byte key whose bytes 2 to 9 are the same as the path's,
	// while the first two bytes of each are not compared.
	if (inInfo->nPathSize < inPathSize || !inInfo->pPathData) return false;
	return UMemory::Equal((const u8 *)inInfo->pPathData + 2, inPath + 2, inPathSize - 2);
}

void TakeData(SMyCacheListInfo *ioInfo, TFieldData inFields)
{
	// The handle is detached from the caller's list before it is handed over. If the record
	// already held data, that data is replaced by this reply.
	THdl data = UFieldData::DetachDataHandle(inFields);
	UFieldData::SetDataHandle(ioInfo->pListData, data, 0);
	ioInfo->bChanged = false;
}

// Frees the key copy, the reply and the record itself. Only call it on a record that has already
// been taken out of the list.
void FreeRecord(SMyCacheListInfo *inInfo)
{
	UMemory::Dispose(inInfo->pPathData);
	UFieldData::Dispose(inInfo->pListData);
	UMemory::Dispose((TPtr)inInfo);
}

}

bool AddCacheList(CMyCacheList &ioList, const void *inPath, u32 inPathSize, TFieldData inFields)
{
	if (!inFields) return false;
	if (!inPath) inPathSize = 0;
	// A key that is already cached keeps its place in the list and only gets new data.
	if (SMyCacheListInfo *found = Find(ioList, inPath, inPathSize)) {
		TakeData(found, inFields);
		return true;
	}
	// The copy of the key first: a failure leaves the list and the caller's data as they were.
	TPtr key = inPathSize ? UMemory::New(inPath, inPathSize) : nullptr;
	SMyCacheListInfo *info = nullptr;
	try {
		// When the list is full, the record at index 1 is removed and reused. Its old key is freed
		// here, and its reply data is replaced later by TakeData.
		if (ioList.GetItemCount() >= kMaxCachedListings) {
			info = ioList.RemoveItem(1u);
			UMemory::Dispose(info->pPathData);
			info->pPathData = nullptr;
		} else {
			info = (SMyCacheListInfo *)UMemory::NewClear(sizeof(SMyCacheListInfo));
			try {
				info->pListData = UFieldData::New(nullptr, 0);
			} catch (...) {
				UMemory::Dispose((TPtr)info);
				throw;
			}
		}
		// This call sits inside the try, so a failure here frees the record and the key copy.
		ioList.Preallocate(1);
	} catch (...) {
		if (info) FreeRecord(info);
		UMemory::Dispose(key);
		throw;
	}
	info->pPathData = key;
	info->nPathSize = inPathSize;
	// The checksum is computed with the same rule Find uses, so that a later lookup of this path
	// finds this record.
	info->nPathCheckSum = inPathSize ? UMemory::Checksum(inPath, inPathSize) : 0;
	TakeData(info, inFields);
	ioList.AddItem(info);
	return true;
}

TFieldData SearchCacheList(const CMyCacheList &inList, const void *inPath, u32 inPathSize)
{
	SMyCacheListInfo *found = Find(inList, inPath, inPathSize);
	// A stale record reads as absent. The pointer returned still belongs to the cache.
	return found && !found->bChanged ? found->pListData : nullptr;
}

bool ChangedCacheList(CMyCacheList &ioList, const void *inPath, u32 inPathSize)
{
	SMyCacheListInfo *found = Find(ioList, inPath, inPathSize);
	if (!found) return false;
	found->bChanged = true;
	return true;
}

bool ChangedCacheListsUnder(CMyCacheList &ioList, const void *inPath, u32 inPathSize)
{
	// A null path or one shorter than 2 bytes becomes the root, and IsAtOrBelow lets the root
	// cover every record.
	if (!inPath || inPathSize < 2) inPathSize = 0;
	bool marked = false;
	for (u32 i = 1; i <= ioList.GetItemCount(); i++) {
		SMyCacheListInfo *info = ioList.GetItem(i);
		if (!IsAtOrBelow(info, (const u8 *)inPath, inPathSize)) continue;
		info->bChanged = true;
		marked = true;
	}
	return marked;
}

void ClearCacheList(CMyCacheList &ioList)
{
	while (u32 count = ioList.GetItemCount()) FreeRecord(ioList.RemoveItem(count));
	ioList.Clear();
}
