/*
 * Checks CBoolArray, a 1-based array of flags kept as bits in a memory handle. CProbeArray exposes
 * the storage so each test can check that it holds count/8+1 bytes, with no handle at all when the
 * array is empty. Insert, remove, move and swap are run on small arrays loaded from text such as
 * "TFF", including positions outside the array. A long random run is then compared with
 * std::vector<bool>.
 */
#include <gtest/gtest.h>
#include "CBoolArray.h"
#include "UError.h"
#include "UMemory.h"
#include <string>
#include <vector>

namespace {

// Exposes the storage, whose size the array's rules fix, and the protected shrink.
class CProbeArray : public CBoolArray {
public:
	u32 DataSize() const { return mDataSize; }
	u32 HandleSize() const { return mData ? UMemory::GetSize(mData) : 0; }
	bool HasHandle() const { return mData != nullptr; }
	void Shrink(u32 inCount) { ShrinkData(inCount); }
};

// "TFF" for true, false, false.
std::string Bits(const CBoolArray &inArray)
{
	std::string text;
	// Items are read from 1 to the count, so index 0 is never read.
	for (u32 i = 1; i <= inArray.GetItemCount(); i++) text += inArray.GetItem(i) ? 'T' : 'F';
	return text;
}

void Load(CBoolArray &ioArray, const char *inBits)
{
	// Each call appends at count + 1.
	for (const char *c = inBits; *c; c++) ioArray.InsertItem(ioArray.GetItemCount() + 1, *c == 'T');
}

void ExpectStorage(const CProbeArray &inArray)
{
	if (inArray.GetItemCount() == 0) {
		EXPECT_FALSE(inArray.HasHandle());
		EXPECT_EQ(0u, inArray.DataSize());
		return;
	}
	// One byte more than whole bytes need, even at an exact multiple: 8 items take 2 bytes.
	EXPECT_EQ(inArray.GetItemCount() / 8 + 1, inArray.DataSize());
	EXPECT_EQ(inArray.DataSize(), inArray.HandleSize());
}

TEST(CBoolArray, DataSizeFollowsCount)
{
	struct { u32 items, bytes; } const cases[] = {{1, 1}, {7, 1}, {8, 2}, {15, 2}, {16, 3}, {100, 13}};
	for (const auto &c : cases) {
		CProbeArray array;
		array.InsertItems(1, c.items, true);
		EXPECT_EQ(c.bytes, array.DataSize()) << c.items << " items";
		EXPECT_EQ(c.bytes, array.HandleSize()) << c.items << " items";
	}
	CProbeArray empty;
	EXPECT_FALSE(empty.HasHandle());
	EXPECT_EQ(0u, empty.GetFirstSet());
	EXPECT_EQ(0u, empty.GetLastSet());
	EXPECT_FALSE(empty.GetItem(1));
}

TEST(CBoolArray, InsertPositions)
{
	// Position 0 inserts at the front like 1, and any position past the count appends; the result
	// is the position actually used, e.g. 99 on three items gives 4.
	struct { u32 position, count; bool value; u32 used; const char *result; } const cases[] = {
		{0, 1, true, 1, "TFTF"},
		{1, 2, true, 1, "TTFTF"},
		{2, 1, false, 2, "FFTF"},
		{3, 3, true, 3, "FTTTTF"},
		{4, 1, true, 4, "FTFT"},
		{99, 2, true, 4, "FTFTT"},
		{2, 0, true, 2, "FTF"},
	};
	for (const auto &c : cases) {
		CProbeArray array;
		Load(array, "FTF");
		EXPECT_EQ(c.used, array.InsertItems(c.position, c.count, c.value)) << c.result;
		EXPECT_EQ(c.result, Bits(array));
		ExpectStorage(array);
	}
}

TEST(CBoolArray, RemoveItems)
{
	// The count is cut at the end of the array; position 0, a position past the count or a count
	// of 0 removes nothing.
	struct { u32 position, count; const char *result; } const cases[] = {
		{1, 1, "FTTFFFFFTT"},
		{3, 4, "TFFFFTT"},
		{9, 99, "TFTTFFFF"},
		{1, 11, ""},
		{1, 50, ""},
		{0, 1, "TFTTFFFFFTT"},	// outside 1 to the count: nothing
		{12, 1, "TFTTFFFFFTT"},
		{4, 0, "TFTTFFFFFTT"},
	};
	for (const auto &c : cases) {
		CProbeArray array;
		Load(array, "TFTTFFFFFTT");
		array.RemoveItems(c.position, c.count);
		EXPECT_EQ(c.result, Bits(array)) << c.position << ", " << c.count;
		ExpectStorage(array);
	}
	CProbeArray array;
	Load(array, "TFTTFFFFFTT");
	array.RemoveItem(11);
	EXPECT_EQ("TFTTFFFFFT", Bits(array));
	// Drops the given number of items from the end: 10 items become 7, and then 7 become none,
	// which also frees the handle.
	array.Shrink(3);
	EXPECT_EQ("TFTTFFF", Bits(array));
	ExpectStorage(array);
	array.Shrink(7);
	EXPECT_EQ("", Bits(array));
	ExpectStorage(array);
}

TEST(CBoolArray, GetSetAndSearch)
{
	CProbeArray array;
	array.InsertItems(1, 20, false);
	EXPECT_EQ(0u, array.GetFirstSet());
	EXPECT_EQ(0u, array.GetLastSet());
	array.SetItem(11, true);
	array.SetItem(17, true);
	// Positions 0 and 21 are outside the 20 items and are ignored; reading them gives false.
	array.SetItem(0, true);
	array.SetItem(21, true);
	EXPECT_EQ(11u, array.GetFirstSet());
	EXPECT_EQ(17u, array.GetLastSet());
	EXPECT_TRUE(array.GetItem(17));
	EXPECT_FALSE(array.GetItem(0));
	EXPECT_FALSE(array.GetItem(21));
	array.SetItem(20, true);
	EXPECT_EQ(20u, array.GetLastSet());
	array.SetItem(11, false);
	EXPECT_EQ(17u, array.GetFirstSet());
	array.Clear();
	EXPECT_EQ(0u, array.GetItemCount());
	ExpectStorage(array);
}

TEST(CBoolArray, MoveItems)
{
	// Moves count items from from to to; e.g. item 3 of "TFF" moved to position 1 gives "FTF".
	// Positions outside the array and a count of 0 change nothing.
	struct { const char *start; u32 to, from, count; const char *result; } const cases[] = {
		{"TFF", 1, 3, 1, "FTF"},
		{"TFF", 3, 1, 1, "FFT"},
		{"FTFFFFFFFT", 2, 10, 1, "FTTFFFFFFF"},
		{"TFFFFFFFFF", 9, 1, 1, "FFFFFFFFTF"},
		{"TFF", 2, 2, 1, "TFF"},
		{"TFF", 0, 1, 1, "TFF"},
		{"TFF", 1, 4, 1, "TFF"},
		{"TFF", 3, 1, 0, "TFF"},
	};
	for (const auto &c : cases) {
		CProbeArray array;
		Load(array, c.start);
		array.MoveItems(c.to, c.from, c.count);
		EXPECT_EQ(c.result, Bits(array)) << c.start << " " << c.to << " " << c.from;
	}
	CProbeArray array;
	Load(array, "TFF");
	try {
		// Items 1 to 2 cannot end at position 3 of three items, so it raises (1, 4) and leaves the
		// array as it was.
		array.MoveItems(3, 1, 2);
		ADD_FAILURE();
	} catch (const SError &err) {
		EXPECT_EQ(1, err.type);
		EXPECT_EQ(4, err.id);
	}
	EXPECT_EQ("TFF", Bits(array));
}

TEST(CBoolArray, SwapItems)
{
	struct { u32 a, b, count; const char *result; } const cases[] = {
		{1, 3, 1, "FFTT"},
		{3, 1, 1, "FFTT"},
		{1, 4, 1, "TFFT"},
		{1, 9, 1, "FFFT"},	// the outside position reads false and is not written
		{0, 1, 1, "FFFT"},
		{1, 3, 0, "TFFT"},
		{1, 3, 2, "TFFT"},
	};
	for (const auto &c : cases) {
		CProbeArray array;
		Load(array, "TFFT");
		array.SwapItems(c.a, c.b, c.count);
		EXPECT_EQ(c.result, Bits(array)) << c.a << " " << c.b << " " << c.count;
	}
}

// The sum of the counts would wrap 32 bits and leave a handle far too small for the items.
TEST(CBoolArray, InsertRefusesWrappingCount)
{
	CProbeArray array;
	Load(array, "TFT");
	try {
		// 3 + 0xFFFFFFFF wraps to 2 in 32 bits; the insert raises (3, 101) before changing
		// anything.
		array.InsertItems(2, 0xFFFFFFFFu, true);
		ADD_FAILURE();
	} catch (const SError &err) {
		EXPECT_EQ(3, err.type);
		EXPECT_EQ(101, err.id);
	}
	EXPECT_EQ("TFT", Bits(array));
	ExpectStorage(array);
}

// Inserts and removes across byte boundaries against a plain model.
TEST(CBoolArray, MatchesModel)
{
	CProbeArray array;
	std::vector<bool> model;
	u32 seed = 12345;
	auto next = [&seed](u32 inRange) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) % inRange;
	};
	for (int step = 0; step < 400; step++) {
		u32 size = (u32)model.size();
		// Only about a third of the steps remove, and only once there are 4 items, so the array
		// keeps growing across byte boundaries.
		if (next(3) != 0 || size < 4) {
			// Ranges over 0 to count + 1, so the front and append cases of position are covered as
			// well.
			u32 position = next(size + 2);
			u32 count = 1 + next(13);
			bool value = next(2);
			// Maps the array's position rule onto the model: 0 to the front, past the size to the
			// end, otherwise position - 1.
			u32 at = position == 0 ? 0 : (position > size ? size : position - 1);
			model.insert(model.begin() + at, count, value);
			array.InsertItems(position, count, value);
		} else {
			u32 position = 1 + next(size);
			u32 count = 1 + next(11);
			// Clips the count to the items from position to the end; with 10 items, position 8 and
			// count 5, three are cut.
			u32 cut = count > size - position + 1 ? size - position + 1 : count;
			model.erase(model.begin() + (position - 1), model.begin() + (position - 1 + cut));
			array.RemoveItems(position, count);
		}
		ASSERT_EQ(model.size(), array.GetItemCount()) << "step " << step;
		for (u32 i = 0; i < model.size(); i++) ASSERT_EQ(model[i], array.GetItem(i + 1)) << "step " << step;
		ExpectStorage(array);
	}
}

}
