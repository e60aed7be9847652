/*
 * Tests CTreeView through CTestTree, a subclass that owns its nodes, builds outlines from lists of
 * levels and logs every visibility, selection, disclosure, insert and remove notification. At each
 * logged notification, RowsAgree checks that ConvertTreeToList and ConvertListToTree match the
 * nodes' visible flags, and any mismatch is counted in mDisagreements. This catches a tree that is
 * inconsistent in the middle of an operation, not only at its end. Nodes are numbered in pre-order
 * from 1 (tree index), visible ones in display order from 1 (row), and rows are 19 pixels high.
 */
#include "CTreeView.h"
#include "ControlTest.h"
#include "UKeyboard.h"
#include "UUserInterface.h"
#include <chrono>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

struct SNode {
	std::string name;
};

struct SOutlineRow {
	u32 level;
	const char *name;
	u8 disclosure;	// asked for after the node's children are in
};

// A tree that logs its notifications and checks, at every one, that row lookups agree with the nodes.
class CTestTree : public CTreeView<SNode> {
public:
	explicit CTestTree(CViewHandler *inHandler, const SRect &inBounds = SRect(0, 0, 200, 190))
		: CTreeView<SNode>(inHandler, inBounds, 240, 241)
	{
	}
	// Only nodes made through Add or Build are deleted here; nodes a test passes straight to
	// AddTreeItem stay the test's own.
	~CTestTree() override
	{
		for (SNode *n : mOwned) delete n;
	}

	using CTreeView<SNode>::ConvertListToTree;
	using CTreeView<SNode>::ConvertTreeToList;

	// Returns the new node's tree index, or 0 when AddTreeItem refuses it; the node is owned by
	// the tree either way.
	u32 Add(u32 inParent, const char *inName, bool inDisclosure = false)
	{
		SNode *n = new SNode{inName};
		mOwned.push_back(n);
		return AddTreeItem(inParent, n, inDisclosure);
	}
	// Pre-order rows of levels; nodes come in collapsed, then take their state.
	void Build(const std::vector<SOutlineRow> &inRows)
	{
		// parents holds the chain of tree indices from the root (0) to the last node added, and
		// resizing it to a row's level leaves that row's parent on top. For {3, "a12"} after a11,
		// the chain [0, a, a1, a11] shrinks to [0, a, a1], so a1 is the parent.
		std::vector<u32> parents(1, 0);
		std::vector<std::pair<u32, u8>> states;
		for (const SOutlineRow &r : inRows) {
			parents.resize(r.level);
			u32 index = Add(parents.back(), r.name, r.disclosure != 0);
			parents.push_back(index);
			states.push_back({index, r.disclosure});
		}
		// States are set last to first, so every node's children already hold their states when it
		// opens; opening a therefore shows a11 and a12 at once, because a1 is already open.
		for (auto it = states.rbegin(); it != states.rend(); ++it) SetDisclosure(it->first, it->second);
		// Build's own notifications are dropped from the log; mDisagreements still counts any
		// mismatch raised during it.
		log.clear();
	}
	u32 Find(const std::string &inName) const
	{
		for (u32 i = 1; i <= GetTreeCount(); i++)
			if (GetTreeItem(i)->name == inName) return i;
		return 0;
	}
	std::string Rows() const
	{
		std::string s;
		// mListIndex holds the tree index for each row, indexed from 0.
		for (u32 r = 1; r <= mListCount; r++) s += (s.empty() ? "" : " ") + GetTreeItem(mListIndex[r - 1])->name;
		return s;
	}
	std::string Selected() const
	{
		std::string s;
		for (u32 i = 1; i <= GetTreeCount(); i++)
			if (mTreeView.GetItem(i)->bIsSelected) s += (s.empty() ? "" : " ") + GetTreeItem(i)->name;
		return s;
	}
	std::string Log() const
	{
		std::string s;
		for (const std::string &e : log) s += (s.empty() ? "" : " ") + e;
		return s;
	}

