// Public and private chat: sending, receiving, the private chats' members and subjects, and invitations.
#include "Corvane.h"
#include "CMyChatInviteWin.h"
#include "CMyChatScram.h"
#include "CMyChatSubjectWin.h"
#include "CMyChatTasks.h"
#include "CMyChatText.h"
#include "CMyChatWin.h"
#include "CMyMessageTasks.h"
#include "CMyPrivMsgWin.h"
#include "CMyUserInfoWin.h"
#include "CMyUserListView.h"
#include "CorvaneWindows.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UApplication.h"
#include "UEditText.h"
#include "UFieldData.h"
#include "UMath.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransact.h"
#include "UWindow.h"
#include "SMyServerTran.h"

#define PSTR(s) ((const u8 *)(s))

namespace {

// Field ids of the transactions built and read here. The same constant serves for sending and for
// reading, so changing one changes both directions.
enum : u16 { kField_Text = 101, kField_Name = 102, kField_UserID = 103, kField_Icon = 104, kField_Alternate = 109,
	kField_Flags = 112, kField_ChatID = 114, kField_Subject = 115 };
// Passed to SetAutoBounds when a private chat window is opened, each paired with kAutoReference.
enum : u16 { kAutoCentred = 2, kAutoNoCover = 12, kAutoReference = 4 };
// DoInviteDrop ignores any hit whose type differs from this.
enum : u32 { kDropHitType = 4 };
enum : s32 { kSound_Chat = 129, kSound_Join = 130, kSound_Leave = 131, kSound_ChatInvite = 136 };
// With mServerVers below this, ProcessTran_InviteToChat answers an invitation itself: it sends the
// automatic response or a refusal, and it rejects the invitation when refusing.
const u16 kFirstVersionAnsweringInvites = 151;

// In pork mode DoChatSend sends one of these five, picked at random, in place of the typed text.
const char *const kPorkTexts[] = {"doze frogz are gunna pay", "pork pork", "pork pork pork", "pork pork pork pork",
	"pork"};

// With no transport the fields are dropped without a word, so callers need no connection check of
// their own before sending.
void SendFields(u16 inType, TFieldData inFields)
{
	if (gApp->mTpt) UTransact::SendTransaction(gApp->mTpt, inType, inFields);
}

// Sends a transaction whose only field is the chat id, the form that leaving and rejecting use.
void SendChatID(u16 inType, u32 inChatID)
{
	StFieldData fields;
	UFieldData::AddInteger(fields, kField_ChatID, (s32)inChatID);
	SendFields(inType, fields);
}

// The entry's text, cleaned for the wire, into outText[kMaxChatSendSize + 1]; the entry is left empty. False,
// with the entry as it was, when it is too long.
bool TakeEntryText(CTextView *inEntry, u8 *outText, u32 &outSize)
{
	// The size is checked before the text is detached, so a text that is too long stays in the
	// entry for the user to shorten.
	outSize = UEditText::GetTextSize(inEntry->mText);
	if (outSize > kMaxChatSendSize) return false;
	// Detaching the handle is what leaves the entry empty; StHdl holds the detached text for the
	// rest of the call.
	StHdl text(inEntry->DetachTextHandle());
	// At most kMaxChatSendSize bytes are read, which keeps the last byte of outText free. A null
	// handle counts as an empty text.
	outSize = text ? UMemory::Read(text, 0, outText, kMaxChatSendSize) : 0;
	// CleanChatText may shorten the text, and the size it returns replaces the one read.
	outSize = CleanChatText(outText, outSize);
	return true;
}

}	// namespace

void CMyApplication::DoChatSend(bool inAlternate)
{
	// A missing session or window ends the call silently; only a missing privilege is reported to
	// the user.
	if (!IsInSession() || !mChatWin) return;
	if (!HasGeneralPriv(kPriv_SendChat)) {
		RefuseCommand("You are not allowed to participate in chat.");
		return;
	}
	CTextView *entry = mChatWin->mViews.sendText;
	if (UEditText::IsEmpty(entry->mText)) return;
	StFieldData fields;
	// Pork mode throws away what was typed, still empties the entry, and adds nothing to
	// mTotalChatBytes. It also skips the alternate flag and scrambling.
	if (mPorkMode) {
		const char *text = kPorkTexts[UMath::GetRandom(1, 5) - 1];
		UFieldData::AddCString(fields, kField_Text, text);
		SendFields(tran_ChatSend, fields);
		entry->SetText(nullptr, 0);
		return;
	}
	// inAlternate comes from an open hit of kHit_AltOpen in RouteChatCommand and is sent as the
	// value 1 in the alternate field.
	if (inAlternate) UFieldData::AddInteger(fields, kField_Alternate, 1);
	// One byte more than the maximum, so that a full-size text still has room for the scramble
	// marker at text[kMaxChatSendSize].
	u8 text[kMaxChatSendSize + 1];
	u32 size;
	if (!TakeEntryText(entry, text, size)) {
		ShowMessageBox(msgBox_ChatTooLong, nullptr);	// the text stays in the entry
		return;
	}
	// Scrambling needs both the flag and the table, and SetScramble sets them together. The marker
	// is added after ChatScram has run, so the marker itself goes out unscrambled.
	if (mScramChat && mScramTable) {
		ChatScram(text, size);
		text[size++] = kScramMarker;
	}
	UFieldData::AddField(fields, kField_Text, text, size);
	SendFields(tran_ChatSend, fields);
	// The byte count includes the marker when there is one. AnnounceStatistics reports this total.
	mTotalChatBytes += size;
}

