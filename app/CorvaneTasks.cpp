/*
 * Runs the chain of tasks that takes the client from connecting to a logged-in session. Each task
 * adds its row through gApp when constructed and removes it when destroyed. The application calls
 * Process again and again, and each task moves on until Finish marks it done. CMyConnectTask polls
 * the connection and then creates CMyLoginTask. The login reply branches on the server version:
 * older servers are sent the user info at once, while newer ones wait for an agreement that
 * CMyAgreedTask answers. Each transact task keeps one session, which is disposed once its reply
 * has been read into mFieldData.
 */
#include "CorvaneTasks.h"
#include "Corvane.h"
#include "CorvaneWindows.h"
#include "UError.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransact.h"
#include "UTransport.h"
#include "UWindow.h"
#include <cstring>

void InvertLoginText(const u8 *inText, u8 *outText, u32 inMaxSize)
{
	u32 size = inText ? inText[0] : 0;
	// Clamps the text so it fits with its length byte. For example, inMaxSize 10 with a length of
	// 20 gives 9 text bytes.
	if (size + 1 > inMaxSize) size = inMaxSize ? inMaxSize - 1 : 0;
	if (!inMaxSize) return;
	outText[0] = (u8)size;
	// Each byte is complemented, so 0x41 goes out as 0xBE.
	for (u32 i = 1; i <= size; i++) outText[i] = (u8)~inText[i];
}

u32 FormatShortDesc(u8 *outText, u32 inMaxSize, const char *inFormat, const u8 *inText)
{
	// A null text is formatted as an empty one.
	static const u8 kEmpty[1] = {0};
	return UText::Format(outText, inMaxSize, inFormat, inText ? inText : kEmpty);
}

static u32 CopyShortDesc(u8 *outText, u32 inMaxSize, const char *inText)
{
	// Copies without a length byte or terminator, cut to inMaxSize, and answers the number of
	// bytes copied.
	u32 size = (u32)std::strlen(inText);
	if (size > inMaxSize) size = inMaxSize;
	UMemory::Copy(outText, inText, size);
	return size;
}

CMyTask::CMyTask(const u8 *inText, u16 inStage) : mStage(inStage), mIsFinished(0), mIsStandAlone(0)
{
	// This runs while the object is still only a CMyTask. The application is handed the pointer
	// before any derived part has been built.
	gApp->AddTask(this, inText);
}

CMyTask::~CMyTask()
{
	// When gApp is null there is no list left to remove the task from.
	if (gApp) gApp->RemoveTask(this);
}

void CMyTask::Process() {}

bool CMyTask::QueueUnder()
{
	return false;
}

u32 CMyTask::GetShortDesc(u8 *, u32)
{
	return 0;
}

void CMyTask::SetProgress(u32 inValue, u32 inMax, const u8 *inText)
{
	gApp->SetTaskProgress(this, inValue, inMax, inText);
}

void CMyTask::Finish()
{
	mIsFinished = 1;
	gApp->FinishTask(this);
}

CMyTransactTask::~CMyTransactTask()
{
	UTransact::DisposeSession(mTranSession);
}

void CMyTransactTask::SendRequest(u16 inType)
{
	// Sending needs the transport that MakeTransactor created.
	Require(gApp->mTpt);
	mTranSession = UTransact::NewSendSession(gApp->mTpt, inType);
	UTransact::SendSessionData(mTranSession, mFieldData);
}

bool CMyTransactTask::TakeReply()
{
	u32 error = 0;
	if (!TakeReplyError(error)) return false;
	gApp->CheckServerError(error, mFieldData);
	return true;
}

bool CMyTransactTask::TakeReplyError(u32 &outError)
{
	// This is polled. It answers false until the whole reply is in, and also after the session has
	// already been taken.
	if (!mTranSession || !UTransact::IsSessionReceiveComplete(mTranSession)) return false;
	UTransact::ReceiveSessionData(mTranSession, mFieldData);
	outError = UTransact::GetSessionReceiveError(mTranSession);
	UTransact::DisposeSession(mTranSession);
	// The session is nulled after disposal, so later calls here, IsReceiving and the destructor
	// all find no session.
	mTranSession = nullptr;
	return true;
}

