/*
 * Runs the program's start and end and its top-level handlers: it reads the test switches and the
 * banner settings from the environment, makes the shared fonts and the permanent windows, and
 * routes timers and errors. AppMain sets up the system and the transport, makes gApp, calls
 * StartUp and then Run, and deletes it once Run returns. StartUp needs the timers and key
 * shortcuts that the constructor installs. UserQuit takes the session down once, guarded by
 * mHasQuit, before the base class quits. The destructor then disposes what is left and flushes the
 * messages still posted to the object.
 */
#include "Corvane.h"
#include "CBoxView.h"
#include "CMsgWin.h"
#include "CView.h"
#include "CWindow.h"
#include "CorvaneWindows.h"
#include "CMyNewsArticTextWin.h"
#include "CMyNewsReadHistory.h"
#include "CMyOldNewsWin.h"
#include "CorvaneTasks.h"
#include "CMyTransferTask.h"
#include "CorvaneUsers.h"
#include "MsgBox.h"
#include "UApplication.h"
#include "UDateTime.h"
#include "UError.h"
#include "UExternalApp.h"
#include "UFileSys.h"
#include "UKeyboard.h"
#include "UMouse.h"
#include "UFontDesc.h"
#include "UMemory.h"
#include "UOperatingSystem.h"
#include "URez.h"
#include "USound.h"
#include "UText.h"
#include "UTimer.h"
#include "UTransact.h"
#include "UWindow.h"
#include "CMyBookmarks.h"
#include "CMyGetTrackServListTask.h"
#include "CMyTracker.h"
#include "CMyBannerPage.h"
#include "CMyDownloadBannerTask.h"
#include "CMyGetBannerTask.h"
#include <cstdlib>
#include <cstring>
#include <initializer_list>

CMyApplication *gApp = nullptr;
const char kVersion[] = "Corvane 1.0";

TFontDesc fd_Default9, fd_Default9Right, fd_Default9Bold, fd_Default9BoldRight, fd_Default9BoldCtr, fd_Default10,
	fd_Fixed9, fd_Default9BoldCenter;

// Each global descriptor still empty gets a locked font from its table row, and one already made
// is skipped, so a second call changes nothing. A row with align 0 keeps the font's default
// alignment.
void _MakeSharedFonts()
{
	struct {
		TFontDesc *font;
		intptr_t face;
		u32 size, effect, align;
	} kFonts[] = {
		{&fd_Default9, -1, 9, 0, 0}, {&fd_Default9Right, -1, 9, 0, 2}, {&fd_Default9Bold, -1, 9, fontEffect_Bold, 0},
		{&fd_Default9BoldRight, -1, 9, fontEffect_Bold, 2}, {&fd_Default9BoldCtr, -1, 9, fontEffect_Bold, 3},
		{&fd_Default10, -1, 10, 0, 0}, {&fd_Fixed9, -3, 12, 0, 0}, {&fd_Default9BoldCenter, -4, 9, fontEffect_Bold, 3},
	};
	for (const auto &f : kFonts) {
		if (*f.font) continue;
		TFontDesc font = UFontDesc::New(FontID(f.face), 0, f.size, f.effect);
		if (f.align) UFontDesc::SetAlign(font, f.align);
		UFontDesc::SetLock(font, true);
		*f.font = font;
	}
}

// Answers the milliseconds after "-QuitAfter " at the start of the line, or 0 for any other line
// or when no digit follows. StartUp takes 0 to mean no switch. For example, "-QuitAfter 2500"
// gives 2500, while "-QuitAfter 9999999" stops reading at 999999, which is past the cap, and gives
// 600000.
u32 _GetTestQuitDelay(const char *inLine, u32 inSize)
{
	static const char kSwitch[] = "-QuitAfter ";
	const u32 kSwitchSize = sizeof(kSwitch) - 1;
	// The size must be greater than the switch's, so a line that is only the switch is rejected.
	if (!inLine || inSize <= kSwitchSize || std::memcmp(inLine, kSwitch, kSwitchSize) != 0) return 0;
	u32 ms = 0;
	const u32 kMaxDelay = 600000;
	// Reading stops once ms passes the cap, so ms can never exceed 6000009 and cannot wrap a u32.
	for (u32 i = kSwitchSize; i < inSize && inLine[i] >= '0' && inLine[i] <= '9' && ms <= kMaxDelay; i++)
		ms = ms * 10 + (u32)(inLine[i] - '0');
	return ms < kMaxDelay ? ms : kMaxDelay;
}

