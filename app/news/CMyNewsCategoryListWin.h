/*
 * Declares the list window, which joins the generic item-list window with the shared news
 * behaviour, and the default and minimum sizes used by both the list and tree windows.
 */
#pragma once
// The list window: the entries of one news bundle.
#include "CMyItemsWin.h"
#include "CMyNewsCategoryListView.h"
#include "CMyNewsCategoryWin.h"

class CScrollerView;

class CMyNewsCategoryListWin : public CMyItemsListWin, public CMyNewsCategoryWin {
public:
	CMyNewsCategoryListWin(TPtr inPath, u32 inPathSize, u32 inPathSum);	// takes the path block
	~CMyNewsCategoryListWin() override;
	// The cast holds because the constructor stores a CMyNewsCategoryListView in mListView.
	CMyNewsCategoryListView *NewsList() const { return static_cast<CMyNewsCategoryListView *>(mListView); }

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

// The list and tree windows' size.
enum : s32 { kNewsWinSize = 300, kNewsWinMinWidth = 230, kNewsWinMinHeight = 150 };
