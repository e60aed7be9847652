/*
 * Exercises UMemory's three layers against the process-wide pool and the Windows global heap.
 * Pointer blocks come from the pool. Every UMemoryPool test rechecks the pool's consistency at
 * teardown through a census and compares chunk and block counts before and after each action.
 * Handles are Windows global blocks whose first four bytes hold the logical size; they are read
 * and edited through UMemory calls and guarded by StHdl, StPtr and StHandleLocker. Failures
 * surface as SError exceptions carrying a type and id, which Raises matches exactly.
 */
#include <gtest/gtest.h>
#include "UMemory.h"
#include "MemPool.h"
#include "UError.h"
#include "Win.h"
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// Pointer width tells a 32-bit build from a 64-bit one, and the block sizes expected from the pool
// differ between them.
const bool kWin32 = sizeof(void *) == 4;

::testing::AssertionResult Raises(s16 inType, s16 inID, const std::function<void()> &inCall)
{
	// Succeeds only for an SError with exactly this type and id. A different SError fails and
	// reports its codes. Any other exception is not caught here and escapes to the test.
	try {
		inCall();
	} catch (const SError &err) {
		if (err.type == inType && err.id == inID) return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure() << "raised (" << err.type << ", " << err.id << ")";
	}
	return ::testing::AssertionFailure() << "raised nothing";
}

// _MEPoolCheck walks the whole global pool, fills the census and returns null or a description of
// the first fault. A fault fails the running test, but the census is still returned.
SMEPoolCensus GlobalCensus()
{
	SMEPoolCensus census = {};
	const char *fault = _MEPoolCheck(_MEGlobalPool(), &census);
	EXPECT_EQ(nullptr, fault) << fault;
	return census;
}

std::string Contents(THdl inHdl)
{
	// The logical size is read first because the locked data has no terminator. Building the
	// string from that size keeps embedded zero bytes.
	u32 size = UMemory::GetSize(inHdl);
	StHandleLocker lock(inHdl);
	return std::string((const char *)lock.Data(), size);
}

THdl NewTextHandle(const std::string &inText)
{
	return UMemory::NewHandle(inText.data(), u32(inText.size()));
}

// Reads the lock count straight from Windows, so a test can see whether a guard really unlocked.
u32 LockCount(THdl inHdl) { return ::GlobalFlags((HGLOBAL)inHdl) & GMEM_LOCKCOUNT; }

// Every scenario leaves the process-wide pool sound.
class UMemoryPool : public ::testing::Test {
protected:
	// Any pool fault left behind by a test fails that test here.
	void TearDown() override { GlobalCensus(); }
};

TEST_F(UMemoryPool, ZeroAndUnrepresentableSizesRaise)
{
	EXPECT_TRUE(Raises(1, 2, [] { UMemory::New(0); }));
	EXPECT_TRUE(Raises(1, 2, [] { UMemory::NewClear(0); }));
	EXPECT_TRUE(Raises(1, 2, [] { UMemory::New("x", 0); }));
	// kMEMaxSize + 1 is the smallest refused size. The others sit near the top of 32- and 64-bit
	// size_t, where adding header or alignment bytes would wrap to a small number.
	std::vector<size_t> sizes = {kMEMaxSize + 1, 0xFFFFFFF4u, 0xFFFFFFFFu, ~size_t(0), ~size_t(0) - 3};
	// On 64-bit builds this size becomes 0 if cut to 32 bits.
	if (!kWin32) sizes.push_back(size_t(0x100000000ull));
	TPtr block = UMemory::New("abcdef", 6);
	for (size_t size : sizes) {
		EXPECT_TRUE(Raises(3, 101, [=] { UMemory::New(size); })) << size;
		EXPECT_TRUE(Raises(3, 101, [=] { UMemory::NewClear(size); })) << size;
		// Both reallocation of an existing block and reallocation of null, which allocates, refuse
		// without touching the block.
		EXPECT_TRUE(Raises(3, 101, [=] { UMemory::Reallocate(block, size); })) << size;
		EXPECT_TRUE(Raises(3, 101, [=] { UMemory::Reallocate((TPtr) nullptr, size); })) << size;
	}
	// The block survived the refused growth, and the pool goes on serving.
	EXPECT_EQ(0, std::memcmp(block, "abcdef", 6));
	std::vector<TPtr> more;
	// Fifty blocks of 37 to 1850 bytes confirm that allocation still works after the refusals.
	for (int i = 1; i <= 50; i++) more.push_back(UMemory::New(size_t(i * 37)));
	for (TPtr p : more) UMemory::Dispose(p);
	UMemory::Dispose(block);
}

