// The application's messages, commands, shortcuts and menus, and the permanent windows' show commands.
#include "Corvane.h"
#include "CMyViewTextImageWin.h"
#include "CIconButtonView.h"
#include "CTextView.h"
#include "CView.h"
#include "CWindowList.h"
#include "CorvaneWindows.h"
#include "CorvaneTasks.h"
#include "CMyChatWin.h"
#include "CMyFileInfoWin.h"
#include "CMyPrivMsgWin.h"
#include "CMyUserInfoWin.h"
#include "CMyGetFileListTask.h"
#include "CMyNewsTasks.h"
#include "CMyFileWin.h"
#include "SMyItemDrop.h"
#include "UApplication.h"
#include "UDateTime.h"
#include "UError.h"
#include "UFileSys.h"
#include "UKeyboard.h"
#include "UEditText.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransact.h"
#include "UWindow.h"
#include "USound.h"
#include "UTooltip.h"
#include "CMyTracker.h"

void CMyApplication::HandleMessage(void *inObject, u32 inMsg, const void *inData, u32 inDataSize)
{
	const u8 *text = (const u8 *)inData;
	// A server text arrives as a length-prefixed string; one whose length byte overruns the data is cut.
	u8 bounded[256];
	// Only the ids numerically from msg_ServerError through msg_DisconnectMessage get this
	// treatment. Example: 5 bytes of data whose first byte says 10 give size 10; 11 > 5, so size
	// becomes 4 and the four bytes after the length byte are copied. Null or empty data gives an
	// empty string. Size never exceeds 255, so it fits in the 256-byte buffer.
	if (inMsg >= msg_ServerError && inMsg <= msg_DisconnectMessage) {
		u32 size = inDataSize && text ? text[0] : 0;
		if (size + 1 > inDataSize) size = inDataSize ? inDataSize - 1 : 0;
		bounded[0] = (u8)size;
		if (size) UMemory::Copy(bounded + 1, text + 1, size);
		text = bounded;
	}
	switch (inMsg) {
		// Each of these connection events runs the same ProcessAll pass; inObject and the data are
		// not consulted.
		case msg_DataArrived:
		case msg_TimeOut:
		case msg_ReadyToSend:
		case msg_ConnectionClosed:
		case msg_ConnectionRequest:
		case msg_ConnectionEstablished:
		case msg_ConnectionFailed:
			ProcessAll();
			break;
		case msg_OpenURL:
			DoGoCorvaneURL(inData, inDataSize);
			break;
		case msg_FrameMenu:
			// The data holds two 16-bit values in host byte order, the menu and then the item.
			// Data shorter than 4 bytes is ignored.
			if (inDataSize >= 4) {
				u16 menu, item;
				UMemory::Copy(&menu, inData, 2);
				UMemory::Copy(&item, (const u8 *)inData + 2, 2);
				DoMacMenuBar(menu, item);
			}
			break;
		case msg_ServerError:
			// text is the bounded copy here, never the raw data.
			QueueStandardMessage(PSTR("\x0E" "Server Message"), text, 1002, 1);
			break;
		case msg_ConnectionLost:
			ShowMessageBox(msgBox_ConnectionLost, nullptr);
			break;
		case msg_AdminMessage:
			QueueStandardMessage(PSTR("\x15" "Administrator Message"), text, 1001, 132);
			break;
		case msg_ShowQueuedBoxes:
			ShowQueuedMessages();
			break;
		case msg_TransferLost:
			ShowMessageBox(msgBox_TransferLost, nullptr);
			break;
		case msg_ShowBanner:
		case msg_ShowCommunityBanner:
			DoShowBannerToolbar(inMsg == msg_ShowCommunityBanner);
			break;
		case msg_ShowAgreement:
			DoShowAgreement();
			break;
		case msg_DisconnectMessage:
			// The session ends before the box shows the server's text, so the box is not waiting
			// on a live connection.
			DoDisconnect();
			ShowMessageBox(msgBox_ServerDisconnect, text);
			break;
		case msg_HandshakeRefused:
			ShowMessageBox(msgBox_HandshakeRefused, nullptr);
			break;
		case msg_ShowAbout:
			// The start-up splash never opens over another modal window: Ctrl+K pressed before the first pass
			// runs ahead of this message, and the splash would take what is typed into the Connect window.
			if (!mModalDepth) DoAbout();
			break;
		case msg_ShowServerBanner:
			DoShowServerBannerToolbar();
			break;
		case msg_Disagreed:
			DoDisconnect();
			break;
		case msg_UpdateVersion:
			DoUpdateVersion();
			break;
		case msg_FirstRunWizard:
			// The wizard is only marked here; RunPendingModals starts it when no modal window is
			// open, and DoAbout calls RunPendingModals again after the splash closes.
			mWizardPending = true;
			RunPendingModals();
			break;
		case msg_RefreshTracker:
			// The tracker id is the first two bytes of the data; shorter or null data does
			// nothing.
			if (mTracker && inData && inDataSize >= 2) {
				u16 id;
				UMemory::Copy(&id, inData, 2);
				mTracker->RefreshTracker(id);
			}
			break;
		default:
			CApplication::HandleMessage(inObject, inMsg, inData, inDataSize);
			break;
	}
}

