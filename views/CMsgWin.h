#pragma once
// The small floating window in which an image decoder shows its error; its OK button (view id 1023) asks the
// application to delete it.
#include "CWindow.h"

class CLabelView;

class CMsgWin : public CWindow {
public:
	CMsgWin();
	~CMsgWin() override;
	// Makes the image decoders' errors appear in such windows.
	static void InstallErrorDisplay();
	// Opens a window with the length-prefixed message and returns without waiting.
	static CMsgWin *Show(const u8 *inMessage);

	CLabelView *mLabel;
};
