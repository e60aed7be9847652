/*
 * Builds the tracker editor and moves texts between its boxes and length-prefixed strings. The
 * constructor lays out every view at a fixed place in one container that is as large as the
 * expanded window, then collapses the window. The radios, the disclosure button, Save and Cancel
 * only carry command ids; the tracker's WindowHit answers them by calling SetAccount, ToggleHeight
 * and the getters, and it deletes the editor when it is done. The password sits in the password
 * view's handle, which the destructor zeroes.
 */
#include "CMyTrackServWindow.h"
#include "CBoxView.h"
#include "CButtonView.h"
#include "CCheckBoxView.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CMyServerWindow.h"
#include "CPasswordTextView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UEditText.h"
#include "UMemory.h"
#include "UWindow.h"
#include <cstring>
#include <initializer_list>

namespace {

enum : s32 { kCollapseIcon = 240, kDiscloseIcon = 241, kEditorIcon = 232, kAutoCentred = 2, kAutoReference = 4 };

// Takes a C string, so the length comes from strlen and not from a length byte.
void AddLabel(CContainerView *inContainer, const SRect &inBounds, const char *inText)
{
	CLabelView *l = new CLabelView(inContainer, inBounds, nullptr, nullptr);
	l->SetText(inText, (u32)std::strlen(inText));
	l->SetVisible(true);
}

CScrollerView *AddTextBox(CContainerView *inContainer, const SRect &inBounds, CTextView **outView)
{
	CScrollerView *s = CTextView::MakeTextFieldView(inContainer, inBounds, scrollerOpt_StandardBox, outView);
	(*outView)->SetEnterKeyAction(0, 0);
	s->SetVisible(true);
	return s;
}

// A check box whose mCommandID makes each click reach the tracker as that command; the caller
// links the pair through mNext.
CCheckBoxView *AddRadio(CContainerView *inContainer, const SRect &inBounds, const char *inTitle, u32 inCommand)
{
	CCheckBoxView *b = new CCheckBoxView(inContainer, inBounds);
	b->SetTitle(inTitle, (u32)std::strlen(inTitle));
	b->SetStyle(1);
	b->mCommandID = inCommand;
	b->SetVisible(true);
	return b;
}

// Zeroes every byte of the handle's block while it is locked, so the typed password does not
// remain in memory after the view is gone. A null handle does nothing.
void WipeHandle(THdl inHdl)
{
	if (!inHdl) return;
	StHandleLocker lock(inHdl);
	UMemory::Clear(lock.Data(), UMemory::GetSize(inHdl));
}

const u8 kEmpty[1] = {0};

// A null text is shown as an empty box.
void SetBoxText(CTextView *inView, const u8 *inText)
{
	if (!inText) inText = kEmpty;
	inView->SetText(inText + 1, inText[0]);
}

void GetBoxText(CTextView *inView, u8 *outText)
{
	// GetText returns how many bytes it copied, at most 255, and that count becomes the length
	// byte.
	outText[0] = (u8)UEditText::GetText(inView->mText, outText + 1, 255);
}

}

