// The users online, their client information, and disconnecting them.
#include "Corvane.h"
#include "CMyChatText.h"
#include "CMyChatWin.h"
#include "CMyPrivMsgWin.h"
#include "CMyUserInfoWin.h"
#include "CMyUserListView.h"
#include "CMyUserTasks.h"
#include "CorvaneWindows.h"
#include "CBoxView.h"
#include "CScrollerView.h"
#include "UFieldData.h"
#include "UText.h"
#include "UWindow.h"
#include "SMyServerTran.h"

#define PSTR(s) ((const u8 *)(s))

namespace {

enum : u16 { kField_Name = 102, kField_UserID = 103, kField_Icon = 104, kField_Flags = 112 };
enum : u16 { kAutoCentred = 2, kAutoReference = 4, kPatternBoxStyle = 4 };
enum : s32 { kSound_Chat = 129, kSound_Join = 130, kSound_Leave = 131 };

// A listed name against a name as the lists would keep it: a long name that only changed its flags is the same.
bool SameListedName(const u8 *inListed, const u8 *inName)
{
	// The incoming name is compared only up to kUserNameMax bytes, the most a list keeps. With
	// kUserNameMax at 63, a 70-byte name that only changed its flags still matches its listed
	// first 63 bytes.
	u32 kept = inName[0] < kUserNameMax ? inName[0] : (u32)kUserNameMax;
	return UText::Equal(inListed + 1, inListed[0], inName + 1, kept);
}

// The public transcript when its window shows: lines of user changes go there only then.
SMyChatTextViews *VisiblePublicChat()
{
	CMyOldChatWin *win = gApp->mChatWin;
	return win && UWindow::IsVisible(win->mWindow) ? &win->mViews : nullptr;
}

}	// namespace

void CMyApplication::SetOnlineUsers(TFieldData inFields)
{
	if (!mConnectedUsersWin) return;
	CMyUserListView *list = mConnectedUsersWin->mViews.list;
	// The whole list is replaced: DeleteAll also sets the not-connected status, which stays
	// visible only if the reply adds no users.
	list->DeleteAll();
	list->AddListFromFields(inFields);
}

void CMyApplication::SetUserInfoWinContent(u16 inUserID, const u8 *inName, TFieldData inFields)
{
	// An open information window for the same user is refilled and brought forward instead of a
	// second one being made.
	for (u32 i = 1; i <= mUserInfoWinList.GetItemCount(); i++) {
		CMyUserInfoWin *win = mUserInfoWinList.GetItem(i);
		if (win->mUserID != inUserID) continue;
		win->SetContent(inUserID, inName, inFields, false);
		UWindow::BringToFront(win->mWindow);
		return;
	}
	CMyUserInfoWin *win = new CMyUserInfoWin;
	try {
		if (mWindowPat) {
			// When a window pattern is set, the new window's box is drawn with it.
			win->mViews.box->SetStyle(kPatternBoxStyle);
			win->mViews.box->SetPattern(mWindowPat);
		}
		win->SetAccess(mMyAccess);
		win->SetContent(inUserID, inName, inFields, true);
		win->SetAutoBounds(kAutoCentred, kAutoReference);
		UWindow::SetVisible(win->mWindow, 1);
	} catch (...) {
		// If setting up throws, the window is deleted, so no half-built window is left.
		delete win;
		throw;
	}
}

void CMyApplication::DoGetClientInfo()
{
	if (!mConnectedUsersWin) return;
	u8 name[kUserDragNameMax + 1];
	u16 id = mConnectedUsersWin->mViews.list->GetSelectedUserID(name);
	// With no selection the id is 0, and DoGetClientInfo sends nothing.
	DoGetClientInfo(id, name);
}

void CMyApplication::DoGetClientInfo(CMyChatWin *inWin)
{
	if (!inWin) return;
	u8 name[kUserDragNameMax + 1];
	u16 id = inWin->mViews.list->GetSelectedUserID(name);
	DoGetClientInfo(id, name);
}

void CMyApplication::DoGetClientInfo(CMyPrivMsgWin *inWin)
{
	// Private message and information windows keep their own user id and name, so they need no
	// selection.
	if (inWin) DoGetClientInfo(inWin->mUserID, inWin->mUserName);
}

void CMyApplication::DoUserInfoRefresh(CMyUserInfoWin *inWin)
{
	if (inWin) DoGetClientInfo(inWin->mUserID, inWin->mUserName);
}

void CMyApplication::DoGetClientInfo(u16 inUserID, const u8 *inName)
{
	if (!IsInSession()) return;
	// The privilege is checked before the id, so a user without it is told even when no user is
	// selected.
	if (!HasGeneralPriv(kPriv_GetUserInfo)) {
		gApp->RefuseCommand("You are not allowed to get client information.");
		return;
	}
	if (inUserID) new CMyGetClientInfoTask(inUserID, inName);
}

