/*
 * Tests CPtrTree, a forest stored as a pre-order array of item pointers with levels and child
 * counts. Nodes are addressed by 1-based indices, and index 0 stands for the roots as a whole.
 * Helpers build a fixed forest (Sample) or runs of roots (Fill), print forests as "item
 * level/children", and compare trees against a slow reference vector. The cases cover AddItem
 * placement, capacity growth and shrink, removal, parents, walks, Sort checked against
 * std::stable_sort, and appends to one parent after other changes.
 */
#include <gtest/gtest.h>
#include "CPtrTree.h"
#include "UError.h"
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Exposes the capacity, which only the growth rules decide.
class CProbeTree : public CPtrTree<char> {
public:
	// mMaxCount is the number of slots allocated, which can be more than GetTreeCount.
	u32 Slots() const { return mMaxCount; }
	bool HasArray() const { return mPtrTree != nullptr; }
};

// 52 letters: Fill cycles through them with i % 52, and index 26 is 'a'.
char gNames[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The forest as "item level/children" in pre-order, e.g. "A1/1 a2/0".
std::string Shape(const CPtrTree<char> &inTree)
{
	std::string shape;
	for (u32 i = 1; i <= inTree.GetTreeCount(); i++) {
		if (!shape.empty()) shape += ' ';
		shape += *inTree.GetItem(i);
		shape += std::to_string(inTree.GetItemLevel(i)) + "/" + std::to_string(inTree.GetChildTreeCount(i));
	}
	return shape;
}

struct SAdd {
	u32 parent;
	int name;	// index into gNames, -1 for a null item
	u32 result;
};

void Fill(CPtrTree<char> &ioTree, u32 inCount)
{
	for (u32 i = 0; i < inCount; i++) ioTree.AddItem(0, &gNames[i % 52]);
}

// Roots A, B, C; A has a, b; a has x; C has c.
void Sample(CPtrTree<char> &ioTree)
{
	// Indices shift as nodes go in. x (index 49) is added under index 2, which is a, and c under
	// index 6, which is C once A's subtree holds a, x and b.
	ioTree.AddItem(0, &gNames[0]);
	ioTree.AddItem(0, &gNames[1]);
	ioTree.AddItem(0, &gNames[2]);
	ioTree.AddItem(1, &gNames[26]);
	ioTree.AddItem(1, &gNames[27]);
	ioTree.AddItem(2, &gNames[49]);
	ioTree.AddItem(6, &gNames[28]);
}

TEST(CPtrTree, AddItemPlacesNodes)
{
	struct {
		const char *what;
		std::vector<SAdd> adds;
		const char *shape;
		u32 roots;
	} const cases[] = {
		{"empty", {}, "", 0},
		{"single root", {{0, 0, 1}}, "A1/0", 1},
		{"child after later roots", {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {1, 26, 2}}, "A1/1 a2/0 B1/0 C1/0", 3},
		{"root after the last root's children", {{0, 0, 1}, {1, 26, 2}, {2, 27, 3}, {0, 1, 4}},
			"A1/1 a2/1 b3/0 B1/0", 2},
		{"last child after the subtree", {{0, 0, 1}, {1, 26, 2}, {2, 27, 3}, {1, 28, 4}, {0, 1, 5}},
			"A1/2 a2/1 b3/0 c2/0 B1/0", 2},
		{"parent beyond the count", {{0, 0, 1}, {2, 1, 0}}, "A1/0", 1},
		{"parent on an empty tree", {{1, 0, 0}}, "", 0},
		{"null item", {{0, 0, 1}, {1, -1, 0}, {0, -1, 0}}, "A1/0", 1},
	};
	for (const auto &c : cases) {
		CProbeTree tree;
		for (const SAdd &add : c.adds)
			EXPECT_EQ(add.result, tree.AddItem(add.parent, add.name < 0 ? nullptr : &gNames[add.name])) << c.what;
		EXPECT_EQ(c.shape, Shape(tree)) << c.what;
		EXPECT_EQ(c.roots, tree.GetRootCount()) << c.what;
		EXPECT_EQ(c.roots, tree.GetChildTreeCount(0)) << c.what;
		// The array exists only while the tree has nodes.
		EXPECT_EQ(tree.GetTreeCount() != 0, tree.HasArray()) << c.what;
	}
}

TEST(CPtrTree, CapacityGrowsAndShrinks)
{
	// Slots grow in steps of 8 from the first node: 1 node needs 8 slots, 9 need 16, 17 need 24
	// and 57 need 64.
	struct { u32 nodes, slots; } const cases[] = {{0, 0}, {1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 24}, {57, 64}};
	for (const auto &c : cases) {
		CProbeTree tree;
		Fill(tree, c.nodes);
		EXPECT_EQ(c.slots, tree.Slots()) << c.nodes << " nodes";
	}
	CProbeTree tree;
	Fill(tree, 64);
	ASSERT_EQ(64u, tree.Slots());
	while (tree.GetTreeCount() > 32) tree.RemoveItem(1);
	EXPECT_EQ(64u, tree.Slots()) << "32 spare slots are kept";
	tree.RemoveItem(1);
	EXPECT_EQ(48u, tree.Slots()) << "31 nodes leave 33 spare and less than half used";
	while (tree.GetTreeCount()) tree.RemoveItem(tree.GetTreeCount());
	// Removing the last node frees the array.
	EXPECT_EQ(0u, tree.Slots());
	EXPECT_FALSE(tree.HasArray());
	EXPECT_EQ(0u, tree.GetRootCount());
}

// Appends and removals at one size must not reallocate every few calls (quadratic copying).
TEST(CPtrTree, CapacityChangesStayFewUnderAppendsAndAlternation)
{
	CProbeTree tree;
	u32 changes = 0, last = 0;
	auto note = [&] {
		if (tree.Slots() != last) changes++;
		last = tree.Slots();
		// An ASSERT inside the lambda only returns from the lambda; the loop goes on but the
		// failure is still recorded.
		ASSERT_GE(tree.Slots(), tree.GetTreeCount());
	};
	for (u32 i = 0; i < 100000; i++) {
		tree.AddItem(0, &gNames[i % 52]);
		note();
	}
	EXPECT_LE(changes, 30u) << "appends grow the array geometrically";
	// Growth stays within 1.5 times the count plus 8 slots.
	EXPECT_LE(tree.Slots(), 100000u * 3 / 2 + 8);
	changes = 0;
	for (u32 i = 0; i < 1000; i++) {
		tree.AddItem(0, &gNames[0]);
		note();
		tree.RemoveItem(tree.GetTreeCount());
		note();
		tree.RemoveItem(tree.GetTreeCount());
		note();
		tree.AddItem(0, &gNames[0]);
		note();
	}
	// At most two capacity changes over 1000 rounds of going one node up and down, so the sizes
	// that grow and shrink the array must lie apart.
	EXPECT_LE(changes, 2u) << "adding and removing around one size";
	changes = 0;
	while (tree.GetTreeCount() > 10) {
		tree.RemoveItem(tree.GetTreeCount());
		note();
		// While emptying, the slots must stay within three times the count, or the count plus 40,
		// whichever is larger.
		ASSERT_LE(tree.Slots(), std::max(tree.GetTreeCount() * 3u, tree.GetTreeCount() + 40u)) << "shrinks as it empties";
	}
	EXPECT_LE(changes, 30u);
}

TEST(CPtrTree, RemoveTakesTheSubtree)
{
	struct {
		u32 index;
		char removed;	// 0: refused
		const char *shape;
		u32 roots;
	} const cases[] = {
		{1, 'A', "B1/0 C1/1 c2/0", 2},
		{2, 'a', "A1/1 b2/0 B1/0 C1/1 c2/0", 3},
		{7, 'c', "A1/2 a2/1 x3/0 b2/0 B1/0 C1/0", 3},
		{0, 0, "A1/2 a2/1 x3/0 b2/0 B1/0 C1/1 c2/0", 3},
		{8, 0, "A1/2 a2/1 x3/0 b2/0 B1/0 C1/1 c2/0", 3},
	};
	for (const auto &c : cases) {
		CPtrTree<char> tree;
		Sample(tree);
		// RemoveItem takes the node with its whole subtree and returns the node's item, or null
		// for 0 or an index past the count. Removing A also removes a, x and b.
		char *removed = tree.RemoveItem(c.index);
		EXPECT_EQ(c.removed, removed ? *removed : 0) << c.index;
		EXPECT_EQ(c.shape, Shape(tree)) << c.index;
		EXPECT_EQ(c.roots, tree.GetRootCount()) << c.index;
	}
}

TEST(CPtrTree, RemoveChildTree)
{
	struct {
		u32 index;
		bool result;
		const char *shape;
	} const cases[] = {
		{1, true, "A1/0 B1/0 C1/1 c2/0"},
		{2, true, "A1/2 a2/0 b2/0 B1/0 C1/1 c2/0"},
		{3, true, "A1/2 a2/1 x3/0 b2/0 B1/0 C1/1 c2/0"},
		{0, false, "A1/2 a2/1 x3/0 b2/0 B1/0 C1/1 c2/0"},
		{8, false, "A1/2 a2/1 x3/0 b2/0 B1/0 C1/1 c2/0"},
	};
	for (const auto &c : cases) {
		CPtrTree<char> tree;
		Sample(tree);
		// RemoveChildTree keeps the node and drops only its descendants. On a leaf such as x (3)
		// it still answers true and changes nothing.
		EXPECT_EQ(c.result, tree.RemoveChildTree(c.index)) << c.index;
		EXPECT_EQ(c.shape, Shape(tree)) << c.index;
	}
}

TEST(CPtrTree, ParentsAndLevels)
{
	CPtrTree<char> tree;
	Sample(tree);
	ASSERT_EQ("A1/2 a2/1 x3/0 b2/0 B1/0 C1/1 c2/0", Shape(tree));
	struct { u32 index, parent, level; } const cases[] = {
		{0, 0, 0}, {1, 0, 1}, {2, 1, 2}, {3, 2, 3}, {4, 1, 2}, {5, 0, 1}, {7, 6, 2}, {8, 0, 0}};
	for (const auto &c : cases) {
		EXPECT_EQ(c.parent, tree.GetParentIndex(c.index)) << c.index;
		EXPECT_EQ(c.level, tree.GetItemLevel(c.index)) << c.index;
		u32 parent = 99;
		char *item = tree.GetParentItem(c.index, &parent);
		EXPECT_EQ(c.parent ? tree.GetItem(c.parent) : nullptr, item) << c.index;
		// Where there is no parent, the out-parameter is not written and keeps 99.
		EXPECT_EQ(c.parent ? c.parent : 99u, parent) << c.index;
	}
	EXPECT_EQ(nullptr, tree.GetItem(0));
	EXPECT_EQ(nullptr, tree.GetItem(8));
	EXPECT_EQ(0u, tree.GetChildTreeCount(8));
}

TEST(CPtrTree, Walks)
{
	CPtrTree<char> tree;
	Sample(tree);
	// A a x b B C c
	struct {
		bool forward, siblings;
		u32 from, to;	// to 0: no step
	} const cases[] = {
		{true, false, 0, 1}, {true, false, 3, 4}, {true, false, 7, 0},
		{true, true, 0, 1}, {true, true, 1, 5}, {true, true, 2, 4}, {true, true, 4, 0}, {true, true, 3, 0},
		{true, true, 6, 0},
		{false, false, 8, 7}, {false, false, 2, 1}, {false, false, 1, 0}, {false, false, 9, 0},
		{false, true, 8, 7}, {false, true, 6, 5}, {false, true, 4, 2}, {false, true, 2, 0}, {false, true, 7, 0},
		{false, true, 5, 1},
	};
	for (const auto &c : cases) {
		char sentinel = '?';
		char *item = &sentinel;
		u32 index = c.from;
		bool moved = c.forward ? tree.GetNext(item, index, c.siblings) : tree.GetPrev(item, index, c.siblings);
		std::string what = std::string(c.forward ? "next" : "prev") + (c.siblings ? " sibling" : "") + " from " +
			std::to_string(c.from);
		// A walk that cannot move leaves both the index and the item unchanged.
		EXPECT_EQ(c.to != 0, moved) << what;
		EXPECT_EQ(c.to ? c.to : c.from, index) << what;
		EXPECT_EQ(c.to ? tree.GetItem(c.to) : &sentinel, item) << what;
	}
	CPtrTree<char> empty;
	char *item = nullptr;
	u32 index = 0;
	EXPECT_FALSE(empty.GetNext(item, index, false));
	index = 1;
	EXPECT_FALSE(empty.GetPrev(item, index, false));
}

struct SKeyed {
	int key;
	int id;
};

s32 CompareKeys(SKeyed *inA, SKeyed *inB, void *inCount)
{
	// The context counts the comparisons so tests can bound them.
	++*static_cast<u64 *>(inCount);
	return inA->key - inB->key;
}

// Positive for equal keys too: a sort that swaps ties forever never ends.
s32 CompareKeysTiesAfter(SKeyed *inA, SKeyed *inB, void *)
{
	return inA->key >= inB->key ? 1 : -1;
}

struct SNode {
	SKeyed *item;
	u32 level, children;
	bool operator==(const SNode &inOther) const
	{
		return item == inOther.item && level == inOther.level && children == inOther.children;
	}
};

std::vector<SNode> Nodes(const CPtrTree<SKeyed> &inTree, u32 inFirst, u32 inLast)
{
	std::vector<SNode> nodes;
	for (u32 i = inFirst; i <= inLast; i++)
		nodes.push_back({inTree.GetItem(i), inTree.GetItemLevel(i), inTree.GetChildTreeCount(i)});
	return nodes;
}

// The tree as it must be after sorting the parent's children: their blocks stable-sorted by key.
std::vector<SNode> ExpectedSort(const CPtrTree<SKeyed> &inTree, u32 inParent)
{
	// A parent's children run from the next index to the end of its subtree; for parent 0 that is
	// the whole tree. Each child and its subtree form one block, and blocks move as a unit.
	u32 first = inParent + 1, last = inParent ? inTree.GetSubtreeEnd(inParent) : inTree.GetTreeCount();
	std::vector<std::vector<SNode>> blocks;
	for (u32 child = first; child <= last; child = inTree.GetSubtreeEnd(child) + 1)
		blocks.push_back(Nodes(inTree, child, inTree.GetSubtreeEnd(child)));
	std::stable_sort(blocks.begin(), blocks.end(), [](const std::vector<SNode> &a, const std::vector<SNode> &b) {
		return a[0].item->key < b[0].item->key;
	});
	std::vector<SNode> nodes = Nodes(inTree, 1, inParent);
	for (const auto &block : blocks) nodes.insert(nodes.end(), block.begin(), block.end());
	std::vector<SNode> after = Nodes(inTree, last + 1, inTree.GetTreeCount());
	nodes.insert(nodes.end(), after.begin(), after.end());
	return nodes;
}

TEST(CPtrTree, SortMatchesStableSortOnRandomForests)
{
	// A fixed seed makes every run build the same forests.
	std::mt19937 random(15);
	for (int round = 0; round < 60; round++) {
		u32 count = 1 + random() % 200;
		std::vector<SKeyed> items(count);
		CPtrTree<SKeyed> tree;
		for (u32 i = 0; i < count; i++) {
			items[i] = {(int)(random() % 5), (int)i};
			// Mostly shallow: parents from the last few nodes or the roots.
			u32 parent = random() % 3 == 0 ? 0 : random() % (tree.GetTreeCount() + 1);
			ASSERT_NE(0u, tree.AddItem(parent, &items[i]));
		}
		// Half the rounds sort the roots, the rest a random node, which may be a leaf.
		u32 parent = random() % 2 ? 0 : 1 + random() % tree.GetTreeCount();
		std::vector<SNode> expected = ExpectedSort(tree, parent);
		u64 compares = 0;
		tree.Sort(parent, CompareKeys, &compares);
		ASSERT_EQ(expected, Nodes(tree, 1, tree.GetTreeCount())) << "round " << round << " parent " << parent;
		EXPECT_EQ(count, tree.GetTreeCount());
	}
}

TEST(CPtrTree, SortEndsWhenTiesCompareAfterAndStaysNLogN)
{
	const u32 kRoots = 5000;
	std::vector<SKeyed> items(kRoots);
	CPtrTree<SKeyed> tree;
	for (u32 i = 0; i < kRoots; i++) {
		items[i] = {(int)((i * 7919) % 50), (int)i};
		tree.AddItem(0, &items[i]);
	}
	tree.Sort(0, CompareKeysTiesAfter, nullptr);
	for (u32 i = 2; i <= tree.GetTreeCount(); i++) ASSERT_LE(tree.GetItem(i - 1)->key, tree.GetItem(i)->key) << i;
	u64 compares = 0;
	tree.Sort(0, CompareKeys, &compares);
	// 5000 × 13 comparisons is about n·log2 n, since log2 5000 is about 12.3.
	EXPECT_LE(compares, (u64)kRoots * 13);
	// Sorting must keep the number of roots.
	EXPECT_EQ(kRoots, tree.GetRootCount());
}

TEST(CPtrTree, SortLeavesOtherNodesAndRefusals)
{
	SKeyed keys[] = {{2, 0}, {1, 1}, {0, 2}};
	CPtrTree<SKeyed> tree;
	tree.AddItem(0, &keys[0]);
	tree.AddItem(1, &keys[1]);
	tree.AddItem(1, &keys[2]);
	u64 compares = 0;
	// Node 2 is a leaf, 4 is past the count of 3, and 0 has a single root, so none of these calls
	// compares anything.
	tree.Sort(2, CompareKeys, &compares);
	tree.Sort(4, CompareKeys, &compares);
	tree.Sort(0, CompareKeys, &compares);
	EXPECT_EQ(0u, compares) << "a leaf, an index beyond the count and a single root compare nothing";
	// A's children, with keys 1 and 0, swap into key order.
	tree.Sort(1, CompareKeys, &compares);
	EXPECT_EQ(&keys[2], tree.GetItem(2));
	EXPECT_EQ(&keys[1], tree.GetItem(3));
	try {
		// A null compare proc raises a general SError.
		tree.Sort(1, nullptr, nullptr);
		ADD_FAILURE() << "no error";
	} catch (const SError &err) {
		EXPECT_EQ(errorType_General, err.type);
	}
}

}