// The window the user is in: the layer order does not follow clicks on other windows, the foreground state does.
static CWindow *FrontWindow()
{
	// The list is indexed from 1. The first window whose platform window is in the foreground
	// state wins; with none, the front document-layer window is used.
	for (u32 i = 1; i <= gWindowList.GetCount(); i++) {
		CWindow *win = gWindowList.GetWindow(i);
		if (win->mWindow && UWindow::GetState(win->mWindow) == windowState_Foreground) return win;
	}
	return CWindow::GetFront(windowLayer_Document);
}

// The tracker, then the news viewer, may take the key first. What is left goes to RouteCommand
// with no hit, which tells the command's ids that it came from the keyboard.
void CMyApplication::KeyCommand(u32 inCmd, const SKeyMsgData &inKey)
{
	if (mTracker && mTracker->KeyCommand(inCmd, inKey)) return;
	CWindow *front = FrontWindow();
	if (NewsViewerTakesKey(front, inKey)) return;
	RouteCommand(inCmd, front, inKey.mods, nullptr);
}

void CMyApplication::WindowHit(CWindow *inWindow, const SHitMsgData &inHit)
{
	// The tracker may consume the hit first. Otherwise the low 16 bits of the hit's parameter
	// become the modifier set, and the hit itself is passed on so that RouteCommand knows it was a
	// click.
	if (mTracker && mTracker->WindowHit(inWindow, inHit)) return;
	// Type 2 is the open with Alt held: buttons report it so, with no modifiers in the parameter.
	const u32 kAltOpenHit = 2;
	u16 mods = (u16)inHit.param;
	if (inHit.type == kAltOpenHit) mods |= kMod_Alt;
	RouteCommand(inHit.id, inWindow, mods, &inHit);
}