// The address runs from after the switch up to a blank, a tab, a NUL or the line's end. The length
// byte is cleared first, so every false return leaves an empty text.
bool _GetTestCommunityServer(const char *inLine, u32 inSize, u8 *outAddress)
{
	static const char kSwitch[] = "-CommunityServer ";
	const u32 kSwitchSize = sizeof(kSwitch) - 1;
	outAddress[0] = 0;
	if (!inLine || inSize <= kSwitchSize || std::memcmp(inLine, kSwitch, kSwitchSize) != 0) return false;
	u32 end = kSwitchSize;
	while (end < inSize && inLine[end] != ' ' && inLine[end] != '\t' && inLine[end] != 0) end++;
	u32 size = end - kSwitchSize;
	// The size is 0 when a blank follows the switch directly, and over 255 when the address cannot
	// fit behind one length byte.
	if (size == 0 || size > 255) return false;
	outAddress[0] = (u8)size;
	UMemory::Copy(outAddress + 1, inLine + kSwitchSize, size);
	return true;
}

namespace {

// Skips blanks, then reads digits and saturates at 0xFFFFFFFF. The clamp after each digit keeps n
// within a u64. It answers 0 when no digit is there. ioText is left after the digits, so two calls
// on "250 900" give 250 and then 900.
u32 ReadDecimal(const char *&ioText)
{
	u64 n = 0;
	while (*ioText == ' ') ioText++;
	for (; *ioText >= '0' && *ioText <= '9'; ioText++)
		if ((n = n * 10 + (u32)(*ioText - '0')) > 0xFFFFFFFF) n = 0xFFFFFFFF;
	return (u32)n;
}

// The next blank-separated word, length-prefixed and cut to 255; false at the end.
bool NextWord(const char *&ioText, u8 *outWord)
{
	while (*ioText == ' ') ioText++;
	const char *start = ioText;
	while (*ioText && *ioText != ' ') ioText++;
	u32 n = (u32)(ioText - start);
	// A longer word is cut in the copy, but ioText still moves past all of it.
	if (n > 255) n = 255;
	outWord[0] = (u8)n;
	UMemory::Copy(outWord + 1, start, n);
	return n != 0;
}

// Only an exact "none" counts; "none " with a trailing blank does not.
bool IsNone(const char *inText) { return std::strcmp(inText, "none") == 0; }

}

// A variable applies only when the lookup gives non-null text, so an unset name keeps the built-in
// value.
void _TakeBannerSettings(const char *(*inLookUp)(const char *inName))
{
	u8 word[256];
	if (const char *pages = inLookUp("CORVANE_BANNER_PAGES")) {
		u8 list[kBannerPageCount][256];
		u32 n = 0;
		while (n < kBannerPageCount && !IsNone(pages) && NextWord(pages, list[n])) n++;
		static const u8 kNone[] = "";
		// The pages take the words in turn. With two words, pages 0 to 5 get word 0, 1, 0, 1, 0,
		// 1. With no words, every page gets the empty text.
		for (u32 i = 0; i < kBannerPageCount; i++) _SetBannerPageAddress(i, n ? list[i % n] : kNone);
	}
	if (const char *prefix = inLookUp("CORVANE_COMMUNITY_BANNER")) {
		// Cleared first, so "none" or an all-blank value sets an empty prefix instead of keeping
		// the old one.
		word[0] = 0;
		if (!IsNone(prefix)) NextWord(prefix, word);
		_SetCommunityBannerPrefix(word);
	}
	if (const char *page = inLookUp("CORVANE_UPDATE_PAGE"); page && NextWord(page, word)) _SetUpdatePageAddress(word);
	if (const char *timeout = inLookUp("CORVANE_BANNER_TIMEOUT"))
		if (u32 ms = ReadDecimal(timeout)) _SetBannerFetchTimeout(ms);
	if (const char *times = inLookUp("CORVANE_BANNER_TIMES")) {
		u32 least = ReadDecimal(times), most = ReadDecimal(times);
		// Both numbers must be nonzero. Their order is not checked here.
		if (least && most) _SetBannerTimeBounds(least, most);
	}
}

