/*
 * Builds the online users window: the shared button strip across the top, the search label beside
 * it, and a scroller holding the CMyUserListView below. The window is the list's drag and drop
 * handler. The buttons start disabled until SetAccess enables them from the user's privileges.
 * Typed printing characters collect in the search label and restart a timer; when it fires, or on
 * Return, SearchTimer selects the first matching user and empties the label. The selected user is
 * dragged out through DragSelectedUser, while any drag over the list gets no action and every drop
 * is refused.
 */
#include "CMyUserListWin.h"
#include "CorvaneWindows.h"
#include "CBoxView.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "UFontDesc.h"
#include "UMemory.h"
#include "UText.h"
#include "UTimer.h"
#include "UWindow.h"

u32 CMyUserListWin::sSearchDelay = 1000;

namespace {

enum : s32 { kWidth = 200, kHeight = 220, kMaxLimit = 0x7FFF };
enum : u16 { kListBehaviour = 0x161, kListScrollerOptions = 0x36 };
// The search text is capped so its length fits the single length byte SearchNames reads.
enum : u32 { kMaxSearchText = 255 };

}	// namespace

CBoxView *MakeUserStrip(CContainerView *inRoot, s32 inWidth, CIconButtonView *&outChat, CIconButtonView *&outMsg)
{
	// The box is 30 high, which is where the list scroller begins.
	CBoxView *box = new CBoxView(inRoot, SRect(0, 0, inWidth, 30), boxStyle_Raised, nullptr, nullptr);
	box->mSizing = sizing_RightSticky;
	box->SetVisible(true);
	outChat = _MakeShellIconButton(inRoot, SRect(3, 3, 27, 27), 415, kCmd_PrivateChat, "\x0C" "Private Chat");
	outMsg = _MakeShellIconButton(inRoot, SRect(30, 3, 54, 27), 206, kCmd_PrivateMsg, "\x0F" "Private Message");
	return box;
}

CIconButtonView *MakeDisconnectButton(CContainerView *inRoot, s32 inWidth)
{
	// With a width of 200, the button spans x 173 to 197.
	CIconButtonView *b = _MakeShellIconButton(inRoot, SRect(inWidth - 27, 3, inWidth - 3, 27), 412, kCmd_DisconnectUser,
		"\x0A" "Disconnect");
	b->mSizing = sizing_LeftSticky | sizing_RightSticky;
	return b;
}

void SetUserStripAccess(const SMyUserAccess &inAccess, CView *inChat, CView *inMsg, CView *inDisconnect)
{
	inChat->SetEnable(CMyAccess::HasAccess(inAccess, kPriv_ReadChat) || CMyAccess::HasAccess(inAccess, kPriv_SendChat));
	inMsg->SetEnable(true);
	bool disc = CMyAccess::HasAccess(inAccess, kPriv_DisconnectUsers);
	// Without the privilege, Disconnect is hidden as well as disabled; DisableIcons shows it
	// again, disabled.
	inDisconnect->SetVisible(disc);
	inDisconnect->SetEnable(disc);
}

CMyUserListWin::CMyUserListWin()
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document, windowOption_Resizable), mViews(),
	  mSearchTimer(nullptr), mCurrentDrag(nullptr)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x0C" "Online Users");
	UWindow::SetLimits(mWindow, 160, 150, kMaxLimit, kMaxLimit);
	_SetWinIcon(mWindow, 237);
	CContainerView *root = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	root->SetVisible(true);
	mViews.box = MakeUserStrip(root, kWidth, mViews.chatBtn, mViews.msgBtn);
	mViews.infoBtn = _MakeShellIconButton(root, SRect(57, 3, 81, 27), 215, kCmd_GetClientInfo, "\x0F" "Get Client Info");
	mViews.discBtn = MakeDisconnectButton(root, kWidth);
	mViews.searchText = new CLabelView(root, SRect(86, 10, kWidth - 32, 24), nullptr, nullptr);
	mViews.searchText->SetFont(FontID(fontID_System), 0, 9, fontEffect_Bold);
	mViews.searchText->mSizing = sizing_RightSticky;
	mViews.searchText->SetVisible(true);
	CScrollerView *s = mViews.listScroll =
		new CScrollerView(root, SRect(-1, 30, kWidth + 1, kHeight + 1), kListScrollerOptions, 0);
	s->mSizing = sizing_RightSticky | sizing_BottomSticky;
	s->SetCanFocus(true);
	s->SetVisible(true);
	root->SetFocusView(s);
	SRect content(0, 0, (s32)s->GetVisibleContentWidth(), (s32)s->GetVisibleContentHeight());
	CMyUserListView *list = mViews.list = new CMyUserListView(s, content);
	list->SetBehaviour(kListBehaviour);
	list->SetCanFocus(true);
	list->mSizing = sizing_RightSticky | sizing_FullHeight;
	list->mID = kCmd_UserListOpen;
	// The window takes the list's drags through HandleDrag, HandleSetDragAction and HandleDrop
	// below.
	list->SetDragAndDropHandler(this);
	list->SetStatus(kNotConnectedStatus);
	list->SetVisible(true);
	// Every button starts disabled until SetAccess is called with the user's privileges.
	DisableIcons();
}

