#pragma once
// The tracker editor: a tracker's name and address, and whether it is used as a guest or with an account.
#include "CWindow.h"

class CCheckBoxView;
class CPasswordTextView;
class CScrollerView;
class CSimpleIconButtonView;
class CTextView;

enum : u32 { kTrackEditWidth = 276, kTrackEditHeight = 282, kTrackEditCollapsed = 115 };

class CMyTrackServWindow : public CWindow {
public:
	// Hidden and collapsed, titled "New Server"; inTrackerID is the tracker it edits, 0 for a new one.
	explicit CMyTrackServWindow(u16 inTrackerID);
	~CMyTrackServWindow() override;

	void ToggleHeight();	// the disclosure button: 282 high when under 116, else 115
	void SetAccount(bool inAccount);	// the radio choice, with the login and password boxes
	bool HasAccount() const;
	// Each length-prefixed text (null: empty) into its box.
	void SetInfo(const u8 *inName, const u8 *inAddress, const u8 *inLogin, const u8 *inPassword);
	// Length-prefixed copies of at most 255 bytes (outText holds 256).
	void GetName(u8 *outText) const;
	void GetAddress(u8 *outText) const;
	void GetLogin(u8 *outText) const;
	void GetPassword(u8 *outText) const;

	CTextView *mName;
	CTextView *mAddr;
	CTextView *mLogin;
	CPasswordTextView *mPass;
	CSimpleIconButtonView *mDisclose;
	CCheckBoxView *mGuest;
	CCheckBoxView *mAccount;
	CScrollerView *mScrPass;
	CScrollerView *mScrLogin;
	u16 mTrackerID;	// kept from the opening, so Save goes to the tracker edited, whatever is selected then
};
