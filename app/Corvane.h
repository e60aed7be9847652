#pragma once
// The application object: the session, the task list, the permanent windows and the commands.
#include "CApplication.h"
#include "CPtrList.h"
#include "CMyBoxQueue.h"
#include "CorvaneAccess.h"
#include "CorvaneAddress.h"
#include "CorvaneConnectWin.h"
#include "CorvanePrefs.h"
#include "UTransport.h"

class CMyTask;
class CMyOldNewsWin;
class CMyOldChatWin;
class CMyTasksWin;
class CMyNewToolbarWin;
class CMyUserListWin;
class CMyTracker;
class CMyItemsWin;
class CMyViewTextImageWin;
class CMyNewsArticleTreeWin;
class CMyNewsArticTextWin;
class CMyUserInfoWin;
class CMyChatWin;
class CMyChatInviteWin;
class CMyPrivMsgWin;
class CMyEditUserWin;
class CMyNewsReadHistory;
class CNZReadList;
struct SGUID;
struct SMyColorInfo;
class CEncodedTempFile;
struct SMyCacheListInfo;
struct SMyPendingUpload;
struct SMyPrefs;

// A view with this id closes the window it is in (the OK button of the image error window).
enum { kCloseWindowViewID = 1023 };

// Application messages.
enum : u32 {
	msg_ProcessTasks = 100,
	msg_ServerError = 1100,
	msg_ConnectionLost = 1101,
	msg_AdminMessage = 1102,
	msg_TransferLost = 1103,
	msg_ShowBanner = 1104,
	msg_ShowAgreement = 1105,
	msg_DisconnectMessage = 1106,
	msg_HandshakeRefused = 1107,
	msg_ShowAbout = 1110,
	msg_ShowCommunityBanner = 1113,
	msg_ShowServerBanner = 1114,
	msg_Disagreed = 1115,
	msg_UpdateVersion = 1116,
	msg_RefreshTracker = 1120,
	msg_FirstRunWizard = 1122,
	msg_ShowQueuedBoxes = 1130
};

// Message boxes of the resource data file.
enum : s32 {
	msgBox_TransferLost = 128,
	msgBox_ConnectionLost = 131,
	msgBox_UnknownDocument = 137,
	msgBox_NoSound = 138,
	msgBox_RefusedDocument = 139,
	msgBox_NetworkError = 142,
	msgBox_ServerDisconnect = 143,
	msgBox_HandshakeRefused = 146,
	msgBox_ChatTooLong = 132,
	msgBox_EmptyLogin = 135,
	msgBox_DeleteAccount = 144,	// %#s the login
	msgBox_TempBanUser = 149,	// %#s the user's name
	msgBox_BanUser = 151	// %#s the user's name
};

enum : u32 {
	kDefaultBasePort = 5500,
	kFinishTaskDelay = 500,
	kAboutSplashTime = 3000,
	kConnectTimeout = 30,	// seconds
	kMaxStartupPathSize = 4096
};

// The longest texts the members keep: the user's name; the login and password as the Connect window, bookmarks
// and URLs give them; the server's display name, which may be a host cut to 63.
enum : u32 { kMaxCachedBanners = 16 };

enum : u32 { kMaxNameText = 31, kMaxLoginText = 32, kMaxServerNameText = 63 };

extern const char kVersion[];

// The shared fonts, made and locked at start-up.
extern TFontDesc fd_Default9, fd_Default9Right, fd_Default9Bold, fd_Default9BoldRight, fd_Default9BoldCtr,
	fd_Default10, fd_Fixed9, fd_Default9BoldCenter;
void _MakeSharedFonts();

class CTextView;

class CMyApplication : public CApplication {
public:
	CMyApplication();
	~CMyApplication() override;
	void UserQuit() override;
	void KeyCommand(u32 inCmd, const SKeyMsgData &inKey) override;
	void Error(const SError &inError) override;
	void Timer(TTimer inTimer) override;
	void OpenDocument(TFileSysRef inRef) override;
	void WindowHit(CWindow *inWindow, const SHitMsgData &inHit) override;

