// The application's options: the options window and what saving it changes, the first-run wizard, the colour
// sets, and the community server the wizard connects to.
#include "Corvane.h"
#include "CCheckBoxView.h"
#include "CMyChatWin.h"
#include "CMyViewTextImageWin.h"
#include "CTextView.h"
#include "CWindowList.h"
#include "CWizard.h"
#include "CorvaneOptionsWin.h"
#include "CorvaneTasks.h"
#include "CorvaneWindows.h"
#include "UApplication.h"
#include "UEditText.h"
#include "UMemory.h"
#include "USound.h"
#include "UText.h"
#include "UTooltip.h"
#include "UTransact.h"
#include "UWindow.h"

#define PSTR(s) ((const u8 *)(s))

namespace {

// Length-prefixed, with room for a 255-byte address; _SetDefaultServerAddress replaces it, and the
// wizard connects to it.
u8 gDefaultServerAddress[256] = "\x19" "community.corvane.example";

// Stored in place of an automatic response that is turned on with an empty text.
const u8 kDefaultAutoResponse[] = "\x34" "I'm not able to respond right now. Please try later!";
const u16 kSocksPort = 1080;

bool SameText(const u8 *inA, const u8 *inB)
{
	// The lengths are compared first, then that many bytes; neither pointer may be null.
	return inA[0] == inB[0] && UMemory::Equal(inA + 1, inB + 1, inA[0]);
}

// Non-printing characters shown as '*'; an empty name and a name of one space are no names.
bool CleanName(u8 *ioName)
{
	UText::ReplaceNonPrinting(ioName + 1, ioName[0], 0, '*');
	// Example: a name of one byte, a control character, becomes "*" and is kept; "" and " " are
	// refused.
	return ioName[0] && !(ioName[0] == 1 && ioName[1] == ' ');
}

struct StModal {
	// The depth rises for the object's scope and falls when it ends, on a throw too.
	explicit StModal(u8 &ioDepth) : depth(ioDepth) { depth++; }
	~StModal() { depth--; }
	u8 &depth;
};

}

const u8 *_GetDefaultServerAddress()
{
	return gDefaultServerAddress;
}

void _SetDefaultServerAddress(const u8 *inAddress)
{
	// At most 255 bytes are copied.
	_CopyPString(gDefaultServerAddress, inAddress, 255);
}

void CMyApplication::SetChatColor(SMyColorInfo &ioPublic, SMyColorInfo &ioPrivate)
{
	// Sizes are clamped before storing, so the stored options and the windows get the same values.
	// The public set goes to the main chat, the private set to every private chat window.
	CMyPrefs::ClampTextSize(ioPublic);
	CMyPrefs::ClampTextSize(ioPrivate);
	mOptions.ColorPublicChat = ioPublic;
	mOptions.ColorPrivateChat = ioPrivate;
	if (mChatWin) mChatWin->SetTextColor(ioPublic);
	for (CMyChatWin *win = CMyChatWin::GetFirst(); win; win = win->GetNext()) win->SetTextColor(ioPrivate);
}

// Open text previews take the set at once; a picture preview has no text to colour.
void CMyApplication::SetViewTextColor(SMyColorInfo &ioColors)
{
	CMyPrefs::ClampTextSize(ioColors);
	mOptions.ColorViewText = ioColors;
	// The list is indexed from 1.
	for (u32 i = 1; i <= mViewWinList.GetItemCount(); i++) mViewWinList.GetItem(i)->SetTextColor(ioColors);
}

