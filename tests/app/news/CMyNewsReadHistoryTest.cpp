// The news read history: the file byte for byte against bytes written here from its tables, its damaged forms,
// and the read lists.
#include "CMyNewsReadHistory.h"
#include "../../foundation/TestFolder.h"
#include "UFileSys.h"
#include "UGUID.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>

namespace {

// ---- The file from the tables ----

void SetBE32(Bytes &ioData, size_t inOffset, u32 inValue)
{
	if (ioData.size() < inOffset + 4) ioData.resize(inOffset + 4, 0);
	for (u32 i = 0; i < 4; i++) ioData[inOffset + i] = (u8)(inValue >> (24 - 8 * i));
}

void SetLE32(Bytes &ioData, size_t inOffset, u32 inValue)
{
	if (ioData.size() < inOffset + 4) ioData.resize(inOffset + 4, 0);
	for (u32 i = 0; i < 4; i++) ioData[inOffset + i] = (u8)(inValue >> (8 * i));
}

u32 GetBE32(const Bytes &inData, size_t inOffset)
{
	u32 v = 0;
	for (u32 i = 0; i < 4; i++) v = v << 8 | inData.at(inOffset + i);
	return v;
}

u32 GetLE32(const Bytes &inData, size_t inOffset)
{
	u32 v = 0;
	for (u32 i = 0; i < 4; i++) v |= (u32)inData.at(inOffset + i) << (8 * i);
	return v;
}

struct SCat {
	u8 guid[16];
	u32 first;
	u32 accessSN;
	u32 addSN;
};

// A file as the system lays it out, every header value settable, so that damaged ones can be made.
struct SFileSpec {
	u32 magic = 0x6E7A6372, version = 2, blockSize = 32, bitmapFirst = 439, bitmapBlocks = 2, hint = 56,
		catOffset = 1, maxCount = 500, nextSN = 1;
	s64 count = -1;	// -1: the number of categories given
	std::vector<SCat> cats;
	std::vector<std::pair<u32, std::vector<u32>>> lists;	// first block, ids (written little-endian)
	std::vector<u32> usedBlocks;	// set in the bitmap besides the table's and the bitmap's own
	std::vector<u32> freeBlocks;	// cleared in the bitmap, as a damaged one may have them