	void StartUp();
	void LoadRezFile();
	void MakePermanentWindows(const SMyPrefs &inPrefs);	// the main, tasks, chat and user list windows
	void RunPendingModals();

	// Tasks.
	void AddTask(CMyTask *inTask, const u8 *inText);
	void RemoveTask(CMyTask *inTask);
	void FinishTask(CMyTask *inTask);
	void SetTaskProgress(CMyTask *inTask, u32 inValue, u32 inMax, const u8 *inText);
	void ScheduleTaskProcess();
	void ProcessTasks();
	void KillFinishedTasks();
	void KillAllTasks();
	void KillTasksAndDisconnect();
	bool IsFirstQueuedTask(CMyTask *inTask);
	bool SearchTrackServTask(u16 inTrackerID);
	void CheckServerError(u32 inError, TFieldData inFields);
	void ProcessAll();
	void DoStopTask();
	void DoStartTask();

	// Listing caches of file folders, news bundles and news articles (app/files/CorvaneFiles.cpp). Add takes the
	// data out of the caller's fields; Search answers the cache's own list, or null when none or stale.
	bool AddCacheFileList(const void *inPath, u32 inPathSize, TFieldData inFields);
	bool AddCacheBundleList(const void *inPath, u32 inPathSize, TFieldData inFields);
	bool AddCacheArticleList(const void *inPath, u32 inPathSize, TFieldData inFields);
	TFieldData SearchCacheFileList(const void *inPath, u32 inPathSize);
	TFieldData SearchCacheBundleList(const void *inPath, u32 inPathSize);
	TFieldData SearchCacheArticleList(const void *inPath, u32 inPathSize);
	// Marks the folder's listing stale; given the changed item's name, also the listings at and below that item.
	bool ChangedCacheFileList(const void *inPath, u32 inPathSize, const u8 *inItemName = nullptr);
	bool ChangedCacheBundleList(const void *inPath, u32 inPathSize);
	bool ChangedCacheArticleList(const void *inPath, u32 inPathSize);
	void ClearCacheLists();

	// File browsing (app/files/): the windows of mFileWinList, their listings and the file commands.
	void SetFolderWinContent(const void *inPath, u32 inPathSize, TFieldData inFields);
	CMyItemsWin *GetRootFolderWin();
	CMyItemsWin *GetFolderWinByPath(const void *inPath, u32 inPathSize, u32 inPathSum);
	// A window of the style nFilesWindow over the path block (which it takes), titled, placed and shown.
	CMyItemsWin *NewFolderWin(TPtr inPath, u32 inPathSize, const u8 *inTitle);
	// Uploads waiting for their folder's listing go on once it came (or with none, for null).
	void ResolvePendingUploads(const void *inPath, u32 inPathSize, TFieldData inListing);
	void ClearPendingUploads();
	void SetFileWindowsAccess();
	// The file commands. The window forms choose by the window's class and do nothing for other windows; the
	// worker forms do the work.
	void DoFileView(CWindow *inWindow, u16 inMods);
	void DoFileView(const u8 *inName, const void *inPath, u32 inPathSize, u32 inType, u16 inMods);
	void DoFileDownload(CWindow *inWindow, u16 inMods);
	void DoFileDownload(const u8 *inName, const void *inPath, u32 inPathSize, u32 inType, bool inIsFolder,
		u16 inMods);
	void DoFileUpload(CWindow *inWindow, u16 inMods);
	void DoFileUploadFromDrop(CWindow *inWindow, u32 inViewID);
	void DoFileMove(CWindow *inWindow, u32 inViewID, const SHitMsgData &inHit);
	void DoFileMove(u16 inMods, const u8 *inName, const void *inSource, u32 inSourceSize, const void *inDest,
		u32 inDestSize);
	void DoFileDelete(CWindow *inWindow);
	void DoFileDelete(const u8 *inName, const void *inPath, u32 inPathSize, bool inIsFolder);
	void DoFileRefresh(CWindow *inWindow, u16 inMods);
	void DoFileDoubleClick(CWindow *inWindow, u32 inViewID, u16 inMods);
	void DoFileOpenFolder(CWindow *inWindow, const u8 *inName, const void *inParent, u32 inParentSize, u16 inMods);
	void DoFileOpenParent(CWindow *inWindow, u16 inMods);
	void DoFileNewFolder(CWindow *inWindow);
	void DoFileGetInfo(CWindow *inWindow);
	void DoFileSaveInfo(CWindow *inWindow);
	// The file commands' questions; virtual so that a test can answer them.
	virtual u16 AskMessageBox(s32 inID, const u8 *inText);	// the box's answer (1 to 3)
	virtual TFileSysRef AskSaveFile(const u8 *inName, const u8 *inPrompt);	// null on cancel
	virtual TFileSysRef AskSelectFile();	// null on cancel
	virtual bool TrashFile(TFileSysRef inRef);	// into the recycle bin; false when the item is still there

