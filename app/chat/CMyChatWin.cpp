/*
 * Builds a private chat window: a transcript and entry pane beside a member list, with a subject
 * bar below. Each window links itself into gList when constructed, newest first, and unlinks
 * itself when destroyed; the lookups by chat ID and by pointer both walk that list. A user dropped
 * on the window, checked with IsForeignUserDrag against mCurrentDrag, becomes an invite hit
 * holding the user's ID and this window's chat ID, which is handed to the member list's Hit.
 */
#include "CMyChatWin.h"
#include "CMySubjectView.h"
#include "CMyUserListView.h"
#include "Corvane.h"
#include "CorvaneWindows.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CPaneView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UFontDesc.h"
#include "UByteOrder.h"
#include "UEditText.h"
#include "UMemory.h"
#include "UWindow.h"

CLinkedList CMyChatWin::gList;

namespace {

enum : s32 { kWidth = 565, kHeight = 208, kMaxLimit = 0x7FFF };
enum : u16 { kListBehaviour = 0x161 };
enum : u32 { kDropHitType = 4 };

const u8 kTitle[] = "\x0C" "Private Chat";
const char kTitlePrefix[] = "Private Chat:  ";

}	// namespace

// Both IDs are written big-endian: user 5 in chat 3 gives 00 00 00 05 00 00 00 03.
void WriteInviteHit(u32 inUserID, u32 inChatID, u8 *outData)
{
	WriteBE32(outData, inUserID);
	WriteBE32(outData + 4, inChatID);
}

bool ReadInviteHit(const void *inData, u32 inSize, u32 &outUserID, u32 &outChatID)
{
	// Both IDs are cleared first, so a false return leaves them at zero.
	outUserID = outChatID = 0;
	// Only the exact size is accepted; a shorter or longer block is rejected.
	if (!inData || inSize != kInviteHitSize) return false;
	outUserID = ReadBE32(inData);
	outChatID = ReadBE32((const u8 *)inData + 4);
	return true;
}

CMyChatWin::CMyChatWin()
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document, windowOption_Resizable), mText(), mViews(),
	  mChatID(0), mCurrentDrag(nullptr)
{
	UWindow::SetTitle(mWindow, kTitle);
	// The window can be resized from 300 by 150 up to 0x7FFF in each direction.
	UWindow::SetLimits(mWindow, 300, 150, kMaxLimit, kMaxLimit);
	_SetWinIcon(mWindow, 415);
	CContainerView *root = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	root->SetVisible(true);
	CPaneView *panes = mViews.panes = new CPaneView(root, SRect(0, 0, kWidth, 188));
	panes->mSizing = sizing_RightSticky | sizing_BottomSticky;
	// The subject bar reaches one pixel past each side of the window.
	CMySubjectView *subject = mViews.subject = new CMySubjectView(root, SRect(-1, 193, kWidth + 1, 209));
	subject->mSizing = sizing_TopSticky | sizing_RightSticky | sizing_BottomSticky;
	subject->mID = kCmd_ChatSubject;
	subject->SetTooltipMsg((const u8 *)"\x0B" "Set Subject");
	subject->SetVisible(true);

	CPaneView *text = mViews.textPanes = new CPaneView(panes, SRect(0, 0, 355, 188));
	text->mSizing = sizing_RightSticky | sizing_BottomSticky;
	// The transcript and entry are built inside the text pane, and the entry sends
	// kCmd_PrivChatSend.
	mText.Make(text, kCmd_PrivChatSend, 0);
	text->SetVisible(true);

	CContainerView *side = mViews.side = new CContainerView(panes, SRect(360, 0, 560, 188));
	side->mSizing = sizing_LeftSticky | sizing_RightSticky | sizing_BottomSticky;
	mViews.chatBtn = _MakeShellIconButton(side, SRect(0, 3, 24, 27), 415, kCmd_PrivateChat, "\x0C" "Private Chat");
	mViews.msgBtn = _MakeShellIconButton(side, SRect(27, 3, 51, 27), 206, kCmd_PrivateMsg, "\x0F" "Private Message");
	mViews.infoBtn = _MakeShellIconButton(side, SRect(54, 3, 78, 27), 215, kCmd_GetClientInfo, "\x0F" "Get Client Info");
	CScrollerView *s = mViews.listScroll =
		new CScrollerView(side, SRect(0, 28, 200, 188), scrollerOpt_VertBar | scrollerOpt_StandardBox, 0);
	s->mSizing = sizing_RightSticky | sizing_BottomSticky;
	s->SetCanFocus(true);
	s->SetVisible(true);
	// The member list is sized to the scroller's visible content.
	SRect content(0, 0, (s32)s->GetVisibleContentWidth(), (s32)s->GetVisibleContentHeight());
	CMyUserListView *list = mViews.list = new CMyUserListView(s, content);
	list->SetBehaviour(kListBehaviour);
	list->SetCanFocus(true);
	list->mSizing = sizing_RightSticky | sizing_FullHeight;
	list->mID = kCmd_InviteDrop;
	// The window handles the list's drag and drop through HandleDrag, HandleSetDragAction and
	// HandleDrop.
	list->SetDragAndDropHandler(this);
	list->SetVisible(true);
	side->SetVisible(true);

	// Minimum sizes when the panes are split: 100 for the text pane and 80 for the side pane.
	panes->SetViewLimits(text, 100, 0);
	panes->SetViewLimits(side, 80, 0);
	panes->SetVisible(true);
	panes->SetFocusView(text);
	root->SetFocusView(panes);
	// New windows go to the front of the list, so GetFirst returns the newest one.
	gList.AddFirst(this);
}

