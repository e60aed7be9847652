#pragma once
// The options window, in which the user edits the name, the icon and the options, and the icon picker it shares
// with the first-run wizard.
#include "CContainerView.h"
#include "CWindow.h"
#include "CorvanePrefs.h"

class CCheckBoxView;
class CColorView;
class CScrollerView;
class CTabbedView;
class CTextView;
class CWizard;

enum : u32 {
	kOptionsHit_Save = 1, kOptionsHit_Cancel = 2, kOptionsHit_JoinLeave = 3, kOptionsHit_AutoResponse = 4,
	kOptionsHit_PlaySounds = 9
};
enum : u32 { kPickerIconCount = 28, kSoundCheckCount = 10, kAutoResponseMax = 127, kFirewallTextMax = 255 };

// One swatch of the picker: an icon, marked with a frame; the marked one of its ring is the choice.
class CMyIconPickView : public CView {
public:
	CMyIconPickView(CViewHandler *inHandler, const SRect &inBounds, s32 inIconID);
	~CMyIconPickView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void SetMark(bool inMark);

	TIcon mIcon;
	bool mMark;
	CMyIconPickView *mNext;
};

// 28 user icons in 4 rows of 7.
class CMyOptIconTab : public CContainerView {
public:
	explicit CMyOptIconTab(CViewHandler *inHandler);	// 340 x 230, shown, nothing marked
	void SetIconID(u16 inID);	// marks every swatch of that id, leaves the others
	u16 GetIconID() const;	// the first marked swatch's id, 0 when none is marked

	CMyIconPickView *mIcons[kPickerIconCount];
};
extern const u16 kPickerIconIDs[kPickerIconCount];

// One colour row: the text size and the two colours.
struct SMyColorRow {
	CTextView *size;
	CColorView *col;
	CColorView *backCol;
};

class CMyOptionsWin : public CWindow {
public:
	CMyOptionsWin();	// hidden, centred, tab 1 current
	// Name and firewall are length-prefixed.
	void SetInfo(const u8 *inName, const u8 *inFirewall, const SMyOptions &inOptions);
	// outName holds 32 bytes (at most 31 characters), outFirewall 256 (its first word).
	void GetInfo(u8 *outName, u8 *outFirewall, SMyOptions &outOptions);
	void ShowHideDateTime();
	void ShowHideAutomaticResponseText();
	void UpdateSoundChecks();

	CTabbedView *mTabs;
	struct SViews {
		CScrollerView *automaticResponseScroll;
		CTextView *nameText;
		CTextView *automaticResponseText;
		CTextView *firewallText;
		CMyOptIconTab *iconTab;	// owned by its tab
		CCheckBoxView *showPrivMsgAtBack, *queueTransfers, *showJoinLeave, *showDateTime, *browseFolders,
			*toolbarButtonsTop, *showTooltips, *magneticWindows, *refusePrivateMsg, *refusePrivateChat,
			*automaticResponse, *useHttp;
		CCheckBoxView *filesList, *filesTree, *filesExpl;
		CCheckBoxView *newsList, *newsTree, *newsExpl;
		SMyColorRow fontChat, fontPrivChat, fontPrev, fontNews;
	} mViews;
	CCheckBoxView *mSoundChecks[kSoundCheckCount];

private:
	CContainerView *MakeGeneralTab();
	CContainerView *MakeDisplayTab();
	CContainerView *MakeSoundTab();
	CContainerView *MakeAdvancedTab();
};

// The first-run wizard's panes over the framework's wizard: welcome, the name, the icon, and ready. The name box
// and the picker come back for reading after the run.
CWizard *MakeFirstRunWizard(const u8 *inUserName, u16 inIconID, const u8 *inServerHost, CTextView **outName,
	CMyOptIconTab **outIcons);
