#pragma once
// The requests of private chat: opening one with users (112) and joining one on an invitation (115).
#include "CorvaneTasks.h"

enum : u16 {
	tran_ChatSend = 105,
	tran_ChatMsg = 106,
	tran_InviteNewChat = 112,
	tran_RejectChatInvite = 114,
	tran_JoinChat = 115,
	tran_LeaveChat = 116,
	tran_NotifyChatChangeUser = 117,
	tran_NotifyChatDeleteUser = 118,
	tran_NotifyChatSubject = 119,
	tran_SetChatSubject = 120
};

class CMyInviteNewChatTask : public CMyTransactTask {
public:
	CMyInviteNewChatTask(const u32 *inUserIDs, u32 inCount);
	void Process() override;	// the reply's chat gets its window, with the invited user listed
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

class CMyJoinChatTask : public CMyTransactTask {
public:
	explicit CMyJoinChatTask(u32 inChatID);
	void Process() override;	// the chat's window takes the subject and the members
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;

	u32 mChatID;
};

// How much of a received subject is read.
enum : u32 { kChatSubjectReadMax = 255 };
