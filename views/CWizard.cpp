/*
 * Builds a modal window with a button row and steps a ring of caller-supplied panes through it.
 * Panes are kept in a circular doubly linked list headed by mHeadPane, and mCurrentPane marks the
 * one installed in the container. Process drives everything: Reset shows the first pane, then each
 * queued hit moves forward or back, or ends the run. Next and Finish share one rectangle, so
 * ShowFinish keeps exactly one of them visible and the default.
 */
#include "CWizard.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "UError.h"

namespace {

enum { kWizardWidth = 300, kButtonRowHeight = 30, kMinPaneWidth = 250, kAutoBoundsCentred = 2 };

// The title is length-prefixed.
CButtonView *MakeButton(CContainerView *inContainer, const SRect &inRect, const char *inTitle, u32 inID)
{
	// The title's first byte is its length, as in "\x06" "Cancel". Cancel is sticky to top and
	// bottom only, while the other buttons are sticky on all four sides.
	CButtonView *b = new CButtonView(inContainer, inRect, 0, (const u8 *)inTitle, false, nullptr);
	b->mID = inID;
	b->mSizing = (u8)(inID == wizardHit_Cancel ? sizing_TopSticky | sizing_BottomSticky
											   : sizing_LeftSticky | sizing_TopSticky | sizing_RightSticky | sizing_BottomSticky);
	b->SetVisible(true);
	return b;
}

}

CWizard::CWizard()
	: CWindow(SRect(0, 0, kWizardWidth, kButtonRowHeight), windowLayer_Modal), mContainerView(nullptr),
	  mCancelBtn(nullptr), mBackBtn(nullptr), mNextBtn(nullptr), mFinishBtn(nullptr), mHeadPane(nullptr),
	  mCurrentPane(nullptr)
{
	mContainerView = new CContainerView(this, SRect(0, 0, kWizardWidth, kButtonRowHeight));
	mContainerView->SetVisible(true);
	mCancelBtn = MakeButton(mContainerView, SRect(10, 3, 90, 25), "\x06" "Cancel", wizardHit_Cancel);
	mBackBtn = MakeButton(mContainerView, SRect(110, 3, 190, 25), "\x04" "Back", wizardHit_Back);
	mNextBtn = MakeButton(mContainerView, SRect(210, 0, 290, 28), "\x04" "Next", wizardHit_Next);
	mFinishBtn = MakeButton(mContainerView, SRect(210, 0, 290, 28), "\x06" "Finish", wizardHit_Finish);
	mContainerView->mCancelView = mCancelBtn;
	mContainerView->mDefaultView = mNextBtn;
	mNextBtn->SetDefault(true);
	mFinishBtn->SetDefault(true);
}

CWizard::~CWizard()
{
	if (!mHeadPane) return;
	// A wizard never run has no current pane: there is nothing to take down then.
	if (mCurrentPane) Finish();
	// The ring is walked once from the head; the do-while also handles a single pane, whose next
	// is itself.
	SMyViewLink *link = mHeadPane;
	do {
		SMyViewLink *next = link->next;
		delete link->view;
		delete link;
		link = next;
	} while (link != mHeadPane);
	mHeadPane = mCurrentPane = nullptr;
}

void CWizard::AddPane(CView *inPane)
{
	Require(inPane);
	SMyViewLink *link = new SMyViewLink{inPane, nullptr, nullptr};
	if (!mHeadPane) {
		// A first pane is a ring of one: it is its own prev and next.
		link->prev = link->next = mHeadPane = link;
	} else {
		// Later panes go in before the head, which makes them the new last pane.
		link->prev = mHeadPane->prev;
		link->next = mHeadPane;
		mHeadPane->prev->next = link;
		mHeadPane->prev = link;
	}
	// The window only grows to fit. For a pane whose right is 200 and bottom is 150, the need is
	// 250 by 180; a 300 by 30 window becomes 300 by 180.
	s32 width = inPane->mBounds.right > kMinPaneWidth ? inPane->mBounds.right : kMinPaneWidth;
	s32 height = inPane->mBounds.bottom + kButtonRowHeight;
	SRect r;
	UWindow::GetBounds(mWindow, r);
	bool grow = false;
	if (r.GetWidth() < width) {
		r.right = r.left + width;
		grow = true;
	}
	if (r.GetHeight() < height) {
		r.bottom = r.top + height;
		grow = true;
	}
	if (grow) SetBounds(r);
}

void CWizard::ShowPane(SMyViewLink *inLink)
{
	// Only the shown pane is in the container; the others wait outside it.
	if (mCurrentPane) mContainerView->RemoveView(mCurrentPane->view);
	mContainerView->InstallView(inLink->view);
	mContainerView->SetFocusView(inLink->view);
	inLink->view->SetVisible(true);
	mCurrentPane = inLink;
}

void CWizard::ShowFinish(bool inFinish)
{
	(inFinish ? mNextBtn : mFinishBtn)->SetVisible(false);
	(inFinish ? mFinishBtn : mNextBtn)->SetVisible(true);
	// The container's default view follows whichever button is visible.
	mContainerView->mDefaultView = inFinish ? mFinishBtn : mNextBtn;
}

void CWizard::Reset()
{
	if (!mHeadPane) return;
	SetAutoBounds(kAutoBoundsCentred, windowLayer_Modal);
	ShowPane(mHeadPane);
	mBackBtn->SetEnable(false);
	// With a single pane, the head is also the last pane, so Finish shows at once.
	ShowFinish(mHeadPane->next == mHeadPane);
}

// The ring wraps from the last pane to the first: a queued second Next there must not step on.
void CWizard::GoNext()
{
	// With panes A, B and C, moving from A to B enables Back, and moving from B to C swaps Next
	// for Finish.
	if (!mCurrentPane || mCurrentPane->next == mHeadPane) return;
	bool leftFirst = mCurrentPane == mHeadPane;
	ShowPane(mCurrentPane->next);
	if (leftFirst) mBackBtn->SetEnable(true);
	if (mCurrentPane->next == mHeadPane) ShowFinish(true);
}

void CWizard::GoBack()
{
	if (!mCurrentPane || mCurrentPane == mHeadPane) return;
	// Whether we are on the last pane must be read before moving, because ShowPane changes
	// mCurrentPane.
	bool leftLast = mCurrentPane->next == mHeadPane;
	ShowPane(mCurrentPane->prev);
	if (leftLast) ShowFinish(false);
	if (mCurrentPane == mHeadPane) mBackBtn->SetEnable(false);
}

void CWizard::Finish()
{
	UWindow::SetVisible(mWindow, 0);
	if (mCurrentPane) mContainerView->RemoveView(mCurrentPane->view);
}

bool CWizard::Process()
{
	Reset();
	UWindow::SetVisible(mWindow, 1);
	for (;;) {
		if (!ProcessModal()) return false;	// the wizard was deleted meanwhile
		// ProcessModal returned without queuing a hit.
		if (!HasHit()) {	// the program is quitting
			Finish();
			return false;
		}
		switch (GetHitID()) {
			case wizardHit_Cancel: Finish(); return false;
			case wizardHit_Back: GoBack(); break;
			case wizardHit_Next: GoNext(); break;
			case wizardHit_Finish: Finish(); return true;
			// Any other hit id is ignored, and the loop waits again.
			default: break;
		}
	}
}
