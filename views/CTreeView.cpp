/*
 * Shows the nodes of a pointer tree (mTreeView) as rows of a selectable list. Tree indexes are
 * 1-based, with each subtree spanning a run of indexes up to its subtree end. Each node is an
 * STreeViewItem, allocated and freed here, that holds the caller's item and its visibility,
 * disclosure and selection flags. mListIndex holds the tree index of each visible node in
 * ascending order, and row n is entry n-1. Each tree change first updates the tree and this index,
 * then reports the rows to the list base, which drives selection, hit testing and drawing through
 * the row overrides. DrawTreeItem and the TreeItemMouse hooks are left to subclasses.
 */
#include "CTreeView.h"
#include "UError.h"
#include "UGraphics.h"
#include "UIcon.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UUserInterface.h"
#include <algorithm>

namespace {

// Row geometry: a row's content starts past the disclosure column plus one level width per level
// below the top. For example, level 3 starts at left + 24 + 2 * 10 = 44.
const u16 kCellHeight = 19;
const u16 kLevelWidth = 10;
const s32 kDisclosureWidth = 24;
const s32 kTriangleInset = 4;
const s32 kTriangleTop = 2;
const s32 kTriangleSize = 16;
const u16 kTriangleAlign = 0x60;	// centred both ways
const u16 kDarkenMode = 0x4000;
const u32 kRowFrameColor = 3;	// the system's button highlight

}

CVoidTreeView::CVoidTreeView(CViewHandler *inHandler, const SRect &inBounds, u32 inCollapseIconID,
	u32 inDiscloseIconID)
	: CSelectableItemsView(inHandler, inBounds), mListCount(0), mMaxCount(0), mListIndex(nullptr),
	  mCellHeight(kCellHeight), mLevelWidth(kLevelWidth), mCollapseIcon(nullptr), mDiscloseIcon(nullptr),
	  mCompareProc(nullptr), mCompareRef(nullptr)
{
	// The icons are the triangles for collapsed and expanded nodes, released in the destructor.
	mCollapseIcon = UIcon::Load((s32)inCollapseIconID);
	mDiscloseIcon = UIcon::Load((s32)inDiscloseIconID);
	mRefreshSelectedOnSetActive = 1;
}

CVoidTreeView::~CVoidTreeView()
{
	// Every node record is deleted before the row index and icons are released.
	FreeNodes(1, mTreeView.GetTreeCount());
	UMemory::Dispose((TPtr)mListIndex);
	UIcon::Release(mCollapseIcon);
	UIcon::Release(mDiscloseIcon);
}

// The row index: the tree indexes of the rows, ascending, so a node's row is found by a binary search.

u32 CVoidTreeView::LowerRow(u32 inIndex) const
{
	// Returns the 0-based entry of the first row whose tree index is at least inIndex. For
	// example, with rows [2, 5, 9], LowerRow(6) is 2.
	return (u32)(std::lower_bound(mListIndex, mListIndex + mListCount, inIndex) - mListIndex);
}

u32 CVoidTreeView::ConvertTreeToList(u32 inIndex) const
{
	if (inIndex == 0) return 0;
	u32 entry = LowerRow(inIndex);
	// Gives a 1-based row, or 0 when the node has no row: with rows [2, 5, 9], index 5 gives row 2
	// and index 6 gives 0.
	return (entry < mListCount && mListIndex[entry] == inIndex) ? entry + 1 : 0;
}

u32 CVoidTreeView::ConvertListToTree(u32 inRow) const
{
	return (inRow == 0 || inRow > mListCount) ? 0 : mListIndex[inRow - 1];
}

STreeViewItem *CVoidTreeView::GetListItem(u32 inRow, u32 *outIndex) const
{
	u32 index = ConvertListToTree(inRow);
	if (!index) return nullptr;
	if (outIndex) *outIndex = index;
	return mTreeView.GetItem(index);
}

