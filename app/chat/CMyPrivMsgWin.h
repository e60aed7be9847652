#pragma once
// A received private message: its text, the message it answers, when it came, and private chat, information,
// Reply (not for an automatic response) and Dismiss.
#include "CWindow.h"
#include "CorvaneAccess.h"
#include "CorvaneUsers.h"

class CButtonView;
class CIconButtonView;
class CLabelView;
class CScrollerView;
class CTextView;

class CMyPrivMsgWin : public CWindow {
public:
	explicit CMyPrivMsgWin(bool inCanReply);	// hidden and centred
	~CMyPrivMsgWin() override;
	void KeyDown(const SKeyMsgData &inMsg) override;

	void SetTextHandle(THdl inText);	// the window takes the handle; taller for a longer text
	void SetQuotHandle(THdl inQuote);	// the window takes the handle; the answered message shown above
	void SetAccess(const SMyUserAccess &inAccess);

	static CMyPrivMsgWin *GetFirst();	// the first in the framework's window list, or null
	// The window of that number while it is open: another window may since have been made at a freed one's address.
	static CMyPrivMsgWin *FindBySerial(u32 inSerial);

	struct {
		CScrollerView *msgScroll, *quotScroll;
		CTextView *msgText, *quotText;
		CLabelView *quotLabel, *msgLabel;
		CIconButtonView *chatBtn, *infoBtn;
		CButtonView *replyBtn;	// null for an automatic response
	} mViews;
	u16 mUserID;
	u8 mUserName[kUserNameMax + 1];	// length-prefixed
	u32 nStartTime;	// milliseconds
	u32 mSerial;	// no two windows of a run share one

	static u32 sReturnGuard;	// milliseconds after arrival in which Return and Enter do nothing; tests shorten it
};
