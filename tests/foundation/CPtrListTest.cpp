/*
 * Checks CVoidPtrList, a growable array of non-null pointers addressed by one-based index, and its
 * typed wrapper CPtrList. A subclass exposes mMaxCount and mData so the tests can pin the growth
 * and shrink rules. In the cases shown, slots grow in steps of eight, Preallocate reserves free
 * slots, and removal or Truncate shrinks the array once more than 32 slots sit unused. Errors come
 * out as thrown SError values, whose type and id ExpectError compares.
 */
#include <gtest/gtest.h>
#include "CPtrList.h"
#include "UError.h"
#include <algorithm>
#include <vector>

namespace {

// Exposes the slot count, which only the growth rules decide.
class CProbeList : public CVoidPtrList {
public:
	u32 Slots() const { return mMaxCount; }
	bool HasArray() const { return mData != nullptr; }
};

// Backing ints give each test distinct, stable pointers; SortAscending later fills them with
// values to sort.
int gItems[200];
void *Item(u32 n) { return &gItems[n]; }

void Fill(CVoidPtrList &ioList, u32 inCount)
{
	for (u32 i = 0; i < inCount; i++) ioList.AddItem(Item(i));
}

std::vector<void *> Contents(const CVoidPtrList &inList)
{
	std::vector<void *> items;
	// Indices run from 1 to GetItemCount, matching the list's one-based addressing.
	for (u32 i = 1; i <= inList.GetItemCount(); i++) items.push_back(inList.GetItem(i));
	return items;
}

// Passes only if inCall throws SError with the given type and id; a normal return records a
// failure.
void ExpectError(s16 inType, s16 inID, void (*inCall)(CProbeList &), CProbeList &ioList)
{
	try {
		inCall(ioList);
		ADD_FAILURE() << "no error";
	} catch (const SError &err) {
		EXPECT_EQ(inType, err.type);
		EXPECT_EQ(inID, err.id);
	}
}

TEST(CPtrList, GrowthSlots)
{
	// Each pair is the item count and the slot count expected after: 9 items need a second step of
	// eight, giving 16.
	struct { u32 items, slots; } const cases[] = {{0, 0}, {1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 24}, {40, 40}};
	for (const auto &c : cases) {
		CProbeList list;
		Fill(list, c.items);
		EXPECT_EQ(c.slots, list.Slots()) << c.items << " items";
		EXPECT_EQ(c.items, list.GetItemCount());
	}
}

TEST(CPtrList, ShrinksWhenMoreThan32SlotsUnused)
{
	CProbeList list;
	Fill(list, 40);
	// Reserves 40 free slots on top of the 40 items, 80 in all.
	list.Preallocate(40);
	ASSERT_EQ(80u, list.Slots());
	// Dropping to 39 items leaves 41 slots unused, which is over 32, so the array shrinks to 39
	// rounded up to a multiple of four, 40.
	EXPECT_EQ(Item(39), list.RemoveItem(40u));
	EXPECT_EQ(40u, list.Slots());

	CProbeList exact;
	Fill(exact, 41);
	exact.Preallocate(31);
	// 41 items plus 31 reserved slots gives 72.
	ASSERT_EQ(72u, exact.Slots());
	EXPECT_EQ(1u, exact.RemoveItem(Item(0)));
	EXPECT_EQ(72u, exact.Slots()) << "32 unused slots are kept";
	exact.Truncate(38);
	EXPECT_EQ(40u, exact.Slots()) << "38 rounded up to a multiple of 4";

	exact.Truncate(0);
	EXPECT_EQ(0u, exact.Slots());
	EXPECT_FALSE(exact.HasArray());
	EXPECT_EQ(0u, exact.GetItemCount());
}

TEST(CPtrList, InsertPositions)
{
	// Positions 0 and 1 both insert at the front, and any position past the count appends; used is
	// the index the new item ends at.
	struct { u32 position, used; std::vector<void *> result; } const cases[] = {
		{0, 1, {Item(9), Item(0), Item(1), Item(2)}},
		{1, 1, {Item(9), Item(0), Item(1), Item(2)}},
		{2, 2, {Item(0), Item(9), Item(1), Item(2)}},
		{3, 3, {Item(0), Item(1), Item(9), Item(2)}},
		{4, 4, {Item(0), Item(1), Item(2), Item(9)}},
		{9, 4, {Item(0), Item(1), Item(2), Item(9)}},
	};
	for (const auto &c : cases) {
		CProbeList list;
		Fill(list, 3);
		EXPECT_EQ(c.used, list.InsertItem(c.position, Item(9))) << "position " << c.position;
		EXPECT_EQ(c.result, Contents(list)) << "position " << c.position;
	}

	CProbeList grown;
	Fill(grown, 8);
	// A ninth item in eight full slots grows the array to 16 and shifts every item up one, so the
	// old eighth lands at index 9.
	EXPECT_EQ(1u, grown.InsertItem(0, Item(9)));
	EXPECT_EQ(16u, grown.Slots());
	EXPECT_EQ(Item(7), grown.GetItem(9));
}

TEST(CPtrList, NullPointers)
{
	CProbeList list;
	Fill(list, 2);
	// Adding or inserting null throws type 1, id 2, while removing or finding null just returns 0;
	// the count stays 2 either way.
	ExpectError(1, 2, [](CProbeList &l) { l.AddItem(nullptr); }, list);
	ExpectError(1, 2, [](CProbeList &l) { l.InsertItem(1, nullptr); }, list);
	EXPECT_EQ(0u, list.RemoveItem((void *)nullptr));
	EXPECT_EQ(0u, list.GetItemIndex(nullptr));
	EXPECT_EQ(2u, list.GetItemCount());
}

TEST(CPtrList, RemoveByPointerAndPosition)
{
	CProbeList list;
	list.AddItem(Item(0));
	list.AddItem(Item(1));
	list.AddItem(Item(0));
	list.AddItem(Item(2));
	// Lookup and removal by pointer take the first match, so the later duplicate of Item(0) stays.
	EXPECT_EQ(1u, list.GetItemIndex(Item(0)));
	EXPECT_EQ(1u, list.RemoveItem(Item(0)));
	EXPECT_EQ((std::vector<void *>{Item(1), Item(0), Item(2)}), Contents(list));
	EXPECT_EQ(0u, list.RemoveItem(Item(5)));

	// Index 0 and any index past the count yield null without changing the list.
	EXPECT_EQ(nullptr, list.RemoveItem(0u));
	EXPECT_EQ(nullptr, list.RemoveItem(4u));
	EXPECT_EQ(nullptr, list.GetItem(0));
	EXPECT_EQ(nullptr, list.GetItem(4));
	EXPECT_EQ(Item(0), list.RemoveItem(2u));
	EXPECT_EQ((std::vector<void *>{Item(1), Item(2)}), Contents(list));
}

TEST(CPtrList, TruncateAndClear)
{
	CProbeList list;
	Fill(list, 5);
	// Truncating to the current count or above leaves the list as is.
	list.Truncate(5);
	list.Truncate(9);
	EXPECT_EQ(5u, list.GetItemCount());
	list.Truncate(2);
	EXPECT_EQ((std::vector<void *>{Item(0), Item(1)}), Contents(list));
	list.Clear();
	EXPECT_EQ(0u, list.GetItemCount());
	EXPECT_EQ(0u, list.Slots());
	EXPECT_FALSE(list.HasArray());
	list.AddItem(Item(3));
	// After Clear frees the array, the next add starts over at eight slots.
	EXPECT_EQ(8u, list.Slots());
}

TEST(CPtrList, Preallocate)
{
	CProbeList list;
	Fill(list, 3);
	list.Preallocate(5);
	// Three items in eight slots already leave five free, so nothing grows; twenty free slots need
	// 23 in all, rounded up to 24.
	EXPECT_EQ(8u, list.Slots()) << "five slots are already free";
	list.Preallocate(20);
	EXPECT_EQ(24u, list.Slots());
	Fill(list, 21);
	// 24 items exactly fill the reserved slots without further growth.
	EXPECT_EQ(24u, list.Slots());
}

// The sum of count and free slots would wrap 32 bits and shrink the array under its items.
TEST(CPtrList, PreallocateRefusesWrappingCounts)
{
	CProbeList list;
	Fill(list, 10);
	// Each request throws type 3, id 101, and the checks below show the slots and all ten items as
	// they were.
	ExpectError(3, 101, [](CProbeList &l) { l.Preallocate(0xFFFFFFF8u); }, list);
	ExpectError(3, 101, [](CProbeList &l) { l.Preallocate(0xFFFFFFFFu); }, list);
	EXPECT_EQ(16u, list.Slots());
	ASSERT_EQ(10u, list.GetItemCount());
	for (u32 i = 1; i <= 10; i++) EXPECT_EQ(Item(i - 1), list.GetItem(i));
}

s32 CompareInts(void *inA, void *inB, void *inContext)
{
	// Counts every call through the context pointer, so the test can tell whether Sort compared at
	// all.
	++*static_cast<u32 *>(inContext);
	return *static_cast<int *>(inA) - *static_cast<int *>(inB);
}

TEST(CPtrList, SortAscending)
{
	// Values fall between 0 and 60, so the counts above 61 must hold repeats.
	for (u32 n = 0; n < 200; n++) gItems[n] = (int)((n * 7919u) % 61u);	// duplicates included
	const u32 counts[] = {2, 3, 10, 61, 200};
	for (u32 count : counts) {
		CProbeList list;
		Fill(list, count);
		u32 calls = 0;
		list.Sort(CompareInts, &calls);
		EXPECT_GT(calls, 0u);
		ASSERT_EQ(count, list.GetItemCount());
		std::vector<int> seen;
		for (u32 i = 1; i <= count; i++) seen.push_back(*static_cast<int *>(list.GetItem(i)));
		std::vector<int> expected(gItems, gItems + count);
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(expected, seen) << count << " items";
	}

	CProbeList one;
	Fill(one, 1);
	u32 calls = 0;
	one.Sort(CompareInts, &calls);
	// One item needs no comparison, yet a null comparer still throws type 1, id 2.
	EXPECT_EQ(0u, calls);
	ExpectError(1, 2, [](CProbeList &l) { l.Sort(nullptr, nullptr); }, one);
}

struct SNamed {
	int key;
};

s32 CompareNamedDescending(SNamed *inA, SNamed *inB, void *inContext)
{
	// The context pointer given to Sort reaches the comparer unchanged.
	EXPECT_EQ(gItems, inContext);
	return inB->key - inA->key;
}

TEST(CPtrList, TypedList)
{
	SNamed a = {1}, b = {3}, c = {2};
	CPtrList<SNamed> list;
	EXPECT_EQ(1u, list.AddItem(&a));
	EXPECT_EQ(2u, list.AddItem(&b));
	// Position 0 inserts at the front and returns index 1.
	EXPECT_EQ(1u, list.InsertItem(0, &c));
	list.Sort(CompareNamedDescending, gItems);
	EXPECT_EQ(&b, list.GetItem(1));
	EXPECT_EQ(&c, list.GetItem(2));
	EXPECT_EQ(&a, list.GetItem(3));
	// After the descending sort the order is b, c, a, so c sits at 2; removing it leaves a at
	// index 2.
	EXPECT_EQ(2u, list.RemoveItem(&c));
	EXPECT_EQ(&a, list.RemoveItem(2u));
	EXPECT_EQ(1u, list.GetItemIndex(&b));
	try {
		list.Sort(nullptr, nullptr);
		ADD_FAILURE();
	} catch (const SError &err) {
		EXPECT_EQ(1, err.type);
		EXPECT_EQ(2, err.id);
	}
}

}
