#pragma once
// The Connect window: the server address and an account's login and password, to connect or to save.
#include "CWindow.h"

class CButtonView;
class CContainerView;
class CPasswordTextView;
class CScrollerView;
class CTextView;

enum : u32 { kLoginHit_Connect = 1, kLoginHit_Cancel = 2, kLoginHit_Save = 3, kLoginHit_AddressChanged = 10 };

// What reaches the application from the Connect window: the address as its box allows, and the login and
// password as the application holds them.
enum : u32 { kLoginAddressMax = 255, kLoginNameMax = 32, kLoginPasswordMax = 32 };
struct SMyLoginInfo {
	u8 address[kLoginAddressMax + 1];	// length-prefixed
	u8 login[kLoginNameMax + 1];
	u8 password[kLoginPasswordMax + 1];
};

// The Connect window: a modal dialog with the address, login and password boxes, Connect, Cancel and Save....
class CMyLoginWin : public CWindow {
public:
	CMyLoginWin();	// hidden, centred, Connect and Save disabled
	~CMyLoginWin() override;	// wipes the password box's bytes

	// Each non-empty length-prefixed text (null allowed) replaces its box's text; focus on the first empty box.
	void SetInfo(const u8 *inAddress, const u8 *inLogin, const u8 *inPassword);
	// Length-prefixed copies, bounded by SMyLoginInfo's sizes; a null destination is skipped.
	void GetInfo(u8 *outAddress, u8 *outLogin, u8 *outPassword);
	void GetInfo(SMyLoginInfo &outInfo);
	void UpdateButtons();	// Connect and Save follow the address box being non-empty
	void HandleHit(CView *inView, const SHitMsgData &inHit) override;

	// Runs the window modally from hidden until Connect (true, outInfo filled) or Cancel, Escape, quit, or the
	// window's end (false). Each Save... calls inSave with the boxes' texts; the window stays open. Re-entry
	// while one runs answers false at once.
	typedef void (*TSaveProc)(void *inContext, const SMyLoginInfo &inInfo);
	static bool Run(const u8 *inAddress, const u8 *inLogin, const u8 *inPassword, SMyLoginInfo &outInfo,
		TSaveProc inSave, void *inContext);
	static bool IsRunning();

	struct {
		CContainerView *container;
		CTextView *addressText;
		CTextView *nameText;
		CPasswordTextView *passwordText;
		CScrollerView *addressScr;
		CScrollerView *nameScr;
		CScrollerView *passwordScr;
		CButtonView *connectBtn;
		CButtonView *saveBtn;
	} mViews;

private:
	bool *mAlive;	// cleared by the destructor while Run holds the window
};
