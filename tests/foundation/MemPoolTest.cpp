/*
 * Tests a chunked memory pool whose blocks are carved from chunks obtained through caller-supplied
 * allocate and free functions. The fixture routes those functions to a fake system that records
 * each request size, can refuse requests above a limit and counts live chunks, so tests can show
 * exactly when chunks are requested and returned. After every test, and often within one,
 * _MEPoolCheck walks the pool, returns a fault description or null, and fills a census of chunks,
 * used and free blocks and free bytes. Block and chunk sizes differ between 32- and 64-bit builds,
 * hence the paired expectations.
 */
#include <gtest/gtest.h>
#include "MemPool.h"
#include <malloc.h>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

const bool kWin32 = sizeof(void *) == 4;
// A standard chunk: 32768 bytes of blocks plus the chunk's own words.
const size_t kStandardChunk = kWin32 ? 32784 : 32800;

// The system behind a test pool: records every request and can refuse them.
struct SFakeSystem {
	std::vector<size_t> requests;
	// All ones lets every request through; tests set 0 to refuse any nonzero request.
	size_t limit = ~size_t(0);	// larger requests are refused
	u32 frees = 0;
	u32 live = 0;
};
SFakeSystem gSystem;

void *FakeAlloc(size_t inSize)
{
	gSystem.requests.push_back(inSize);
	if (inSize > gSystem.limit) return nullptr;
	// Aligned to kMEAlign, the same alignment every block handed out is checked against.
	void *p = _aligned_malloc(inSize, kMEAlign);
	if (p) gSystem.live++;
	return p;
}

void FakeFree(void *inMem)
{
	gSystem.frees++;
	gSystem.live--;
	_aligned_free(inMem);
}

bool Aligned(const void *p) { return uintptr_t(p) % kMEAlign == 0; }

class MemPoolTest : public ::testing::Test {
protected:
	mem_pool_obj mPool;

	void SetUp() override
	{
		// gSystem is global, so it is reset before each pool is built.
		gSystem = SFakeSystem();
		_MEInitPool(&mPool, FakeAlloc, FakeFree);
	}
	// Every test ends with a consistency check of the pool.
	void TearDown() override { Census(); }

	SMEPoolCensus Census()
	{
		SMEPoolCensus census = {};
		const char *fault = _MEPoolCheck(&mPool, &census);
		EXPECT_EQ(nullptr, fault) << fault;
		return census;
	}
	void *Alloc(size_t inSize) { return _MEPoolAlloc(&mPool, inSize); }
	void Free(void *inPtr) { _MEPoolFree(&mPool, inPtr); }
	void *Realloc(void *inPtr, size_t inSize) { return _MEPoolRealloc(&mPool, inPtr, inSize); }
};

TEST_F(MemPoolTest, EmptyPoolAsksNothingOfTheSystem)
{
	// Zero-byte requests return null without asking for a chunk, and freeing null is allowed.
	EXPECT_EQ(nullptr, Alloc(0));
	EXPECT_EQ(nullptr, _MEPoolAllocClear(&mPool, 0));
	Free(nullptr);
	SMEPoolCensus census = Census();
	EXPECT_EQ(0u, census.chunks);
	EXPECT_EQ(0u, census.freeBlocks);
	EXPECT_TRUE(gSystem.requests.empty());
	EXPECT_EQ(kMEChunkSize, mPool.chunkSize);
	EXPECT_EQ(0u, mPool.poolLargeRequests);
}

TEST_F(MemPoolTest, BlockSizesAndTheChunkBehindThem)
{
	struct SCase { size_t size; u32 win32Block, win64Block; };
	// Each case matches the request plus 4 rounded up to 8 on 32-bit and to 16 on 64-bit, with a
	// least block of 16 and 32: 13 gives 17, rounded to 24 or 32, and 29 gives 33, rounded to 40
	// or 48.
	const SCase cases[] = {
		{1, 16, 32}, {12, 16, 32}, {13, 24, 32}, {20, 24, 32}, {21, 32, 32},
		{28, 32, 32}, {29, 40, 48}, {100, 104, 112},
	};
	for (const SCase &c : cases) {
		void *p = Alloc(c.size);
		ASSERT_NE(nullptr, p);
		EXPECT_EQ(kWin32 ? c.win32Block : c.win64Block, _MEBlockSize(p)) << "size " << c.size;
		EXPECT_TRUE(Aligned(p));
		std::memset(p, 0xA5, c.size);
		EXPECT_EQ(1u, Census().usedBlocks);
		Free(p);
		// The chunk went back to the system with its last block.
		EXPECT_EQ(0u, Census().chunks);
	}
	// Each case made one standard chunk request and one free.
	ASSERT_EQ(std::size(cases), gSystem.requests.size());
	for (size_t request : gSystem.requests) EXPECT_EQ(kStandardChunk, request);
	EXPECT_EQ(std::size(cases), gSystem.frees);
}

