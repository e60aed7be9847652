#pragma once
// The shell's windows: the Connect window, and minimal forms of the main, tasks, agreement, about and wizard
// windows that the application creates and drives; the chat and user list windows.
#include "CListView.h"
#include "CPictureView.h"
#include "CPtrList.h"
#include "CWindow.h"
#include "CorvaneAccess.h"
#include "CorvaneConnectWin.h"
#include "CorvanePrefs.h"
#include "CorvaneUsers.h"
#include "CMyOldChatWin.h"
#include "CMyUserListWin.h"

class CBoxView;
class CButtonView;
class CContainerView;
class CIconButtonView;
class CLabelView;
class CPasswordTextView;
class CScrollerView;
class CTextView;
class CMyTask;

// Hits and commands of the application's windows. One id can mean one command of several windows (1025 gets a
// file's or a user's information, 1102 deletes a file or disconnects a user): the window decides.
enum : u32 {
	kAgreementHit_Agree = 1, kAgreementHit_Disagree = 2, kWizardHit_Cancel = 1,
	kCmd_ShowConnect = 1001, kCmd_Disconnect = 1002, kCmd_Options = 1003, kCmd_Chat = 1005, kCmd_Files = 1006,
	kCmd_Quit = 1007, kCmd_News = 1008, kCmd_Tasks = 1009, kCmd_Users = 1010, kCmd_PrivateChat = 1011,
	kCmd_StopTask = 1012, kCmd_About = 1013, kCmd_PrivateMsg = 1014, kCmd_UserListOpen = 1016,
	kCmd_NewUser = 1020, kCmd_OpenUser = 1021, kCmd_GetInfo = 1025, kCmd_GetClientInfo = kCmd_GetInfo,
	kCmd_Refresh = 1027, kCmd_Servers = 1029, kCmd_StartTask = 1031, kCmd_FrontPrivateMsg = 1032,
	kCmd_Secret = 1033, kCmd_CloseWindow = 1034, kCmd_InviteDrop = 1038, kCmd_CloseAllFiles = 1040,
	kCmd_Broadcast = 1041, kCmd_NextBanner = 1043, kCmd_StatusLine = 1060,
	kCmd_FileView = 1099, kCmd_FileDownload = 1100, kCmd_FileUpload = 1101, kCmd_Delete = 1102,
	kCmd_DisconnectUser = kCmd_Delete, kCmd_FileListView = 1104, kCmd_NewFolder = 1105, kCmd_GoBack = 1109,
	kCmd_FileTreeView = 1110, kCmd_ExplTreeView = 1111, kCmd_ExplListView = 1112,
	kCmd_ChatSend = 1004, kCmd_SaveEditUser = 1017, kCmd_CancelEditUser = 1018, kCmd_DeleteEditUser = 1019,
	kCmd_ReplyMsg = 1024, kCmd_PrivChatSend = 1035, kCmd_AcceptInvite = 1036, kCmd_DeclineInvite = 1037,
	kCmd_ChatSubject = 1039, kCmd_OpenAccount = 1090
};

// An icon button of the shell's windows: shown, its id as view and command id, tooltips length-prefixed.
CIconButtonView *_MakeShellIconButton(CContainerView *inContainer, const SRect &inBounds, s32 inIcon, u32 inID,
	const char *inTooltip, const char *inTooltip2 = nullptr);

// The base of the main and agreement windows: an image area, empty in this form.
// Stand-in until the toolbar, banner and agreement windows are built.
class CMyBannerWin : public CWindow {
public:
	CMyBannerWin(const SRect &inBounds, u16 inLayer, u16 inOptions = 0);
	// No image is shown yet.
	bool SetImage(THdl inImage, u32 inType, const u8 *inLink, const u8 *inTooltip, u8 inResolveLevel, u16 inMargin);
	void ClearViews();

	CContainerView *mContainerView;
	CContainerView *mImageContainerView;
	CScrollerView *mImageScrollerView;
	CView *mImageView;
};

// The status line of the main window: a sunken box with the status text, or for two seconds the alternate one.
class CMyConnectedInfoView : public CView {
public:
	CMyConnectedInfoView(CViewHandler *inHandler, const SRect &inBounds);
	~CMyConnectedInfoView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void Timer(TTimer inTimer) override;

	void SetText(const void *inText, u32 inSize);
	void SetAltText(const void *inText, u32 inSize);	// none for a zero size
	void ShowAltText();
	bool IsShowingAltText() const { return mTimer != nullptr; }

	THdl mAltText;
	u32 mAltTextSize;
	THdl mText;
	u32 mTextSize;
	TFontDesc mFont;
	TTimer mTimer;
};

// What the status line shows, gathered by the application.
struct SMyInfoBarState {
	bool isConnected;
	const u8 *serverName;	// length-prefixed
	u32 userCount;
	u32 activeTasks;
	u32 queuedTasks;
	const u8 *firstTaskDesc;	// length-prefixed, null when there is no task
};

// The main window "Corvane Connect": a row of icon buttons and the status line.
// Stand-in until the toolbar, banner and agreement windows are built.
class CMyNewToolbarWin : public CMyBannerWin {
public:
	CMyNewToolbarWin();	// hidden; News and Files disabled; Broadcast, New User and Open User hidden
	// Answers false and changes nothing: no banner yet.
	bool SetImageHdl(THdl inImage, u32 inType, const u8 *inLink, const u8 *inTooltip, u8 inResolveLevel);
	void SetViewsPosition();
	void SetIconButton(CView *inButton, s32 &ioLeft, s32 inTop);
	// Chat with privilege 9 or 10; Broadcast 32, New User 14, Open User 16 visible; Next Ad while no fetch lives.
	void SetAccess(const SMyUserAccess &inAccess, u32 inBannerTasks);
	void UpdateInfoBar(const SMyInfoBarState &inState);
	void SetStatusText(const u8 *inText);	// length-prefixed