TEST_F(UMemoryPool, BlockSizes)
{
	struct SCase { size_t size; u32 win32Block, win64Block; };
	// Each pair gives the smallest block expected on Win32 and on Win64. On Win32, 12 bytes fit a
	// 16-byte block but 13 need 24, so a block holds some bytes beyond the request.
	const SCase cases[] = {{1, 16, 32}, {12, 16, 32}, {13, 24, 32}, {29, 40, 48}, {1000, 1008, 1008}};
	// The shared pool may hand out a block whose remainder was too small to split off.
	for (const SCase &c : cases) {
		StPtr p(UMemory::New(c.size));
		u32 expected = kWin32 ? c.win32Block : c.win64Block;
		EXPECT_GE(_MEBlockSize(p), expected) << "size " << c.size;
		// The upper bound allows for a leftover smaller than kMEMinBlock, which stays inside the
		// block instead of becoming a free block.
		EXPECT_LT(_MEBlockSize(p), expected + kMEMinBlock) << "size " << c.size;
		EXPECT_EQ(0u, uintptr_t((TPtr)p) % kMEAlign);
	}
}

TEST_F(UMemoryPool, LargeBlockTakesAndReturnsAChunkOfItsOwn)
{
	mem_pool_obj *pool = _MEGlobalPool();
	// The counters are read straight from the pool object, so the test can see one chunk requested
	// from the system and one returned.
	u32 chunks = pool->chunkCount, allocs = pool->sysAllocCount, frees = pool->sysFreeCount;
	TPtr p = UMemory::New(32764);
	// 32764 bytes yields a block of exactly 32768 on both word sizes, and that block takes a chunk
	// of its own.
	EXPECT_EQ(32768u, _MEBlockSize(p));
	EXPECT_EQ(chunks + 1, pool->chunkCount);
	EXPECT_EQ(allocs + 1, pool->sysAllocCount);
	std::memset(p, 0x11, 32764);
	UMemory::Dispose(p);
	EXPECT_EQ(chunks, pool->chunkCount);
	// Disposing the block hands its chunk back at once.
	EXPECT_EQ(frees + 1, pool->sysFreeCount);
}

TEST_F(UMemoryPool, ChunksFromWindowsAreAlignedAndGoBack)
{
	std::vector<TPtr> blocks;
	blocks.reserve(300);
	u32 chunks = GlobalCensus().chunks;
	// 300 blocks of 700 to 999 bytes, about 255,000 bytes in all, need at least five new chunks.
	for (int i = 0; i < 300; i++) blocks.push_back(UMemory::New(size_t(700 + i)));
	EXPECT_GE(GlobalCensus().chunks, chunks + 5);
	for (TPtr p : blocks) {
		EXPECT_EQ(0u, uintptr_t(p) % kMEAlign);
		std::memset(p, 0x77, 700);
	}
	for (TPtr p : blocks) UMemory::Dispose(p);
	// Once every block is gone, each chunk added for them has been given back.
	EXPECT_EQ(chunks, GlobalCensus().chunks);
}

TEST_F(UMemoryPool, NewCopiesAndNewClearZeroes)
{
	StPtr copy(UMemory::New("hello", 5));
	EXPECT_EQ(0, std::memcmp(copy, "hello", 5));
	// Filling and freeing a 300-byte block first leaves dirty memory that the next block of this
	// size can reuse. The zero check therefore tests NewClear itself, not untouched memory.
	TPtr dirty = UMemory::New(300);
	std::memset(dirty, 0xCC, 300);
	UMemory::Dispose(dirty);
	StPtr clear(UMemory::NewClear(300));
	const u8 *p = (const u8 *)(TPtr)clear;
	for (int i = 0; i < 300; i++) ASSERT_EQ(0, p[i]) << i;
}

TEST_F(UMemoryPool, ReallocateCases)
{
	// Null with size zero allocates nothing and returns null.
	EXPECT_EQ(nullptr, UMemory::Reallocate((TPtr) nullptr, 0));
	TPtr p = UMemory::Reallocate((TPtr) nullptr, 10);
	ASSERT_NE(nullptr, p);
	std::memcpy(p, "0123456789", 10);
	// Growing may move the block, and the first 10 bytes must move with it.
	p = UMemory::Reallocate(p, 5000);
	EXPECT_EQ(0, std::memcmp(p, "0123456789", 10));
	p = UMemory::Reallocate(p, 3);
	EXPECT_EQ(0, std::memcmp(p, "012", 3));
	// Size zero frees the block and returns null, so p is not used afterwards.
	EXPECT_EQ(nullptr, UMemory::Reallocate(p, 0));
}

TEST_F(UMemoryPool, DisposeOfNullDoesNothing)
{
	// Disposing null must change neither the used-block count nor the free bytes.
	SMEPoolCensus before = GlobalCensus();
	UMemory::Dispose((TPtr) nullptr);
	SMEPoolCensus after = GlobalCensus();
	EXPECT_EQ(before.usedBlocks, after.usedBlocks);
	EXPECT_EQ(before.freeBytes, after.freeBytes);
}

