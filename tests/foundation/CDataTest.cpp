/*
 * Checks CData and its stores. CTestData supplies only the primitive operations over a std::string
 * and logs each IntRead, so the base class's range checks and copy loop can be seen through it.
 * Read, Write and Copy clip their counts at the end of the data. CHandleData stores work on a
 * memory handle, and CConstData refuses every change. CDataSection maps offsets into a window of
 * another store and passes its pointer and lock through to it. CDataComparator orders stores byte
 * by byte.
 */
#include <gtest/gtest.h>
#include "CData.h"
#include "UError.h"
#include "UMemory.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

// Passes only when the call raises an SError with exactly this type and id; returning normally is
// a failure.
template <class F>
void ExpectError(s16 inType, s16 inID, F inCall)
{
	try {
		inCall();
		ADD_FAILURE() << "no error";
	} catch (const SError &err) {
		EXPECT_EQ(inType, err.type);
		EXPECT_EQ(inID, err.id);
	}
}

// A store with no copy of its own (so the base copy runs), an optional data pointer and a lock flag.
class CTestData : public CData {
public:
	explicit CTestData(const std::string &inBytes, bool inPointer = false) : mBytes(inBytes), mPointer(inPointer) {}
	bool SetLock(bool inLock) const override
	{
		bool was = mLocked;
		mLocked = inLock;
		return was;
	}
	// Growth pads with '?', which shows where a section's SetSize grew the underlying store.
	void SetSize(u32 inSize) override { mBytes.resize(inSize, '?'); }
	u32 GetSize() const override { return (u32)mBytes.size(); }
	bool SupportsDataPtr() const override { return mPointer; }
	const void *GetDataPtr() const override { return mBytes.data(); }
	void *GetDataPtr() override { return &mBytes[0]; }

	std::string mBytes;
	bool mPointer;
	mutable bool mLocked = false;
	mutable std::vector<std::pair<u32, u32>> mReads;	// offset and count of each IntRead

protected:
	u32 IntRead(u32 inOffset, void *outData, u32 inCount) const override
	{
		mReads.push_back({inOffset, inCount});
		// Relies on the base having already clipped offset and count to the size.
		mBytes.copy(static_cast<char *>(outData), inCount, inOffset);
		return inCount;
	}
	u32 IntWrite(u32 inOffset, const void *inData, u32 inCount) override
	{
		mBytes.replace(inOffset, inCount, static_cast<const char *>(inData), inCount);
		return inCount;
	}
};

std::string HandleText(THdl inHdl)
{
	std::string text(UMemory::GetSize(inHdl), '\0');
	UMemory::Read(inHdl, 0, &text[0], (u32)text.size());
	return text;
}

std::string ReadAll(const CData &inData)
{
	std::string text(inData.GetSize(), '\0');
	// Trims the text to the count Read reports, since that can be less than GetSize.
	text.resize(inData.Read(0, &text[0], (u32)text.size()));
	return text;
}

THdl NewTextHandle(const char *inText) { return UMemory::NewHandle(inText, (u32)std::strlen(inText)); }

TEST(CData, BaseDefaults)
{
	CTestData data("abc");
	const CData &constData = data;
	// The base's lock reports it was not locked, it has no pointer, GetDataPtr raises (1, 3), and
	// the maximum size is 2^32 - 1.
	EXPECT_FALSE(data.CData::SetLock(true));
	EXPECT_FALSE(data.CData::SupportsDataPtr());
	EXPECT_FALSE(data.IsReadOnly());
	EXPECT_EQ(4294967295u, data.GetMaxSize());
	ExpectError(1, 3, [&] { data.CData::GetDataPtr(); });
	ExpectError(1, 3, [&] { constData.CData::GetDataPtr(); });
	data.Save();
}

TEST(CData, RangeChecksClip)
{
	CTestData data("abcdef");
	char buffer[8] = {};
	// Reading 8 at offset 4 of 6 bytes gives 2; an offset at the end gives 0, and Write never
	// grows the data.
	EXPECT_EQ(2u, data.Read(4, buffer, 8));
	EXPECT_EQ("ef", std::string(buffer, 2));
	EXPECT_EQ(0u, data.Read(6, buffer, 1));
	EXPECT_EQ(0u, data.Write(6, "x", 1));
	EXPECT_EQ(2u, data.Write(4, "XYZ", 3));
	EXPECT_EQ("abcdXY", data.mBytes);
	// The count is cut to the room after the destination, 6 - 3 = 3 bytes; a destination or source
	// at the end copies nothing.
	data.Copy(3, 0, 10);
	EXPECT_EQ("abcabc", data.mBytes);
	data.Copy(6, 0, 1);
	data.Copy(0, 6, 1);
	EXPECT_EQ("abcabc", data.mBytes);
}

