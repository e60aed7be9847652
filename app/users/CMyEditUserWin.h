#pragma once
// The account editor: name, login, password and a check box for every privilege of the table. Not modal;
// several can be open.
#include "CWindow.h"
#include "CCheckBoxView.h"
#include "CorvaneAccess.h"
#include "SMyAccount.h"

class CContainerView;
class CButtonView;
class CPasswordTextView;
class CScrollerView;
class CTextView;

// A privilege's check box: the bit it edits.
class CMyAccessCheckBoxView : public CCheckBoxView {
public:
	CMyAccessCheckBoxView(CViewHandler *inHandler, const SRect &inBounds, u32 inAccessID, const u8 *inTitle);
	~CMyAccessCheckBoxView() override;

	u32 mAccessID;
};

enum : u32 { kAccessCheckCount = 33 };

class CMyEditUserWin : public CWindow {
public:
	// A new account: a plain password box and no Delete; an existing one: a password box of bullets. The boxes
	// are enabled for the privileges inMyAccess holds (and "Don't Show Agreement" always).
	CMyEditUserWin(bool inIsNewUser, const SMyUserAccess &inMyAccess);	// hidden and centred
	~CMyEditUserWin() override;	// wipes the passwords it held

	// Each length-prefixed or null. A password given to an existing account shows as placeholder bullets.
	void SetInfo(const u8 *inName, const u8 *inLogin, const u8 *inPassword);
	// Each filled with at most kAccountTextMax bytes; false when a typed text was longer (nothing is cut then).
	// An untouched placeholder password reads as one zero byte: the account's password stays as it is.
	bool GetInfo(u8 *outName, u8 *outLogin, u8 *outPassword) const;
	void SetAccess(const SMyUserAccess &inAccess);	// also the set GetAccess starts from
	// The set the boxes give: the opened account's bits without a box stay as they were.
	void GetAccess(SMyUserAccess &outAccess) const;

	// A password of kAccountPasswordSize characters of the 62-character alphabet, from the system's cryptographic
	// random source; length-prefixed into outText[kAccountPasswordSize + 1].
	static void MakePassword(u8 *outText);

	struct {
		CTextView *nameText, *loginText;
		CTextView *passText;	// new accounts only
		CPasswordTextView *bulletPassText;	// existing accounts only
		CButtonView *deleteBtn;
		CContainerView *accessContainer;
		CScrollerView *accessScroll;
	} mViews;
	CMyAccessCheckBoxView *mAccessChecks[kAccessCheckCount];
	bool mIsNewUser;
	SMyUserAccess mBaseAccess;
	bool *mAliveWatch;	// cleared by the destructor, for a caller that runs a loop over the window
};