// inHit is nil for a key command: some ids act only as one or the other.
void CMyApplication::RouteCommand(u32 inCmd, CWindow *inWindow, u16 inMods, const SHitMsgData *inHit)
{
	// The same ids arrive from keys and from clicks. Where a case tests inHit, the command acts
	// only in one of the two forms. Ids not handled here fall through to the news, then the file,
	// then the chat routing.
	bool alt = (inMods & kMod_Alt) != 0;
	switch (inCmd) {
		case kCmd_ShowConnect:
			// In the tracker's servers window, the same command connects to a tracked server
			// instead of opening the Connect window.
			if (mTracker && mTracker->IsServersWindow(inWindow)) DoConnectToTracked(true);
			else DoShowConnect(nullptr, nullptr, nullptr, false);
			break;
		case kCmd_NextBanner:
			GetRemoteBanner();
			break;
		case kCmd_Disconnect:
			if (!inHit) break;
			// An Alt-click opens the Connect window instead of disconnecting.
			if (alt) DoShowConnect(nullptr, nullptr, nullptr, false);
			else DoDisconnect();
			break;
		case kCmd_Options:
			DoOptions();
			break;
		case kCmd_Chat:
			// An Alt-click clears the public chat text. A key, even with Alt held, shows the chat
			// window.
			if (inHit && alt) {
				if (mChatWin) mChatWin->ClearText();
			} else DoShowChatWin();
			break;
		case kCmd_Files:
			// Alt with the key closes the window the user is in. Any other press shows the public
			// files.
			if (!inHit && alt) DoCloseWindow(inWindow);
			else DoShowPublicFiles();
			break;
		case kCmd_Quit:
			UserQuit();
			break;
		case kCmd_News:
			DoShowNewsWin();
			break;
		case kCmd_Tasks:
			DoShowTasksWin();
			break;
		case kCmd_Users:
			DoShowConnectedUsersWin();
			break;
		case kCmd_StopTask:
			if (inHit) DoStopTask();
			break;
		case kCmd_About:
			if (inHit) DoAbout();
			break;
		case kCloseWindowViewID:
			// The close view deletes its window directly, with none of DoCloseWindow's hiding of
			// the permanent windows.
			if (inHit) delete inWindow;
			break;
		case 1026:
		case 1028:
			// Both ids act only on clicks, and they pass whether the hit's parameter is non-zero.
			if (inHit) DoConnectToTracked(inHit->param != 0);
			break;
		case kCmd_Servers:
			DoShowTracker();
			break;
		case kCmd_StartTask:
			if (inHit) DoStartTask();
			break;
		case kCmd_CloseWindow:
			if (!inHit) DoCloseWindow(inWindow);
			break;
		case kCmd_CloseAllFiles:
			if (!inHit) DoCloseAllFileWindows();
			break;
		case kCmd_StatusLine:
			if (inHit && mToolsWin) mToolsWin->mViews.connectInfo->ShowAltText();
			break;
		case kCmd_Refresh:
			// Refresh and Delete go to the tracker's servers window first. Elsewhere news gets
			// them, and when it declines, the file routing does.
			if (mTracker && mTracker->IsServersWindow(inWindow)) DoRefreshTracker(inMods);
			else if (!RouteNewsCommand(inCmd, inWindow, inMods, inHit)) RouteFileCommand(inCmd, inWindow, inMods, inHit);
			break;
		case kCmd_Delete:
			if (mTracker && mTracker->IsServersWindow(inWindow)) mTracker->RemoveSelectedTracker();
			else if (!RouteNewsCommand(inCmd, inWindow, inMods, inHit)) RouteFileCommand(inCmd, inWindow, inMods, inHit);
			break;
		case kCloseBoxID:
			if (inHit) DoCloseWindow(inWindow);
			break;
		default:
			if (!RouteNewsCommand(inCmd, inWindow, inMods, inHit)) RouteFileCommand(inCmd, inWindow, inMods, inHit);
			break;
	}
}

// The file windows' commands and their views' hits; the information window's Save and edits.
void CMyApplication::RouteFileCommand(u32 inCmd, CWindow *inWindow, u16 inMods, const SHitMsgData *inHit)
{
	// A drop carries its flavor in the hit's parameter. This one means desktop files to upload;
	// kItemFlavor_Name means items dragged within a file list, which are moved.
	const u32 kUploadFlavor = 0x68667320;	// 'hfs ': files from the desktop
	switch (inCmd) {
		case kCmd_GetInfo:
			// GetInfo, Refresh and Delete run the file action and then pass the same id to the
			// chat routing, so both handlers see it.
			DoFileGetInfo(inWindow);
			RouteChatCommand(inCmd, inWindow, inMods, inHit);
			break;
		case kCmd_Refresh:
			DoFileRefresh(inWindow, inMods);
			RouteChatCommand(inCmd, inWindow, inMods, inHit);
			break;
		case kCmd_FileView: DoFileView(inWindow, inMods); break;
		case kCmd_FileDownload: DoFileDownload(inWindow, inMods); break;
		case kCmd_FileUpload: DoFileUpload(inWindow, inMods); break;
		case kCmd_Delete:
			DoFileDelete(inWindow);
			RouteChatCommand(inCmd, inWindow, inMods, inHit);
			break;
		case kCmd_NewFolder: DoFileNewFolder(inWindow); break;
		case kCmd_GoBack: DoFileOpenParent(inWindow, inMods); break;
		case kCmd_FileSaveInfo:
			if (inHit) DoFileSaveInfo(inWindow);
			break;
		case kHit_FileInfoEdited:
			// Only a hit in a file information window enables its Save; a key with this id does
			// nothing.
			if (CMyFileInfoWin *win = inHit ? dynamic_cast<CMyFileInfoWin *>(inWindow) : nullptr) win->EnableSave();
			break;
		case kCmd_FileListView:
		case kCmd_FileTreeView:
		case kCmd_ExplTreeView:
		case kCmd_ExplListView:
			if (!inHit) break;
			// A hit that is not a drop is a double-click. A drop of any flavor other than the two
			// tested does nothing.
			if (inHit->type != kDropHitType) DoFileDoubleClick(inWindow, inCmd, inMods);
			else if (inHit->param == kUploadFlavor) DoFileUploadFromDrop(inWindow, inCmd);
			else if (inHit->param == kItemFlavor_Name) DoFileMove(inWindow, inCmd, *inHit);
			break;
		default:
			RouteChatCommand(inCmd, inWindow, inMods, inHit);
			break;
	}
}

