#include "CorvaneWindows.h"
#include "CBoxView.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CPictureView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UApplication.h"
#include "UFieldData.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UUserInterface.h"
#include <algorithm>
#include <initializer_list>

namespace {

enum { kAutoCentred = 2, kAutoReference = 4 };
enum : u16 { kFieldUser = 300 };

const s32 kMaxLimit = 0x7FFF;


CContainerView *MakeRoot(CWindow *inWindow, s32 inWidth, s32 inHeight)
{
	CContainerView *c = new CContainerView(inWindow, SRect(0, 0, inWidth, inHeight));
	c->SetVisible(true);
	return c;
}

}

CIconButtonView *_MakeShellIconButton(CContainerView *inContainer, const SRect &inBounds, s32 inIcon, u32 inID,
	const char *inTooltip, const char *inTooltip2)
{
	CIconButtonView *b = new CIconButtonView(inContainer, inBounds, inID, nullptr, inIcon, 0, nullptr);
	b->mID = inID;
	b->SetTooltipMsg((const u8 *)inTooltip, (const u8 *)inTooltip2);
	b->SetVisible(true);
	return b;
}

// ---- Public chat ----

CMyOldChatWin::CMyOldChatWin() : CWindow(SRect(0, 0, 360, 193), windowLayer_Document, windowOption_Resizable), mViews()
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x04" "Chat");
	UWindow::SetLimits(mWindow, 300, 130, kMaxLimit, kMaxLimit);
	_SetWinIcon(mWindow, 238);
	CContainerView *root = MakeRoot(this, 360, 193);
	mViews.allScroll = CTextView::MakeTextBoxView(root, SRect(5, 5, 355, 140), scrollerOpt_VertBar | scrollerOpt_StandardBox,
		&mViews.allText);
	mViews.allScroll->mSizing = sizing_RightSticky | sizing_BottomSticky;
	UEditText::SetEditable(mViews.allText->mText, false);
	mViews.sendScroll = CTextView::MakeTextBoxView(root, SRect(5, 145, 355, 188), scrollerOpt_StandardBox,
		&mViews.sendText);
	mViews.sendScroll->mSizing = sizing_RightSticky | sizing_TopSticky | sizing_BottomSticky;
	mViews.sendText->mID = 1004;
	mViews.sendText->SetEnterKeyAction(2, 2);
	for (CTextView *t : {mViews.allText, mViews.sendText}) t->SetFont(FontID(fontID_Courier), 0, 12, 0);
	mViews.allScroll->SetVisible(true);
	mViews.sendScroll->SetVisible(true);
	root->SetFocusView(mViews.sendScroll);
}

void CMyOldChatWin::ClearText()
{
	mViews.allText->SetText(nullptr, 0);
}

void CMyOldChatWin::SetTextColor(const SMyColorInfo &inColors)
{
	SMyColorInfo c = inColors;
	CMyPrefs::ClampTextSize(c);
	for (CScrollerView *s : {mViews.allScroll, mViews.sendScroll}) s->SetContentColor(c.backColor);
	for (CTextView *t : {mViews.allText, mViews.sendText}) {
		UEditText::SetColor(t->mText, c.textColor);
		t->SetFontSize(c.textSize);
		t->Refresh();
	}
}

// ---- User list ----

namespace {

const u8 kNotConnectedText[] = "You are not connected.\r\rClick the \"Connect\" or \"Servers\" button to connect to a Server";

SMyUserListItem *NewUserItem(u16 inID, s16 inIcon, u16 inFlags, const void *inName, u32 inSize)
{
	SMyUserListItem *item = (SMyUserListItem *)UMemory::NewClear(sizeof(SMyUserListItem));
	item->id = inID;
	item->icon = inIcon;
	item->flags = inFlags;
	item->name[0] = (u8)std::min<u32>(inName ? inSize : 0, kUserNameMax);
	if (item->name[0]) UMemory::Copy(item->name + 1, inName, item->name[0]);
	return item;
}

void CopyName(const u8 *inName, u8 *outName, u32 inMax)
{
	outName[0] = (u8)std::min<u32>(inName[0], inMax);
	UMemory::Copy(outName + 1, inName + 1, outName[0]);
}

}

CMyUserListView::CMyUserListView(CViewHandler *inHandler, const SRect &inBounds)
	: CListView(inHandler, inBounds), mShowStatus(true)
{
	mCellHeight = 19;
	mRefreshSelectedOnSetActive = 1;
}

CMyUserListView::~CMyUserListView()
{
	for (u32 i = mUserList.GetItemCount(); i >= 1; i--) UMemory::Dispose((TPtr)mUserList.RemoveItem(i));
}

u32 CMyUserListView::GetItemCount() const { return mUserList.GetItemCount(); }

