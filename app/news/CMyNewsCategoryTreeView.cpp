/*
 * Shows a news bundle's entries as a tree whose root index 0 stands for the window's bundle.
 * Listings come in through AddListFromFields, which finds the parent node for a path through
 * CMyFolderTree, using NodeName and mFolder's path as the root. AddNewsCatItemsFromFields then
 * hands each item to AddToTree under that parent. Expanding a bundle that has no children yet asks
 * the window for its listing, unless mRefreshBundleIndex marks the expansion as one made by
 * RefreshSelectedBundlePath. Selection changes are forwarded to mNewsWin, and the path queries
 * return blocks the caller frees.
 */
#include "CMyNewsCategoryTreeView.h"
#include "CMyNewsCategoryListView.h"
#include "CMyNewsCategoryWin.h"
#include "CMyFolderTree.h"
#include "Corvane.h"
#include "UDateTime.h"
#include "UError.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UUserInterface.h"
#include <vector>

namespace {

enum : u32 { kSysColor_HiliteText = 9 };
enum : s32 { kTreeIconLeft = 2 };

struct SAddContext {
	CMyNewsCategoryTreeView *view;
	u32 parent;
};

void AddToTree(SNewsCatItm *inItem, void *inContext)
{
	SAddContext *c = static_cast<SAddContext *>(inContext);
	// A failed insert throws, unwinding out of AddNewsCatItemsFromFields into the handler in
	// AddListFromFields.
	if (!c->view->AddTreeItem(c->parent, inItem, IsNewsBundle(inItem->type))) __Fail(errorType_General, 2);
}

s32 CompareTreeItems(SNewsCatItm *inA, SNewsCatItm *inB, void *)
{
	return CompareNewsNames(inA, inB);
}

// A path's levels name bundles of type 2 only.
const u8 *NodeName(void *inNode, bool &outIsBundle)
{
	// A null node yields a null name and counts as no bundle.
	const SNewsCatItm *item = inNode ? static_cast<const SNewsCatItm *>(static_cast<STreeViewItem *>(inNode)->pTreeItem)
									 : nullptr;
	outIsBundle = item && item->type == kNewsType_Bundle;
	return item ? item->name : nullptr;
}

}	// namespace

CMyNewsCategoryTreeView::CMyNewsCategoryTreeView(CViewHandler *inHandler, const SRect &inBounds,
	CMyNewsCategoryWin *inWin, const CMyPathData *inFolder, bool inTreeExpl)
	: CMyTreeStatusView<SNewsCatItm>(inHandler, inBounds, FreeNewsCatItem), mNewsWin(inWin), mFolder(inFolder),
	  mTreeExpl(inTreeExpl), mKeyDownTime(0), mRefreshBundleIndex(0)
{
	SetBehaviour(kNewsItemBehaviour);
	SetCanFocus(true);
	mSizing = sizing_RightSticky | sizing_FullHeight;
	SetDragAndDropHandler(inWin);
}

bool CMyNewsCategoryTreeView::KeyDown(const SKeyMsgData &inMsg)
{
	// Only when not the tree window, stamps the time of each key from kKey_Up to kKey_Right; the
	// key is still handled by the base class.
	if (!mTreeExpl && inMsg.keyCode >= kKey_Up && inMsg.keyCode <= kKey_Right)
		mKeyDownTime = UDateTime::GetMilliseconds();
	return CMyTreeStatusView<SNewsCatItm>::KeyDown(inMsg);
}

void CMyNewsCategoryTreeView::SelectionChanged(u32, SNewsCatItm *, bool)
{
	if (mNewsWin) mNewsWin->ItemSelectionChanged();
}

void CMyNewsCategoryTreeView::DisclosureChanged(u32 inIndex, SNewsCatItm *, u8 inState)
{
	// The marker is read and cleared first, so it covers just the one disclosure change.
	bool refreshing = inIndex == mRefreshBundleIndex;
	mRefreshBundleIndex = 0;
	// Fetches only on expanding a bundle that has no children yet, outside a refresh, while the
	// window is alive; a bundle already loaded just opens.
	if (inState != disclosure_Expanded || refreshing || GetChildTreeCount(inIndex) || !mNewsWin) return;
	// GetBundlePath may change the index it is given, so a copy is passed; StPtr frees the path
	// after the request.
	u32 index = inIndex, size = 0;
	StPtr path(GetBundlePath(index, size));
	mNewsWin->GetNewsContent(path, size);
}

void CMyNewsCategoryTreeView::ItemDraw(u32, u32, SNewsCatItm *inItem, STreeViewItem *inNode, TImage inImage,
	const SRect &inContent, const SRect &, u32)
{
	if (!inItem) return;
	UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, 0);
	// The text uses the system highlight colour only for a selected row while the view is focused
	// and enabled.
	bool lit = inNode->bIsSelected && mState == viewState_Focused && IsEnabled();
	SColor text = color_Black;
	if (lit) UUserInterface::GetSysColor(kSysColor_HiliteText, text);
	DrawNewsCatItem(inItem, inImage, inContent, inContent.left + kTreeIconLeft, lit, text);
}

