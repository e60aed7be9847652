#pragma once
// A modal dialog that shows one pane at a time, stepped with Back and Next and ended with Finish or Cancel.
#include "CWindow.h"

class CButtonView;
class CContainerView;

enum {
	wizardHit_Cancel = 1,
	wizardHit_Back = 2,
	wizardHit_Next = 3,
	wizardHit_Finish = 4
};

struct SMyViewLink {
	CView *view;
	SMyViewLink *prev;	// the last pane for the first
	SMyViewLink *next;	// the first pane for the last
};

class CWizard : public CWindow {
public:
	CWizard();	// hidden, with no panes
	~CWizard() override;

	void AddPane(CView *inPane);	// the wizard owns the pane; raises (1, 2) for null
	// True for Finish, false for Cancel (or when the program quits); the window is hidden again after.
	bool Process();

	CContainerView *mContainerView;
	CButtonView *mCancelBtn;
	CButtonView *mBackBtn;
	CButtonView *mNextBtn;
	CButtonView *mFinishBtn;
	SMyViewLink *mHeadPane;
	SMyViewLink *mCurrentPane;

protected:
	void Reset();
	void GoNext();
	void GoBack();
	void Finish();

private:
	void ShowPane(SMyViewLink *inLink);
	void ShowFinish(bool inFinish);
};