// Room for the count by the store's capacity rule; the pointer and capacity change only once allocated.
void CVoidTreeView::FitListIndex(u32 inCount)
{
	// An empty index holds no block at all.
	if (inCount == 0) {
		UMemory::Dispose((TPtr)mListIndex);
		mListIndex = nullptr;
		mMaxCount = 0;
		return;
	}
	// The block is reused only while the count stays below capacity and the store's rule keeps it.
	// Otherwise it is resized to the store's grown size.
	if (mListIndex && inCount < mMaxCount && CVoidPtrTree::KeepsSlots(inCount, mMaxCount)) return;
	u64 slots = CVoidPtrTree::GrownSlots(inCount);
	// Slot counts whose byte size would pass 32 bits fail as a memory error before any allocation.
	if (slots > UINT32_MAX / sizeof(u32)) __Fail(errorType_Memory, 101);
	mListIndex = (u32 *)UMemory::Reallocate((TPtr)mListIndex, (size_t)slots * sizeof(u32));
	mMaxCount = (u32)slots;
}

void CVoidTreeView::InsertRow(u32 inRow, u32 inIndex)
{
	// Room is made first, so a failed allocation leaves the rows unchanged.
	FitListIndex(mListCount + 1);
	// Rows past the end append; row 0 wraps to the largest value and also appends.
	u32 entry = std::min(inRow - 1, mListCount);
	UMemory::Copy(mListIndex + entry + 1, mListIndex + entry, (mListCount - entry) * (u32)sizeof(u32));
	mListIndex[entry] = inIndex;
	mListCount++;
}

// A refused shrink keeps the larger index: a removal never fails.
void CVoidTreeView::EraseRows(u32 inRow, u32 inCount)
{
	if (inCount == 0) return;
	// inRow is 1-based, and the erased rows must lie within the current count.
	u32 entry = inRow - 1;
	UMemory::Copy(mListIndex + entry, mListIndex + entry + inCount, (mListCount - entry - inCount) * (u32)sizeof(u32));
	mListCount -= inCount;
	try {
		FitListIndex(mListCount);
	} catch (const SError &) {
	}
}

// Nodes were added or removed before these rows: their tree indexes move with them.
void CVoidTreeView::ShiftRowsFrom(u32 inEntry, s64 inDelta)
{
	// Removing nodes 4 to 6 shifts with delta -3, so a later row for node 9 becomes 6.
	for (u32 i = inEntry; i < mListCount; i++) mListIndex[i] = (u32)(mListIndex[i] + inDelta);
}

void CVoidTreeView::ComposeListIndex()
{
	// Sorting moves nodes but keeps which ones are visible, so the count stays valid. The walk in
	// index order keeps the entries ascending.
	FitListIndex(mListCount);
	u32 written = 0;
	for (u32 i = 1; i <= mTreeView.GetTreeCount() && written < mListCount; i++)
		if (mTreeView.GetItem(i)->bIsVisible) mListIndex[written++] = i;
	mListCount = written;
}

void CVoidTreeView::FreeNodes(u32 inFirst, u32 inLast)
{
	// Only the node records are deleted; the tree still holds their pointers until the caller
	// removes them.
	for (u32 i = inFirst; i <= inLast; i++) delete mTreeView.GetItem(i);
}

// Building and changing the tree.

u32 CVoidTreeView::AddTreeItem(u32 inParent, void *inItem, bool inHasDisclosure)
{
	// A parent with no node makes a top-level node, which is visible at once.
	if (inParent > mTreeView.GetTreeCount() || !inItem) return 0;	// a null item would read as no node
	STreeViewItem *parent = mTreeView.GetItem(inParent);
	bool visible = !parent || (parent->bIsVisible && parent->nDisclosure == disclosure_Expanded);
	STreeViewItem *node = new STreeViewItem();
	node->bIsVisible = visible;
	node->nDisclosure = inHasDisclosure ? disclosure_Collapsed : disclosure_None;
	node->pTreeItem = inItem;
	u32 index;
	try {
		// Index room is reserved before the tree changes, so a failed allocation leaves both
		// unchanged.
		if (visible) FitListIndex(mListCount + 1);
		index = mTreeView.AddItem(inParent, node);
	} catch (...) {
		delete node;
		throw;
	}
	if (!index) {
		delete node;
		return 0;
	}
	// Later nodes' indexes move up by one before the new row goes in. With rows [2, 5, 9] and new
	// index 5, the entry is 1 and the rows become [2, 6, 10], then [2, 5, 6, 10]: the new node is
	// row 2.
	u32 entry = LowerRow(index);
	ShiftRowsFrom(entry, 1);
	if (visible) {
		InsertRow(entry + 1, index);
		ItemsInserted(entry + 1, 1);
	}
	return index;
}

