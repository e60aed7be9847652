// The application's task list and its session: connecting, logging in, the agreement, server transactions.
#include "Corvane.h"
#include "CorvaneWindows.h"
#include "CorvaneTasks.h"
#include "CMyChatTasks.h"
#include "CMyDownloadBannerTask.h"
#include "CMyGetBannerTask.h"
#include "CorvaneBannerWin.h"
#include "SMyServerTran.h"
#include "CMyFileInfoWin.h"
#include "CMyGetTrackServListTask.h"
#include "CMyNewsReadHistory.h"
#include "CMyOldNewsWin.h"
#include "CorvaneNews.h"
#include "CMyMessageTasks.h"
#include "CMyUserTasks.h"
#include "CWindowList.h"
#include "UApplication.h"
#include "UDateTime.h"
#include "UError.h"
#include "UMemory.h"
#include "UText.h"
#include "UTimer.h"
#include "UTransact.h"
#include "UWindow.h"

// Answers the task list view of the tasks window, or null while the application or that window is
// absent; every caller checks for null, so tasks run and count whether or not the window exists.
static CMyTaskListView *TaskView()
{
	return gApp && gApp->mTasksWin ? gApp->mTasksWin->mViews.list : nullptr;
}

// Posts a processing pass before the task is listed; the pass runs later from the message queue,
// by which time the task is in both the view and mTaskList.
void CMyApplication::AddTask(CMyTask *inTask, const u8 *inText)
{
	Require(inTask);
	ScheduleTaskProcess();
	if (CMyTaskListView *view = TaskView()) view->AddTask(inTask, inText);
	mTaskList.AddItem(inTask);
}

// The task leaves mTaskList before its view row goes. Posting the next pass is wrapped because
// this runs inside task destructors, where an escaping exception would end the program.
void CMyApplication::RemoveTask(CMyTask *inTask)
{
	if (!inTask) return;
	mTaskList.RemoveItem(inTask);
	if (CMyTaskListView *view = TaskView()) view->RemoveTask(inTask);
	try {
		ScheduleTaskProcess();
	} catch (const SError &) {
		// Runs inside task destructors.
	}
}

// The task is only marked in the view and the finish timer restarted; the task object stays in
// mTaskList with mIsFinished set until KillFinishedTasks or another removal deletes it.
void CMyApplication::FinishTask(CMyTask *inTask)
{
	if (!inTask) return;
	if (CMyTaskListView *view = TaskView()) view->ShowFinishedBar(inTask);
	if (mFinishTaskTimer) UTimer::Start(mFinishTaskTimer, kFinishTaskDelay, 0);
}

void CMyApplication::SetTaskProgress(CMyTask *inTask, u32 inValue, u32 inMax, const u8 *inText)
{
	if (CMyTaskListView *view = TaskView()) view->SetTaskProgress(inTask, inValue, inMax, inText);
}

void CMyApplication::ScheduleTaskProcess()
{
	PostAppMessage(msg_ProcessTasks);
}

// Login and agreed tasks belong to the session itself: a failure in one ends the whole connection
// rather than only that task.
static bool IsSessionTask(CMyTask *inTask)
{
	return dynamic_cast<CMyLoginTask *>(inTask) || dynamic_cast<CMyAgreedTask *>(inTask);
}

