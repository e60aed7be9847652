// The scene program of the end-to-end view tests: it opens one scene of windows at fixed screen places, so a
// script can click known coordinates, and prints every hit, focus change, message box and answer as one line.
//   view_scenes SCENE [BOX] [-Close] [-QuitAfter MS]
#include "CBoxView.h"
#include "CButtonView.h"
#include "CCheckBoxView.h"
#include "CColorView.h"
#include "CContainerView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CWindow.h"
#include "MsgBox.h"
#include "UApplication.h"
#include "UFileSys.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UProgressBar.h"
#include "UTimer.h"
#include "UWindow_W.h"
#include "SceneApp.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum { kCloseWindowID = 1023 };	// the application's rule: a hit of this view deletes its window
enum { hit_Press = 1, hit_Release = 2, hit_Key = 3 };
enum { kOpenModalID = 41, kOpenBoxID = 43, kOpenDialogID = 44 };
enum { kBoxWatchMillisecs = 100, kGreyedBoxDelay = 1500 };

std::string TitleOf(CWindow *inWindow)
{
	char text[256];
	u32 n = inWindow && inWindow->mWindow ? UWindow::GetTitle(inWindow->mWindow, text, sizeof(text)) : 0;
	return std::string(text, n);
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

// A passive view that draws a progress bar.
class CProgressView : public CView {
public:
	CProgressView(CViewHandler *inHandler, const SRect &inBounds, u32 inValue, u32 inMax)
		: CView(inHandler, inBounds), mInfo{inValue, inMax, 0}
	{
		SetVisible(true);
	}
	void Draw(TImage inImage, const SRect &, u32) override { UProgressBar::Draw(inImage, mBounds, mInfo); }

private:
	SProgressBarInfo mInfo;
};

CWindow *NewSceneWindow(const SRect &inContent, u16 inLayer, const char *inTitle, u16 inOptions = 0)
{
	CWindow *win = new CWindow(inContent, inLayer, inOptions);
	UWindow::SetTitle(win->mWindow, KeptPString(inTitle));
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

CButtonView *NewButton(CContainerView *inParent, const SRect &inBounds, u32 inID, const char *inTitle)
{
	CButtonView *b = new CButtonView(inParent, inBounds, 0, KeptPString(inTitle), false, nullptr);
	b->mID = inID;
	b->SetVisible(true);
	return b;
}

CCheckBoxView *NewCheckBox(CContainerView *inParent, const SRect &inBounds, u32 inID, const char *inTitle,
	u16 inStyle = 0)
{
	CCheckBoxView *c = new CCheckBoxView(inParent, inBounds);
	c->mID = inID;
	c->SetTitle(inTitle, (u32)std::strlen(inTitle));
	c->SetStyle(inStyle);
	c->SetVisible(true);
	return c;
}

CLabelView *NewLabel(CContainerView *inParent, const SRect &inBounds, const char *inText)
{
	CLabelView *l = new CLabelView(inParent, inBounds, KeptPString(inText), nullptr);
	l->SetVisible(true);
	return l;
}

void Show(CWindow *inWindow)
{
	UWindow::SetVisible(inWindow->mWindow, 1);
}

// Overlapping test views in nested containers and a view that closes the window.
// Tab order: 11, 21, 22, 31, 12, 1023.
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

// A document whose views open a modal window (41), a message box (43) and the save dialog (44) on release, and
// two windows shown after it, so above it in the stacking order: a floating one and another document. Every view
// takes the focus and reports Space.
void OpenActivation()
{
	const SRect content(100, 100, 500, 300);
	CWindow *win = NewSceneWindow(content, windowLayer_Document, "Document");
	CContainerView *root = NewRoot(win, content);
	new CTestView(root, SRect(20, 20, 120, 80), kOpenModalID, color_Red);
	new CTestView(root, SRect(140, 20, 240, 80), kOpenBoxID, color_Green);
	new CTestView(root, SRect(260, 20, 360, 80), kOpenDialogID, color_Blue);
	Show(win);
	const SRect floating(600, 400, 900, 500), other(100, 600, 500, 800);
	CWindow *tool = NewSceneWindow(floating, windowLayer_Float, "Floating");
	new CTestView(NewRoot(tool, floating), SRect(20, 20, 140, 80), 51, color_Gray);
	Show(tool);
	CWindow *doc = NewSceneWindow(other, windowLayer_Document, "Other");
	new CTestView(NewRoot(doc, other), SRect(20, 20, 140, 80), 52, color_Cyan);
	Show(doc);
}

void RunSaveDialog()
{
	TFileSysRef ref = UFileSys::UserSaveFile(KeptPString("scene.txt"), KeptPString("Save Scene"));
	Say("dialog %s", ref ? "chosen" : "none");
	UFileSys::Dispose(ref);
}

// A default and a cancel button made by the pair builder, a plain, a disabled and a closing button.
void OpenButtons()
{
	const SRect content(100, 100, 500, 300);
	CWindow *win = NewSceneWindow(content, windowLayer_Document, "Buttons");
	CContainerView *root = NewRoot(win, content);
	const SButtons pair[2] = {{1, KeptPString("OK"), buttonOpt_Default, nullptr},
		{2, KeptPString("Cancel"), buttonOpt_Cancel, nullptr}};
	CButtonView::BuildButtons(root, SRect(20, 20, 380, 60), pair);
	NewButton(root, SRect(20, 80, 104, 100), 3, "Plain");
	NewButton(root, SRect(130, 80, 214, 100), 4, "Disabled")->SetEnable(false);
	NewButton(root, SRect(240, 80, 324, 100), kCloseWindowID, "Close");
	Show(win);
}

std::vector<CCheckBoxView *> gChecks;

// Two check boxes (the second disabled) and a ring of three radio buttons with the second marked.
void OpenChecks()
{
	const SRect content(100, 100, 500, 300);
	CWindow *win = NewSceneWindow(content, windowLayer_Document, "Checks");
	CContainerView *root = NewRoot(win, content);
	gChecks.push_back(NewCheckBox(root, SRect(20, 20, 150, 40), 11, "Alpha"));
	gChecks.push_back(NewCheckBox(root, SRect(20, 50, 150, 70), 12, "Beta"));
	gChecks.back()->SetEnable(false);
	for (u32 i = 0; i < 3; i++) {
		const char *titles[] = {"One", "Two", "Three"};
		gChecks.push_back(NewCheckBox(root, SRect(200, 20 + 30 * (s32)i, 330, 40 + 30 * (s32)i), 21 + i, titles[i], 1));
	}
	for (u32 i = 2; i < 5; i++) gChecks[i]->mNext = gChecks[i == 4 ? 2 : i + 1];
	gChecks[3]->SetMark(1);
	Show(win);
}

void SayMarks()
{
	std::string line = "marks";
	for (CCheckBoxView *c : gChecks) line += " " + std::to_string(c->mID) + "=" + std::to_string(c->mMark);
	Say("%s", line.c_str());
}

// Every box style, a progress bar at 30 of 100, a colour swatch, an icon view and a label that wraps.
void OpenBoxes()
{
	const SRect content(100, 100, 600, 400);
	CWindow *win = NewSceneWindow(content, windowLayer_Document, "Boxes");
	CContainerView *root = NewRoot(win, content);
	const u16 styles[] = {boxStyle_Etched, boxStyle_Sunken, boxStyle_Raised, boxStyle_Bar, 4, 7};
	for (s32 i = 0; i < 6; i++) {
		CBoxView *box = new CBoxView(root, SRect(20 + i % 3 * 160, 20 + i / 3 * 70, 160 + i % 3 * 160, 80 + i / 3 * 70),
			styles[i], i == 0 ? KeptPString("Group") : nullptr, nullptr);
		box->SetVisible(true);
	}
	new CProgressView(root, SRect(20, 170, 224, 186), 30, 100);
	CColorView *swatch = new CColorView(root, SRect(250, 160, 290, 200));
	swatch->SetColor(color_Orange);
	swatch->SetVisible(true);
	CIconView *icon = new CIconView(root, SRect(320, 160, 352, 192));
	icon->SetIconID(1002);
	icon->SetVisible(true);
	NewLabel(root, SRect(20, 220, 120, 290), "A label whose text wraps onto several lines");
	Show(win);
}

struct SBoxChoice {
	const char *name;
	u16 (*run)();
};

u16 RecordBox()
{
	SMsgBox box = {};
	box.title = KeptPString("Record");
	box.message = KeptPString("A box made from a record.");
	box.button1 = KeptPString("Fine");
	return MsgBox(box);
}

u16 ThreeButtonBox()
{
	return MsgBox(1000, KeptPString("notes"));
}

u16 PercentBox()
{
	return MsgBox(1001);
}

const SBoxChoice kBoxes[] = {{"record", RecordBox}, {"three", ThreeButtonBox}, {"percent", PercentBox}};
const SBoxChoice *gBox = &kBoxes[0];
// Cleared before each message box: a new box may take the freed one's place, so the watcher is told of each.
bool gBoxReported = true;

// One box after the other until the program quits.
void OpenMsgBoxes()
{
	do {
		gBoxReported = false;
		u16 answer = gBox->run();
		Say("answer %u", (unsigned)answer);
	} while (!UApplication::IsQuitting());
}

void RunGreyedBox(void *, void *inTimer, u32, const void *, u32)
{
	UTimer::Dispose((TTimer)inTimer);
	SMsgBox box = {};
	box.title = KeptPString("Over");
	box.message = KeptPString("The document behind is blocked.");
	gBoxReported = false;
	Say("answer %u", (unsigned)MsgBox(box));
}

// A document with controls; a box comes over it after a delay.
void OpenGreyed()
{
	const SRect content(100, 500, 500, 650);
	CWindow *win = NewSceneWindow(content, windowLayer_Document, "Greyed");
	CContainerView *root = NewRoot(win, content);
	NewButton(root, SRect(20, 20, 104, 44), 5, "Push");
	NewCheckBox(root, SRect(20, 60, 150, 80), 6, "Check");
	Show(win);
	UTimer::StartNew(RunGreyedBox, nullptr, kGreyedBoxDelay, 0);
}

const SScene kScenes[] = {
	{"nested", OpenNested},
	{"modal", OpenDocument},
	{"modal-quit", OpenModalQuit},
	{"buttons", OpenButtons},
	{"checks", OpenChecks},
	{"boxes", OpenBoxes},
	{"msgbox", OpenMsgBoxes},
	{"greyed", OpenGreyed},
	{"activation", OpenActivation},
};

// The text of a message box's label (view id 4), or empty.
std::string LabelText(CWindow *inWindow)
{
	CContainerView *root = dynamic_cast<CContainerView *>(inWindow->mView);
	CView *v;
	for (u32 i = 0; root && root->GetNextView(v, i);) {
		CLabelView *label = dynamic_cast<CLabelView *>(v);
		if (!label || label->mID != 4 || !label->mText) continue;
		StHandleLocker lock(label->mText);
		return std::string((const char *)lock.Data(), UMemory::GetSize(label->mText));
	}
	return std::string();
}

class CSceneApp : public CSceneApplication {
public:
	CSceneApp(u32 inQuitAfter, bool inCloseBoxes) : CSceneApplication(kBoxWatchMillisecs), mCloseBoxes(inCloseBoxes)
	{
		if (inQuitAfter) mQuitTimer = UTimer::StartNew(MessageHandler, this, inQuitAfter, 0);
	}
	~CSceneApp() override { UTimer::Dispose(mQuitTimer); }

	void Timer(TTimer inTimer) override
	{
		if (inTimer == mQuitTimer) UserQuit();
		else CSceneApplication::Timer(inTimer);
	}

	void WindowHit(CWindow *inWindow, const SHitMsgData &inHit) override
	{
		std::string title = TitleOf(inWindow);
		Say("hit window=%s id=%u cmd=%u type=%u part=%u param=%u", title.c_str(), (unsigned)inHit.id,
			(unsigned)inHit.cmd, (unsigned)inHit.type, (unsigned)inHit.part, (unsigned)inHit.param);
		if (inHit.id == kCloseWindowID) {
			delete inWindow;
			Say("closed %s", title.c_str());
		} else if (inHit.id == kOpenModalID && inHit.type == hit_Release && inHit.param) {
			RunModalWindow();
		} else if (inHit.id == kOpenBoxID && inHit.type == hit_Release && inHit.param) {
			gBoxReported = false;
			Say("answer %u", (unsigned)RecordBox());
		} else if (inHit.id == kOpenDialogID && inHit.type == hit_Release && inHit.param) {
			RunSaveDialog();
		} else if (title == "Checks") {
			SayMarks();
		}
	}

private:
	// Tells where each new modal window shows (message boxes are placed by the system) and what its label says.
	void Watch() override
	{
		TWindow front = UWindow::GetFront(windowLayer_Modal);
		if (!front || !UWindow::IsVisible(front) || gBoxReported) return;
		gBoxReported = true;
		CWindow *box = static_cast<CWindow *>(UWindow::GetRef(front));
		SRect b;
		UWindow::GetBounds(front, b);
		Say("box title=%s left=%d top=%d right=%d bottom=%d active=%d", TitleOf(box).c_str(), (int)b.left, (int)b.top,
			(int)b.right, (int)b.bottom, ::GetActiveWindow() == _Rec(front)->hwnd ? 1 : 0);
		Say("label %s", LabelText(box).c_str());
		if (!mCloseBoxes) return;
		::PostMessageA(_Rec(front)->hwnd, WM_CLOSE, 0, 0);	// what the system's close command sends
		Say("close sent");
	}

	TTimer mQuitTimer = nullptr;
	bool mCloseBoxes;
};

u32 QuitAfter(int argc, char **argv)
{
	for (int i = 2; i + 1 < argc; i++)
		if (std::strcmp(argv[i], "-QuitAfter") == 0) return (u32)std::strtoul(argv[i + 1], nullptr, 10);
	return 0;
}

bool HasSwitch(int argc, char **argv, const char *inSwitch)
{
	for (int i = 2; i < argc; i++)
		if (std::strcmp(argv[i], inSwitch) == 0) return true;
	return false;
}

bool ChooseBox(int argc, char **argv)
{
	if (argc < 3 || argv[2][0] == '-') return true;
	for (const SBoxChoice &b : kBoxes)
		if (std::strcmp(b.name, argv[2]) == 0) {
			gBox = &b;
			return true;
		}
	return false;
}

// The system colours the controls are drawn in, for the script's pixel checks.
void SayColors()
{
	const struct { const char *name; int index; } kColors[] = {{"face", COLOR_BTNFACE}, {"light", COLOR_3DLIGHT},
		{"hilight", COLOR_3DHILIGHT}, {"shadow", COLOR_3DSHADOW}, {"dkshadow", COLOR_3DDKSHADOW},
		{"text", COLOR_BTNTEXT}, {"back", COLOR_MENU}, {"caption", COLOR_ACTIVECAPTION}};
	std::string line = "colors";
	for (const auto &c : kColors) {
		COLORREF rgb = ::GetSysColor(c.index);
		char hex[8];
		std::snprintf(hex, sizeof(hex), "%02X%02X%02X", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
		line += std::string(" ") + c.name + "=" + hex;
	}
	Say("%s", line.c_str());
}

void Usage()
{
	std::fprintf(stderr, "usage: view_scenes SCENE [BOX] [-Close] [-QuitAfter MS]\n  scenes:");
	for (const SScene &s : kScenes) std::fprintf(stderr, " %s", s.name);
	std::fprintf(stderr, "\n  boxes of msgbox:");
	for (const SBoxChoice &b : kBoxes) std::fprintf(stderr, " %s", b.name);
	std::fprintf(stderr, "\n");
}

}

int main(int argc, char **argv)
{
	const SScene *scene = FindScene(kScenes, sizeof(kScenes) / sizeof(kScenes[0]), argc >= 2 ? argv[1] : nullptr);
	if (!scene || !ChooseBox(argc, argv)) {
		Usage();
		return 2;
	}
	return RunScene([&] {
		StSceneResources resources(true);	// outlives the windows, whose icons it holds
		CSceneApp app(QuitAfter(argc, argv), HasSwitch(argc, argv, "-Close"));
		SayColors();
		Say("ready %s", scene->name);
		scene->open();
		app.Run();
	});
}
