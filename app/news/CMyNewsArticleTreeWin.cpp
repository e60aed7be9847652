/*
 * A window listing one category's articles as threads, with New Article, Refresh and Delete
 * buttons, plus a helper that loads a reply's article listing into any article tree view.
 * GetContent serves the listing from the app's cache when it is there, and otherwise starts a
 * fetch task when connected. SetContent shows the listing, updates the buttons and caches the
 * fields when asked. The window stays in the app's article tree window list from construction to
 * destruction.
 */
#include "CMyNewsArticleTreeWin.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CMyNewsCategoryListWin.h"
#include "CMyNewsTasks.h"
#include "CScrollerView.h"
#include "Corvane.h"
#include "CorvaneNews.h"
#include "SNewsCatItm.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UWindow.h"
#include <vector>

namespace {

enum : s32 { kWidth = 500, kHeight = 200, kMinWidth = 420, kMinHeight = 150 };

}

// The listing goes in whole or up to a record that ran past its data, which then raises; the status is set
// either way.
bool ShowArticleListing(CMyNewsArticleTreeView *inView, TFieldData inFields)
{
	// With no fields or an empty field, the size is 0 and the view is only cleared and marked
	// Empty.
	u32 size = inFields ? UFieldData::GetFieldSize(inFields, kField_NewsArtList) : 0;
	bool has = false;
	inView->DeleteAll();
	try {
		if (size) {
			std::vector<u8> data(size);
			UFieldData::GetField(inFields, kField_NewsArtList, data.data(), size);
			has = inView->SetItemsFromData(data.data(), size);
		}
	} catch (...) {
		// On a raise, the status reflects whatever articles went in before the bad record, then
		// the error goes on to the caller.
		inView->SetStatus(inView->GetTreeCount() ? kStatus_None : kStatus_Empty);
		throw;
	}
	inView->SetStatus(has || inView->GetTreeCount() ? kStatus_None : kStatus_Empty);
	return has;
}

CMyNewsArticleTreeWin::CMyNewsArticleTreeWin(CNZReadList *inReadList, TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CMyItemsTreeWin<SMyNewsArticle>(SRect(0, 0, kWidth, kHeight), inPath, inPathSize, inPathSum), mViews(),
	  mScroller(nullptr)
{
	gApp->mArticleTreeWinList.AddItem(this);
	SetFrame((const u8 *)"\x08" "Articles", kMinWidth, kMinHeight, kIcon_NewsCategory);
	mViews.newArt = _MakeShellIconButton(mVC, SRect(3, 3, 27, 27), kIcon_NewArticle, kCmd_NewArticle,
		"\x0B" "New Article");
	mViews.refresh = _MakeShellIconButton(mVC, SRect(30, 3, 54, 27), 205, kCmd_Refresh, "\x07" "Refresh");
	mViews.trash = _MakeShellIconButton(mVC, SRect(kWidth - 27, 3, kWidth - 3, 27), 212, kCmd_Delete, "\x06" "Delete");
	mViews.trash->mSizing = sizing_LeftSticky | sizing_RightSticky;
	SRect content;
	mScroller = MakeItemsScroller(content);
	CMyNewsArticleTreeView *view = new CMyNewsArticleTreeView(mScroller, content, inReadList);
	view->mID = kCmd_ArticleListView;
	view->SetVisible(true);
	mTreeView = view;
	SetAccess();
}

CMyNewsArticleTreeWin::~CMyNewsArticleTreeWin()
{
	// Checks gApp, since the window may be destroyed after the app object is gone.
	if (gApp) gApp->mArticleTreeWinList.RemoveItem(this);
}

void CMyNewsArticleTreeWin::GetContent()
{
	if (TFieldData cached = gApp->SearchCacheArticleList(mPathData, mPathSize)) {
		SetContent(mPathData, mPathSize, cached, false);
		return;
	}
	// Nothing is fetched when offline, without a transport or without a path.
	if (!gApp->mIsConnected || !gApp->mTpt || !mPathSize) return;
	new CMyGetNewsArtListTask(mPathData, mPathSize);
}

void CMyNewsArticleTreeWin::SetAccess()
{
	// New Article is disabled while Delete is hidden; both need a path and the matching privilege.
	bool hasPath = mPathData && mPathSize;
	mViews.newArt->SetEnable(hasPath && gApp->HasBundlePriv(kPriv_PostArticles));
	mViews.trash->SetVisible(hasPath && gApp->HasBundlePriv(kPriv_DeleteArticles));
}

void CMyNewsArticleTreeWin::SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache)
{
	ShowArticleListing(Articles(), inFields);
	SetAccess();
	// Only fresh replies are cached; SetContent on a cache hit passes false so the same fields are
	// not cached twice.
	if (inCache && inFields) gApp->AddCacheArticleList(inPath, inPathSize, inFields);
}