TEST_F(UMemoryPool, GlobalNewAndDeleteUseThePool)
{
	u32 used = GlobalCensus().usedBlocks;
	char *array = new char[100];
	// 100 bytes through new[] land in the same block sizes the pool uses for UMemory::New.
	u32 expected = kWin32 ? 104u : 112u;
	EXPECT_GE(_MEBlockSize(array), expected);
	EXPECT_LT(_MEBlockSize(array), expected + kMEMinBlock);
	std::string *object = new std::string("pooled");
	// The count rises by exactly two, the array and the string object, so the short text took no
	// block of its own.
	EXPECT_EQ(used + 2, GlobalCensus().usedBlocks);
	delete object;
	delete[] array;
	EXPECT_EQ(used, GlobalCensus().usedBlocks);
	{
		// The C++ library's own code allocates through the same operator new.
		std::string text(200, 'x');
		EXPECT_EQ(used + 1, GlobalCensus().usedBlocks);
		EXPECT_GE(_MEBlockSize(text.data()), 204u);
	}
	EXPECT_EQ(used, GlobalCensus().usedBlocks);

	// Size 0 still gives distinct blocks.
	void *a = ::operator new(0), *b = ::operator new(0);
	// operator new(0) must still return a unique non-null pointer, and each one is freed
	// separately.
	EXPECT_NE(nullptr, a);
	EXPECT_NE(a, b);
	::operator delete(a);
	::operator delete(b);

	// Sizes held in volatiles, so the compiler neither warns about them nor drops the calls.
	volatile size_t most = ~size_t(0), pastLimit = kMEMaxSize + 1;
	// The throwing forms raise the pool's SError (3, 101); any other exception would escape
	// Raises. The nothrow forms below return null for the same sizes.
	EXPECT_TRUE(Raises(3, 101, [&] { ::operator delete(::operator new(most)); }));
	EXPECT_TRUE(Raises(3, 101, [&] { ::operator delete[](::operator new[](pastLimit)); }));
	EXPECT_EQ(nullptr, ::operator new(most, std::nothrow));
	EXPECT_EQ(nullptr, ::operator new[](pastLimit, std::nothrow));
	// A modest nothrow request still succeeds and is freed with the matching nothrow delete.
	void *c = ::operator new(24, std::nothrow);
	EXPECT_NE(nullptr, c);
	::operator delete(c, std::nothrow);
}

TEST_F(UMemoryPool, StPtrDisposesUnlessReleased)
{
	u32 used = GlobalCensus().usedBlocks;
	TPtr kept;
	{
		StPtr a(UMemory::New(40));
		StPtr b(UMemory::New(40));
		// Release hands the block out, so only a is disposed at scope end, and the used count
		// drops by one.
		kept = b.Release();
		EXPECT_EQ(used + 2, GlobalCensus().usedBlocks);
	}
	EXPECT_EQ(used + 1, GlobalCensus().usedBlocks);
	try {
		StPtr c(UMemory::New(40));
		// Unwinding from the raised error disposes c, leaving the count where it was.
		__Fail(1, 1);
	} catch (const SError &) {
	}
	EXPECT_EQ(used + 1, GlobalCensus().usedBlocks);
	// The released block is still owned by the test and must be freed by hand.
	UMemory::Dispose(kept);
}

class UMemoryHandle : public ::testing::Test {};

TEST_F(UMemoryHandle, BlockStartsWithTheLogicalSize)
{
	StHdl h(UMemory::NewHandle("abcde", 5));
	EXPECT_EQ(5u, UMemory::GetSize(h));
	EXPECT_EQ("abcde", Contents(h));
	// Locking the Windows block directly shows the raw layout: the size 5 as four little-endian
	// bytes, then the data.
	const u8 *raw = (const u8 *)::GlobalLock((HGLOBAL)(THdl)h);
	const u8 expected[] = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'};
	EXPECT_EQ(0, std::memcmp(raw, expected, sizeof expected));
	::GlobalUnlock((HGLOBAL)(THdl)h);

	StHdl clear(UMemory::NewHandleClear(6));
	EXPECT_EQ(std::string(6, '\0'), Contents(clear));
	// A zero-size handle still has its size prefix, so locking it gives a valid pointer.
	StHdl empty(UMemory::NewHandle(0));
	EXPECT_EQ(0u, UMemory::GetSize(empty));
	EXPECT_NE(nullptr, UMemory::Lock(empty));
	UMemory::Unlock(empty);
}

