/*
 * Builds and reads the account editor. The constructor lays out the name, login and password boxes
 * and one check box per privilege row of the access table, under its headings. SetInfo and
 * SetAccess fill the boxes, and GetInfo and GetAccess read them back. The opened account's access
 * is kept in mBaseAccess, so bits that have no box come back unchanged. Password text is zeroed
 * when the window is destroyed, and MakePassword draws new passwords from a secure random source.
 */
#include "CMyEditUserWin.h"
#include "CMyDialogWin.h"
#include "CorvaneWindows.h"
#include "CBoxView.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CLabelView.h"
#include "CPasswordTextView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UEditText.h"
#include "UMath.h"
#include "UMemory.h"
#include "UWindow.h"

namespace {

enum : s32 { kWidth = 310, kHeight = 386, kAutoCentred = 2, kAutoReference = 4 };
enum : u16 { kAccessScrollerOptions = 0x4A };
enum : s32 { kFirstRowTop = 6, kRowHeight = 18, kRowStep = 20, kHeadingGap = 16, kContainerExtra = 6 };
// A random byte below this, taken modulo 62, gives every character the same chance.
enum : u32 { kUnbiasedLimit = 256 / kAccountPasswordAlphabetSize * kAccountPasswordAlphabetSize };

// What the user types, pastes or drops stops at kAccountTextMax: the wire takes no more.
CTextView *MakeField(CContainerView *inRoot, const SRect &inBounds, CScrollerView **outBox = nullptr)
{
	CTextView *text;
	CScrollerView *box = CTextView::MakeTextFieldView(inRoot, inBounds, scrollerOpt_StandardBox, &text);
	text->SetEnterKeyAction(0, 0);
	UEditText::SetMaxSize(text->mText, kAccountTextMax);
	box->SetVisible(true);
	if (outBox) *outBox = box;
	return text;
}

void MakeLabel(CContainerView *inRoot, const SRect &inBounds, const u8 *inText)
{
	(new CLabelView(inRoot, inBounds, inText, nullptr))->SetVisible(true);
}

// A text box's text, length-prefixed, when it fits kAccountTextMax.
bool ReadField(CTextView *inView, u8 *outText)
{
	// At most kAccountTextMax bytes are copied, but the full size is compared, so a longer text
	// gives a shortened copy and false.
	u32 size = UEditText::GetTextSize(inView->mText);
	u32 n = size < kAccountTextMax ? size : (u32)kAccountTextMax;
	outText[0] = (u8)UEditText::GetText(inView->mText, outText + 1, n);
	return size <= kAccountTextMax;
}

void WipeHandle(THdl inHdl)
{
	if (!inHdl) return;
	// The handle is locked so its bytes stay put while every one of them is cleared.
	StHandleLocker lock(inHdl);
	UMemory::Clear(lock.Data(), UMemory::GetSize(inHdl));
}

}	// namespace

CMyAccessCheckBoxView::CMyAccessCheckBoxView(CViewHandler *inHandler, const SRect &inBounds, u32 inAccessID,
	const u8 *inTitle)
	: CCheckBoxView(inHandler, inBounds), mAccessID(inAccessID)
{
	SetTitle(inTitle + 1, inTitle[0]);
	SetStyle(0);
	mIsAutoMark = 1;
}

CMyAccessCheckBoxView::~CMyAccessCheckBoxView() {}

CMyEditUserWin::CMyEditUserWin(bool inIsNewUser, const SMyUserAccess &inMyAccess)
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document), mViews(), mAccessChecks(),
	  mIsNewUser(inIsNewUser), mAliveWatch(nullptr)
{
	// A new account's GetAccess starts from no bits unless SetAccess is called.
	CMyAccess::ClearAll(mBaseAccess);
	UWindow::SetTitle(mWindow, inIsNewUser ? (const u8 *)"\x08" "New User" : (const u8 *)"\x09" "Edit User");
	_SetWinIcon(mWindow, 414);
	CContainerView *root = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	root->SetVisible(true);
	(new CBoxView(root, SRect(10, 10, 300, 341), boxStyle_Sunken, nullptr, nullptr))->SetVisible(true);
	MakeLabel(root, SRect(20, 25, 95, 41), (const u8 *)"\x05" "Name:");
	MakeLabel(root, SRect(20, 55, 95, 71), (const u8 *)"\x06" "Login:");
	MakeLabel(root, SRect(20, 85, 95, 101), (const u8 *)"\x09" "Password:");
	MakeLabel(root, SRect(20, 120, 95, 136), (const u8 *)"\x07" "Access:");
	CScrollerView *nameBox;
	mViews.nameText = MakeField(root, SRect(110, 20, 290, 46), &nameBox);
	mViews.loginText = MakeField(root, SRect(110, 50, 290, 76));
	if (inIsNewUser) mViews.passText = MakeField(root, SRect(110, 80, 290, 106));
	else {
		CScrollerView *box = CPasswordTextView::MakePasswordBoxView(root, SRect(110, 80, 290, 106),
			scrollerOpt_StandardBox, &mViews.bulletPassText);
		mViews.bulletPassText->SetMaxSize(kAccountTextMax);
		box->SetVisible(true);
	}
	CScrollerView *s = mViews.accessScroll = new CScrollerView(root, SRect(20, 140, 290, 330), kAccessScrollerOptions, 0);
	s->SetCanFocus(true);
	s->SetVisible(true);
	s32 width = (s32)s->GetVisibleContentWidth();
	CContainerView *checks = mViews.accessContainer = new CContainerView(s, SRect(0, 0, width, 10));
	s32 y = kFirstRowTop;
	u32 box = 0;
	// Rows go down from kFirstRowTop in steps of kRowStep, and a heading after the first row adds
	// kHeadingGap. For example, a heading, two boxes and a heading give rows at 6, 26, 46 and 66 +
	// 16 = 82.
	for (u32 i = 0; i < CMyAccess::GetItemCount(); i++) {
		const SMyAccessItem &item = CMyAccess::GetItem(i);
		if (item.type == kAccessItem_Heading) {
			if (i) y += kHeadingGap;
			(new CBoxView(checks, SRect(4, y, width - 4, y + kRowHeight), boxStyle_Sunken, nullptr, nullptr))
				->SetVisible(true);
			MakeLabel(checks, SRect(8, y + 1, width - 8, y + 17), item.name);
			y += kRowStep;
			continue;
		}
		// Items past kAccessCheckCount get no box; their bits pass through GetAccess from
		// mBaseAccess.
		if (box >= kAccessCheckCount) continue;
		CMyAccessCheckBoxView *c = new CMyAccessCheckBoxView(checks, SRect(16, y, 210, y + kRowHeight), item.accessID,
			item.name);
		// A box can be changed only for a privilege the editing user holds, or for
		// kPriv_NoAgreement.
		c->SetEnable(CMyAccess::HasAccess(inMyAccess, item.accessID) || item.accessID == kPriv_NoAgreement);
		c->SetVisible(true);
		mAccessChecks[box++] = c;
		y += kRowStep;
	}
	// The container's height becomes the end of the last row plus kContainerExtra, so the scroller
	// can reach every box.
	checks->SetBounds(SRect(0, 0, width, y + kContainerExtra));
	checks->SetVisible(true);
	MakePlacedButton(root, SRect(224, 350, 300, 376), kCmd_SaveEditUser, (const u8 *)"\x04" "Save", buttonOpt_Default);
	MakePlacedButton(root, SRect(140, 353, 210, 373), kCmd_CancelEditUser, (const u8 *)"\x06" "Cancel", 0);
	mViews.deleteBtn =
		MakePlacedButton(root, SRect(10, 353, 80, 373), kCmd_DeleteEditUser, (const u8 *)"\x06" "Delete", 0);
	if (inIsNewUser) mViews.deleteBtn->SetVisible(false);
	root->SetFocusView(nameBox);
	SetAutoBounds(kAutoCentred, kAutoReference);
}

