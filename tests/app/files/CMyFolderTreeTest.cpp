#include "CMyFolderTree.h"
#include "CMyPathData.h"
#include "UMemory.h"
#include "CSessionPeer.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TBytes Path(const std::vector<std::string> &inLevels) { return PeerPathData(inLevels); }

const SMyFileItem *Self(void *inNode) { return static_cast<const SMyFileItem *>(inNode); }

// A tree of items as a window's tree holds them; the nodes are the items themselves.
class CFolderTree {
public:
	~CFolderTree()
	{
		for (u32 i = 1; i <= mTree.GetTreeCount(); i++) FreeFileItem(mTree.GetItem(i));
	}
	u32 Add(u32 inParent, const std::string &inName, bool inFolder, bool inCreator = false)
	{
		SMyFileInfo info = {};
		info.type = inFolder ? (u32)kFileType_Folder : 0x54455854u;
		info.creator = inCreator ? 0x4D414353 : 0;
		info.name[0] = (u8)inName.size();
		UMemory::Copy(info.name + 1, inName.data(), (u32)inName.size());
		return mTree.AddItem(inParent, NewFileItem(info));
	}
	CPtrTree<SMyFileItem> mTree;
};

}

// The window's folder is "Pub"; the tree holds its contents:
//   1 Docs/  2 Old/  3 a.txt   4 Docs (a file)  5 Music/ (typed fldr with a creator)  6 x/
TEST(CMyFolderTree, PathsLeadFromTheWindowsFolderToFolderTypedItemsOnly)
{
	CFolderTree t;
	u32 docs = t.Add(0, "Docs", true);
	u32 old = t.Add(docs, "Old", true);
	t.Add(old, "a.txt", false);
	t.Add(0, "Docs", false);
	u32 music = t.Add(0, "Music", true, true);
	t.Add(music, "x", true);
	ASSERT_EQ(6u, t.mTree.GetTreeCount());
	TBytes win = Path({"Pub"});
	struct {
		TBytes path;
		bool found;
		u32 index;
	} cases[] = {
		{Path({"Pub"}), true, 0},
		{Path({"Pub", "Docs"}), true, 1},
		{Path({"Pub", "Docs", "Old"}), true, 2},
		{Path({"Pub", "Docs", "Old", "a.txt"}), false, 0},	// a file is not a folder of the tree
		{Path({"Pub", "docs"}), false, 0},	// byte for byte
		{Path({"Pub", "Music"}), true, 5},	// folder-typed, whatever its creator
		{Path({"Pub", "Music", "x"}), true, 6},
		{Path({"Pub", "Nope"}), false, 0},
		{Path({"Pub", ""}), false, 0},	// an empty level
		{Path({"Other", "Docs"}), false, 0},	// outside the window's folder
		{Path({"Pu"}), false, 0},
		{Path({}), false, 0},
		{TBytes(), false, 0},	// the root, but the window is not the root
		{TBytes{0, 2, 0, 0, 3, 'P', 'u', 'b'}, false, 0},	// a count past the data
		{TBytes{0, 1, 0, 0, 3, 'P', 'u', 'b', 0, 0, 4}, true, 0},	// trailing bytes past the count are ignored
		{TBytes{0, 0, 0, 0, 3, 'P', 'u', 'b', 0, 0, 4, 'D', 'o', 'c', 's'}, false, 0},	// a count under the window's
	};
	for (const auto &c : cases) {
		u32 index = 99;
		bool found = CMyFolderTree::GetFolderIndex(t.mTree, Self, win.data(), (u32)win.size(),
			c.path.empty() ? nullptr : c.path.data(), (u32)c.path.size(), index);
		EXPECT_EQ(c.found, found) << c.path.size();
		if (found) {
			EXPECT_EQ(c.index, index);
		}
	}
	// A cut path: every prefix of a valid one, none read past its end.
	TBytes deep = Path({"Pub", "Docs", "Old"});
	for (u32 n = 0; n < deep.size(); n++) {
		TBytes cut(deep.begin(), deep.begin() + n);
		u32 index;
		CMyFolderTree::GetFolderIndex(t.mTree, Self, win.data(), (u32)win.size(), cut.data(), n, index);
	}
}