	u8 mButtonHeight, mButtonWidth, mButtonSpace, mButtonDepl;
	bool mButtonsTop;
	u32 mImageHeight;
	struct {
		CIconButtonView *optionsBtn, *disconnectBtn, *serversBtn, *broadcastBtn, *newsBtn, *chatBtn, *filesBtn,
			*usersBtn, *tasksBtn, *newUserBtn, *openUserBtn, *bannerNextBtn, *aboutBtn, *quitBtn;
		CMyConnectedInfoView *connectInfo;
	} mViews;
};

// One row of the tasks window.
struct SMyTaskNameInfo {
	CMyTask *task;
	u32 progVal;
	u32 progMax;
	u32 textSize;
	TPtr textData;	// null when empty
};

class CMyTasksWin;

// The list of tasks: a row per titled task, its text over a progress bar.
// Stand-in until the tasks window is built.
class CMyTaskListView : public CListView {
public:
	CMyTaskListView(CViewHandler *inHandler, const SRect &inBounds, CMyTasksWin *inWin);
	~CMyTaskListView() override;
	u32 GetItemCount() const override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void ItemDraw(u32 inItem, TImage inImage, const SRect &inBounds, const SRect &inUpdate, u32 inOptions) override;
	void ItemsRemoved(u32 inFirst, u32 inCount) override;
	void SetItemSelect(u32 inItem, bool inSelect) override;

	void AddTask(CMyTask *inTask, const u8 *inTitle);	// a null title adds no row
	void RemoveTask(CMyTask *inTask);
	void SetTaskProgress(CMyTask *inTask, u32 inValue, u32 inMax, const u8 *inText);	// null text: unchanged
	void ShowFinishedBar(CMyTask *inTask);
	SMyTaskNameInfo *TaskToInfo(CMyTask *inTask, u32 *outIndex = nullptr) const;
	CMyTask *GetSelectedTask() const;

	CPtrList<SMyTaskNameInfo> mTaskList;
	CMyTasksWin *mWin;
};

// Which of the two buttons a selected task allows.
enum : u32 { kTaskButton_Kill = 1, kTaskButton_Begin = 2 };

class CMyTasksWin : public CWindow {
public:
	CMyTasksWin();	// hidden, titled "Tasks"
	void UpdateButtons();
	void UserZoom(const SMouseMsgData &inMsg) override;

	// The application says what a task allows (the task classes are its own); none set: both disabled.
	typedef u32 (*TTaskButtonsProc)(CMyTask *inTask);
	static TTaskButtonsProc sTaskButtonsProc;

	struct {
		CIconButtonView *stopTaskIcon;
		CIconButtonView *startTaskIcon;
		CMyTaskListView *list;
		CBoxView *box;
		CScrollerView *scroller;
	} mViews;
};

// The agreement: a modal window with the server's text, Agree (1) and Disagree (2).
// Stand-in until the toolbar, banner and agreement windows are built.
class CMyAgreementWin : public CMyBannerWin {
public:
	CMyAgreementWin();	// hidden, titled "Agreement"
	~CMyAgreementWin() override;
	// Answers false: no image yet.
	bool SetImageHdl(THdl inImage, u32 inType, const u8 *inLink, const u8 *inTooltip, u8 inResolveLevel);
	void SetTextHdl(THdl inText);	// the window takes the handle

	// Shows the window and runs it modally while inWhile answers true: Agree or Disagree answers its id; the
	// condition going false, quit, or the window's deletion answers 0 (then the window must not be touched:
	// outAlive says whether it still exists). One agreement at a time: a second Process answers 0 at once.
	typedef bool (*TWhileProc)(void *inContext);
	u32 Process(TWhileProc inWhile, void *inContext, bool *outAlive = nullptr);
	static CMyAgreementWin *GetRunning();	// the window in Process, or null

	CScrollerView *mTextScrollerView;
	CTextView *mTextView;
	CButtonView *mAgreeBtn;
	CButtonView *mDisagreeBtn;

private:
	void LayoutText();
	bool *mAlive;
};

// A picture that reports a click (a hit of type 1) when the button is released.
class CMyClickPicView : public CPictureView {
public:
	CMyClickPicView(CViewHandler *inHandler, const SRect &inBounds, s32 inPictureID);
	void MouseUp(const SMouseMsgData &inMsg) override;
};

// A hidden window in the modal layer showing a picture (and, given one, a caption); a click sends a hit of type 1.
CWindow *MakeClickPicWin(const SRect &inBounds, s32 inPictureID, const u8 *inCaption);
// The about box: picture 130 with the version text, 216 x 333, centred.
CWindow *MakeAboutWin(const u8 *inVersion);

// The first-run wizard: its titled window, ended by Cancel.
// Stand-in until the options window and first-run wizard are built.
class CMyWizardWin : public CWindow {
public:
	CMyWizardWin();	// hidden, titled "Welcome to Corvane!"
	// Runs modally; false for Cancel, Escape, quit or the window's end (then it must not be touched).
	bool Process(bool *outAlive = nullptr);

	CButtonView *mCancelBtn;
};

// Message boxes the shell shows.
enum : s32 {
	kMsgBox_TransferLost = 128,	// a transfer connection dropped
	kMsgBox_ConnectionLost = 131,
	kMsgBox_UnknownDocument = 137,	// %#s the file's name
	kMsgBox_SoundUnavailable = 138,
	kMsgBox_RefusedDocument = 139,	// %#s the file's name
	kMsgBox_NetworkError = 142,	// %#s the error's text
	kMsgBox_ServerDisconnect = 143,	// %#s the server's text
	kMsgBox_HandshakeFailed = 146
};