// outText must have room for inMax + 1 bytes. For example, a text of length 40 with inMax 31
// copies 31 characters and stores 31 as the length.
void _CopyPString(u8 *outText, const u8 *inText, u32 inMax)
{
	u32 size = inText ? inText[0] : 0;
	if (size > inMax) size = inMax;
	if (size) UMemory::Copy(outText + 1, inText + 1, size);
	outText[0] = (u8)size;
}

// The 27 shortcuts, tried in order; the first match wins.
static const SKeyCmd kKeyCommands[] = {
	{kCmd_Options, 0xB0, kKeyCmd_KeyCode | kMod_Control},
	{kCmd_PrivateChat, 0xB3, kKeyCmd_KeyCode | kMod_Control},
	{kCmd_PrivateMsg, 0xB8, kKeyCmd_KeyCode | kMod_Control},
	{kCmd_ShowConnect, 0xB0, kKeyCmd_KeyCode},
	{kCmd_News, 0xB1, kKeyCmd_KeyCode},
	{kCmd_Chat, 0xB2, kKeyCmd_KeyCode},
	{kCmd_Files, 0xB3, kKeyCmd_KeyCode},
	{kCmd_Users, 0xB4, kKeyCmd_KeyCode},
	{kCmd_Tasks, 0xB5, kKeyCmd_KeyCode},
	{kCmd_FrontPrivateMsg, 0xB8, kKeyCmd_KeyCode},
	{kCmd_Secret, 0xBB, kKeyCmd_KeyCode | kMod_Control},
	{kCmd_GoBack, 0x84, kKeyCmd_KeyCode | kMod_Control},
	{kCmd_FileView, 'e', kMod_Control},
	{kCmd_Broadcast, 'b', kMod_Control},
	{kCmd_Quit, 'q', kMod_Control},
	{kCmd_ShowConnect, 'k', kMod_Control},
	{kCmd_CloseWindow, 'w', kMod_Control},
	{kCmd_CloseWindow, 0xB3, kKeyCmd_KeyCode | kMod_Alt},
	{kCmd_CloseAllFiles, 'f', kMod_Control | kMod_Alt},
	{kCmd_News, 'n', kMod_Control},
	{kCmd_Users, 'u', kMod_Control},
	{kCmd_Files, 'f', kMod_Control},
	{kCmd_Chat, 'h', kMod_Control},
	{kCmd_Tasks, 't', kMod_Control},
	{kCmd_Servers, 'r', kMod_Control},
	{kCmd_NewUser, 'm', kMod_Control},
	{kCmd_OpenUser, 'o', kMod_Control},
};
// The count comes from the array itself, so adding a row to kKeyCommands needs no other change.
const SKeyCmd *_GetAppKeyCommands(u32 &outCount)
{
	outCount = sizeof(kKeyCommands) / sizeof(kKeyCommands[0]);
	return kKeyCommands;
}

