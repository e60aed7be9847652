// The commands and hits of the chat, message, user and account windows, chosen by the window they come from.
#include "Corvane.h"
#include "CMyChatInviteWin.h"
#include "CMyChatWin.h"
#include "CMyEditUserWin.h"
#include "CMyPrivMsgWin.h"
#include "CMyUserInfoWin.h"
#include "CorvaneWindows.h"

namespace {

// kHit_AltOpen asks the send commands for their alternate form. kHit_Drop marks a hit that carries
// drop data for DoInviteDrop.
enum : u32 { kHit_Open = 1, kHit_AltOpen = 2, kHit_Drop = 4 };

bool IsOpenHit(const SHitMsgData *inHit)
{
	// A key command has a null hit, so it is never an open hit.
	return inHit && (inHit->type == kHit_Open || inHit->type == kHit_AltOpen);
}

}	// namespace

// inHit is nil for a key command: some ids act only as one or the other.
void CMyApplication::RouteChatCommand(u32 inCmd, CWindow *inWindow, u16 inMods, const SHitMsgData *inHit)
{
	// The user list is matched by identity and the other windows by dynamic_cast. Each cast gives
	// null unless the window is of that class, so every case below acts only for the windows it
	// names.
	bool isUserList = inWindow && inWindow == mConnectedUsersWin;
	CMyUserInfoWin *info = dynamic_cast<CMyUserInfoWin *>(inWindow);
	CMyChatWin *chat = dynamic_cast<CMyChatWin *>(inWindow);
	CMyPrivMsgWin *message = dynamic_cast<CMyPrivMsgWin *>(inWindow);
	CMyEditUserWin *editor = dynamic_cast<CMyEditUserWin *>(inWindow);
	CMyChatInviteWin *invitation = dynamic_cast<CMyChatInviteWin *>(inWindow);
	switch (inCmd) {
		case kCmd_ChatSend:
			// Sends act only on an open hit, never on a key command, and the hit type chooses the
			// alternate form.
			if (IsOpenHit(inHit)) DoChatSend(inHit->type == kHit_AltOpen);
			break;
		case kCmd_PrivChatSend:
			if (chat && IsOpenHit(inHit)) DoPrivChatSend(chat, inHit->type == kHit_AltOpen);
			break;
		case kCmd_PrivateChat:
			// The windows are tried in this order, and the first that matches decides which
			// overload runs.
			if (isUserList) DoOpenPrivateChat();
			else if (info) DoOpenPrivateChat(info);
			else if (chat) DoOpenPrivateChat(chat);
			else if (message) DoOpenPrivateChat(message);
			break;
		case kCmd_PrivateMsg:
			if (isUserList) DoSendPrivMsg();
			else if (info) DoSendPrivMsg(info);
			else if (chat) DoSendPrivMsg(chat);
			break;
		case kCmd_UserListOpen:
			if (isUserList && IsOpenHit(inHit)) DoSendPrivMsg();
			break;
		case kCmd_InviteDrop:	// the drop's data names the chat, whichever window reports it
			if (!inHit) break;
			// A drop invites. An open hit on a chat window with this id instead starts a message
			// to the user selected in its list.
			if (inHit->type == kHit_Drop) DoInviteDrop(*inHit);
			else if (chat && IsOpenHit(inHit)) DoSendPrivMsg(chat);
			break;
		case kCmd_GetClientInfo:
			if (isUserList) DoGetClientInfo();
			else if (chat) DoGetClientInfo(chat);
			else if (message) DoGetClientInfo(message);
			break;
		case kCmd_Refresh:
			if (info) DoUserInfoRefresh(info);
			break;
		case kCmd_DisconnectUser:
			if (isUserList) DoDisconnectUser(inMods);
			else if (info) DoDisconnectUser(info, inMods);
			break;
		case kCmd_ReplyMsg:
			if (message && inHit) DoReplyPrivMsg(message);
			break;
		case kCmd_FrontPrivateMsg:
			// These two act only as key commands, since any hit makes them do nothing.
			if (!inHit) DoBringFrontPrivMsg();
			break;
		case kCmd_Secret:
			if (!inHit) DoSecret();
			break;
		case kCmd_AcceptInvite:
			if (invitation && inHit) DoAcceptChatInvite(invitation);
			break;
		case kCmd_DeclineInvite:
			if (invitation && inHit) DoRejectChatInvite(invitation);
			break;
		case kCmd_ChatSubject:
			if (chat && inHit) DoSetChatSubject(chat);
			break;
		case kCmd_Broadcast:
			// These three run for any window, whether they come as a hit or as a key command.
			DoBroadcast();
			break;
		case kCmd_NewUser:
			DoNewUser();
			break;
		case kCmd_OpenUser:
			DoOpenUser();
			break;
		case kCmd_SaveEditUser:
			if (editor && inHit) DoSaveEditUser(editor);
			break;
		case kCmd_CancelEditUser:
			if (editor && inHit) DoCancelEditUser(editor);
			break;
		case kCmd_DeleteEditUser:
			if (editor && inHit) DoDeleteEditUser(editor);
			break;
		case kCmd_OpenAccount:
			if (info && inHit) DoGetUserAccountInfo(info);
			break;
		default:
			break;	// the commands of windows not built yet
	}
}