TEST_F(UMemoryHandle, SizesOfTwoGigabytesOrMoreRaise)
{
	// Handle sizes of 0x80000000 and above raise (3, 101), even though a u32 can hold them.
	for (u32 size : {0x80000000u, 0x80000001u, 0xFFFFFFFCu, 0xFFFFFFFFu}) {
		EXPECT_TRUE(Raises(3, 101, [=] { UMemory::Dispose(UMemory::NewHandle(size)); })) << size;
		EXPECT_TRUE(Raises(3, 101, [=] { UMemory::Dispose(UMemory::NewHandleClear(size)); })) << size;
	}
	StHdl h(NewTextHandle("0123456789"));
	const char *junk = "junk";
	// Each of these would wrap a 32-bit size if it were added unchecked.
	const std::function<void()> calls[] = {
		[&] { UMemory::SetSize(h, 0x80000000u); },
		[&] { UMemory::SetSize(h, 0xFFFFFFFEu); },
		[&] { UMemory::Reallocate(h, 0xFFFFFFFFu); },
		[&] { UMemory::Append(h, junk, 0xFFFFFFF8u); },
		[&] { UMemory::Append(h, nullptr, 0x7FFFFFF6u); },
		[&] { UMemory::Insert(h, 3, junk, 0xFFFFFFF8u); },
		[&] { UMemory::Replace(h, 2, 1, junk, 0xFFFFFFF9u); },
	};
	// On this 10-byte handle, appending 0xFFFFFFF8 bytes totals 0x100000002, which wraps to 2 in
	// 32 bits. Appending 0x7FFFFFF6 reaches exactly 0x80000000, the first refused size. Replacing
	// 1 byte with 0xFFFFFFF9 also wraps to 2.
	for (const auto &call : calls) EXPECT_TRUE(Raises(3, 101, call));
	// Every refusal leaves the handle's size and bytes as they were.
	EXPECT_EQ("0123456789", Contents(h));
}

TEST_F(UMemoryHandle, ResizeKeepsDataAndZeroWorks)
{
	StHdl h(NewTextHandle("abcdef"));
	UMemory::SetSize(h, 3);
	EXPECT_EQ("abc", Contents(h));
	UMemory::SetSize(h, 0);
	EXPECT_EQ(0u, UMemory::GetSize(h));
	char buffer[4] = {};
	// Reading from an empty handle copies 0 bytes.
	EXPECT_EQ(0u, UMemory::Read(h, 0, buffer, 4));
	UMemory::Append(h, "xy", 2);
	EXPECT_EQ("xy", Contents(h));
	// Growth keeps the existing bytes; the bytes after them are not checked.
	UMemory::Reallocate(h, 50000);
	EXPECT_EQ(50000u, UMemory::GetSize(h));
	EXPECT_EQ("xy", Contents(h).substr(0, 2));
	// ReallocateClear zeroes the whole new size, dropping the old bytes.
	UMemory::ReallocateClear(h, 4);
	EXPECT_EQ(std::string(4, '\0'), Contents(h));
	UMemory::Set(h, "new", 3);
	EXPECT_EQ("new", Contents(h));
	UMemory::Append(h, "er", 2);
	// An append of size zero changes nothing.
	UMemory::Append(h, "ignored", 0);
	EXPECT_EQ("newer", Contents(h));
}

TEST_F(UMemoryHandle, CloneCopiesTheWholeBlock)
{
	StHdl h(NewTextHandle("original"));
	StHdl copy(UMemory::Clone(h));
	EXPECT_NE((THdl)h, (THdl)copy);
	EXPECT_EQ("original", Contents(copy));
	// The copy has its own Windows block of the same allocated size, prefix included. Later
	// changes to the original leave it alone.
	EXPECT_EQ(::GlobalSize((HGLOBAL)(THdl)h), ::GlobalSize((HGLOBAL)(THdl)copy));
	UMemory::Set(h, "changed", 7);
	EXPECT_EQ("original", Contents(copy));
}

TEST_F(UMemoryHandle, NullHandles)
{
	const THdl none = nullptr;
	const std::function<void()> raising[] = {
		[&] { UMemory::Clone(none); },
		[&] { UMemory::SetSize(none, 1); },
		[&] { UMemory::GetSize(none); },
		[&] { UMemory::Reallocate(none, 1); },
		[&] { UMemory::ReallocateClear(none, 1); },
		[&] { UMemory::Lock(none); },
		[&] { UMemory::SetDiscardable(none); },
		[&] { UMemory::ClearDiscardable(none); },
		[&] { UMemory::Set(none, "a", 1); },
		[&] { UMemory::Append(none, "a", 1); },
		[&] { UMemory::Append(none, "a", 0); },
		[&] { UMemory::Insert(none, 0, "a", 1); },
		[&] { UMemory::Remove(none, 0, 1); },
		[&] { UMemory::Replace(none, 0, 1, "a", 1); },
		[&] { UMemory::WriteLong(none, 0, 1); },
		[&] { UMemory::SearchAndReplaceAll(none, 0, "a", 1, "b", 1); },
		[&] { u32 size; _HdlToWinHdl(none, size); },
	};
	// Every call that writes, sizes, locks or converts raises (1, 2) on a null handle, even an
	// append of zero bytes.
	for (const auto &call : raising) EXPECT_TRUE(Raises(1, 2, call));
	// Disposing and unlocking null do nothing, and the reads below give 0.
	UMemory::Dispose(none);
	UMemory::Unlock(none);
	char buffer[4];
	EXPECT_EQ(0u, UMemory::Read(none, 0, buffer, 4));
	EXPECT_EQ(0u, UMemory::ReadLong(none, 0));
	EXPECT_EQ(0u, UMemory::ReadWord(none, 0));
}