void CMyApplication::DoMacMenuBar(u16 inMenu, u16 inItem)
{
	// Items below 100 keep their menu, so the program menu's About is reachable.
	if (inItem >= 100 && inItem < 200) inMenu = 129, inItem -= 100;
	else if (inItem >= 200 && inItem < 300) inMenu = 130, inItem -= 200;
	else if (inItem >= 300 && inItem < 400) inMenu = 131, inItem -= 300;
	// Example: item 101 becomes menu 129, item 1, which quits; item 305 becomes menu 131, item 5,
	// which shows the connected users.
	if (inMenu == 128 && inItem == 1) DoAbout();
	else if (inMenu == 129 && inItem == 1) UserQuit();
	else if (inMenu == 130) {
		// Each edit item goes to DoEditCommand by its position, as the 100 to 199 block became
		// after the remapping above.
		DoEditCommand(inItem);
	} else if (inMenu == 131) {
		// Items 3, 11 and 14, and any other number not listed, do nothing.
		switch (inItem) {
			case 1: DoShowConnect(nullptr, nullptr, nullptr, false); break;
			case 2: DoDisconnect(); break;
			case 4: DoShowNewsWin(); break;
			case 5: DoShowConnectedUsersWin(); break;
			case 6: DoShowPublicFiles(); break;
			case 7: DoShowChatWin(); break;
			case 8: DoShowTasksWin(); break;
			case 9: DoShowTracker(); break;
			case 10: DoBroadcast(); break;
			case 12: DoNewUser(); break;
			case 13: DoOpenUser(); break;
			case 15: DoOptions(); break;
			default: break;
		}
	}
}

// Undo, Cut, Copy, Paste, Clear and Select All reach the view with the keyboard focus as the keys they stand for;
// the key goes down its window's chain of focused views to it.
void CMyApplication::DoEditCommand(u16 inItem)
{
	// The table is indexed by the item number: 1 is Command+Z, 3 X, 4 C, 5 V and 8 A. Item 6 is
	// replaced by the Clear key below. Items above 8 and item 0 return at once.
	static const char kChars[] = {0, 'z', 0, 'x', 'c', 'v', 0, 0, 'a'};
	if (inItem < 1 || inItem > 8) return;
	SKeyMsgData key = {0, (u16)kChars[inItem], 0, kMod_Command};
	if (inItem == 6) key = SKeyMsgData{0, 0, kKey_Clear, 0};
	// With no focused view, or one with no owning window, nothing is posted.
	CView *focus = CWindow::GetFocusView();
	TWindow window = focus ? focus->GetOwningWindow() : nullptr;
	if (!window) return;
	// The key is posted rather than sent, so the focused view handles it later, from its window's
	// queue.
	UWindow::PostMessage(window, msg_KeyDown, &key, sizeof(key), 10);
	// Its key-up too, as a real key has: the holders' routing record of the key-down goes with it.
	UWindow::PostMessage(window, msg_KeyUp, &key, sizeof(key), 10);
}