// The count is re-read on every pass of the loop, so tasks added during Process are processed in
// the same pass. When a task throws, it is removed (or the session ends) and the error is
// rethrown, so tasks after it wait for the next pass.
void CMyApplication::ProcessTasks()
{
	mActiveTaskCount = mQueuedTaskCount = 0;
	for (u32 i = 1; i <= mTaskList.GetItemCount(); i++) {
		CMyTask *task = mTaskList.GetItem(i);
		if (task->mIsFinished) continue;
		try {
			task->Process();
		} catch (const SError &) {
			// The task may be gone already if Process ended the session.
			if (mTaskList.GetItemIndex(task)) {
				if (IsSessionTask(task)) KillTasksAndDisconnect();
				else delete task;
			}
			throw;
		}
		// Process may delete its own task, so the index check must come first; the && keeps
		// mIsFinished from being read on a deleted task.
		if (mTaskList.GetItemIndex(task) && !task->mIsFinished) {
			if (task->mStage == 0) mQueuedTaskCount++;
		}
	}
	CMyTaskListView *view = TaskView();
	u32 rows = view ? view->GetItemCount() : 0;
	// Active is the view's rows less the queued tasks, never below zero: 5 rows with 2 queued
	// gives 3; 1 row with 2 queued gives 0.
	mActiveTaskCount = (u16)(rows > mQueuedTaskCount ? rows - mQueuedTaskCount : 0);
	UpdateInfoBar();
}

void CMyApplication::KillFinishedTasks()
{
	// Runs from the end because each delete takes its task out of mTaskList, which would shift the
	// items not yet visited.
	for (u32 i = mTaskList.GetItemCount(); i >= 1; i--) {
		if (i > mTaskList.GetItemCount()) continue;	// a destructor removed more than its own task
		CMyTask *task = mTaskList.GetItem(i);
		if (task->mIsFinished) delete task;
	}
}

// Each deleted task's destructor must take it out of mTaskList, or the count never drops and this
// loop never ends.
void CMyApplication::KillAllTasks()
{
	while (u32 count = mTaskList.GetItemCount()) delete mTaskList.GetItem(count);
}

// A task is first when no task listed before it answers true to QueueUnder. A task missing from
// the list breaks into the debugger and answers true, so it is not held back.
bool CMyApplication::IsFirstQueuedTask(CMyTask *inTask)
{
	u32 index = mTaskList.GetItemIndex(inTask);
	if (!index) {
		UDebug::DebugBreak("task not in list!");
		return true;
	}
	for (u32 i = 1; i < index; i++)
		if (mTaskList.GetItem(i)->QueueUnder()) return false;
	return true;
}

// Only unfinished tracker-list fetches count, so a finished fetch for the same tracker gives
// false.
bool CMyApplication::SearchTrackServTask(u16 inTrackerID)
{
	for (u32 i = 1; i <= mTaskList.GetItemCount(); i++) {
		CMyGetTrackServListTask *task = dynamic_cast<CMyGetTrackServListTask *>(mTaskList.GetItem(i));
		if (task && !task->mIsFinished && task->GetTrackerID() == inTrackerID) return true;
	}
	return false;
}

// The server's text in field 100 is posted even with a zero error code; a non-zero code schedules
// a task pass and then raises a general error of code 1, whose last argument tells whether a text
// was found.
void CMyApplication::CheckServerError(u32 inError, TFieldData inFields)
{
	u8 text[kServerTranTextMax + 1];
	ReadServerText(inFields, 100, text);
	if (text[0]) PostAppMessage(msg_ServerError, text, text[0] + 1u, 10);
	if (inError == 0) return;
	ScheduleTaskProcess();
	__Fail(errorType_General, 1, __FILE__, __LINE__, false, text[0] != 0);
}

void CMyApplication::ProcessAll()
{
	// The session is flagged connected but the transport has dropped: data already received is
	// handled first, its errors swallowed, then the session ends and a pass refreshes the counts.
	if (mIsConnected && mTpt && !UTransact::IsConnected(mTpt)) {
		try {
			ProcessIncomingData();
		} catch (const SError &) {
			// What the server sent before the loss must not keep the session from ending.
		}
		// Must be read before KillTasksAndDisconnect, which clears mDisconnectMsgPosted; a server
		// that sent a goodbye text gets no second "connection lost" message.
		bool saidGoodbye = mDisconnectMsgPosted;
		KillTasksAndDisconnect();
		if (!saidGoodbye) PostAppMessage(msg_ConnectionLost);
		ProcessTasks();
		return;
	}
	// The pending agreement is tried after the tasks, so a login task that just finished lets it
	// through in the same call.
	ProcessTasks();
	ProcessPendingAgreement();
	ProcessIncomingData();
}