TEST_F(UMemoryHandle, InsertRemoveReplace)
{
	StHdl h(NewTextHandle("0123456789"));
	// Insert returns the offset it used. 99 is past the 10-byte end, so the data goes at 10.
	EXPECT_EQ(10u, UMemory::Insert(h, 99, "ab", 2));	// past the end: appends
	EXPECT_EQ("0123456789ab", Contents(h));
	EXPECT_EQ(2u, UMemory::Insert(h, 2, "XY", 2));
	EXPECT_EQ("01XY23456789ab", Contents(h));
	// With no bytes to insert, the call does nothing and returns the offset as given, unclamped.
	EXPECT_EQ(77u, UMemory::Insert(h, 77, "zz", 0));
	EXPECT_EQ(0u, UMemory::Insert(h, 0, nullptr, 3));	// a gap left as it is
	// Inserting 3 bytes with null data grows the 14-byte handle to 17 and keeps the old bytes
	// after the gap.
	EXPECT_EQ(17u, UMemory::GetSize(h));
	EXPECT_EQ("01XY23456789ab", Contents(h).substr(3));

	UMemory::Set(h, "0123456789", 10);
	// Remove clamps the length to what follows the offset, so 10 - 5 = 5 bytes go, and the offset
	// 5 comes back.
	EXPECT_EQ(5u, UMemory::Remove(h, 5, 100));
	EXPECT_EQ("01234", Contents(h));
	UMemory::Set(h, "0123456789", 10);
	// An offset at the end removes nothing. With length zero the offset comes back as given, even
	// past the end.
	EXPECT_EQ(10u, UMemory::Remove(h, 10, 1));
	EXPECT_EQ(33u, UMemory::Remove(h, 33, 0));
	EXPECT_EQ(1u, UMemory::Remove(h, 1, 3));
	EXPECT_EQ("0456789", Contents(h));

	struct SCase { const char *before; u32 offset, oldSize; const char *data; u32 size; u32 result; const char *after; };
	// Each case checks the returned offset after clamping and the resulting text. A null or empty
	// replacement just deletes.
	const SCase cases[] = {
		{"abcdefg", 2, 3, "XY", 2, 2, "abXYfg"},
		{"abcdefg", 2, 1, "WXYZ", 4, 2, "abWXYZdefg"},
		{"abcdefg", 5, 100, "Q", 1, 5, "abcdeQ"},		// old size clamped to what follows
		{"abcdefg", 50, 2, "XY", 2, 7, "abcdefgXY"},	// offset clamped to the end
		{"abcdefg", 1, 2, nullptr, 0, 1, "adefg"},
		{"abcdefg", 0, 0, "", 0, 0, "abcdefg"},
		{"", 0, 5, "new", 3, 0, "new"},
	};
	for (const SCase &c : cases) {
		StHdl r(NewTextHandle(c.before));
		EXPECT_EQ(c.result, UMemory::Replace(r, c.offset, c.oldSize, c.data, c.size)) << c.before << " " << c.offset;
		EXPECT_EQ(c.after, Contents(r));
	}
}

TEST_F(UMemoryHandle, ReadAndNativeWords)
{
	const u8 bytes[] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A};
	StHdl h(UMemory::NewHandle(bytes, sizeof bytes));
	u8 buffer[8] = {};
	EXPECT_EQ(2u, UMemory::Read(h, 4, buffer, 8));
	EXPECT_EQ(0xBC, buffer[0]);
	EXPECT_EQ(0u, UMemory::Read(h, 6, buffer, 8));
	// Words are read in the machine's byte order, so bytes 78 56 34 12 give 0x12345678.
	EXPECT_EQ(0x12345678u, UMemory::ReadLong(h, 0));
	EXPECT_EQ(0x9ABC1234u, UMemory::ReadLong(h, 2));
	// Offset 3 needs bytes 3 to 6 of a 6-byte handle, one byte too many, so the read gives 0.
	EXPECT_EQ(0u, UMemory::ReadLong(h, 3));		// size - 3
	// 0xFFFFFFFE + 4 would wrap to 2, which fits inside the handle, yet the read still gives 0.
	EXPECT_EQ(0u, UMemory::ReadLong(h, 0xFFFFFFFE));
	EXPECT_EQ(0x9ABCu, UMemory::ReadWord(h, 4));
	// A word at offset 5 would end at byte 7, past the end, so the result is 0.
	EXPECT_EQ(0u, UMemory::ReadWord(h, 5));
	// Stored in machine order: bytes 04 03 02 01 from offset 2.
	UMemory::WriteLong(h, 2, 0x01020304);
	UMemory::WriteLong(h, 3, 0xFFFFFFFF);		// would run past the end: ignored
	const u8 expected[] = {0x78, 0x56, 0x04, 0x03, 0x02, 0x01};
	EXPECT_EQ(std::string((const char *)expected, 6), Contents(h));
}