TEST(CMyFolderTree, TheRootWindowTakesOnlyTheRootOrItsOwnLevels)
{
	CFolderTree t;
	u32 docs = t.Add(0, "Docs", true);
	t.Add(docs, "In", true);
	u32 index = 99;
	EXPECT_TRUE(CMyFolderTree::GetFolderIndex(t.mTree, Self, nullptr, 0, nullptr, 0, index));
	EXPECT_EQ(0u, index);
	TBytes in = Path({"Docs", "In"});
	EXPECT_TRUE(CMyFolderTree::GetFolderIndex(t.mTree, Self, nullptr, 0, in.data(), (u32)in.size(), index));
	EXPECT_EQ(2u, index);
	TBytes five = {0, 1, 0, 0, 0};
	EXPECT_FALSE(CMyFolderTree::GetFolderIndex(t.mTree, Self, nullptr, 0, five.data(), 5, index));
}

TEST(CMyFolderTree, AFolderPathIsTheWindowsPathAndOneLevelPerAncestor)
{
	CFolderTree t;
	u32 docs = t.Add(0, "Docs", true);
	u32 old = t.Add(docs, "Old", true);
	u32 file = t.Add(old, "a.txt", false);
	u32 top = t.Add(0, "top.txt", false);
	TBytes win = Path({"Pub"});
	struct {
		u32 index;
		u32 folderIndex;
		TBytes path;
	} cases[] = {
		{0, 0, Path({"Pub"})},
		{docs, docs, Path({"Pub", "Docs"})},
		{old, old, Path({"Pub", "Docs", "Old"})},
		{file, old, Path({"Pub", "Docs", "Old"})},	// a file gives its folder
		{top, 0, Path({"Pub"})},	// one at the top gives the window's
		{99, 0, Path({"Pub"})},	// past the tree
	};
	for (const auto &c : cases) {
		u32 index = c.index, size = 0;
		StPtr path(CMyFolderTree::GetFolderPath(t.mTree, Self, win.data(), (u32)win.size(), index, size));
		EXPECT_EQ(c.folderIndex, index);
		ASSERT_EQ(c.path.size(), size);
		EXPECT_TRUE(UMemory::Equal(path, c.path.data(), size));
	}
	// The root window: index 0 has no path; its folders are paths of their own.
	u32 index = 0, size = 5;
	EXPECT_EQ(nullptr, CMyFolderTree::GetFolderPath(t.mTree, Self, nullptr, 0, index, size));
	EXPECT_EQ(0u, size);
	index = old;
	StPtr path(CMyFolderTree::GetFolderPath(t.mTree, Self, nullptr, 0, index, size));
	TBytes expected = Path({"Docs", "Old"});
	ASSERT_EQ(expected.size(), size);
	EXPECT_TRUE(UMemory::Equal(path, expected.data(), size));
}

TEST(CMyPathData, MakePathAppendsLevelsAndRaisesTheCount)
{
	TBytes level = {0, 0, 5, 'h', 'e', 'l', 'l', 'o'};
	u32 size = 0;
	StPtr one(CMyPathData::MakePath(nullptr, 0, level.data(), (u32)level.size(), 1, &size));
	EXPECT_EQ(10u, size);
	EXPECT_EQ(Path({"hello"}), TBytes((u8 *)(TPtr)one, (u8 *)(TPtr)one + size));
	StPtr two(CMyPathData::MakePath(one, size, level.data(), (u32)level.size(), 1, &size));
	EXPECT_EQ(18u, size);
	EXPECT_EQ(Path({"hello", "hello"}), TBytes((u8 *)(TPtr)two, (u8 *)(TPtr)two + size));
	u8 name[] = "\x03" "abc";
	StPtr child(CMyPathData::MakeChildPath(nullptr, 0, name, &size));
	EXPECT_EQ(Path({"abc"}), TBytes((u8 *)(TPtr)child, (u8 *)(TPtr)child + size));
	// Levels and names of bad data answer nothing rather than reading on.
	TBytes bad = {0, 3, 0, 0, 9, 'x'};
	EXPECT_EQ(0u, CMyPathData::GetLevelsSize(bad.data(), (u32)bad.size(), 1));
	u8 last[256];
	CMyPathData::GetLastName(bad.data(), (u32)bad.size(), last);
	EXPECT_EQ(0, last[0]);
	TBytes good = Path({"a", "bc"});
	CMyPathData::GetLastName(good.data(), (u32)good.size(), last);
	EXPECT_EQ(std::string("bc"), std::string((char *)last + 1, last[0]));
	EXPECT_EQ(6u, CMyPathData::GetLevelsSize(good.data(), (u32)good.size(), 1));
}
