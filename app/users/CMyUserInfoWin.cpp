/*
 * Shows one user's information text from a server reply in a resizable window. The constructor
 * builds the user strip, the refresh and Open User buttons, and a read-only Courier text box that
 * follows the window's size. It also adds the window to the application's list, and the destructor
 * takes it out. SetContent fills the title and text, SetAccess sets the buttons from privileges,
 * and GetAccountName finds the login in the shown text.
 */
#include "CMyUserInfoWin.h"
#include "CMyUserListWin.h"
#include "Corvane.h"
#include "CorvaneWindows.h"
#include "SMyAccount.h"
#include "CBoxView.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UFontDesc.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UWindow.h"

namespace {

enum : s32 { kWidth = 370, kHeight = 300, kMaxLimit = 0x7FFF };
enum : s32 { kFitWidth = 260, kTextExtra = 40, kMaxFitHeight = 340 };
enum : u16 { kTextScrollerOptions = 0x36 };
enum : u16 { kField_Text = 101, kField_Name = 102 };

}	// namespace

CMyUserInfoWin::CMyUserInfoWin()
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document, windowOption_Resizable), mViews(), mUserID(0)
{
	mUserName[0] = 0;
	// The minimum is 180 by 150, and the maximum is kMaxLimit both ways.
	UWindow::SetLimits(mWindow, 180, 150, kMaxLimit, kMaxLimit);
	_SetWinIcon(mWindow, 215);
	CContainerView *root = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	root->SetVisible(true);
	mViews.box = MakeUserStrip(root, kWidth, mViews.chatBtn, mViews.msgBtn);
	mViews.refreshBtn = _MakeShellIconButton(root, SRect(57, 3, 81, 27), 205, kCmd_Refresh, "\x07" "Refresh");
	mViews.openUserBtn = _MakeShellIconButton(root, SRect(kWidth - 54, 3, kWidth - 30, 27), 418, kCmd_OpenAccount,
		"\x09" "Open User");
	mViews.openUserBtn->mSizing = sizing_LeftSticky | sizing_RightSticky;
	mViews.discBtn = MakeDisconnectButton(root, kWidth);
	mViews.textScroll = CTextView::MakeTextBoxView(root, SRect(-2, 30, kWidth + 1, kHeight + 2), kTextScrollerOptions,
		&mViews.infoText);
	mViews.textScroll->mSizing = sizing_RightSticky | sizing_BottomSticky;
	mViews.infoText->SetFont(FontID(fontID_Courier), 0, 12, 0);
	UEditText::SetEditable(mViews.infoText->mText, false);
	mViews.textScroll->SetVisible(true);
	root->SetFocusView(mViews.textScroll);
	// gApp may be null here; the destructor checks the same way.
	if (gApp) gApp->mUserInfoWinList.AddItem(this);
}

CMyUserInfoWin::~CMyUserInfoWin()
{
	if (gApp) gApp->mUserInfoWinList.RemoveItem(this);
}

void CMyUserInfoWin::SetContent(u16 inUserID, const u8 *inName, TFieldData inReply, bool inResize)
{
	mUserID = inUserID;
	_CopyPString(mUserName, inName, kUserNameMax);
	u8 title[kUserNameMax + 1];
	// The buffer of kUserNameMax + 1 bytes keeps the title to at most kUserNameMax bytes.
	UFieldData::GetPString(inReply, kField_Name, title, sizeof(title));
	UWindow::SetTitle(mWindow, title[0] ? title : (const u8 *)"\x0C" "Unnamed User");
	SRect b;
	UWindow::GetBounds(mWindow, b);
	// The width is set first so the text's full height is measured at the fitted width.
	if (inResize) SetBounds(SRect(b.left, b.top, b.left + kFitWidth, b.bottom));
	u32 size = UFieldData::GetFieldSize(inReply, kField_Text);
	THdl text = UMemory::NewHandle(size);
	// If reading the field throws, the new handle is disposed before the exception goes on.
	try {
		if (size) {
			StHandleLocker lock(text);
			UFieldData::GetField(inReply, kField_Text, lock.Data(), size);
		}
	} catch (...) {
		UMemory::Dispose(text);
		throw;
	}
	mViews.infoText->SetTextHandle(text);
	if (!inResize) return;
	// For example, text 200 tall gives a window 240 tall, and text 400 tall would give 440, capped
	// at 340.
	s32 height = (s32)mViews.infoText->GetFullHeight() + kTextExtra;
	if (height > kMaxFitHeight) height = kMaxFitHeight;
	SetBounds(SRect(b.left, b.top, b.left + kFitWidth, b.top + height));
}

void CMyUserInfoWin::SetAccess(const SMyUserAccess &inAccess)
{
	SetUserStripAccess(inAccess, mViews.chatBtn, mViews.msgBtn, mViews.discBtn);
	mViews.refreshBtn->SetEnable(CMyAccess::HasAccess(inAccess, kPriv_GetUserInfo));
	mViews.openUserBtn->SetVisible(CMyAccess::HasAccess(inAccess, kPriv_ReadUsers));
}

u32 CMyUserInfoWin::GetAccountName(u8 *outText, u32 inMax) const
{
	THdl text = UEditText::GetTextHandle(mViews.infoText->mText);
	// With no text handle yet, there is no account name to find.
	if (!text) return 0;
	StHandleLocker lock(text);
	return FindAccountName(lock.Data(), UMemory::GetSize(text), outText, inMax);
}
