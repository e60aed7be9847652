/*
 * Builds the frame shared by the folder and bundle windows: a root container over the whole
 * window, with a raised strip 30 pixels high across its top that follows the window's width. List
 * and tree subclasses zoom to their item view's full height and pass the status on to that view.
 * The free helpers find the root window in a list, dress or show a new window, and delete it when
 * setup throws so the caller has nothing left to clean.
 */
#include "CMyItemsWin.h"
#include "CBoxView.h"
#include "CContainerView.h"
#include "CScrollerView.h"
#include "UWindow.h"

namespace {

enum : u16 { kItemsWinOptions = 7, kItemsWinPatternStyle = 4, kItemsScrollerOptions = 0x36 };
// Upper limit for both dimensions given to SetLimits.
enum : s32 { kMaxWinSize = 32767 };

}

CMyItemsWin::CMyItemsWin(const SRect &inBounds, TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CWindow(inBounds, windowLayer_Document, kItemsWinOptions, 0), CMyPathData(inPath, inPathSize, inPathSum),
	  mVC(nullptr), mBoxView(nullptr)
{
	// The container uses window-local coordinates, with its origin at the window's top left.
	SRect bounds(0, 0, inBounds.GetWidth(), inBounds.GetHeight());
	mVC = new CContainerView(this, bounds);
	mVC->SetVisible(true);
	mBoxView = new CBoxView(mVC, SRect(0, 0, bounds.right, kItemsWinStripHeight), boxStyle_Raised, nullptr, nullptr);
	mBoxView->mSizing = sizing_RightSticky;
	mBoxView->SetVisible(true);
}

// The height that shows every row: the item view's full height below the strip, or a bare strip without one.
void CMyItemsWin::ZoomToHeight(u32 inContentHeight)
{
	SRect bounds;
	UWindow::GetBounds(mWindow, bounds);
	SRect wanted = bounds;
	// The strip's 30 pixels are added to the content. A 5-row list is 5 × 19 + 1 = 96 high,
	// UserZoom adds 1, and the window asks for 127; 0 asks for 60.
	wanted.bottom = bounds.top + (s32)(inContentHeight ? inContentHeight + 30 : 60);
	SRect zoomed;
	// The bounds change only when GetZoomBounds yields zoomed bounds.
	if (UWindow::GetZoomBounds(mWindow, wanted, zoomed)) SetBounds(zoomed);
}

void CMyItemsWin::SetFrame(const u8 *inTitle, s32 inMinWidth, s32 inMinHeight, u16 inIconID)
{
	UWindow::SetTitle(mWindow, inTitle);
	UWindow::SetLimits(mWindow, inMinWidth, inMinHeight, kMaxWinSize, kMaxWinSize);
	_SetWinIcon(mWindow, inIconID);
}

CScrollerView *CMyItemsWin::MakeItemsScroller(SRect &outContent)
{
	const SRect &b = mVC->mBounds;
	// The scroller reaches one pixel past the container's left, right and bottom, and the sticky
	// sizing makes it follow the window as it is resized.
	CScrollerView *s = new CScrollerView(mVC, SRect(-1, kItemsWinStripHeight, b.right + 1, b.bottom + 1),
		kItemsScrollerOptions, 0);
	s->mSizing = sizing_RightSticky | sizing_BottomSticky;
	s->SetCanFocus(true);
	s->SetVisible(true);
	mVC->SetFocusView(s);
	// The item view starts at the origin, sized to the scroller's visible content.
	outContent = SRect(0, 0, (s32)s->GetVisibleContentWidth(), (s32)s->GetVisibleContentHeight());
	return s;
}

CMyItemsListWin::CMyItemsListWin(const SRect &inBounds, TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CMyItemsWin(inBounds, inPath, inPathSize, inPathSum), mListView(nullptr)
{
}

void CMyItemsListWin::SetStatus(u32 inStatus)
{
	if (mListView) mListView->SetStatus(inStatus);
}

void CMyItemsListWin::UserZoom(const SMouseMsgData &)
{
	ZoomToHeight(mListView ? mListView->GetFullHeight() + 1 : 0);
}

void ShowItemsWinNear(CWindow *inWin, CWindow *inNear)
{
	SRect bounds;
	if (inNear) UWindow::GetBounds(inNear->mWindow, bounds);
	ShowItemsWinAt(inWin, inNear ? &bounds : nullptr);
}

void ShowItemsWinAt(CWindow *inWin, const SRect *inPlace)
{
	if (inPlace) inWin->SetLocation(SPoint{inPlace->left, inPlace->top});
	inWin->SetAutoBounds(10, 4);
	inWin->SetAutoBounds(12, 4);
	UWindow::SetVisible(inWin->mWindow, 1);
}

CMyItemsWin *FindRootItemsWin(const CPtrList<CMyItemsWin> &inList)
{
	// The list is 1-based.
	for (u32 i = 1; i <= inList.GetItemCount(); i++)
		if (inList.GetItem(i)->IsRoot()) return inList.GetItem(i);
	return nullptr;
}

CMyItemsWin *DressNewItemsWin(CMyItemsWin *inWin, s16 inPattern, const u8 *inTitle)
{
	try {
		if (inPattern) {
			inWin->mBoxView->SetStyle(kItemsWinPatternStyle);
			inWin->mBoxView->SetPattern(inPattern);
		}
		if (inTitle && inTitle[0]) UWindow::SetTitle(inWin->mWindow, inTitle);
	} catch (...) {
		// The window is deleted before the error goes on, so the caller never holds a half-dressed
		// window.
		delete inWin;
		throw;
	}
	return inWin;
}

void ShowNewRootWin(CMyItemsWin *inWin, const CPtrList<CMyItemsWin> &inList)
{
	try {
		inWin->SetAutoBounds(2, 4);
		inWin->SetAutoBounds(12, 4);
		UWindow::SetVisible(inWin->mWindow, 1);
		inWin->GetContent();
	} catch (...) {
		// A window already taken off the list is left alone; only one still listed is deleted
		// here.
		if (inList.GetItemIndex(inWin)) delete inWin;
		throw;
	}
}