void *CVoidTreeView::RemoveTreeItem(u32 inIndex)
{
	STreeViewItem *node = mTreeView.GetItem(inIndex);
	if (!node) return nullptr;
	// The caller's item is read before its node is deleted and handed back to the caller.
	void *item = node->pTreeItem;
	u32 end = mTreeView.GetSubtreeEnd(inIndex);
	// The subtree's rows run from entry first to the first entry past the subtree end. With rows
	// [2, 4, 5, 9] and node 4 ending at 6, first is 1 and rows is 2, leaving [2, 9] and then [2,
	// 6].
	u32 first = LowerRow(inIndex), rows = LowerRow(end + 1) - first;
	FreeNodes(inIndex, end);
	mTreeView.RemoveItem(inIndex);
	EraseRows(first + 1, rows);
	ShiftRowsFrom(first, -(s64)(end - inIndex + 1));
	if (rows) ItemsRemoved(first + 1, rows);
	return item;
}

bool CVoidTreeView::RemoveChildTree(u32 inIndex)
{
	if (!mTreeView.GetItem(inIndex) || mTreeView.GetChildTreeCount(inIndex) == 0) return false;
	u32 end = mTreeView.GetSubtreeEnd(inIndex);
	// The node keeps its row; only its descendants, from inIndex + 1, lose theirs, and later
	// indexes drop by the subtree size less one.
	u32 first = LowerRow(inIndex + 1), rows = LowerRow(end + 1) - first;
	FreeNodes(inIndex + 1, end);
	mTreeView.RemoveChildTree(inIndex);
	EraseRows(first + 1, rows);
	ShiftRowsFrom(first, -(s64)(end - inIndex));
	if (rows) ItemsRemoved(first + 1, rows);
	return true;
}

void CVoidTreeView::ClearTree()
{
	if (mTreeView.GetTreeCount() == 0) return;
	FreeNodes(1, mTreeView.GetTreeCount());
	u32 rows = mListCount;
	// The count is zeroed before the report, so the list base sees no rows when told of the
	// removal.
	mListCount = 0;
	FitListIndex(0);
	mTreeView.Clear();
	ItemsRemoved(1, rows);
}

s32 CVoidTreeView::CompareItemsProc(void *inA, void *inB, void *inView)
{
	CVoidTreeView *view = static_cast<CVoidTreeView *>(inView);
	STreeViewItem *a = static_cast<STreeViewItem *>(inA), *b = static_cast<STreeViewItem *>(inB);
	// Without a comparison or with a null node, items compare equal.
	if (!view->mCompareProc || !a || !b) return 0;
	return view->mCompareProc(a->pTreeItem, b->pTreeItem, view->mCompareRef);
}

void CVoidTreeView::Sort(u32 inParent, TCompareTreeProc inCompare, void *inRef)
{
	// The caller's comparison is held only for the sort and cleared on return or exception.
	mCompareProc = inCompare;
	mCompareRef = inRef;
	try {
		mTreeView.CVoidPtrTree::Sort(inParent, CompareItemsProc, this);
	} catch (...) {
		mCompareProc = nullptr;
		mCompareRef = nullptr;
		throw;
	}
	mCompareProc = nullptr;
	mCompareRef = nullptr;
	// The sort gives nodes new indexes, so the row index is rebuilt and the whole view redrawn.
	ComposeListIndex();
	Refresh();
}

// Queries.

void *CVoidTreeView::GetTreeItem(u32 inIndex) const
{
	STreeViewItem *node = mTreeView.GetItem(inIndex);
	return node ? node->pTreeItem : nullptr;
}

void *CVoidTreeView::GetParentTreeItem(u32 inIndex, u32 *outParent) const
{
	STreeViewItem *node = mTreeView.GetParentItem(inIndex, outParent);
	return node ? node->pTreeItem : nullptr;
}

bool CVoidTreeView::GetNextTreeItem(void *&ioItem, u32 &ioIndex, bool inSiblingsOnly) const
{
	STreeViewItem *node = nullptr;
	if (!mTreeView.GetNext(node, ioIndex, inSiblingsOnly)) return false;
	ioItem = node->pTreeItem;
	return true;
}

