/*
 * Shows a file window's folder as a tree whose index 0 is the window's folder, each folder's
 * children added from a server listing the first time it is expanded. DisclosureChanged asks the
 * window for the listing, and AddListFromFields puts the reply under the folder its path names,
 * then sorts by name. During a drag the target folder's name is lit; Drop records that folder's
 * path and hands the items to DropFileItems, and GetDropFolderPath gives the path away once. Row
 * indices shift when rows go, so RemoveChildren clears the stored drop marks.
 */
#include "CMyFileTreeView.h"
#include "CMyFileListView.h"
#include "CMyFileWin.h"
#include "CMyFolderTree.h"
#include "UDateTime.h"
#include "UDragAndDrop.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UText.h"
#include "UUserInterface.h"

namespace {

// Lets CMyFolderTree walk nodes as file items; a null node gives null.
const SMyFileItem *NodeFileItem(void *inNode)
{
	return inNode ? static_cast<const SMyFileItem *>(static_cast<STreeViewItem *>(inNode)->pTreeItem) : nullptr;
}

// The sort passes items, not nodes; the context is unused.
s32 CompareTreeItems(void *inA, void *inB, void *)
{
	return CompareNames(static_cast<SMyFileItem *>(inA), static_cast<SMyFileItem *>(inB));
}

struct SAddContext {
	CMyFileTreeView *view;
	u32 parent;
};

// A failed add throws, and AddListFromFields ends the filling before passing the error on.
void AddToTree(SMyFileItem *inItem, void *inContext)
{
	SAddContext *c = static_cast<SAddContext *>(inContext);
	if (!c->view->AddTreeItem(c->parent, inItem, IsFolderTyped(inItem))) __Fail(errorType_General, 2);
}

// Length-prefixed names compared with only ASCII A–Z folded: "\x03Doc" matches "\x03doc", but
// never "\x04Docs", since the length bytes differ.
bool LoweredEqual(const u8 *inA, const u8 *inB)
{
	if (inA[0] != inB[0]) return false;
	for (u32 i = 1; i <= inA[0]; i++) {
		u8 a = inA[i] >= 'A' && inA[i] <= 'Z' ? (u8)(inA[i] + 32) : inA[i];
		u8 b = inB[i] >= 'A' && inB[i] <= 'Z' ? (u8)(inB[i] + 32) : inB[i];
		if (a != b) return false;
	}
	return true;
}

}

CMyFileTreeView::CMyFileTreeView(CViewHandler *inHandler, const SRect &inBounds, CMyFileWin *inWin,
	const CMyPathData *inFolder, bool inTreeExpl)
	: CMyTreeStatusView<SMyFileItem>(inHandler, inBounds, FreeFileItem), mFileWin(inWin), mFolder(inFolder),
	  mTreeExpl(inTreeExpl), mKeyDownTime(0), mRefreshFolderIndex(0), mDropFolderIndex(0), mSavedFolderIndex(0),
	  mDropPath(nullptr), mDropPathSize(0), mHasDropPath(false)
{
	SetBehaviour(kFileItemBehaviour);
	SetCanFocus(true);
	mSizing = sizing_RightSticky | sizing_FullHeight;
	// The window decides the drag action for each drag over this view.
	SetDragAndDropHandler(inWin);
}

CMyFileTreeView::~CMyFileTreeView()
{
	ClearUploadList();
	UMemory::Dispose(mDropPath);
}

void CMyFileTreeView::RemoveChildren(u32 inIndex)
{
	// Stored drop marks would point at other rows once rows are removed, so both are reset
	// whenever RemoveChildItems reports a removal.
	if (RemoveChildItems(inIndex)) mDropFolderIndex = mSavedFolderIndex = 0;
}

s32 CMyFileTreeView::ContentLeft(u32 inIndex) const
{
	// Level 1 starts at the inset, each deeper level one mLevelWidth further: with a width of 16,
	// a level-3 row starts 32 past the inset.
	return mBounds.left + kTreeContentInset + (s32)(GetTreeItemLevel(inIndex) - 1) * mLevelWidth;
}

void CMyFileTreeView::ItemDraw(u32 inIndex, u32, SMyFileItem *inItem, STreeViewItem *inNode, TImage inImage,
	const SRect &inContent, const SRect &, u32)
{
	if (!inItem) return;
	UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, 0);
	bool active = mState == viewState_Focused && IsEnabled();
	// Index 0 is the root, which has no row to light.
	bool drop = inIndex && inIndex == mDropFolderIndex;
	if (drop) {
		SColor hilite;
		UUserInterface::GetHighlightColor(&hilite, nullptr);
		UGraphics::SetInkColor(inImage, hilite);
		// Only the name is lit, nameSize from the name indent, cut at the content's right edge;
		// nothing is filled once clipped to no width.
		s32 left = inContent.left + kTreeNameIndent;
		s32 right = left + (s32)inItem->nameSize;
		if (right > inContent.right) right = inContent.right;
		if (right > left) UGraphics::FillRect(inImage, SRect(left, inContent.top + 1, right, inContent.bottom));
	}
	bool rowLit = inNode->bIsSelected && active;
	DrawFileItem(inItem, inImage, inContent, inContent.left, kTreeIconIndent, kTreeNameIndent, rowLit || drop, rowLit);
}

