/*
 * Keeps the process-wide list of live windows and answers the native window layer's hooks on their
 * behalf. Each hook receives an opaque context pointer, and it is used as a window only after it
 * is found in gWindowList. Otherwise the hook does nothing or answers false. The hook object is
 * installed once through _CWInstallWindowHooks and lives for the whole program.
 */
#include "CWindowList.h"
#include "CSnapWindows.h"
#include "CWindow.h"
#include "UDragAndDrop.h"
#include "UWindow.h"

CWindowList gWindowList;

CWindowList::~CWindowList()
{
	ClearWindowList();
}

u32 CWindowList::AddWindow(CWindow *inWindow)
{
	// A null window is not listed, and 0 tells the caller so; otherwise the count after the add is
	// returned.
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
	// Each pass reads index 1 afresh and drops the entry before the delete, so the list never
	// holds a window that is being destroyed and the loop ends when the count reaches zero.
	while (mList.GetItemCount()) {
		CWindow *w = GetWindow(1);
		mList.RemoveItem((u32)1);
		delete w;
	}
}

namespace {

// Native code hands back whatever context it was given; only a pointer still in the list is cast,
// so a stale or foreign one yields nullptr.
CWindow *Listed(void *inContext)
{
	return gWindowList.IsWindow(inContext) ? static_cast<CWindow *>(inContext) : nullptr;
}

// Capture endings, the windows the free-spot placement walks, drops, and window snapping.
class CToolkitWindowHooks : public CWindowHooks {
public:
	void MouseCaptureReleased(void *inContext) override
	{
		if (CWindow *w = Listed(inContext)) w->MouseCaptureReleased();
	}
	TWindow GetListedWindow(u32 inIndex) override
	{
		// When GetWindow gives null for the index, the hook answers null rather than reading a
		// field.
		CWindow *w = gWindowList.GetWindow(inIndex);
		return w ? w->mWindow : nullptr;
	}
	void RegisterForDrop(TWindow inWindow) override { _DDRegisterWinForDrop(inWindow); }
	void RevokeForDrop(TWindow inWindow) override { _DDRevokeWinForDrop(inWindow); }

	void EnableSnapWindows(bool inEnable, s32 inSnapSound, s32 inUnsnapSound) override
	{
		gSnapWindows.EnableSnapWindows(inEnable, inSnapSound, inUnsnapSound);
	}
	bool IsEnableSnapWindows() override { return gSnapWindows.IsEnableSnapWindows(); }
	void CreateSnapWinList(void *inContext) override
	{
		if (CWindow *w = Listed(inContext)) gSnapWindows.CreateSnapWinList(w);
	}
	void CreateSnapSound(void *inContext) override
	{
		if (CWindow *w = Listed(inContext)) gSnapWindows.CreateSnapSound(w);
	}
	void DestroySnapWinListSound(bool inEnd) override { gSnapWindows.DestroySnapWinListSound(inEnd); }
	bool WinSnapTogether(void *inContext, SRect &ioFrame, bool inMove) override
	{
		CWindow *w = Listed(inContext);
		return w && gSnapWindows.WinSnapTogether(w, ioFrame, inMove);
	}
	void WinMoveTogether(void *inContext) override
	{
		if (CWindow *w = Listed(inContext)) gSnapWindows.WinMoveTogether(w);
	}
	bool WinKeepOnScreen(void *inContext, SRect &ioFrame) override
	{
		CWindow *w = Listed(inContext);
		return w && gSnapWindows.WinKeepOnScreen(w, ioFrame);
	}
};

CToolkitWindowHooks gToolkitWindowHooks;

}

void _CWInstallWindowHooks()
{
	UWindow::SetHooks(&gToolkitWindowHooks);
}