	void VisibilityChanged(u32 inIndex, SNode *inItem, bool inVisible) override
	{
		Note((inVisible ? "show:" : "hide:") + inItem->name, inIndex);
	}
	void SelectionChanged(u32 inIndex, SNode *inItem, bool inSelected) override
	{
		Note((inSelected ? "sel:" : "desel:") + inItem->name, inIndex);
	}
	void DisclosureChanged(u32 inIndex, SNode *inItem, u8 inState) override
	{
		Note("disc:" + inItem->name + "=" + std::to_string(inState), inIndex);
	}
	void ItemsInserted(u32 inRow, u32 inCount) override
	{
		Note("ins" + std::to_string(inRow) + "," + std::to_string(inCount), 0);
		// Logs first, then calls on to CTreeView so the view's own handling still runs.
		CTreeView<SNode>::ItemsInserted(inRow, inCount);
	}
	void ItemsRemoved(u32 inRow, u32 inCount) override
	{
		Note("rem" + std::to_string(inRow) + "," + std::to_string(inCount), 0);
		CTreeView<SNode>::ItemsRemoved(inRow, inCount);
	}
	void ItemDraw(u32 inIndex, u32 inLevel, SNode *inItem, STreeViewItem *, TImage, const SRect &inContent,
		const SRect &, u32) override
	{
		// Records each drawn node's name and level, and the content rectangle it was given.
		drawn.push_back(inItem->name + "@" + std::to_string(inLevel));
		contents.push_back(inContent);
		(void)inIndex;
	}
	void TreeItemMouseMove(u32 inIndex, const SMouseMsgData &) override { log.push_back("move" + std::to_string(inIndex)); }

	// Every node's row as a lookup tells it, against a walk of the nodes.
	bool RowsAgree() const
	{
		// Walking tree indices in pre-order, each visible node must hold the next row, 1, 2, 3 and
		// so on with no gaps, and map back to itself; a hidden node must have row 0, and the row
		// one past mListCount must map to no node.
		u32 rows = 0;
		for (u32 i = 1; i <= GetTreeCount(); i++) {
			bool visible = mTreeView.GetItem(i)->bIsVisible;
			u32 row = ConvertTreeToList(i);
			if (visible != (row != 0)) return false;
			if (visible && (row != ++rows || ConvertListToTree(row) != i)) return false;
		}
		return rows == mListCount && ConvertListToTree(mListCount + 1) == 0;
	}

	std::vector<std::string> log;
	std::vector<std::string> drawn;
	std::vector<SRect> contents;
	u32 mDisagreements = 0;
	bool quiet = false;	// neither logs nor checks

private:
	void Note(const std::string &inEvent, u32)
	{
		if (quiet) return;
		log.push_back(inEvent);
		// Checking at every notification exposes a lookup that is only made consistent at the end
		// of an operation.
		if (!RowsAgree()) mDisagreements++;
	}
	std::vector<SNode *> mOwned;
};

// a (open) holds a1 (open, with a11 a12) and a2; b (closed) holds b1; c has no children.
const std::vector<SOutlineRow> kSample = {
	{1, "a", 2}, {2, "a1", 2}, {3, "a11", 0}, {3, "a12", 0}, {2, "a2", 0}, {1, "b", 1}, {2, "b1", 0}, {1, "c", 0},
};

// Aims at the vertical middle of a row: row 3 is y 2 × 19 + 9 = 47.
SMouseMsgData Press(s32 inX, u32 inRow, u16 inMods = 0)
{
	return MouseAt(inX, (s32)(inRow - 1) * 19 + 9, mouseButton_Left, inMods);
}

