/*
 * Each task sends its request from its constructor. It shows step 1 of 2 with a line naming the
 * user in quotes, fills mFieldData with the user id and any option, and calls SendRequest. Process
 * does nothing until TakeReply yields the reply, then marks step 2 of 2 and finishes; the client
 * information reply is first handed to the application's information window for that user.
 * GetShortDesc gives a shorter line, with a generic wording when the name is empty.
 */
#include "CMyUserTasks.h"
#include "Corvane.h"
#include "UFieldData.h"
#include "UText.h"

namespace {

enum : u16 { kField_Name = 101, kField_UserID = 103, kField_Option = 113 };
const u8 kNoText[] = {0};

// A row's text with the name between curly quotes, length-prefixed.
void QuotedText(u8 *outText, const char *inFormat, const u8 *inName)
{
	// The count FormatShortDesc answers becomes the length byte; at most 255 bytes follow it, so
	// outText needs 256.
	outText[0] = (u8)FormatShortDesc(outText + 1, 255, inFormat, inName);
}

}	// namespace

CMyGetClientInfoTask::CMyGetClientInfoTask(u16 inUserID, const u8 *inName) : CMyTransactTask(kNoText), mUserID(inUserID)
{
	// The name is cut to kUserNameMax, and that cut name is the one the progress line, the short
	// description and the information window show.
	_CopyPString(mUserName, inName, kUserNameMax);
	u8 text[256];
	QuotedText(text, "Get info for \xD2%#s\xD3", mUserName);
	SetProgress(1, 2, text);
	UFieldData::AddInteger(mFieldData, kField_UserID, inUserID);
	SendRequest(tran_GetClientInfoText);
}

void CMyGetClientInfoTask::Process()
{
	if (!TakeReply()) return;
	gApp->SetUserInfoWinContent(mUserID, mUserName, mFieldData);
	SetProgress(2, 2);
	Finish();
}

u32 CMyGetClientInfoTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	if (!mUserName[0]) return UText::Format(outText, inMaxSize, "Get user info...");
	return FormatShortDesc(outText, inMaxSize, "Get info for: %#s...", mUserName);
}

CMyDisconnectUserTask::CMyDisconnectUserTask(u16 inUserID, const u8 *inName, u16 inOption) : CMyTransactTask(kNoText)
{
	_CopyPString(mName, inName, 255);
	u8 text[256];
	QuotedText(text, "Disconnect user \xD2%#s\xD3", mName);
	SetProgress(1, 2, text);
	UFieldData::AddInteger(mFieldData, kField_UserID, inUserID);
	// The option field goes out only for a ban, and the name only with a permanent ban when there
	// is a name.
	if (inOption) UFieldData::AddInteger(mFieldData, kField_Option, inOption);
	if (inOption == disconnect_Permanent && mName[0]) UFieldData::AddPString(mFieldData, kField_Name, mName);
	SendRequest(tran_DisconnectUser);
}

void CMyDisconnectUserTask::Process()
{
	if (!TakeReply()) return;
	SetProgress(2, 2);
	Finish();
}

u32 CMyDisconnectUserTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	if (!mName[0]) return UText::Format(outText, inMaxSize, "Disconnecting user...");
	return FormatShortDesc(outText, inMaxSize, "Disconnecting user: %#s...", mName);
}