CMyChatWin::~CMyChatWin()
{
	gList.RemoveLink(this);
}

CMyChatWin *CMyChatWin::GetFirst()
{
	// Only chat windows link themselves into gList, which is what makes this cast hold.
	return static_cast<CMyChatWin *>(gList.mHead);
}

CMyChatWin *CMyChatWin::GetNext() const
{
	return static_cast<CMyChatWin *>(mNext);
}

CMyChatWin *CMyChatWin::GetChatWinByID(u32 inChatID)
{
	// The newest window with a matching ID is found first.
	for (CMyChatWin *w = GetFirst(); w; w = w->GetNext())
		if (w->mChatID == inChatID) return w;
	return nullptr;
}

bool CMyChatWin::IsOpen(CMyChatWin *inWin)
{
	// inWin is only compared, never dereferenced, so it can be checked even after it has been
	// deleted.
	for (CMyChatWin *w = GetFirst(); w; w = w->GetNext())
		if (w == inWin) return true;
	return false;
}

void CMyChatWin::KeyDown(const SKeyMsgData &inMsg)
{
	// Keys that the chat entry handles never reach the zoom shortcut or the base class.
	if (mText.ChatKey(inMsg)) return;
	// Control with either the slash key code or the '/' character zooms the window, using empty
	// mouse data.
	if ((inMsg.mods & kMod_Control) && (inMsg.keyCode == kKey_Slash || inMsg.keyChar == '/')) {
		UserZoom(SMouseMsgData());
		return;
	}
	CWindow::KeyDown(inMsg);
}

void CMyChatWin::SetTextColor(const SMyColorInfo &inColors)
{
	mText.SetTextColor(inColors);
}

void CMyChatWin::SetAccess(const SMyUserAccess &inAccess)
{
	// The chat button needs either read or send chat access; the message button is always enabled.
	mViews.chatBtn->SetEnable(CMyAccess::HasAccess(inAccess, kPriv_ReadChat) ||
		CMyAccess::HasAccess(inAccess, kPriv_SendChat));
	mViews.msgBtn->SetEnable(true);
	mViews.infoBtn->SetEnable(CMyAccess::HasAccess(inAccess, kPriv_GetUserInfo));
}

