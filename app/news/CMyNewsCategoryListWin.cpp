#include "CMyNewsCategoryListWin.h"
#include "CMyPathData.h"
#include "CContainerView.h"
#include "CMyNewsTasks.h"
#include "CScrollerView.h"
#include "Corvane.h"
#include "CorvaneNews.h"
#include "UMemory.h"
#include "UWindow.h"

enum : u16 { kScrollerOptions = 0x36 };

CScrollerView *MakeNewsScroller(CContainerView *inRoot, const SRect &inBounds)
{
	CScrollerView *s = new CScrollerView(inRoot, inBounds, kScrollerOptions, 0);
	s->mSizing = sizing_RightSticky | sizing_BottomSticky;
	s->SetCanFocus(true);
	s->SetVisible(true);
	inRoot->SetFocusView(s);
	return s;
}

CMyNewsCategoryListWin::CMyNewsCategoryListWin(TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CMyItemsListWin(SRect(0, 0, kNewsWinSize, kNewsWinSize), inPath, inPathSize, inPathSum), CMyNewsCategoryWin(this),
	  mScroller(nullptr)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x04" "News");
	UWindow::SetLimits(mWindow, kNewsWinMinWidth, kNewsWinMinHeight, 32767, 32767);
	_SetWinIcon(mWindow, kIcon_NewsCategory);
	BuildButtons(SRect(0, 0, kNewsWinSize, kNewsWinSize), mVC);
	mScroller = MakeNewsScroller(mVC, SRect(-1, 30, kNewsWinSize + 1, kNewsWinSize + 1));
	SRect content(0, 0, (s32)mScroller->GetVisibleContentWidth(), (s32)mScroller->GetVisibleContentHeight());
	CMyNewsCategoryListView *list = new CMyNewsCategoryListView(mScroller, content, this);
	list->mID = kCmd_NewsListView;
	list->SetVisible(true);
	mListView = list;
	SetParentEnabled();
	SetAccess();
}

CMyNewsCategoryListWin::~CMyNewsCategoryListWin()
{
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
	SetNewsAccess(item ? item->name : nullptr, mPathData, mPathSize, item ? item->type : 0);
}

void CMyNewsCategoryListWin::SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache)
{
	NewsList()->DeleteAll();
	bool added = NewsList()->AddListFromFields(inFields);
	SetStatus(added ? kStatus_None : kStatus_Empty);
	SetAccess();
	SetParentEnabled();
	if (inCache && inFields) gApp->AddCacheBundleList(inPath, inPathSize, inFields);
}

u8 CMyNewsCategoryListWin::GetSelectedItemName(u8 *outName, SGUID *outGUID)
{
	SNewsCatItm *item = NewsList()->GetSelectedItem();
	if (outGUID) UMemory::Clear(outGUID, sizeof(SGUID));
	if (!item) {
		outName[0] = 0;
		return 0;
	}
	UMemory::Copy(outName, item->name, item->name[0] + 1u);
	if (outGUID && item->type == kNewsType_Category) *outGUID = item->guid;
	return item->type;
}

TPtr CMyNewsCategoryListWin::GetSelectedParentBundlePath(u32 &outSize)
{
	outSize = mPathData ? mPathSize : 0;
	return CMyPathData::CopyPath(mPathData, mPathSize);
}

TPtr CMyNewsCategoryListWin::GetSelectedBundlePath(u32 &outSize)
{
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
	NewsList()->DeleteAll();
	SetStatus(kStatus_Loading);
	new CMyGetNewsCatListTask(mPathData, mPathSize);
}

void CMyNewsCategoryListWin::ItemSelectionChanged()
{
	SetAccess();
}