CMyTrackServWindow::CMyTrackServWindow(u16 inTrackerID)
	: CWindow(SRect(0, 0, kTrackEditWidth, kTrackEditHeight), windowLayer_Document, 0), mName(nullptr),
	  mAddr(nullptr), mLogin(nullptr), mPass(nullptr), mDisclose(nullptr), mGuest(nullptr), mAccount(nullptr),
	  mScrPass(nullptr), mScrLogin(nullptr), mTrackerID(inTrackerID)
{
	// Callers replace this title: "New Account" for a new tracker, or the tracker's name when it
	// is edited.
	UWindow::SetTitle(mWindow, (const u8 *)"\x0A" "New Server");
	_SetWinIcon(mWindow, kEditorIcon);
	// The container has the full expanded size; collapsing only shortens the window's bounds,
	// which hides the lower views.
	CContainerView *c = new CContainerView(this, SRect(0, 0, kTrackEditWidth, kTrackEditHeight));
	c->SetVisible(true);
	(new CBoxView(c, SRect(4, 5, 273, 82), boxStyle_Etched, (const u8 *)"\x0C" "Tracker Info", nullptr))
		->SetVisible(true);
	AddLabel(c, SRect(38, 27, 79, 43), "Name:");
	CScrollerView *nameScr = AddTextBox(c, SRect(86, 21, 263, 47), &mName);
	AddLabel(c, SRect(26, 55, 83, 70), "Address:");
	AddTextBox(c, SRect(86, 51, 263, 77), &mAddr);
	mDisclose = new CSimpleIconButtonView(c, SRect(4, 86, 29, 109));
	mDisclose->SetIconIDs(kDiscloseIcon, kDiscloseIcon, kDiscloseIcon);
	mDisclose->mCommandID = kSrvCmd_Disclose;
	mDisclose->SetVisible(true);
	(new CBoxView(c, SRect(4, 115, 273, 253), boxStyle_Etched, (const u8 *)"\x0A" "Connection", nullptr))
		->SetVisible(true);
	mGuest = AddRadio(c, SRect(22, 133, 80, 148), "Guest", kSrvCmd_Guest);
	mAccount = AddRadio(c, SRect(22, 157, 95, 171), "Account", kSrvCmd_Account);
	// Each check box points to the other, so the two form a ring of two; Guest starts marked.
	mGuest->mNext = mAccount;
	mAccount->mNext = mGuest;
	mGuest->SetMark(1);
	(new CBoxView(c, SRect(12, 177, 266, 246), boxStyle_Sunken, nullptr, nullptr))->SetVisible(true);
	AddLabel(c, SRect(46, 187, 85, 202), "Login:");
	mScrLogin = AddTextBox(c, SRect(90, 183, 259, 209), &mLogin);
	AddLabel(c, SRect(24, 217, 91, 233), "Password:");
	mScrPass = CPasswordTextView::MakePasswordBoxView(c, SRect(90, 213, 259, 239), scrollerOpt_StandardBox, &mPass);
	mScrPass->SetVisible(true);
	CButtonView *save = nullptr, *cancel = nullptr;
	SButtons pair[2] = {
		{kSrvCmd_SaveTracker, (const u8 *)"\x04" "Save", buttonOpt_CommandID | buttonOpt_Default, &save},
		{kSrvCmd_CancelTracker, (const u8 *)"\x06" "Cancel", buttonOpt_CommandID | buttonOpt_Cancel, &cancel}};
	// BuildButtons passes the created buttons back through the pointers in pair; a pointer that
	// was not set stays null, which the loop below checks for.
	CButtonView::BuildButtons(c, SRect(90, 254, 270, 280), pair);
	for (CView *b : {(CView *)save, (CView *)cancel})
		if (b) b->mSizing = sizing_LeftSticky | sizing_TopSticky | sizing_RightSticky | sizing_BottomSticky;
	// Disables the login and password boxes until Account is chosen.
	SetAccount(false);
	c->SetFocusView(nameScr);
	SetAutoBounds(kAutoCentred, kAutoReference);
	// The window was made 282 high, which is not under 116, so this call collapses it to 115; that
	// hides everything from the Connection box (top 115) downwards.
	ToggleHeight();
}

CMyTrackServWindow::~CMyTrackServWindow()
{
	if (mPass) WipeHandle(mPass->mPassword);
}

void CMyTrackServWindow::ToggleHeight()
{
	SRect r;
	UWindow::GetBounds(mWindow, r);
	// A height of 115 is under 116 and grows to 282; any greater height shrinks to 115.
	bool grow = r.GetHeight() < (s32)kTrackEditCollapsed + 1;
	r.bottom = r.top + (grow ? (s32)kTrackEditHeight : (s32)kTrackEditCollapsed);
	SetBounds(r);
	// All three states of the button get the same icon: kDiscloseIcon after growing, kCollapseIcon
	// after shrinking.
	mDisclose->SetIconIDs(grow ? kDiscloseIcon : kCollapseIcon, grow ? kDiscloseIcon : kCollapseIcon,
		grow ? kDiscloseIcon : kCollapseIcon);
}

void CMyTrackServWindow::SetAccount(bool inAccount)
{
	mAccount->SetMark(inAccount ? 1 : 0);
	mGuest->SetMark(inAccount ? 0 : 1);
	// The scrollers are enabled together with their text views, so their frames match the boxes.
	for (CView *v : {(CView *)mLogin, (CView *)mPass, (CView *)mScrLogin, (CView *)mScrPass}) v->SetEnable(inAccount);
}

bool CMyTrackServWindow::HasAccount() const
{
	// The Account radio's mark alone decides; the Guest mark is not read.
	return mAccount->mMark != 0;
}

void CMyTrackServWindow::SetInfo(const u8 *inName, const u8 *inAddress, const u8 *inLogin, const u8 *inPassword)
{
	SetBoxText(mName, inName);
	SetBoxText(mAddr, inAddress);
	SetBoxText(mLogin, inLogin);
	if (!inPassword) inPassword = kEmpty;
	// The password goes through the password view's own SetText, because SetBoxText takes a plain
	// text view.
	mPass->SetText(inPassword + 1, inPassword[0]);
}

void CMyTrackServWindow::GetName(u8 *outText) const { GetBoxText(mName, outText); }
void CMyTrackServWindow::GetAddress(u8 *outText) const { GetBoxText(mAddr, outText); }
void CMyTrackServWindow::GetLogin(u8 *outText) const { GetBoxText(mLogin, outText); }

void CMyTrackServWindow::GetPassword(u8 *outText) const
{
	// Reads up to 255 bytes from offset 0 of the password handle; the count read becomes the
	// length byte.
	outText[0] = (u8)UMemory::Read(mPass->mPassword, 0, outText + 1, 255);
}
