/*
 * Runs a modal dialog to its end. Run shows the window, hands each hit to the caller's procedure
 * and then deletes the window. A flag on Run's stack, which the destructor clears, keeps a window
 * already deleted during the loop from being deleted twice. MakePlacedButton builds the push
 * buttons these dialogs place by hand.
 */
#include "CMyDialogWin.h"
#include "Corvane.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "UApplication.h"
#include "UWindow.h"

CMyDialogWin::CMyDialogWin(const SRect &inBounds) : CWindow(inBounds, windowLayer_Modal), mAlive(nullptr) {}

CMyDialogWin::~CMyDialogWin()
{
	// Tells a Run still in progress that the window is gone, so Run skips its own delete.
	if (mAlive) *mAlive = false;
}

bool CMyDialogWin::Run(CMyDialogWin *inWin, const THitProc &inHit)
{
	if (!inWin) return false;
	bool alive = true, ended = false;
	inWin->mAlive = &alive;
	struct StDepth {
		StDepth() { if (gApp) gApp->mModalDepth++; }
		~StDepth() { if (gApp) gApp->mModalDepth--; }
	};
	try {
		StDepth depth;
		UWindow::SetVisible(inWin->mWindow, 1);
		while (!ended && !UApplication::IsQuitting() && inWin->ProcessModal() && inWin->HasHit())
			ended = inHit(inWin->GetHitID());
	} catch (...) {
		if (alive) delete inWin;
		throw;
	}
	if (alive) delete inWin;
	if (gApp) gApp->RunPendingModals();
	return ended;
}

CButtonView *MakePlacedButton(CContainerView *inContainer, const SRect &inBounds, u32 inID, const u8 *inTitle,
	u32 inOptions)
{
	CButtonView *b = new CButtonView(inContainer, inBounds);
	b->mID = inID;
	if (inTitle) b->SetTitle(inTitle + 1, inTitle[0]);
	if (inOptions & buttonOpt_Default) {
		b->SetDefault(true);
		inContainer->mDefaultView = b;
	} else if (inOptions & buttonOpt_Cancel) {
		inContainer->mCancelView = b;
	}
	b->SetVisible(true);
	return b;
}