TEST(CTreeView, RowsOfEmptySingleAndFullTrees)
{
	// With rows 19 high, one root gives row 1 at y 18 and nothing at y 19; five roots give row 5
	// at y 94 and nothing at 95. The x is not checked, so x -90 still hits, and a point above the
	// top gives row 1 when there is one.
	const struct {
		u32 roots;
		SPoint point;
		u32 pointRow;
		u32 nextFrom;
		bool nextOk;
		u32 prevFrom;
		bool prevOk;
		u32 prevRow;
	} cases[] = {
		{0, {5, 5}, 0, 0, false, 0, false, 0},
		{0, {5, -40}, 0, 1, false, 1, false, 0},
		{1, {5, -40}, 1, 0, true, 0, true, 1},
		{1, {5, 18}, 1, 1, false, 1, false, 0},
		{1, {5, 19}, 0, 2, false, 2, true, 1},
		{5, {-90, 94}, 5, 4, true, 5, true, 4},
		{5, {5, 95}, 0, 5, false, 6, true, 5},
		{5, {5, 0x7FFFFFFF}, 0, 0xFFFFFFFF, false, 0xFFFFFFFF, false, 0xFFFFFFFE},
	};
	// GetNextItem and GetPrevItem step one row inside the range and fail past the ends. From row
	// 0, or from one past the end, GetPrevItem gives the last row, and from 0xFFFFFFFF both fail.
	for (const auto &c : cases) {
		CTestTree tree(nullptr);
		for (u32 i = 0; i < c.roots; i++) tree.Add(0, "r");
		SCOPED_TRACE(testing::Message() << c.roots << " roots, point " << c.point.y << ", from " << c.nextFrom);
		EXPECT_EQ(tree.GetItemCount(), c.roots);
		EXPECT_EQ(tree.PointToItem(c.point), c.pointRow);
		u32 row = c.nextFrom;
		EXPECT_EQ(tree.GetNextItem(row), c.nextOk);
		if (c.nextOk) {
			EXPECT_EQ(row, c.nextFrom + 1);
		}
		row = c.prevFrom;
		EXPECT_EQ(tree.GetPrevItem(row), c.prevOk);
		if (c.prevOk) {
			EXPECT_EQ(row, c.prevRow);
		}
		EXPECT_EQ(tree.IsValidItem(c.nextFrom), c.nextFrom >= 1 && c.nextFrom <= c.roots);
		EXPECT_EQ(tree.IsItemSelected(c.nextFrom), false);
		EXPECT_EQ(tree.GetFullHeight(), c.roots * 19);
		tree.SetItemRangeSelect(0, 0xFFFFFFFF, true);	// clamped to the rows
		EXPECT_EQ(tree.GetFirstSelectedItem(), c.roots ? 1u : 0u);
		EXPECT_EQ(tree.GetLastSelectedItem(), c.roots);
	}
}

TEST(CTreeView, AddingKeepsRowsInOrderAndReportsEachShownRow)
{
	CRecordingHandler handler;
	CTestTree tree(&handler);
	Activate(&tree);
	// An unknown parent, a parent index past the count and a null node are each refused with 0 and
	// logged nowhere; b1 under collapsed b takes tree index 3.
	u32 a = tree.Add(0, "a", true);
	u32 b = tree.Add(0, "b", true);
	EXPECT_EQ(tree.Add(0xFFFFFFFF, "x"), 0u);
	EXPECT_EQ(tree.Add(3, "x"), 0u);
	EXPECT_EQ(tree.AddTreeItem(0, nullptr, false), 0u);
	tree.Add(b, "b1");	// under a collapsed parent: no row, no report
	EXPECT_EQ(tree.Log(), "ins1,1 ins2,1");
	tree.SetDisclosure(a, 2);
	tree.log.clear();
	handler.refreshes.clear();
	tree.Add(a, "a1");	// in the middle: the rows after it move down one tree index
	tree.Add(a, "a2");
	EXPECT_EQ(tree.Log(), "ins2,1 ins3,1");
	EXPECT_EQ(handler.refreshes[0], SRect(0, 19, 200, 190));	// from the new row down
	EXPECT_EQ(tree.Rows(), "a a1 a2 b");
	EXPECT_TRUE(tree.RowsAgree());
	// a1 and a2 took tree indices 2 and 3 ahead of b, so b1 moved from 3 to 5.
	EXPECT_EQ(tree.Find("b1"), 5u);
	tree.SetDisclosure(tree.Find("b"), 2);
	EXPECT_EQ(tree.Rows(), "a a1 a2 b b1");
	EXPECT_EQ(tree.mDisagreements, 0u);
}

