// Private messages, the server's messages and broadcasts, and the boxes they show one at a time.
#include "Corvane.h"
#include "CMyBroadcastWin.h"
#include "CMyChatWin.h"
#include "CMyMessageTasks.h"
#include "CMyPrivMsgWin.h"
#include "CMySendPrivMsgWin.h"
#include "CMyUserInfoWin.h"
#include "CMyUserListView.h"
#include "CorvaneWindows.h"
#include "CTextView.h"
#include "SMyServerTran.h"
#include "UApplication.h"
#include "UEditText.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "USound.h"
#include "UText.h"
#include "UWindow.h"

// Casts a literal to a byte pointer. The literals passed through it begin with their own length
// byte: "\x0E" is 14, the number of characters in "Server Message".
#define PSTR(s) ((const u8 *)(s))

namespace {

enum : u16 { kField_Text = 101, kField_Name = 102, kField_UserID = 103, kField_ServerKind = 109,
	kField_Option = 113, kField_Quote = 214 };
enum : s32 { kSound_PrivMsg = 132 };
// For servers at or below this version, DoShowMessage does the refusing and automatic answering
// itself.
const u16 kLastVersionAnsweredByClient = 150;

// A field's bytes in a new handle the caller owns; null when the field is empty or missing.
THdl FieldHandle(TFieldData inFields, u16 inID)
{
	u32 size = UFieldData::GetFieldSize(inFields, inID);
	if (!size) return nullptr;
	// The field is copied while the handle is locked, so its memory stays put during GetField.
	// Release then hands ownership to the caller.
	StHdl h(UMemory::NewHandle(size));
	{
		StHandleLocker lock(h);
		UFieldData::GetField(inFields, inID, lock.Data(), size);
	}
	return h.Release();
}

// Sends the dialog's text to the user as a message of option 1, with the quote when given. Answers whether the
// dialog ends: not for an empty text.
bool SendFromDialog(CTextView *inText, u16 inUserID, THdl inQuote, bool *outSent = nullptr)
{
	if (!gApp->mIsConnected || !gApp->mTpt) return true;	// the connection dropped: close without sending
	// A null copy, an empty text, makes a beep and returns false, which keeps the dialog open for
	// the user.
	StHdl text(CopyMessageText(inText));
	if (!text) {
		USound::Beep();
		return false;
	}
	StHandleLocker lock(text);
	u32 size = UMemory::GetSize(text), quoteSize = inQuote ? UMemory::GetSize(inQuote) : 0;
	// A quote handle of size zero is sent as no quote at all.
	if (!quoteSize) new CMySendPrivMsgTask(inUserID, lock.Data(), size, privMsg_Message, nullptr, 0);
	else {
		StHandleLocker quote(inQuote);
		new CMySendPrivMsgTask(inUserID, lock.Data(), size, privMsg_Message, quote.Data(), quoteSize);
	}
	// outSent is set only once a send task has been made. An early return for a dropped connection
	// leaves it untouched.
	if (outSent) *outSent = true;
	return true;
}

}	// namespace

void CMyApplication::DoSendPrivMsg()
{
	if (!IsInSession() || !mConnectedUsersWin) {
		USound::Beep();
		return;
	}
	u8 name[kUserDragNameMax + 1];
	if (u16 id = mConnectedUsersWin->mViews.list->GetSelectedUserID(name)) DoSendPrivMsg(id, name);
}

void CMyApplication::DoSendPrivMsg(CMyUserInfoWin *inWin)
{
	if (!IsInSession() || !inWin) {
		USound::Beep();
		return;
	}
	if (inWin->mUserID) DoSendPrivMsg(inWin->mUserID, inWin->mUserName);
}

void CMyApplication::DoSendPrivMsg(CMyChatWin *inWin)
{
	if (!IsInSession() || !inWin) {
		USound::Beep();
		return;
	}
	u8 name[kUserDragNameMax + 1];
	if (u16 id = inWin->mViews.list->GetSelectedUserID(name)) DoSendPrivMsg(id, name);
}