bool CMyApplication::ApplyOptions(const u8 *inName, const u8 *inFirewall, u16 inIconID, const SMyOptions &inOptions)
{
	SMyOptions o = inOptions;
	// changed collects only what the server sees: the name, the icon, the three refusal and
	// response flags and the response text. When it is true while connected, the user's
	// information is sent again, and it is returned.
	bool changed = !SameText(inName, mUserName);
	_CopyPString(mUserName, inName, kMaxNameText);
	_CopyPString(mFirewallAddress.name, inFirewall, 255);
	// An address containing ':' gets port 0; one without gets kSocksPort. Example: "proxy:8080"
	// gives 0, "proxy" gives 1080.
	mFirewallAddress.port = UMemory::SearchByte(':', inFirewall + 1, inFirewall[0]) ? 0 : kSocksPort;
	// No marked icon (the user's own is not in the picker) is no change.
	if (inIconID && inIconID != mIconID) {
		changed = true;
		mIconID = inIconID;
	}
	if (!mSoundDisabled) USound::SetCanPlay(o.SoundPrefs.playSounds);
	mOptions.SoundPrefs = o.SoundPrefs;
	mOptions.bShowPrivMsgAtBack = o.bShowPrivMsgAtBack;
	mOptions.bQueueTransfers = o.bQueueTransfers;
	mOptions.bShowJoinLeaveInChat = o.bShowJoinLeaveInChat;
	// The date and time choice is taken only while join and leave messages are shown; otherwise
	// the stored choice stays.
	if (o.bShowJoinLeaveInChat) mOptions.bShowDateTime = o.bShowDateTime;
	mOptions.bBrowseFolders = o.bBrowseFolders;
	if (o.bToolbarButtonsTop != mOptions.bToolbarButtonsTop) {
		mOptions.bToolbarButtonsTop = o.bToolbarButtonsTop;
		if (mToolsWin) {
			mToolsWin->mButtonsTop = o.bToolbarButtonsTop;
			mToolsWin->SetViewsPosition();
		}
	}
	mOptions.bMagneticWindows = o.bMagneticWindows;
	// Snap sounds are passed only when magnetic windows are on and bit 0 of the magnetic-window
	// sound preference is set; otherwise both sound ids are 0.
	bool snapSounds = o.bMagneticWindows && (mOptions.SoundPrefs.magneticWindows & 1);
	UWindow::EnableSnapWindows(o.bMagneticWindows, snapSounds ? 137 : 0, snapSounds ? 138 : 0);
	if (o.nFilesWindow != mOptions.nFilesWindow) {
		mOptions.nFilesWindow = o.nFilesWindow;
		// A new files window style takes effect by closing every file window and showing the
		// public files again.
		DoCloseAllFileWindows();
		DoShowPublicFiles();
	}
	if (o.nNewsWindow != mOptions.nNewsWindow) {
		mOptions.nNewsWindow = o.nNewsWindow;
		// Composers with text stay open (DoCloseAllNewsWindows): nothing typed is lost.
		DoCloseAllNewsWindows();
		DoShowNewsWin();
	}
	if (o.bRefusePrivateMsg != mOptions.bRefusePrivateMsg || o.bRefusePrivateChat != mOptions.bRefusePrivateChat ||
		o.bAutomaticResponse != mOptions.bAutomaticResponse)
		changed = true;
	mOptions.bRefusePrivateMsg = o.bRefusePrivateMsg;
	mOptions.bRefusePrivateChat = o.bRefusePrivateChat;
	mOptions.bAutomaticResponse = o.bAutomaticResponse;
	// The response text counts only while automatic response is on; a text left empty is stored as
	// the default response.
	if (o.bAutomaticResponse && !SameText(o.psAutomaticResponseText, mOptions.psAutomaticResponseText)) {
		changed = true;
		_CopyPString(mOptions.psAutomaticResponseText, o.psAutomaticResponseText[0] ? o.psAutomaticResponseText
			: kDefaultAutoResponse, kAutoResponseMax);
	}
	mOptions.bShowTooltips = o.bShowTooltips;
	UTooltip::SetEnable(o.bShowTooltips);
	mOptions.bUseHttp = o.bUseHttp;
	SetChatColor(o.ColorPublicChat, o.ColorPrivateChat);
	SetNewsColor(o.ColorNews);
	SetViewTextColor(o.ColorViewText);
	if (mIsConnected && mIsAgreed && mTpt && changed) {
		StFieldData fields;
		GetClientUserInfo(fields);
		UTransact::SendTransaction(mTpt, tran_SetUserInfo, fields);
	}
	return changed;
}