	// News (app/news/): the read history's file, the bundle, article list and article windows, their listings,
	// the flat board and the news commands. The window forms choose by the window's class.
	TFileSysRef GetNewsHistRef();	// Data/News History; the caller disposes it
	CMyItemsWin *GetRootNewsFolderWin();
	CMyItemsWin *GetNewsFolderWinByPath(const void *inPath, u32 inPathSize, u32 inPathSum);
	CMyNewsArticleTreeWin *GetNewsArticleListWinByPath(const void *inPath, u32 inPathSize, u32 inPathSum);
	// A bundle window of the style nNewsWindow over the path block (which it takes), titled; not yet shown.
	CMyItemsWin *NewNewsFolderWin(TPtr inPath, u32 inPathSize, const u8 *inTitle);
	void SetBundleWinContent(const void *inPath, u32 inPathSize, TFieldData inFields);
	void SetCategoryWinContent(const void *inPath, u32 inPathSize, TFieldData inFields);
	void SetCurrentArticle(const void *inPath, u32 inPathSize, u32 inPathSum, u32 inCurrentID, u32 inNewID);
	void SelectArticle(const void *inPath, u32 inPathSize, u32 inPathSum, u32 inID);
	void SetArticleWinContent(const void *inPath, u32 inPathSize, u32 inID, TFieldData inFields);
	bool SearchGetNewsArticleTask(const void *inPath, u32 inPathSize, u32 inID);
	void SetNewsWindowsAccess();
	void ProcessTran_NewMsg(TFieldData inFields);
	void DoOldPostNewsWin();
	bool RouteNewsCommand(u32 inCmd, CWindow *inWindow, u16 inMods, const SHitMsgData *inHit);	// false: not news
	bool CloseNewsWindow(CWindow *inWindow);	// false: not a news window
	bool NewsViewerTakesKey(CWindow *inWindow, const SKeyMsgData &inKey);	// false: the shortcut stands
	void DoNewsFldrOpen(CWindow *inWindow, u16 inMods);
	void DoNewsFldrOpen(CWindow *inWindow, const u8 *inName, const void *inPath, u32 inPathSize, u8 inType,
		const SGUID &inGUID, u16 inMods);
	void DoNewsFldrRefresh(CWindow *inWindow, u16 inMods);
	void DoNewsFldrTrash(CWindow *inWindow);
	void DoNewsFldrTrash(const u8 *inName, const void *inPath, u32 inPathSize, u8 inType);
	void DoNewsFldrNewCat(CWindow *inWindow);
	void DoNewsFldrNewCat(const void *inPath, u32 inPathSize);
	void DoNewsFldrNewFldr(CWindow *inWindow);
	void DoNewsFldrNewFldr(const void *inPath, u32 inPathSize);
	void DoNewsFldrOpenParent(CWindow *inWindow, u16 inMods);
	void DoNewsCatOpenParent(CWindow *inWindow);
	void DoNewsArticOpenParent(CWindow *inWindow);
	void DoNewsCatRefresh(CWindow *inWindow);
	void DoNewsCatOpen(CWindow *inWindow);
	void DoNewsCatOpen(TPtr inPath, u32 inPathSize, u32 inPathSum, u32 inID, const u8 *inTitle,
		CNZReadList *inReadList, const SRect &inBounds);	// takes the path block
	void DoNewsCatOpen(const void *inPath, u32 inPathSize, u32 inID, const u8 *inTitle);	// the explorer's pane
	void DoNewsCatNewArticle(CWindow *inWindow);
	void DoNewsCatNewArticle(const void *inPath, u32 inPathSize, u32 inPathSum, CNZReadList *inReadList,
		const SRect &inBounds);
	void DoNewsCatTrash(CWindow *inWindow);
	void DoNewsCatTrash(const void *inPath, u32 inPathSize, u32 inID, const u8 *inTitle);
	void DoNewsArticTitleChanged(CWindow *inWindow);
	void DoNewsArticSend(CWindow *inWindow);
	void DoNewsArticGoPrev(CWindow *inWindow, u16 inMods);
	void DoNewsArticGoNext(CWindow *inWindow, u16 inMods);
	void DoNewsArticGoParent(CWindow *inWindow, u16 inMods);
	void DoNewsArticGoFirstChild(CWindow *inWindow, u16 inMods);
	void DoNewsNavigateArticle(CMyNewsArticTextWin *inWindow, u32 inTarget, u32 inCmd, u16 inMods);
	void DoNewsArticReply(CWindow *inWindow);
	void DoNewsArticReply(const void *inPath, u32 inPathSize, u32 inPathSum, u32 inParentID, const u8 *inTitle,
		CNZReadList *inReadList);

