/*
 * Builds and sends the private message and broadcast transactions. Each constructor fills the
 * field data, sends the request and marks progress 1 of 2. Process then waits for the reply, marks
 * 2 of 2 and finishes.
 */
#include "CMyMessageTasks.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UText.h"

#define PSTR(s) ((const u8 *)(s))

namespace {

enum : u16 { kField_Text = 101, kField_UserID = 103, kField_Option = 113, kField_Quote = 214 };


}	// namespace

CMySendPrivMsgTask::CMySendPrivMsgTask(u16 inUserID, const void *inText, u32 inSize, u16 inOption, const void *inQuote,
	u32 inQuoteSize)
	: CMyTransactTask(PSTR("\x1A" "Sending private message..."))
{
	UFieldData::AddInteger(mFieldData, kField_UserID, inUserID);
	UFieldData::AddInteger(mFieldData, kField_Option, inOption);
	// An empty or null text or quote adds no field, so the request then carries only the user id
	// and the option.
	if (inText && inSize) UFieldData::AddField(mFieldData, kField_Text, inText, inSize);
	if (inQuote && inQuoteSize) UFieldData::AddField(mFieldData, kField_Quote, inQuote, inQuoteSize);
	SendRequest(tran_SendPrivMsg);
	SetProgress(1, 2);
}

void CMySendPrivMsgTask::Process()
{
	if (!TakeReply()) return;
	SetProgress(2, 2);
	Finish();
}

u32 CMySendPrivMsgTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return UText::Format(outText, inMaxSize, "Sending private message...");
}

CMyBroadcastTask::CMyBroadcastTask(const void *inText, u32 inSize) : CMyTransactTask(PSTR("\x0F" "Broadcasting..."))
{
	// Unlike the private message, field 101 is always added here; a null text goes as an empty
	// field.
	UFieldData::AddField(mFieldData, kField_Text, inText, inText ? inSize : 0);
	SendRequest(tran_UserBroadcast);
	SetProgress(1, 2);
}

void CMyBroadcastTask::Process()
{
	if (!TakeReply()) return;
	SetProgress(2, 2);
	Finish();
}

u32 CMyBroadcastTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return UText::Format(outText, inMaxSize, "Sending broadcast...");
}