// Filling open folders costs the same for each child: 200,000 nodes stay far inside the bound, where a walk
// of every node per child would take minutes.
TEST(CTreeView, FillingOpenFoldersIsLinear)
{
	// With quiet set, no per-notification walk of every node is added to the cost being timed.
	CTestTree tree(nullptr);
	tree.quiet = true;
	SNode node{"n"};
	auto start = std::chrono::steady_clock::now();
	// 2000 open root folders of 99 children each, all sharing one node, give 200,000 visible nodes
	// whose tree index equals their row.
	for (u32 f = 0; f < 2000; f++) {
		u32 folder = tree.AddTreeItem(0, &node, true);
		tree.SetDisclosure(folder, 2);
		for (u32 i = 0; i < 99; i++) tree.AddTreeItem(folder, &node, false);
	}
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_LT(seconds, 5.0);
	EXPECT_EQ(tree.GetItemCount(), 200000u);
	EXPECT_EQ(tree.ConvertListToTree(200000), 200000u);
	EXPECT_EQ(tree.ConvertTreeToList(123457), 123457u);
	// The new child is last in folder 1, at tree index 101, so every later node moves down one
	// index and one row, and the pairs still match.
	tree.AddTreeItem(1, &node, false);	// into the first folder: every later row moves down one node
	EXPECT_EQ(tree.ConvertListToTree(200001), 200001u);
	EXPECT_EQ(tree.ConvertTreeToList(101), 101u);
}

TEST(CTreeView, CollapseDeselectsHiddenRowsOneReportEach)
{
	CTestTree tree(nullptr);
	tree.Build(kSample);
	EXPECT_EQ(tree.Rows(), "a a1 a11 a12 a2 b c");
	tree.SelectTreeItem(tree.Find("a12"), true);
	tree.log.clear();
	// Collapsing a removes its four visible descendants one at a time from row 2. Selected a12 is
	// deselected between its hide and its row removal, and a's own disclosure report comes last.
	tree.SetDisclosure(tree.Find("a"), 1);
	EXPECT_EQ(tree.Log(), "hide:a1 rem2,1 hide:a11 rem2,1 hide:a12 desel:a12 rem2,1 hide:a2 rem2,1 disc:a=1");
	EXPECT_EQ(tree.Rows(), "a b c");
	EXPECT_EQ(tree.Selected(), "");
	tree.log.clear();
	// Reopening shows the four again at rows 2 to 5 with a1's open state kept, but it does not
	// restore a12's selection.
	tree.SetDisclosure(tree.Find("a"), 2);	// a1 was open and opens again
	EXPECT_EQ(tree.Log(), "show:a1 ins2,1 show:a11 ins3,1 show:a12 ins4,1 show:a2 ins5,1 disc:a=2");
	EXPECT_EQ(tree.Rows(), "a a1 a11 a12 a2 b c");
	EXPECT_EQ(tree.Selected(), "");
	EXPECT_EQ(tree.mDisagreements, 0u);
}

TEST(CTreeView, DisclosureStates)
{
	// States as used here: 0 no triangle, 1 closed, 2 open. A hidden node's new state is stored
	// without a report, a childless node only stores it, an index past the count is refused and
	// reads as 0, and setting an unchanged state still returns true.
	CTestTree tree(nullptr);
	tree.Build(kSample);
	u32 b = tree.Find("b"), b1 = tree.Find("b1"), c = tree.Find("c");
	EXPECT_TRUE(tree.SetDisclosure(b1, 2));	// hidden: stored, not reported
	EXPECT_EQ(tree.Log(), "");
	EXPECT_EQ(tree.GetDisclosure(b1), 2);
	EXPECT_TRUE(tree.SetDisclosure(b, 0));	// 1 to 0: nothing shows
	EXPECT_EQ(tree.Log(), "disc:b=0");
	EXPECT_EQ(tree.Rows(), "a a1 a11 a12 a2 b c");
	EXPECT_TRUE(tree.SetDisclosure(b, 2));	// 0 to 2 shows the children
	EXPECT_EQ(tree.Rows(), "a a1 a11 a12 a2 b b1 c");
	EXPECT_TRUE(tree.SetDisclosure(c, 2));	// no children: only the state
	EXPECT_EQ(tree.GetItemCount(), 8u);
	EXPECT_FALSE(tree.SetDisclosure(99, 2));
	EXPECT_EQ(tree.GetDisclosure(99), 0);
	EXPECT_TRUE(tree.SetDisclosure(b, 2));
}

