// The scene program of the end-to-end view tests: it opens one scene of windows at fixed screen places, so a
// script can click known coordinates, and prints every hit, focus change and modal answer as one line.
//   view_scenes SCENE [-QuitAfter MS]
#include "CApplication.h"
#include "CContainerView.h"
#include "CWindow.h"
#include "UApplication.h"
#include "UError.h"
#include "UGraphics.h"
#include "UTimer.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum { kCloseWindowID = 1023 };	// the application's rule: a hit of this view deletes its window
enum { hit_Press = 1, hit_Release = 2, hit_Key = 3 };

void Say(const char *inFormat, ...)
{
	va_list args;
	va_start(args, inFormat);
	std::vprintf(inFormat, args);
	va_end(args);
	std::putchar('\n');
	std::fflush(stdout);
}

struct STitle {
	char text[256];
};

STitle TitleOf(CWindow *inWindow)
{
	STitle t;
	u32 n = inWindow && inWindow->mWindow ? UWindow::GetTitle(inWindow->mWindow, t.text, sizeof(t.text) - 1) : 0;
	t.text[n] = 0;
	return t;
}

// A view that fills its bounds with its colour, frames itself while focused and reports presses, releases and
// the Return, Enter, Escape and Space keys as hits.
class CTestView : public CView {
public:
	CTestView(CViewHandler *inHandler, const SRect &inBounds, u32 inID, const SColor &inColor, bool inCanFocus = true)
		: CView(inHandler, inBounds), mColor(inColor)
	{
		mID = inID;
		mCommandID = inID + 5000;
		mCanFocus = inCanFocus;
		SetVisible(true);
	}

	void Draw(TImage inImage, const SRect &, u32) override
	{
		UGraphics::SetInkColor(inImage, mColor);
		UGraphics::FillRect(inImage, mBounds);
		if (mState != viewState_Focused) return;
		UGraphics::SetInkColor(inImage, color_Black);
		UGraphics::SetPenSize(inImage, 1);
		for (s32 i = 0; i < 3; i++)
			UGraphics::FrameRect(inImage, SRect(mBounds.left + i, mBounds.top + i, mBounds.right - i, mBounds.bottom - i));
	}

	void MouseDown(const SMouseMsgData &inMsg) override
	{
		CView::MouseDown(inMsg);
		Hit(hit_Press, inMsg.button, 0);
	}

	// The param tells whether the release came inside: a release reaches the pressed view wherever it is.
	void MouseUp(const SMouseMsgData &inMsg) override
	{
		CView::MouseUp(inMsg);
		Hit(hit_Release, inMsg.button, IsPointWithin(inMsg.loc) ? 1 : 0);
	}

	bool KeyDown(const SKeyMsgData &inMsg) override
	{
		switch (inMsg.keyCode) {
			case kKey_Return: case kKey_Enter: case kKey_Escape: case kKey_Space:
				Hit(hit_Key, inMsg.keyCode, inMsg.mods);
				return true;
			default:
				return false;
		}
	}

	bool ChangeState(u16 inState) override
	{
		u16 old = mState;
		if (!CView::ChangeState(inState)) return false;
		if (inState == viewState_Focused) Say("focus id=%u", (unsigned)mID);
		if (inState == viewState_Focused || old == viewState_Focused) Refresh();
		return true;
	}

private:
	SColor mColor;
};

CWindow *NewSceneWindow(const SRect &inContent, u16 inLayer, const char *inTitle, u16 inOptions = 0)
{
	CWindow *win = new CWindow(inContent, inLayer, inOptions);
	u8 title[256];
	size_t n = std::strlen(inTitle);
	title[0] = (u8)n;
	std::memcpy(title + 1, inTitle, n);
	UWindow::SetTitle(win->mWindow, title);
	return win;
}

CContainerView *NewRoot(CWindow *inWindow, const SRect &inContent)
{
	CContainerView *root = new CContainerView(inWindow, SRect(0, 0, inContent.GetWidth(), inContent.GetHeight()));
	root->SetVisible(true);
	return root;
}

CContainerView *NewContainer(CContainerView *inParent, const SRect &inBounds)
{
	CContainerView *c = new CContainerView(inParent, inBounds);
	c->SetVisible(true);
	return c;
}

void Show(CWindow *inWindow)
{
	UWindow::SetVisible(inWindow->mWindow, 1);
}

