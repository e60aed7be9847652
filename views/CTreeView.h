/*
 * CVoidTreeView keeps one STreeViewItem per node in mTreeView and a sorted array, mListIndex, that
 * maps each row to the tree index of its node. The list machinery it inherits therefore works in
 * rows, while the tree-level methods work in tree indices. The Convert, rectangle and selection
 * calls translate between the two numberings. The typeless class declares pure virtual hooks for
 * visibility, selection, disclosure and drawing, and each hook is given the node's stored pointer.
 * CTreeView<T> implements these hooks by casting that pointer back to T and calling typed virtuals
 * that an application overrides.
 */
#pragma once
// An outline: a forest of items shown one row per visible node (every ancestor expanded), indented by level,
// with a disclosure triangle on nodes that can open. Rows are the items of the list machinery; nodes are
// addressed by tree index (1-based pre-order position), rows by row number; 0 is none in both.
#include "CItemsView.h"
#include "CPtrTree.h"

// These are the three values a node's nDisclosure holds; None marks a node drawn without a
// triangle.
enum : u8 { disclosure_None = 0, disclosure_Collapsed = 1, disclosure_Expanded = 2 };

// One per node, owned by the view.
struct STreeViewItem {
	bool bIsVisible;	// the node has a row
	bool bIsSelected;
	u8 nDisclosure;	// disclosure_None, _Collapsed or _Expanded
	void *pTreeItem;	// the application's item; not owned
};

// The typeless body of CTreeView<T>; the typed face below reports and draws with the application's items.
class CVoidTreeView : public CSelectableItemsView {
public:
	CVoidTreeView(CViewHandler *inHandler, const SRect &inBounds, u32 inCollapseIconID, u32 inDiscloseIconID);
	~CVoidTreeView() override;

	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	bool KeyDown(const SKeyMsgData &inMsg) override;
	void DragEnter(const SDragMsgData &inMsg) override;
	void DragLeave(const SDragMsgData &inMsg) override;
	void GetFullSize(u32 &outWidth, u32 &outHeight) const override;
	u32 GetFullHeight() const override;
	u32 GetFullWidth() const override;

	bool IsValidItem(u32 inRow) const override;
	bool GetNextItem(u32 &ioRow) const override;
	bool GetPrevItem(u32 &ioRow) const override;
	// Counts rows, that is visible nodes, not all nodes; GetTreeCount gives the node count.
	u32 GetItemCount() const override { return mListCount; }
	void GetItemRect(u32 inRow, SRect &outRect) const override;
	u32 PointToItem(SPoint inPoint) const override;
	void ItemDraw(u32 inRow, TImage inImage, const SRect &inRowRect, const SRect &inUpdate, u32 inOptions) override;
	void ItemMouseDown(u32 inRow, const SMouseMsgData &inMsg) override;
	void ItemMouseUp(u32 inRow, const SMouseMsgData &inMsg) override;
	void ItemMouseEnter(u32 inRow, const SMouseMsgData &inMsg) override;
	void ItemMouseMove(u32 inRow, const SMouseMsgData &inMsg) override;
	void ItemMouseLeave(u32 inRow, const SMouseMsgData &inMsg) override;
	void ItemsInserted(u32 inRow, u32 inCount) override;
	void ItemsRemoved(u32 inRow, u32 inCount) override;

	void SetItemSelect(u32 inRow, bool inSelect) override;
	bool IsItemSelected(u32 inRow) const override;
	u32 GetFirstSelectedItem() const override;
	u32 GetLastSelectedItem() const override;
	void SetItemRangeSelect(u32 inFirst, u32 inLast, bool inSelect) override;
	void GetSelectedItemsRect(SRect &outRect) const override;

	// From here to TreeItemMouseLeave are the counterparts of the row-based Item calls, addressed
	// by tree index instead of row.
	virtual bool GetTreeItemRect(u32 inIndex, SRect &outRect) const;
	virtual bool GetSelectedTreeItemsRect(SRect &outRect) const;	// the first selected node's only
	virtual u32 PointToTreeItem(SPoint inPoint) const;
	virtual void TreeItemMouseDown(u32 inIndex, const SMouseMsgData &inMsg);
	virtual void TreeItemMouseUp(u32 inIndex, const SMouseMsgData &inMsg);
	virtual void TreeItemMouseEnter(u32 inIndex, const SMouseMsgData &inMsg);
	virtual void TreeItemMouseMove(u32 inIndex, const SMouseMsgData &inMsg);
	virtual void TreeItemMouseLeave(u32 inIndex, const SMouseMsgData &inMsg);