TEST_F(MemPoolTest, LargeRequestsGetChunksOfTheirOwn)
{
	struct SCase { size_t size; u32 block; size_t win32Chunk, win64Chunk; };
	const SCase cases[] = {
		{32764, 32768, 32784, 32800},
		{40000, kWin32 ? 40008u : 40016u, 40024, 40048},
	};
	// Keeps a standard chunk alive, so the chunk count shows the large one added and removed on
	// its own.
	void *small = Alloc(10);
	for (const SCase &c : cases) {
		SMEPoolCensus before = Census();
		void *p = Alloc(c.size);
		ASSERT_NE(nullptr, p);
		EXPECT_EQ(c.block, _MEBlockSize(p));
		EXPECT_EQ(kWin32 ? c.win32Chunk : c.win64Chunk, gSystem.requests.back());
		SMEPoolCensus during = Census();
		EXPECT_EQ(before.chunks + 1, during.chunks);
		// The large block fills its chunk, so no free block is added.
		EXPECT_EQ(before.freeBlocks, during.freeBlocks);
		u32 frees = gSystem.frees;
		Free(p);
		EXPECT_EQ(frees + 1, gSystem.frees);
		EXPECT_EQ(before.chunks, Census().chunks);
	}
	Free(small);
	EXPECT_EQ(0u, gSystem.live);
}

TEST_F(MemPoolTest, AdjacentFreeBlocksMergeInEitherOrder)
{
	// Frees a before b and b before a, with and without a third block after them, to cover merging
	// from either side.
	for (bool firstFirst : {true, false}) {
		for (bool withNeighbour : {true, false}) {
			void *a = Alloc(100), *b = Alloc(100);
			void *c = withNeighbour ? Alloc(100) : nullptr;
			Free(firstFirst ? a : b);
			Free(firstFirst ? b : a);
			SMEPoolCensus census = Census();
			if (withNeighbour) {
				// a and b are one block now, and the chunk's tail is the other.
				EXPECT_EQ(2u, census.freeBlocks);
				// Only c is still in use, so the two free blocks hold the rest of the 32768 bytes.
				EXPECT_EQ(32768u - _MEBlockSize(c), census.freeBytes);
				Free(c);
			}
			EXPECT_EQ(0u, Census().chunks);
			EXPECT_EQ(0u, gSystem.live);
		}
	}
}

TEST_F(MemPoolTest, NextFitResumesAtTheRover)
{
	// The 100-byte blocks keep s, l1 and l2 apart, so none of them can merge.
	void *a0 = Alloc(100), *s = Alloc(20), *a1 = Alloc(100), *l1 = Alloc(500), *a2 = Alloc(100);
	void *l2 = Alloc(500), *a3 = Alloc(100);
	// First byte after a3, where the chunk's free tail begins.
	u8 *tail = (u8 *)a3 + _MEBlockSize(a3);
	Free(s);
	Free(l1);
	Free(l2);
	// Freed blocks join the end of the list: the chunk's tail, s, l1, l2.
	void *x = Alloc(100);
	EXPECT_EQ((void *)tail, x);
	// The rover now stands at s, too small; l1 serves, and the rover moves past it.
	void *y = Alloc(300);
	EXPECT_EQ(l1, y);
	// s would fit, but the search goes on from the rover.
	void *z = Alloc(20);
	EXPECT_EQ(l2, z);
	void *w = Alloc(20);
	// w comes from the chunk's tail, right after x, and not from s.
	EXPECT_EQ((void *)(tail + _MEBlockSize(x)), w);
	void *v = Alloc(20);
	// v lands in l1's remainder, 304 bytes in, past the 300-byte request rounded up for y.
	EXPECT_EQ((void *)((u8 *)l1 + 304), v);
	for (void *p : {a0, a1, a2, a3, x, y, z, w, v}) Free(p);
	EXPECT_EQ(0u, gSystem.live);
}

