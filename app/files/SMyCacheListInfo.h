#pragma once
// The listing caches: the last 20 replies of each kind of listing, keyed by path, with a stale mark.
#include "Base.h"
#include "CPtrList.h"

enum : u32 { kMaxCachedListings = 20 };

struct SMyCacheListInfo {
	TPtr pPathData;	// a copy of the key; null for the root
	u32 nPathSize;
	u32 nPathCheckSum;
	TFieldData pListData;	// the reply as received, owned
	bool bChanged;	// stale: the next look asks the server
};

typedef CPtrList<SMyCacheListInfo> CMyCacheList;

// The workers behind the application's entry points. Add takes the data out of the caller's list.
bool AddCacheList(CMyCacheList &ioList, const void *inPath, u32 inPathSize, TFieldData inFields);
TFieldData SearchCacheList(const CMyCacheList &inList, const void *inPath, u32 inPathSize);	// still the cache's
bool ChangedCacheList(CMyCacheList &ioList, const void *inPath, u32 inPathSize);
// Marks every listing at or below the path (the root's covers them all); answers whether any was marked.
bool ChangedCacheListsUnder(CMyCacheList &ioList, const void *inPath, u32 inPathSize);
void ClearCacheList(CMyCacheList &ioList);	// frees every record