bool CVoidTreeView::GetNextVisibleTreeItem(void *&ioItem, u32 &ioIndex) const
{
	if (ioIndex >= mTreeView.GetTreeCount()) return false;
	// Yields the first visible node with an index above ioIndex; 0 starts from the first row.
	u32 entry = LowerRow(ioIndex + 1);
	if (entry >= mListCount) return false;
	ioIndex = mListIndex[entry];
	ioItem = mTreeView.GetItem(ioIndex)->pTreeItem;
	return true;
}

// Disclosure. The row index changes with each row, before the row is reported, so a lookup from a
// notification sees the rows as they are.

void CVoidTreeView::Disclose(u32 inIndex, u32 &ioNextRow, STreeViewItem *)
{
	u32 end = mTreeView.GetSubtreeEnd(inIndex);
	// The walk steps into expanded children and jumps past the subtree of any other child, whose
	// descendants stay hidden. Rows go in at consecutive positions, because the visible
	// descendants follow the parent in index order.
	for (u32 i = inIndex + 1; i <= end && i <= mTreeView.GetTreeCount();) {
		STreeViewItem *child = mTreeView.GetItem(i);
		u32 next = child->nDisclosure == disclosure_Expanded ? i + 1 : mTreeView.GetSubtreeEnd(i) + 1;
		if (!child->bIsVisible) {
			u32 row = ioNextRow++;
			InsertRow(row, i);
			child->bIsVisible = true;
			ReportVisibility(i, child->pTreeItem, true);
			ItemsInserted(row, 1);
		}
		i = next;
	}
}

void CVoidTreeView::Collapse(u32 inIndex, u32 inRowAfter, STreeViewItem *)
{
	u32 end = mTreeView.GetSubtreeEnd(inIndex);
	for (u32 i = inIndex + 1; i <= end && i <= mTreeView.GetTreeCount();) {
		STreeViewItem *child = mTreeView.GetItem(i);
		u32 next = child->nDisclosure == disclosure_Expanded ? i + 1 : mTreeView.GetSubtreeEnd(i) + 1;
		// Each erase moves the following rows up, so the row after the parent usually holds the
		// next descendant and needs no search. Expanded children keep their state, so reopening
		// the parent restores them.
		u32 row = ConvertListToTree(inRowAfter) == i ? inRowAfter : ConvertTreeToList(i);
		if (child->bIsVisible && row) {
			bool wasSelected = child->bIsSelected;
			EraseRows(row, 1);
			child->bIsVisible = false;
			child->bIsSelected = false;
			ReportVisibility(i, child->pTreeItem, false);
			if (wasSelected) ReportSelection(i, child->pTreeItem, false);
			ItemsRemoved(row, 1);
		}
		i = next;
	}
}

void CVoidTreeView::Toggle(u32 inIndex, STreeViewItem *inNode, u8 inState)
{
	u8 old = inNode->nDisclosure;
	inNode->nDisclosure = inState;
	// The row right after the parent's own; Toggle is only reached for visible nodes, which have a
	// row.
	u32 row = ConvertTreeToList(inIndex) + 1;
	// Any change away from expanded hides the rows, and only a change to expanded shows them.
	if (old == disclosure_Expanded)
		Collapse(inIndex, row, inNode);
	else if (inState == disclosure_Expanded)
		Disclose(inIndex, row, inNode);
	ReportDisclosure(inIndex, inNode->pTreeItem, inState);
	RefreshTreeItem(inIndex);
}

u8 CVoidTreeView::GetDisclosure(u32 inIndex) const
{
	STreeViewItem *node = mTreeView.GetItem(inIndex);
	return node ? node->nDisclosure : (u8)disclosure_None;
}

bool CVoidTreeView::SetDisclosure(u32 inIndex, u8 inState)
{
	STreeViewItem *node = mTreeView.GetItem(inIndex);
	if (!node) return false;
	if (node->nDisclosure == inState) return true;
	// A hidden node only records the state; its rows appear when an ancestor's disclosure walk
	// reaches it.
	if (!node->bIsVisible) {
		node->nDisclosure = inState;
		return true;
	}
	Toggle(inIndex, node, inState);
	return true;
}

