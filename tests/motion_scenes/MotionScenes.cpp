// The scene program of the end-to-end scroller, tooltip and snapping tests: it opens one scene at fixed screen
// places and prints every scroll change, every window frame change and the tooltip's state as the mouse enters
// a view, each as one line.
//   motion_scenes SCENE
#include "CContainerView.h"
#include "CScrollerView.h"
#include "CSnapWindows.h"
#include "CWindow.h"
#include "CWindowList.h"
#include "UGraphics.h"
#include "UTooltip.h"
#include "UWindow.h"
#include "SceneApp.h"
#include <cstdio>
#include <string>

namespace {

enum : u32 { kFrameWatchMillisecs = 50, kContentHeight = 3000, kStripe = 100 };

CWindow *NewShownWindow(const SRect &inContent, const char *inTitle, CContainerView *&outRoot)
{
	CWindow *win = new CWindow(inContent, windowLayer_Document);
	UWindow::SetTitle(win->mWindow, KeptPString(inTitle));
	outRoot = new CContainerView(win, SRect(0, 0, inContent.GetWidth(), inContent.GetHeight()));
	outRoot->SetVisible(true);
	UWindow::SetVisible(win->mWindow, 1);
	return win;
}

// Content in red and blue stripes, so a screenshot shows where it is scrolled.
class CStripesView : public CView {
public:
	CStripesView(CViewHandler *inHandler, const SRect &inBounds) : CView(inHandler, inBounds) { SetVisible(true); }
	void Draw(TImage inImage, const SRect &inUpdate, u32) override
	{
		for (s32 top = inUpdate.top - inUpdate.top % (s32)kStripe; top < inUpdate.bottom; top += kStripe) {
			UGraphics::SetInkColor(inImage, (top / kStripe) % 2 ? color_Blue : color_Red);
			UGraphics::FillRect(inImage, SRect(mBounds.left, top, mBounds.right, top + kStripe));
		}
	}
};

class CReportingScroller : public CScrollerView {
public:
	using CScrollerView::CScrollerView;
	void SetScroll(u32 inH, u32 inV) override
	{
		u32 h0, v0;
		GetScroll(h0, v0);
		CScrollerView::SetScroll(inH, inV);
		u32 h, v;
		GetScroll(h, v);
		if (h == h0 && v == v0) return;
		SRect thumb;
		UScrollBar::GetPartRect(mVScrollRect, {v, mVScrollMax, (u32)mContentRect.GetHeight(),
			(u32)mDestRect.GetHeight()}, scrollPart_Thumb, thumb);
		Say("scroll h=%u v=%u thumbtop=%d thumbbottom=%d", (unsigned)h, (unsigned)v, (int)thumb.top, (int)thumb.bottom);
	}
};

// A scroller (default options) at (10, 10, 210, 314) of a window whose content is at (100, 100); each scroll
// change prints the offsets and the vertical thumb's top and bottom in the window.
void OpenScroller()
{
	CContainerView *root;
	NewShownWindow(SRect(100, 100, 400, 424), "Scroller", root);
	CScrollerView *s = new CReportingScroller(root, SRect(10, 10, 210, 314));
	new CStripesView(s, SRect(0, 0, 181, kContentHeight));
	s->SetVisible(true);
}

// Prints the tooltip's state once the view has asked for its tip.
class CFillView : public CView {
public:
	CFillView(CViewHandler *inHandler, const SRect &inBounds, u32 inID, const char *inTip) : CView(inHandler, inBounds)
	{
		mID = inID;
		SetTooltipMsg(KeptPString(inTip));
		SetVisible(true);
	}
	void MouseEnter(const SMouseMsgData &inMsg) override
	{
		CView::MouseEnter(inMsg);
		Say("enter view=%u tip=%u", (unsigned)mID, (unsigned)UTooltip::GetState());
	}
	void Draw(TImage inImage, const SRect &, u32) override
	{
		UGraphics::SetInkColor(inImage, color_Gray);
		UGraphics::FillRect(inImage, mBounds);
	}
};

// Two views with tips at (20, 20, 120, 60) and (200, 20, 300, 60) of a window whose content is at (100, 100).
void OpenTooltip()
{
	CContainerView *root;
	NewShownWindow(SRect(100, 100, 500, 300), "Tips", root);
	new CFillView(root, SRect(20, 20, 120, 60), 1, "The first tip");
	new CFillView(root, SRect(200, 20, 300, 60), 2, "A second, longer tip");
}

void OpenSnap()
{
	CContainerView *root;
	NewShownWindow(SRect(100, 200, 400, 400), "Left", root);
	NewShownWindow(SRect(480, 200, 720, 400), "Right", root);
	UWindow::EnableSnapWindows(true, 137, 138);
}

const SScene kScenes[] = {{"scroller", OpenScroller}, {"tooltip", OpenTooltip}, {"snap", OpenSnap}};

// Reports each document window's outer frame when it changes.
class CMotionApp : public CSceneApplication {
public:
	CMotionApp() : CSceneApplication(kFrameWatchMillisecs) {}

private:
	void Watch() override
	{
		for (u32 i = 1; i <= gWindowList.GetCount(); i++) {
			CWindow *w = gWindowList.GetWindow(i);
			if (UWindow::GetLayer(w->mWindow) != windowLayer_Document) continue;
			SRect f;
			_GetRealWinBounds(w->mWindow, f);
			std::string &last = mFrames[i % kMaxWatched];
			char title[256];
			u32 n = UWindow::GetTitle(w->mWindow, title, sizeof(title));
			char line[400];
			std::snprintf(line, sizeof(line), "frame title=%.*s left=%d top=%d right=%d bottom=%d", (int)n, title,
				(int)f.left, (int)f.top, (int)f.right, (int)f.bottom);
			if (last == line) continue;
			last = line;
			Say("%s", line);
		}
	}
	enum { kMaxWatched = 8 };
	std::string mFrames[kMaxWatched];
};

}

int main(int argc, char **argv)
{
	const SScene *scene = FindScene(kScenes, sizeof(kScenes) / sizeof(kScenes[0]), argc >= 2 ? argv[1] : nullptr);
	if (!scene) {
		std::fprintf(stderr, "usage: motion_scenes scroller|tooltip|snap\n");
		return 2;
	}
	return RunScene([scene] {
		CMotionApp app;
		Say("ready %s", scene->name);
		scene->open();
		app.Run();
	});
}