	size_t BlockAt(u32 inBlock) const { return (size_t)(inBlock - 1) * blockSize + 512; }
	Bytes Build() const
	{
		Bytes b(512, 0);
		SetBE32(b, 0, magic);
		SetBE32(b, 4, version);
		SetBE32(b, 8, blockSize);
		SetBE32(b, 12, bitmapFirst);
		SetBE32(b, 16, bitmapBlocks);
		SetBE32(b, 20, hint);
		SetBE32(b, 24, catOffset);
		SetBE32(b, 28, maxCount);
		SetBE32(b, 32, count < 0 ? (u32)cats.size() : (u32)count);
		SetBE32(b, 36, nextSN);
		size_t bitmapAt = BlockAt(bitmapFirst), bitmapSize = (size_t)bitmapBlocks * blockSize;
		if (b.size() < bitmapAt + bitmapSize) b.resize(bitmapAt + bitmapSize, 0);
		auto use = [&](u32 block) { b[bitmapAt + (block - 1) / 8] |= (u8)(0x80 >> ((block - 1) % 8)); };
		u32 tableBlocks = (maxCount * 28 + blockSize - 1) / blockSize;
		for (u32 k = 0; k < tableBlocks; k++) use(catOffset + k);
		for (u32 k = 0; k < bitmapBlocks; k++) use(bitmapFirst + k);
		for (u32 block : usedBlocks) use(block);
		for (u32 block : freeBlocks) b[bitmapAt + (block - 1) / 8] &= (u8)~(0x80 >> ((block - 1) % 8));
		for (size_t i = 0; i < cats.size(); i++) {
			size_t r = BlockAt(catOffset) + i * 28;
			if (b.size() < r + 28) b.resize(r + 28, 0);
			std::memcpy(&b[r], cats[i].guid, 16);
			SetBE32(b, r + 16, cats[i].first);
			SetBE32(b, r + 20, cats[i].accessSN);
			SetBE32(b, r + 24, cats[i].addSN);
		}
		for (const auto &list : lists) {
			size_t at = BlockAt(list.first);
			SetBE32(b, at, (u32)list.second.size());
			for (size_t k = 0; k < list.second.size(); k++) SetLE32(b, at + 4 + 4 * k, list.second[k]);
		}
		return b;
	}
};

// A fresh file from the table: header, the table's reserved blocks, the 64-byte bitmap at 14,528.
Bytes FreshFile()
{
	Bytes b(14592, 0);
	const u32 header[] = {0x6E7A6372, 2, 32, 439, 2, 56, 1, 500, 0, 1};
	for (u32 i = 0; i < 10; i++) SetBE32(b, i * 4, header[i]);
	std::memset(&b[14528], 0xFF, 55);
	return b;
}

SGUID GuidOf(u32 inN)
{
	u8 flat[16] = {};
	flat[0] = 0xC0;
	for (u32 i = 0; i < 4; i++) flat[12 + i] = (u8)(inN >> (24 - 8 * i));
	SGUID g;
	UGUID::Unflatten(g, flat);
	return g;
}

SCat CatOf(u32 inN, u32 inFirst, u32 inAccess, u32 inAdd)
{
	SCat c = {};
	c.guid[0] = 0xC0;
	for (u32 i = 0; i < 4; i++) c.guid[12 + i] = (u8)(inN >> (24 - 8 * i));
	c.first = inFirst;
	c.accessSN = inAccess;
	c.addSN = inAdd;
	return c;
}

bool BitSet(const Bytes &inFile, u32 inBitmapAt, u32 inBlock)
{
	return (inFile.at(inBitmapAt + (inBlock - 1) / 8) & (0x80 >> ((inBlock - 1) % 8))) != 0;
}

void ThrowingTrash(TFileSysRef)
{
	__Fail(errorType_FileSys, 100);
}

class ReadHistoryTest : public CTestFolderTest {
protected:
	void SetUp() override
	{
		MakeTestFolder("corvane-nzhist-");
		mOldTrash = CMyNewsReadHistory::sTrashProc;
		CMyNewsReadHistory::sTrashProc = ThrowingTrash;	// the bin refuses: the file is renamed aside
	}
	void TearDown() override
	{
		delete mHist;
		CMyNewsReadHistory::sTrashProc = mOldTrash;
		CTestFolderTest::TearDown();
	}
	void Open()
	{
		delete mHist;
		mHist = nullptr;
		mHist = new CMyNewsReadHistory(UFileSys::New(mRef, nullptr, SPStr("News History"), 0, nullptr));
	}
	void Write(const Bytes &inData) { ASSERT_TRUE(WriteWinFile(Path("News History"), inData)); }
	Bytes File() const { return ReadWinFile(Path("News History")); }
	Bytes Aside() const { return ReadWinFile(Path("News History.bad")); }
	// Loads the category, marks the ids read, and writes the history out.
	void MarkRead(u32 inCat, const std::vector<u32> &inIDs, u32 inTotal = 0)
	{
		CNZReadList *list = mHist->GetReadList(GuidOf(inCat));
		ASSERT_TRUE(list);
		for (u32 id : inIDs) list->SetRead(id, true);
		list->mTotalCount = inTotal;
	}
	std::vector<u32> Ids(u32 inCat)
	{
		CNZReadList *list = mHist->GetReadList(GuidOf(inCat));
		return list ? list->mID : std::vector<u32>();
	}

	CMyNewsReadHistory *mHist = nullptr;
	CMyNewsReadHistory::TTrashProc mOldTrash = nullptr;
};

}	// namespace

TEST_F(ReadHistoryTest, AFreshFileIsTheHeaderTheReservedTableAndTheBitmap)
{
	Open();
	EXPECT_EQ(FreshFile(), File());
	EXPECT_EQ(0u, mHist->GetCategoryCount());
	EXPECT_EQ(500u, mHist->GetMaxCount());
	EXPECT_EQ(1u, mHist->GetNextSN());
}