bool CVoidTreeView::MakeTreeItemVisible(u32 inIndex)
{
	STreeViewItem *node = mTreeView.GetItem(inIndex);
	if (!node) return false;
	// Ancestors are expanded from the nearest outward. Hidden ones only record the state until the
	// first visible ancestor discloses, and its walk then opens the whole chain.
	for (u32 ancestor = inIndex; !node->bIsVisible;) {
		ancestor = mTreeView.GetParentIndex(ancestor);
		if (!ancestor) return false;
		SetDisclosure(ancestor, disclosure_Expanded);
	}
	return true;
}

// Backwards, so inner nodes close before their ancestors.
void CVoidTreeView::CollapseAllTreeItems()
{
	for (u32 i = mTreeView.GetTreeCount(); i >= 1; i--) {
		i = std::min(i, mTreeView.GetTreeCount());
		if (i == 0) break;
		STreeViewItem *node = mTreeView.GetItem(i);
		// Only visible nodes are toggled, so hidden nodes keep an expanded state.
		if (node->bIsVisible && node->nDisclosure == disclosure_Expanded) Toggle(i, node, disclosure_Collapsed);
	}
}

// Forwards: the children shown come later in the same walk and open in turn.
void CVoidTreeView::DiscloseAllTreeItems()
{
	for (u32 i = 1; i <= mTreeView.GetTreeCount(); i++) {
		STreeViewItem *node = mTreeView.GetItem(i);
		if (node->bIsVisible && node->nDisclosure == disclosure_Collapsed) Toggle(i, node, disclosure_Expanded);
	}
}

// Selection and display by tree index. Only nodes with rows are ever selected, so the rows are walked.

bool CVoidTreeView::SelectTreeItem(u32 inIndex, bool inSelect)
{
	STreeViewItem *node = mTreeView.GetItem(inIndex);
	// Hidden nodes cannot be selected, since they have no row.
	if (!node || !node->bIsVisible) return false;
	if (node->bIsSelected == inSelect) return true;
	node->bIsSelected = inSelect;
	RefreshTreeItem(inIndex);
	ReportSelection(inIndex, node->pTreeItem, inSelect);
	return true;
}

void CVoidTreeView::DeselectAllTreeItems()
{
	// Deselection goes row by row with reporting, so each deselected node sends its own
	// notification.
	for (u32 row = 1; row <= mListCount; row++) SetRowSelect(row, false, true);
}

u32 CVoidTreeView::GetFirstSelectedTreeItem() const
{
	return ConvertListToTree(GetFirstSelectedItem());
}

u32 CVoidTreeView::GetLastSelectedTreeItem() const
{
	return ConvertListToTree(GetLastSelectedItem());
}

bool CVoidTreeView::RefreshTreeItem(u32 inIndex)
{
	u32 row = ConvertTreeToList(inIndex);
	if (!row) return false;
	RefreshItem(row);
	return true;
}

bool CVoidTreeView::MakeTreeItemVisibleInList(u32 inIndex, u16 inOptions)
{
	u32 row = ConvertTreeToList(inIndex);
	if (!row) return false;
	MakeItemVisible(row, inOptions);
	return true;
}

// Rows as the list machinery's items.

bool CVoidTreeView::IsValidItem(u32 inRow) const
{
	return inRow >= 1 && inRow <= mListCount;
}

bool CVoidTreeView::GetNextItem(u32 &ioRow) const
{
	// At the largest value the step would wrap to row 0, so it stops instead.
	if (ioRow == UINT32_MAX) return false;	// no wrap to row 0
	ioRow++;
	return ioRow <= mListCount;
}

bool CVoidTreeView::GetPrevItem(u32 &ioRow) const
{
	// Stepping back from 0 starts at the last row.
	if (ioRow == 0) {
		ioRow = mListCount;
		return mListCount != 0;
	}
	ioRow--;
	return ioRow >= 1 && ioRow <= mListCount;
}

void CVoidTreeView::GetItemRect(u32 inRow, SRect &outRect) const
{
	// Row 1 starts at the top; for example, row 3 with height 19 starts at top + 38. The 64-bit
	// product keeps row 0 a row above the top.
	s32 top = (s32)(mBounds.top + ((s64)inRow - 1) * mCellHeight);
	outRect = SRect(mBounds.left, top, mBounds.right, top + mCellHeight);
}