void CMyApplication::DoPrivChatSend(CMyChatWin *inWin, bool inAlternate)
{
	// Chat id 0 names the public chat in received messages, so a window without a chat id sends
	// nothing here. Private chat has neither pork mode nor scrambling.
	if (!IsInSession() || !inWin || !inWin->mChatID) return;
	if (!HasGeneralPriv(kPriv_SendChat)) {
		RefuseCommand("You are not allowed to participate in chat.");
		return;
	}
	CTextView *entry = inWin->mText.sendText;
	if (UEditText::IsEmpty(entry->mText)) return;
	StFieldData fields;
	if (inAlternate) UFieldData::AddInteger(fields, kField_Alternate, 1);
	UFieldData::AddInteger(fields, kField_ChatID, (s32)inWin->mChatID);
	u8 text[kMaxChatSendSize + 1];
	u32 size;
	if (!TakeEntryText(entry, text, size)) {
		ShowMessageBox(msgBox_ChatTooLong, nullptr);
		return;
	}
	UFieldData::AddField(fields, kField_Text, text, size);
	SendFields(tran_ChatSend, fields);
	mTotalChatBytes += size;
}

void CMyApplication::ProcessTran_ChatMsg(TFieldData inFields)
{
	// Chat id 0, or a missing field, routes the text to the public window. Any other id routes it
	// to the private window with that id, and text for an id that has no window is dropped.
	u32 chatID = (u32)UFieldData::GetInteger(inFields, kField_ChatID);
	SMyChatTextViews *text = nullptr;
	if (chatID) {
		CMyChatWin *win = CMyChatWin::GetChatWinByID(chatID);
		if (win) text = &win->mText;
	} else if (mChatWin && UWindow::IsVisible(mChatWin->mWindow)) {
		text = &mChatWin->mViews;	// text for a hidden public window is lost
	}
	u32 size = UFieldData::GetFieldSize(inFields, kField_Text);
	// Nothing is allocated when there is no target or no text.
	if (!text || !size) return;
	StPtr bytes(UMemory::New(size));
	// The count GetField returns replaces size, so only bytes that were actually copied get
	// appended.
	size = UFieldData::GetField(inFields, kField_Text, bytes, size);
	// Only public chat is unscrambled, in line with DoChatSend, which scrambles only public text.
	if (!chatID && mScramChat && mUnscramTable) ChatUnscram((u8 *)(TPtr)bytes, size, mUnscramTable);
	// The sound plays only when Append answers true.
	if (text->Append(bytes, size, true) && mOptions.SoundPrefs.chat) PlaySound(kSound_Chat);
}

// Each DoOpenPrivateChat overload takes one user id from its window and passes a one-element list
// to CMyInviteNewChatTask. The task is made with new and not kept here. An id of 0, meaning no one
// is selected, does nothing.
void CMyApplication::DoOpenPrivateChat()
{
	if (!IsInSession() || !mConnectedUsersWin) return;
	u32 id = mConnectedUsersWin->mViews.list->GetSelectedUserID(nullptr);
	if (id) new CMyInviteNewChatTask(&id, 1);
}

void CMyApplication::DoOpenPrivateChat(CMyUserInfoWin *inWin)
{
	if (!IsInSession() || !inWin) return;
	u32 id = inWin->mUserID;
	if (id) new CMyInviteNewChatTask(&id, 1);
}

void CMyApplication::DoOpenPrivateChat(CMyChatWin *inWin)
{
	if (!IsInSession() || !inWin) return;
	u32 id = inWin->mViews.list->GetSelectedUserID(nullptr);
	if (id) new CMyInviteNewChatTask(&id, 1);
}

