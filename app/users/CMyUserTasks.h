#pragma once
// The requests about other users: their client information (303) and disconnecting them (110).
#include "CorvaneTasks.h"
#include "CorvaneUsers.h"

enum : u16 {
	tran_NotifyChangeUser = 301,
	tran_NotifyDeleteUser = 302,
	tran_GetClientInfoText = 303,
	tran_DisconnectUser = 110
};

// Field 113 of 110: none, or a ban of a time (1) or for good (2).
enum : u16 { disconnect_Plain = 0, disconnect_Temporary = 1, disconnect_Permanent = 2 };

class CMyGetClientInfoTask : public CMyTransactTask {
public:
	CMyGetClientInfoTask(u16 inUserID, const u8 *inName);	// the name length-prefixed, at most 63 kept
	void Process() override;	// the reply goes to the user's information window
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;

	u16 mUserID;
	u8 mUserName[kUserNameMax + 1];
};

class CMyDisconnectUserTask : public CMyTransactTask {
public:
	CMyDisconnectUserTask(u16 inUserID, const u8 *inName, u16 inOption);
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;

	u8 mName[256];	// length-prefixed
};