CMyApplication::CMyApplication()
	: mTotalBytesUploaded(0), mTotalBytesDownloaded(0), mTotalSecsOnline(0), mTotalChatBytes(0),
	  mConnectStartSecs(0), mBasePortNum(0), mTpt(nullptr), mStartupPath(nullptr), mStartupPathSize(0),
	  mDefaultBannerCount(0), mCommunityBannerID(0), mNoAgreement(false), mAgreementText(nullptr),
	  mAgreementImage(nullptr), mAgreementResolveLevel(0), mAgreementImageType(0), mAgreementImageCount(0),
	  mBannerImage(nullptr), mBannerImageType(0), mBannerResolveLevel(0), mActiveTaskCount(0), mQueuedTaskCount(0),
	  mFinishTaskTimer(nullptr), mBannerTimer(nullptr), mServerVers(0), mIconID(kDefaultUserIconID),
	  mIsConnected(0), mIsAgreed(0), mAllowChatWithCA(0), mIsLeechMode(0), mToggleWinVis(0), mScramChat(0),
	  mSoundDisabled(0), mPorkMode(0), mWindowPat(0), mScramTable(nullptr), mUnscramTable(nullptr),
	  mAppTime(301228), mServTime(301228), mTrakTime(301228), mServRatio(3), mTrakRatio(6), mBannerTasks(0),
	  mIsAppBanner(false), mBannerStartTime(0), mAboutWin(nullptr), mAboutTimer(nullptr), mOldNewsWin(nullptr),
	  mChatWin(nullptr), mTasksWin(nullptr), mToolsWin(nullptr), mConnectedUsersWin(nullptr), mTracker(nullptr),
	  mNZHist(nullptr), mSessionSerial(0), mPendingAgreement(nullptr), mAgreementWin(nullptr), mModalDepth(0),
	  mHasQuit(false), mWizardPending(false), mDisconnectMsgPosted(false), mQuitTimer(nullptr)
{
	UMemory::Clear(&mAddress, sizeof(mAddress));
	UMemory::Clear(&mFirewallAddress, sizeof(mFirewallAddress));
	mFirewallAddress.type = addressType_InternetName;
	mUserName[0] = mUserLogin[0] = mUserPassword[0] = mServerName[0] = 0;
	mAgreementImageURL[0] = mAgreementImageComment[0] = 0;
	mBannerImageURL[0] = mBannerImageComment[0] = mBannerURL[0] = 0;
	UMemory::Clear(&mPendingURL, sizeof(mPendingURL));
	UMemory::Clear(&mOptions, sizeof(mOptions));
	UMemory::Fill(&mOptions.SoundPrefs, 4, 0xFF);
	mOptions.bQueueTransfers = mOptions.bShowJoinLeaveInChat = mOptions.bShowDateTime = mOptions.bShowTooltips = true;
	mOptions.ColorPublicChat = mOptions.ColorPrivateChat = mOptions.ColorNews = mOptions.ColorViewText =
		kDefaultColorInfo;
	CMyAccess::ClearAll(mMyAccess);
	// A sound system that fails to start is not fatal. The flag makes PlaySound return early, and
	// StartUp then shows msgBox_NoSound.
	try {
		USound::Init();
	} catch (const SError &) {
		mSoundDisabled = 1;
		USound::SetCanPlay(false);
	}
	// The three timers share MessageHandler and this, and Timer tells them apart by handle.
	// mQuitTimer is made only by StartUp.
	mFinishTaskTimer = UTimer::New(MessageHandler, this);
	mBannerTimer = UTimer::New(MessageHandler, this);
	mAboutTimer = UTimer::New(MessageHandler, this);
	UApplication::SetCanOpenDocuments(true);
	u32 count;
	const SKeyCmd *table = _GetAppKeyCommands(count);
	UWindow::InstallKeyCommands(table, count, MessageHandler, this);
}