	// The session.
	void DoShowConnect(const u8 *inAddress, const u8 *inLogin, const u8 *inPassword, bool inKeepStartupPath);
	void DoConnect(const u8 *inAddress, const u8 *inServerName, const u8 *inLogin, const u8 *inPassword,
		bool inKeepStartupPath);
	void DoDisconnect();
	void MakeTransactor();
	void DisposeTransactor();
	void StartTransactorConnect();
	void ProcessTran_ShowAgreement(TFieldData inFields);
	void ProcessTran_DisconnectMsg(TFieldData inFields);
	void DoShowAgreement();
	void ClearStartupInfo();
	void ForgetPassword();

	// Transfers.
	TFileSysRef GetDownloadFolder();	// "Leeched Goods" or "Downloads" beside the program; the caller disposes it
	// Whether a partial download of the target exists: a folder itself, or a file's ".cpf", onto which the
	// reference is then moved.
	bool FindResumableFile(TFileSysRef ioRef, bool inIsFolder);
	TTransport StartTransferTransportConnect();	// connecting to the transfer port; the caller disposes it
	// "rate/sec done/total time left" into a length-prefixed text; no time left when none can be told.
	void GetTransferStatText(u32 inDone, u32 inTotal, u32 inBytesPerSec, u32 inSecsLeft, u8 *outText);
	void ProcessTran_DownloadInfo(TFieldData inFields);	// 211: a waiting download's place in the server's queue

	// Server-initiated transactions.
	void ProcessIncomingData();
	void ProcessTran_UserAccess(TFieldData inFields);
	void ProcessTran_ServerBanner(TFieldData inFields);
	void DoShowBannerToolbar(bool inCommunity);
	void DoShowServerBannerToolbar();
	bool DoCheckServerBanner();