bool CMyApplication::DoOptions()
{
	// One modal window at a time: Ctrl+F1 under the options window, or any other, opens nothing.
	if (mHasQuit || mModalDepth || UApplication::IsQuitting()) return false;
	// The options window shows whether sound can play now, not only what was stored.
	mOptions.SoundPrefs.playSounds = USound::IsCanPlay();
	if (!mIconID) mIconID = kDefaultUserIconID;
	CMyOptionsWin *win = new CMyOptionsWin;
	u8 name[kMaxNameText + 1], firewall[kFirewallTextMax + 1];
	SMyOptions options = mOptions;
	u16 icon = 0;
	bool saved = false;
	{
		StModal modal(mModalDepth);
		try {
			win->mViews.iconTab->SetIconID(mIconID);
			win->SetInfo(mUserName, mFirewallAddress.name, mOptions);
			if (mSoundDisabled) {
				win->mSoundChecks[0]->SetEnable(false);
				win->UpdateSoundChecks();
			}
			UWindow::SetVisible(win->mWindow, 1);
			while (!saved) {
				if (!win->ProcessModal()) {
					// Cleared so that the IsWindow checks below don't delete the window twice.
					win = nullptr;	// deleted under its loop
					break;
				}
				if (!win->HasHit() || mHasQuit) break;	// the program quits
				u32 id = win->GetHitID();
				if (id == kOptionsHit_Cancel) break;
				if (id == kOptionsHit_JoinLeave) win->ShowHideDateTime();
				else if (id == kOptionsHit_AutoResponse) win->ShowHideAutomaticResponseText();
				else if (id == kOptionsHit_PlaySounds) win->UpdateSoundChecks();
				else if (id == kOptionsHit_Save) {
					// The options start again from mOptions at each Save, so a Save refused for
					// its name leaves nothing behind.
					options = mOptions;
					win->GetInfo(name, firewall, options);
					if (!CleanName(name)) {
						ShowMessageBox(kMsgBox_EmptyUserName, nullptr);
						// An unusable name shows a message and keeps the window open.
						continue;
					}
					icon = win->mViews.iconTab->GetIconID();
					saved = true;
				}
			}
		} catch (...) {
			if (gWindowList.IsWindow(win)) delete win;
			throw;
		}
	}
	if (gWindowList.IsWindow(win)) delete win;
	if (!saved) return false;
	ApplyOptions(name, firewall, icon, options);
	// The preferences are written only after a Save that applied.
	WritePrefs();
	return true;
}

void CMyApplication::DoWizard()
{
	if (mHasQuit || mModalDepth || UApplication::IsQuitting()) return;
	u8 host[kMaxHostText + 1];
	u16 port;
	// The port is parsed but not used here; only the host goes to the wizard and to DoConnect.
	_ParseServerAddress(gDefaultServerAddress, host, port);
	CTextView *nameView = nullptr;
	CMyOptIconTab *icons = nullptr;
	CWizard *wizard = MakeFirstRunWizard(mUserName, mIconID, host, &nameView, &icons);
	bool finished = false;
	{
		StModal modal(mModalDepth);
		try {
			finished = wizard->Process();
		} catch (...) {
			if (gWindowList.IsWindow(wizard)) delete wizard;
			throw;
		}
	}
	// A wizard deleted inside its loop ends here, with nothing applied and no connection.
	if (!gWindowList.IsWindow(wizard)) return;	// deleted under its loop
	if (finished) {
		u8 name[kMaxNameText + 1];
		name[0] = (u8)UEditText::GetText(nameView->mText, name + 1, kMaxNameText);
		// An empty name would reach the server as none: the name held so far stays instead.
		if (CleanName(name)) _CopyPString(mUserName, name, kMaxNameText);
		// An icon ID of 0 means none was marked, so the current icon stays.
		if (u16 icon = icons->GetIconID()) mIconID = icon;
	}
	delete wizard;
	// The wizard connects to the default server only if it was finished and no quit began.
	if (finished && !mHasQuit && !UApplication::IsQuitting())
		DoConnect(gDefaultServerAddress, host, nullptr, nullptr, false);
}
