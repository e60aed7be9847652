/*
 * Builds and runs the modal window for posting a message. Run guards against a second window,
 * raises the application's modal depth while it runs, creates the window, and loops over its hits
 * until Send, Cancel, or the window's end. The destructor clears the flag that mAlive points to,
 * so Run can tell that the window was already deleted elsewhere and does not delete it a second
 * time.
 */
#include "CMyEnterMsgWin.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "Corvane.h"
#include "UApplication.h"
#include "UEditText.h"
#include "UFontDesc.h"
#include "UMemory.h"
#include "UWindow.h"

namespace {

enum { kWidth = 420, kHeight = 256, kTextOptions = 0x0a };
bool gEnterMsgRunning = false;
const u8 kPrompt[] = "\x58" "Type a message below.  When you click \xD4Send\xD5, the message will be posted for discussion.";

}

// The window is built at the origin and stays hidden until Run shows it.
CMyEnterMsgWin::CMyEnterMsgWin() : CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Modal), mViews(), mAlive(nullptr)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x0C" "Post Message");
	CContainerView *c = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	c->SetVisible(true);
	CIconView *icon = new CIconView(c, SRect(10, 10, 42, 42));
	icon->SetIconID(1001);
	icon->SetVisible(true);
	(new CLabelView(c, SRect(50, 10, 407, 46), kPrompt, nullptr))->SetVisible(true);
	CScrollerView *box = CTextView::MakeTextBoxView(c, SRect(10, 50, 410, 210), kTextOptions, &mViews.msgText);
	// The fixed font is cloned only when fd_Fixed9 exists; otherwise the text view gets a null
	// font.
	mViews.msgText->SetFont(fd_Fixed9 ? UFontDesc::Clone(fd_Fixed9) : nullptr);
	box->SetVisible(true);
	SButtons pair[2] = {{kEnterMsgHit_Send, (const u8 *)"\x04" "Send", buttonOpt_Default, &mViews.sendBtn},
		{kEnterMsgHit_Cancel, (const u8 *)"\x06" "Cancel", buttonOpt_Cancel, nullptr}};
	CButtonView::BuildButtons(c, SRect(228, 220, 408, 246), pair);
	c->SetFocusView(box);
	SetAutoBounds(2, 4);
}

CMyEnterMsgWin::~CMyEnterMsgWin()
{
	if (mAlive) *mAlive = false;
}

bool CMyEnterMsgWin::Run(THdl &outText)
{
	outText = nullptr;
	if (gEnterMsgRunning || UApplication::IsQuitting()) return false;
	struct StRunning {
		// The guard undoes the flag and the depth on every exit from the block, including an
		// exception.
		StRunning() { gEnterMsgRunning = true; if (gApp) gApp->mModalDepth++; }
		~StRunning() { gEnterMsgRunning = false; if (gApp) gApp->mModalDepth--; }
	};
	bool alive = true, sent = false;
	{
		StRunning running;
		CMyEnterMsgWin *win = new CMyEnterMsgWin;
		win->mAlive = &alive;
		try {
			UWindow::SetVisible(win->mWindow, 1);
			// Any hit other than the two buttons is ignored, and the loop goes on.
			while (alive && win->ProcessModal() && win->HasHit()) {
				u32 id = win->GetHitID();
				if (id == kEnterMsgHit_Cancel) break;
				if (id != kEnterMsgHit_Send) continue;
				if (THdl text = UEditText::GetTextHandle(win->mViews.msgText->mText))
					if (UMemory::GetSize(text)) outText = UMemory::Clone(text);
				sent = true;
				break;
			}
		} catch (...) {
			// A clone already made is disposed of, so the caller never receives half a result on
			// an exception.
			if (alive) delete win;
			UMemory::Dispose(outText);
			outText = nullptr;
			throw;
		}
		if (alive) delete win;
	}
	// Pending modals run only after the guard has lowered the depth again.
	if (gApp) gApp->RunPendingModals();
	return sent;
}