void CMyApplication::DoOpenPrivateChat(CMyPrivMsgWin *inWin)
{
	if (!IsInSession() || !inWin) return;
	u32 id = inWin->mUserID;
	if (id) new CMyInviteNewChatTask(&id, 1);
}

void CMyApplication::DoClosePrivateChat(CMyChatWin *inWin)
{
	if (!inWin) return;
	// The id is read before the window is deleted. A leave is sent only for a private chat, and
	// only while connected.
	u32 chatID = inWin->mChatID;
	delete inWin;
	if (chatID && mIsConnected && mTpt) SendChatID(tran_LeaveChat, chatID);
}

void CMyApplication::DoAcceptChatInvite(CMyChatInviteWin *inWin)
{
	if (!inWin) return;
	u32 chatID = inWin->mChatID;
	delete inWin;
	// The invitation window is gone in every case by this point. A chat that already has a window
	// is never opened a second time.
	if (!IsInSession() || !chatID || CMyChatWin::GetChatWinByID(chatID)) return;
	CMyChatWin *win = new CMyChatWin;
	// If any setup step throws, the half-built window is deleted and the exception passes on, so
	// no window is left registered without its chat id.
	try {
		win->SetAutoBounds(kAutoCentred, kAutoReference);
		win->SetAutoBounds(kAutoNoCover, kAutoReference);
		win->mChatID = chatID;
		win->SetTextColor(mOptions.ColorPrivateChat);
		win->SetAccess(mMyAccess);
		UWindow::SetVisible(win->mWindow, 1);
	} catch (...) {
		delete win;
		throw;
	}
	// The join starts only once the window carries its chat id, so GetChatWinByID can find it when
	// the members and text of the chat come in.
	new CMyJoinChatTask(chatID);
}

void CMyApplication::DoRejectChatInvite(CMyChatInviteWin *inWin)
{
	if (!inWin) return;
	u32 chatID = inWin->mChatID;
	delete inWin;
	if (mIsConnected && mTpt) SendChatID(tran_RejectChatInvite, chatID);
}

void CMyApplication::DoSetChatSubject(CMyChatWin *inWin)
{
	if (!IsInSession() || !inWin) return;
	u8 subject[kChatSubjectMax];
	u32 size = inWin->GetSubject(subject, sizeof(subject));
	// Both are copied because the subject dialog is modal. A different mSessionSerial after it
	// means a new session, and the chat id belongs to the old one, so nothing is sent.
	u32 chatID = inWin->mChatID, serial = mSessionSerial;
	u8 text[kChatSubjectMax];
	u32 textSize;
	// The window may go while the dialog runs: only the chat's id is used after it.
	if (!CMyChatSubjectWin::Run(subject, size, text, textSize)) return;
	if (!mIsConnected || !mTpt || serial != mSessionSerial) return;
	StFieldData fields;
	UFieldData::AddInteger(fields, kField_ChatID, (s32)chatID);
	UFieldData::AddField(fields, kField_Subject, text, textSize);
	SendFields(tran_SetChatSubject, fields);
}

void CMyApplication::ProcessTran_InviteToChat(TFieldData inFields)
{
	SMyChatInvite invite;
	ReadChatInvite(inFields, invite);
	u32 chatID = invite.chatID;
	u16 inviter = invite.userID;
	// Take an old server whose user has both the automatic response and refusal set. The automatic
	// response is sent in place of a refusal message, and the invitation is still rejected.
	if (mServerVers < kFirstVersionAnsweringInvites && mTpt) {
		bool refuse = mOptions.bRefusePrivateChat;
		if (mOptions.bAutomaticResponse) {
			const u8 *answer = mOptions.psAutomaticResponseText;
			// The stored response is length-prefixed: byte 0 holds the length and the text follows
			// it.
			new CMySendPrivMsgTask(inviter, answer + 1, answer[0], privMsg_AutoResponse, nullptr, 0);
		} else if (refuse) {
			new CMySendPrivMsgTask(inviter, nullptr, 0, privMsg_ChatRefusal, nullptr, 0);
		}
		if (refuse) {
			SendChatID(tran_RejectChatInvite, chatID);
			return;
		}
	}
	if (!chatID) return;	// the public chat: nothing to join
	// A repeated invitation to the same chat brings the existing invitation window forward instead
	// of opening a second one.
	if (CMyChatInviteWin *open = CMyChatInviteWin::FindByChatID(chatID)) {
		UWindow::BringToFront(open->mWindow);
		return;
	}
	if (mOptions.SoundPrefs.chatInvite) PlaySound(kSound_ChatInvite);
	UApplication::ShowWantsAttention();
	CMyChatInviteWin *win = new CMyChatInviteWin(chatID, invite.name);
	UWindow::SetVisible(win->mWindow, 1);
}

