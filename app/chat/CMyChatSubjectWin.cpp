/*
 * Builds the subject dialog, filled with the current subject and fully selected so that typing
 * replaces it. Run creates the window, hands it to CMyDialogWin::Run with a handler for button
 * hits, and copies the text out only when Set is pressed.
 */
#include "CMyChatSubjectWin.h"
#include "Corvane.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UApplication.h"
#include "UEditText.h"
#include "UWindow.h"

namespace {

enum : s32 { kWidth = 320, kHeight = 136, kAutoCentred = 2, kAutoReference = 4 };

}	// namespace

CMyChatSubjectWin::CMyChatSubjectWin(const void *inSubject, u32 inSize)
	: CMyDialogWin(SRect(0, 0, kWidth, kHeight)), mTextView(nullptr)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x0C" "Chat Subject");
	CContainerView *c = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	c->SetVisible(true);
	CIconView *icon = new CIconView(c, SRect(10, 10, 42, 42));
	icon->SetIconID(1001);
	icon->SetVisible(true);
	(new CLabelView(c, SRect(50, 17, 245, 33), (const u8 *)"\x1E" "Enter a subject for this chat:", nullptr))
		->SetVisible(true);
	CScrollerView *box = CTextView::MakeTextBoxView(c, SRect(10, 50, 310, 92), scrollerOpt_StandardBox, &mTextView);
	mTextView->SetEnterKeyAction(0, 0);
	// A null subject shows as empty whatever inSize says. A 300-byte subject shows only its first
	// 255 bytes.
	u32 size = inSubject ? (inSize < kChatSubjectMax ? inSize : (u32)kChatSubjectMax) : 0;
	mTextView->SetText(inSubject, size);
	UEditText::SetSelect(mTextView->mText, 0, size);
	box->SetVisible(true);
	SButtons pair[2] = {{kSubjectHit_Set, (const u8 *)"\x03" "Set", buttonOpt_Default, nullptr},
		{kSubjectHit_Cancel, (const u8 *)"\x06" "Cancel", buttonOpt_Cancel, nullptr}};
	CButtonView::BuildButtons(c, SRect(130, 100, 310, 126), pair);
	// Focus starts in the text box, so typing goes straight into the subject.
	c->SetFocusView(box);
	SetAutoBounds(kAutoCentred, kAutoReference);
}

u32 CMyChatSubjectWin::GetText(u8 *outText) const
{
	// Reads at most kChatSubjectMax bytes, so outText must have at least that much room.
	return UEditText::GetText(mTextView->mText, outText, kChatSubjectMax);
}

bool CMyChatSubjectWin::Run(const void *inSubject, u32 inSize, u8 *outText, u32 &outSize)
{
	// outSize is cleared first, so every false return leaves it at 0.
	outSize = 0;
	// No dialog is built while the application is quitting.
	if (UApplication::IsQuitting()) return false;
	CMyChatSubjectWin *win = new CMyChatSubjectWin(inSubject, inSize);
	bool set = false;
	// The handler answers true only for Set and Cancel. The text is read inside the handler, from
	// the window that was created here.
	CMyDialogWin::Run(win, [&](u32 inHit) {
		if (inHit == kSubjectHit_Set) {
			outSize = win->GetText(outText);
			set = true;
		}
		return inHit == kSubjectHit_Set || inHit == kSubjectHit_Cancel;
	});
	return set;
}