CMyApplication::~CMyApplication()
{
	// The timers are disposed first, so none can fire into the object while it is being torn down.
	UTimer::Dispose(mQuitTimer);
	UTimer::Dispose(mAboutTimer);
	UTimer::Dispose(mFinishTaskTimer);
	UTimer::Dispose(mBannerTimer);
	UMemory::Dispose(mPendingAgreement);
	UMemory::Dispose(mAgreementText);
	UMemory::Dispose(mAgreementImage);
	UMemory::Dispose(mBannerImage);
	UMemory::Dispose(mStartupPath);
	UMemory::Dispose((TPtr)mScramTable);
	UMemory::Dispose((TPtr)mUnscramTable);
	ClearPendingUploads();
	DoCloseAllFileWindows();
	DoCloseAllNewsWindows();
	while (u32 count = mNewsArticTxtWinList.GetItemCount()) delete mNewsArticTxtWinList.GetItem(count);
	delete mOldNewsWin;
	delete mNZHist;
	ClearCacheLists();
	UTransact::Dispose(mTpt);
	delete mTracker;
	// Nothing posted to the object may run after it.
	UApplication::FlushMessages(MessageHandler, this, nullptr);
}

void CMyApplication::PostAppMessage(u32 inMsg, const void *inData, u32 inSize, s16 inPriority)
{
	// The message comes back through MessageHandler to this object. The destructor flushes those
	// not yet handled.
	UApplication::PostMessage(inMsg, inData, inSize, inPriority, MessageHandler, this, nullptr);
}

// When the data file is not yet in the Data folder but a file of that name sits beside the
// program, it is moved into Data, and the folder is made first when needed.
void CMyApplication::LoadRezFile()
{
	static const u8 kData[] = "\x04" "Data";
	static const u8 kName[] = "\x0B" "corvane.dat";
	try {
		StFileSysRef folder(UFileSys::New(kProgramFolder, nullptr, kData, 0, nullptr));
		bool isFolder = false;
		if (!UFileSys::Exists(folder.mRef, &isFolder)) UFileSys::CreateFolder(folder.mRef);
		StFileSysRef inData(UFileSys::New(kProgramFolder, kData, kName, 0, nullptr));
		StFileSysRef beside(UFileSys::New(kProgramFolder, nullptr, kName, 0, nullptr));
		// Only a file is moved, never a folder of that name, and never over a copy already in
		// Data.
		if (!UFileSys::Exists(inData.mRef, nullptr) && UFileSys::Exists(beside.mRef, &isFolder) && !isFolder)
			UFileSys::Move(beside.mRef, folder.mRef);
	} catch (const SError &) {
		// The data file is then looked for where it is.
	}
	try {
		// mRezFile stays null when the file cannot be added.
		mRezFile = URez::AddProgramFileToSearchChain(PSTR(kRezDataFileName));
	} catch (const SError &) {
		// Without the data file boxes and pictures cannot show; the program still runs.
	}
}

void CMyApplication::StartUp()
{
	u8 communityServer[256];
	// The two switches exclude each other, since each needs the line to begin with its own text,
	// and the quit switch is tried first.
	if (u32 ms = _GetTestQuitDelay(_gCmdLineStr, _gCmdLineStrSize)) {
		_ForgetCommandLine();	// a switch, not a document
		mQuitTimer = UTimer::StartNew(MessageHandler, this, ms, 0);
	} else if (_GetTestCommunityServer(_gCmdLineStr, _gCmdLineStrSize, communityServer)) {
		_ForgetCommandLine();
		_SetDefaultServerAddress(communityServer);
	}
	// The lambda captures nothing, so it converts to the plain function pointer that
	// _TakeBannerSettings takes.
	_TakeBannerSettings([](const char *inName) -> const char * { return std::getenv(inName); });
	// The data file is loaded before any window or box is made, since those come from it.
	LoadRezFile();
	static const u8 kScheme[] = "\x07" "corvane";
	if (!UTransport::IsRegisteredForProtocol(kScheme)) UTransport::RegisterProtocol(kScheme);
	const u8 *kBookmark = PSTR("\x03" "cbm"), *kPartialFile = PSTR("\x03" "cpf");
	if (!UExternalApp::IsRegisteredAssociation(kBookmark))
		UExternalApp::RegisterAssociation(kBookmark, PSTR("\x10" "Corvane Bookmark"));
	if (!UExternalApp::IsRegisteredAssociation(kPartialFile))
		UExternalApp::RegisterAssociation(kPartialFile, PSTR("\x14" "Corvane Partial File"));
	mTracker = new CMyTracker;
	SMyPrefs prefs;
	ReadPrefs(&prefs);
	mNZHist = new CMyNewsReadHistory(GetNewsHistRef());
	CMsgWin::InstallErrorDisplay();
	MakePermanentWindows(prefs);
	// The no-sound box is shown only after the permanent windows exist.
	if (mSoundDisabled) ShowMessageBox(msgBox_NoSound, nullptr);
	PostAppMessage(msg_ShowAbout);
	// When mAboutTimer fires after kAboutSplashTime, Timer hits the about window if it is still
	// open.
	UTimer::Start(mAboutTimer, kAboutSplashTime, 0);
}