	// Chat (app/chat/).
	void DoChatSend(bool inAlternate);
	void DoPrivChatSend(CMyChatWin *inWin, bool inAlternate);
	void DoOpenPrivateChat();
	void DoOpenPrivateChat(CMyUserInfoWin *inWin);
	void DoOpenPrivateChat(CMyChatWin *inWin);
	void DoOpenPrivateChat(CMyPrivMsgWin *inWin);
	void DoClosePrivateChat(CMyChatWin *inWin);
	void DoAcceptChatInvite(CMyChatInviteWin *inWin);
	void DoRejectChatInvite(CMyChatInviteWin *inWin);
	void DoSetChatSubject(CMyChatWin *inWin);
	void ProcessTran_ChatMsg(TFieldData inFields);
	void ProcessTran_InviteToChat(TFieldData inFields);
	void ProcessTran_NotifyChatChangeUser(TFieldData inFields);
	void ProcessTran_NotifyChatDeleteUser(TFieldData inFields);
	void ProcessTran_NotifyChatSubject(TFieldData inFields);
	// Private messages and broadcasts.
	void DoSendPrivMsg();
	void DoSendPrivMsg(CMyUserInfoWin *inWin);
	void DoSendPrivMsg(CMyChatWin *inWin);
	void DoSendPrivMsg(u32 inUserID, const u8 *inName);
	void DoReplyPrivMsg(CMyPrivMsgWin *inWin);
	void DoBringFrontPrivMsg();
	void DoShowMessage(TFieldData inFields);
	void ShowStandardMessage(TFieldData inFields, const u8 *inTitle, bool inSound);
	bool AutomaticResponseOrRefuseMsg(u16 inUserID, bool inRespond);	// true: the message is dropped
	void DoBroadcast();
	void ProcessTran_ServerMsg(TFieldData inFields);
	void ProcessTran_UserBroadcast(TFieldData inFields);
	// A standard message shown from the event loop, one at a time, after those already waiting.
	void QueueStandardMessage(const u8 *inTitle, const u8 *inText, s32 inIconID, s32 inSoundID);
	void ShowQueuedMessages();
	// The hidden command box and the scrambled public chat.
	void DoSecret();
	void ChatScram(u8 *ioText, u32 inSize);
	// Users and their information (app/users/).
	void SetOnlineUsers(TFieldData inFields);
	void SetUserInfoWinContent(u16 inUserID, const u8 *inName, TFieldData inFields);
	void DoGetClientInfo();
	void DoGetClientInfo(CMyChatWin *inWin);
	void DoGetClientInfo(CMyPrivMsgWin *inWin);
	void DoGetClientInfo(u16 inUserID, const u8 *inName);
	void DoUserInfoRefresh(CMyUserInfoWin *inWin);
	void DoDisconnectUser(u16 inMods);
	void DoDisconnectUser(CMyUserInfoWin *inWin, u16 inMods);
	void ProcessTran_NotifyChangeUser(TFieldData inFields);
	void ProcessTran_NotifyDeleteUser(TFieldData inFields);
	void SetUserWindowsAccess();	// the user information and private chat windows
	// Accounts.
	void DoNewUser();
	void DoOpenUser();
	void DoSaveEditUser(CMyEditUserWin *inWin);
	void DoCancelEditUser(CMyEditUserWin *inWin);
	void DoDeleteEditUser(CMyEditUserWin *inWin);
	CMyEditUserWin *ShowEditUserWin(TFieldData inFields);
	void DoGetUserAccountInfo(CMyUserInfoWin *inWin);
	// The chat, message and user windows' commands: by window, for the ids they share with other windows.
	void RouteChatCommand(u32 inCmd, CWindow *inWindow, u16 inMods, const SHitMsgData *inHit);
	void DeleteChatSessionWindows();	// private chats, invitations and user information