void CMyApplication::KillTasksAndDisconnect()
{
	// Tasks marked stand-alone outlive the session; the others go, back to front for the same
	// reason as in KillFinishedTasks.
	for (u32 i = mTaskList.GetItemCount(); i >= 1; i--) {
		if (i > mTaskList.GetItemCount()) continue;
		CMyTask *task = mTaskList.GetItem(i);
		if (!task->mIsStandAlone) delete task;
	}
	if (mTpt) {
		UTransact::Disconnect(mTpt);
		UTransact::Dispose(mTpt);
		mTpt = nullptr;
	}
	// A new serial makes any loop holding the old one stop: ProcessIncomingData and the running
	// agreement window both compare against it.
	mSessionSerial++;
	mDisconnectMsgPosted = false;
	UMemory::Dispose(mPendingAgreement);
	mPendingAgreement = nullptr;
	// The banner URL is dropped only when the server had sent its own community banner.
	if (mCommunityBannerID) {
		mIsAppBanner = false;
		mBannerURL[0] = 0;
	}
	mIsConnected = mIsAgreed = 0;
	mCommunityBannerID = 0;
	ClearAgreementImage();
	UMemory::Dispose(mAgreementText);
	mAgreementText = nullptr;
	if (!mIsAppBanner) {
		// The server's banner goes down with its session, and the rotation's pages take over again.
		if (mBannerStartTime) GetResourceBanner();
		mBannerStartTime = 0;
		GetRemoteBanner();
	}
	ShowNotConnected();
	if (mConnectedUsersWin) mConnectedUsersWin->mViews.list->DeleteAll();
	ClearCacheLists();
	DeleteSessionWindows();
	// Online time adds up across sessions: connected at 1000 seconds and ended at 1600 adds 600 to
	// mTotalSecsOnline.
	if (mConnectStartSecs) {
		mTotalSecsOnline += UDateTime::GetSeconds() - mConnectStartSecs;
		mConnectStartSecs = 0;
	}
	if (mToolsWin) mToolsWin->SetStatusText(PSTR("\x0D" "Not Connected"));
	mServerName[0] = 0;
	mUserLogin[0] = 0;
	ForgetPassword();
	UMemory::Clear(&mAddress, sizeof(mAddress));
	CMyAccess::ClearAll(mMyAccess);
	mHasUserAccess = false;
}

// The file, file information, user information, private chat and invitation windows, and the news windows, after
// which the read history is written.
void CMyApplication::DeleteSessionWindows()
{
	// Uploads are cleared before the file windows close, and the news read history is written
	// after the news windows are gone.
	ClearPendingUploads();
	DoCloseAllFileWindows();
	DoCloseAllNewsWindows();
	delete mOldNewsWin;
	mOldNewsWin = nullptr;
	if (mNZHist) {
		try {
			mNZHist->PurgeToDisk();
		} catch (const SError &err) {
			Error(err);	// the session still ends; the marks of the file before stay
		}
	}
	// Walks backwards because deleting a window can take it out of gWindowList; the guard skips
	// indices a destructor made invalid.
	for (u32 i = gWindowList.GetCount(); i >= 1; i--) {
		if (i > gWindowList.GetCount()) continue;
		if (CMyFileInfoWin *win = dynamic_cast<CMyFileInfoWin *>(gWindowList.GetWindow(i))) delete win;
	}
	DeleteChatSessionWindows();
}

void CMyApplication::ForgetPassword()
{
	// The whole buffer, length byte included, is zeroed rather than just emptied.
	UMemory::Clear(mUserPassword, sizeof(mUserPassword));
}

void CMyApplication::ClearAgreementImage()
{
	UMemory::Dispose(mAgreementImage);
	mAgreementImage = nullptr;
	mAgreementImageType = 0;
	mAgreementImageURL[0] = mAgreementImageComment[0] = 0;
	mAgreementResolveLevel = 0;
	mAgreementImageCount = 0;
}

