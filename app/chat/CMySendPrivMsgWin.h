#pragma once
// The modal dialog that writes a private message to one user, with the message it answers quoted above.
#include "CMyDialogWin.h"

class CLabelView;
class CScrollerView;
class CTextView;
class CContainerView;

enum : u32 { kMessageHit_Send = 1, kMessageHit_Cancel = 2 };

// The frame the message and broadcast dialogs share: icon, prompt, the label under it, the message box with the
// focus, Send and Cancel. The prompt is a C text.
struct SMyMessageFrame {
	CContainerView *root;
	CLabelView *toText;
	CScrollerView *msgScroll;
	CTextView *msgText;
};
void BuildMessageFrame(CWindow *inWindow, const char *inPrompt, SMyMessageFrame &outFrame);
// The text of the message box, a handle the caller owns; null when empty.
THdl CopyMessageText(CTextView *inView);

class CMySendPrivMsgWin : public CMyDialogWin {
public:
	explicit CMySendPrivMsgWin(const u8 *inName);	// hidden and centred; the name length-prefixed
	void SetQuotHandle(THdl inQuote);	// the window takes the handle; shows it above, the window 70 taller

	struct {
		CScrollerView *msgScroll, *quotScroll;
		CTextView *msgText, *quotText;
		CLabelView *toText;
	} mViews;
};