	// Shared routines.
	bool IsInSession() const;	// connected and agreed, with a transport: the session's commands may run
	bool HasGeneralPriv(u32 inBit) const;
	bool HasFolderPriv(u32 inBit) const;
	bool HasBundlePriv(u32 inBit) const;
	// Both show a modal box; virtual so that a test can watch them instead.
	virtual void DisplayStandardMessage(const u8 *inTitle, const u8 *inText, s32 inIconID, s32 inSoundID);
	virtual void ShowMessageBox(s32 inID, const u8 *inText);	// inText: the box's placeholder, or nil
	void RefuseCommand(const char *inText);	// the standard box titled "Server Message" with the refusal
	void DoAbout();
	void DoShowPublicFiles();
	void DoShowNewsWin();
	void DoShowChatWin();
	void DoShowTasksWin();
	void DoShowConnectedUsersWin();
	void DoCloseWindow(CWindow *inWindow);
	void DoCloseAllFileWindows();
	void DoCloseAllNewsWindows();
	void DisplayServerName(const u8 *inName);
	void ShowNotConnected();
	void ShowConnecting();
	void ShowConnected();
	void ProcessStartupPath();
	void DoMacMenuBar(u16 inMenu, u16 inItem);
	void DoEditCommand(u16 inItem);	// the editing menu's items, as keys to the view with the focus
	void DoGoCorvaneURL(const void *inData, u32 inSize);
	// Bookmarks and the Servers window: texts length-prefixed; ReadServerFile clears its outputs first.
	void ReadServerFile(TFileSysRef inRef, u8 *outAddress, u8 *outLogin, u8 *outPassword);
	void SaveServerFile(TFileSysRef inRef, const u8 *inAddress, const u8 *inLogin, const u8 *inPassword);
	void DoSaveBookmark(const SMyLoginInfo &inInfo);	// the Connect window's Save...
	void OpenBookmark(TFileSysRef inRef, const u8 *inName);	// a ".cbm" document: connects with its name shown
	void DoShowTracker();
	void DoConnectToTracked(bool inUseConnectWindow);
	void DoRefreshTracker(u16 inMods);
	void ReadPrefs(SMyPrefs *outRecord);
	void WritePrefs();
	void GetClientUserInfo(TFieldData outFields);

	// Options and the first-run wizard.
	bool DoOptions();	// true when saved
	void DoWizard();
	// What Save in the options window changes; sends 304 when connected and agreed and the server must hear of
	// it (name, icon, refusals, automatic response), and answers whether it must. A zero icon keeps the icon.
	bool ApplyOptions(const u8 *inName, const u8 *inFirewall, u16 inIconID, const SMyOptions &inOptions);
	// Each clamps the sizes (the caller's records too), stores the sets and gives them to the open windows.
	void SetChatColor(SMyColorInfo &ioPublic, SMyColorInfo &ioPrivate);
	void SetNewsColor(SMyColorInfo &ioColors);
	void SetViewTextColor(SMyColorInfo &ioColors);