// Pieces of 4096 bytes up to 16384; beyond that one buffer of the whole count.
TEST(CData, BaseCopyPieces)
{
	// When the destination is above the source, the pieces go from the end backwards so that each
	// is read before it is overwritten: 10000 = 4096 + 4096 + 1808 starts reading at 5904. When it
	// is below, they go from the front.
	struct { u32 size, dest, source, count; std::vector<std::pair<u32, u32>> reads; } const cases[] = {
		{10001, 1, 0, 10000, {{5904, 4096}, {1808, 4096}, {0, 1808}}},
		{10001, 0, 1, 10000, {{1, 4096}, {4097, 4096}, {8193, 1808}}},
		{16385, 1, 0, 16384, {{12288, 4096}, {8192, 4096}, {4096, 4096}, {0, 4096}}},
		{20001, 1, 0, 20000, {{0, 20000}}},
	};
	for (const auto &c : cases) {
		std::string bytes(c.size, '\0');
		// Adding i / 256 makes each run of 256 bytes differ from the next, so a piece copied to
		// the wrong place shows in the result.
		for (u32 i = 0; i < c.size; i++) bytes[i] = (char)(i * 131 + i / 256);
		CTestData data(bytes);
		data.Copy(c.dest, c.source, c.count);
		std::string expected = bytes;
		expected.replace(c.dest, c.count, bytes, c.source, c.count);
		EXPECT_TRUE(expected == data.mBytes) << c.count << " bytes to " << c.dest;
		EXPECT_EQ(c.reads, data.mReads) << c.count << " bytes to " << c.dest;
	}
}

TEST(CHandleData, ReadWriteSizeAndCopy)
{
	THdl hdl = NewTextHandle("abcdefgh");
	{
		CHandleDataND data(hdl);
		EXPECT_EQ(8u, data.GetSize());
		EXPECT_FALSE(data.SupportsDataPtr());
		EXPECT_FALSE(data.SetLock(true));
		ExpectError(1, 3, [&] { data.GetDataPtr(); });
		// Overlapping copies within the handle keep the source bytes intact: "abcd" lands at 2 as
		// a whole.
		data.Copy(2, 0, 4);
		EXPECT_EQ("ababcdgh", HandleText(hdl));
		data.Copy(0, 2, 4);
		EXPECT_EQ("abcdcdgh", HandleText(hdl));
		data.SetSize(10);
		EXPECT_EQ(10u, data.GetSize());
		EXPECT_EQ(10u, UMemory::GetSize(hdl));
		EXPECT_EQ(2u, data.Write(8, "XYZ", 3));
		data.SetSize(9);
		EXPECT_EQ("abcdcdghX", ReadAll(data));
	}
	// The ND store leaves the handle alive when it goes, so the test disposes it itself.
	EXPECT_EQ("abcdcdghX", HandleText(hdl)) << "the handle outlives the store";
	UMemory::Dispose(hdl);

	CHandleData owner(NewTextHandle("xyz"));
	EXPECT_EQ("xyz", ReadAll(owner));
	// A null handle raises (1, 2) at construction.
	ExpectError(1, 2, [] { CHandleDataND none(nullptr); });
}

// The store remembers a size; a handle shrunk behind its back must not be read or written past its end.
TEST(CHandleData, HandleShrunkBehindTheStore)
{
	THdl hdl = NewTextHandle("abcdefgh");
	CHandleDataND data(hdl);
	// The store's remembered size stays 8 while the handle now holds 3 bytes; each call below is
	// clipped to the 3 real bytes, so Copy(0, 1, 7) moves only "bc".
	UMemory::SetSize(hdl, 3);
	char buffer[8];
	EXPECT_EQ(3u, data.Read(0, buffer, 8));
	EXPECT_EQ(0u, data.Read(5, buffer, 2));
	EXPECT_EQ(0u, data.Write(4, "xy", 2));
	data.Copy(1, 6, 2);
	data.Copy(0, 1, 7);
	EXPECT_EQ("bcc", HandleText(hdl));
	UMemory::Dispose(hdl);
}

