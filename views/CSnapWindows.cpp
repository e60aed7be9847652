#include "CSnapWindows.h"

CSnapWindows gSnapWindows;

bool CSnapWindows::IsEnableSnapWindows()
{
	return false;
}

void CSnapWindows::CreateSnapWinList(CWindow *) {}

void CSnapWindows::CreateSnapSound(CWindow *) {}

void CSnapWindows::DestroySnapWinListSound(bool) {}

bool CSnapWindows::WinSnapTogether(CWindow *, SRect &, bool)
{
	return false;
}

void CSnapWindows::WinMoveTogether(CWindow *) {}

void CSnapWindows::AddKeepOnScreenWin(CWindow *) {}

bool CSnapWindows::WinKeepOnScreen(CWindow *, SRect &)
{
	return false;
}