// Above the view is row 1; below the last row is none.
u32 CVoidTreeView::PointToItem(SPoint inPoint) const
{
	s32 d = inPoint.y - mBounds.top;
	// For example, y = top + 40 gives 40 / 19 + 1, row 3.
	u32 row = d < 1 ? 1 : (u32)d / mCellHeight + 1;
	return row > mListCount ? 0 : row;
}

void CVoidTreeView::GetFullSize(u32 &outWidth, u32 &outHeight) const
{
	outWidth = GetFullWidth();
	outHeight = GetFullHeight();
}

u32 CVoidTreeView::GetFullHeight() const
{
	return mListCount * mCellHeight;
}

u32 CVoidTreeView::GetFullWidth() const
{
	// Deep nesting does not widen the view; content rectangles are clamped instead.
	return (u32)mBounds.GetWidth();
}

void CVoidTreeView::SetRowSelect(u32 inRow, bool inSelect, bool inReport)
{
	u32 index;
	STreeViewItem *node = GetListItem(inRow, &index);
	if (!node || node->bIsSelected == inSelect) return;
	node->bIsSelected = inSelect;
	RefreshItem(inRow);
	if (inReport) ReportSelection(index, node->pTreeItem, inSelect);
}

void CVoidTreeView::SetItemSelect(u32 inRow, bool inSelect)
{
	SetRowSelect(inRow, inSelect, true);
}

bool CVoidTreeView::IsItemSelected(u32 inRow) const
{
	STreeViewItem *node = GetListItem(inRow, nullptr);
	return node && node->bIsSelected;
}

u32 CVoidTreeView::GetFirstSelectedItem() const
{
	for (u32 row = 1; row <= mListCount; row++)
		if (mTreeView.GetItem(mListIndex[row - 1])->bIsSelected) return row;
	return 0;
}

u32 CVoidTreeView::GetLastSelectedItem() const
{
	for (u32 row = mListCount; row >= 1; row--)
		if (mTreeView.GetItem(mListIndex[row - 1])->bIsSelected) return row;
	return 0;
}

// The list machinery deselects other rows through here: no notification, one redraw.
void CVoidTreeView::SetItemRangeSelect(u32 inFirst, u32 inLast, bool inSelect)
{
	// The range may come in either order and is clipped to the existing rows.
	if (inFirst > inLast) std::swap(inFirst, inLast);
	if (mListCount == 0) return;
	inFirst = std::max(inFirst, 1u);
	inLast = std::min(inLast, mListCount);
	SRect changed(0, 0, 0, 0);
	for (u32 row = inFirst; row <= inLast; row++) {
		STreeViewItem *node = GetListItem(row, nullptr);
		if (node->bIsSelected == inSelect) continue;
		node->bIsSelected = inSelect;
		SRect r;
		GetItemRect(row, r);
		changed |= r;
	}
	if (!changed.IsEmpty()) Refresh(changed);
}

void CVoidTreeView::GetSelectedItemsRect(SRect &outRect) const
{
	GetSelectedRowsRect(outRect);
}

// Tree-level geometry: the content rectangle right of the disclosure column.

bool CVoidTreeView::GetTreeItemRect(u32 inIndex, SRect &outRect) const
{
	u32 row = ConvertTreeToList(inIndex);
	if (!row) {
		outRect = SRect(0, 0, 0, 0);
		return false;
	}
	GetItemRect(row, outRect);
	outRect.left += kDisclosureWidth + (s32)(mTreeView.GetItemLevel(inIndex) - 1) * mLevelWidth;
	// Content past a narrow row keeps zero width rather than going negative.
	outRect.right = std::max(outRect.right, outRect.left);
	return true;
}

bool CVoidTreeView::GetSelectedTreeItemsRect(SRect &outRect) const
{
	u32 first = GetFirstSelectedTreeItem();
	return first && GetTreeItemRect(first, outRect);
}

u32 CVoidTreeView::PointToTreeItem(SPoint inPoint) const
{
	return ConvertListToTree(PointToItem(inPoint));
}

void CVoidTreeView::ItemsInserted(u32 inRow, u32 inCount)
{
	SRect r;
	GetItemRect(inRow, r);
	// The refresh runs to the view's bottom, because every later row has moved.
	r.bottom = mBounds.bottom;
	Refresh(r);
	CItemsView::ItemsInserted(inRow, inCount);
}

