/*
 * Runs the two private-chat requests as transaction tasks. Each constructor puts its fields into
 * mFieldData and sends the request at once; Process is then called repeatedly until it calls
 * Finish, and turns the reply into a chat window's state. Opening a chat brings an existing window
 * for the reply's chat ID to the front or builds a new one. Joining fills the window found under
 * the task's chat ID.
 */
#include "CMyChatTasks.h"
#include "CMyChatWin.h"
#include "CMyUserListView.h"
#include "Corvane.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransact.h"
#include "UWindow.h"

#define PSTR(s) ((const u8 *)(s))

namespace {

enum : u16 { kField_Name = 102, kField_UserID = 103, kField_Icon = 104, kField_Flags = 112, kField_ChatID = 114,
	kField_Subject = 115 };
enum : u16 { kAutoCentred = 2, kAutoReference = 4 };


}	// namespace

CMyInviteNewChatTask::CMyInviteNewChatTask(const u32 *inUserIDs, u32 inCount)
	: CMyTransactTask(PSTR("\x17" "Opening private chat..."))
{
	// Every invited user becomes a separate UserID field in the same request.
	for (u32 i = 0; i < inCount; i++) UFieldData::AddInteger(mFieldData, kField_UserID, (s32)inUserIDs[i]);
	SendRequest(tran_InviteNewChat);
}

void CMyInviteNewChatTask::Process()
{
	// Nothing is done until TakeReply returns true.
	if (!TakeReply()) return;
	u32 chatID = (u32)UFieldData::GetInteger(mFieldData, kField_ChatID);
	// Chat 0 is the public one: no private window is made for it.
	CMyChatWin *win = chatID ? CMyChatWin::GetChatWinByID(chatID) : nullptr;
	if (win) UWindow::BringToFront(win->mWindow);
	else if (chatID) {
		u16 id = (u16)UFieldData::GetInteger(mFieldData, kField_UserID);
		s16 icon = (s16)UFieldData::GetInteger(mFieldData, kField_Icon);
		u16 flags = (u16)UFieldData::GetInteger(mFieldData, kField_Flags);
		u8 name[256];
		// One byte of the buffer is kept back, so at most 255 bytes of the name are read.
		u32 size = UFieldData::GetField(mFieldData, kField_Name, name, sizeof(name) - 1);
		win = new CMyChatWin;
		// The new window links itself into the chat window list. If any setup step throws, the
		// window is deleted, which unlinks it again, and the error is passed on.
		try {
			win->SetAutoBounds(kAutoCentred, kAutoReference);
			win->mChatID = chatID;
			win->SetTextColor(gApp->mOptions.ColorPrivateChat);
			win->SetAccess(gApp->mMyAccess);
			// The user is added only if UpdateUser did not find them, so no one is listed twice.
			if (!win->mViews.list->UpdateUser(id, icon, flags, name, size, nullptr))
				win->mViews.list->AddUser(id, icon, flags, name, size);
			// The window is shown only after all setup has succeeded.
			UWindow::SetVisible(win->mWindow, 1);
		} catch (...) {
			delete win;
			throw;
		}
	}
	// Progress is set to 2 of 2 so it reads as complete before the task ends.
	SetProgress(2, 2);
	Finish();
}

u32 CMyInviteNewChatTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return UText::Format(outText, inMaxSize, "Opening private chat...");
}

CMyJoinChatTask::CMyJoinChatTask(u32 inChatID) : CMyTransactTask(PSTR("\x17" "Joining private chat...")), mChatID(inChatID)
{
	UFieldData::AddInteger(mFieldData, kField_ChatID, (s32)inChatID);
	SendRequest(tran_JoinChat);
}

void CMyJoinChatTask::Process()
{
	if (!mTranSession) return;
	// While the reply is still arriving, progress shows the bytes received out of the total.
	if (!UTransact::IsSessionReceiveComplete(mTranSession)) {
		SetProgress(UTransact::GetSessionReceiveTransferedSize(mTranSession),
			UTransact::GetSessionReceiveSize(mTranSession));
		return;
	}
	// The window is looked up again at this point, because it may have closed while the request
	// was running.
	CMyChatWin *win = CMyChatWin::GetChatWinByID(mChatID);
	if (!win) {
		UTransact::DisposeSession(mTranSession);	// the window went: nothing is shown
		mTranSession = nullptr;
		Finish();
		return;
	}
	if (UTransact::GetSessionReceiveError(mTranSession)) delete win;
	TakeReply();	// reports a server's error
	u8 subject[kChatSubjectReadMax + 1];
	// The buffer holds a length byte plus up to kChatSubjectReadMax bytes of subject.
	UFieldData::GetPString(mFieldData, kField_Subject, subject, sizeof(subject));
	win->SetSubject(subject);
	// The member list is replaced with the reply's list, not merged into it.
	win->mViews.list->DeleteAll();
	win->mViews.list->AddListFromFields(mFieldData);
	Finish();
}

u32 CMyJoinChatTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return UText::Format(outText, inMaxSize, "Joining private chat...");
}