static bool IsEmptyRect(const SRect &inRect)
{
	// A rectangle of zero or negative width or height counts as empty. For example, left 10 and
	// right 10 is empty.
	return !(inRect.left < inRect.right && inRect.top < inRect.bottom);
}

// A stored place is kept on screen; without one the window goes where its kind puts it.
static void PlaceWindow(CWindow *inWindow, const SRect &inStored, u16 inDefaultKind, bool inMoveOnly)
{
	if (IsEmptyRect(inStored)) {
		inWindow->SetAutoBounds(inDefaultKind, 4);
		return;
	}
	// The toolbar passes true: only its stored position is used, and it keeps its own size.
	if (inMoveOnly) inWindow->SetLocation(SPoint{inStored.left, inStored.top});
	else inWindow->SetBounds(inStored);
	inWindow->SetAutoBounds(1, 4);
}

// The tasks window's buttons for the selected task: the session's own steps (with the agreement's and the
// server banner's pages), tracker listings and the user's transfers can be killed, and a transfer still waiting
// in the client's queue begun. Any other task, the server banner's download among them, and a finished one (its
// row waits to go), allows neither.
static u32 TaskButtons(CMyTask *inTask)
{
	if (!inTask || inTask->mIsFinished || dynamic_cast<CMyDownloadBannerTask *>(inTask)) return 0;
	if (dynamic_cast<CMyTransferTask *>(inTask))
		return kTaskButton_Kill | (inTask->mStage == kTransferStep_Queued ? (u32)kTaskButton_Begin : 0);
	CMyDummyTask *dummy = dynamic_cast<CMyDummyTask *>(inTask);
	CMyGetBannerTimeTask *page = dynamic_cast<CMyGetBannerTimeTask *>(inTask);
	bool login = dynamic_cast<CMyConnectTask *>(inTask) || dynamic_cast<CMyLoginTask *>(inTask) ||
		dynamic_cast<CMyAgreedTask *>(inTask) || (dummy && dummy->IsLoginTask()) || (page && page->IsLoginTask());
	return login || dynamic_cast<CMyGetTrackServListTask *>(inTask) ? (u32)kTaskButton_Kill : 0;
}

