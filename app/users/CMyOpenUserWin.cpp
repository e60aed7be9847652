/*
 * Builds the Open User dialog: an icon, a prompt, one login box, and Open and Cancel buttons. The
 * login box reports each edit as kOpenUserHit_LoginChanged. That hit keeps Open enabled only while
 * the box holds text. GetLogin reads the login afterwards.
 */
#include "CMyOpenUserWin.h"
#include "SMyAccount.h"
#include "CBoxView.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UEditText.h"
#include "UWindow.h"

namespace {

enum : s32 { kWidth = 280, kHeight = 146, kAutoCentred = 2, kAutoReference = 4 };

}	// namespace

CMyOpenUserWin::CMyOpenUserWin() : CMyDialogWin(SRect(0, 0, kWidth, kHeight)), mViews()
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x09" "Open User");
	CContainerView *c = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	c->SetVisible(true);
	CIconView *icon = new CIconView(c, SRect(10, 10, 42, 42));
	icon->SetIconID(1001);
	icon->SetVisible(true);
	(new CLabelView(c, SRect(50, 10, 265, 44), (const u8 *)"\x29" "Enter the login name of the user to open:", nullptr))
		->SetVisible(true);
	(new CBoxView(c, SRect(10, 50, 270, 100), boxStyle_Sunken, nullptr, nullptr))->SetVisible(true);
	CScrollerView *box = CTextView::MakeTextFieldView(c, SRect(65, 62, 215, 88), scrollerOpt_StandardBox, &mViews.loginText);
	// Edits in the box arrive at HandleHit under this id.
	mViews.loginText->mID = kOpenUserHit_LoginChanged;
	mViews.loginText->SetEnterKeyAction(0, 0);
	UEditText::SetMaxSize(mViews.loginText->mText, kAccountTextMax);
	box->SetVisible(true);
	mViews.openBtn = MakePlacedButton(c, SRect(194, 110, 270, 136), kOpenUserHit_Open, (const u8 *)"\x04" "Open",
		buttonOpt_Default);
	MakePlacedButton(c, SRect(104, 113, 174, 133), kOpenUserHit_Cancel, (const u8 *)"\x06" "Cancel", buttonOpt_Cancel);
	c->SetFocusView(box);
	// The box starts empty, so Open starts disabled.
	UpdateOpenButton();
	SetAutoBounds(kAutoCentred, kAutoReference);
}

void CMyOpenUserWin::UpdateOpenButton()
{
	mViews.openBtn->SetEnable(!UEditText::IsEmpty(mViews.loginText->mText));
	// Clearing the changed flag lets the box report its next edit as a new hit.
	mViews.loginText->SetHasChanged(false);
}

// Open follows the login as it changes, before the loop sees the hit: a Return queued behind the typing finds it
// as the typed login makes it.
void CMyOpenUserWin::HandleHit(CView *inView, const SHitMsgData &inHit)
{
	// The button is updated before the base class sees the hit.
	if (inHit.id == kOpenUserHit_LoginChanged) UpdateOpenButton();
	CMyDialogWin::HandleHit(inView, inHit);
}

u32 CMyOpenUserWin::GetLogin(u8 *outText, u32 inMax) const
{
	return UEditText::GetText(mViews.loginText->mText, outText, inMax);
}