TEST_F(UMemoryHandle, DiscardableHandlesKeepTheirData)
{
	StHdl h(NewTextHandle("keep"));
	UMemory::SetDiscardable(h);
	// After SetDiscardable, ClearDiscardable returns false for this handle, and its data is
	// intact.
	EXPECT_FALSE(UMemory::ClearDiscardable(h));
	EXPECT_EQ("keep", Contents(h));
}

TEST_F(UMemoryHandle, SearchAndReplaceAll)
{
	struct SCase { const char *text; u32 offset; std::string pattern, replacement; u32 count; const char *after; };
	// Matches are found left to right without overlap, and inserted text is not searched again.
	// "aaaa" with "a" to "aa" makes four replacements, not an endless run. The offset skips
	// earlier matches, and the number of replacements is returned.
	const SCase cases[] = {
		{"a\rb\r\rc\r", 0, "\r", "\r\n", 4, "a\r\nb\r\n\r\nc\r\n"},
		{"a\r\nb\r\n", 0, "\r\n", "\r", 2, "a\rb\r"},
		{"a\r\nb\r\n", 2, "\r\n", "\r", 1, "a\r\nb\r"},
		{"banana", 0, "a", "o", 3, "bonono"},
		{"banana", 0, "an", "AN", 2, "bANANa"},
		{"aaaa", 0, "aa", "b", 2, "bb"},
		{"aaaa", 0, "a", "aa", 4, "aaaaaaaa"},
		{"abc", 3, "c", "d", 0, "abc"},
		{"abc", 0, "x", "yz", 0, "abc"},
		{"abc", 0, "abcd", "", 0, "abc"},
		{"abc", 0, "b", "", 1, "ac"},
	};
	for (const SCase &c : cases) {
		StHdl h(NewTextHandle(c.text));
		EXPECT_EQ(c.count, UMemory::SearchAndReplaceAll(h, c.offset, c.pattern.data(), u32(c.pattern.size()),
			c.replacement.data(), u32(c.replacement.size()))) << c.text;
		EXPECT_EQ(c.after, Contents(h));
	}
}

TEST_F(UMemoryHandle, HdlToWinHdlDropsThePrefix)
{
	THdl h = NewTextHandle("clip");
	u32 size = 0;
	// The four-byte prefix is removed within the same Windows block, leaving the data at its
	// start, and its size is reported. The block then belongs to the caller, who frees it with
	// GlobalFree.
	HGLOBAL mem = (HGLOBAL)_HdlToWinHdl(h, size);
	EXPECT_EQ(4u, size);
	EXPECT_EQ((HGLOBAL)h, mem);
	const char *p = (const char *)::GlobalLock(mem);
	EXPECT_EQ(0, std::memcmp(p, "clip", 4));
	::GlobalUnlock(mem);
	::GlobalFree(mem);
}

TEST_F(UMemoryHandle, GuardsUnlockAndDispose)
{
	StHdl h(NewTextHandle("data"));
	try {
		StHandleLocker lock(h);
		EXPECT_EQ(0, std::memcmp(lock.Data(), "data", 4));
		// The guard holds one lock, and the raised error below must release it while unwinding.
		EXPECT_EQ(1u, LockCount(h));
		__Fail(1, 1);
	} catch (const SError &) {
	}
	EXPECT_EQ(0u, LockCount(h));
	// A guard over a null handle raises (1, 2) from its constructor.
	EXPECT_TRUE(Raises(1, 2, [] { StHandleLocker lock(nullptr); }));
	THdl released;
	{
		StHdl inner(NewTextHandle("x"));
		// Release keeps the handle alive after inner goes out of scope.
		released = inner.Release();
	}
	EXPECT_EQ("x", Contents(released));
	UMemory::Dispose(released);
}

TEST(UMemoryBytes, FillAndClearTouchOnlyTheirBytes)
{
	// Offsets 0, 1 and 3 start the run off word alignment, and sizes around 32 cover short runs
	// and partial tails. The 0xEE bytes on both sides must survive.
	for (u32 offset : {0u, 1u, 3u}) {
		for (u32 size : {0u, 1u, 3u, 31u, 32u, 33u, 100u}) {
			u8 buffer[140];
			std::memset(buffer, 0xEE, sizeof buffer);
			UMemory::Fill(buffer + 4 + offset, size, 0x3C);
			for (u32 i = 0; i < sizeof buffer; i++) {
				bool inside = i >= 4 + offset && i < 4 + offset + size;
				ASSERT_EQ(inside ? 0x3C : 0xEE, buffer[i]) << offset << "/" << size << " at " << i;
			}
			UMemory::Clear(buffer + 4 + offset, size);
			for (u32 i = 4 + offset; i < 4 + offset + size; i++) ASSERT_EQ(0, buffer[i]);
		}
	}
}