TEST(CTreeView, MakeVisibleOpensEveryAncestor)
{
	// z sits under three closed levels; making it visible opens r, x and y so all five rows show.
	// A node already visible changes nothing, and 0 or an index past the count fails.
	CTestTree tree(nullptr);
	tree.Build({{1, "r", 1}, {2, "x", 1}, {3, "y", 1}, {4, "z", 0}, {1, "s", 0}});
	EXPECT_TRUE(tree.MakeTreeItemVisible(tree.Find("r")));
	EXPECT_EQ(tree.Log(), "");
	EXPECT_TRUE(tree.MakeTreeItemVisible(tree.Find("z")));
	EXPECT_EQ(tree.Rows(), "r x y z s");
	EXPECT_FALSE(tree.MakeTreeItemVisible(0));
	EXPECT_FALSE(tree.MakeTreeItemVisible(6));
	EXPECT_EQ(tree.mDisagreements, 0u);
}

TEST(CTreeView, CollapseAllAndDiscloseAll)
{
	CTestTree tree(nullptr);
	tree.Build({{1, "a", 2}, {2, "a1", 1}, {3, "a11", 2}, {4, "a111", 0}, {1, "b", 1}, {2, "b1", 0},
		{1, "c", 0}, {2, "c1", 0}});
	// Collapsing all leaves only the roots. Disclosing all opens the state-1 nodes a1 and b; a11
	// was already open, so a111 shows too.
	tree.CollapseAllTreeItems();
	EXPECT_EQ(tree.Rows(), "a b c");
	EXPECT_EQ(tree.GetDisclosure(tree.Find("a11")), 2);	// hidden, keeps its state
	tree.DiscloseAllTreeItems();
	EXPECT_EQ(tree.Rows(), "a a1 a11 a111 b b1 c");	// c has no triangle: c1 stays hidden
	EXPECT_EQ(tree.mDisagreements, 0u);
}

TEST(CTreeView, RemovalsReportTheirRows)
{
	// ClearTree on an empty tree logs nothing. Removing b's children, which had no rows, logs
	// nothing either, while a second try and node 0 fail.
	CTestTree tree(nullptr);
	tree.ClearTree();
	EXPECT_EQ(tree.Log(), "");
	tree.Build(kSample);
	EXPECT_TRUE(tree.RemoveChildTree(tree.Find("b")));	// hidden children: no rows go
	EXPECT_EQ(tree.Log(), "");
	EXPECT_FALSE(tree.RemoveChildTree(tree.Find("b")));
	EXPECT_FALSE(tree.RemoveChildTree(0));
	SNode *a1 = tree.GetTreeItem(tree.Find("a1"));
	// Removing a1 returns its node and takes a11 and a12 with it in one report of three rows from
	// row 2.
	EXPECT_EQ(tree.RemoveTreeItem(tree.Find("a1")), a1);
	EXPECT_EQ(tree.Log(), "rem2,3");
	EXPECT_EQ(tree.Rows(), "a a2 b c");
	EXPECT_TRUE(tree.RowsAgree());
	EXPECT_EQ(tree.RemoveTreeItem(0), nullptr);
	tree.log.clear();
	tree.RemoveTreeItem(tree.Find("a"));
	EXPECT_EQ(tree.Rows(), "b c");
	EXPECT_EQ(tree.Find("c"), 2u);
	tree.log.clear();
	// After a is removed, only b and c have rows; clearing reports both in one removal from row 1
	// and frees mListIndex.
	tree.ClearTree();
	EXPECT_EQ(tree.Log(), "rem1,2");
	EXPECT_EQ(tree.GetItemCount(), 0u);
	EXPECT_EQ(tree.mListIndex, nullptr);
	EXPECT_EQ(tree.mDisagreements, 0u);
}

// Returns 1 only when A's name sorts before B's, and 0 otherwise, equal names included.
s32 ByNameDescending(void *inA, void *inB, void *)
{
	return static_cast<SNode *>(inA)->name < static_cast<SNode *>(inB)->name ? 1 : 0;
}
s32 AllEqual(void *, void *, void *) { return 0; }

