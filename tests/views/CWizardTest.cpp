/*
 * Exercises CWizard through what it shows: the hidden window with its four-button row, the window
 * and row growing to fit panes, stepping with Back and Next, ownership of panes, and the modal
 * Process loop driven by buttons and keys. CTestWizard makes the stepping methods public so tests
 * can step without the loop, and ExpectStep checks the shown pane, focus, Back's enabling and the
 * Next/Finish swap in one place. Process blocks until the wizard ends, so ProcessWith posts the
 * script to the framework loop through RunScript. A one-shot Watchdog timer presses Cancel on
 * gStuck if the script never ends the run, so a broken wizard fails the test instead of hanging
 * it.
 */
#include "ViewTest.h"
#include "CButtonView.h"
#include "CWizard.h"
#include "GraphicsTest.h"
#include "TestLoop.h"
#include "UApplication.h"
#include "UTimer.h"
#include <functional>

namespace {

// Only widens access: GoBack, GoNext and Reset become public so tests can step without running the
// modal loop.
class CTestWizard : public CWizard {
public:
	using CWizard::GoBack;
	using CWizard::GoNext;
	using CWizard::Reset;
};

// A pane that counts its deletions.
class CCountedPane : public CView {
public:
	// The counter is held by reference, so it must outlive every pane that counts into it.
	CCountedPane(const SRect &inBounds, int &ioDeleted) : CView(nullptr, inBounds), mDeleted(ioDeleted) {}
	~CCountedPane() override { mDeleted++; }
	int &mDeleted;
};

// Moves the window's bounds to the origin so only size is compared; e.g. a window 300 wide and 30
// high at any position gives (0, 0, 300, 30).
SRect ContentBounds(CWindow &inWindow)
{
	SRect r;
	UWindow::GetBounds(inWindow.mWindow, r);
	return SRect(0, 0, r.GetWidth(), r.GetHeight());
}

// The container's list is 1-based; the first view that is not a button is the installed pane, and
// null means only the four buttons are left.
CView *Shown(CWizard &inWizard)
{
	for (u32 i = 1; i <= inWizard.mContainerView->mViewList.GetItemCount(); i++) {
		CView *v = inWizard.mContainerView->mViewList.GetItem(i);
		if (!dynamic_cast<CButtonView *>(v)) return v;
	}
	return nullptr;
}

// What the user sees: the pane, Back's enabling, which of Next and Finish shows and is the default.
void ExpectStep(CWizard &inWizard, CView *inPane, bool inBack, bool inFinish)
{
	EXPECT_EQ(Shown(inWizard), inPane);
	EXPECT_EQ(inWizard.mContainerView->mFocusView, inPane);
	EXPECT_EQ(inWizard.mBackBtn->IsEnabled(), inBack);
	EXPECT_EQ(inWizard.mNextBtn->IsVisible(), !inFinish);
	EXPECT_EQ(inWizard.mFinishBtn->IsVisible(), inFinish);
	// Return presses whichever of Next or Finish is the container's default, so the default must
	// follow the swap.
	EXPECT_EQ(inWizard.mContainerView->mDefaultView, inFinish ? inWizard.mFinishBtn : inWizard.mNextBtn);
}

// Set by ProcessWith for one run only; RunScript calls it from the framework loop, and so do the
// timers in the key test.
std::function<void()> gScript;

void RunScript(void *, void *, u32, const void *, u32)
{
	if (gScript) gScript();
}

CWizard *gStuck;
bool gWatchdogFired;

// Fires only if the wizard is still running after kTestPatience; pressing Cancel ends Process, and
// gWatchdogFired lets ProcessWith tell this apart from a normal end.
void Watchdog(void *, void *, u32, const void *, u32)
{
	gWatchdogFired = true;
	if (gStuck) gStuck->mCancelBtn->Hit(1, 1);
}

// Runs the wizard with the script posted to its loop; a watchdog cancels a wizard that does not end.
bool ProcessWith(CWizard &inWizard, std::function<void()> inScript)
{
	gScript = inScript;
	gStuck = &inWizard;
	gWatchdogFired = false;
	// Posted rather than called, so the script runs inside Process's loop once the wizard is
	// running.
	UApplication::PostMessage(1000, nullptr, 0, 0, RunScript, nullptr, nullptr);
	TTimer dog = UTimer::StartNew(Watchdog, nullptr, kTestPatience, 0);
	bool result = inWizard.Process();
	// The timer is disposed before gStuck is cleared, so a late watchdog cannot press Cancel on a
	// wizard that has already returned.
	UTimer::Dispose(dog);
	gStuck = nullptr;
	gScript = nullptr;
	EXPECT_FALSE(gWatchdogFired) << "the wizard did not end by itself";
	// However the run ended, the wizard's window must be hidden again.
	EXPECT_FALSE(UWindow::IsVisible(inWizard.mWindow));
	return result;
}

// Three 200 by 100 panes, focusable so ExpectStep can check that each step moves the container's
// focus to the pane; the wizard owns them and the array only borrows them.
struct SThreePanes {
	CTestWizard wizard;
	CView *pane[3];
	SThreePanes()
	{
		for (int i = 0; i < 3; i++) {
			wizard.AddPane(pane[i] = new CView(nullptr, SRect(0, 0, 200, 100)));
			pane[i]->SetCanFocus(true);
		}
	}
};

}