TEST(UMemoryBytes, CopiesHandleOverlap)
{
	char up[] = "abcdefgh", down[] = "abcdefgh", plain[9] = {};
	// Copy handles overlap. Moving 5 bytes of "abcdefgh" up by 2 gives "ababcdeh", and the number
	// of bytes copied is returned.
	EXPECT_EQ(5u, UMemory::Copy(up + 2, up, 5));
	EXPECT_STREQ("ababcdeh", up);
	// Moving down by 3 over an overlap brings the 5 bytes "defgh" to the front.
	__move_mem(down, down + 3, 5);
	EXPECT_STREQ("defghfgh", down);
	__move_mem(up + 1, up, 4);
	EXPECT_STREQ("aababdeh", up);
	__copy_mem(plain, "12345678", 8);
	EXPECT_STREQ("12345678", plain);
}

TEST(UMemoryBytes, CompareAndEqual)
{
	struct SCase { const char *a; u32 sizeA; const char *b; u32 sizeB; s32 result; };
	// Compare returns -1, 0 or 1. A shorter block is smaller whatever its bytes, so "b" sorts
	// below "aa".
	const SCase cases[] = {
		{"abc", 3, "abc", 3, 0},
		{"abc", 3, "abd", 3, -1},
		{"\x80", 1, "\x7F", 1, 1},		// bytes compare unsigned
		{"b", 1, "aa", 2, -1},			// the shorter is smaller
		{"aa", 2, "b", 1, 1},
		{"", 0, "", 0, 0},
	};
	for (const SCase &c : cases) {
		EXPECT_EQ(c.result, UMemory::Compare(c.a, c.sizeA, c.b, c.sizeB)) << c.a << " " << c.b;
		if (c.sizeA == c.sizeB) {
			EXPECT_EQ(c.result, UMemory::Compare(c.a, c.b, c.sizeA));
			EXPECT_EQ(c.result == 0, UMemory::Equal(c.a, c.b, c.sizeA));
		}
	}
}

TEST(UMemoryBytes, Searches)
{
	const char data[] = "abcabcxabc";
	struct SCase { const char *pattern; u32 size; s32 at; };
	// Search returns the first place the pattern occurs in the 10 data bytes. An empty pattern, or
	// one longer than the data, finds nothing.
	const SCase cases[] = {{"abc", 3, 0}, {"cx", 2, 5}, {"xabc", 4, 6}, {"c", 1, 2}, {"abd", 3, -1},
		{"abc", 0, -1}, {"abcabcxabcz", 11, -1}, {"bcx", 3, 4}};
	for (const SCase &c : cases) {
		const char *found = (const char *)UMemory::Search(c.pattern, c.size, data, 10);
		EXPECT_EQ(c.at < 0 ? nullptr : data + c.at, found) << c.pattern;
	}
	EXPECT_EQ(data + 2, UMemory::SearchByte('c', data, 10));
	// The backward search returns the last 'c', at 9. With length 1 it looks only at the first
	// byte.
	EXPECT_EQ(data + 9, UMemory::SearchByteBackwards('c', data, 10));
	EXPECT_EQ(data + 0, UMemory::SearchByteBackwards('a', data, 1));
	EXPECT_EQ(nullptr, UMemory::SearchByte('z', data, 10));
	EXPECT_EQ(nullptr, UMemory::SearchByteBackwards('z', data, 10));
	EXPECT_EQ(nullptr, UMemory::SearchByte('a', data, 0));
	EXPECT_EQ(nullptr, UMemory::SearchByteBackwards('a', data, 0));
	const u32 longs[] = {5, 7, 9, 7};
	EXPECT_EQ(longs + 1, UMemory::SearchLongArray(7, longs, 4));
	EXPECT_EQ(nullptr, UMemory::SearchLongArray(8, longs, 4));
	// The count limits the search: 9 sits at index 2, past the two elements looked at.
	EXPECT_EQ(nullptr, UMemory::SearchLongArray(9, longs, 2));
	// A null array finds nothing, even with a nonzero count.
	EXPECT_EQ(nullptr, UMemory::SearchLongArray(5, nullptr, 4));
}