void CMyApplication::ShowPermanentWindow(CWindow *inWindow)
{
	// A null window, such as one not yet made, is ignored.
	if (!inWindow) return;
	TWindow w = inWindow->mWindow;
	if (!UWindow::IsVisible(w)) UWindow::SetVisible(w, 1);
	else if (!UWindow::BringToFront(w) && mToggleWinVis) {
		UWindow::SetVisible(w, 0);
		return;
	}
	if (UWindow::IsCollapsed(w)) UWindow::Expand(w);
	inWindow->SetAutoBounds(1, 4);
}

void CMyApplication::DoShowChatWin()
{
	ShowPermanentWindow(mChatWin);
}

void CMyApplication::DoShowTasksWin()
{
	ShowPermanentWindow(mTasksWin);
}

void CMyApplication::DoShowConnectedUsersWin()
{
	ShowPermanentWindow(mConnectedUsersWin);
}

void CMyApplication::DoCloseWindow(CWindow *inWindow)
{
	// News windows are asked first, then the tracker's. The four permanent windows are only
	// hidden, so the same objects show again later. Private chats close through
	// DoClosePrivateChat. The listed window types are deleted, and any other window is left open.
	if (!inWindow || CloseNewsWindow(inWindow)) return;
	if (mTracker && mTracker->CloseWindow(inWindow)) return;
	if (inWindow == mChatWin || inWindow == mTasksWin || inWindow == mConnectedUsersWin || inWindow == mToolsWin)
		UWindow::SetVisible(inWindow->mWindow, 0);
	else if (CMyChatWin *chat = dynamic_cast<CMyChatWin *>(inWindow)) DoClosePrivateChat(chat);
	else if (dynamic_cast<CMyPrivMsgWin *>(inWindow) || dynamic_cast<CMyUserInfoWin *>(inWindow) ||
		dynamic_cast<CMyFileWin *>(inWindow) || dynamic_cast<CMyFileInfoWin *>(inWindow))
		delete inWindow;
	else if (dynamic_cast<CMyViewTextImageWin *>(inWindow)) delete inWindow;	// its transfer stops with it
}

static void SetTitleWithName(CWindow *inWindow, const char *inFormat, const u8 *inBare, const u8 *inName)
{
	if (!inWindow) return;
	// A null name gives the bare title. Otherwise the format is filled into a 127-byte body whose
	// length goes in the first byte.
	if (!inName) {
		UWindow::SetTitle(inWindow->mWindow, inBare);
		return;
	}
	u8 title[128];
	title[0] = (u8)UText::Format(title + 1, 127, inFormat, inName);
	UWindow::SetTitle(inWindow->mWindow, title);
}

void CMyApplication::DisplayServerName(const u8 *inName)
{
	// A non-empty name is stored, cut to kMaxServerNameText, and shown in the chat and task
	// titles: with Home as the name, the chat title becomes Chat (Home). A null or empty name
	// clears the stored name and restores the bare titles.
	if (inName && inName[0]) {
		_CopyPString(mServerName, inName, kMaxServerNameText);
		SetTitleWithName(mChatWin, "Chat (%#s)", nullptr, mServerName);
		SetTitleWithName(mTasksWin, "Tasks (%#s)", nullptr, mServerName);
		return;
	}
	mServerName[0] = 0;
	SetTitleWithName(mChatWin, nullptr, PSTR("\x04" "Chat"), nullptr);
	SetTitleWithName(mTasksWin, nullptr, PSTR("\x05" "Tasks"), nullptr);
}

// Disconnect shown or hidden, News and Files enabled or not, Broadcast, New User and Open User shown or hidden.
static void SetSessionButtons(CMyNewToolbarWin *inWin, bool inDisconnect, bool inNewsFiles, bool inAccounts)
{
	if (!inWin) return;
	inWin->mViews.disconnectBtn->SetVisible(inDisconnect);
	inWin->mViews.newsBtn->SetEnable(inNewsFiles);
	inWin->mViews.filesBtn->SetEnable(inNewsFiles);
	inWin->mViews.broadcastBtn->SetVisible(inAccounts);
	inWin->mViews.newUserBtn->SetVisible(inAccounts);
	inWin->mViews.openUserBtn->SetVisible(inAccounts);
}

