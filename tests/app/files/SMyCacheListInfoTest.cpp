/*
 * Tests the folder-listing cache. CCache stores, under a path key, a listing whose field 200 holds
 * a mark, and reads that mark back. Each test can then tell which stored listing a lookup found,
 * how many are kept, and which ones marking as changed hides. The last test does the same through
 * the application's cache.
 */
#include "../AppTest.h"
#include "SMyCacheListInfo.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "CSessionPeer.h"
#include <string>
#include <vector>

namespace {

TBytes Path(const std::vector<std::string> &inLevels) { return PeerPathData(inLevels); }

// An empty path, the root, is passed as a null pointer with size 0.
const u8 *Data(const TBytes &inPath) { return inPath.empty() ? nullptr : inPath.data(); }

class CCache {
public:
	~CCache() { ClearCacheList(mList); }
	// A listing whose one field tells which reply it was.
	bool Add(const TBytes &inPath, const std::string &inMark)
	{
		StFieldData fields;
		UFieldData::AddField(fields, 200, inMark.data(), (u32)inMark.size());
		bool stored = AddCacheList(mList, Data(inPath), (u32)inPath.size(), fields);
		EXPECT_EQ(0u, UFieldData::GetFieldCount(fields));	// the caller's list is emptied
		return stored;
	}
	std::string Find(const TBytes &inPath)
	{
		TFieldData found = SearchCacheList(mList, Data(inPath), (u32)inPath.size());
		if (!found) return "(none)";
		char mark[32];
		// GetField yields the number of bytes it copied, at most 32 here, so the mark string takes
		// exactly those.
		u32 n = UFieldData::GetField(found, 200, mark, sizeof(mark));
		return std::string(mark, n);
	}
	CMyCacheList mList;
};

}

TEST(SMyCacheListInfo, TheTwentyFirstFolderDropsTheFirstStoredEvenWhenRefreshed)
{
	CCache c;
	// Twenty folders fill the list. Refreshing f1 replaces its listing but keeps its age, so f21
	// evicts f1 and the count stays at 20; f22 then evicts f2.
	for (int i = 1; i <= 20; i++) ASSERT_TRUE(c.Add(Path({"f" + std::to_string(i)}), "v1"));
	ASSERT_TRUE(c.Add(Path({"f1"}), "v2"));	// refreshed in place, keeps its turn
	EXPECT_EQ("v2", c.Find(Path({"f1"})));
	EXPECT_EQ(20u, c.mList.GetItemCount());
	ASSERT_TRUE(c.Add(Path({"f21"}), "v1"));
	EXPECT_EQ(20u, c.mList.GetItemCount());
	EXPECT_EQ("(none)", c.Find(Path({"f1"})));
	EXPECT_EQ("v1", c.Find(Path({"f2"})));
	EXPECT_EQ("v1", c.Find(Path({"f21"})));
	ASSERT_TRUE(c.Add(Path({"f22"}), "v1"));
	EXPECT_EQ("(none)", c.Find(Path({"f2"})));
}

TEST(SMyCacheListInfo, AStaleListingIsNotFoundUntilAFreshOneReplacesItInPlace)
{
	CCache c;
	TBytes a = Path({"a"}), b = Path({"b"});
	c.Add(a, "a1");
	c.Add(b, "b1");
	// A path not stored reports no change; a stored one is hidden from Find but keeps its slot.
	EXPECT_FALSE(ChangedCacheList(c.mList, Data(Path({"z"})), 5));
	EXPECT_TRUE(ChangedCacheList(c.mList, a.data(), (u32)a.size()));
	EXPECT_EQ("(none)", c.Find(a));
	EXPECT_EQ("b1", c.Find(b));
	c.Add(a, "a2");
	EXPECT_EQ("a2", c.Find(a));
	EXPECT_EQ(c.mList.GetItem(1)->nPathSize, a.size());	// still first in line
}