void CVoidTreeView::ItemsRemoved(u32 inRow, u32 inCount)
{
	SRect r;
	GetItemRect(inRow, r);
	r.bottom = mBounds.bottom;
	Refresh(r);
	CItemsView::ItemsRemoved(inRow, inCount);
}

// Drawing.

void CVoidTreeView::Draw(TImage inImage, const SRect &inUpdate, u32)
{
	u32 n = mListCount;
	s32 top = mBounds.top;
	if (n == 0) return;
	// Only rows meeting the update rectangle are drawn. With top 0, height 19 and an update from
	// 40 to 80, rows 3 to 5 are drawn.
	u32 first = top < inUpdate.top ? (u32)(inUpdate.top - top) / mCellHeight + 1 : 1;
	if (first > n) return;
	s32 bottom = std::min(mBounds.bottom, inUpdate.bottom) - top;
	if (bottom < 0) return;
	u32 last = std::min((u32)bottom / mCellHeight + 1, n);
	for (u32 row = first; row <= last; row++) {
		SRect r;
		GetItemRect(row, r);
		ItemDraw(row, inImage, r, inUpdate, 0);
	}
}

void CVoidTreeView::ItemDraw(u32 inRow, TImage inImage, const SRect &inRowRect, const SRect &inUpdate, u32 inOptions)
{
	u32 index;
	STreeViewItem *node = GetListItem(inRow, &index);
	if (!node) return;
	s32 indent = (s32)(mTreeView.GetItemLevel(index) - 1) * mLevelWidth;
	// The highlight is filled only while focused and enabled; otherwise selected rows are
	// outlined.
	bool active = mState == viewState_Focused && IsEnabled();
	UGraphics::SetPenSize(inImage, 1);
	if (node->bIsSelected) {
		SColor highlight;
		UUserInterface::GetHighlightColor(&highlight, nullptr);
		UGraphics::SetInkColor(inImage, highlight);
		SRect band(inRowRect.left + 1, inRowRect.top + 1, inRowRect.right - 1, inRowRect.bottom);
		if (active)
			UGraphics::FillRect(inImage, band);
		else
			UGraphics::FrameRect(inImage, band);
	}
	SColor frame;
	UUserInterface::GetSysColor(kRowFrameColor, frame);
	UGraphics::SetInkColor(inImage, frame);
	// The frame is one pixel taller than the row, so neighbouring rows share their border line.
	UGraphics::FrameRect(inImage, SRect(inRowRect.left, inRowRect.top, inRowRect.right, inRowRect.bottom + 1));
	TIcon icon = node->nDisclosure == disclosure_Collapsed	 ? mCollapseIcon
				 : node->nDisclosure == disclosure_Expanded ? mDiscloseIcon
															: nullptr;
	if (icon) {
		s32 left = inRowRect.left + kTriangleInset + indent, top = inRowRect.top + kTriangleTop;
		SRect square(left, top, left + kTriangleSize, top + kTriangleSize);
		// A selected row in a filled highlight draws its triangle darkened.
		UIcon::Draw(icon, inImage, square, kTriangleAlign, active && node->bIsSelected ? kDarkenMode : 0);
	}
	SRect content(inRowRect.left + kDisclosureWidth + indent, inRowRect.top, inRowRect.right, inRowRect.bottom);
	content.right = std::max(content.right, content.left);
	DrawTreeItem(index, mTreeView.GetItemLevel(index), node->pTreeItem, node, inImage, content, inUpdate, inOptions);
}

// Input.

bool CVoidTreeView::HitsTriangle(const SMouseMsgData &inMsg, u32 &outIndex) const
{
	STreeViewItem *node = GetListItem(PointToItem(inMsg.loc), &outIndex);
	if (!node || node->nDisclosure == disclosure_None) return false;
	s32 off = (s32)(mTreeView.GetItemLevel(outIndex) - 1) * mLevelWidth;
	s32 distance = inMsg.loc.x - mBounds.left;
	// The hit zone is the whole disclosure column at the node's indent, wider than the icon. For
	// level 2 it spans 10 to 34 pixels from the left.
	return distance >= off && distance <= off + kDisclosureWidth;
}

