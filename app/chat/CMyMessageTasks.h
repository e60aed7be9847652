#pragma once
// The requests of private messages (108) and broadcasts (355).
#include "CorvaneTasks.h"

enum : u16 { tran_ServerMsg = 104, tran_SendPrivMsg = 108, tran_UserBroadcast = 355 };

// Field 113 of a private message.
enum : u16 { privMsg_Message = 1, privMsg_Refusal = 2, privMsg_ChatRefusal = 3, privMsg_AutoResponse = 4 };

class CMySendPrivMsgTask : public CMyTransactTask {
public:
	// 101 only with a text, 214 only with a quote.
	CMySendPrivMsgTask(u16 inUserID, const void *inText, u32 inSize, u16 inOption, const void *inQuote,
		u32 inQuoteSize);
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

class CMyBroadcastTask : public CMyTransactTask {
public:
	CMyBroadcastTask(const void *inText, u32 inSize);
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};
