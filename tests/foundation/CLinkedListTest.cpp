/*
 * Checks an intrusive singly linked list whose nodes derive from CLink. Nodes are added at either
 * end, removed from the front or by identity, and the chain is read straight from mHead through
 * each mNext. A node's mNext is cleared when it is added last or removed, and null or foreign
 * nodes leave the list unchanged.
 */
#include <gtest/gtest.h>
#include "CLinkedList.h"
#include <vector>

namespace {

struct SNode : CLink {
	int value = 0;
};

std::vector<CLink *> Links(const CLinkedList &inList)
{
	std::vector<CLink *> links;
	// Walks the chain directly instead of through a list method, so any stray link shows up in the
	// order.
	for (CLink *link = inList.mHead; link; link = link->mNext) links.push_back(link);
	return links;
}

TEST(CLinkedList, AddAtBothEnds)
{
	SNode a, b, c, d;
	CLinkedList list;
	list.AddLast(&b);
	list.AddFirst(&a);
	d.mNext = &a;	// a stale link must not survive AddLast
	list.AddLast(&d);
	// Null adds are ignored at both ends, so the order stays a, b, d.
	list.AddFirst(nullptr);
	list.AddLast(nullptr);
	EXPECT_EQ((std::vector<CLink *>{&a, &b, &d}), Links(list));
	EXPECT_EQ(nullptr, d.mNext);
	list.AddFirst(&c);
	EXPECT_EQ((std::vector<CLink *>{&c, &a, &b, &d}), Links(list));
}

TEST(CLinkedList, RemoveFirst)
{
	SNode a, b;
	CLinkedList list;
	EXPECT_EQ(nullptr, list.RemoveFirst());
	list.AddLast(&a);
	list.AddLast(&b);
	EXPECT_EQ(&a, list.RemoveFirst());
	EXPECT_EQ(nullptr, a.mNext);
	EXPECT_EQ(&b, list.RemoveFirst());
	EXPECT_EQ(nullptr, list.mHead);
	EXPECT_EQ(nullptr, list.RemoveFirst());
}

TEST(CLinkedList, RemoveLink)
{
	SNode nodes[4], stranger;
	// Removes the head, a middle node and the tail in turn, each from a fresh four-node list.
	struct { int removed; std::vector<int> left; } const cases[] = {
		{0, {1, 2, 3}}, {1, {0, 2, 3}}, {3, {0, 1, 2}},
	};
	for (const auto &c : cases) {
		CLinkedList list;
		for (SNode &node : nodes) list.AddLast(&node);
		EXPECT_TRUE(list.RemoveLink(&nodes[c.removed]));
		EXPECT_EQ(nullptr, nodes[c.removed].mNext);
		std::vector<CLink *> expected;
		for (int i : c.left) expected.push_back(&nodes[i]);
		EXPECT_EQ(expected, Links(list));
		// A second removal of the same node, an unlisted node or null each report false and keep
		// the remaining order.
		EXPECT_FALSE(list.RemoveLink(&nodes[c.removed]));
		EXPECT_FALSE(list.RemoveLink(&stranger));
		EXPECT_FALSE(list.RemoveLink(nullptr));
		EXPECT_EQ(expected, Links(list));
	}
}

}