TEST(CTreeView, SortMovesRowsWithTheirSubtrees)
{
	CRecordingHandler handler;
	CTestTree tree(&handler);
	Activate(&tree);
	tree.Build(kSample);
	tree.SelectTreeItem(tree.Find("a11"), true);
	handler.refreshes.clear();
	// A compare that always returns 0 keeps the order but still refreshes the whole view once.
	tree.Sort(0, AllEqual, nullptr);
	EXPECT_EQ(tree.Rows(), "a a1 a11 a12 a2 b c");
	ASSERT_EQ(handler.refreshes.size(), 1u);
	EXPECT_EQ(handler.refreshes[0], tree.mBounds);
	// Sorting the roots moves each one with its subtree, giving c b a. Selected a11 is then row 5,
	// and the compare procedure is cleared after the sort.
	tree.Sort(0, ByNameDescending, nullptr);
	EXPECT_EQ(tree.Rows(), "c b a a1 a11 a12 a2");
	EXPECT_EQ(tree.GetFirstSelectedItem(), 5u);
	EXPECT_TRUE(tree.RowsAgree());
	EXPECT_EQ(tree.mCompareProc, nullptr);
}

TEST(CTreeView, PressesInTheDisclosureColumn)
{
	// These cases place a level-1 triangle column at x 0 to 24. A press there toggles b, leaves a
	// selected and sends no hit; elsewhere the press selects the node and a hit is sent. c has
	// state 0 and no triangle.
	const struct {
		s32 x;
		const char *node;
		bool opens;
	} cases[] = {
		{5, "b", true}, {24, "b", true}, {25, "b", false}, {0, "b", true}, {-1, "b", false},
		{5, "a11", false},	// level 3: its column starts at 20, and it has no triangle
		{5, "c", false},
	};
	for (const auto &c : cases) {
		CRecordingHandler handler;
		CTestTree tree(&handler);
		Activate(&tree);
		tree.SetBehaviour(0x0461);
		tree.Build(kSample);
		tree.SelectTreeItem(tree.Find("a"), true);
		tree.log.clear();
		u32 node = tree.Find(c.node);
		u8 before = tree.GetDisclosure(node);
		tree.MouseDown(Press(c.x, tree.ConvertTreeToList(node)));
		tree.MouseUp(Press(c.x, 1));
		SCOPED_TRACE(testing::Message() << c.node << " at " << c.x);
		EXPECT_EQ(tree.GetDisclosure(node) != before, c.opens);
		EXPECT_EQ(tree.Selected(), c.opens ? "a" : c.node);
		EXPECT_EQ(handler.hits.empty(), c.opens);
	}
}

TEST(CTreeView, PressOnALevelThreeTriangle)
{
	CTestTree tree(nullptr);
	tree.Build({{1, "a", 2}, {2, "a1", 2}, {3, "a11", 1}, {4, "a111", 0}});
	// a11 is at level 3, whose triangle column starts at x 20, so a press at 20 on row 3 opens it
	// and a111 appears.
	tree.MouseDown(Press(20, 3));
	tree.MouseUp(Press(20, 3));
	EXPECT_EQ(tree.Rows(), "a a1 a11 a111");
	tree.MouseDown(Press(19, 3));	// left of its column: a list press
	EXPECT_EQ(tree.Selected(), "a11");
	tree.MouseUp(Press(19, 3));
	tree.MouseDown(MouseAt(5, 400));	// below the last row: nothing
	EXPECT_EQ(tree.Selected(), "a11");
}

TEST(CTreeView, ArrowKeysOpenCloseAndMove)
{
	CTestTree tree(nullptr);
	tree.SetBehaviour(0x0061);
	tree.Build(kSample);
	EXPECT_TRUE(tree.KeyDown(Key(kKey_Left)));	// nothing selected: the list selects the first row
	EXPECT_EQ(tree.Selected(), "a");
	tree.DeselectAllTreeItems();
	tree.SelectTreeItem(tree.Find("b"), true);
	EXPECT_TRUE(tree.KeyDown(Key(kKey_Right)));
	EXPECT_EQ(tree.Rows(), "a a1 a11 a12 a2 b b1 c");
	EXPECT_EQ(tree.Selected(), "b");
	EXPECT_TRUE(tree.KeyDown(Key(kKey_Right)));	// open already: the selection moves down
	EXPECT_EQ(tree.Selected(), "b1");
	// Shift+Up collapses every node, so b1 loses its row and its selection; Shift+Down then
	// discloses them all again.
	EXPECT_TRUE(tree.KeyDown(Key(kKey_Up, 0, kMod_Shift)));
	EXPECT_EQ(tree.Rows(), "a b c");
	EXPECT_EQ(tree.Selected(), "");
	EXPECT_TRUE(tree.KeyDown(Key(kKey_Down, 0, kMod_Shift)));
	EXPECT_EQ(tree.Rows(), "a a1 a11 a12 a2 b b1 c");
	tree.SelectTreeItem(tree.Find("a"), true);
	EXPECT_TRUE(tree.KeyDown(Key(kKey_Left, 0, kMod_Shift)));	// modifiers not looked at
	EXPECT_EQ(tree.Rows(), "a b b1 c");
	EXPECT_EQ(tree.mDisagreements, 0u);
}