void CMyFileTreeView::SelectionChanged(u32, SMyFileItem *, bool)
{
	if (mFileWin) mFileWin->ItemSelectionChanged(this);
}

void CMyFileTreeView::DisclosureChanged(u32 inIndex, SMyFileItem *, u8 inState)
{
	// RefreshSelectedFolderPath expands a folder itself and asks for the listing on its own, so
	// that expansion must not fetch; the mark lasts one disclosure change.
	bool refreshing = inIndex == mRefreshFolderIndex;
	mRefreshFolderIndex = 0;
	// Collapsing, or reopening a folder that already has rows, fetches nothing.
	if (inState != disclosure_Expanded || refreshing || GetChildTreeCount(inIndex) || !mFileWin) return;
	u32 index = inIndex, size = 0;
	StPtr path(GetFolderPath(index, size));
	mFileWin->GetFileContent(path, size);
}

bool CMyFileTreeView::KeyDown(const SKeyMsgData &inMsg)
{
	if (inMsg.keyCode >= kKey_Up && inMsg.keyCode <= kKey_Right) mKeyDownTime = UDateTime::GetMilliseconds();
	return CMyTreeStatusView<SMyFileItem>::KeyDown(inMsg);
}

// Between the row's icon and the end of its name; a file's row gives its folder.
u32 CMyFileTreeView::DropFolderAt(SPoint inPoint) const
{
	u32 index = PointToTreeItem(inPoint);
	const SMyFileItem *item = GetTreeItem(index);
	// A miss gives 0, the window's folder.
	if (!item || !IsOnIconOrName(item, inPoint.x, ContentLeft(index), kTreeIconIndent, kTreeNameIndent)) return 0;
	return IsFolderTyped(item) ? index : GetParentTreeIndex(index);
}

void CMyFileTreeView::SetDropFolderIndex(const SDragMsgData &inMsg)
{
	u32 index = 0;
	if (CDragAndDropHandler *handler = GetDragAndDropHandler()) {
		// The handler sets the action first, so a drag it refuses never lights a row.
		handler->HandleSetDragAction(this, inMsg);
		if (inMsg.drag && UDragAndDrop::GetDragAction(inMsg.drag) != dragAction_None) index = DropFolderAt(inMsg.loc);
	}
	// Only a change redraws: the old row to unlight, the new to light.
	if (index == mDropFolderIndex) return;
	u32 old = mDropFolderIndex;
	mDropFolderIndex = index;
	if (old) RefreshTreeItem(old);
	if (index) RefreshTreeItem(index);
}

void CMyFileTreeView::DragEnter(const SDragMsgData &inMsg)
{
	CMyTreeStatusView<SMyFileItem>::DragEnter(inMsg);
	SetDropFolderIndex(inMsg);
}

void CMyFileTreeView::DragMove(const SDragMsgData &inMsg)
{
	CMyTreeStatusView<SMyFileItem>::DragMove(inMsg);
	SetDropFolderIndex(inMsg);
}

void CMyFileTreeView::DragLeave(const SDragMsgData &inMsg)
{
	CMyTreeStatusView<SMyFileItem>::DragLeave(inMsg);
	if (!mDropFolderIndex) return;
	u32 old = mDropFolderIndex;
	// The last mark is kept for GetDropFolderPath when no drop path was taken.
	mSavedFolderIndex = old;
	mDropFolderIndex = 0;
	RefreshTreeItem(old);
}

bool CMyFileTreeView::Drop(const SDragMsgData &inMsg)
{
	u32 index = DropFolderAt(inMsg.loc);
	u32 size = 0;
	TPtr path = GetFolderPath(index, size);
	UMemory::Dispose(mDropPath);
	mDropPath = path;
	mDropPathSize = size;
	mHasDropPath = true;
	return DropFileItems(this, mUploadList, inMsg);
}

bool CMyFileTreeView::AddListFromFields(const void *inPath, u32 inPathSize, TFieldData inFields)
{
	u32 parent;
	// A listing for a folder outside this tree is ignored.
	if (!GetFolderIndex(inPath, inPathSize, parent)) return false;
	SAddContext context = {this, parent};
	u32 added;
	mFilling = true;
	try {
		added = AddFileItemsFromFields(inFields, !mTreeExpl, AddToTree, &context);
	} catch (...) {
		EndFilling();
		throw;
	}
	mFilling = false;	// drawn by the sort, sized only when rows came
	if (!added) return false;
	ResizeToSizing();
	Sort(parent, CompareTreeItems, nullptr);
	return true;
}