TEST(UMemoryBytes, Sums)
{
	const u8 bytes[] = {0xFF, 0xFF, 0xFF, 0x01};
	// A plain sum of unsigned bytes: 3 x 255 + 1 = 766.
	EXPECT_EQ(766u, UMemory::Checksum(bytes, 4));
	EXPECT_EQ(0u, UMemory::Checksum(bytes, 0));

	EXPECT_EQ(0x0376E6E7u, UMemory::CRC("123456789", 9, 0xFFFFFFFF));
	EXPECT_EQ(0x89A1897Fu, UMemory::CRC("123456789", 9, 0));
	const u8 one = 1, zeros[4] = {};
	EXPECT_EQ(0x04C11DB7u, UMemory::CRC(&one, 1, 0));
	EXPECT_EQ(0x188E5750u, UMemory::CRC(zeros, 4, 0x12345678));
	// With no bytes, the CRC is its starting value unchanged.
	EXPECT_EQ(0xDEADBEEFu, UMemory::CRC(zeros, 0, 0xDEADBEEF));

	EXPECT_EQ(0x11E60398u, UMemory::AdlerSum("Wikipedia", 9, 1));
	// Passing one call's result as the next call's start gives the same sum as a single pass over
	// "abcdef".
	EXPECT_EQ(0x081E0256u, UMemory::AdlerSum("def", 3, UMemory::AdlerSum("abc", 3, 1)));
	EXPECT_EQ(0x12345678u, UMemory::AdlerSum("", 0, 0x12345678));
	std::vector<u8> large(20000, 0xFF);	// sums reduced before they overflow
	// Without reduction, the running second sum over 20000 bytes of 255 would reach about 255 x
	// 20000 x 20001 / 2, roughly 5.1 x 10^10, far beyond 32 bits.
	EXPECT_EQ(0x9F51D664u, UMemory::AdlerSum(large.data(), u32(large.size()), 1));
}

TEST(UMemoryBytes, Tokens)
{
	const char data[] = {' ', ' ', 'a', 'b', ' ', 'c'};
	u32 offset = 0, length = 0;
	// offset and length are both in and out. Each search resumes at offset + length, skips
	// delimiters, and returns the next token found.
	EXPECT_TRUE(UMemory::Token(data, 6, " ", offset, length));
	EXPECT_EQ(2u, offset);
	EXPECT_EQ(2u, length);
	EXPECT_TRUE(UMemory::Token(data, 6, " ", offset, length));
	EXPECT_EQ(5u, offset);
	EXPECT_EQ(1u, length);
	// At the end it returns false and sets length to 0.
	EXPECT_FALSE(UMemory::Token(data, 6, " ", offset, length));
	EXPECT_EQ(0u, length);

	// A zero byte in the data is no delimiter; several delimiters mix.
	const char mixed[] = {',', 'x', '\0', 'y', ';', ',', 'z'};
	offset = length = 0;
	// The first token runs from 1 across the zero byte up to ';', so its length is 3.
	EXPECT_TRUE(UMemory::Token(mixed, 7, ",;", offset, length));
	EXPECT_EQ(1u, offset);
	EXPECT_EQ(3u, length);
	// ';' and ',' together are skipped as one run of delimiters before 'z'.
	EXPECT_TRUE(UMemory::Token(mixed, 7, ",;", offset, length));
	EXPECT_EQ(6u, offset);
	EXPECT_EQ(1u, length);
	EXPECT_FALSE(UMemory::Token(mixed, 7, ",;", offset, length));

	offset = 0xFFFFFFF0;	// a position past the data ends the walk
	length = 0x20;
	EXPECT_FALSE(UMemory::Token(data, 6, " ", offset, length));
	EXPECT_EQ(0u, length);
	offset = length = 0;
	EXPECT_FALSE(UMemory::Token(data, 0, " ", offset, length));
}

TEST(UMemoryBytes, HexToData)
{
	struct SCase { std::string text; u32 maximum; std::vector<u8> bytes; };
	// Each pair of hex digits makes a byte, in either case. Other characters are skipped, a lone
	// digit becomes a byte by itself, and output stops at the maximum.
	const SCase cases[] = {
		{"4a:F0", 10, {0x4A, 0xF0}},
		{"abc", 10, {0xAB, 0x0C}},
		{"aB", 10, {0xAB}},
		{"a:b", 10, {0x0A, 0x0B}},		// a digit followed by a non-digit stands alone
		{"0123456789", 3, {0x01, 0x23, 0x45}},
		{"xyz g-", 10, {}},
		{"", 10, {}},
		{"ff", 0, {}},
		{"{12345678-9ABC}", 10, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
	};
	for (const SCase &c : cases) {
		u8 out[16];
		std::memset(out, 0xEE, sizeof out);
		u32 written = UMemory::HexToData(c.text.data(), u32(c.text.size()), out, c.maximum);
		EXPECT_EQ(c.bytes, std::vector<u8>(out, out + written)) << c.text;
		// The byte just past the output must keep its 0xEE, so nothing beyond the returned count
		// is written.
		EXPECT_EQ(0xEE, out[written]);
	}
}

}