void CMyApplication::MakePermanentWindows(const SMyPrefs &inPrefs)
{
	// The tasks window asks TaskButtons which buttons the selected task allows.
	CMyTasksWin::sTaskButtonsProc = TaskButtons;
	UMouse::SetImage(4);
	_MakeSharedFonts();
	mToolsWin = new CMyNewToolbarWin;
	mToolsWin->mButtonsTop = mOptions.bToolbarButtonsTop;
	// The toolbar is made and set as the main window before the others, then shown whatever winVis
	// says. Each other window is shown only when its winVis bit is set.
	UWindow::SetMainWindow(mToolsWin->mWindow);
	GetResourceBanner();
	PlaceWindow(mToolsWin, inPrefs.winRect[kWinRect_toolbar], 8, true);
	UWindow::SetVisible(mToolsWin->mWindow, 1);
	mToolsWin->MakeKeepOnScreenWin();
	mTasksWin = new CMyTasksWin;
	PlaceWindow(mTasksWin, inPrefs.winRect[kWinRect_tasks], 9, false);
	_SetWinIcon(mTasksWin->mWindow, 416);
	if (inPrefs.winVis & kWinVis_tasks) UWindow::SetVisible(mTasksWin->mWindow, 1);
	mChatWin = new CMyOldChatWin;
	mChatWin->SetTextColor(mOptions.ColorPublicChat);
	PlaceWindow(mChatWin, inPrefs.winRect[kWinRect_chat], 6, false);
	_SetWinIcon(mChatWin->mWindow, 238);
	if (inPrefs.winVis & kWinVis_chat) UWindow::SetVisible(mChatWin->mWindow, 1);
	mConnectedUsersWin = new CMyUserListWin;
	PlaceWindow(mConnectedUsersWin, inPrefs.winRect[kWinRect_connectedUsers], 2, false);
	_SetWinIcon(mConnectedUsersWin->mWindow, 237);
	if (inPrefs.winVis & kWinVis_connectedUsers) UWindow::SetVisible(mConnectedUsersWin->mWindow, 1);
	// A nonzero pattern styles the boxes of the tasks and user list windows and the chat window's
	// background.
	if (mWindowPat) {
		for (CBoxView *box : {mTasksWin->mViews.box, mConnectedUsersWin->mViews.box}) {
			box->SetStyle(4);
			box->SetPattern(mWindowPat);
		}
		UWindow::SetBackPattern(mChatWin->mWindow, (u32)mWindowPat);
	}
	ShowNotConnected();
	UMouse::SetImage(0);
	// The snap sounds 137 and 138 play only when bit 0 of magneticWindows is set, and 0 is passed
	// otherwise.
	if (mOptions.bMagneticWindows)
		UWindow::EnableSnapWindows(true, mOptions.SoundPrefs.magneticWindows & 1 ? 137 : 0,
			mOptions.SoundPrefs.magneticWindows & 1 ? 138 : 0);
}

void CMyApplication::UserQuit()
{
	// A second call, such as the quit timer firing after the user quits, does nothing.
	if (mHasQuit) return;
	mHasQuit = true;
	DoDisconnect();
	KillAllTasks();
	DeleteAllTempBanner();
	// The timers and the tracker are nulled once freed, so Timer can no longer match them and the
	// destructor's disposals get null.
	UTimer::Dispose(mFinishTaskTimer);
	mFinishTaskTimer = nullptr;
	UTimer::Dispose(mBannerTimer);
	mBannerTimer = nullptr;
	try {
		WritePrefs();
	} catch (const SError &) {
		// A preferences file that cannot be written must not keep the program from quitting.
	}
	delete mTracker;
	mTracker = nullptr;
	CApplication::UserQuit();
}

void CMyApplication::Timer(TTimer inTimer)
{
	// Each handle is compared in turn. A timer that matches none does nothing, and mAboutTimer
	// does nothing once mAboutWin is gone.
	if (inTimer == mQuitTimer) UserQuit();
	else if (inTimer == mFinishTaskTimer) KillFinishedTasks();
	else if (inTimer == mBannerTimer) GetRemoteBanner();
	else if (inTimer == mAboutTimer && mAboutWin) {
		SHitMsgData hit = {};
		mAboutWin->Hit(hit);
	}
}

// Silent errors are dropped. Other non-transport errors go straight to the system alert. Transport
// errors get the network box with the error's text, and sound 134 when the error sound is on.
void CMyApplication::Error(const SError &inError)
{
	if (inError.silent) return;
	if (inError.type != errorType_Transport) {
		UError::Alert(inError);
		return;
	}
	static bool sInError = false;
	// The box is modal, so a transport error that comes while it is open would otherwise open a
	// second one.
	if (sInError) return;	// an error while one is shown is dropped
	sInError = true;
	try {
		try {
			UApplication::ShowWantsAttention();
		} catch (const SError &) {
		}
		u8 text[256];
		// The message is cut to 255 characters to fit its length byte.
		text[0] = (u8)UError::GetMessage(inError, text + 1, 255);
		if (mOptions.SoundPrefs.error) PlaySound(134);
		ShowMessageBox(msgBox_NetworkError, text);
	} catch (const SError &err) {
		UError::Alert(err);
	}
	sInError = false;
}