// One transaction covers both a join and a change. UpdateUser answers true only for a user already
// in the list, and it returns the old name in old.
void CMyApplication::ProcessTran_NotifyChatChangeUser(TFieldData inFields)
{
	CMyChatWin *win = CMyChatWin::GetChatWinByID((u32)UFieldData::GetInteger(inFields, kField_ChatID));
	if (!win) return;
	u16 id = (u16)UFieldData::GetInteger(inFields, kField_UserID);
	s16 icon = (s16)UFieldData::GetInteger(inFields, kField_Icon);
	u16 flags = (u16)UFieldData::GetInteger(inFields, kField_Flags);
	u8 name[kUserNameMax + 1];
	UFieldData::GetPString(inFields, kField_Name, name, sizeof(name));
	// The scroll position is read before the user is added, so a list that was at its bottom stays
	// there after the new row appears.
	bool atBottom = win->mViews.listScroll->IsScrolledToBottom();
	u8 old[kUserNameMax + 1];
	if (win->mViews.list->UpdateUser(id, icon, flags, name + 1, name[0], old)) {
		// A change that leaves the name as it was, only the icon or flags, adds no line and plays
		// no sound.
		if (UText::Equal(old + 1, old[0], name + 1, name[0])) return;
		win->mText.AppendLine(chatLine_Rename, old, name, true);
		if (mOptions.SoundPrefs.chat) PlaySound(kSound_Chat);
		return;
	}
	win->mViews.list->AddUser(id, icon, flags, name + 1, name[0]);
	if (mOptions.SoundPrefs.join) PlaySound(kSound_Join);
	if (atBottom) win->mViews.listScroll->ScrollToBottom();
	if (!mOptions.bShowJoinLeaveInChat) return;
	win->mText.AppendLine(chatLine_ChatJoined, name, nullptr, true);
	if (mOptions.bShowDateTime) win->mText.AppendDateLine(chatLine_ChatDate, true);
}

void CMyApplication::ProcessTran_NotifyChatDeleteUser(TFieldData inFields)
{
	CMyChatWin *win = CMyChatWin::GetChatWinByID((u32)UFieldData::GetInteger(inFields, kField_ChatID));
	if (!win) return;
	u8 name[kUserNameMax + 1];
	// A user who is not in this chat's list produces neither sound nor line.
	if (!win->mViews.list->DeleteUserByID((u16)UFieldData::GetInteger(inFields, kField_UserID), name)) return;
	if (mOptions.SoundPrefs.leave) PlaySound(kSound_Leave);
	if (!mOptions.bShowJoinLeaveInChat) return;
	win->mText.AppendLine(chatLine_ChatLeft, name, nullptr, true);
	if (mOptions.bShowDateTime) win->mText.AppendDateLine(chatLine_ChatDate, true);
}

void CMyApplication::ProcessTran_NotifyChatSubject(TFieldData inFields)
{
	SMyChatSubject subject;
	ReadChatSubject(inFields, subject);
	if (CMyChatWin *win = CMyChatWin::GetChatWinByID(subject.chatID)) win->SetSubject(subject.subject);
}

// A user dropped on a private chat: invited into it.
void CMyApplication::DoInviteDrop(const SHitMsgData &inHit)
{
	// A larger claimed size is cut to kMaxHitDataSize before ReadInviteHit sees it.
	u32 size = inHit.dataSize < (u32)kMaxHitDataSize ? inHit.dataSize : (u32)kMaxHitDataSize;
	u32 userID, chatID;
	if (inHit.type != kDropHitType || !ReadInviteHit(inHit.data, size, userID, chatID)) return;
	// The user id is sent as a 16-bit value elsewhere, so anything above 0xFFFF is refused. Chat
	// id 0 is the public chat, which takes no invitations.
	if (!IsInSession() || !userID || userID > 0xFFFF || !chatID) return;
	StFieldData fields;
	UFieldData::AddInteger(fields, kField_UserID, (s32)userID);
	UFieldData::AddInteger(fields, kField_ChatID, (s32)chatID);
	SendFields(tran_InviteToChat, fields);
}

// Closes every private chat window, every invitation window and every user info window. The two
// loops end only because each delete takes the window out of the list that GetFirst and
// GetItemCount read.
void CMyApplication::DeleteChatSessionWindows()
{
	while (CMyChatWin *win = CMyChatWin::GetFirst()) delete win;
	CMyChatInviteWin::DeleteAll();
	while (u32 n = mUserInfoWinList.GetItemCount()) delete mUserInfoWinList.GetItem(n);
}