// A press on a triangle only opens or closes; the button is still recorded, so no tracking follows it.
void CVoidTreeView::MouseDown(const SMouseMsgData &inMsg)
{
	u32 index;
	if (!HitsTriangle(inMsg, index)) {
		CItemsView::MouseDown(inMsg);
		return;
	}
	CView::MouseDown(inMsg);
	STreeViewItem *node = mTreeView.GetItem(index);
	// HitsTriangle only succeeds for nodes with a disclosure, so the node is collapsed or expanded
	// here.
	Toggle(index, node, node->nDisclosure == disclosure_Collapsed ? disclosure_Expanded : disclosure_Collapsed);
}

bool CVoidTreeView::KeyDown(const SKeyMsgData &inMsg)
{
	if (inMsg.keyCode == kKey_Left || inMsg.keyCode == kKey_Right) {
		bool left = inMsg.keyCode == kKey_Left;
		u32 index = GetFirstSelectedTreeItem();
		STreeViewItem *node = mTreeView.GetItem(index);
		// Left closes and Right opens the first selected node; any other case falls through to the
		// list's key handling.
		if (node && node->nDisclosure == (left ? disclosure_Expanded : disclosure_Collapsed)) {
			Toggle(index, node, left ? disclosure_Collapsed : disclosure_Expanded);
			return true;
		}
	}
	if (inMsg.mods & kMod_Shift) {
		if (inMsg.keyCode == kKey_Up) {
			CollapseAllTreeItems();
			return true;
		}
		if (inMsg.keyCode == kKey_Down) {
			DiscloseAllTreeItems();
			return true;
		}
	}
	return CSelectableItemsView::KeyDown(inMsg);
}

void CVoidTreeView::DragEnter(const SDragMsgData &inMsg)
{
	// Drags go straight to CView, past the list base classes' handling.
	CView::DragEnter(inMsg);
}

void CVoidTreeView::DragLeave(const SDragMsgData &inMsg)
{
	CView::DragLeave(inMsg);
}

// Each list event may start a drag whose loop deletes the view: the tree hook runs only if it survived.

void CVoidTreeView::ItemMouseDown(u32 inRow, const SMouseMsgData &inMsg)
{
	StItemsViewAlive alive(this);
	CSelectableItemsView::ItemMouseDown(inRow, inMsg);
	if (alive.IsAlive()) TreeItemMouseDown(ConvertListToTree(inRow), inMsg);
}

void CVoidTreeView::ItemMouseUp(u32 inRow, const SMouseMsgData &inMsg)
{
	StItemsViewAlive alive(this);
	CSelectableItemsView::ItemMouseUp(inRow, inMsg);
	if (alive.IsAlive()) TreeItemMouseUp(ConvertListToTree(inRow), inMsg);
}

void CVoidTreeView::ItemMouseEnter(u32 inRow, const SMouseMsgData &inMsg)
{
	StItemsViewAlive alive(this);
	CSelectableItemsView::ItemMouseEnter(inRow, inMsg);
	if (alive.IsAlive()) TreeItemMouseEnter(ConvertListToTree(inRow), inMsg);
}

void CVoidTreeView::ItemMouseMove(u32 inRow, const SMouseMsgData &inMsg)
{
	StItemsViewAlive alive(this);
	CSelectableItemsView::ItemMouseMove(inRow, inMsg);
	if (alive.IsAlive()) TreeItemMouseMove(ConvertListToTree(inRow), inMsg);
}

void CVoidTreeView::ItemMouseLeave(u32 inRow, const SMouseMsgData &inMsg)
{
	StItemsViewAlive alive(this);
	CSelectableItemsView::ItemMouseLeave(inRow, inMsg);
	if (alive.IsAlive()) TreeItemMouseLeave(ConvertListToTree(inRow), inMsg);
}

// Empty defaults for subclasses; each gets the tree index, or 0 when the row has no node.
void CVoidTreeView::TreeItemMouseDown(u32, const SMouseMsgData &) {}
void CVoidTreeView::TreeItemMouseUp(u32, const SMouseMsgData &) {}
void CVoidTreeView::TreeItemMouseEnter(u32, const SMouseMsgData &) {}
void CVoidTreeView::TreeItemMouseMove(u32, const SMouseMsgData &) {}
void CVoidTreeView::TreeItemMouseLeave(u32, const SMouseMsgData &) {}