void CMyApplication::DoDisconnect()
{
	// With no session and no transport nothing runs, so a repeated disconnect does not bump the
	// serial or redo the teardown.
	if (mIsConnected || mTpt) KillTasksAndDisconnect();
}

void CMyApplication::DoStopTask()
{
	CMyTaskListView *view = TaskView();
	CMyTask *task = view ? view->GetSelectedTask() : nullptr;
	if (!task || task->mIsFinished) return;
	CMyDummyTask *dummy = dynamic_cast<CMyDummyTask *>(task);
	// Stopping any connect, login or agreed step, or a dummy login task, ends the session; other
	// dummy tasks cannot be stopped.
	if (dynamic_cast<CMyConnectTask *>(task) || IsSessionTask(task) || (dummy && dummy->IsLoginTask())) {
		DoDisconnect();
		return;
	}
	if (dummy) return;
	// A page the login waits for ends as a fetch that failed would: the agreement still comes, without its image.
	CMyGetBannerTimeTask *page = dynamic_cast<CMyGetBannerTimeTask *>(task);
	if (page && page->IsLoginTask()) {
		page->FinishBannerTask();
		return;
	}
	delete task;
}

void CMyApplication::ClearStartupInfo()
{
	UMemory::Dispose(mStartupPath);
	mStartupPath = nullptr;
	mStartupPathSize = 0;
}

void CMyApplication::DoConnect(const u8 *inAddress, const u8 *inServerName, const u8 *inLogin, const u8 *inPassword,
	bool inKeepStartupPath)
{
	// Nothing starts once the application has quit; an earlier session is ended before the new
	// credentials are stored.
	if (mHasQuit) return;
	if (!inKeepStartupPath) ClearStartupInfo();
	DoDisconnect();
	_CopyPString(mUserLogin, inLogin, kMaxLoginText);
	_CopyPString(mUserPassword, inPassword, kMaxLoginText);
	u8 host[kMaxHostText + 1];
	u16 port;
	_ParseServerAddress(inAddress, host, port);
	// A missing port takes kDefaultBasePort; with the HTTP option the connection goes to the base
	// plus 2, so a base of 6000 connects on 6002.
	mBasePortNum = port ? port : (u32)kDefaultBasePort;
	mAddress.type = addressType_InternetName;
	mAddress.port = (u16)(mBasePortNum + (mOptions.bUseHttp ? 2 : 0));
	_CopyPString(mAddress.name, host, kMaxHostText);
	u8 display[kMaxServerNameText + 1];
	// An empty or null server name shows the host instead.
	if (inServerName && inServerName[0]) _CopyPString(display, inServerName, kMaxServerNameText);
	else _CopyPString(display, host, kMaxServerNameText);
	DisplayServerName(display);
	// The connect task is not kept here: from now on it lives in mTaskList, which deletes it.
	new CMyConnectTask;
	mServerVers = 0;
	if (mChatWin) mChatWin->ClearText();
}

void CMyApplication::MakeTransactor()
{
	DisposeTransactor();
	// Any earlier transactor is disposed first; the new serial and cleared flags keep a new
	// transport from inheriting the last session's state.
	mTpt = UTransact::New(transport_TCP, !mOptions.bUseHttp, 0);
	UTransact::SetMessageHandler(mTpt, MessageHandler, this);
	UTransact::SetVersion(mTpt, 0x4352564E, 2);	// 'CRVN'
	mSessionSerial++;
	mDisconnectMsgPosted = false;
	mHasUserAccess = false;
}

void CMyApplication::DisposeTransactor()
{
	// Unlike KillTasksAndDisconnect this leaves the serial, tasks and windows as they are.
	UTransact::Dispose(mTpt);
	mTpt = nullptr;
	mIsConnected = mIsAgreed = 0;
}