// Runs of appends to one parent, broken by appends elsewhere, removals and sorts, place every node as a walk of
// the parent's subtree would: the same forest built against a plain model of parent links.
TEST(CPtrTree, AppendRunsPlaceNodesAsAWalkWould)
{
	std::mt19937 random(7);
	for (int round = 0; round < 40; round++) {
		CPtrTree<char> tree;
		u32 last = 0;
		for (int step = 0; step < 300; step++) {
			u32 count = tree.GetTreeCount();
			u32 what = random() % 10;
			if (what < 6 || count == 0) {
				// Mostly the same parent again, sometimes another node or a new root.
				u32 parent = what < 4 && last <= count ? last : (u32)(random() % (count + 1));
				u32 end = parent ? tree.GetSubtreeEnd(parent) : count;
				u32 at = tree.AddItem(parent, &gNames[random() % 52]);
				// A new node goes just after its parent's subtree, or at the end when it is a
				// root.
				ASSERT_EQ(end + 1, at) << round << "/" << step;
				last = parent;
			} else if (what < 8) {
				u32 index = 1 + (u32)(random() % count);
				if (what == 6) tree.RemoveItem(index);
				else tree.RemoveChildTree(index);
			} else {
				u32 parent = (u32)(random() % (count + 1));
				// Compares the letters and returns -1, 0 or 1.
				tree.Sort(parent, [](char *a, char *b, void *) -> s32 { return *a < *b ? -1 : *a > *b; }, nullptr);
			}
			// Levels stay a valid pre-order and every count of children matches.
			for (u32 i = 1; i <= tree.GetTreeCount(); i++) {
				u32 children = 0;
				// Counts descendants exactly one level deeper, stopping where the level falls back
				// to this node's own.
				for (u32 j = i + 1; j <= tree.GetTreeCount() && tree.GetItemLevel(j) > tree.GetItemLevel(i); j++)
					children += tree.GetItemLevel(j) == tree.GetItemLevel(i) + 1;
				ASSERT_EQ(children, tree.GetChildTreeCount(i)) << round << "/" << step;
				if (i > 1) {
					// In pre-order, the level can rise by at most one from one node to the next.
					ASSERT_LE(tree.GetItemLevel(i), tree.GetItemLevel(i - 1) + 1);
				}
			}
		}
	}
}

