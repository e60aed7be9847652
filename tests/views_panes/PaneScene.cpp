// The scene program of the end-to-end tab, splitter and wizard tests: it opens one scene at a fixed screen place
// and prints the state that matters as one line whenever it changes.
//   pane_scene tabs|panes|wizard [-Watchdog MILLISECONDS]
#include "CButtonView.h"
#include "CContainerView.h"
#include "CPaneView.h"
#include "CTabbedView.h"
#include "CWindow.h"
#include "CWizard.h"
#include "UGraphics.h"
#include "UTimer.h"
#include "UWindow.h"
#include "UWindow_W.h"
#include "SceneApp.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

enum : u32 {
	kWatchMillisecs = 50,
	kWizardRuns = 5,
	kCloseRun = 4,
	kStallRun = 5,	// on its second pane the program stalls, so a double click queues up whole
	kStallMillisecs = 1500,
	kCloseDelay = 1000,
	kWizardWatchdogMillisecs = 45000
};

u32 gWatchdogMillisecs = kWizardWatchdogMillisecs;

std::string Text(const SRect &inRect)
{
	char text[64];
	std::snprintf(text, sizeof(text), "%d,%d,%d,%d", (int)inRect.left, (int)inRect.top, (int)inRect.right,
		(int)inRect.bottom);
	return text;
}

// A view filled with one colour, inset by a margin of the background.
class CFillView : public CView {
public:
	CFillView(CViewHandler *inHandler, const SRect &inBounds, const SColor &inColor)
		: CView(inHandler, inBounds), mColor(inColor)
	{
		SetVisible(true);
	}
	void Draw(TImage inImage, const SRect &, u32) override
	{
		UGraphics::SetInkColor(inImage, mColor);
		UGraphics::FillRect(inImage, mBounds);
	}

private:
	SColor mColor;
};

CWindow *NewWindow(const SRect &inContent, const u8 *inTitle, u16 inOptions)
{
	CWindow *win = new CWindow(inContent, windowLayer_Document, inOptions);
	UWindow::SetTitle(win->mWindow, inTitle);
	return win;
}

// Three tabs, each page a differently coloured view; the tab geometry is printed for the script.
CTabbedView *gTabs;

void OpenTabs()
{
	const SRect content(100, 100, 500, 360);
	CWindow *win = NewWindow(content, (const u8 *)"\x04Tabs", windowOption_WhiteBack);
	CContainerView *root = new CContainerView(win, SRect(0, 0, content.GetWidth(), content.GetHeight()));
	root->SetVisible(true);
	gTabs = new CTabbedView(root, SRect(10, 10, 390, 250));
	gTabs->SetVisible(true);
	gTabs->AddTab((const u8 *)"\x03One");
	gTabs->AddTab((const u8 *)"\x03Two");
	gTabs->AddTab((const u8 *)"\x05Three");
	const SColor colors[3] = {color_Red, color_Green, color_Blue};
	for (u16 t = 1; t <= 3; t++) gTabs->SetTabView(t, new CFillView(gTabs, SRect(10, 10, 364, 204), colors[t - 1]));
	gTabs->SetCurrentTab(1);
	for (u16 t = 1; t <= 3; t++) {
		SRect r;
		gTabs->GetTabRect(t, r);
		Say("tab %u rect=%s", (unsigned)t, Text(r).c_str());
	}
	UWindow::SetVisible(win->mWindow, 1);
}

// The panes: the first keeps its width, the second stretches with the window; minimums 100 and 200 wide.
CWindow *gPaneWindow;
CPaneView *gPanes;

void OpenPanes()
{
	const SRect content(100, 100, 520, 300);
	gPaneWindow = NewWindow(content, (const u8 *)"\x05Panes", windowOption_WhiteBack | windowOption_Resizable);
	gPanes = new CPaneView(gPaneWindow, SRect(0, 0, content.GetWidth(), content.GetHeight()));
	gPanes->SetVisible(true);
	CView *first = new CFillView(gPanes, SRect(0, 0, 150, 200), color_Red);
	CView *second = new CFillView(gPanes, SRect(155, 0, 420, 200), color_Blue);
	first->mSizing = sizing_BottomSticky;
	second->mSizing = sizing_RightSticky | sizing_BottomSticky;
	gPanes->SetViewLimits(first, 100, 50);
	gPanes->SetViewLimits(second, 200, 50);
	UWindow::SetVisible(gPaneWindow->mWindow, 1);
}

std::string PaneState()
{
	SRect frame;
	UWindow::GetBounds(gPaneWindow->mWindow, frame);
	CView *first = gPanes->mViewList.GetItem(1), *second = gPanes->mViewList.GetItem(2);
	return "panes window=" + Text(frame) + " orientation=" + std::to_string(gPanes->mOrientation) +
		" first=" + Text(first->mBounds) + " second=" + Text(second->mBounds) + " slider=" +
		Text(gPanes->mSliderRect);
}

// Tells each hit the wizard's loop gets, and that the close request reached it; titled so the script finds it.
class CSceneWizard : public CWizard {
public:
	CSceneWizard() { UWindow::SetTitle(mWindow, (const u8 *)"\x06Wizard"); }
	void Hit(const SHitMsgData &inHit) override
	{
		Say("wizard hit %u", (unsigned)inHit.id);
		CWizard::Hit(inHit);
	}
	void UserClose(const SMouseMsgData &inMsg) override
	{
		Say("wizard close asked");
		CWizard::UserClose(inMsg);
	}
};

