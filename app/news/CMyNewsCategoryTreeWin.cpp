/*
 * Holds the tree window and the base it shares with the explorer window. CMyNewsBundleTreeWin
 * passes selection and path queries to the tree, applies a listing only when the tree holds that
 * bundle, and updates the cache in any case. CMyNewsCategoryTreeWin builds the scroller and a tree
 * rooted at its own path, loads the root in GetContent and reloads the selected bundle, or
 * everything, in Refresh through a list task.
 */
#include "CMyNewsCategoryTreeWin.h"
#include "CContainerView.h"
#include "CMyNewsCategoryListWin.h"
#include "CMyNewsTasks.h"
#include "CScrollerView.h"
#include "Corvane.h"
#include "CorvaneNews.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UWindow.h"

CMyNewsBundleTreeWin::CMyNewsBundleTreeWin(const SRect &inBounds, TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CMyItemsTreeWin<SNewsCatItm>(inBounds, inPath, inPathSize, inPathSum), CMyNewsCategoryWin(this)
{
}

// A subclass's constructor may fail before it made the tree.
CMyNewsBundleTreeWin::~CMyNewsBundleTreeWin()
{
	if (CMyNewsCategoryTreeView *tree = NewsTree()) {
		tree->mNewsWin = nullptr;
		tree->SetDragAndDropHandler(nullptr);
	}
}

void CMyNewsBundleTreeWin::SetTreeAccess()
{
	// The selected item's name and type, with the path of the bundle that holds it; StPtr frees
	// the path.
	u8 name[256];
	u8 type = NewsTree()->GetSelectedItemName(name, nullptr);
	u32 size = 0;
	StPtr bundle(NewsTree()->GetSelectedParentBundlePath(size));
	SetNewsAccess(name, bundle, size, type);
}

void CMyNewsBundleTreeWin::SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache)
{
	CMyNewsCategoryTreeView *tree = NewsTree();
	u32 index;
	// A listing for a bundle that isn't in the tree changes nothing here.
	if (tree->GetBundleIndex(inPath, inPathSize, index)) {
		// Old children are removed before the new ones are added, so the reply replaces them.
		tree->DeletePath(inPath, inPathSize);
		tree->AddListFromFields(inPath, inPathSize, inFields);
		// Empty only when the whole tree has no items, not just this bundle.
		tree->SetStatus(tree->GetTreeCount() ? kStatus_None : kStatus_Empty);
		SetAccess();
		SetParentEnabled();
	}
	// Caching does not depend on whether the tree held the bundle.
	if (inCache && inFields) gApp->AddCacheBundleList(inPath, inPathSize, inFields);
}

u8 CMyNewsBundleTreeWin::GetSelectedItemName(u8 *outName, SGUID *outGUID)
{
	return NewsTree()->GetSelectedItemName(outName, outGUID);
}

TPtr CMyNewsBundleTreeWin::GetSelectedParentBundlePath(u32 &outSize)
{
	return NewsTree()->GetSelectedParentBundlePath(outSize);
}

TPtr CMyNewsBundleTreeWin::GetSelectedBundlePath(u32 &outSize)
{
	return NewsTree()->GetSelectedBundlePath(outSize);
}

u32 CMyNewsBundleTreeWin::SelectNames(const u8 *inName)
{
	return NewsTree()->SelectNames(inName);
}

void CMyNewsBundleTreeWin::DeleteAllItems()
{
	NewsTree()->DeleteAll();
}

CMyNewsCategoryTreeWin::CMyNewsCategoryTreeWin(TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CMyNewsBundleTreeWin(SRect(0, 0, kNewsWinSize, kNewsWinSize), inPath, inPathSize, inPathSum), mScroller(nullptr)
{
	SetFrame((const u8 *)"\x04" "News", kNewsWinMinWidth, kNewsWinMinHeight, kIcon_NewsCategory);
	BuildButtons(SRect(0, 0, kNewsWinSize, kNewsWinSize), mVC);
	SRect content;
	mScroller = MakeItemsScroller(content);
	// The window is passed twice: as the one to notify and as the CMyPathData whose path is the
	// tree's root. true marks this as the tree window, so KeyDown records no times and Refresh
	// reloads bundles even when a category is selected.
	CMyNewsCategoryTreeView *tree = new CMyNewsCategoryTreeView(mScroller, content, this, this, true);
	tree->mID = kCmd_NewsTreeView;
	tree->SetVisible(true);
	// mTreeView must be set before SetParentEnabled and SetAccess, which reach the tree through
	// NewsTree().
	mTreeView = tree;
	SetParentEnabled();
	SetAccess();
}

void CMyNewsCategoryTreeWin::GetContent()
{
	NewsTree()->DeleteAll();
	SetStatus(kStatus_Loading);
	SetParentEnabled();
	SetAccess();
	GetNewsContent(mPathData, mPathSize);
}

void CMyNewsCategoryTreeWin::SetAccess()
{
	SetTreeAccess();
}

void CMyNewsCategoryTreeWin::Refresh(u16 inMods)
{
	// With Control, Alt or Shift held, the selection is cleared first, so
	// RefreshSelectedBundlePath empties the whole tree and the root's listing is requested.
	if (inMods & (kMod_Control | kMod_Alt | kMod_Shift)) NewsTree()->DeselectAllTreeItems();
	u32 size = 0;
	bool isCategory;
	StPtr path(NewsTree()->RefreshSelectedBundlePath(size, isCategory));
	// The loading status appears only when the refresh emptied the whole tree.
	if (!NewsTree()->GetTreeCount()) SetStatus(kStatus_Loading);
	new CMyGetNewsCatListTask(path, size);
}

void CMyNewsCategoryTreeWin::ItemSelectionChanged()
{
	SetAccess();
}
