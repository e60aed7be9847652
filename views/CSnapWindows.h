#pragma once
// Window snapping. Stand-in until it is built: snapping is off and the hooks change nothing.
#include "Base.h"
#include "Geometry.h"

class CWindow;

class CSnapWindows {
public:
	bool IsEnableSnapWindows();
	void CreateSnapWinList(CWindow *inWindow);
	void CreateSnapSound(CWindow *inWindow);
	void DestroySnapWinListSound(bool inEnd);
	bool WinSnapTogether(CWindow *inWindow, SRect &ioFrame, bool inMove);
	void WinMoveTogether(CWindow *inWindow);
	bool WinKeepOnScreen(CWindow *inWindow, SRect &ioFrame);
	void AddKeepOnScreenWin(CWindow *inWindow);
};

extern CSnapWindows gSnapWindows;