void CMyApplication::ShowNotConnected()
{
	// The users window's icons are disabled, and the tools window's access is set from the held
	// values, before the session buttons are hidden and the server name is cleared.
	if (mConnectedUsersWin) mConnectedUsersWin->DisableIcons();
	if (mToolsWin) mToolsWin->SetAccess(mMyAccess, mBannerTasks);
	SetSessionButtons(mToolsWin, false, false, false);
	DisplayServerName(nullptr);
}

void CMyApplication::ShowConnecting()
{
	SetSessionButtons(mToolsWin, true, false, false);
	if (mToolsWin) mToolsWin->SetStatusText(PSTR("\x0D" "Connecting..."));
}

void CMyApplication::ShowConnected()
{
	// Servers older than kFirstAgreementVersion get the users window's access here; for the others
	// it is left to the agreement's path.
	if (mServerVers < kFirstAgreementVersion && mConnectedUsersWin) mConnectedUsersWin->SetAccess(mMyAccess);
	SetSessionButtons(mToolsWin, true, true, true);
	// A 354 that came before the agreement decides Broadcast, New User and Open User; until one comes they stay
	// shown (a server may send none).
	if (mToolsWin && mHasUserAccess) mToolsWin->SetAccess(mMyAccess, mBannerTasks);
	if (mToolsWin) {
		u8 status[128];
		status[0] = (u8)UText::Format(status + 1, 127, "Connected to %#s", mServerName);
		mToolsWin->SetStatusText(status);
	}
	// The connection's start time is recorded in seconds.
	mConnectStartSecs = UDateTime::GetSeconds();
}

// A path of "Files" or of nothing names a folder; one of "News" a news bundle.
void CMyApplication::ProcessStartupPath()
{
	// The path runs only once the session is connected and agreed, and only when a path is held.
	if (!mIsConnected || !mIsAgreed || !mStartupPathSize || !mStartupPath) return;
	const u8 *text = (const u8 *)mStartupPath;
	u32 size = mStartupPathSize;
	bool news = false;
	// The prefix is matched without regard to case and removed. Example: "News/Main" sets news and
	// leaves "/Main" to convert. A path starting with neither word goes to the files, whole.
	if (size >= 5 && UText::CompareInsensitive(text, "Files", 5) == 0) {
		text += 5;
		size -= 5;
	} else if (size >= 4 && UText::CompareInsensitive(text, "News", 4) == 0) {
		news = true;
		text += 4;
		size -= 4;
	}
	u8 path[kMaxStartupPathSize];
	u32 pathSize = UFileSys::ConvertUrlToPathData(text, size, path, sizeof(path));
	// The startup path is cleared before any task starts, so it is used once.
	ClearStartupInfo();
	if (news) {
		// A converted path of two bytes or fewer asks for the top level, with no path.
		if (pathSize <= 2) new CMyStartupGetNewsCatListTask(nullptr, 0, nullptr);
		else new CMyStartupGetNewsCatListTask(path, pathSize, nullptr);
		return;
	}
	if (pathSize <= 2) new CMyStartupGetFileListTask(nullptr, 0, nullptr);
	else new CMyStartupGetFileListTask(path, pathSize, nullptr);
}

void CMyApplication::DoAbout()
{
	// The static flag refuses a nested splash, as does a quit already under way.
	static bool sInAbout = false;
	if (sInAbout || mHasQuit || UApplication::IsQuitting()) return;
	sInAbout = true;
	u8 version[64];
	version[0] = (u8)UText::Format(version + 1, 63, "%s", kVersion);
	CWindow *win = nullptr;
	try {
		win = MakeAboutWin(version);
		UWindow::SetVisible(win->mWindow, 1);
		mAboutWin = win;
		// The raised depth makes DoShowConnect, DoOptions, DoWizard and the splash message wait
		// while the splash runs.
		mModalDepth++;
		// A false result means the window was deleted inside its loop, so it is not deleted again.
		bool alive = win->ProcessModal();
		mModalDepth--;
		mAboutWin = nullptr;
		if (alive) delete win;
	} catch (...) {
		// The depth is undone only when mAboutWin is set, that is, when the exception came after
		// the depth was raised.
		if (mAboutWin) {
			mAboutWin = nullptr;
			mModalDepth--;
		}
		sInAbout = false;
		throw;
	}
	sInAbout = false;
	// A URL or wizard that arrived during the splash runs now.
	RunPendingModals();
}