TEST_F(ReadHistoryTest, TheFirstListGoesIntoBlock441WithLittleEndianIdsAfterABigEndianCount)
{
	Open();
	MarkRead(1, {1});
	mHist->PurgeToDisk();
	Bytes f = File();
	ASSERT_EQ(14592u + 8u, f.size());
	const u8 list[] = {0, 0, 0, 1, 1, 0, 0, 0};
	EXPECT_EQ(0, std::memcmp(&f[14592], list, 8));
	EXPECT_TRUE(BitSet(f, 14528, 441));
	EXPECT_FALSE(BitSet(f, 14528, 442));
	// The table: one record, its first block 441, access serial 1; then count 1 and the next serial 2.
	SCat c = CatOf(1, 441, 1, 0);
	EXPECT_EQ(0, std::memcmp(&f[512], c.guid, 16));
	EXPECT_EQ(441u, GetBE32(f, 528));
	EXPECT_EQ(1u, GetBE32(f, 532));
	EXPECT_EQ(0u, GetBE32(f, 536));
	EXPECT_EQ(1u, GetBE32(f, 32));
	EXPECT_EQ(2u, GetBE32(f, 36));
	// The hint at offset 20 is not moved by an allocation.
	EXPECT_EQ(56u, GetBE32(f, 20));
}

TEST_F(ReadHistoryTest, SevenIdsTakeOneBlockEightTakeTwo)
{
	Open();
	MarkRead(1, {1, 2, 3, 4, 5, 6, 7});
	MarkRead(2, {1, 2, 3, 4, 5, 6, 7, 8});
	MarkRead(3, {9});
	mHist->PurgeToDisk();
	Bytes f = File();
	EXPECT_EQ(441u, GetBE32(f, 512 + 16));
	EXPECT_EQ(442u, GetBE32(f, 512 + 28 + 16));
	EXPECT_EQ(444u, GetBE32(f, 512 + 56 + 16));
	for (u32 b = 441; b <= 444; b++) EXPECT_TRUE(BitSet(f, 14528, b)) << b;
	EXPECT_FALSE(BitSet(f, 14528, 445));
	Open();
	EXPECT_EQ((std::vector<u32>{1, 2, 3, 4, 5, 6, 7, 8}), Ids(2));
	EXPECT_EQ(std::vector<u32>{9}, Ids(3));
}

TEST_F(ReadHistoryTest, ListsGrowShrinkAndMoveOnPurge)
{
	Open();
	MarkRead(1, {1, 2});	// 441
	MarkRead(2, {5});	// 442
	mHist->PurgeToDisk();
	// Growing past its block: the old block is freed and a run of two found after the other list.
	MarkRead(1, {3, 4, 5, 6, 7, 8});
	mHist->PurgeToDisk();
	Bytes f = File();
	EXPECT_EQ(443u, GetBE32(f, 512 + 16));
	EXPECT_FALSE(BitSet(f, 14528, 441));
	EXPECT_TRUE(BitSet(f, 14528, 443) && BitSet(f, 14528, 444));
	// Shrinking: the list keeps its place and frees its last block.
	CNZReadList *list = mHist->GetReadList(GuidOf(1));
	for (u32 id = 3; id <= 8; id++) list->SetRead(id, false);
	mHist->PurgeToDisk();
	f = File();
	EXPECT_EQ(443u, GetBE32(f, 512 + 16));
	EXPECT_TRUE(BitSet(f, 14528, 443));
	EXPECT_FALSE(BitSet(f, 14528, 444));
	EXPECT_EQ(2u, GetBE32(f, 14592 + 2 * 32));
	// The freed block 441 is taken by the next new list.
	MarkRead(3, {7});
	mHist->PurgeToDisk();
	EXPECT_EQ(441u, GetBE32(File(), 512 + 56 + 16));
	Open();
	EXPECT_EQ((std::vector<u32>{1, 2}), Ids(1));
	EXPECT_EQ(std::vector<u32>{5}, Ids(2));
	EXPECT_EQ(std::vector<u32>{7}, Ids(3));
}