TEST_F(MemPoolTest, ReallocGrowsAndShrinksInPlace)
{
	// Realloc of null with a size allocates, and a zero size returns null.
	EXPECT_EQ(nullptr, Realloc(nullptr, 0));
	u8 *p = (u8 *)Realloc(nullptr, 100);
	ASSERT_NE(nullptr, p);
	for (int i = 0; i < 100; i++) p[i] = u8(i);
	// The last block of the chunk grows into the free space after it.
	EXPECT_EQ(p, Realloc(p, 1000));
	// 1000 plus 4 rounds to 1008 on both builds.
	EXPECT_EQ(1008u, _MEBlockSize(p));
	for (int i = 0; i < 100; i++) ASSERT_EQ(u8(i), p[i]);
	EXPECT_EQ(32768u - 1008u, Census().freeBytes);
	// A size the block already holds returns it unchanged.
	EXPECT_EQ(p, Realloc(p, 1000));
	// Shrinking gives the tail back to the free space after it.
	EXPECT_EQ(p, Realloc(p, 50));
	EXPECT_EQ(kWin32 ? 56u : 64u, _MEBlockSize(p));
	SMEPoolCensus census = Census();
	EXPECT_EQ(1u, census.freeBlocks);
	EXPECT_EQ(32768u - _MEBlockSize(p), census.freeBytes);
	for (int i = 0; i < 50; i++) ASSERT_EQ(u8(i), p[i]);
	// Size 0 frees the block and returns null, and the now-empty chunk goes back to the system.
	EXPECT_EQ(nullptr, Realloc(p, 0));
	EXPECT_EQ(0u, Census().chunks);
}

TEST_F(MemPoolTest, ReallocMovesWhenTheNextBlockIsInUse)
{
	u8 *p = (u8 *)Alloc(100);
	void *neighbour = Alloc(100);
	for (int i = 0; i < 100; i++) p[i] = u8(255 - i);
	// The neighbour blocks growth in place, so the contents move to a new block.
	u8 *q = (u8 *)Realloc(p, 500);
	ASSERT_NE(nullptr, q);
	EXPECT_NE(p, q);
	for (int i = 0; i < 100; i++) ASSERT_EQ(u8(255 - i), q[i]);
	// Only q and the neighbour count as used.
	EXPECT_EQ(2u, Census().usedBlocks);
	// The old place is free again and the next allocation that fits finds it.
	Free(neighbour);
	Free(q);
	EXPECT_EQ(0u, gSystem.live);
}

TEST_F(MemPoolTest, RefusedSystemMemoryLeavesBlocksIntact)
{
	u8 *p = (u8 *)Alloc(100);
	std::memset(p, 0x5A, 100);
	// From here every system request fails, since each asks for more than 0 bytes.
	gSystem.limit = 0;
	EXPECT_EQ(nullptr, Alloc(40000));
	EXPECT_EQ(nullptr, Alloc(32700));	// no room left in the first chunk
	// A failed grow returns null and leaves p, its contents and its block size as they were.
	EXPECT_EQ(nullptr, Realloc(p, 40000));
	EXPECT_EQ(nullptr, _MEPoolAllocClear(&mPool, 32700));
	for (int i = 0; i < 100; i++) ASSERT_EQ(0x5A, p[i]);
	EXPECT_EQ(kWin32 ? 104u : 112u, _MEBlockSize(p));
	void *fits = Alloc(1000);	// the first chunk still serves
	EXPECT_NE(nullptr, fits);
	EXPECT_EQ(1u, Census().chunks);
	gSystem.limit = ~size_t(0);
	void *large = Alloc(40000);
	EXPECT_NE(nullptr, large);
	for (void *q : {(void *)p, fits, large}) Free(q);
	EXPECT_EQ(0u, gSystem.live);
}

TEST_F(MemPoolTest, SizesPastTheLimitNeverReachTheSystem)
{
	// Each of these sizes is above kMEMaxSize, some so near the top of the range that adding
	// overhead would wrap; none may reach the fake system.
	std::vector<size_t> sizes = {kMEMaxSize + 1, 0xFFFFFFF4u, 0xFFFFFFFFu, ~size_t(0), ~size_t(0) - 3};
	if (!kWin32) sizes.insert(sizes.end(), {size_t(0x100000000ull), size_t(0x100000004ull)});
	void *p = Alloc(64);
	size_t requests = gSystem.requests.size();
	for (size_t size : sizes) {
		EXPECT_EQ(nullptr, Alloc(size)) << size;
		EXPECT_EQ(nullptr, _MEPoolAllocClear(&mPool, size)) << size;
		EXPECT_EQ(nullptr, Realloc(p, size)) << size;
	}
	EXPECT_EQ(requests, gSystem.requests.size());
	// The largest size asks for a chunk whose size has not wrapped.
	gSystem.limit = 0;
	EXPECT_EQ(nullptr, Alloc(kMEMaxSize));
	EXPECT_EQ(kWin32 ? size_t(0xFFFFFFF8u) : size_t(0x100000010ull), gSystem.requests.back());
	gSystem.limit = ~size_t(0);
	void *q = Alloc(5000);
	ASSERT_NE(nullptr, q);
	Free(p);
	Free(q);
	EXPECT_EQ(0u, gSystem.live);
}

