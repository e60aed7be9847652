/*
 * The single container owns at most one view and deletes any view it replaces or still holds when
 * destroyed. The multi container owns a list, appends each installed view, and deletes all of them
 * when destroyed. Views join and leave through CView::SetHandler, which calls HandleInstall and
 * HandleRemove here.
 */
#include "CViewContainer.h"

void CSingleViewContainer::HandleInstall(CView *inView)
{
	if (inView == mView) return;
	if (CView *old = mView) {
		// mView is cleared before the delete so that the old view's destructor, when it calls
		// HandleRemove, finds nothing to clear.
		mView = nullptr;
		delete old;
	}
	mView = inView;
}

void CSingleViewContainer::HandleRemove(CView *inView)
{
	if (inView == mView) mView = nullptr;
}

bool CSingleViewContainer::GetNextView(CView *&outView, u32 &ioIndex) const
{
	outView = ioIndex == 0 ? mView : nullptr;
	if (!outView) return false;
	ioIndex++;
	return true;
}

CSingleViewContainer::~CSingleViewContainer()
{
	if (CView *old = mView) {
		mView = nullptr;
		delete old;
	}
}

void CSingleViewContainer::SetView(CView *inView)
{
	if (inView) inView->SetHandler(this);
	else HandleInstall(nullptr);
}

CView *CSingleViewContainer::DetachView()
{
	CView *view = mView;
	if (view) view->SetHandler(nullptr);
	return view;
}

void CMultiViewContainer::HandleInstall(CView *inView)
{
	mViewList.AddItem(inView);
}

void CMultiViewContainer::HandleRemove(CView *inView)
{
	// While the destructor's loop deletes views, the list must not shrink under it, so removals
	// are skipped.
	if (!mIsDestructing && inView) mViewList.RemoveItem(inView);
}

bool CMultiViewContainer::GetNextView(CView *&outView, u32 &ioIndex) const
{
	u32 index = ioIndex++;
	// The list is 1-based while ioIndex starts at 0.
	outView = index < mViewList.GetItemCount() ? mViewList.GetItem(index + 1) : nullptr;
	return outView != nullptr;
}

CMultiViewContainer::~CMultiViewContainer()
{
	mIsDestructing = 1;
	for (u32 i = 1; i <= mViewList.GetItemCount(); i++) delete mViewList.GetItem(i);
	mViewList.Clear();
}

void CMultiViewContainer::InstallView(CView *inView)
{
	if (inView) inView->SetHandler(this);
}

void CMultiViewContainer::RemoveView(CView *inView)
{
	if (inView && inView->mHandler == this) inView->SetHandler(nullptr);
}
