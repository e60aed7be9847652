#pragma once
// The tree window: a news bundle's entries, the bundles below opened in place; and what it shares with the
// explorer window, whose left pane is the same tree.
#include "CMyItemsWin.h"
#include "CMyNewsCategoryTreeView.h"
#include "CMyNewsCategoryWin.h"

class CScrollerView;

class CMyNewsBundleTreeWin : public CMyItemsTreeWin<SNewsCatItm>, public CMyNewsCategoryWin {
public:
	~CMyNewsBundleTreeWin() override;
	CMyNewsCategoryTreeView *NewsTree() const { return static_cast<CMyNewsCategoryTreeView *>(mTreeView); }

	// A listing for a bundle the tree does not hold is another window's: nothing changes but the cache.
	void SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache) override;
	u8 GetSelectedItemName(u8 *outName, SGUID *outGUID) override;
	TPtr GetSelectedParentBundlePath(u32 &outSize) override;
	TPtr GetSelectedBundlePath(u32 &outSize) override;
	u32 SelectNames(const u8 *inName) override;
	void DeleteAllItems() override;

protected:
	CMyNewsBundleTreeWin(const SRect &inBounds, TPtr inPath, u32 inPathSize, u32 inPathSum);	// takes the path
	void SetTreeAccess();	// the bundle buttons after the tree's selection
};

class CMyNewsCategoryTreeWin : public CMyNewsBundleTreeWin {
public:
	CMyNewsCategoryTreeWin(TPtr inPath, u32 inPathSize, u32 inPathSum);	// takes the path block

	void GetContent() override;
	void SetAccess() override;
	void Refresh(u16 inMods) override;
	void ItemSelectionChanged() override;

	CScrollerView *mScroller;
};
