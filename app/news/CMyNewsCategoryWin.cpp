/*
 * Gives the news bundle windows a shared base. The constructor and destructor keep the owning
 * items window in the application's mCategoryWinList. BuildButtons fills mViews with the toolbar
 * buttons, and it must run before SetNewsAccess or SetParentEnabled, since both use those pointers
 * and mViews starts out null. GetNewsContent shows a cached listing at once, or else starts a
 * listing task.
 */
#include "CMyNewsCategoryWin.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CMyItemsWin.h"
#include "CMyNewsTasks.h"
#include "Corvane.h"
#include "CorvaneNews.h"
#include "SNewsCatItm.h"

// Buttons are 24-unit squares placed 27 apart, inset 3 from the bounds; the fourth button starts
// at left + 3 + 3 * 27 = left + 84.
enum : s32 { kButtonSize = 24, kButtonStep = 27, kButtonInset = 3 };

// Null when the window is not a bundle window, as dynamic_cast gives for a failed pointer cast.
CMyNewsCategoryWin *NewsWinOf(CWindow *inWindow)
{
	return dynamic_cast<CMyNewsCategoryWin *>(inWindow);
}

CMyNewsCategoryWin::CMyNewsCategoryWin(CMyItemsWin *inWin) : mItemsWin(inWin), mViews()
{
	gApp->mCategoryWinList.AddItem(inWin);
}

CMyNewsCategoryWin::~CMyNewsCategoryWin()
{
	// Removes the same mItemsWin the constructor added; skipped when gApp is already null.
	if (gApp) gApp->mCategoryWinList.RemoveItem(mItemsWin);
}

void CMyNewsCategoryWin::BuildButtons(const SRect &inBounds, CContainerView *inContainer)
{
	s32 left = inBounds.left + kButtonInset, top = inBounds.top + kButtonInset;
	struct {
		CIconButtonView **view;
		s32 icon;
		u32 cmd;
		const char *tip;
	} kButtons[] = {
		{&mViews.parentFolder, kIcon_OpenParent, kCmd_GoBack, "\x0B" "Open Parent"},
		{&mViews.newCategory, kIcon_NewsCategory, kCmd_NewNewsCategory, "\x13" "Create New Category"},
		{&mViews.newFolder, kIcon_NewsBundle, kCmd_NewFolder, "\x11" "Create New Bundle"},
		{&mViews.refresh, 205, kCmd_Refresh, "\x07" "Refresh"},
	};
	// Each entry's view pointer is filled in here, so the later enabling and hiding calls reach
	// the right button.
	for (const auto &b : kButtons) {
		*b.view = _MakeShellIconButton(inContainer, SRect(left, top, left + kButtonSize, top + kButtonSize), b.icon,
			b.cmd, b.tip);
		left += kButtonStep;
	}
	// The delete button is placed from the right edge inward, apart from the left-to-right row.
	s32 right = inBounds.right - kButtonInset;
	mViews.trash = _MakeShellIconButton(inContainer, SRect(right - kButtonSize, top, right, top + kButtonSize), 212,
		kCmd_Delete, "\x06" "Delete");
	mViews.trash->mSizing = sizing_LeftSticky | sizing_RightSticky;
}

void CMyNewsCategoryWin::GetNewsContent(const void *inPath, u32 inPathSize)
{
	// A cached listing is shown at once, with inCache false, and no request is sent.
	if (TFieldData cached = gApp->SearchCacheBundleList(inPath, inPathSize)) {
		SetContent(inPath, inPathSize, cached, false);
		return;
	}
	// Without a connection or transport nothing is requested and the window keeps its content.
	if (!gApp->mIsConnected || !gApp->mTpt) return;
	// The task is created and not stored here; its Process hands the listing to gApp.
	new CMyGetNewsCatListTask(inPath, inPathSize);
}

void CMyNewsCategoryWin::SetNewsAccess(const u8 *, const void *, u32, u8 inType)
{
	mViews.newCategory->SetEnable(gApp->HasBundlePriv(kPriv_CreateCategories));
	mViews.newFolder->SetEnable(gApp->HasBundlePriv(kPriv_CreateNewsBundles));
	// The delete button shows only when the privilege matches the item type; a category needs
	// kPriv_DeleteCategories, and any other type hides it.
	bool trash = (inType == kNewsType_Bundle && gApp->HasBundlePriv(kPriv_DeleteNewsBundles)) ||
		(inType == kNewsType_Category && gApp->HasBundlePriv(kPriv_DeleteCategories));
	mViews.trash->SetVisible(trash);
}

void CMyNewsCategoryWin::SetParentEnabled()
{
	mViews.parentFolder->SetEnable(!mItemsWin->IsRoot());
}