TEST(CConstData, ReadOnly)
{
	static const char kText[] = "constant";
	CConstData data(kText, 8);
	const CData &constData = data;
	EXPECT_TRUE(data.IsReadOnly());
	EXPECT_EQ(8u, data.GetMaxSize());
	EXPECT_TRUE(data.SupportsDataPtr());
	EXPECT_EQ(kText, constData.GetDataPtr());
	EXPECT_EQ("constant", ReadAll(data));
	char buffer[4];
	EXPECT_EQ(3u, data.Read(5, buffer, 4));
	EXPECT_EQ("ant", std::string(buffer, 3));
	// Any change to constant data raises (1, 2); a null pointer is refused only with a nonzero
	// size.
	ExpectError(1, 2, [&] { data.SetSize(3); });
	ExpectError(1, 2, [&] { data.Write(0, "x", 1); });
	ExpectError(1, 2, [&] { data.Copy(0, 1, 1); });
	ExpectError(1, 2, [&] { data.GetDataPtr(); });
	ExpectError(1, 2, [] { CConstData none(nullptr, 1); });
	CConstData empty(nullptr, 0);
	EXPECT_EQ(0u, empty.GetSize());
}

TEST(CDataSection, ReadWriteThroughTheWindow)
{
	CTestData under("0123456789");
	CDataSection section(&under, 2, 5);
	EXPECT_EQ(5u, section.GetSize());
	EXPECT_EQ("23456", ReadAll(section));
	char buffer[8];
	EXPECT_EQ(2u, section.Read(3, buffer, 8)) << "cut to the window";
	EXPECT_EQ("56", std::string(buffer, 2));
	EXPECT_EQ(2u, section.Write(3, "abc", 3));
	EXPECT_EQ("01234ab789", under.mBytes);
	// Section offsets 3 and 4 ("ab") go to 0 and 1, which are underlying positions 2 and 3.
	section.Copy(0, 3, 2);
	EXPECT_EQ("01ab4ab789", under.mBytes);

	// Windows nest by adding starts: 1 + 2 = 3, so three bytes are read from underlying offset 3.
	CDataSection inner(&section, 1, 3);
	EXPECT_EQ("b4a", ReadAll(inner));
}

// A window reaching past the underlying end: counts are cut there, offsets at or past it raise (1, 2).
TEST(CDataSection, UnderlyingEnd)
{
	CTestData under("0123456789");
	// The window claims 8 bytes from offset 6, but only 4 exist underneath.
	CDataSection section(&under, 6, 8);
	char buffer[8];
	EXPECT_EQ(4u, section.Read(0, buffer, 8));
	EXPECT_EQ("6789", std::string(buffer, 4));
	EXPECT_EQ(1u, section.Write(3, "xy", 2));
	EXPECT_EQ("012345678x", under.mBytes);
	ExpectError(1, 2, [&] { section.Read(4, buffer, 1); });
	ExpectError(1, 2, [&] { section.Write(7, "z", 1); });
	ExpectError(1, 2, [&] { section.Copy(5, 0, 1); });
	ExpectError(1, 2, [&] { section.Copy(0, 5, 1); });
	// Cut to the 3 underlying bytes after window offset 1: "678" moves from 6 to 7.
	section.Copy(1, 0, 8);
	EXPECT_EQ("0123456678", under.mBytes);

	// 0xFFFFFFF8 + 0xF passes 32 bits; the read still raises (1, 2).
	CDataSection beyond(&under, 0xFFFFFFF8u, 0x10);
	ExpectError(1, 2, [&] { beyond.Read(0xF, buffer, 1); });
	ExpectError(1, 2, [] { CDataSection none(nullptr, 0, 1); });
}

