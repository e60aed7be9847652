#pragma once
// The modal window in which the user writes a message for the flat board.
#include "CWindow.h"

class CButtonView;
class CTextView;

enum : u32 { kEnterMsgHit_Send = 1, kEnterMsgHit_Cancel = 2 };

class CMyEnterMsgWin : public CWindow {
public:
	CMyEnterMsgWin();	// hidden and centred
	~CMyEnterMsgWin() override;

	// Shows a new window and runs it modally: Send answers true with the whole text (outText, the caller's; null
	// when empty); Cancel, Escape, quit or the window's end answer false. One at a time.
	static bool Run(THdl &outText);

	struct {
		CTextView *msgText;
		CButtonView *sendBtn;
	} mViews;

private:
	bool *mAlive;
};