	// Banners and their links.
	void GetResourceBanner();
	// The version update (app/banners/). A page's marker asks for it: honoured for configured pages, once a run,
	// from a posted message. DoUpdateVersion asks first, then unpacks our own data file's archive and launches.
	void RequestUpdateVersion(const u8 *inPageAddress);	// length-prefixed
	// Page banners: texts length-prefixed. The cache holds at most kMaxCachedBanners images.
	void SetupHttpTransaction(THttpTransact inHttp, const u8 *inReferer);
	void GetRemoteBanner();
	void GetRemoteBannerTime();
	void TakeBannerTimes(const void *inBody, u32 inSize);	// a page's timing comment into the members
	bool SearchTempBanner(const u8 *inImageURL, const u8 *inLink, const u8 *inTooltip, u8 inLevel, u8 *outInfo,
		u32 &outSize);	// outInfo: 64 bytes
	void SetBannerImage(const void *inData, u32 inSize, u32 inType, const u8 *inImageURL, const u8 *inLink,
		const u8 *inTooltip, u8 inLevel, bool inNoCache, const u8 *inInfo);
	void ClearBannerImage();
	void SetAgreementImage(const void *inData, u32 inSize, u32 inType, const u8 *inLink, const u8 *inTooltip,
		u8 inLevel);
	void DeleteAllTempBanner();
	void DoUpdateVersion();
	bool RunUpdateArchive(const void *inData, u32 inSize, TFileSysRef inFolder);	// true: launched, quit posted
	virtual u16 AskUpdateBox(const u8 *inText, const u8 *inButton1, const u8 *inButton2);	// 1 the first button
	virtual void LaunchUrl(THdl inAddress, u8 inLevel);	// the link's bytes, no length byte
	// A clicked link, through the allow-list: corvane: to DoGoCorvaneURL, http, https, mailto: to the system.
	bool OpenBannerLink(const void *inText, u32 inSize);
	virtual bool ShellLaunchURL(const void *inText, u32 inSize);	// the system's handler; tests record it
	// A second 122 or an agreement ends the server banner's download or page fetch: no image of it lands.
	void EndServerBannerTasks();
	void ClearAgreementImage();	// the server banner's image and its fields
	void PlaySound(s32 inID);
	bool SaveTextAs(CTextView *inView);
	void PostAppMessage(u32 inMsg, const void *inData = nullptr, u32 inSize = 0, s16 inPriority = 0);

	u32 mTotalBytesUploaded;
	u32 mTotalBytesDownloaded;
	u32 mTotalSecsOnline;
	u32 mTotalChatBytes;
	u32 mConnectStartSecs;
	u32 mBasePortNum;
	SInternetNameAddress mAddress;
	SInternetNameAddress mFirewallAddress;
	u8 mUserName[kMaxNameText + 1];
	u8 mUserLogin[kMaxLoginText + 1];
	u8 mUserPassword[kMaxLoginText + 1];
	u8 mServerName[kMaxServerNameText + 1];
	TTransact mTpt;
	CPtrList<CMyTask> mTaskList;
	TPtr mStartupPath;
	u32 mStartupPathSize;
	u8 mDefaultBannerCount;
	u32 mCommunityBannerID;
	bool mNoAgreement;
	THdl mAgreementText;
	THdl mAgreementImage;
	u8 mAgreementImageURL[256];
	u8 mAgreementImageComment[256];
	u8 mAgreementResolveLevel;
	u32 mAgreementImageType;
	u32 mAgreementImageCount;
	THdl mBannerImage;
	u32 mBannerImageType;
	u8 mBannerImageURL[256];
	u8 mBannerImageComment[256];
	u8 mBannerResolveLevel;
	u16 mActiveTaskCount;
	u16 mQueuedTaskCount;
	TTimer mFinishTaskTimer;
	TTimer mBannerTimer;
	u16 mServerVers;
	u16 mIconID;
	u8 mIsConnected : 1;
	u8 mIsAgreed : 1;
	u8 mAllowChatWithCA : 1;
	u8 mIsLeechMode : 1;
	u8 mToggleWinVis : 1;
	u8 mScramChat : 1;
	u8 mSoundDisabled : 1;
	u8 mPorkMode : 1;
	s16 mWindowPat;
	SMyOptions mOptions;
	SMyUserAccess mMyAccess;
	bool mHasUserAccess = false;	// this session's server has sent its 354
	u8 *mScramTable;
	u8 *mUnscramTable;
	u8 mBannerURL[256];
	u32 mAppTime, mServTime, mTrakTime;
	u32 mServRatio, mTrakRatio;
	u32 mBannerTasks;
	bool mIsAppBanner;
	u32 mBannerStartTime;
	CWindow *mAboutWin;
	TTimer mAboutTimer;
	CMyOldNewsWin *mOldNewsWin;
	CMyOldChatWin *mChatWin;
	CMyTasksWin *mTasksWin;
	CMyNewToolbarWin *mToolsWin;
	CMyUserListWin *mConnectedUsersWin;
	CMyTracker *mTracker;
	CPtrList<CMyItemsWin> mFileWinList;
	CPtrList<CMyViewTextImageWin> mViewWinList;
	CPtrList<CMyItemsWin> mCategoryWinList;
	CPtrList<CMyNewsArticleTreeWin> mArticleTreeWinList;
	CPtrList<CMyNewsArticTextWin> mNewsArticTxtWinList;
	CPtrList<CMyUserInfoWin> mUserInfoWinList;
	CPtrList<CEncodedTempFile> mTempBannerList;
	CPtrList<SMyCacheListInfo> mCacheFileList, mCacheBundleList, mCacheArticleList;
	CPtrList<SMyPendingUpload> mPendingUploads;	// uploads waiting for their folder's listing
	CMyNewsReadHistory *mNZHist;