bool CMyNewsCategoryTreeView::AddListFromFields(const void *inPath, u32 inPathSize, TFieldData inFields)
{
	u32 parent;
	// A path the tree doesn't hold adds nothing and returns false.
	if (!GetBundleIndex(inPath, inPathSize, parent)) return false;
	SAddContext context = {this, parent};
	u32 added;
	// The filling state ends on both the normal path and the exception path, and the exception is
	// rethrown.
	mFilling = true;
	try {
		added = AddNewsCatItemsFromFields(inFields, gApp ? gApp->mNZHist : nullptr, AddToTree, &context);
	} catch (...) {
		EndFilling();
		throw;
	}
	EndFilling();
	if (!added) return false;
	// Only the parent's children are sorted by name, and only when something was added.
	Sort(parent, [](void *a, void *b, void *) { return CompareTreeItems((SNewsCatItm *)a, (SNewsCatItm *)b, nullptr); },
		nullptr);
	return true;
}

void CMyNewsCategoryTreeView::DeleteAll()
{
	// Index 0 is the root, so this removes every item; the stored refresh index no longer points
	// at a node.
	RemoveChildItems(0);
	mRefreshBundleIndex = 0;
}

bool CMyNewsCategoryTreeView::GetBundleIndex(const void *inPath, u32 inPathSize, u32 &outIndex) const
{
	return CMyFolderTree::GetFolderIndex(mTreeView, NodeName, mFolder->mPathData, mFolder->mPathSize, inPath,
		inPathSize, outIndex);
}

TPtr CMyNewsCategoryTreeView::GetBundlePath(u32 &ioIndex, u32 &outSize) const
{
	return CMyFolderTree::GetFolderPath(mTreeView, NodeName, mFolder->mPathData, mFolder->mPathSize, ioIndex, outSize);
}

void CMyNewsCategoryTreeView::DeletePath(const void *inPath, u32 inPathSize)
{
	u32 index;
	if (GetBundleIndex(inPath, inPathSize, index)) RemoveChildItems(index);
}

u8 CMyNewsCategoryTreeView::GetSelectedItemName(u8 *outName, SGUID *outGUID) const
{
	SNewsCatItm *item = GetSelectedItem();
	if (outGUID) UMemory::Clear(outGUID, sizeof(SGUID));
	if (!item) {
		// Null outName and outGUID are both allowed; the GUID is cleared first, so only a selected
		// category yields a nonzero one.
		if (outName) outName[0] = 0;
		return 0;
	}
	if (outName) UMemory::Copy(outName, item->name, item->name[0] + 1u);
	if (outGUID && item->type == kNewsType_Category) *outGUID = item->guid;
	return item->type;
}

TPtr CMyNewsCategoryTreeView::GetSelectedCategoryPath(u32 &outSize, SGUID *outGUID) const
{
	outSize = 0;
	u32 index;
	SNewsCatItm *item = GetSelectedItem(&index);
	// Null for no selection, for a selected bundle, or for a category with an empty name.
	if (!item || item->type != kNewsType_Category || !item->name[0]) return nullptr;
	u32 bundleSize = 0;
	StPtr bundle(GetBundlePath(index, bundleSize));
	if (outGUID) *outGUID = item->guid;
	// The category's path is the path GetBundlePath gives for its index, with the name appended as
	// a child; outGUID is set only here.
	return CMyPathData::MakeChildPath(bundle, bundleSize, item->name, &outSize);
}

TPtr CMyNewsCategoryTreeView::GetSelectedParentBundlePath(u32 &outSize) const
{
	u32 index = GetFirstSelectedTreeItem();
	// With no selection the index stays 0, giving the root's path.
	if (index) index = GetParentTreeIndex(index);
	return GetBundlePath(index, outSize);
}

TPtr CMyNewsCategoryTreeView::GetSelectedBundlePath(u32 &outSize) const
{
	u32 index = GetFirstSelectedTreeItem();
	return GetBundlePath(index, outSize);
}

TPtr CMyNewsCategoryTreeView::RefreshSelectedBundlePath(u32 &outSize, bool &outIsCategory)
{
	// Returns a block the caller owns, for the caller to fetch.
	outIsCategory = false;
	// Outside the tree window a selected category is returned as is, with outIsCategory true, and
	// the tree is left untouched.
	if (!mTreeExpl) {
		if (TPtr category = GetSelectedCategoryPath(outSize, nullptr)) {
			outIsCategory = true;
			return category;
		}
	}
	u32 index = GetFirstSelectedTreeItem();
	TPtr path = GetBundlePath(index, outSize);
	// The bundle's children, or with index 0 the whole tree, are removed so the reply can replace
	// them.
	RemoveChildItems(index);
	if (!index) return path;
	SelectAndShow(index);
	// The marker tells DisclosureChanged not to fetch itself, since the caller fetches the
	// returned path; it is cleared afterwards in case no change was reported.
	if (GetDisclosure(index) != disclosure_Expanded) {
		mRefreshBundleIndex = index;
		SetDisclosure(index, disclosure_Expanded);
		mRefreshBundleIndex = 0;
	}
	return path;
}

u32 CMyNewsCategoryTreeView::SelectNames(const u8 *inName)
{
	u8 wanted[256];
	LowerNewsName(inName, wanted);
	// Walks the visible rows in display order and converts each row to its tree index; it returns
	// the tree index of the first match, not the row.
	for (u32 row = 1; row <= GetItemCount(); row++) {
		u32 index = ConvertListToTree(row);
		if (!NewsNameIs(GetTreeItem(index), wanted)) continue;
		SelectAndShow(index);
		return index;
	}
	return 0;
}