TEST_F(ReadHistoryTest, TheBitmapGrowsAfterTheBlocksItDescribes)
{
	Open();
	// The two-block bitmap describes 512 blocks; 441 to 512 are free. A list of 80 ids needs 11 blocks: the
	// first six lists fit, the seventh does not.
	std::vector<u32> ids;
	for (u32 id = 1; id <= 80; id++) ids.push_back(id);
	for (u32 cat = 1; cat <= 7; cat++) MarkRead(cat, ids);
	mHist->PurgeToDisk();
	Bytes f = File();
	// New bitmap: first block 2 * 32 * 8 + 1 = 513, three blocks; the hint lowered to ceil(440 / 8) = 55.
	EXPECT_EQ(513u, GetBE32(f, 12));
	EXPECT_EQ(3u, GetBE32(f, 16));
	EXPECT_EQ(55u, GetBE32(f, 20));
	u32 newAt = (513 - 1) * 32 + 512;
	EXPECT_FALSE(BitSet(f, newAt, 439));	// the old bitmap's blocks are free
	EXPECT_FALSE(BitSet(f, newAt, 440));
	for (u32 b = 513; b <= 515; b++) EXPECT_TRUE(BitSet(f, newAt, b));
	// The seventh list went into the first free run: 439 and 440 are too short, so after the new bitmap.
	EXPECT_EQ(516u, GetBE32(f, 512 + 6 * 28 + 16));
	Open();
	EXPECT_EQ(ids, Ids(7));
	EXPECT_EQ(ids, Ids(1));
}

TEST_F(ReadHistoryTest, FiveHundredCategoriesAndOneMoreLeave486WithoutTheOldest)
{
	SFileSpec spec;
	for (u32 i = 0; i < 500; i++) spec.cats.push_back(CatOf(i + 1, 0, 1000 - i, 0));	// the last ones the oldest
	spec.cats[10].first = 441;
	spec.cats[10].accessSN = 1;	// also among the oldest, with a list that must be freed
	spec.lists.push_back({441, {3, 4}});
	spec.usedBlocks.push_back(441);
	spec.nextSN = 1001;
	Write(spec.Build());
	Open();
	ASSERT_EQ(500u, mHist->GetCategoryCount());
	ASSERT_TRUE(mHist->GetReadList(GuidOf(1000)));
	EXPECT_EQ(486u, mHist->GetCategoryCount());
	Bytes f = File();
	EXPECT_EQ(485u, GetBE32(f, 32));	// the file's table as it was after the eviction
	EXPECT_FALSE(BitSet(f, 14528, 441));
	// Gone: category 11 and the fourteen of serials 501 to 514 (categories 487 to 500).
	Open();
	EXPECT_EQ(485u, mHist->GetCategoryCount());
	for (u32 i = 0; i < mHist->GetCategoryCount(); i++) {
		const SMyNzHistCatGUIDItm *c = mHist->GetCategory(i);
		u32 n = (u32)c->guid[12] << 24 | (u32)c->guid[13] << 16 | (u32)c->guid[14] << 8 | c->guid[15];
		EXPECT_TRUE(n != 11 && n <= 486) << n;
	}
}

TEST_F(ReadHistoryTest, EvictionPrefersLaterEntriesAmongEqualSerialsAndKeepsHeldListsValid)
{
	Open();
	CNZReadList *held = mHist->GetReadList(GuidOf(1));
	held->Retain();	// a window keeps it
	held->SetRead(42, true);
	mHist->GetReadList(GuidOf(2));
	mHist->GetReadList(GuidOf(3));
	mHist->PurgeOldest(1);	// serials 1, 2, 3: category 1 goes
	ASSERT_EQ(2u, mHist->GetCategoryCount());
	EXPECT_TRUE(held->IsRead(42));	// still valid under the window
	held->SetRead(43, true);
	held->Release();
	mHist->PurgeOldest(0);	// 0 acts as 1
	EXPECT_EQ(3u, mHist->GetCategory(0)->guid[15]);
	EXPECT_EQ(1u, mHist->GetCategoryCount());
	mHist->PurgeOldest(99);	// at most what there is
	EXPECT_EQ(0u, mHist->GetCategoryCount());
	// Of equal serials, the later entries go first.
	SFileSpec s;
	s.cats = {CatOf(1, 0, 5, 0), CatOf(2, 0, 5, 0), CatOf(3, 0, 5, 0), CatOf(4, 0, 9, 0)};
	delete mHist;
	mHist = nullptr;
	Write(s.Build());
	Open();
	mHist->PurgeOldest(2);
	ASSERT_EQ(2u, mHist->GetCategoryCount());
	EXPECT_EQ(1u, mHist->GetCategory(0)->guid[15]);
	EXPECT_EQ(4u, mHist->GetCategory(1)->guid[15]);
}

