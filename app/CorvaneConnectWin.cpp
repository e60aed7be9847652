/*
 * Builds and runs the modal Connect dialog, with boxes for the server address, login and password
 * and the Save..., Connect and Cancel buttons. Run creates the window, fills it through SetInfo
 * when an address is given, shows it and loops on ProcessModal, reading each hit id. Connect
 * copies the boxes into outInfo through GetInfo. Save... hands a copy to the caller's callback and
 * then wipes it. Cancel ends the loop. The gLoginRunning flag, held by a scoped guard, refuses a
 * second Run. mAlive points at Run's local flag, so a window deleted inside the loop clears it and
 * Run does not delete it a second time.
 */
#include "CorvaneConnectWin.h"
#include "CBoxView.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CPasswordTextView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UApplication.h"
#include "UMemory.h"
#include <cstring>
#include <initializer_list>

namespace {

// The last two values are passed to SetAutoBounds to centre the window.
enum { kWidth = 340, kHeight = 226, kAutoCentred = 2, kAutoReference = 4 };

// True while a Run is in progress; it is read by IsRunning and refuses a nested Run.
bool gLoginRunning = false;

void AddLabel(CContainerView *inContainer, const SRect &inBounds, const char *inText)
{
	CLabelView *l = new CLabelView(inContainer, inBounds, nullptr, nullptr);
	l->SetText(inText, (u32)std::strlen(inText));
	l->SetVisible(true);
}

// Copies at most inMax bytes of the text as a length-prefixed string.
void CopyText(CTextView *inView, u8 *outText, u32 inMax)
{
	// The count GetText returns becomes the length byte, so inMax must stay at most 255 for the
	// count to fit.
	outText[0] = (u8)UEditText::GetText(inView->mText, outText + 1, inMax);
}

void CopyPassword(CPasswordTextView *inView, u8 *outText, u32 inMax)
{
	// The password's handle is read from offset 0; the count read, at most inMax, becomes the
	// length byte.
	outText[0] = (u8)UMemory::Read(inView->mPassword, 0, outText + 1, inMax);
}

void WipeHandle(THdl inHdl)
{
	if (!inHdl) return;
	StHandleLocker lock(inHdl);
	// Every byte of the handle is zeroed in place. A null handle does nothing.
	UMemory::Clear(lock.Data(), UMemory::GetSize(inHdl));
}

// Null and a zero length byte both count as empty.
bool IsEmptyText(const u8 *inText) { return !inText || !inText[0]; }

}

CMyLoginWin::CMyLoginWin()
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Modal), mViews(), mAlive(nullptr)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x07" "Connect");
	CContainerView *c = mViews.container = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	c->SetVisible(true);
	CIconView *icon = new CIconView(c, SRect(10, 10, 42, 42));
	icon->SetIconID(1001);
	icon->SetVisible(true);
	(new CBoxView(c, SRect(10, 70, 330, 180), boxStyle_Sunken, nullptr, nullptr))->SetVisible(true);
	AddLabel(c, SRect(50, 10, 335, 60), "Enter the Server address, and if you have an account, your login and "
		"password.  If not, leave the login and password blank.");
	AddLabel(c, SRect(20, 86, 81, 102), "Server:");
	AddLabel(c, SRect(20, 116, 69, 132), "Login:");
	AddLabel(c, SRect(20, 146, 95, 162), "Password:");

	mViews.addressScr = CTextView::MakeTextFieldView(c, SRect(100, 80, 320, 106), scrollerOpt_StandardBox,
		&mViews.addressText);
	mViews.nameScr = CTextView::MakeTextFieldView(c, SRect(100, 110, 320, 136), scrollerOpt_StandardBox,
		&mViews.nameText);
	mViews.passwordScr = CPasswordTextView::MakePasswordBoxView(c, SRect(100, 140, 320, 166),
		scrollerOpt_StandardBox, &mViews.passwordText);
	// Only the address box reports its edits, with this id, which drives UpdateButtons.
	mViews.addressText->mID = kLoginHit_AddressChanged;
	mViews.addressText->SetEnterKeyAction(0, 0);
	mViews.nameText->SetEnterKeyAction(0, 0);
	for (CScrollerView *s : {mViews.addressScr, mViews.nameScr, mViews.passwordScr}) s->SetVisible(true);

	mViews.saveBtn = new CButtonView(c, SRect(10, 190, 80, 216), 0, (const u8 *)"\x07" "Save...", false, nullptr);
	mViews.saveBtn->mID = kLoginHit_Save;
	mViews.saveBtn->SetVisible(true);
	// Connect is the default button and Cancel the cancel button. BuildButtons fills in
	// connectBtn, which UpdateButtons needs.
	SButtons pair[2] = {{kLoginHit_Connect, (const u8 *)"\x07" "Connect", buttonOpt_Default, &mViews.connectBtn},
		{kLoginHit_Cancel, (const u8 *)"\x06" "Cancel", buttonOpt_Cancel, nullptr}};
	CButtonView::BuildButtons(c, SRect(150, 190, 330, 216), pair);
	c->SetFocusView(mViews.addressScr);
	// The boxes are empty here, so Connect and Save start disabled.
	UpdateButtons();
	SetAutoBounds(kAutoCentred, kAutoReference);
}