void CMyChatWin::SetSubject(const u8 *inSubject)
{
	// A null or empty subject clears the subject bar and restores the plain title.
	u32 size = inSubject ? inSubject[0] : 0;
	mViews.subject->SetText(size ? inSubject + 1 : nullptr, size);
	if (!size) {
		UWindow::SetTitle(mWindow, kTitle);
		return;
	}
	u8 title[256];
	u32 n = sizeof(kTitlePrefix) - 1;
	UMemory::Copy(title + 1, kTitlePrefix, n);
	// The prefix is 15 bytes, so the subject can add up to 240 bytes within the 255-byte title.
	u32 room = 255 - n, take = size < room ? size : room;
	UMemory::Copy(title + 1 + n, inSubject + 1, take);
	n += take;
	// Example: a 200-byte subject gives n = 215 here. A title longer than kChatTitleMax is cut to
	// that length and "..." is added.
	if (n > kChatTitleMax) {
		UMemory::Copy(title + 1 + kChatTitleMax, "...", 3);
		n = kChatTitleMax + 3;
	}
	title[0] = (u8)n;
	UWindow::SetTitle(mWindow, title);
}

u32 CMyChatWin::GetSubject(u8 *outText, u32 inMax) const
{
	return mViews.subject->GetText(outText, inMax);
}

void CMyChatWin::DragEnter(const SDragMsgData &inMsg)
{
	// The base class runs first. Copy is offered only if no view has already set an action and the
	// drag is a user drag from elsewhere.
	CWindow::DragEnter(inMsg);
	if (inMsg.drag && UDragAndDrop::GetDragAction(inMsg.drag) == dragAction_None &&
		IsForeignUserDrag(inMsg.drag, mCurrentDrag))
		UDragAndDrop::SetDragAction(inMsg.drag, dragAction_Copy);
}

void CMyChatWin::DragMove(const SDragMsgData &inMsg)
{
	CWindow::DragMove(inMsg);
	if (inMsg.drag && UDragAndDrop::GetDragAction(inMsg.drag) == dragAction_None &&
		IsForeignUserDrag(inMsg.drag, mCurrentDrag))
		UDragAndDrop::SetDragAction(inMsg.drag, dragAction_Copy);
}

// A user dropped anywhere on the window is invited; other drops go to the view under the mouse.
bool CMyChatWin::Drop(const SDragMsgData &inMsg)
{
	// A drop passes the member list to HandleDrop, which ignores which view it is given.
	if (IsForeignUserDrag(inMsg.drag, mCurrentDrag)) return HandleDrop(mViews.list, inMsg);
	return CWindow::Drop(inMsg);
}

// mCurrentDrag is passed by address so the drag started from this list can be recorded there.
void CMyChatWin::HandleDrag(CDragAndDroppable *, const SMouseMsgData &inMsg)
{
	DragSelectedUser(mViews.list, inMsg, &mCurrentDrag);
}

void CMyChatWin::HandleSetDragAction(CDragAndDroppable *, const SDragMsgData &inMsg)
{
	if (!inMsg.drag) return;
	// The action is set on every call, so a drag that does not qualify is set back to none.
	UDragAndDrop::SetDragAction(inMsg.drag,
		IsForeignUserDrag(inMsg.drag, mCurrentDrag) ? dragAction_Copy : dragAction_None);
}

bool CMyChatWin::HandleDrop(CDragAndDroppable *, const SDragMsgData &inMsg)
{
	TDrag drag = inMsg.drag;
	if (!IsForeignUserDrag(drag, mCurrentDrag)) return false;
	u32 item = UDragAndDrop::GetItem(drag, 1);
	u8 data[kUserDragSize + 1];
	// The size is checked before reading, and the buffer is one byte larger than any accepted
	// size.
	u32 size = UDragAndDrop::GetFlavorDataSize(drag, item, kUserDragFlavor);
	if (size != kUserDragSize) return false;
	size = UDragAndDrop::GetFlavorData(drag, item, kUserDragFlavor, data, sizeof(data), 0);
	u16 userID;
	// The user's ID is 16-bit and is widened to 32 bits in the invite hit.
	if (!ReadUserDragID(data, size, userID)) return false;
	u8 hit[kInviteHitSize];
	WriteInviteHit(userID, mChatID, hit);
	mViews.list->Hit(kDropHitType, 1, 0, hit, sizeof(hit));
	// The drop is accepted only after the hit has been passed to the list.
	UDragAndDrop::AcceptDrop(drag);
	return true;
}