CMyEditUserWin::~CMyEditUserWin()
{
	// A caller looping over the window learns here that it is gone.
	if (mAliveWatch) *mAliveWatch = false;
	if (mViews.passText) WipeHandle(UEditText::GetTextHandle(mViews.passText->mText));
	if (mViews.bulletPassText) WipeHandle(mViews.bulletPassText->mPassword);
}

void CMyEditUserWin::SetInfo(const u8 *inName, const u8 *inLogin, const u8 *inPassword)
{
	if (inName) mViews.nameText->SetText(inName + 1, inName[0]);
	if (inLogin) mViews.loginText->SetText(inLogin + 1, inLogin[0]);
	if (!inPassword) return;
	// A new account shows the password as text; an existing one shows placeholder bullets only
	// when a password was given.
	if (mViews.passText) mViews.passText->SetText(inPassword + 1, inPassword[0]);
	else if (inPassword[0]) mViews.bulletPassText->SetDummyPassword();
}

bool CMyEditUserWin::GetInfo(u8 *outName, u8 *outLogin, u8 *outPassword) const
{
	bool fits = ReadField(mViews.nameText, outName);
	// ReadField comes first in each && so every field is still read after one fails.
	fits = ReadField(mViews.loginText, outLogin) && fits;
	if (mViews.passText) return ReadField(mViews.passText, outPassword) && fits;
	CPasswordTextView *bullets = mViews.bulletPassText;
	if (bullets->mIsDummy) {
		UMemory::Copy(outPassword, kUnchangedPassword, 2);
		return fits;
	}
	// The bullet view's password is read straight from its handle, cut to kAccountTextMax, and a
	// longer one gives false.
	u32 size = bullets->mPassword ? UMemory::GetSize(bullets->mPassword) : 0;
	u32 n = size < kAccountTextMax ? size : (u32)kAccountTextMax;
	outPassword[0] = (u8)(n ? UMemory::Read(bullets->mPassword, 0, outPassword + 1, n) : 0);
	return size <= kAccountTextMax && fits;
}

void CMyEditUserWin::SetAccess(const SMyUserAccess &inAccess)
{
	mBaseAccess = inAccess;
	for (CMyAccessCheckBoxView *c : mAccessChecks)
		if (c) c->SetMark(CMyAccess::HasAccess(inAccess, c->mAccessID) ? 1 : 0);
}

void CMyEditUserWin::GetAccess(SMyUserAccess &outAccess) const
{
	outAccess = mBaseAccess;
	for (CMyAccessCheckBoxView *c : mAccessChecks)
		if (c) CMyAccess::SetAccess(outAccess, c->mAccessID, c->mMark != 0);
}

void CMyEditUserWin::MakePassword(u8 *outText)
{
	u32 made = 0;
	// Bytes at or above kUnbiasedLimit are dropped, and new batches are drawn until
	// kAccountPasswordSize characters are made. With a limit of 4 × 62 = 248, byte 247 gives
	// character 61 and byte 248 is skipped.
	while (made < kAccountPasswordSize) {
		u8 random[32];
		UMath::GetSecureRandom(random, sizeof(random));
		for (u32 i = 0; i < sizeof(random) && made < kAccountPasswordSize; i++)
			if (random[i] < kUnbiasedLimit) outText[1 + made++] = (u8)kAccountPasswordAlphabet[random[i] % kAccountPasswordAlphabetSize];
		// The random bytes are cleared so no password material is left on the stack.
		UMemory::Clear(random, sizeof(random));
	}
	outText[0] = (u8)kAccountPasswordSize;
}