const SMyUserListItem *CMyUserListView::GetUser(u32 inIndex) const
{
	return inIndex >= 1 && inIndex <= mUserList.GetItemCount() ? mUserList.GetItem(inIndex) : nullptr;
}

void CMyUserListView::AddUser(u16 inID, s16 inIcon, u16 inFlags, const void *inName, u32 inSize)
{
	SMyUserListItem *item = NewUserItem(inID, inIcon, inFlags, inName, inSize);
	try {
		mUserList.AddItem(item);
	} catch (...) {
		UMemory::Dispose((TPtr)item);
		throw;
	}
	mShowStatus = false;
	ItemsInserted(mUserList.GetItemCount(), 1);
}

void CMyUserListView::AddListFromFields(TFieldData inList)
{
	u32 first = mUserList.GetItemCount() + 1, count = UFieldData::GetFieldCount(inList);
	for (u32 i = 1; i <= count; i++) {
		SMyUserRecord rec;
		if (UFieldData::GetFieldID(inList, i) != kFieldUser || !CMyUsers::ReadUserRecord(inList, i, rec)) continue;
		SMyUserListItem *item = NewUserItem(rec.id, rec.iconID, rec.flags, rec.name + 1, rec.name[0]);
		try {
			mUserList.AddItem(item);
		} catch (...) {
			UMemory::Dispose((TPtr)item);
			throw;
		}
	}
	if (mUserList.GetItemCount() >= first) {
		mShowStatus = false;
		ItemsInserted(first, mUserList.GetItemCount() - first + 1);
	}
}

bool CMyUserListView::UpdateUser(u16 inID, s16 inIcon, u16 inFlags, const void *inName, u32 inSize, u8 *outOldName)
{
	for (u32 i = 1; i <= mUserList.GetItemCount(); i++) {
		SMyUserListItem *old = mUserList.GetItem(i);
		if (old->id != inID) continue;
		SMyUserListItem *item = NewUserItem(inID, inIcon, inFlags, inName, inSize);
		// Insert before removing: a failure leaves the old item listed and nothing leaked.
		try {
			mUserList.InsertItem(i, item);
		} catch (...) {
			UMemory::Dispose((TPtr)item);
			throw;
		}
		mUserList.RemoveItem(i + 1);
		if (outOldName) CopyName(old->name, outOldName, 31);
		UMemory::Dispose((TPtr)old);
		RefreshItem(i);
		return true;
	}
	return false;
}

bool CMyUserListView::DeleteUserByID(u16 inID, u8 *outName)
{
	for (u32 i = 1; i <= mUserList.GetItemCount(); i++) {
		SMyUserListItem *item = mUserList.GetItem(i);
		if (item->id != inID) continue;
		if (outName) CopyName(item->name, outName, kUserNameMax);
		mUserList.RemoveItem(i);
		UMemory::Dispose((TPtr)item);
		ItemsRemoved(i, 1);
		return true;
	}
	return false;
}

void CMyUserListView::DeleteAll()
{
	u32 count = mUserList.GetItemCount();
	for (u32 i = count; i >= 1; i--) UMemory::Dispose((TPtr)mUserList.RemoveItem(i));
	if (count) ItemsRemoved(1, count);
	mShowStatus = true;
	Refresh();
}

void CMyUserListView::Draw(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, 0);
	if (mShowStatus && mUserList.GetItemCount() == 0) {
		UGraphics::SetInkColor(inImage, SColor{0, 0, 0});
		SRect box(mBounds.left + 10, mBounds.top + 10, mBounds.right - 10, mBounds.bottom - 10);
		UGraphics::DrawTextBox(inImage, box, inUpdate, kNotConnectedText, sizeof(kNotConnectedText) - 1, 0, 0);
		return;
	}
	CListView::Draw(inImage, inUpdate, inDepth);
}

void CMyUserListView::ItemDraw(u32 inItem, TImage inImage, const SRect &inBounds, const SRect &, u32)
{
	const SMyUserListItem *item = GetUser(inItem);
	if (!item) return;
	SColor back, text = {0, 0, 0};
	if (IsItemSelected(inItem)) {
		UUserInterface::GetHighlightColor(&back, &text);
		UGraphics::SetInkColor(inImage, back);
		UGraphics::FillRect(inImage, inBounds);
	}
	UGraphics::SetInkColor(inImage, text);
	UGraphics::DrawText(inImage, SRect(inBounds.left + 24, inBounds.top, inBounds.right, inBounds.bottom),
		item->name + 1, item->name[0], 0, 0x41);
}

