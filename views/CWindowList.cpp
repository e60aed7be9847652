#include "CWindowList.h"
#include "CWindow.h"

CWindowList gWindowList;

CWindowList::~CWindowList()
{
	ClearWindowList();
}

u32 CWindowList::AddWindow(CWindow *inWindow)
{
	if (!inWindow) return 0;
	mList.AddItem(inWindow);
	return mList.GetItemCount();
}

u32 CWindowList::RemoveWindow(CWindow *inWindow)
{
	return inWindow ? mList.RemoveItem(inWindow) : 0;
}

void CWindowList::ClearWindowList()
{
	while (mList.GetItemCount()) {
		CWindow *w = GetWindow(1);
		mList.RemoveItem((u32)1);
		delete w;
	}
}

// The native window layer's hooks: capture endings, and the windows the free-spot placement walks.
void _CWMouseCaptureReleased(void *inWindowContext)
{
	if (gWindowList.IsWindow(inWindowContext)) static_cast<CWindow *>(inWindowContext)->MouseCaptureReleased();
}

TWindow _CWListNativeWindow(u32 inIndex)
{
	CWindow *w = gWindowList.GetWindow(inIndex);
	return w ? w->mWindow : nullptr;
}