TEST(Wizard, StartsHiddenWithItsButtonRow)
{
	TestApp();
	CWizard w;
	EXPECT_FALSE(UWindow::IsVisible(w.mWindow));
	// With no pane the content is just the button row, 300 wide and 30 high.
	EXPECT_EQ(ContentBounds(w), SRect(0, 0, 300, 30));
	EXPECT_EQ(w.mHeadPane, nullptr);
	struct SCase {
		CButtonView *button;
		SRect bounds;
		u32 id;
		bool isDefault;
	} cases[] = {
		{w.mCancelBtn, SRect(10, 3, 90, 25), 1, false},
		{w.mBackBtn, SRect(110, 3, 190, 25), 2, false},
		{w.mNextBtn, SRect(210, 0, 290, 28), 3, true},
		{w.mFinishBtn, SRect(210, 0, 290, 28), 4, true},
	};
	// Cancel and Back are inset 3 at top and bottom, while Next and Finish share one full-height
	// rectangle since only one shows at a time; the IDs 1 to 4 are what the Process test indexes
	// its buttons by.
	for (auto &c : cases) {
		EXPECT_EQ(c.button->mBounds, c.bounds);
		EXPECT_EQ(c.button->mID, c.id);
		EXPECT_EQ((bool)c.button->mIsDefault, c.isDefault);
	}
	EXPECT_EQ(w.mContainerView->mCancelView, w.mCancelBtn);
	EXPECT_EQ(w.mContainerView->mDefaultView, w.mNextBtn);
	// Adding a null pane must raise the error that ExpectError checks for.
	ExpectError(1, 2, [&] { w.AddPane(nullptr); });
}

TEST(Wizard, GrowsToFitEachPaneAndNeverShrinks)
{
	TestApp();
	CWizard w;
	// The content is at least 300 wide and pane height plus 30 high: a 200 by 100 pane gives 300
	// by 130 with Next at 210..290, 10 in from the right; a 400 by 200 pane gives 400 by 230 with
	// Next at 310..390; the smaller 100 by 50 pane then leaves everything at 400 by 230.
	struct SCase {
		SRect pane, content, next, cancel;
	} cases[] = {
		{SRect(0, 0, 200, 100), SRect(0, 0, 300, 130), SRect(210, 100, 290, 128), SRect(10, 103, 90, 125)},
		{SRect(0, 0, 400, 200), SRect(0, 0, 400, 230), SRect(310, 200, 390, 228), SRect(10, 203, 90, 225)},
		{SRect(0, 0, 100, 50), SRect(0, 0, 400, 230), SRect(310, 200, 390, 228), SRect(10, 203, 90, 225)},
	};
	for (auto &c : cases) {
		w.AddPane(new CView(nullptr, c.pane));
		EXPECT_EQ(ContentBounds(w), c.content);
		EXPECT_EQ(w.mNextBtn->mBounds, c.next);
		EXPECT_EQ(w.mFinishBtn->mBounds, c.next);
		// Back is Next's rectangle shifted 100 left and inset 3 vertically, e.g. Next (310, 200,
		// 390, 228) gives Back (210, 203, 290, 225).
		EXPECT_EQ(w.mBackBtn->mBounds, SRect(c.next.left - 100, c.next.top + 3, c.next.right - 100, c.next.bottom - 3));
		EXPECT_EQ(w.mCancelBtn->mBounds, c.cancel);
	}
}

TEST(Wizard, StepsThroughThePanesAndStopsAtBothEnds)
{
	TestApp();
	SThreePanes t;
	CTestWizard &w = t.wizard;
	// Before Reset there is no current pane, so GoNext must not pick one.
	w.GoNext();
	EXPECT_EQ(w.mCurrentPane, nullptr) << "not reset yet";
	w.Reset();
	ExpectStep(w, t.pane[0], false, false);
	// Back on the first pane leaves everything as it was.
	w.GoBack();
	ExpectStep(w, t.pane[0], false, false);
	w.GoNext();
	ExpectStep(w, t.pane[1], true, false);
	w.GoNext();
	ExpectStep(w, t.pane[2], true, true);
	// A second queued Next (a double click) must not wrap to the first pane.
	w.GoNext();
	ExpectStep(w, t.pane[2], true, true);
	w.GoBack();
	ExpectStep(w, t.pane[1], true, false);
	w.GoBack();
	ExpectStep(w, t.pane[0], false, false);
	w.GoNext();
	w.Reset();
	ExpectStep(w, t.pane[0], false, false);
	// Four buttons plus exactly one pane, so each step must take the previous pane out of the
	// container.
	EXPECT_EQ(w.mContainerView->mViewList.GetItemCount(), 5u) << "one pane installed at a time";
}