	// The session's number: it changes whenever a session starts or ends, so a loop can tell its own is over.
	u32 mSessionSerial;
	// A 109 that came before the login reply, kept until the login task has finished.
	THdl mPendingAgreement;
	CWindow *mAgreementWin;
	u8 mModalDepth;	// Connect window, agreement or splash running
	bool mHasQuit;
	bool mWizardPending;	// the first-run wizard waits for the modal windows before it
	SMyLoginInfo mPendingURL;	// a URL's address, login and password waiting for the same
	bool mDisconnectMsgPosted;	// this session's server said goodbye with a text: one box, not two
	CMyBoxQueue mBoxQueue;	// boxes the server's transactions asked for
	TRez mRezFile = nullptr;	// the program's own data file, first in the search chain
	bool mUpdateRequested = false;	// a marker was honoured this run

protected:
	void HandleMessage(void *inObject, u32 inMsg, const void *inData, u32 inDataSize) override;

private:
	void GatherPrefsState(SMyPrefsState &outState) const;
	void ScatterPrefsState(const SMyPrefsState &inState);
	void ProcessPendingAgreement();
	void TakeAgreement(TFieldData inFields);
	void UpdateInfoBar();
	void DeleteSessionWindows();
	void DispatchTransaction(u16 inType, TFieldData inFields);
	void RouteCommand(u32 inCmd, CWindow *inWindow, u16 inMods, const SHitMsgData *inHit);
	void RouteFileCommand(u32 inCmd, CWindow *inWindow, u16 inMods, const SHitMsgData *inHit);
	void ShowPermanentWindow(CWindow *inWindow);
	void DoInviteDrop(const SHitMsgData &inHit);

	TTimer mQuitTimer;
};

extern CMyApplication *gApp;

// The test switch: a command line of "-QuitAfter" and milliseconds quits on its own after that long.
u32 _GetTestQuitDelay(const char *inLine, u32 inSize);
// The test switch: a command line of "-CommunityServer" and an address (up to a blank) makes it the first-run
// wizard's server, a setting, for a run against a peer on this machine. False, the address empty, for other lines.
bool _GetTestCommunityServer(const char *inLine, u32 inSize, u8 *outAddress);	// 256 bytes, length-prefixed
// The community server the first-run wizard connects to: an address text, a setting (tests point it at loopback).
const u8 *_GetDefaultServerAddress();
void _SetDefaultServerAddress(const u8 *inAddress);	// length-prefixed
// The banner settings from the environment, for runs against loopback servers (the test harness sets them; "none"
// for no page and no community prefix): CORVANE_BANNER_PAGES (addresses by blanks, taken in turn for the six),
// CORVANE_COMMUNITY_BANNER, CORVANE_UPDATE_PAGE, CORVANE_BANNER_TIMEOUT (ms), CORVANE_BANNER_TIMES (least and most
// display ms). A name not set keeps its built-in value.
void _TakeBannerSettings(const char *(*inLookUp)(const char *inName));
// A length-prefixed copy cut to inMax characters; nil gives an empty text.
void _CopyPString(u8 *outText, const u8 *inText, u32 inMax);