TEST(CTreeView, RangeSelectionIsSilentSingleSelectionReports)
{
	CTestTree tree(nullptr);
	tree.Build(kSample);
	// A reversed range, 5 to 2, selects rows 2 to 5 with no report, while single changes report
	// one each. Nothing is reported when the state is unchanged or the row is out of range.
	tree.SetItemRangeSelect(5, 2, true);
	EXPECT_EQ(tree.Selected(), "a1 a11 a12 a2");
	EXPECT_EQ(tree.Log(), "");
	tree.SetItemSelect(3, false);
	EXPECT_EQ(tree.Log(), "desel:a11");
	tree.SetItemSelect(3, false);
	tree.SetItemSelect(0, true);
	tree.SetItemSelect(99, true);
	EXPECT_EQ(tree.Log(), "desel:a11");
	EXPECT_FALSE(tree.SelectTreeItem(tree.Find("b1"), true));	// no row
	// DeselectAll reports each node that is still selected, in tree order.
	tree.DeselectAllTreeItems();
	EXPECT_EQ(tree.Log(), "desel:a11 desel:a1 desel:a12 desel:a2");
}

TEST(CTreeView, Rectangles)
{
	CTestTree tree(nullptr);
	tree.Build(kSample);
	SRect r(1, 1, 1, 1);
	// With nothing selected, GetSelectedTreeItemsRect returns false and leaves its rectangle
	// alone, while GetSelectedItemsRect zeroes it.
	EXPECT_FALSE(tree.GetSelectedTreeItemsRect(r));
	EXPECT_EQ(r, SRect(1, 1, 1, 1));
	tree.GetSelectedItemsRect(r);
	EXPECT_EQ(r, SRect(0, 0, 0, 0));
	tree.SelectTreeItem(tree.Find("a1"), true);
	tree.SelectTreeItem(tree.Find("a12"), true);
	// a1 on row 2 and a12 on row 4 give a rectangle spanning y 19 to 76 across the full width. The
	// tree-item form gives a1's row from its content left edge at 34.
	tree.GetSelectedItemsRect(r);
	EXPECT_EQ(r, SRect(0, 19, 200, 76));
	EXPECT_TRUE(tree.GetSelectedTreeItemsRect(r));
	EXPECT_EQ(r, SRect(34, 19, 200, 38));
	// A hidden node's rectangle is zeroed, y 60 falls in row 4 (57 to 76), and in a 30-wide view
	// the right edge stops at the left edge, 34.
	EXPECT_FALSE(tree.GetTreeItemRect(tree.Find("b1"), r));
	EXPECT_EQ(r, SRect(0, 0, 0, 0));
	EXPECT_EQ(tree.PointToTreeItem(SPoint(3, 60)), tree.Find("a12"));
	CTestTree narrow(nullptr, SRect(0, 0, 30, 100));
	narrow.Build({{1, "a", 2}, {2, "a1", 0}});
	EXPECT_TRUE(narrow.GetTreeItemRect(2, r));
	EXPECT_EQ(r, SRect(34, 19, 34, 38));
}

TEST(CTreeView, DrawsTheRowsInTheUpdateWithTheirContent)
{
	// An update ending at y 20 reaches row 2, which starts at 19, and one from 40 to 58 takes rows
	// 3 (38 to 57) and 4. Updates wholly below or above the rows draw nothing.
	const struct {
		SRect update;
		std::vector<std::string> drawn;
	} cases[] = {
		{SRect(0, 0, 200, 20), {"a@1", "a1@2"}},
		{SRect(0, 40, 200, 58), {"a11@3", "a12@3"}},
		{SRect(0, 300, 200, 400), {}},
		{SRect(0, -30, 200, -10), {}},
	};
	StImage image(200, 190);
	for (const auto &c : cases) {
		CTestTree tree(nullptr);
		tree.Build(kSample);
		tree.Draw(image, c.update, 0);
		EXPECT_EQ(tree.drawn, c.drawn) << c.update.top;
	}
	CTestTree tree(nullptr);
	tree.Build(kSample);
	// A one-pixel update in row 3 draws only a11, whose level-3 content starts at x 44 and covers
	// its row.
	tree.Draw(image, SRect(0, 38, 200, 39), 0);
	ASSERT_EQ(tree.contents.size(), 1u);
	EXPECT_EQ(tree.contents[0], SRect(44, 38, 200, 57));
}