namespace {

void DisconnectUser(u16 inUserID, const u8 *inName, u16 inMods)
{
	if (!gApp->IsInSession()) return;
	if (!gApp->HasGeneralPriv(kPriv_DisconnectUsers)) {
		gApp->RefuseCommand("You are not allowed to disconnect users.");
		return;
	}
	if (!inUserID) return;
	u16 option = disconnect_Plain;
	// Alt asks for a temporary ban and Control for a permanent one; Alt wins when both are held.
	// Declining either box sends nothing.
	if (inMods & kMod_Alt) {
		if (gApp->AskMessageBox(msgBox_TempBanUser, inName) != 1) return;
		option = disconnect_Temporary;
	} else if (inMods & kMod_Control) {
		if (gApp->AskMessageBox(msgBox_BanUser, inName) != 1) return;
		option = disconnect_Permanent;
	}
	// The box ran the event loop: the session may have ended meanwhile.
	if (gApp->IsInSession()) new CMyDisconnectUserTask(inUserID, inName, option);
}

}	// namespace

void CMyApplication::DoDisconnectUser(u16 inMods)
{
	if (!mConnectedUsersWin) return;
	u8 name[kUserDragNameMax + 1];
	u16 id = mConnectedUsersWin->mViews.list->GetSelectedUserID(name);
	DisconnectUser(id, name, inMods);
}

void CMyApplication::DoDisconnectUser(CMyUserInfoWin *inWin, u16 inMods)
{
	if (!inWin) return;
	u8 name[kUserNameMax + 1];
	// DisconnectUser gets a copy, so it never reads the window's field while its confirming box
	// runs.
	_CopyPString(name, inWin->mUserName, kUserNameMax);
	DisconnectUser(inWin->mUserID, name, inMods);
}

void CMyApplication::ProcessTran_NotifyChangeUser(TFieldData inFields)
{
	if (!mConnectedUsersWin) return;
	SMyUserChange user;	// its name whole for the lines; the lists cut what they keep
	ReadUserChange(inFields, user);
	u16 id = user.userID;
	s16 icon = user.iconID;
	u16 flags = user.flags;
	const u8 *name = user.name;
	CMyUserListView *list = mConnectedUsersWin->mViews.list;
	// Whether the list was at its bottom is read before the change, so a join at the end can keep
	// it there.
	bool atBottom = mConnectedUsersWin->mViews.listScroll->IsScrolledToBottom();
	u8 old[kUserNameMax + 1];
	// A listed id means a change: its row is updated and renames are reported. An unknown id is a
	// join.
	if (list->UpdateUser(id, icon, flags, name + 1, name[0], old)) {
		SMyChatTextViews *chat = VisiblePublicChat();
		// A rename line is added only when the listed name really changed, not for a change of
		// flags or icon; old holds the name as it was listed.
		if (chat && !SameListedName(old, name)) {
			chat->AppendLine(chatLine_Rename, old, name, false);
			if (mOptions.SoundPrefs.chat) PlaySound(kSound_Chat);
		}
		// Every private chat that lists the user updates its row and reports a rename in its own
		// transcript, whether or not the public chat shows.
		for (CMyChatWin *win = CMyChatWin::GetFirst(); win; win = win->GetNext()) {
			u8 member[kUserNameMax + 1];
			if (win->mViews.list->UpdateUser(id, icon, flags, name + 1, name[0], member) &&
				!SameListedName(member, name))
				win->mText.AppendLine(chatLine_Rename, member, name, false);
		}
		return;
	}
	// The user is appended as the last row, which is why scrolling to the bottom shows it.
	list->AddUser(id, icon, flags, name + 1, name[0]);
	if (mOptions.SoundPrefs.join) PlaySound(kSound_Join);
	if (atBottom) mConnectedUsersWin->mViews.listScroll->ScrollToBottom();
	SMyChatTextViews *chat = VisiblePublicChat();
	if (chat && mOptions.bShowJoinLeaveInChat) {
		chat->AppendLine(chatLine_Joined, name, nullptr, false);
		if (mOptions.bShowDateTime) chat->AppendDateLine(chatLine_Date, false);
	}
	// Only a join reaches UpdateInfoBar; a change returns above.
	UpdateInfoBar();
}

void CMyApplication::ProcessTran_NotifyDeleteUser(TFieldData inFields)
{
	u8 name[kUserNameMax + 1];
	// An unknown id deletes nothing and plays no sound, but UpdateInfoBar runs either way.
	if (mConnectedUsersWin &&
		mConnectedUsersWin->mViews.list->DeleteUserByID(ReadUserLeft(inFields), name)) {
		SMyChatTextViews *chat = VisiblePublicChat();
		if (chat && mOptions.bShowJoinLeaveInChat) {
			chat->AppendLine(chatLine_Left, name, nullptr, false);
			if (mOptions.bShowDateTime) chat->AppendDateLine(chatLine_Date, false);
		}
		if (mOptions.SoundPrefs.leave) PlaySound(kSound_Leave);
	}
	UpdateInfoBar();
}

void CMyApplication::SetUserWindowsAccess()
{
	// Every user information window and every private chat window takes the current access.
	for (u32 i = 1; i <= mUserInfoWinList.GetItemCount(); i++) mUserInfoWinList.GetItem(i)->SetAccess(mMyAccess);
	for (CMyChatWin *win = CMyChatWin::GetFirst(); win; win = win->GetNext()) win->SetAccess(mMyAccess);
}
