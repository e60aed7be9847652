#pragma once
// The shell's windows: the Connect, main, tasks, agreement and picture windows; the chat and user list windows.
#include "CListView.h"
#include "CPictureView.h"
#include "CPtrList.h"
#include "CWindow.h"
#include "CorvaneAccess.h"
#include "CorvaneConnectWin.h"
#include "CorvanePrefs.h"
#include "CorvaneUsers.h"
#include "CorvaneAgreementWin.h"
#include "CorvaneTasksWin.h"
#include "CorvaneToolbarWin.h"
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

// Message boxes the shell shows.
enum : s32 {
	kMsgBox_TransferLost = 128,	// a transfer connection dropped
	kMsgBox_EmptyUserName = 129,	// the options window refuses an empty name
	kMsgBox_ConnectionLost = 131,
	kMsgBox_UnknownDocument = 137,	// %#s the file's name
	kMsgBox_SoundUnavailable = 138,
	kMsgBox_RefusedDocument = 139,	// %#s the file's name
	kMsgBox_NetworkError = 142,	// %#s the error's text
	kMsgBox_ServerDisconnect = 143,	// %#s the server's text
	kMsgBox_HandshakeFailed = 146
};