void CMyApplication::DoSendPrivMsg(u32 inUserID, const u8 *inName)
{
	// The id is passed on as a u16, so 0 and anything above 0xFFFF are refused.
	if (!inUserID || inUserID > 0xFFFF) return;
	CMySendPrivMsgWin *win = new CMySendPrivMsgWin(inName);
	// Run keeps the dialog up until the callback returns true. Send closes it after sending, or at
	// once when the connection has dropped. Cancel closes it. Any other hit keeps it open.
	CMyDialogWin::Run(win, [&](u32 inHit) {
		if (inHit == kMessageHit_Send) return SendFromDialog(win->mViews.msgText, (u16)inUserID, nullptr);
		return inHit == kMessageHit_Cancel;
	});
}

void CMyApplication::DoReplyPrivMsg(CMyPrivMsgWin *inWin)
{
	if (!IsInSession() || !inWin) {
		USound::Beep();
		return;
	}
	// The serial and user id are copied because the dialog is modal and inWin may be deleted while
	// it runs.
	u32 serial = inWin->mSerial;
	u16 userID = inWin->mUserID;
	THdl received = UEditText::GetTextHandle(inWin->mViews.msgText->mText);
	// The received text is cloned so the quote does not depend on inWin. A further clone goes to
	// the reply window, so quote stays owned here for sending.
	StHdl quote(received && UMemory::GetSize(received) ? UMemory::Clone(received) : nullptr);
	CMySendPrivMsgWin *win = new CMySendPrivMsgWin(inWin->mUserName);
	if (quote) win->SetQuotHandle(UMemory::Clone(quote));
	bool sent = false;
	CMyDialogWin::Run(win, [&](u32 inHit) {
		if (inHit == kMessageHit_Send) return SendFromDialog(win->mViews.msgText, userID, quote, &sent);
		return inHit == kMessageHit_Cancel;
	});
	// The answered window may have gone while the dialog ran, and another been made where it was.
	if (sent)
		if (CMyPrivMsgWin *answered = CMyPrivMsgWin::FindBySerial(serial)) delete answered;
}

void CMyApplication::DoBringFrontPrivMsg()
{
	if (CMyPrivMsgWin *win = CMyPrivMsgWin::GetFirst()) UWindow::BringToFront(win->mWindow);
}

void CMyApplication::ProcessTran_ServerMsg(TFieldData inFields)
{
	UApplication::ShowWantsAttention();
	SMyServerMsg msg;
	ReadServerMsg(inFields, msg);
	// A message that carries a user id is a private message and goes to DoShowMessage.
	if (msg.userID) {
		DoShowMessage(inFields);
		return;
	}
	if (!msg.text[0]) return;
	// Straight into the queue, as every other box of this dispatch goes: they show in the order they came.
	if (msg.fromServer) QueueStandardMessage(PSTR("\x0E" "Server Message"), msg.text, 1002, 1);
	else QueueStandardMessage(PSTR("\x15" "Administrator Message"), msg.text, 1001, kSound_PrivMsg);
}

void CMyApplication::DoShowMessage(TFieldData inFields)
{
	SMyServerMsg msg;
	ReadServerMsg(inFields, msg);
	u16 userID = msg.userID, option = msg.option;
	const u8 *name = msg.name;
	// Refusals and automatic responses are themselves answers. They get no automatic reply of
	// their own, so two clients never answer each other back and forth.
	bool isAnswer = option == privMsg_Refusal || option == privMsg_ChatRefusal || option == privMsg_AutoResponse;
	// A true result means the message was refused, and it is not shown.
	if (mServerVers <= kLastVersionAnsweredByClient && AutomaticResponseOrRefuseMsg(userID, !isAnswer)) return;
	u8 title[256];
	// Format writes at most 255 bytes after the length byte, and its count becomes that byte.
	title[0] = (u8)UText::Format(title + 1, 255, "Private message from: %#s", name);
	// Refusals show as queued standard boxes instead of message windows.
	if (option == privMsg_Refusal || option == privMsg_ChatRefusal) {
		ShowStandardMessage(inFields, title, mOptions.SoundPrefs.privMsg);
		return;
	}
	CMyPrivMsgWin *win = new CMyPrivMsgWin(option != privMsg_AutoResponse);
	// If any setup step throws, the new window is deleted before the exception passes on.
	try {
		UWindow::SetTitle(win->mWindow, title);
		win->mUserID = userID;
		_CopyPString(win->mUserName, name, kUserNameMax);
		win->SetAccess(mMyAccess);
		win->SetTextHandle(FieldHandle(inFields, kField_Text));
		if (THdl quote = FieldHandle(inFields, kField_Quote)) win->SetQuotHandle(quote);
	} catch (...) {
		delete win;
		throw;
	}
	if (mOptions.SoundPrefs.privMsg) PlaySound(kSound_PrivMsg);
	// Passes 2 when the user has asked for messages at the back, 1 otherwise.
	UWindow::SetVisible(win->mWindow, mOptions.bShowPrivMsgAtBack ? 2 : 1);
}

