// The application's file part: the listing caches.
#include "Corvane.h"
#include "SMyCacheListInfo.h"
#include "UByteOrder.h"
#include "UMemory.h"

bool CMyApplication::AddCacheFileList(const void *inPath, u32 inPathSize, TFieldData inFields)
{
	return AddCacheList(mCacheFileList, inPath, inPathSize, inFields);
}

bool CMyApplication::AddCacheBundleList(const void *inPath, u32 inPathSize, TFieldData inFields)
{
	return AddCacheList(mCacheBundleList, inPath, inPathSize, inFields);
}

bool CMyApplication::AddCacheArticleList(const void *inPath, u32 inPathSize, TFieldData inFields)
{
	return AddCacheList(mCacheArticleList, inPath, inPathSize, inFields);
}

TFieldData CMyApplication::SearchCacheFileList(const void *inPath, u32 inPathSize)
{
	return SearchCacheList(mCacheFileList, inPath, inPathSize);
}

TFieldData CMyApplication::SearchCacheBundleList(const void *inPath, u32 inPathSize)
{
	return SearchCacheList(mCacheBundleList, inPath, inPathSize);
}

TFieldData CMyApplication::SearchCacheArticleList(const void *inPath, u32 inPathSize)
{
	return SearchCacheList(mCacheArticleList, inPath, inPathSize);
}

// A deleted, moved or renamed folder's own listings go stale with its parent's, so a folder made again under that
// name is asked for anew instead of showing what the old one held.
bool CMyApplication::ChangedCacheFileList(const void *inPath, u32 inPathSize, const u8 *inItemName)
{
	bool marked = ChangedCacheList(mCacheFileList, inPath, inPathSize);
	if (!inItemName || !inItemName[0]) return marked;
	u32 base = inPath && inPathSize >= 2 ? inPathSize : 0;
	u32 size = (base ? base : 2) + 3 + inItemName[0];
	StPtr item(UMemory::New(size));
	u8 *p = (u8 *)(TPtr)item;
	if (base) UMemory::Copy(p, inPath, base);
	else WriteBE16(p, 0);
	u32 at = base ? base : 2;
	WriteBE16(p + at, 0);
	p[at + 2] = inItemName[0];
	UMemory::Copy(p + at + 3, inItemName + 1, inItemName[0]);
	WriteBE16(p, (u16)(ReadBE16(p) + 1));
	return ChangedCacheListsUnder(mCacheFileList, p, size) || marked;
}

bool CMyApplication::ChangedCacheBundleList(const void *inPath, u32 inPathSize)
{
	return ChangedCacheList(mCacheBundleList, inPath, inPathSize);
}

bool CMyApplication::ChangedCacheArticleList(const void *inPath, u32 inPathSize)
{
	return ChangedCacheList(mCacheArticleList, inPath, inPathSize);
}

void CMyApplication::ClearCacheLists()
{
	ClearCacheList(mCacheFileList);
	ClearCacheList(mCacheBundleList);
	ClearCacheList(mCacheArticleList);
}

