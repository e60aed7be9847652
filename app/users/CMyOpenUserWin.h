#pragma once
// The modal dialog that asks for the login of the account to open.
#include "CMyDialogWin.h"

class CButtonView;
class CTextView;

enum : u32 { kOpenUserHit_Open = 1, kOpenUserHit_Cancel = 2, kOpenUserHit_LoginChanged = 3 };

class CMyOpenUserWin : public CMyDialogWin {
public:
	CMyOpenUserWin();	// hidden and centred, Open disabled
	// Open follows the login being non-empty; the box then reports its next edit (hit 3) again.
	void UpdateOpenButton();
	void HandleHit(CView *inView, const SHitMsgData &inHit) override;
	u32 GetLogin(u8 *outText, u32 inMax) const;	// no length byte

	struct {
		CTextView *loginText;
		CButtonView *openBtn;
	} mViews;
};