CMyUserListWin::CMyUserListWin()
	: CWindow(SRect(0, 0, 200, 220), windowLayer_Document, windowOption_Resizable), mViews()
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x0C" "Online Users");
	UWindow::SetLimits(mWindow, 160, 150, kMaxLimit, kMaxLimit);
	_SetWinIcon(mWindow, 237);
	CContainerView *root = MakeRoot(this, 200, 220);
	mViews.box = new CBoxView(root, SRect(0, 0, 200, 30), boxStyle_Raised, nullptr, nullptr);
	mViews.box->mSizing = sizing_RightSticky;
	mViews.box->SetVisible(true);
	mViews.chatBtn = _MakeShellIconButton(root, SRect(3, 3, 27, 27), 415, kCmd_PrivateChat, "\x0C" "Private Chat");
	mViews.msgBtn = _MakeShellIconButton(root, SRect(30, 3, 54, 27), 206, kCmd_PrivateMsg, "\x0F" "Private Message");
	mViews.infoBtn = _MakeShellIconButton(root, SRect(57, 3, 81, 27), 215, kCmd_GetClientInfo, "\x0F" "Get Client Info");
	mViews.discBtn = _MakeShellIconButton(root, SRect(173, 3, 197, 27), 412, kCmd_DisconnectUser, "\x0A" "Disconnect");
	mViews.discBtn->mSizing = sizing_LeftSticky | sizing_RightSticky;
	mViews.searchText = new CLabelView(root, SRect(86, 10, 168, 24), nullptr, nullptr);
	mViews.searchText->mSizing = sizing_RightSticky;
	mViews.searchText->SetVisible(true);
	CScrollerView *s = mViews.listScroll = new CScrollerView(root, SRect(-1, 30, 201, 221), 0x36, 0);
	s->mSizing = sizing_RightSticky | sizing_BottomSticky;
	s->SetCanFocus(true);
	s->SetVisible(true);
	root->SetFocusView(s);
	SRect content(0, 0, (s32)s->GetVisibleContentWidth(), (s32)s->GetVisibleContentHeight());
	mViews.list = new CMyUserListView(s, content);
	mViews.list->SetBehaviour(0x161);
	mViews.list->SetCanFocus(true);
	mViews.list->mSizing = sizing_RightSticky | sizing_FullHeight;
	mViews.list->mID = kCmd_UserListOpen;
	mViews.list->SetVisible(true);
	DisableIcons();
}

void CMyUserListWin::DisableIcons()
{
	for (CView *b : {mViews.chatBtn, mViews.msgBtn, mViews.infoBtn, mViews.discBtn}) b->SetEnable(false);
	mViews.discBtn->SetVisible(true);
}

void CMyUserListWin::SetAccess(const SMyUserAccess &inAccess)
{
	mViews.chatBtn->SetEnable(CMyAccess::HasAccess(inAccess, kPriv_ReadChat) ||
		CMyAccess::HasAccess(inAccess, kPriv_SendChat));
	mViews.msgBtn->SetEnable(true);
	mViews.infoBtn->SetEnable(CMyAccess::HasAccess(inAccess, kPriv_GetUserInfo));
	bool disc = CMyAccess::HasAccess(inAccess, kPriv_DisconnectUsers);
	mViews.discBtn->SetVisible(disc);
	mViews.discBtn->SetEnable(disc);
}

// ---- Picture windows ----

CMyClickPicView::CMyClickPicView(CViewHandler *inHandler, const SRect &inBounds, s32 inPictureID)
	: CPictureView(inHandler, inBounds, inPictureID)
{
}

void CMyClickPicView::MouseUp(const SMouseMsgData &inMsg)
{
	CPictureView::MouseUp(inMsg);
	Hit(1);
}

CWindow *MakeClickPicWin(const SRect &inBounds, s32 inPictureID, const u8 *inCaption)
{
	CWindow *win = new CWindow(inBounds, windowLayer_Modal);
	try {
		SRect all(0, 0, inBounds.GetWidth(), inBounds.GetHeight());
		if (!inCaption) {
			(new CMyClickPicView(win, all, inPictureID))->SetVisible(true);
			return win;
		}
		CContainerView *c = MakeRoot(win, all.right, all.bottom);
		(new CMyClickPicView(c, all, inPictureID))->SetVisible(true);
		TFontDesc font = UFontDesc::New(FontID(fontID_System), 0, 9, 0);
		UFontDesc::SetColor(font, SColor{0xFFFF, 0xFFFF, 0xFFFF});
		(new CLabelView(c, SRect(0, 0, all.right, 16), inCaption, font))->SetVisible(true);
	} catch (...) {
		delete win;
		throw;
	}
	return win;
}

CWindow *MakeAboutWin(const u8 *inVersion)
{
	CWindow *win = MakeClickPicWin(SRect(0, 0, 216, 333), 130, inVersion);
	win->SetAutoBounds(kAutoCentred, kAutoReference);
	return win;
}