void CMyFileTreeView::DeleteAll()
{
	RemoveChildren(0);
	mRefreshFolderIndex = 0;
}

bool CMyFileTreeView::GetFolderIndex(const void *inPath, u32 inPathSize, u32 &outIndex) const
{
	return CMyFolderTree::GetFolderIndex(mTreeView, NodeFileItem, mFolder->mPathData, mFolder->mPathSize, inPath,
		inPathSize, outIndex);
}

TPtr CMyFileTreeView::GetFolderPath(u32 &ioIndex, u32 &outSize) const
{
	return CMyFolderTree::GetFolderPath(mTreeView, NodeFileItem, mFolder->mPathData, mFolder->mPathSize, ioIndex,
		outSize);
}

void CMyFileTreeView::DeletePath(const void *inPath, u32 inPathSize)
{
	u32 index;
	if (!GetFolderIndex(inPath, inPathSize, index)) return;
	RemoveChildren(index);
}

TPtr CMyFileTreeView::GetSelectedFolderPath(u32 &outSize) const
{
	u32 index = GetFirstSelectedTreeItem();
	return GetFolderPath(index, outSize);
}

TPtr CMyFileTreeView::GetSelectedParentFolderPath(u32 &outSize) const
{
	u32 index = GetFirstSelectedTreeItem();
	if (index) index = GetParentTreeIndex(index);
	return GetFolderPath(index, outSize);
}

TPtr CMyFileTreeView::GetDropFolderPath(u32 &outSize)
{
	// A taken drop path goes to the caller once, and all drop state clears.
	if (mHasDropPath) {
		TPtr path = mDropPath;
		outSize = mDropPathSize;
		mDropPath = nullptr;
		mDropPathSize = 0;
		mHasDropPath = false;
		mSavedFolderIndex = 0;
		return path;
	}
	// Otherwise the kept mark, 0 meaning the window's folder, is used once.
	u32 index = mSavedFolderIndex;
	mSavedFolderIndex = 0;
	return GetFolderPath(index, outSize);
}

TPtr CMyFileTreeView::RefreshSelectedFolderPath(u32 &outSize)
{
	u32 index = GetFirstSelectedTreeItem();
	// GetFolderPath can move the index to a file's folder, so the rows cleared and reopened below
	// are that folder's.
	TPtr path = GetFolderPath(index, outSize);
	if (!index) return path;
	RemoveChildren(index);
	SelectAndShow(index);
	// With the refresh mark set, DisclosureChanged fetches nothing; the caller asks with the
	// returned path.
	if (GetDisclosure(index) != disclosure_Expanded) {
		mRefreshFolderIndex = index;
		SetDisclosure(index, disclosure_Expanded);
		mRefreshFolderIndex = 0;
	}
	return path;
}

u32 CMyFileTreeView::SelectChildNames(const u8 *inName)
{
	u32 index = GetFirstSelectedTreeItem();
	SMyFileItem *item = GetTreeItem(index);
	if (!item || !IsFolderTyped(item)) return 0;
	// FindChild sees only rows already present; an expansion that must fetch finds nothing now.
	if (GetDisclosure(index) != disclosure_Expanded) SetDisclosure(index, disclosure_Expanded);
	u32 child = CMyFolderTree::FindChild(mTreeView, NodeFileItem, index, inName, false);
	if (!child) return 0;
	SelectAndShow(child);
	return child;
}

u32 CMyFileTreeView::SelectNames(const u8 *inName)
{
	// Display rows, converted to tree indices, so children of collapsed folders are skipped and
	// the first shown match wins.
	for (u32 row = 1; row <= GetItemCount(); row++) {
		u32 index = ConvertListToTree(row);
		SMyFileItem *item = GetTreeItem(index);
		if (!item || !LoweredEqual(item->name, inName)) continue;
		SelectAndShow(index);
		return index;
	}
	return 0;
}

u32 CMyFileTreeView::SearchNames(const u8 *inText)
{
	if (!inText || !inText[0]) return 0;
	for (u32 row = 1; row <= GetItemCount(); row++) {
		u32 index = ConvertListToTree(row);
		SMyFileItem *item = GetTreeItem(index);
		if (item && UText::SearchInsensitive(inText + 1, inText[0], item->name + 1, item->name[0])) return index;
	}
	return 0;
}

TFileSysRef CMyFileTreeView::GetItemToUpload()
{
	// Items come out in the order they were added; the caller owns the ref.
	return mUploadList.GetItemCount() ? mUploadList.RemoveItem(1u) : nullptr;
}

void CMyFileTreeView::ClearUploadList()
{
	while (u32 count = mUploadList.GetItemCount()) UFileSys::Dispose(mUploadList.RemoveItem(count));
}