	u32 AddTreeItem(u32 inParent, void *inItem, bool inHasDisclosure);	// 0 when the parent names no node
	void *RemoveTreeItem(u32 inIndex);
	bool RemoveChildTree(u32 inIndex);	// false without such a node or without children
	void ClearTree();
	void Sort(u32 inParent, TCompareTreeProc inCompare, void *inRef);

	void *GetTreeItem(u32 inIndex) const;
	// These forwarders pass tree indices straight to mTreeView, so they see every node, shown or
	// not.
	u32 GetTreeItemLevel(u32 inIndex) const { return mTreeView.GetItemLevel(inIndex); }
	void *GetParentTreeItem(u32 inIndex, u32 *outParent) const;
	u32 GetParentTreeIndex(u32 inIndex) const { return mTreeView.GetParentIndex(inIndex); }
	u32 GetTreeCount() const { return mTreeView.GetTreeCount(); }
	u32 GetRootCount() const { return mTreeView.GetRootCount(); }
	u32 GetChildTreeCount(u32 inIndex) const { return mTreeView.GetChildTreeCount(inIndex); }
	bool GetNextTreeItem(void *&ioItem, u32 &ioIndex, bool inSiblingsOnly) const;
	bool GetNextVisibleTreeItem(void *&ioItem, u32 &ioIndex) const;

	u8 GetDisclosure(u32 inIndex) const;
	bool SetDisclosure(u32 inIndex, u8 inState);
	bool MakeTreeItemVisible(u32 inIndex);
	void CollapseAllTreeItems();
	void DiscloseAllTreeItems();

	bool SelectTreeItem(u32 inIndex, bool inSelect);
	void DeselectAllTreeItems();
	u32 GetFirstSelectedTreeItem() const;
	u32 GetLastSelectedTreeItem() const;
	bool RefreshTreeItem(u32 inIndex);
	bool MakeTreeItemVisibleInList(u32 inIndex, u16 inOptions);

	CPtrTree<STreeViewItem> mTreeView;
	u32 mListCount;	// rows
	u32 mMaxCount;	// capacity of the row index
	u32 *mListIndex;	// entry r - 1 holds row r's tree index, ascending; null without rows
	u16 mCellHeight;
	u16 mLevelWidth;
	TIcon mCollapseIcon;
	TIcon mDiscloseIcon;
	TCompareTreeProc mCompareProc;	// the caller's, during Sort only
	// This is the context passed along with mCompareProc, held for the same span.
	void *mCompareRef;

protected:
	// These map between tree index and row through mListIndex, with 0 standing for none on either
	// side.
	u32 ConvertTreeToList(u32 inIndex) const;
	u32 ConvertListToTree(u32 inRow) const;
	STreeViewItem *GetListItem(u32 inRow, u32 *outIndex) const;
	void ComposeListIndex();
	void Collapse(u32 inIndex, u32 inRowAfter, STreeViewItem *inNode);
	void Disclose(u32 inIndex, u32 &ioNextRow, STreeViewItem *inNode);
	// It is static so it can be handed out as a plain comparison procedure; its third argument is
	// the view, through which it can reach mCompareProc and mCompareRef.
	static s32 CompareItemsProc(void *inA, void *inB, void *inView);