bool CMyTransactTask::IsReceiving()
{
	if (!mTranSession || UTransact::IsSessionReceiveComplete(mTranSession)) return false;
	// The reply's received and total sizes drive the row's bar, for example 4000 of 16000 bytes.
	SetProgress(UTransact::GetSessionReceiveTransferedSize(mTranSession),
		UTransact::GetSessionReceiveSize(mTranSession));
	return true;
}

CMyDummyTask::CMyDummyTask(const u8 *inText, bool inIsLoginTask) : CMyTask(inText), mIsLoginTask(inIsLoginTask) {}

void CMyDummyTask::FinishDummyTask()
{
	Finish();
}

CMyConnectTask::CMyConnectTask() : CMyTask(PSTR("\x17" "Connecting to Server..."))
{
	// The transactor exists before the first Process, where stage 1 starts the connect.
	gApp->MakeTransactor();
	gApp->ScheduleTaskProcess();
}

CMyConnectTask::~CMyConnectTask()
{
	// A finished connect keeps its transactor. An unfinished one that is deleted tears the
	// transactor down and shows that the client is not connected.
	if (mIsFinished || !gApp) return;
	gApp->DisposeTransactor();
	gApp->ShowNotConnected();
}

void CMyConnectTask::Process()
{
	// The first pass only starts the connect. Every later pass polls the status.
	if (mStage == 1) {
		gApp->StartTransactorConnect();
		gApp->ShowConnecting();
		SetProgress(1, 3);
		mStage = 2;
		return;
	}
	u16 status;
	try {
		status = UTransact::GetConnectStatus(gApp->mTpt);
	} catch (const SError &err) {
		// Only General error 7 posts msg_HandshakeRefused and then fails again with the same
		// error. Any other error propagates unchanged.
		if (err.type != errorType_General || err.id != 7) throw;
		gApp->PostAppMessage(msg_HandshakeRefused);
		__Fail(errorType_General, 7, __FILE__, __LINE__, false, true);
	}
	if (status == 2) SetProgress(2, 3);
	// Status 2 moves the bar to 2 of 3. Any status but 3 returns and keeps polling.
	if (status != 3) return;
	SetProgress(3, 3);
	// Finish comes before the login task is created, so the destructor keeps the transactor.
	Finish();
	gApp->mIsConnected = 1;
	new CMyLoginTask(gApp->mUserLogin, gApp->mUserPassword);
}

u32 CMyConnectTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return FormatShortDesc(outText, inMaxSize, "Connecting to %#s...", gApp->mServerName);
}

CMyLoginTask::CMyLoginTask(const u8 *inLogin, const u8 *inPassword) : CMyTransactTask(PSTR("\x0D" "Logging in..."))
{
	u8 text[256];
	InvertLoginText(inLogin, text, sizeof(text));
	UFieldData::AddPString(mFieldData, 105, text);
	InvertLoginText(inPassword, text, sizeof(text));
	UFieldData::AddPString(mFieldData, 106, text);
	// The inverted login and password are wiped from the buffer once they are in mFieldData.
	UMemory::Clear(text, sizeof(text));
	UFieldData::AddInteger(mFieldData, 160, kClientVersion);
	SendRequest(tran_Login);
	// The inverted wire form has gone out: the password is kept no longer.
	gApp->ForgetPassword();
	SetProgress(1, 2);
}

void CMyLoginTask::Process()
{
	if (!TakeReply()) return;
	// The reply changes most windows at once and sends several requests: each window asks the system for its
	// redraw once, and the requests go in one call.
	StRefreshBatch batch;
	StSendBatch sends;
	// A reply without field 160 counts as version 0, so it takes the old-server path.
	gApp->mServerVers = UFieldData::GetFieldSize(mFieldData, 160) ? (u16)UFieldData::GetInteger(mFieldData, 160) : 0;
	if (gApp->mServerVers < kFirstAgreementVersion) LoggedInToOldServer();
	else LoggedInToNewServer();
	if (gApp->mOptions.SoundPrefs.login) gApp->PlaySound(133);
	SetProgress(2, 2);
	Finish();
}