// Answers whether the message is refused. With the automatic response on, it sends that response
// and refuses only when bRefusePrivateMsg is also set. Otherwise, refusing sends a refusal
// message. Either message is sent only when inRespond is true and a transport exists.
bool CMyApplication::AutomaticResponseOrRefuseMsg(u16 inUserID, bool inRespond)
{
	if (mOptions.bAutomaticResponse) {
		const u8 *answer = mOptions.psAutomaticResponseText;
		if (inRespond && mTpt) new CMySendPrivMsgTask(inUserID, answer + 1, answer[0], privMsg_AutoResponse, nullptr, 0);
		return mOptions.bRefusePrivateMsg;
	}
	if (!mOptions.bRefusePrivateMsg) return false;
	if (inRespond && mTpt) new CMySendPrivMsgTask(inUserID, nullptr, 0, privMsg_Refusal, nullptr, 0);
	return true;
}

void CMyApplication::ShowStandardMessage(TFieldData inFields, const u8 *inTitle, bool inSound)
{
	u8 text[kServerTranTextMax + 1];
	ReadServerText(inFields, kField_Text, text);
	// inSound picks kSound_PrivMsg or no sound at all (0).
	if (text[0]) QueueStandardMessage(inTitle, text, 1001, inSound ? kSound_PrivMsg : 0);
}

void CMyApplication::DoBroadcast()
{
	if (!IsInSession()) {
		USound::Beep();
		return;
	}
	if (!HasGeneralPriv(kPriv_Broadcast)) {
		RefuseCommand("You are not allowed to broadcast.");
		return;
	}
	CMyBroadcastWin *win = new CMyBroadcastWin;
	// Same closing rules as the message dialog: an empty text beeps and stays open, and a dropped
	// connection closes the dialog without sending.
	CMyDialogWin::Run(win, [&](u32 inHit) {
		if (inHit != kMessageHit_Send) return inHit == kMessageHit_Cancel;
		if (!mIsConnected || !mTpt) return true;
		StHdl text(CopyMessageText(win->mViews.msgText));
		if (!text) {
			USound::Beep();
			return false;
		}
		StHandleLocker lock(text);
		new CMyBroadcastTask(lock.Data(), UMemory::GetSize(text));
		return true;
	});
}

void CMyApplication::ProcessTran_UserBroadcast(TFieldData inFields)
{
	u8 text[kServerTranTextMax + 1];
	ReadServerText(inFields, kField_Text, text);
	if (text[0]) QueueStandardMessage(PSTR("\x15" "Administrator Message"), text, 1001, kSound_PrivMsg);
}

void CMyApplication::QueueStandardMessage(const u8 *inTitle, const u8 *inText, s32 inIconID, s32 inSoundID)
{
	// msg_ShowQueuedBoxes is posted only when Add answers true.
	if (mBoxQueue.Add(inTitle, inText, (s16)inIconID, (s16)inSoundID)) PostAppMessage(msg_ShowQueuedBoxes);
}

void CMyApplication::ShowQueuedMessages()
{
	// This guard makes the method safe to call again while a box is up. A nested call returns at
	// once, and the loop already running shows what it queued.
	if (mBoxQueue.mShowing || mHasQuit) return;	// the box that is up shows the rest after it
	mBoxQueue.mShowing = true;
	try {
		SMyQueuedBox box;
		while (!mHasQuit && !UApplication::IsQuitting() && mBoxQueue.Take(box))
			DisplayStandardMessage(box.title, box.text, box.icon, box.sound);
	} catch (...) {
		// The flag is cleared when a box throws, so later boxes are not blocked for good.
		mBoxQueue.mShowing = false;
		throw;
	}
	mBoxQueue.mShowing = false;
}