TEST_F(MemPoolTest, AllocClearZeroesReusedMemory)
{
	void *keep = Alloc(16);
	void *dirty = Alloc(200);
	std::memset(dirty, 0xEE, 200);
	Free(dirty);
	// 197 and 200 both round to the same block size, so the freed block is reused, and all 200
	// bytes checked below must be zero.
	u8 *p = (u8 *)_MEPoolAllocClear(&mPool, 197);
	ASSERT_NE(nullptr, p);
	EXPECT_EQ(dirty, (void *)p);
	for (int i = 0; i < 200; i++) ASSERT_EQ(0, p[i]) << i;
	Free(p);
	Free(keep);
}

// A fixed-seed run of allocations, frees and reallocations over many chunk sizes, checking contents and invariants.
class MemPoolStress : public MemPoolTest, public ::testing::WithParamInterface<u32> {};

TEST_P(MemPoolStress, RandomOperationsKeepThePoolSound)
{
	// Runs once with poolLargeRequests at 0 and once at 1.
	mPool.poolLargeRequests = GetParam();
	struct SLive { u8 *p; size_t size; u8 tag; };
	std::vector<SLive> live;
	u32 seed = 12345;
	// Linear congruential generator with a fixed seed, so every run performs the same sequence of
	// operations.
	auto next = [&seed](u32 n) { seed = seed * 1103515245 + 12345; return (seed >> 8) % n; };
	// Sizes are 1 to 300 in 80 of 100 draws, up to 6000 in 17, and 30000 to 69999 in 3, often more
	// than a standard chunk's 32768 bytes.
	auto randomSize = [&]() -> size_t {
		u32 kind = next(100);
		if (kind < 80) return 1 + next(300);
		if (kind < 97) return 1 + next(6000);
		return 30000 + next(40000);
	};
	auto fill = [](const SLive &b) { std::memset(b.p, b.tag, b.size); };
	auto intact = [](const SLive &b, size_t n) {
		for (size_t i = 0; i < n; i++)
			if (b.p[i] != b.tag) return false;
		return true;
	};
	u8 tag = 0;
	for (int op = 0; op < 6000; op++) {
		u32 choice = next(10);
		// Allocates when nothing is live, or in 4 of 10 draws while fewer than 400 blocks are
		// live; otherwise it frees or reallocates.
		if (live.empty() || (choice < 4 && live.size() < 400)) {
			SLive b = {nullptr, randomSize(), ++tag};
			b.p = (u8 *)(next(4) ? Alloc(b.size) : _MEPoolAllocClear(&mPool, b.size));
			ASSERT_NE(nullptr, b.p);
			ASSERT_TRUE(Aligned(b.p));
			fill(b);
			live.push_back(b);
		} else if (choice < 7) {
			size_t i = next(u32(live.size()));
			ASSERT_TRUE(intact(live[i], live[i].size)) << "op " << op;
			Free(live[i].p);
			// Moves the last entry into the freed slot so the vector stays dense.
			live[i] = live.back();
			live.pop_back();
		} else {
			SLive &b = live[next(u32(live.size()))];
			// One in 20 reallocations uses size 0, which frees the block.
			size_t size = next(20) ? randomSize() : 0;
			u8 *p = (u8 *)Realloc(b.p, size);
			if (!size) {
				ASSERT_EQ(nullptr, p);
				b = live.back();
				live.pop_back();
				continue;
			}
			ASSERT_NE(nullptr, p);
			ASSERT_TRUE(Aligned(p));
			b.p = p;
			// Only the bytes within both the old and the new size must survive a move.
			ASSERT_TRUE(intact(b, std::min(b.size, size))) << "op " << op;
			b.size = size;
			b.tag = ++tag;
			fill(b);
		}
		if (op % 100 == 0) {
			SMEPoolCensus census = Census();
			// Every 100 operations the pool's used-block count must equal the live list.
			ASSERT_EQ(live.size(), census.usedBlocks) << "op " << op;
		}
	}
	EXPECT_EQ(live.size(), Census().usedBlocks);
	for (const SLive &b : live) Free(b.p);
	EXPECT_EQ(0u, Census().chunks);
	EXPECT_EQ(0u, gSystem.live);
	// The pool's own counts of system calls must match what the fake saw.
	EXPECT_EQ(gSystem.requests.size(), mPool.sysAllocCount);
	EXPECT_EQ(gSystem.frees, mPool.sysFreeCount);
	EXPECT_GT(gSystem.requests.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(LargeRequests, MemPoolStress, ::testing::Values(0u, 1u));

}
