/*
 * Shows one bundle's entries in a CMyNewsCategoryListView placed inside a scroller. GetContent
 * clears the list, shows the loading status and asks for the listing of the window's own path; the
 * reply arrives in SetContent, which replaces the list, sets the status, updates the buttons and
 * may cache the fields. Every entry lies in the window's bundle, so both bundle-path queries
 * return a copy of the window's path. Refresh goes to the server through a task rather than the
 * cache.
 */
#include "CMyNewsCategoryListWin.h"
#include "CMyPathData.h"
#include "CContainerView.h"
#include "CMyNewsTasks.h"
#include "CScrollerView.h"
#include "Corvane.h"
#include "CorvaneNews.h"
#include "UMemory.h"
#include "UWindow.h"

CMyNewsCategoryListWin::CMyNewsCategoryListWin(TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CMyItemsListWin(SRect(0, 0, kNewsWinSize, kNewsWinSize), inPath, inPathSize, inPathSum), CMyNewsCategoryWin(this),
	  mScroller(nullptr)
{
	SetFrame((const u8 *)"\x04" "News", kNewsWinMinWidth, kNewsWinMinHeight, kIcon_NewsCategory);
	BuildButtons(SRect(0, 0, kNewsWinSize, kNewsWinSize), mVC);
	SRect content;
	mScroller = MakeItemsScroller(content);
	CMyNewsCategoryListView *list = new CMyNewsCategoryListView(mScroller, content, this);
	list->mID = kCmd_NewsListView;
	list->SetVisible(true);
	// mListView must be set before SetParentEnabled and SetAccess, which reach the view through
	// NewsList().
	mListView = list;
	SetParentEnabled();
	SetAccess();
}

CMyNewsCategoryListWin::~CMyNewsCategoryListWin()
{
	// The view checks mNewsWin before calling back, so clearing it stops selection callbacks into
	// this window.
	NewsList()->mNewsWin = nullptr;
	NewsList()->SetDragAndDropHandler(nullptr);
}

void CMyNewsCategoryListWin::GetContent()
{
	NewsList()->DeleteAll();
	SetStatus(kStatus_Loading);
	SetParentEnabled();
	SetAccess();
	GetNewsContent(mPathData, mPathSize);
}

void CMyNewsCategoryListWin::SetAccess()
{
	SNewsCatItm *item = NewsList()->GetSelectedItem();
	// With no selection, a null name and type 0 go to SetNewsAccess; the bundle is always the
	// window's own path.
	SetNewsAccess(item ? item->name : nullptr, mPathData, mPathSize, item ? item->type : 0);
}

void CMyNewsCategoryListWin::SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache)
{
	NewsList()->DeleteAll();
	bool added = NewsList()->AddListFromFields(inFields);
	// Empty only when the reply added no entry.
	SetStatus(added ? kStatus_None : kStatus_Empty);
	SetAccess();
	SetParentEnabled();
	// The fields are cached only when asked to and when there are any.
	if (inCache && inFields) gApp->AddCacheBundleList(inPath, inPathSize, inFields);
}

u8 CMyNewsCategoryListWin::GetSelectedItemName(u8 *outName, SGUID *outGUID)
{
	SNewsCatItm *item = NewsList()->GetSelectedItem();
	// The GUID is cleared first, so a selected bundle or an empty selection yields a zero GUID;
	// only a category copies its own.
	if (outGUID) UMemory::Clear(outGUID, sizeof(SGUID));
	if (!item) {
		outName[0] = 0;
		return 0;
	}
	// Copies the length byte plus the name's bytes, so outName needs name[0] + 1 bytes.
	UMemory::Copy(outName, item->name, item->name[0] + 1u);
	if (outGUID && item->type == kNewsType_Category) *outGUID = item->guid;
	return item->type;
}

TPtr CMyNewsCategoryListWin::GetSelectedParentBundlePath(u32 &outSize)
{
	outSize = mPathData ? mPathSize : 0;
	// The caller owns the copy; outSize is 0 when the window has no path.
	return CMyPathData::CopyPath(mPathData, mPathSize);
}

TPtr CMyNewsCategoryListWin::GetSelectedBundlePath(u32 &outSize)
{
	// A list entry's bundle is the window's bundle, the same path as the parent's.
	return GetSelectedParentBundlePath(outSize);
}

u32 CMyNewsCategoryListWin::SelectNames(const u8 *inName)
{
	return NewsList()->SelectNames(inName);
}

void CMyNewsCategoryListWin::DeleteAllItems()
{
	NewsList()->DeleteAll();
}

// From the server, never the cache: the reply replaces the cached listing.
void CMyNewsCategoryListWin::Refresh(u16)
{
	// The list is emptied at once so the loading status is not shown over stale entries.
	NewsList()->DeleteAll();
	SetStatus(kStatus_Loading);
	new CMyGetNewsCatListTask(mPathData, mPathSize);
}

void CMyNewsCategoryListWin::ItemSelectionChanged()
{
	SetAccess();
}