// Overlapping children, two levels of nesting and a view that closes the window. Tab order: 11, 21, 22, 31, 12, 1023.
void OpenNested()
{
	const SRect content(100, 100, 500, 400);
	CWindow *win = NewSceneWindow(content, windowLayer_Document, "Nested");
	CContainerView *root = NewRoot(win, content);
	new CTestView(root, SRect(20, 20, 180, 140), 11, color_Red);
	CContainerView *outer = NewContainer(root, SRect(200, 20, 380, 280));
	new CTestView(outer, SRect(10, 10, 150, 110), 21, color_Green);
	new CTestView(outer, SRect(60, 60, 170, 160), 22, color_Blue);
	CContainerView *inner = NewContainer(outer, SRect(20, 170, 170, 250));
	new CTestView(inner, SRect(10, 10, 140, 70), 31, color_Yellow);
	new CTestView(root, SRect(120, 100, 260, 200), 12, color_Magenta);
	new CTestView(root, SRect(20, 230, 100, 280), kCloseWindowID, color_Gray);
	Show(win);
}

// A modal window over the document: Return answers 1 (the default view), Escape 2 (the cancel view); 1 ends it.
// Its views take no focus, so the keys go to the default and cancel views.
void RunModalWindow()
{
	const SRect content(600, 100, 900, 300);
	CWindow *win = NewSceneWindow(content, windowLayer_Modal, "Modal", windowOption_Resizable);
	CContainerView *root = NewRoot(win, content);
	root->mDefaultView = new CTestView(root, SRect(20, 20, 130, 80), 1, color_Blue, false);
	root->mCancelView = new CTestView(root, SRect(160, 20, 270, 80), 2, color_Yellow, false);
	Show(win);
	Say("modal open");
	for (;;) {
		if (!win->ProcessModal()) return;
		if (UApplication::IsQuitting() && !win->HasHit()) {
			Say("modal quit");
			break;
		}
		u32 id = win->GetHitID();
		Say("modal %u", (unsigned)id);
		if (id == 1) break;
	}
	delete win;
	Say("modal end");
}

enum { kOpenModalID = 41 };

void OpenDocument()
{
	const SRect content(100, 100, 500, 300);
	CWindow *win = NewSceneWindow(content, windowLayer_Document, "Document");
	CContainerView *root = NewRoot(win, content);
	new CTestView(root, SRect(20, 20, 140, 80), kOpenModalID, color_Red);
	new CTestView(root, SRect(160, 20, 280, 80), 42, color_Green);
	Show(win);
}

void OpenModalQuit()
{
	OpenDocument();
	RunModalWindow();
}

struct SScene {
	const char *name;
	void (*open)();
};

const SScene kScenes[] = {
	{"nested", OpenNested},
	{"modal", OpenDocument},
	{"modal-quit", OpenModalQuit},
};

class CSceneApp : public CApplication {
public:
	explicit CSceneApp(u32 inQuitAfter) : mQuitTimer(nullptr)
	{
		if (inQuitAfter) mQuitTimer = UTimer::StartNew(MessageHandler, this, inQuitAfter, 0);
	}
	~CSceneApp() override { UTimer::Dispose(mQuitTimer); }

	void Timer(TTimer inTimer) override
	{
		if (inTimer == mQuitTimer) UserQuit();
	}

	// A box would stop the script: errors are printed instead.
	void Error(const SError &inError) override { Say("error %d/%d", (int)inError.type, (int)inError.id); }

	void WindowHit(CWindow *inWindow, const SHitMsgData &inHit) override
	{
		STitle title = TitleOf(inWindow);
		Say("hit window=%s id=%u cmd=%u type=%u part=%u param=%u", title.text, (unsigned)inHit.id,
			(unsigned)inHit.cmd, (unsigned)inHit.type, (unsigned)inHit.part, (unsigned)inHit.param);
		if (inHit.id == kCloseWindowID) {
			delete inWindow;
			Say("closed %s", title.text);
		} else if (inHit.id == kOpenModalID && inHit.type == hit_Release && inHit.param) {
			RunModalWindow();
		}
	}

private:
	TTimer mQuitTimer;
};

const SScene *FindScene(const char *inName)
{
	for (const SScene &s : kScenes)
		if (std::strcmp(s.name, inName) == 0) return &s;
	return nullptr;
}

u32 QuitAfter(int argc, char **argv)
{
	for (int i = 2; i + 1 < argc; i++)
		if (std::strcmp(argv[i], "-QuitAfter") == 0) return (u32)std::strtoul(argv[i + 1], nullptr, 10);
	return 0;
}

}

int main(int argc, char **argv)
{
	const SScene *scene = argc >= 2 ? FindScene(argv[1]) : nullptr;
	if (!scene) {
		std::fprintf(stderr, "usage: view_scenes SCENE [-QuitAfter MS]; scenes:");
		for (const SScene &s : kScenes) std::fprintf(stderr, " %s", s.name);
		std::fprintf(stderr, "\n");
		return 2;
	}
	try {
		CSceneApp app(QuitAfter(argc, argv));
		scene->open();
		Say("ready %s", scene->name);
		app.Run();
	} catch (const SError &err) {
		Say("error %d/%d", (int)err.type, (int)err.id);
		return 1;
	}
	Say("quit");
	return 0;
}