namespace {

// The forest as a plain pre-order vector, each operation done the slow way: the reference for the tree's own.
struct SRefNode {
	u32 level;
	void *item;
};

// Takes a 1-based index and returns the 1-based index of the last node in its subtree, which is
// also the 0-based end of that subtree for erase. With levels 1, 2, 2, 1, node 1 gives 3.
u32 RefEnd(const std::vector<SRefNode> &inRef, u32 inIndex)
{
	u32 end = inIndex;
	while (end < inRef.size() && inRef[end].level > inRef[inIndex - 1].level) end++;
	return end;
}

std::vector<SRefNode> Nodes(const CVoidPtrTree &inTree)
{
	std::vector<SRefNode> nodes;
	for (u32 i = 1; i <= inTree.GetTreeCount(); i++) nodes.push_back({inTree.GetItemLevel(i), inTree.GetItem(i)});
	return nodes;
}

bool operator==(const SRefNode &inA, const SRefNode &inB) { return inA.level == inB.level && inA.item == inB.item; }

// Orders by address, highest first, with equal addresses giving 0.
s32 ByAddress(void *inA, void *inB, void *) { return inA < inB ? 1 : inA > inB ? -1 : 0; }

}

// Runs of appends to one parent skip the scan of its children; every other change must make the next append
// look again. Random runs, removals, sorts and clears against the slow reference.
TEST(CPtrTree, AppendsToOneParentMatchTheReferenceWhateverCameBetween)
{
	std::mt19937 random(24);
	std::vector<int> items(4000);
	for (int round = 0; round < 40; round++) {
		CVoidPtrTree tree;
		std::vector<SRefNode> ref;
		u32 next = 0;
		for (int op = 0; op < 60; op++) {
			u32 kind = random() % 10, count = (u32)ref.size();
			if (kind < 6) {
				u32 parent = count ? random() % (count + 1) : 0;
				// Runs of 1 to 8 appends to one parent, stopping once all 4000 items are used.
				for (u32 run = 1 + random() % 8; run > 0 && next < items.size(); run--) {
					void *item = &items[next++];
					u32 at = tree.AddItem(parent, item);
					u32 level = parent ? ref[parent - 1].level + 1 : 1;
					u32 pos = parent ? RefEnd(ref, parent) + 1 : (u32)ref.size() + 1;
					ASSERT_EQ(pos, at);
					ref.insert(ref.begin() + (pos - 1), {level, item});
				}
			} else if (kind == 6 && count) {
				u32 i = 1 + random() % count;
				tree.RemoveItem(i);
				ref.erase(ref.begin() + (i - 1), ref.begin() + RefEnd(ref, i));
			} else if (kind == 7 && count) {
				u32 i = 1 + random() % count;
				tree.RemoveChildTree(i);
				ref.erase(ref.begin() + i, ref.begin() + RefEnd(ref, i));
			} else if (kind == 8 && count) {
				tree.Sort(random() % 2 ? 0 : 1 + random() % count, ByAddress, nullptr);
				ref = Nodes(tree);	// the sort itself is tested above; here only what follows it counts
			} else if (kind == 9 && random() % 4 == 0) {
				tree.Clear();
				ref.clear();
			}
			ASSERT_EQ(ref, Nodes(tree)) << "round " << round << " op " << op;
		}
	}
	// One folder of many children fills without scanning the ones before each.
	CVoidPtrTree big;
	static int parent, child;
	big.AddItem(0, &parent);
	// After the parent at 1 and i earlier children, each new child lands at i + 2.
	for (u32 i = 0; i < 200000; i++) ASSERT_EQ(i + 2, big.AddItem(1, &child));
	EXPECT_EQ(200000u, big.GetChildTreeCount(1));
}