CMyLoginWin::~CMyLoginWin()
{
	if (mViews.passwordText) WipeHandle(mViews.passwordText->mPassword);
	// This tells a running Run that the window is gone, so Run does not delete it twice.
	if (mAlive) *mAlive = false;
}

void CMyLoginWin::SetInfo(const u8 *inAddress, const u8 *inLogin, const u8 *inPassword)
{
	if (!IsEmptyText(inAddress)) mViews.addressText->SetText(inAddress + 1, inAddress[0]);
	if (!IsEmptyText(inLogin)) mViews.nameText->SetText(inLogin + 1, inLogin[0]);
	if (!IsEmptyText(inPassword)) mViews.passwordText->SetText(inPassword + 1, inPassword[0]);
	CView *focus = mViews.addressScr;
	// Example: address filled and login empty puts the focus on the login box. An empty address
	// keeps the focus on the address box, whatever else is filled.
	if (!UEditText::IsEmpty(mViews.addressText->mText)) {
		if (UEditText::IsEmpty(mViews.nameText->mText)) focus = mViews.nameScr;
		else if (mViews.passwordText->IsEmpty()) focus = mViews.passwordScr;
	}
	mViews.container->SetFocusView(focus);
	UpdateButtons();
}

void CMyLoginWin::GetInfo(u8 *outAddress, u8 *outLogin, u8 *outPassword)
{
	if (outAddress) CopyText(mViews.addressText, outAddress, kLoginAddressMax);
	if (outLogin) CopyText(mViews.nameText, outLogin, kLoginNameMax);
	if (outPassword) CopyPassword(mViews.passwordText, outPassword, kLoginPasswordMax);
}

void CMyLoginWin::GetInfo(SMyLoginInfo &outInfo)
{
	GetInfo(outInfo.address, outInfo.login, outInfo.password);
}

void CMyLoginWin::UpdateButtons()
{
	bool has = !UEditText::IsEmpty(mViews.addressText->mText);
	mViews.connectBtn->SetEnable(has);
	mViews.saveBtn->SetEnable(has);
	// The change flag is cleared once the buttons have been brought in line.
	mViews.addressText->SetHasChanged(false);
}

// The buttons follow the address as it changes, before the loop sees the hit: a Return queued behind the typing
// (a slow machine hands them over together) finds Connect as the typed address makes it.
void CMyLoginWin::HandleHit(CView *inView, const SHitMsgData &inHit)
{
	if (inHit.id == kLoginHit_AddressChanged) UpdateButtons();
	CWindow::HandleHit(inView, inHit);
}

bool CMyLoginWin::IsRunning() { return gLoginRunning; }

bool CMyLoginWin::Run(const u8 *inAddress, const u8 *inLogin, const u8 *inPassword, SMyLoginInfo &outInfo,
	TSaveProc inSave, void *inContext)
{
	// outInfo is cleared first, so every false return leaves it zeroed.
	UMemory::Clear(&outInfo, sizeof(outInfo));
	if (gLoginRunning || UApplication::IsQuitting()) return false;
	struct StRunning {
		StRunning() { gLoginRunning = true; }
		~StRunning() { gLoginRunning = false; }
	} running;
	bool alive = true, connect = false;
	CMyLoginWin *win = new CMyLoginWin;
	win->mAlive = &alive;
	SMyLoginInfo info;
	try {
		if (!IsEmptyText(inAddress)) win->SetInfo(inAddress, inLogin, inPassword);
		UWindow::SetVisible(win->mWindow, 1);
		// The loop ends on Connect, on the window's deletion, when ProcessModal returns false, or
		// when it returns with no hit.
		while (!connect && alive && win->ProcessModal() && win->HasHit()) {
			u32 id = win->GetHitID();
			if (id == kLoginHit_Cancel) break;
			if (id == kLoginHit_AddressChanged) win->UpdateButtons();
			// A hit queued before the address was emptied must not connect to nothing.
			bool usable = !UEditText::IsEmpty(win->mViews.addressText->mText);
			if (id == kLoginHit_Connect && usable) {
				win->GetInfo(outInfo);
				connect = true;
			} else if (id == kLoginHit_Save && usable && inSave) {
				win->GetInfo(info);
				inSave(inContext, info);
				// Each saved copy is wiped once the callback returns.
				UMemory::Clear(&info, sizeof(info));
			}
		}
	} catch (...) {
		UMemory::Clear(&info, sizeof(info));
		UMemory::Clear(&outInfo, sizeof(outInfo));
		// The window is deleted only if nothing deleted it during the loop; the filled info is
		// wiped before rethrowing.
		if (alive) delete win;
		throw;
	}
	if (alive) delete win;
	return connect;
}