// A URL's Connect window, then the wizard, wait for the splash and any other modal window: never inside their loops.
void CMyApplication::RunPendingModals()
{
	if (mModalDepth || mHasQuit || UApplication::IsQuitting()) return;
	// The pending URL is copied and cleared before the window opens, so a nested call cannot run
	// it twice. The copy, which holds the password, is wiped on both the normal and the thrown
	// path.
	if (mPendingURL.address[0]) {
		SMyLoginInfo url = mPendingURL;
		UMemory::Clear(&mPendingURL, sizeof(mPendingURL));
		try {
			DoShowConnect(url.address, url.login, url.password, true);	// the URL's start path stays
		} catch (...) {
			UMemory::Clear(&url, sizeof(url));
			throw;
		}
		UMemory::Clear(&url, sizeof(url));
		// The Connect window may have started another modal step, or a quit; in that case the
		// wizard waits for a later call.
		if (mModalDepth || mHasQuit || UApplication::IsQuitting()) return;
	}
	if (!mWizardPending) return;
	// The flag is cleared before DoWizard runs, so the wizard runs once for each request.
	mWizardPending = false;
	DoWizard();
}

static void SaveBookmark(void *inApp, const SMyLoginInfo &inInfo)
{
	// Adapts CMyLoginWin's save callback: the context pointer is the application.
	static_cast<CMyApplication *>(inApp)->DoSaveBookmark(inInfo);
}

void CMyApplication::DoShowConnect(const u8 *inAddress, const u8 *inLogin, const u8 *inPassword, bool inKeepStartupPath)
{
	if (mHasQuit || mModalDepth || UApplication::IsQuitting()) return;	// not inside another modal loop, nor after quit
	SMyLoginInfo info;
	// The depth stays raised for the whole of Run, so no other modal window opens inside its loop.
	mModalDepth++;
	bool connect;
	try {
		connect = CMyLoginWin::Run(inAddress, inLogin, inPassword, info, SaveBookmark, this);
	} catch (...) {
		mModalDepth--;
		UMemory::Clear(&info, sizeof(info));
		throw;
	}
	mModalDepth--;
	// The login details are used only if the user chose Connect and no quit began meanwhile. They
	// are wiped afterwards on every path.
	if (connect && !mHasQuit && !UApplication::IsQuitting())
		DoConnect(info.address, nullptr, info.login, info.password, inKeepStartupPath);
	UMemory::Clear(&info, sizeof(info));
}

// The text with every carriage return as carriage return and line feed, put in place of any file of that name.
bool CMyApplication::SaveTextAs(CTextView *inView)
{
	THdl text = inView ? UEditText::GetTextHandle(inView->mText) : nullptr;
	u32 size = text ? UMemory::GetSize(text) : 0;
	// A null view or empty text returns false without showing the save dialog. A cancelled dialog
	// also returns false.
	if (!size) return false;
	StFileSysRef ref(UFileSys::UserSaveFile(PSTR("\x08" "Untitled"), PSTR("\x0C" "Save Text As")));
	if (!ref.mRef) return false;
	THdl out = UMemory::NewHandle(0);
	StHdl holder(out);
	{
		StHandleLocker lock(text);
		const u8 *p = (const u8 *)lock.Data();
		u32 start = 0;
		// Example: "a\rb" becomes "a", "\r\n", "b", and the tail after the last carriage return is
		// appended after the loop.
		for (u32 i = 0; i < size; i++)
			if (p[i] == '\r') {
				UMemory::Append(out, p + start, i - start);
				UMemory::Append(out, "\r\n", 2);
				start = i + 1;
			}
		UMemory::Append(out, p + start, size - start);
	}
	StHandleLocker lock(out);
	CMyPrefs::WriteReplacing(ref.mRef, 0x54455854, 0x74747874, lock.Data(), UMemory::GetSize(out));	// 'TEXT' 'ttxt'
	return true;
}

