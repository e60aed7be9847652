#pragma once
// The frame of every window that browses a server folder or a news bundle: a document window over a path, a root
// container with a 30-pixel button strip, and one item view that shows a status text while empty.
#include "CMyPathData.h"
#include "CMyListStatusView.h"
#include "CMyTreeStatusView.h"
#include "CPtrList.h"
#include "CWindow.h"

class CBoxView;
class CContainerView;
class CScrollerView;

enum : s32 { kItemsWinStripHeight = 30 };

class CMyItemsWin : public CWindow, public CMyPathData {
public:
	// Takes the path block; a 0 sum is computed.
	CMyItemsWin(const SRect &inBounds, TPtr inPath, u32 inPathSize, u32 inPathSum);

	virtual void SetStatus(u32 inStatus) = 0;
	virtual void GetContent() = 0;	// asks the server (or the cache) for the window's listing
	virtual void SetAccess() = 0;	// the buttons after the user's privileges

	// The first window of the list whose path is the path, or null; windows of other classes are passed over.
	template <class W>
	static W *FindWindowByPath(const CPtrList<CMyItemsWin> &inList, const void *inPath, u32 inPathSize, u32 inPathSum)
	{
		if (!inPath) inPathSize = 0;
		if (!inPathSum) inPathSum = GetPathSum(inPath, inPathSize);
		for (u32 i = 1; i <= inList.GetItemCount(); i++) {
			W *win = dynamic_cast<W *>(inList.GetItem(i));
			if (win && win->mPathSum == inPathSum && win->IsPathEqual(inPath, inPathSize)) return win;
		}
		return nullptr;
	}

	CContainerView *mVC;
	CBoxView *mBoxView;

protected:
	void ZoomToHeight(u32 inContentHeight);	// the item view's full height, or 0 without one
	void SetFrame(const u8 *inTitle, s32 inMinWidth, s32 inMinHeight, u16 inIconID);	// title, least size, icon
	// The focused scroller of a list or tree window, below the strip over the rest of the window; outContent the
	// bounds its item view starts with.
	CScrollerView *MakeItemsScroller(SRect &outContent);
};

// Shown at the other window's place (staggered from it) or, without one, at a free spot.
void ShowItemsWinNear(CWindow *inWin, CWindow *inNear);
void ShowItemsWinAt(CWindow *inWin, const SRect *inPlace);	// the same at a place's top left

// The lists of file and bundle windows.
CMyItemsWin *FindRootItemsWin(const CPtrList<CMyItemsWin> &inList);	// null when none shows the root
// A new window with the window pattern (0: none) and, given one, the title; deleted when that fails.
CMyItemsWin *DressNewItemsWin(CMyItemsWin *inWin, s16 inPattern, const u8 *inTitle);
// A new root window shown at its automatic place and asked for its content; deleted on a failure while listed.
void ShowNewRootWin(CMyItemsWin *inWin, const CPtrList<CMyItemsWin> &inList);
// Every window of the list deleted; one its destructor leaves listed is taken off.
template <class W>
void DeleteItemsWins(CPtrList<W> &ioList)
{
	while (u32 count = ioList.GetItemCount()) {
		W *win = ioList.GetItem(1u);
		delete win;
		if (ioList.GetItemCount() == count && ioList.GetItem(1u) == win) ioList.RemoveItem(1u);
	}
}

class CMyItemsListWin : public CMyItemsWin {
public:
	CMyItemsListWin(const SRect &inBounds, TPtr inPath, u32 inPathSize, u32 inPathSum);
	void SetStatus(u32 inStatus) override;
	void UserZoom(const SMouseMsgData &inMsg) override;
	static CMyItemsListWin *FindWindowByPath(const CPtrList<CMyItemsWin> &inList, const void *inPath, u32 inPathSize,
		u32 inPathSum)
	{
		return CMyItemsWin::FindWindowByPath<CMyItemsListWin>(inList, inPath, inPathSize, inPathSum);
	}

	CMyListStatusView *mListView;	// made and placed by the subclass
};

template <class T>
class CMyItemsTreeWin : public CMyItemsWin {
public:
	CMyItemsTreeWin(const SRect &inBounds, TPtr inPath, u32 inPathSize, u32 inPathSum)
		: CMyItemsWin(inBounds, inPath, inPathSize, inPathSum), mTreeView(nullptr)
	{
	}
	void SetStatus(u32 inStatus) override
	{
		if (mTreeView) mTreeView->SetStatus(inStatus);
	}
	void UserZoom(const SMouseMsgData &) override { ZoomToHeight(mTreeView ? mTreeView->GetFullHeight() + 1 : 0); }
	static CMyItemsTreeWin *FindWindowByPath(const CPtrList<CMyItemsWin> &inList, const void *inPath, u32 inPathSize,
		u32 inPathSum)
	{
		return CMyItemsWin::FindWindowByPath<CMyItemsTreeWin>(inList, inPath, inPathSize, inPathSum);
	}

	CMyTreeStatusView<T> *mTreeView;	// made and placed by the subclass
};
