/*
 * A modal dialog asking for a new folder's name, with Create enabled only while the name field
 * holds text. Run builds and shows the dialog, then reads hits from ProcessModal until Create with
 * a name, Cancel, the loop ends, or the window is deleted elsewhere. mAlive points at a local of
 * Run that the destructor clears, so Run deletes the window only if it still exists. A file-wide
 * flag allows one dialog at a time, and the application's modal depth is raised while it runs.
 */
#include "CMyNewFolderWin.h"
#include "Corvane.h"
#include "CBoxView.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UApplication.h"
#include "UWindow.h"

namespace {

enum { kWidth = 300, kHeight = 146, kAutoCentred = 2, kAutoReference = 4 };

// Set only for the duration of Run; IsRunning reports it.
bool gNewFolderRunning = false;

}	// namespace

CMyNewFolderWin::CMyNewFolderWin(const u8 *inPrompt)
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Modal), mViews(), mAlive(nullptr)
{
	CContainerView *c = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	c->SetVisible(true);
	CIconView *icon = new CIconView(c, SRect(10, 10, 42, 42));
	icon->SetIconID(1001);
	icon->SetVisible(true);
	(new CLabelView(c, SRect(50, 17, 290, 33), inPrompt, nullptr))->SetVisible(true);
	(new CBoxView(c, SRect(10, 50, 290, 100), boxStyle_Sunken, nullptr, nullptr))->SetVisible(true);
	CScrollerView *box = CTextView::MakeTextFieldView(c, SRect(50, 62, 250, 88), scrollerOpt_StandardBox,
		&mViews.nameText);
	// Edits in the field arrive as hits with this id, which drive UpdateCreateButton.
	mViews.nameText->mID = kNewFolderHit_NameChanged;
	mViews.nameText->SetEnterKeyAction(0, 0);	// Return presses Create
	box->SetVisible(true);
	SButtons pair[2] = {{kNewFolderHit_Create, (const u8 *)"\x06" "Create", buttonOpt_Default, &mViews.createBtn},
		{kNewFolderHit_Cancel, (const u8 *)"\x06" "Cancel", buttonOpt_Cancel, nullptr}};
	CButtonView::BuildButtons(c, SRect(110, 110, 290, 136), pair);
	c->SetFocusView(box);
	// Create starts disabled, because the field starts empty.
	UpdateCreateButton();
	SetAutoBounds(kAutoCentred, kAutoReference);
}

CMyNewFolderWin::~CMyNewFolderWin()
{
	// Tells Run that the window is gone, so it is not deleted twice.
	if (mAlive) *mAlive = false;
}

// Create follows the name as it changes, before the loop sees the hit: a Return queued behind the typing finds it
// as the typed name makes it.
void CMyNewFolderWin::HandleHit(CView *inView, const SHitMsgData &inHit)
{
	if (inHit.id == kNewFolderHit_NameChanged) UpdateCreateButton();
	CWindow::HandleHit(inView, inHit);
}

void CMyNewFolderWin::UpdateCreateButton()
{
	mViews.createBtn->SetEnable(!UEditText::IsEmpty(mViews.nameText->mText));
	// The changed flag is cleared after each check.
	mViews.nameText->SetHasChanged(false);
}

void CMyNewFolderWin::GetName(u8 *outName) const
{
	// At most 255 bytes, behind a length byte.
	outName[0] = (u8)UEditText::GetText(mViews.nameText->mText, outName + 1, 255);
}

bool CMyNewFolderWin::IsRunning() { return gNewFolderRunning; }

bool CMyNewFolderWin::Run(const u8 *inPrompt, const u8 *inTitle, u8 *outName)
{
	outName[0] = 0;
	// A second dialog, or one during quitting, returns false with an empty name.
	if (gNewFolderRunning || UApplication::IsQuitting()) return false;
	struct StRunning {
		// The guard resets the flag and the modal depth on every exit, including thrown errors.
		StRunning() { gNewFolderRunning = true; if (gApp) gApp->mModalDepth++; }
		~StRunning() { gNewFolderRunning = false; if (gApp) gApp->mModalDepth--; }
	};
	bool alive = true, created = false;
	{
		StRunning running;
		CMyNewFolderWin *win = new CMyNewFolderWin(inPrompt);
		win->mAlive = &alive;
		try {
			if (inTitle) UWindow::SetTitle(win->mWindow, inTitle);
			UWindow::SetVisible(win->mWindow, 1);
			// The loop also ends when the window is deleted elsewhere or when ProcessModal ends
			// without a hit.
			while (!created && alive && win->ProcessModal() && win->HasHit()) {
				u32 id = win->GetHitID();
				if (id == kNewFolderHit_Cancel) break;
				// A Create queued before the name was emptied must not make a folder without a name.
				if (id == kNewFolderHit_Create && !UEditText::IsEmpty(win->mViews.nameText->mText)) {
					win->GetName(outName);
					created = true;
				} else if (id == kNewFolderHit_NameChanged || id == kNewFolderHit_Create) {
					win->UpdateCreateButton();
				}
			}
		} catch (...) {
			// Only a window still alive is deleted, and the name is cleared so a failed run
			// returns no name.
			if (alive) delete win;
			outName[0] = 0;
			throw;
		}
		if (alive) delete win;
	}
	// What waited for the dialog (a URL's Connect window, the wizard) comes now.
	if (gApp) gApp->RunPendingModals();
	return created;
}