void CMyApplication::StartTransactorConnect()
{
	// The address size follows the host's length byte, so it changes with the name.
	u32 size = mAddress.name[0] + 5u;
	if (mFirewallAddress.name[0])
		// The handshake runs over the firewall's connection as over a direct one, so it needs the same limit.
		UTransport::StartConnectThruFirewall(UTransact::GetTransport(mTpt), &mAddress, size, &mFirewallAddress,
			mFirewallAddress.name[0] + 5u, kConnectTimeout, 0);
	else UTransact::StartConnect(mTpt, &mAddress, size, kConnectTimeout);
}

static bool HasUnfinishedLoginTask()
{
	for (u32 i = 1; i <= gApp->mTaskList.GetItemCount(); i++) {
		CMyTask *task = gApp->mTaskList.GetItem(i);
		if (!task->mIsFinished && dynamic_cast<CMyLoginTask *>(task)) return true;
	}
	return false;
}

void CMyApplication::ProcessTran_ShowAgreement(TFieldData inFields)
{
	if (mAgreementWin) return;	// one agreement at a time
	if (HasUnfinishedLoginTask()) {
		// The login reply comes first: the agreement waits for the login task instead of a nested loop.
		UMemory::Dispose(mPendingAgreement);
		mPendingAgreement = nullptr;
		// The fields are cloned because the receive loop reuses its field data for the next
		// transaction.
		mPendingAgreement = UMemory::Clone(UFieldData::GetDataHandle(inFields));
		return;
	}
	TakeAgreement(inFields);
}

void CMyApplication::ProcessPendingAgreement()
{
	// The agreement waits while any login task is unfinished.
	if (!mPendingAgreement || HasUnfinishedLoginTask()) return;
	TFieldData fields = UFieldData::New(mPendingAgreement, 0);
	// Ownership moves to the holder before use, so the data is disposed even if TakeAgreement
	// throws; it is dropped unshown if the session ended or an agreement window is up.
	mPendingAgreement = nullptr;
	StFieldData holder;
	UFieldData::Dispose(holder.mRef);
	holder.mRef = fields;
	if (mIsConnected && !mAgreementWin) TakeAgreement(fields);
}

void CMyApplication::TakeAgreement(TFieldData inFields)
{
	// Server banner tasks end and unfinished dummy tasks finish before the agreement is taken.
	EndServerBannerTasks();
	for (u32 i = 1; i <= mTaskList.GetItemCount(); i++)
		if (CMyDummyTask *dummy = dynamic_cast<CMyDummyTask *>(mTaskList.GetItem(i)))
			if (!dummy->mIsFinished) dummy->FinishDummyTask();
	SMyAgreement agreement;
	ReadAgreement(inFields, agreement);
	UMemory::Dispose(mAgreementText);
	mAgreementText = nullptr;
	if (u32 size = agreement.textSize) {
		mAgreementText = UMemory::NewHandle(size);
		StHandleLocker lock(mAgreementText);
		UFieldData::GetField(inFields, 101, lock.Data(), size);
	}
	ClearAgreementImage();
	mNoAgreement = agreement.noAgreement;
	u32 type = agreement.imageType;
	// A URL image is fetched by a task that posts msg_ShowAgreement when done; the text is already
	// kept, and the image arrives with the fetch.
	if (type == kImageType_URL && agreement.hasAddress) {
		CMyTask *fetch = new CMyGetBannerTask(PSTR("\x14" "Loading Agreement..."), agreement.address,
			msg_ShowAgreement);
		// A fetch that cannot start posts nothing: the agreement must still come.
		if (fetch->mIsFinished) PostAppMessage(msg_ShowAgreement);
		return;
	}
	// An embedded image is copied from field 151, sized by imageSize; a zero size leaves the
	// agreement without an image.
	if (type && type != kImageType_URL) {
		if (u32 size = agreement.imageSize) {
			mAgreementImage = UMemory::NewHandle(size);
			StHandleLocker lock(mAgreementImage);
			UFieldData::GetField(inFields, 151, lock.Data(), size);
			mAgreementImageType = type;
			_CopyPString(mAgreementImageURL, agreement.address, sizeof(mAgreementImageURL) - 1);
		}
	}
	PostAppMessage(msg_ShowAgreement);
}