// Packs the top byte of each channel with red low and blue high, the same order as the image's
// pixels.
u32 AsPixel(const SColor &inColor)
{
	return (u32)(inColor.red >> 8) | (u32)(inColor.green >> 8) << 8 | (u32)(inColor.blue >> 8) << 16;
}

// A selected row is outlined while the tree is not focused and filled once it is.
TEST(CTreeView, SelectedRowsOutlinedThenFilled)
{
	SColor highlight, frame;
	UUserInterface::GetHighlightColor(&highlight, nullptr);
	UUserInterface::GetSysColor(3, frame);
	// The image starts black, so untouched pixels read as kBlack. a1's row runs from 19 to 38: its
	// top line takes the frame colour and the highlight starts one pixel in, but its middle at y
	// 28 holds the highlight only when the tree is focused.
	for (u16 state : {viewState_Active, viewState_Focused}) {
		StImage image(200, 60);
		Clear(image, kBlack);
		CTestTree tree(nullptr);
		tree.Build(kSample);
		tree.SelectTreeItem(tree.Find("a1"), true);
		tree.ChangeState(state);
		tree.Draw(image, SRect(0, 0, 200, 60), 0);
		SCOPED_TRACE(state);
		EXPECT_EQ(PixelAt(image, 100, 19), AsPixel(frame));	// every row's frame
		EXPECT_EQ(PixelAt(image, 1, 20), AsPixel(highlight));	// the band's edge, one in
		u32 inside = PixelAt(image, 100, 28);
		EXPECT_EQ(inside == AsPixel(highlight), state == viewState_Focused);
		EXPECT_EQ(PixelAt(image, 100, 9), kBlack);	// an unselected row keeps its ground
	}
}

class CDragDeleter : public CDragAndDropHandler {
public:
	// Counts each drag handed over and runs onDrag, which may destroy the tree.
	void HandleDrag(CDragAndDroppable *inSource, const SMouseMsgData &) override
	{
		drags++;
		if (onDrag) onDrag(inSource);
	}
	int drags = 0;
	std::function<void(CDragAndDroppable *)> onDrag;
};

TEST(CTreeView, TreeDeletedDuringItsDragIsNotTouched)
{
	CDragDeleter drags;
	// The tree is built by placement new in static storage so its bytes can still be read after it
	// is destroyed. When deletes is set, the drag callback destroys the tree and fills every byte
	// with 0xA5; any byte that differs afterwards was written by the tree after HandleDrag
	// returned.
	alignas(CTestTree) static u8 storage[sizeof(CTestTree)];
	for (bool deletes : {false, true}) {
		CTestTree *tree = new (storage) CTestTree(nullptr);
		tree->SetBehaviour(0x0161);
		tree->SetDragAndDropHandler(&drags);
		tree->Build(kSample);
		drags.onDrag = [&](CDragAndDroppable *) {
			if (!deletes) return;
			tree->~CTestTree();
			std::memset(storage, 0xA5, sizeof storage);
		};
		tree->MouseDown(Press(40, 2));
		tree->MouseMove(Press(40, 2));	// the same row: the drag starts from the move
		if (!deletes) {
			// Without deletion, the press selects a1 and the move reaches TreeItemMouseMove for
			// row 2. The destructor is called by hand because the tree was constructed by
			// placement new.
			EXPECT_EQ(tree->Log(), "sel:a1 move2");
			tree->~CTestTree();
			continue;
		}
		u32 touched = 0;
		for (u8 b : storage) touched += b != 0xA5;
		EXPECT_EQ(touched, 0u);
	}
	// One drag per run, with deletion and without.
	EXPECT_EQ(drags.drags, 2);
}

}	// namespace