TEST(Wizard, ASinglePaneShowsFinishAtOnce)
{
	TestApp();
	CTestWizard w;
	CView *pane = new CView(nullptr, SRect(0, 0, 200, 100));
	pane->SetCanFocus(true);
	w.AddPane(pane);
	w.Reset();
	ExpectStep(w, pane, false, true);
	// With a single pane, Next and Back both leave it in place and Finish still shows.
	w.GoNext();
	w.GoBack();
	ExpectStep(w, pane, false, true);
}

TEST(Wizard, DeletesItsPanesWhetherRunOrNot)
{
	TestApp();
	int deleted = 0;
	{
		CWizard w;	// never run: no current pane
		w.AddPane(new CCountedPane(SRect(0, 0, 200, 100), deleted));
		w.AddPane(new CCountedPane(SRect(0, 0, 200, 100), deleted));
	}
	// Panes that were never installed are still deleted when the wizard goes.
	EXPECT_EQ(deleted, 2);
	deleted = 0;
	{
		CTestWizard w;
		w.AddPane(new CCountedPane(SRect(0, 0, 200, 100), deleted));
		w.AddPane(new CCountedPane(SRect(0, 0, 200, 100), deleted));
		w.Reset();
		w.GoNext();
	}
	EXPECT_EQ(deleted, 2) << "the shown pane once, not again with the container";
	{
		// A wizard with no panes must also destroy cleanly.
		CWizard w;
	}
}

TEST(Wizard, ProcessEndsOnFinishOrCancelOnly)
{
	TestApp();
	SThreePanes t;
	CWizard &w = t.wizard;
	struct SCase {
		const char *what;
		std::vector<u32> hits;	// 0: the close box
		bool result;
		// lastPane is the pane that is current when Process returns, and only Finish makes it
		// return true; each case starts again on the first pane.
		int lastPane;
	} cases[] = {
		{"Next, Next, Finish", {3, 3, 4}, true, 2},
		{"a double click on Next on the last pane", {3, 3, 3, 4}, true, 2},
		{"a double click on Back on the first pane, then Cancel", {2, 2, 3, 1}, false, 1},
		{"the close box does not end it", {0, 3, 0, 1}, false, 1},
		{"Cancel at once", {1}, false, 0},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Indexed by button ID, so the numbers in hits pick the button; slot 0 is left empty
		// because 0 means the close box.
		CButtonView *buttons[] = {nullptr, w.mCancelBtn, w.mBackBtn, w.mNextBtn, w.mFinishBtn};
		bool result = ProcessWith(w, [&] {
			for (u32 id : c.hits) {
				if (id) buttons[id]->Hit(1, 1);
				else w.UserClose(MouseAt(0, 0));
			}
		});
		EXPECT_EQ(result, c.result);
		// After Process the current pane is still remembered, although it has been taken out of
		// the container.
		ASSERT_NE(w.mCurrentPane, nullptr);
		EXPECT_EQ(w.mCurrentPane->view, t.pane[c.lastPane]);
		EXPECT_EQ(Shown(w), nullptr) << "the last pane is taken out";
	}
}

TEST(Wizard, ReturnPressesNextOrFinishAndEscapeCancels)
{
	TestApp();
	SThreePanes t;
	CWizard &w = t.wizard;
	// A key every 400 ms: each button flashes before it reports, and the wizard steps in between.
	int keys = 0;
	std::vector<TTimer> timers;
	// Each call sends one Return and schedules the next call 400 ms later through RunScript, which
	// runs gScript and so calls step again: Next, Next, then Finish. The guard stops a timer that
	// fires before Process returns from sending a fourth key.
	std::function<void()> step = [&] {
		if (++keys > 3) return;
		w.KeyDown(Key(kKey_Return));
		w.KeyUp(Key(kKey_Return));
		timers.push_back(UTimer::StartNew(RunScript, nullptr, 400, 0));
	};
	EXPECT_TRUE(ProcessWith(w, [&] { step(); }));
	// Disposed before the next run so no leftover timer calls that run's script.
	for (TTimer timer : timers) UTimer::Dispose(timer);
	EXPECT_EQ(keys, 3);
	EXPECT_EQ(w.mCurrentPane->view, t.pane[2]);
	// Escape reaches Cancel, so Process returns false.
	EXPECT_FALSE(ProcessWith(w, [&] {
		w.KeyDown(Key(kKey_Escape));
		w.KeyUp(Key(kKey_Escape));
	}));
	EXPECT_EQ(w.mCurrentPane->view, t.pane[0]) << "each run starts on the first pane";
}