// The agreement runs while its own session lives: a new session's connected flag does not keep it up.
struct SAgreementWatch {
	// The application the watched session belongs to.
	CMyApplication *app;
	// mSessionSerial as it was when the window opened.
	u32 serial;
	// A reconnect during the window counts as its end: with serial 7 captured and a new session at
	// 9, this answers false even though mIsConnected is true again.
	static bool SessionLives(void *inContext)
	{
		SAgreementWatch *w = (SAgreementWatch *)inContext;
		return w->app->mIsConnected && w->app->mSessionSerial == w->serial && !w->app->mHasQuit;
	}
};

void CMyApplication::DoShowAgreement()
{
	if (!mIsConnected || mAgreementWin || mHasQuit) return;
	// With no agreement, or nothing to show, the session goes straight on to the agreed task.
	if (mNoAgreement || (!mAgreementText && !mAgreementImage)) {
		new CMyAgreedTask;
		if (mNoAgreement && mAgreementImage) DoShowServerBannerToolbar();
		else if (!mIsAppBanner) GetRemoteBanner();
		return;
	}
	CMyAgreementWin *win = new CMyAgreementWin;
	u32 serial = mSessionSerial;
	bool alive = true;	// cleared when the window goes while it runs
	try {
		bool shown = mAgreementImage && win->SetImageHdl(mAgreementImage, mAgreementImageType, mAgreementImageURL,
			mAgreementImageComment, mAgreementResolveLevel);
		if (mAgreementText) {
			win->SetTextHdl(mAgreementText);
			// The window now holds the text handle, so the application forgets it.
			mAgreementText = nullptr;
		} else if (!shown) {
			delete win;
			new CMyAgreedTask;
			if (!mIsAppBanner) GetRemoteBanner();
			return;
		}
		mAgreementWin = win;
		mModalDepth++;
		SAgreementWatch watch = {this, serial};
		// The window runs modally; alive is cleared if the window is deleted while it runs, so it
		// is not deleted twice.
		u32 answer = win->Process(SAgreementWatch::SessionLives, &watch, &alive);
		mModalDepth--;
		mAgreementWin = nullptr;
		if (alive) delete win;
		win = nullptr;
		// An answer to a session that has since ended or been replaced is ignored.
		if (serial != mSessionSerial || !mIsConnected) return;
		// Answer 1 agrees and 2 disagrees; any other answer does nothing.
		if (answer == 1) {
			new CMyAgreedTask;
			if (shown) DoShowServerBannerToolbar();
			else if (!mIsAppBanner) GetRemoteBanner();
		} else if (answer == 2) PostAppMessage(msg_Disagreed);
	} catch (...) {
		// Any failure undoes the modal state, drops the image and ends the session before
		// rethrowing.
		if (mAgreementWin) {
			mAgreementWin = nullptr;
			mModalDepth--;
		}
		if (alive) delete win;
		ClearAgreementImage();
		DoDisconnect();
		throw;
	}
}

void CMyApplication::ProcessTran_DisconnectMsg(TFieldData inFields)
{
	u8 text[kServerTranTextMax + 1];
	ReadServerText(inFields, 101, text);
	if (!text[0]) return;
	// Marks the goodbye so ProcessAll does not also post a lost connection; an empty text leaves
	// the flag as it was.
	mDisconnectMsgPosted = true;
	PostAppMessage(msg_DisconnectMessage, text, text[0] + 1u);
}

void CMyApplication::ProcessIncomingData()
{
	if (!mIsConnected || !mTpt) return;
	StFieldData fields;
	u32 serial = mSessionSerial;
	// A handler that disconnects or reconnects changes mTpt or the serial, which ends the loop
	// before another session is opened.
	while (mTpt && serial == mSessionSerial) {
		TTransactSession session = UTransact::NewReceiveSession(mTpt, 0, transactMode_Complete);
		if (!session) return;
		try {
			UTransact::ReceiveSessionData(session, fields);
			u16 type = UTransact::GetSessionReceiveType(session);
			UTransact::DisposeSession(session);
			// Nulling the session keeps the catch from disposing it a second time if the dispatch
			// throws.
			session = nullptr;
			DispatchTransaction(type, fields);
		} catch (...) {
			UTransact::DisposeSession(session);
			throw;
		}
	}
}

