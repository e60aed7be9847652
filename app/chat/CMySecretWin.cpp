/*
 * Builds the modal code-and-value box: two single-line fields and a default Execute button. It is
 * run through CMyDialogWin::Run, and GetInfo copies both fields out while the window still exists.
 */
#include "CMySecretWin.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UEditText.h"
#include "UWindow.h"

namespace {

enum : s32 { kWidth = 180, kHeight = 116, kAutoCentred = 2, kAutoReference = 4 };

CScrollerView *MakeBox(CContainerView *inRoot, const SRect &inBounds, CTextView **outText)
{
	CScrollerView *box = CTextView::MakeTextFieldView(inRoot, inBounds, scrollerOpt_StandardBox, outText);
	(*outText)->SetEnterKeyAction(0, 0);
	box->SetVisible(true);
	return box;
}

}	// namespace

CMySecretWin::CMySecretWin() : CMyDialogWin(SRect(0, 0, kWidth, kHeight)), mViews()
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x06" "Secret");
	CContainerView *c = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	c->SetVisible(true);
	CScrollerView *code = MakeBox(c, SRect(10, 10, 170, 36), &mViews.codeText);
	MakeBox(c, SRect(10, 43, 170, 69), &mViews.valText);
	// kSecretHit_Execute is the hit id that Run hands to the caller's procedure when Execute is
	// pressed.
	MakePlacedButton(c, SRect(55, 80, 125, 106), kSecretHit_Execute, (const u8 *)"\x07" "Execute", buttonOpt_Default);
	c->SetFocusView(code);
	SetAutoBounds(kAutoCentred, kAutoReference);
}

void CMySecretWin::GetInfo(u8 *outCode, u8 *outValue) const
{
	// Each field is read into at most 31 bytes after the length byte, so each output buffer needs
	// room for 32.
	outCode[0] = (u8)UEditText::GetText(mViews.codeText->mText, outCode + 1, kSecretTextMax);
	outValue[0] = (u8)UEditText::GetText(mViews.valText->mText, outValue + 1, kSecretTextMax);
}