CMyUserListWin::~CMyUserListWin()
{
	UTimer::Dispose(mSearchTimer);
}

void CMyUserListWin::DisableIcons()
{
	for (CView *b : {mViews.chatBtn, mViews.msgBtn, mViews.infoBtn, mViews.discBtn}) b->SetEnable(false);
	// Disconnect is shown again, disabled, in case SetUserStripAccess had hidden it.
	mViews.discBtn->SetVisible(true);
}

void CMyUserListWin::SetAccess(const SMyUserAccess &inAccess)
{
	SetUserStripAccess(inAccess, mViews.chatBtn, mViews.msgBtn, mViews.discBtn);
	mViews.infoBtn->SetEnable(CMyAccess::HasAccess(inAccess, kPriv_GetUserInfo));
}

void CMyUserListWin::KeyDown(const SKeyMsgData &inMsg)
{
	CLabelView *label = mViews.searchText;
	// held is the length of the search text so far, or 0 when the label has no text.
	u32 held = label->mText ? UMemory::GetSize(label->mText) : 0;
	// Return with text pending runs the search at once instead of waiting for the timer. Return
	// with nothing typed goes on to the checks below.
	if (inMsg.keyChar == 13 && held) {
		UTimer::Stop(mSearchTimer);
		SearchTimer();
		return;
	}
	u16 c = inMsg.keyChar;
	// Keys with Control or Alt, characters above 255 and non-printing ones go to CWindow::KeyDown.
	// Only a printing single-byte character becomes search text.
	if ((inMsg.mods & (kMod_Control | kMod_Alt)) || c > 255 || !UText::IsPrinting(c)) {
		CWindow::KeyDown(inMsg);
		return;
	}
	// Characters past 255 bytes are dropped, so the text fits the one-byte length SearchTimer
	// gives it.
	if (held >= kMaxSearchText) return;
	u8 ch = (u8)c;
	label->AppendText(&ch, 1);
	// The timer is made on the first character and reused after that. Each character restarts it,
	// so the search runs sSearchDelay after the last one: typing "ab" quickly searches once, for
	// "ab".
	if (!mSearchTimer) mSearchTimer = UTimer::New(SearchTimerProc, this);
	UTimer::Start(mSearchTimer, sSearchDelay, 0);
}

void CMyUserListWin::SearchTimerProc(void *inContext, void *, u32, const void *, u32)
{
	// The context is the window itself, as passed to UTimer::New.
	static_cast<CMyUserListWin *>(inContext)->SearchTimer();
}

void CMyUserListWin::SearchTimer()
{
	CLabelView *label = mViews.searchText;
	u8 text[kMaxSearchText + 1];
	// At most 255 bytes are read, and their count becomes the length prefix.
	text[0] = label->mText ? (u8)UMemory::Read(label->mText, 0, text + 1, kMaxSearchText) : 0;
	if (!text[0]) return;
	// The label is emptied before searching, so the next character typed starts a new search.
	label->SetText(nullptr, 0);
	CMyUserListView *list = mViews.list;
	u32 found = list->SearchNames(text);
	// The selection is cleared even when nothing matches, so a failed search leaves no user
	// selected.
	list->DeselectAll();
	if (!found) return;
	list->SetItemSelect(found, true);
	list->MakeItemVisible(found, kItemShowOptions);
}

void CMyUserListWin::UserZoom(const SMouseMsgData &)
{
	SRect r, zoomed;
	UWindow::GetBounds(mWindow, r);
	// The height is the list's full content height plus 31 for the strip above it, and the width
	// is kept: a list 200 high gives a window 231 high.
	r.bottom = r.top + (s32)mViews.list->GetFullHeight() + 31;
	if (UWindow::GetZoomBounds(mWindow, r, zoomed)) SetBounds(zoomed);
}

void CMyUserListWin::HandleDrag(CDragAndDroppable *, const SMouseMsgData &inMsg)
{
	// The answer is not needed, since nothing of the window is touched after the drag.
	DragSelectedUser(mViews.list, inMsg, &mCurrentDrag);
}

void CMyUserListWin::HandleSetDragAction(CDragAndDroppable *, const SDragMsgData &inMsg)
{
	// Every drag over the list gets no action, and HandleDrop refuses all drops, so the list never
	// takes users dropped on it.
	if (inMsg.drag) UDragAndDrop::SetDragAction(inMsg.drag, dragAction_None);
}

bool CMyUserListWin::HandleDrop(CDragAndDroppable *, const SDragMsgData &)
{
	return false;
}