TEST(CDataSection, SetSizeMovesTheFollowingBytes)
{
	// Growing inserts bytes at the window's end and moves the following bytes up, the new bytes
	// keeping their old content (2, 3 -> 5 gives "012345656789"); shrinking moves them down and
	// leaves the underlying size as it was.
	struct { u32 start, size, newSize; const char *result; const char *window; } const cases[] = {
		{2, 3, 5, "012345656789", "23456"},
		{2, 3, 1, "0125678989", "2"},
		{2, 3, 3, "0123456789", "234"},
		{0, 10, 12, "0123456789??", "0123456789??"},
		{4, 6, 2, "0123456789", "45"},
		{2, 0, 2, "012323456789", "23"},
	};
	for (const auto &c : cases) {
		CTestData under("0123456789");
		CDataSection section(&under, c.start, c.size);
		section.SetSize(c.newSize);
		EXPECT_EQ(c.result, under.mBytes) << c.start << ", " << c.size << " -> " << c.newSize;
		EXPECT_EQ(c.newSize, section.GetSize());
		EXPECT_EQ(c.window, ReadAll(section));
	}

	THdl hdl = NewTextHandle("abcdef");
	CHandleData handle(hdl);
	CDataSection section(&handle, 1, 2);
	section.SetSize(4);
	EXPECT_EQ("abcdedef", HandleText(hdl));
	section.SetSize(0);
	// Shrinking to 0 pulls "def" down to offset 1, and the handle keeps its 8 bytes.
	EXPECT_EQ("adefedef", HandleText(hdl));

	CTestData big("xy");
	CDataSection huge(&big, 0, 1);
	// Growing by 0xFFFFFFFF - 1 would wrap the underlying size, so it raises (3, 101) and leaves
	// the bytes as they were.
	ExpectError(3, 101, [&] { huge.SetSize(0xFFFFFFFFu); });
	EXPECT_EQ("xy", big.mBytes);
}

TEST(CDataSection, PointerAndLockAreTheUnderlyingStores)
{
	static const char kText[] = "window";
	CConstData constant(kText, 6);
	CDataSection section(&constant, 2, 3);
	const CData &constSection = section;
	EXPECT_TRUE(section.SupportsDataPtr());
	EXPECT_EQ(kText + 2, constSection.GetDataPtr());
	// The const pointer is the constant's pointer plus the start; the writable one raises (1, 2)
	// since the underlying data is read-only.
	ExpectError(1, 2, [&] { section.GetDataPtr(); });

	CTestData under("abcdef", true);
	CDataSection window(&under, 1, 2);
	EXPECT_EQ(under.mBytes.data() + 1, window.GetDataPtr());
	{
		StObjectLocker outer(window);
		EXPECT_TRUE(under.mLocked);
		{
			StObjectLocker inner(window);
			EXPECT_TRUE(under.mLocked);
		}
		// Locking a section locks the underlying store, and each guard restores the state it
		// found, so only the outer one unlocks.
		EXPECT_TRUE(under.mLocked) << "the inner guard restores the locked state it found";
	}
	EXPECT_FALSE(under.mLocked);
}

TEST(CDataComparator, Order)
{
	CDataComparator comparator;
	// A prefix orders first, and bytes compare unsigned (0x80 above 0x7F).
	struct { std::string a, b; bool pointers; s32 order; } const cases[] = {
		{"ab", "abc", true, -1},
		{"abc", "ab", false, 1},
		{"", "", false, 0},
		{"abc", "abc", true, 0},
		{"abc", "abd", true, -1},
		{"\x80", "\x7F", true, 1},
		{"\x80", "\x7F", false, 1},
		{std::string(300, 'q'), std::string(300, 'q'), false, 0},
		{std::string(200, 'q') + "a" + std::string(99, 'q'), std::string(200, 'q') + "b" + std::string(99, 'q'), false, -1},
		{std::string(128, 'q') + "z", std::string(128, 'q') + "a", false, 1},
	};
	for (const auto &c : cases) {
		CTestData a(c.a, c.pointers), b(c.b, c.pointers);
		EXPECT_EQ(c.order, comparator.Compare(a, b)) << c.a.size() << " " << c.pointers;
		EXPECT_EQ(c.order == 0, comparator.IsEqual(a, b));
		// Reads happen only without pointers and with equal, nonempty sizes; stores of different
		// sizes are never read.
		bool pieces = !c.pointers && c.a.size() == c.b.size() && !c.a.empty();
		EXPECT_EQ(!pieces, a.mReads.empty()) << "pointers are compared directly";
		EXPECT_FALSE(a.mLocked);
	}

	CTestData locked("abc", true), other("abd", true);
	locked.mLocked = true;
	EXPECT_EQ(-1, comparator.Compare(locked, other));
	// The compare leaves an already locked store locked and the other unlocked.
	EXPECT_TRUE(locked.mLocked) << "the lock state found is restored";
	EXPECT_FALSE(other.mLocked);

	static const char kText[] = "abd";
	CConstData constant(kText, 3);
	THdl hdl = NewTextHandle("abc");
	CHandleData handle(hdl);
	// Stores of different kinds compare by content: "abd" is above "abc".
	EXPECT_EQ(1, comparator.Compare(constant, handle));
	EXPECT_EQ(-1, comparator.Compare(handle, constant));
}

}