void CMyApplication::PlaySound(s32 inID)
{
	if (mSoundDisabled) return;
	try {
		// A sound that cannot play is ignored.
		USound::Play(nullptr, inID);
	} catch (const SError &) {
	}
}

void CMyApplication::ShowMessageBox(s32 inID, const u8 *inText)
{
	static const u8 kEmpty[1] = {0};
	// A null text becomes an empty length-prefixed text for the box's placeholder.
	MsgBox(inID, inText ? inText : kEmpty);
}

void CMyApplication::DisplayStandardMessage(const u8 *inTitle, const u8 *inText, s32 inIconID, s32 inSoundID)
{
	// Fields not set here stay zero.
	SMsgBox box = {};
	box.icon = (s16)inIconID;
	box.sound = (s16)inSoundID;
	box.title = inTitle;
	box.message = inText;
	MsgBox(box);
}

void CMyApplication::OpenDocument(TFileSysRef inRef)
{
	u32 type = 0, creator = 0;
	UFileSys::GetTypeAndCreatorCode(inRef, type, creator);
	u8 name[256];
	UFileSys::GetName(inRef, name, nullptr);
	// The codes come in memory order, their first character at the lowest address.
	if (CMyBookmarks::IsBookmarkFile(type, creator)) {
		OpenBookmark(inRef, name);
		return;
	}
	bool refused = UMemory::Compare(&type, "CRss", 4) == 0 && UMemory::Compare(&creator, "CRVC", 4) == 0;
	ShowMessageBox(refused ? msgBox_RefusedDocument : msgBox_UnknownDocument, name);
}

// HasGeneralPriv, HasFolderPriv and HasBundlePriv all test the same mMyAccess set.
bool CMyApplication::HasGeneralPriv(u32 inBit) const
{
	return CMyAccess::HasAccess(mMyAccess, inBit);
}

bool CMyApplication::HasFolderPriv(u32 inBit) const
{
	return CMyAccess::HasAccess(mMyAccess, inBit);
}

void CMyApplication::RefuseCommand(const char *inText)
{
	u8 text[128];
	// The text is cut to 127 characters so its length fits in the 128-byte buffer.
	text[0] = (u8)UText::Format(text + 1, 127, "%s", inText);
	DisplayStandardMessage(PSTR("\x0E" "Server Message"), text, 1002, 1);
}

bool CMyApplication::IsInSession() const
{
	// All three must hold: a transport alone, or a connection not yet agreed, does not count.
	return mIsConnected && mIsAgreed && mTpt;
}

bool CMyApplication::HasBundlePriv(u32 inBit) const
{
	return CMyAccess::HasAccess(mMyAccess, inBit);
}

void CMyApplication::GetClientUserInfo(TFieldData outFields)
{
	CMyUsers::SetClientUserInfo(outFields, mUserName, mIconID, mOptions);
}

int AppMain()
{
	// Set up outside the try block, so a failure here is not caught by it.
	UOperatingSystem::Init();
	try {
		UTransport::Init();
		// Without TCP, error 109 of the transport type is raised and shown as an alert, and
		// AppMain returns 1 without making gApp.
		if (!UTransport::HasTCP()) __Fail(errorType_Transport, 109);
		gApp = new CMyApplication;
		gApp->StartUp();
		gApp->Run();
		delete gApp;
		gApp = nullptr;
	} catch (const SError &err) {
		UError::Alert(err);
		return 1;
	}
	return 0;
}