// The session's own handlers and those of chat, messages and users, and the flat board's pushes; what belongs to
// files is empty until it is built.
void CMyApplication::DispatchTransaction(u16 inType, TFieldData inFields)
{
	// Transaction types not listed are ignored.
	switch (inType) {
		case tran_ServerMsg: ProcessTran_ServerMsg(inFields); break;
		case tran_ChatMsg: ProcessTran_ChatMsg(inFields); break;
		case tran_InviteToChat: ProcessTran_InviteToChat(inFields); break;
		case tran_NotifyChatChangeUser: ProcessTran_NotifyChatChangeUser(inFields); break;
		case tran_NotifyChatDeleteUser: ProcessTran_NotifyChatDeleteUser(inFields); break;
		case tran_NotifyChatSubject: ProcessTran_NotifyChatSubject(inFields); break;
		case tran_NotifyChangeUser: ProcessTran_NotifyChangeUser(inFields); break;
		case tran_NotifyDeleteUser: ProcessTran_NotifyDeleteUser(inFields); break;
		case tran_UserBroadcast: ProcessTran_UserBroadcast(inFields); break;
		case tran_ShowAgreement:
			ProcessTran_ShowAgreement(inFields);
			break;
		case tran_DisconnectMsg:
			ProcessTran_DisconnectMsg(inFields);
			break;
		case tran_UserAccess:
			ProcessTran_UserAccess(inFields);
			break;
		case tran_ServerBanner:
			ProcessTran_ServerBanner(inFields);
			break;
		case tran_NewOldNewsMsg:
			ProcessTran_NewMsg(inFields);
			break;
		case tran_DownloadInfo:
			ProcessTran_DownloadInfo(inFields);
			break;
		default:
			break;
	}
}

void CMyApplication::ProcessTran_UserAccess(TFieldData inFields)
{
	// Any field data counts as access received, even if the bits cannot be read; the access is
	// then pushed to every window either way.
	if (inFields) mHasUserAccess = true;
	u8 bits[kUserAccessSize];
	u32 size;
	if (ReadUserAccess(inFields, bits, size)) CMyAccess::SetFromData(mMyAccess, bits, size);
	if (mToolsWin) mToolsWin->SetAccess(mMyAccess, mBannerTasks);
	if (mConnectedUsersWin) mConnectedUsersWin->SetAccess(mMyAccess);
	SetFileWindowsAccess();
	SetNewsWindowsAccess();
	SetUserWindowsAccess();
}

void CMyApplication::UpdateInfoBar()
{
	if (!mToolsWin) return;
	u8 desc[256];
	desc[0] = 0;
	bool hasTask = false;
	// Only the first unfinished task is described; its length byte is cut to a u8 with at most 255
	// characters asked for.
	for (u32 i = 1; i <= mTaskList.GetItemCount() && !hasTask; i++) {
		CMyTask *task = mTaskList.GetItem(i);
		if (task->mIsFinished) continue;
		desc[0] = (u8)task->GetShortDesc(desc + 1, 255);
		hasTask = true;
	}
	SMyInfoBarState state = {};
	// The bar shows connected only once the agreement has been accepted too.
	state.isConnected = mIsConnected && mIsAgreed;
	state.serverName = mServerName;
	state.userCount = mConnectedUsersWin ? mConnectedUsersWin->mViews.list->GetItemCount() : 0;
	state.activeTasks = mActiveTaskCount;
	state.queuedTasks = mQueuedTaskCount;
	state.firstTaskDesc = hasTask ? desc : nullptr;
	mToolsWin->UpdateInfoBar(state);
}
