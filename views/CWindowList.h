#pragma once
// The list of the application's windows. Stand-in until windows are built: there are none to delete.
class CWindowList {
public:
	static void ClearWindowList();
};
