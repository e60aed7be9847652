#pragma once
// A user's client information as the server sends it, with private chat, message, refresh, open-account and
// disconnect buttons.
#include "CWindow.h"
#include "CorvaneAccess.h"
#include "CorvaneUsers.h"

class CBoxView;
class CIconButtonView;
class CScrollerView;
class CTextView;

class CMyUserInfoWin : public CWindow {
public:
	CMyUserInfoWin();	// hidden, in the application's mUserInfoWinList until deleted
	~CMyUserInfoWin() override;

	// The user and the reply's 102 (title, at most 63 bytes, "Unnamed User" when empty) and 101 (the text, whole).
	// With inResize the window becomes 260 wide and as tall as the text plus 40, at most 340.
	void SetContent(u16 inUserID, const u8 *inName, TFieldData inReply, bool inResize);
	void SetAccess(const SMyUserAccess &inAccess);
	// The account's login from the text's "Account:" line, at most inMax bytes; 0 when the text has none.
	u32 GetAccountName(u8 *outText, u32 inMax) const;

	struct {
		CScrollerView *textScroll;
		CBoxView *box;
		CIconButtonView *chatBtn, *msgBtn, *refreshBtn, *openUserBtn, *discBtn;
		CTextView *infoText;
	} mViews;
	u16 mUserID;
	u8 mUserName[kUserNameMax + 1];	// length-prefixed
};