void CMyApplication::GatherPrefsState(SMyPrefsState &outState) const
{
	// The record is zeroed first, so bytes the fields don't cover are written as zero.
	UMemory::Clear(&outState, sizeof(outState));
	outState.totalBytesUploaded = mTotalBytesUploaded;
	outState.totalBytesDownloaded = mTotalBytesDownloaded;
	outState.totalSecsOnline = mTotalSecsOnline;
	outState.totalChatBytes = mTotalChatBytes;
	_CopyPString(outState.userName, mUserName, kMaxNameText);
	outState.iconID = mIconID;
	_CopyPString(outState.firewallName, mFirewallAddress.name, 255);
	outState.firewallPort = mFirewallAddress.port;
	outState.options = mOptions;
}

void CMyApplication::ScatterPrefsState(const SMyPrefsState &inState)
{
	mTotalBytesUploaded = inState.totalBytesUploaded;
	mTotalBytesDownloaded = inState.totalBytesDownloaded;
	mTotalSecsOnline = inState.totalSecsOnline;
	mTotalChatBytes = inState.totalChatBytes;
	_CopyPString(mUserName, inState.userName, kMaxNameText);
	mIconID = inState.iconID;
	_CopyPString(mFirewallAddress.name, inState.firewallName, 255);
	mFirewallAddress.port = inState.firewallPort;
	// Inverse of GatherPrefsState: the same fields copy back, with the strings cut to the same
	// limits.
	mOptions = inState.options;
}

void CMyApplication::ReadPrefs(SMyPrefs *outRecord)
{
	SMyPrefsState state;
	// Read starts from the current values in state and may change them; ScatterPrefsState then
	// puts the results back in the application.
	GatherPrefsState(state);
	SMyPrefs record;
	bool ok;
	{
		// The reference is held only in this block, so it is released before the results are
		// applied.
		StFileSysRef ref(CMyPrefs::NewPrefsRef());
		ok = CMyPrefs::Read(ref.mRef, mTracker, state, record);
	}
	ScatterPrefsState(state);
	if (!mSoundDisabled) USound::SetCanPlay(mOptions.SoundPrefs.playSounds);
	UTooltip::SetEnable(mOptions.bShowTooltips);
	// A failed read queues the first-run wizard rather than running it here.
	if (!ok) PostAppMessage(msg_FirstRunWizard, nullptr, 0, -20);
	// The window record is copied out only when the caller asks for it.
	if (outRecord) *outRecord = record;
}

static void StoreWindow(SMyPrefs &ioRecord, CWindow *inWindow, u32 inRect, u16 inVisBit)
{
	if (!inWindow) return;
	// The window's bounds go in its slot, and its bit is added only when it is visible. A null
	// window leaves its zeroed slot.
	UWindow::GetBounds(inWindow->mWindow, ioRecord.winRect[inRect]);
	if (UWindow::IsVisible(inWindow->mWindow)) ioRecord.winVis |= inVisBit;
}

void CMyApplication::WritePrefs()
{
	SMyPrefs record;
	// Zeroed, so every window left out, or not made, writes an empty rectangle and a clear
	// visibility bit.
	UMemory::Clear(&record, sizeof(record));
	StoreWindow(record, mToolsWin, kWinRect_toolbar, kWinVis_toolbar);
	StoreWindow(record, mTasksWin, kWinRect_tasks, kWinVis_tasks);
	StoreWindow(record, mChatWin, kWinRect_chat, kWinVis_chat);
	StoreWindow(record, mConnectedUsersWin, kWinRect_connectedUsers, kWinVis_connectedUsers);
	// Whether sounds are allowed now: never without sound output, whatever was stored.
	mOptions.SoundPrefs.playSounds = USound::IsCanPlay();
	SMyPrefsState state;
	GatherPrefsState(state);
	StFileSysRef ref(CMyPrefs::NewPrefsRef());
	CMyPrefs::Write(ref.mRef, mTracker, state, record);
}