TEST(SMyCacheListInfo, KeysAreTheRootAndPathsByBytesNotBySum)
{
	CCache c;
	TBytes ab = Path({"ab"}), ba = Path({"ba"});
	// The two paths share a checksum, so finding one but not the other shows keys are compared
	// byte by byte.
	ASSERT_EQ(UMemory::Checksum(ab.data(), (u32)ab.size()), UMemory::Checksum(ba.data(), (u32)ba.size()));
	c.Add(TBytes(), "root");
	c.Add(ab, "ab");
	EXPECT_EQ("root", c.Find(TBytes()));
	EXPECT_EQ("ab", c.Find(ab));
	EXPECT_EQ("(none)", c.Find(ba));
	c.Add(ba, "ba");
	EXPECT_EQ("ab", c.Find(ab));
	EXPECT_EQ("ba", c.Find(ba));
	// A path of two bytes (no levels) is not the root's key.
	EXPECT_EQ("(none)", c.Find(TBytes{0, 0}));
}

TEST(SMyCacheListInfo, MarkingUnderAPathTakesItsOwnListingsAndNoOthers)
{
	CCache c;
	struct {
		TBytes path;
		bool marked;
	} cases[] = {
		{Path({"Docs"}), true}, {Path({"Docs", "Old"}), true}, {Path({"Docs", "Old", "x"}), true},
		{Path({"Docsx"}), false}, {Path({"Doc"}), false}, {Path({"Music"}), false}, {TBytes(), false},
	};
	for (const auto &k : cases) c.Add(k.path, "v");
	TBytes docs = Path({"Docs"});
	// Docs and its subfolders are marked and nothing else: Docsx and Doc share leading bytes with
	// it, and the root and Music lie elsewhere.
	EXPECT_TRUE(ChangedCacheListsUnder(c.mList, docs.data(), (u32)docs.size()));
	for (const auto &k : cases) EXPECT_EQ(k.marked ? "(none)" : "v", c.Find(k.path)) << k.path.size();
}

class CMyCacheEntries : public AppTest {};

// Deleting, moving or renaming a folder in Pub marks Pub and the item's own listings, those below it too.
TEST_F(CMyCacheEntries, AChangedItemMarksItsFoldersListingsAndTheItemsOwn)
{
	struct {
		TBytes path;
		bool marked;
	} keys[] = {
		{Path({"Pub"}), true}, {Path({"Pub", "X"}), true}, {Path({"Pub", "X", "Y"}), true},
		{Path({"Pub", "XY"}), false}, {Path({"Pub", "Z"}), false}, {TBytes(), false},
	};
	for (const auto &k : keys) {
		StFieldData fields;
		UFieldData::AddField(fields, 200, "v", 1);
		// Each key gets a listing with mark v through the application's own cache.
		mApp->AddCacheFileList(Data(k.path), (u32)k.path.size(), fields);
	}
	TBytes pub = Path({"Pub"});
	// Item X under Pub marks Pub, Pub/X and Pub/X/Y; Pub/XY and Pub/Z stay.
	EXPECT_TRUE(mApp->ChangedCacheFileList(pub.data(), (u32)pub.size(), P("X")));
	for (const auto &k : keys)
		EXPECT_EQ(!k.marked, mApp->SearchCacheFileList(Data(k.path), (u32)k.path.size()) != nullptr) << k.path.size();
	// The root's item: its own listing, not the root's siblings.
	{
		StFieldData fields;
		UFieldData::AddField(fields, 200, "v", 1);
		mApp->AddCacheFileList(nullptr, 0, fields);
	}
	// Item Pub at the root marks the root's listing and everything under Pub, so Pub/Z, kept
	// before, goes too.
	EXPECT_TRUE(mApp->ChangedCacheFileList(nullptr, 0, P("Pub")));
	EXPECT_EQ(nullptr, mApp->SearchCacheFileList(nullptr, 0));
	EXPECT_EQ(nullptr, mApp->SearchCacheFileList(Data(keys[4].path), (u32)keys[4].path.size()));
	// A session's end empties every cache.
	mApp->ClearCacheLists();
	EXPECT_EQ(0u, mApp->mCacheFileList.GetItemCount());
}