// Three panes of three colours; the wizard runs several times in a row, each run under a watchdog.
CWizard *gWizard;
u32 gWizardRun;
bool gStalled;
TTimer gWizardWatchdog;
bool gWatchdogFired;

void WizardWatchdog(void *, void *, u32, const void *, u32)
{
	gWatchdogFired = true;
	Say("watchdog fired");
	gApplication->UserQuit();	// ends the modal loop, which then finds no hit
}

// The wizard's window has no close box to click; this is what the system's close command sends.
void SendClose(void *, void *inTimer, u32, const void *, u32)
{
	UTimer::Dispose((TTimer)inTimer);
	if (!gWizard) return;
	::PostMessageA(_Rec(gWizard->mWindow)->hwnd, WM_CLOSE, 0, 0);
	Say("wizard close sent");
}

std::string ButtonState(CButtonView *inButton)
{
	return Text(inButton->mBounds) + (inButton->IsVisible() ? "" : ":hidden") + (inButton->IsEnabled() ? "" : ":off");
}

// 1-based place of the current pane in the ring; 0 when none.
u32 CurrentPane()
{
	if (!gWizard->mCurrentPane) return 0;
	u32 pane = 1;
	for (SMyViewLink *link = gWizard->mHeadPane; link != gWizard->mCurrentPane; link = link->next) pane++;
	return pane;
}

// Input that comes meanwhile waits in the system's queue and is then handled in one go.
void StallOnSecondPane()
{
	if (!gWizard || gStalled || gWizardRun != kStallRun || CurrentPane() != 2) return;
	gStalled = true;
	Say("wizard stalling");
	std::this_thread::sleep_for(std::chrono::milliseconds(kStallMillisecs));
}

std::string WizardState()
{
	if (!gWizard) return "";
	u32 pane = CurrentPane();
	SRect frame;
	UWindow::GetBounds(gWizard->mWindow, frame);
	return "wizard visible=" + std::to_string(UWindow::IsVisible(gWizard->mWindow) ? 1 : 0) + " pane=" +
		std::to_string(pane) + " window=" + Text(frame) + " cancel=" + ButtonState(gWizard->mCancelBtn) +
		" back=" + ButtonState(gWizard->mBackBtn) + " next=" + ButtonState(gWizard->mNextBtn) + " finish=" +
		ButtonState(gWizard->mFinishBtn);
}

void RunWizard(void *, void *inTimer, u32, const void *, u32)
{
	UTimer::Dispose((TTimer)inTimer);
	gWizard = new CSceneWizard;
	gWizard->AddPane(new CFillView(nullptr, SRect(10, 10, 290, 110), color_Red));
	gWizard->AddPane(new CFillView(nullptr, SRect(10, 10, 340, 150), color_Green));
	gWizard->AddPane(new CFillView(nullptr, SRect(10, 10, 200, 80), color_Blue));
	for (u32 run = 1; run <= kWizardRuns && !gWatchdogFired; run++) {
		gWizardRun = run;
		Say("wizard run %u", (unsigned)run);
		gWizardWatchdog = UTimer::StartNew(WizardWatchdog, nullptr, gWatchdogMillisecs, 0);
		if (run == kCloseRun) UTimer::StartNew(SendClose, nullptr, kCloseDelay, 0);
		bool finished = gWizard->Process();
		UTimer::Dispose(gWizardWatchdog);
		gWizardWatchdog = nullptr;
		Say("wizard result run=%u finished=%d", (unsigned)run, finished ? 1 : 0);
	}
	delete gWizard;
	gWizard = nullptr;
	Say("wizard done");
}

void OpenWizard()
{
	UTimer::StartNew(RunWizard, nullptr, 200, 0);
}

const SScene kScenes[] = {{"tabs", OpenTabs}, {"panes", OpenPanes}, {"wizard", OpenWizard}};

class CPaneSceneApp : public CSceneApplication {
public:
	CPaneSceneApp() : CSceneApplication(kWatchMillisecs) {}

	void WindowHit(CWindow *, const SHitMsgData &inHit) override
	{
		Say("hit id=%u type=%u", (unsigned)inHit.id, (unsigned)inHit.type);
	}

private:
	void Watch() override
	{
		StallOnSecondPane();
		std::string state;
		if (gTabs) state = "tabs current=" + std::to_string(gTabs->mCurrentTab) + " hilited=" +
			std::to_string(gTabs->mHilitedTab);
		else if (gPanes) state = PaneState();
		else state = WizardState();
		if (state.empty() || state == mLast) return;
		mLast = state;
		Say("%s", state.c_str());
	}

	std::string mLast;
};

}

int main(int argc, char **argv)
{
	const SScene *scene = FindScene(kScenes, sizeof(kScenes) / sizeof(kScenes[0]), argc >= 2 ? argv[1] : nullptr);
	if (!scene) {
		std::fprintf(stderr, "usage: pane_scene tabs|panes|wizard [-Watchdog MILLISECONDS]\n");
		return 2;
	}
	if (argc >= 4 && std::strcmp(argv[2], "-Watchdog") == 0) gWatchdogMillisecs = (u32)std::strtoul(argv[3], nullptr, 10);
	return RunScene([scene] {
		CPaneSceneApp app;
		scene->open();
		Say("ready %s", scene->name);
		app.Run();
	});
}
