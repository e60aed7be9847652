#pragma once
// The tree window: a news bundle's entries, the bundles below opened in place.
#include "CMyItemsWin.h"
#include "CMyNewsCategoryTreeView.h"
#include "CMyNewsCategoryWin.h"

class CScrollerView;

class CMyNewsCategoryTreeWin : public CMyItemsTreeWin<SNewsCatItm>, public CMyNewsCategoryWin {
public:
	CMyNewsCategoryTreeWin(TPtr inPath, u32 inPathSize, u32 inPathSum);	// takes the path block
	~CMyNewsCategoryTreeWin() override;
	CMyNewsCategoryTreeView *NewsTree() const { return static_cast<CMyNewsCategoryTreeView *>(mTreeView); }

	void GetContent() override;
	void SetAccess() override;
	void SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache) override;
	u8 GetSelectedItemName(u8 *outName, SGUID *outGUID) override;
	TPtr GetSelectedParentBundlePath(u32 &outSize) override;
	TPtr GetSelectedBundlePath(u32 &outSize) override;
	u32 SelectNames(const u8 *inName) override;
	void DeleteAllItems() override;
	void Refresh(u16 inMods) override;
	void ItemSelectionChanged() override;

	CScrollerView *mScroller;
};

// The tree and explorer windows' shared steps: a listing into the tree (false when the bundle is another
// window's), and the refresh of the tree's selected bundle.
bool SetNewsTreeContent(CMyNewsCategoryTreeView *inTree, const void *inPath, u32 inPathSize, TFieldData inFields);
void SetNewsTreeAccess(CMyNewsCategoryWin *inWin, CMyNewsCategoryTreeView *inTree);