void CMyLoginTask::LoggedInToOldServer()
{
	// The reply's fields are cleared so that the request carries only the name (102) and the icon
	// (104).
	UFieldData::DeleteAllFields(mFieldData);
	UFieldData::AddPString(mFieldData, 102, gApp->mUserName);
	UFieldData::AddInteger(mFieldData, 104, gApp->mIconID);
	UTransact::SendTransaction(gApp->mTpt, tran_SetUserInfo, mFieldData);
	gApp->mIsAgreed = 1;
	// The bits before the buttons are shown: each button is then redrawn once, not shown, hidden for want of the
	// bits and shown again.
	CMyAccess::SetAll(gApp->mMyAccess);
	gApp->ShowConnected();
	new CMyGetOnlineUsersTask;
	gApp->ProcessStartupPath();
	if (!gApp->mIsAppBanner) gApp->GetRemoteBanner();
	gApp->ProcessTran_UserAccess(nullptr);
}

void CMyLoginTask::LoggedInToNewServer()
{
	// The row waits at 1 of 2, and it is marked as the login's wait.
	CMyDummyTask *wait = new CMyDummyTask(PSTR("\x14" "Loading Agreement..."), true);
	gApp->SetTaskProgress(wait, 1, 2, nullptr);
	// When field 161 is missing, the banner ID is 0 and the banner settings are left as they are.
	gApp->mCommunityBannerID = UFieldData::GetFieldSize(mFieldData, 161) ? (u32)UFieldData::GetInteger(mFieldData, 161) : 0;
	if (gApp->mCommunityBannerID) {
		gApp->mIsAppBanner = false;
		gApp->mBannerURL[0] = 0;
		gApp->mBannerStartTime = 0;
		gApp->GetResourceBanner();	// the community's page follows the agreement
	}
	u8 name[kMaxNameText + 1];
	UFieldData::GetPString(mFieldData, 162, name, sizeof(name));
	// An empty name in field 162 keeps the current server name. Any other name is cut to
	// kMaxNameText bytes.
	if (name[0]) _CopyPString(gApp->mServerName, name, kMaxNameText);
}

u32 CMyLoginTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return FormatShortDesc(outText, inMaxSize, "Logging in to: %#s", gApp->mServerName);
}

CMyAgreedTask::CMyAgreedTask() : CMyTransactTask(PSTR("\x0D" "Logging in..."))
{
	// An older server needs no agreement, so the task finishes without sending anything. The
	// destructor then shows nothing.
	if (gApp->mServerVers < kFirstAgreementVersion) {
		Finish();
		return;
	}
	gApp->GetClientUserInfo(mFieldData);
	SendRequest(tran_Agreed);
	SetProgress(1, 2);
}

CMyAgreedTask::~CMyAgreedTask()
{
	// A task that is deleted before its reply shows that the client is not connected.
	if (!mIsFinished && gApp) gApp->ShowNotConnected();
}

void CMyAgreedTask::Process()
{
	if (!TakeReply()) return;
	StRefreshBatch batch;
	StSendBatch sends;
	gApp->mIsAgreed = 1;
	gApp->ShowConnected();
	SetProgress(2, 2);
	Finish();
	// The users list is requested only after the agreement reply has been taken.
	new CMyGetOnlineUsersTask;
	gApp->ProcessStartupPath();
}

u32 CMyAgreedTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return CopyShortDesc(outText, inMaxSize, "Agreeing...");
}

CMyGetOnlineUsersTask::CMyGetOnlineUsersTask() : CMyTransactTask(PSTR("\x24" "Transferring list of online users..."))
{
	SendRequest(tran_GetUserNameList);
	// Marks the users window's list as loading, if that window is open.
	if (CMyUserListWin *win = gApp->mConnectedUsersWin) win->mViews.list->SetStatus(kStatus_Loading);
}

void CMyGetOnlineUsersTask::Process()
{
	// IsReceiving is asked first: while the reply is still arriving it updates the bar, and this
	// pass returns.
	if (IsReceiving() || !TakeReply()) return;
	gApp->SetOnlineUsers(mFieldData);
	Finish();
}

u32 CMyGetOnlineUsersTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return CopyShortDesc(outText, inMaxSize, "Getting list of online users...");
}