	// The typed face reports with the application's item.
	virtual void ReportVisibility(u32 inIndex, void *inItem, bool inVisible) = 0;
	virtual void ReportSelection(u32 inIndex, void *inItem, bool inSelected) = 0;
	virtual void ReportDisclosure(u32 inIndex, void *inItem, u8 inState) = 0;
	virtual void DrawTreeItem(u32 inIndex, u32 inLevel, void *inItem, STreeViewItem *inNode, TImage inImage,
		const SRect &inContent, const SRect &inUpdate, u32 inOptions) = 0;

private:
	// Copying is removed because the view owns the mListIndex array, and a member-wise copy would
	// share it.
	CVoidTreeView(const CVoidTreeView &) = delete;
	CVoidTreeView &operator=(const CVoidTreeView &) = delete;
	u32 LowerRow(u32 inIndex) const;	// 0-based entry of the first row at or after the tree index
	void FitListIndex(u32 inCount);
	void InsertRow(u32 inRow, u32 inIndex);
	void EraseRows(u32 inRow, u32 inCount);
	// The delta is signed and 64-bit so the same routine can shift entries down as well as up.
	void ShiftRowsFrom(u32 inEntry, s64 inDelta);
	void FreeNodes(u32 inFirst, u32 inLast);
	void Toggle(u32 inIndex, STreeViewItem *inNode, u8 inState);
	void SetRowSelect(u32 inRow, bool inSelect, bool inReport);
	bool HitsTriangle(const SMouseMsgData &inMsg, u32 &outIndex) const;
};

// The typed face adds no state; it only converts between T * and the void pointers the base
// stores.
template <class T>
class CTreeView : public CVoidTreeView {
public:
	CTreeView(CViewHandler *inHandler, const SRect &inBounds, u32 inCollapseIconID, u32 inDiscloseIconID)
		: CVoidTreeView(inHandler, inBounds, inCollapseIconID, inDiscloseIconID)
	{
	}

	// These are called from the final Report hooks below and are empty by default.
	virtual void VisibilityChanged(u32, T *, bool) {}
	virtual void SelectionChanged(u32, T *, bool) {}
	virtual void DisclosureChanged(u32, T *, u8) {}
	using CVoidTreeView::ItemDraw;
	// Called from DrawTreeItem with the node's level, typed item, record and content rectangle;
	// empty by default.
	virtual void ItemDraw(u32, u32, T *, STreeViewItem *, TImage, const SRect &, const SRect &, u32) {}

	// T * converts to void * implicitly, so adding needs no cast; the casts on the way out rely on
	// every stored item having been added as a T.
	u32 AddTreeItem(u32 inParent, T *inItem, bool inHasDisclosure)
	{
		return CVoidTreeView::AddTreeItem(inParent, inItem, inHasDisclosure);
	}
	T *RemoveTreeItem(u32 inIndex) { return static_cast<T *>(CVoidTreeView::RemoveTreeItem(inIndex)); }
	T *GetTreeItem(u32 inIndex) const { return static_cast<T *>(CVoidTreeView::GetTreeItem(inIndex)); }
	T *GetParentTreeItem(u32 inIndex, u32 *outParent) const
	{
		return static_cast<T *>(CVoidTreeView::GetParentTreeItem(inIndex, outParent));
	}
	bool GetNextTreeItem(T *&ioItem, u32 &ioIndex, bool inSiblingsOnly) const
	{
		// A T *& cannot bind to the base's void *&, so the item goes through a local and is cast
		// back.
		void *item = ioItem;
		bool found = CVoidTreeView::GetNextTreeItem(item, ioIndex, inSiblingsOnly);
		ioItem = static_cast<T *>(item);
		return found;
	}
	bool GetNextVisibleTreeItem(T *&ioItem, u32 &ioIndex) const
	{
		void *item = ioItem;
		bool found = CVoidTreeView::GetNextVisibleTreeItem(item, ioIndex);
		ioItem = static_cast<T *>(item);
		return found;
	}

protected:
	// final keeps subclasses on the typed virtuals above.
	void ReportVisibility(u32 inIndex, void *inItem, bool inVisible) final
	{
		VisibilityChanged(inIndex, static_cast<T *>(inItem), inVisible);
	}
	void ReportSelection(u32 inIndex, void *inItem, bool inSelected) final
	{
		SelectionChanged(inIndex, static_cast<T *>(inItem), inSelected);
	}
	void ReportDisclosure(u32 inIndex, void *inItem, u8 inState) final
	{
		DisclosureChanged(inIndex, static_cast<T *>(inItem), inState);
	}
	void DrawTreeItem(u32 inIndex, u32 inLevel, void *inItem, STreeViewItem *inNode, TImage inImage,
		const SRect &inContent, const SRect &inUpdate, u32 inOptions) final
	{
		ItemDraw(inIndex, inLevel, static_cast<T *>(inItem), inNode, inImage, inContent, inUpdate, inOptions);
	}
};
