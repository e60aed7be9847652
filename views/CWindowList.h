#pragma once
// The list of the application's live windows, in creation order.
#include "CPtrList.h"

class CWindow;

class CWindowList {
public:
	~CWindowList();
	u32 AddWindow(CWindow *inWindow);	// the new count; 0 for null
	u32 RemoveWindow(CWindow *inWindow);	// the former 1-based index; 0 when absent
	void ClearWindowList();	// deletes the windows, oldest first
	u32 GetCount() const { return mList.GetItemCount(); }
	CWindow *GetWindow(u32 inIndex) const { return static_cast<CWindow *>(mList.GetItem(inIndex)); }
	bool IsWindow(const void *inWindow) const { return inWindow && mList.GetItemIndex(inWindow) != 0; }

private:
	CVoidPtrList mList;
};

extern CWindowList gWindowList;
// The toolkit's answers to what native windows ask (CWindowHooks), for its windows; installed at start-up.
void _CWInstallWindowHooks();
