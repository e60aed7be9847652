#pragma once
// The modal dialog that writes a broadcast to every connected user.
#include "CMySendPrivMsgWin.h"

class CMyBroadcastWin : public CMyDialogWin {
public:
	CMyBroadcastWin();	// hidden and centred

	struct {
		CTextView *msgText;
	} mViews;
};
