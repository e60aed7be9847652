/*
 * Builds the account requests as transaction tasks. Each constructor copies the login, sets the
 * row text and starting progress, fills mFieldData and sends the request at once. The shared
 * Process finishes the task once a reply is taken. Open differs: it waits for the whole reply and
 * hands its fields to the account editor.
 */
#include "CMyAccountTasks.h"
#include "Corvane.h"
#include "UFieldData.h"
#include "UText.h"

namespace {

const u8 kNoText[] = {0};

}	// namespace

CMyAccountTask::CMyAccountTask(const u8 *inLogin, const char *inRowFormat, u32 inValue, u32 inMax, const char *inDesc,
	const char *inBareDesc)
	: CMyTransactTask(kNoText), mDesc(inDesc), mBareDesc(inBareDesc)
{
	// The login is cut to kAccountTextMax bytes. An empty one makes GetShortDesc fall back to the
	// bare description.
	_CopyPString(mName, inLogin, kAccountTextMax);
	u8 text[256];
	text[0] = (u8)FormatShortDesc(text + 1, 255, inRowFormat, mName);
	SetProgress(inValue, inMax, text);
}

void CMyAccountTask::Process()
{
	// Nothing happens until a reply has been taken; a later call tries again.
	if (!TakeReply()) return;
	// The reply completes the 1 of 2 shown since the constructor.
	SetProgress(2, 2);
	Finish();
}

u32 CMyAccountTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	if (!mName[0]) return UText::Format(outText, inMaxSize, mBareDesc);
	return FormatShortDesc(outText, inMaxSize, mDesc, mName);
}

CMyNewUserTask::CMyNewUserTask(const u8 *inName, const u8 *inLogin, const u8 *inPassword, const SMyUserAccess &inAccess)
	: CMyAccountTask(inLogin, "Creating user \xD2%#s\xD3", 1, 2, "Creating user: %#s...", "Creating user...")
{
	AddAccountFields(mFieldData, inName, inLogin, inPassword, inAccess);
	SendRequest(tran_NewUser);
	WipeFields(mFieldData);	// the password has gone out
}

CMySetUserTask::CMySetUserTask(const u8 *inName, const u8 *inLogin, const u8 *inPassword, const SMyUserAccess &inAccess)
	: CMyAccountTask(inLogin, "Modifying user \xD2%#s\xD3", 1, 2, "Modifying user: %#s...", "Modifying user...")
{
	AddAccountFields(mFieldData, inName, inLogin, inPassword, inAccess);
	SendRequest(tran_SetUser);
	WipeFields(mFieldData);
}

CMyDeleteUserTask::CMyDeleteUserTask(const u8 *inLogin)
	: CMyAccountTask(inLogin, "Deleting user \xD2%#s\xD3", 1, 2, "Deleting user: %#s...", "Deleting user...")
{
	AddLoginField(mFieldData, mName, true);
	SendRequest(tran_DeleteUser);
}

CMyOpenUserTask::CMyOpenUserTask(const u8 *inLogin)
	: CMyAccountTask(inLogin, "Opening user \xD2%#s\xD3", 0, 10, "Opening user: %#s...", "Opening user...")
{
	AddLoginField(mFieldData, mName, false);
	SendRequest(tran_GetUser);
}

void CMyOpenUserTask::Process()
{
	// A reply still arriving is not read, so the editor gets every field of it.
	if (IsReceiving() || !TakeReply()) return;
	gApp->ShowEditUserWin(mFieldData);
	Finish();
}