TEST_F(ReadHistoryTest, SerialsAndUnreadMarks)
{
	SGUID zero;
	UGUID::Unflatten(zero, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0");
	Open();
	EXPECT_FALSE(mHist->GetReadList(zero));
	EXPECT_FALSE(mHist->IsNewAddSN(zero, 5));
	EXPECT_EQ(0u, mHist->GetCategoryCount());
	EXPECT_TRUE(mHist->IsNewAddSN(GuidOf(1), 5));	// never seen
	CNZReadList *list = mHist->GetReadList(GuidOf(1));
	list->mTotalCount = 2;
	list->SetRead(10, true);
	EXPECT_TRUE(mHist->IsNewAddSN(GuidOf(1), 5));
	list->SetRead(11, true);
	EXPECT_FALSE(mHist->IsNewAddSN(GuidOf(1), 5));	// as many read as listed
	mHist->PurgeToDisk();	// all read: the server's serial 5 is stored
	EXPECT_EQ(5u, GetBE32(File(), 512 + 24));
	Open();
	EXPECT_FALSE(mHist->IsNewAddSN(GuidOf(1), 5));
	EXPECT_TRUE(mHist->IsNewAddSN(GuidOf(1), 6));
	// A list that holds fewer ids than the listing had stores 0.
	CNZReadList *again = mHist->GetReadList(GuidOf(1));
	again->mTotalCount = 4;
	again->SetRead(12, true);
	mHist->PurgeToDisk();
	EXPECT_EQ(0u, GetBE32(File(), 512 + 24));
	EXPECT_EQ(2u, GetBE32(File(), 512 + 20));	// loaded again: a new access serial
}

TEST(CNZReadList, MarksCheckedIdsAndPurgesTheUnseen)
{
	const u32 ids[] = {2, 5, 9};
	CNZReadList *list = new CNZReadList(ids, 3);
	list->SetRead(5, true);
	EXPECT_FALSE(list->mHasChanged);	// read twice changes nothing
	list->SetRead(7, false);
	EXPECT_FALSE(list->mHasChanged);	// unmarking an id not held changes nothing
	list->SetRead(0xFFFFFFF0u, true);	// unsigned order
	list->SetRead(1, true);
	EXPECT_EQ((std::vector<u32>{1, 2, 5, 9, 0xFFFFFFF0u}), list->mID);
	EXPECT_TRUE(list->mHasChanged);
	list->mHasChanged = false;
	EXPECT_TRUE(list->CheckRead(5));
	EXPECT_FALSE(list->CheckRead(6));
	EXPECT_TRUE(list->CheckRead(0xFFFFFFF0u));
	list->PurgeUnchecked();	// 1 was marked read since the last purge: seen, kept; 2 and 9 were not listed
	EXPECT_EQ((std::vector<u32>{1, 5, 0xFFFFFFF0u}), list->mID);
	EXPECT_TRUE(list->mHasChanged);
	list->mHasChanged = false;
	list->CheckRead(5);
	list->CheckRead(0xFFFFFFF0u);
	list->PurgeUnchecked();	// now 1 is not listed again: gone
	EXPECT_EQ((std::vector<u32>{5, 0xFFFFFFF0u}), list->mID);
	EXPECT_TRUE(list->mHasChanged);
	list->mHasChanged = false;
	list->CheckRead(5);
	list->CheckRead(0xFFFFFFF0u);
	list->PurgeUnchecked();	// all listed: no change
	EXPECT_FALSE(list->mHasChanged);
	list->Release();
}

// ---- Damaged files ----

namespace {

struct SDamage {
	const char *name;
	std::function<Bytes()> make;
};

Bytes WithHeader(u32 inOffset, u32 inValue)
{
	Bytes b = FreshFile();
	SetBE32(b, inOffset, inValue);
	return b;
}

std::vector<SDamage> DamagedFiles()
{
	std::vector<SDamage> d;
	for (size_t size : {0, 39, 40, 511}) {
		d.push_back({"cut", [size] {
			Bytes b = FreshFile();
			b.resize(size);
			return b;
		}});
	}
	d.push_back({"magic", [] { return WithHeader(0, 0x6E7A6373); }});
	d.push_back({"version 1", [] { return WithHeader(4, 1); }});
	d.push_back({"version 3", [] { return WithHeader(4, 3); }});
	for (u32 bs : {0u, 3u, 0x80000000u}) d.push_back({"block size", [bs] { return WithHeader(8, bs); }});
	d.push_back({"maximum 0", [] { return WithHeader(28, 0); }});
	d.push_back({"maximum 2^32-1", [] { return WithHeader(28, 0xFFFFFFFF); }});
	d.push_back({"count above the maximum", [] {
		SFileSpec s;
		s.maxCount = 2;
		for (u32 i = 1; i <= 3; i++) s.cats.push_back(CatOf(i, 0, i, 0));
		return s.Build();
	}});
	d.push_back({"count past the file", [] {
		SFileSpec s;	// the bitmap first, the table after it and not yet written
		s.bitmapFirst = 1;
		s.catOffset = 3;
		s.count = 5;
		return s.Build();
	}});
	d.push_back({"table at block 0", [] { return WithHeader(24, 0); }});
	d.push_back({"table over the bitmap", [] { return WithHeader(24, 300); }});
	d.push_back({"bitmap at block 0", [] { return WithHeader(12, 0); }});
	d.push_back({"bitmap past the end", [] { return WithHeader(12, 440); }});
	d.push_back({"bitmap of 2^31 blocks", [] { return WithHeader(16, 0x80000000u); }});
	d.push_back({"unsorted guids", [] {
		SFileSpec s;
		s.cats = {CatOf(2, 0, 1, 0), CatOf(1, 0, 2, 0)};
		return s.Build();
	}});
	d.push_back({"repeated guids", [] {
		SFileSpec s;
		s.cats = {CatOf(1, 0, 1, 0), CatOf(1, 0, 2, 0)};
		return s.Build();
	}});
	return d;
}

}	// namespace

TEST_F(ReadHistoryTest, ADamagedFileIsSetAsideAndAFreshOneMade)
{
	for (const SDamage &damage : DamagedFiles()) {
		SCOPED_TRACE(damage.name);
		Bytes bad = damage.make();
		::DeleteFileA(Path("News History.bad").c_str());
		Write(bad);
		Open();
		EXPECT_EQ(0u, mHist->GetCategoryCount());
		EXPECT_EQ(FreshFile(), File());
		EXPECT_EQ(bad, Aside());
		// The fresh file works.
		MarkRead(1, {4});
		mHist->PurgeToDisk();
		Open();
		EXPECT_EQ(std::vector<u32>{4}, Ids(1));
		delete mHist;
		mHist = nullptr;
		::DeleteFileA(Path("News History").c_str());
	}
}

TEST_F(ReadHistoryTest, AFileThatCannotBeReadMovedOrDeletedIsAClearErrorNotALoop)
{
	Write(FreshFile());
	HANDLE h = ::CreateFileA(Path("News History").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
	ASSERT_NE(INVALID_HANDLE_VALUE, h);
	EXPECT_THROW(Open(), SError);
	::CloseHandle(h);
	Open();
	EXPECT_EQ(FreshFile(), File());
}

TEST_F(ReadHistoryTest, DamagedListsReadAsEmptyAndAreWrittenAnewElsewhere)
{
	struct SCase {
		const char *name;
		u32 first;
		std::vector<u32> ids;
		u32 count;	// written in place of the ids' count when not 0
	} cases[] = {
		{"inside the table", 400, {1, 2}, 0},
		{"inside the bitmap", 439, {1, 2}, 0},
		{"count 2^30", 441, {1, 2}, 1u << 30},
		{"ids out of order", 441, {5, 3}, 0},
		{"repeated ids", 441, {5, 5}, 0},
		{"past the end", 600, {1}, 0},
		{"past the bitmap", 513, {1}, 0},
	};
	for (const SCase &c : cases) {
		SCOPED_TRACE(c.name);
		SFileSpec s;
		s.cats = {CatOf(1, c.first, 1, 0), CatOf(2, 441 + 20, 2, 0)};
		if (c.first != 600 && c.first != 513) s.lists.push_back({c.first, c.ids});
		s.lists.push_back({461, {77}});
		s.usedBlocks = {441, 461};
		Bytes file = s.Build();
		if (c.count) SetBE32(file, s.BlockAt(c.first), c.count);
		Write(file);
		Open();
		EXPECT_EQ(2u, mHist->GetCategoryCount());
		EXPECT_TRUE(Ids(1).empty());
		EXPECT_EQ(std::vector<u32>{77}, Ids(2));
		mHist->PurgeToDisk();
		Bytes after = File();
		u32 place = GetBE32(after, 512 + 16);
		EXPECT_TRUE(place >= 441 && place != 461) << place;
		EXPECT_EQ(0u, GetBE32(after, s.BlockAt(place)));	// written anew: an empty list
		EXPECT_EQ(461u, GetBE32(after, 512 + 28 + 16));	// the other list untouched
		EXPECT_EQ(77u, GetLE32(after, s.BlockAt(461) + 4));
		// The table and the bitmap kept their bytes where the damaged list pointed.
		EXPECT_TRUE(BitSet(after, 14528, 439) && BitSet(after, 14528, 400));
		delete mHist;
		mHist = nullptr;
	}
}

TEST_F(ReadHistoryTest, ABitmapThatMarksTheTableOrItselfFreeLosesNoReadMarks)
{
	auto blocks = [](u32 inFirst, u32 inLast) {
		std::vector<u32> b;
		for (u32 k = inFirst; k <= inLast; k++) b.push_back(k);
		return b;
	};
	struct SCase {
		const char *name;
		std::vector<u32> free;
		u32 hint;
	} cases[] = {
		{"the table's blocks free", blocks(1, 438), 56},
		{"the bitmap's own blocks free", {439, 440}, 56},
		{"both free, searched from the start", blocks(1, 440), 1},
	};
	for (const SCase &c : cases) {
		SCOPED_TRACE(c.name);
		SFileSpec s;
		s.cats = {CatOf(1, 0, 1, 0), CatOf(2, 441, 2, 0)};
		s.lists = {{441, {77}}};
		s.usedBlocks = {441};
		s.freeBlocks = c.free;
		s.hint = c.hint;
		Write(s.Build());
		Open();
		MarkRead(1, {4, 5});
		mHist->PurgeToDisk();
		Bytes after = File();
		u32 place = GetBE32(after, 512 + 16);
		EXPECT_GT(place, 441u);
		for (u32 block : {1u, 417u, 438u, 439u, 440u}) EXPECT_TRUE(BitSet(after, 14528, block)) << block;
		// The next start reads both lists back.
		Open();
		EXPECT_EQ((std::vector<u32>{4, 5}), Ids(1));
		EXPECT_EQ(std::vector<u32>{77}, Ids(2));
		delete mHist;
		mHist = nullptr;
	}
}

TEST_F(ReadHistoryTest, AHintOfZeroSearchesFromTheStart)
{
	SFileSpec s;
	s.hint = 0;
	Write(s.Build());
	Open();
	MarkRead(1, {1});
	mHist->PurgeToDisk();
	EXPECT_EQ(441u, GetBE32(File(), 512 + 16));
	EXPECT_EQ(0u, GetBE32(File(), 20));
}

TEST_F(ReadHistoryTest, AWriteThatFailsKeepsTheOldFileAndTheMarks)
{
	Open();
	MarkRead(1, {3});
	mHist->PurgeToDisk();
	Bytes before = File();
	MarkRead(1, {4});
	// A folder in the temporary file's place makes the write fail before anything is replaced.
	ASSERT_TRUE(::CreateDirectoryA(Path("News History.new").c_str(), nullptr));
	ASSERT_TRUE(WriteWinFile(Path("News History.new\\x"), Bytes{1}));
	EXPECT_THROW(mHist->PurgeToDisk(), SError);
	EXPECT_EQ(before, File());
	::DeleteFileA(Path("News History.new\\x").c_str());
	::RemoveDirectoryA(Path("News History.new").c_str());
	mHist->PurgeToDisk();
	Open();
	EXPECT_EQ((std::vector<u32>{3, 4}), Ids(1));
}
