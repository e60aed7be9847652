#pragma once
// The tree of a bundle window: the window bundle's entries (index 0 is the window's bundle), bundles opened on
// demand. Every path it handles is a full path from the server's root.
#include "CMyPathData.h"
#include "CMyTreeStatusView.h"
#include "SNewsCatItm.h"

class CMyNewsCategoryWin;

class CMyNewsCategoryTreeView : public CMyTreeStatusView<SNewsCatItm> {
public:
	// inFolder is the window whose path the tree's root shows; inTreeExpl is true in the tree window.
	CMyNewsCategoryTreeView(CViewHandler *inHandler, const SRect &inBounds, CMyNewsCategoryWin *inWin,
		const CMyPathData *inFolder, bool inTreeExpl);

	bool KeyDown(const SKeyMsgData &inMsg) override;
	void SelectionChanged(u32 inIndex, SNewsCatItm *inItem, bool inSelected) override;
	void DisclosureChanged(u32 inIndex, SNewsCatItm *inItem, u8 inState) override;
	void ItemDraw(u32 inIndex, u32 inLevel, SNewsCatItm *inItem, STreeViewItem *inNode, TImage inImage,
		const SRect &inContent, const SRect &inUpdate, u32 inOptions) override;

	// The listing of a bundle of the tree as its children; false when it added nothing or the bundle is not held.
	bool AddListFromFields(const void *inPath, u32 inPathSize, TFieldData inFields);
	void DeleteAll();
	u32 SelectNames(const u8 *inName);	// visible rows only, in display order
	bool GetBundleIndex(const void *inPath, u32 inPathSize, u32 &outIndex) const;
	TPtr GetBundlePath(u32 &ioIndex, u32 &outSize) const;	// the caller owns the block; null for the root
	void DeletePath(const void *inPath, u32 inPathSize);	// the bundle's children; the root's: all
	u8 GetSelectedItemName(u8 *outName, SGUID *outGUID) const;
	TPtr GetSelectedCategoryPath(u32 &outSize, SGUID *outGUID) const;	// null unless a named category is selected
	TPtr GetSelectedParentBundlePath(u32 &outSize) const;
	TPtr GetSelectedBundlePath(u32 &outSize) const;
	TPtr RefreshSelectedBundlePath(u32 &outSize, bool &outIsCategory);

	CMyNewsCategoryWin *mNewsWin;
	const CMyPathData *mFolder;
	bool mTreeExpl;
	u32 mKeyDownTime;
	u32 mRefreshBundleIndex;

};
