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

bool SetNewsTreeContent(CMyNewsCategoryTreeView *inTree, const void *inPath, u32 inPathSize, TFieldData inFields)
{
	u32 index;
	if (!inTree->GetBundleIndex(inPath, inPathSize, index)) return false;
	inTree->DeletePath(inPath, inPathSize);
	inTree->AddListFromFields(inPath, inPathSize, inFields);
	inTree->SetStatus(inTree->GetTreeCount() ? kStatus_None : kStatus_Empty);
	return true;
}

void SetNewsTreeAccess(CMyNewsCategoryWin *inWin, CMyNewsCategoryTreeView *inTree)
{
	u8 name[256];
	u8 type = inTree->GetSelectedItemName(name, nullptr);
	u32 size = 0;
	StPtr bundle(inTree->GetSelectedParentBundlePath(size));
	inWin->SetNewsAccess(name, bundle, size, type);
}

CMyNewsCategoryTreeWin::CMyNewsCategoryTreeWin(TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CMyItemsTreeWin<SNewsCatItm>(SRect(0, 0, kNewsWinSize, kNewsWinSize), inPath, inPathSize, inPathSum),
	  CMyNewsCategoryWin(this), mScroller(nullptr)
{
	SetFrame((const u8 *)"\x04" "News", kNewsWinMinWidth, kNewsWinMinHeight, kIcon_NewsCategory);
	BuildButtons(SRect(0, 0, kNewsWinSize, kNewsWinSize), mVC);
	SRect content;
	mScroller = MakeItemsScroller(content);
	CMyNewsCategoryTreeView *tree = new CMyNewsCategoryTreeView(mScroller, content, this, this, true);
	tree->mID = kCmd_NewsTreeView;
	tree->SetVisible(true);
	mTreeView = tree;
	SetParentEnabled();
	SetAccess();
}

CMyNewsCategoryTreeWin::~CMyNewsCategoryTreeWin()
{
	NewsTree()->mNewsWin = nullptr;
	NewsTree()->SetDragAndDropHandler(nullptr);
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
	SetNewsTreeAccess(this, NewsTree());
}

void CMyNewsCategoryTreeWin::SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache)
{
	if (SetNewsTreeContent(NewsTree(), inPath, inPathSize, inFields)) {
		SetAccess();
		SetParentEnabled();
	}
	if (inCache && inFields) gApp->AddCacheBundleList(inPath, inPathSize, inFields);
}

u8 CMyNewsCategoryTreeWin::GetSelectedItemName(u8 *outName, SGUID *outGUID)
{
	return NewsTree()->GetSelectedItemName(outName, outGUID);
}

TPtr CMyNewsCategoryTreeWin::GetSelectedParentBundlePath(u32 &outSize)
{
	return NewsTree()->GetSelectedParentBundlePath(outSize);
}

TPtr CMyNewsCategoryTreeWin::GetSelectedBundlePath(u32 &outSize)
{
	return NewsTree()->GetSelectedBundlePath(outSize);
}

u32 CMyNewsCategoryTreeWin::SelectNames(const u8 *inName)
{
	return NewsTree()->SelectNames(inName);
}

void CMyNewsCategoryTreeWin::DeleteAllItems()
{
	NewsTree()->DeleteAll();
}

void CMyNewsCategoryTreeWin::Refresh(u16 inMods)
{
	if (inMods & (kMod_Control | kMod_Alt | kMod_Shift)) NewsTree()->DeselectAllTreeItems();
	u32 size = 0;
	bool isCategory;
	StPtr path(NewsTree()->RefreshSelectedBundlePath(size, isCategory));
	if (!NewsTree()->GetTreeCount()) SetStatus(kStatus_Loading);
	new CMyGetNewsCatListTask(path, size);
}

void CMyNewsCategoryTreeWin::ItemSelectionChanged()
{
	SetAccess();
}
