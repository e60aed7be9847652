// The scene program of the end-to-end text tests: a window with a text box, a read-only box and a password box at
// fixed screen places; it prints each box's text and selection whenever they change, and every hit.
//   text_scenes
#include "CContainerView.h"
#include "CPasswordTextView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "CWindow.h"
#include "UMemory.h"
#include "UUserInterface.h"
#include "UWindow.h"
#include "SceneApp.h"
#include <string>

namespace {

enum { kWatchMillisecs = 100 };

// Line ends print as '|' so that one state is one line.
std::string Printable(SEditText *inEditText)
{
	// The string is sized to the editor's text first and then filled in place, so "ab\rcd" prints
	// as "ab|cd" and a box that holds several lines still fits on one output line.
	std::string s(UEditText::GetTextSize(inEditText), '\0');
	UEditText::GetText(inEditText, &s[0], (u32)s.size());
	for (char &c : s)
		if (c == '\r') c = '|';
	return s;
}

// One entry per box. password stays null for the two plain boxes, and last holds the state printed
// most recently so that only changes are printed.
struct SWatched {
	const char *name;
	SEditText *editor;
	THdl password;
	CScrollerView *scroller;
	std::string last;
};

class CTextSceneApp : public CSceneApplication {
public:
	CTextSceneApp() : CSceneApplication(kWatchMillisecs) {}

	void Open()
	{
		const SRect content(100, 100, 560, 360);
		CWindow *win = new CWindow(content, windowLayer_Document, 0);
		static const u8 kTitle[] = "\x05Texts";
		UWindow::SetTitle(win->mWindow, kTitle);
		CContainerView *root = new CContainerView(win, SRect(0, 0, content.GetWidth(), content.GetHeight()));
		root->SetVisible(true);
		CTextView *edit, *fixed;
		CPasswordTextView *secret;
		// MakeTextBoxView returns the scroller around the text view and hands the text view back
		// through the last argument; the scroller is the view that gets shown and whose scroll is
		// watched.
		CScrollerView *editBox = CTextView::MakeTextBoxView(root, SRect(20, 20, 220, 100), scrollerOpt_VertBar, &edit);
		CScrollerView *fixedBox = CTextView::MakeTextBoxView(root, SRect(240, 20, 440, 100), scrollerOpt_VertBar,
			&fixed);
		CScrollerView *secretBox = CPasswordTextView::MakePasswordBoxView(root, SRect(20, 140, 220, 164), 0, &secret);
		editBox->SetVisible(true);
		fixedBox->SetVisible(true);
		secretBox->SetVisible(true);
		edit->mID = 1;
		fixed->mID = 2;
		secret->mID = 3;
		UEditText::SetEditable(fixed->mText, false);
		// The length 20 is exactly the length of "read only words here".
		fixed->SetText("read only words here", 20);
		mWatched[0] = {"edit", edit->mText, nullptr, editBox, ""};
		mWatched[1] = {"fixed", fixed->mText, nullptr, fixedBox, ""};
		// The password box is watched through both its edit text and its password handle, so one
		// state line shows what the box displays and what it actually holds.
		mWatched[2] = {"secret", secret->mEditText, secret->mPassword, secretBox, ""};
		UWindow::SetVisible(win->mWindow, 1);
	}

	void WindowHit(CWindow *, const SHitMsgData &inHit) override
	{
		Say("hit id=%u type=%u", (unsigned)inHit.id, (unsigned)inHit.type);
	}

private:
	void Watch() override
	{
		for (SWatched &w : mWatched) {
			// An entry whose editor is still null has never been filled by Open, and it is
			// skipped.
			if (!w.editor) continue;
			u32 s, e;
			UEditText::GetSelect(w.editor, s, e);
			std::string state = "sel=" + std::to_string(s) + "," + std::to_string(e);
			u32 h, v;
			// Only the vertical scroll is printed; the horizontal value is read and dropped.
			w.scroller->GetScroll(h, v);
			state += " scroll=" + std::to_string(v);
			if (w.password) {
				std::string p(UMemory::GetSize(w.password), '\0');
				UMemory::Read(w.password, 0, &p[0], (u32)p.size());
				state += " password=" + p;
			}
			state += " text=" + Printable(w.editor);
			// last starts empty, so the first poll prints each box once; after that, a box prints
			// only when its selection, scroll, password or text differs.
			if (state == w.last) continue;
			w.last = state;
			Say("%s %s", w.name, state.c_str());
		}
	}

	// Zero-initialised, so a Watch that runs before Open finds three null editors and prints
	// nothing.
	SWatched mWatched[3] = {};
};

}

int main()
{
	return RunScene([] {
		CTextSceneApp app;
		SColor back, fore;
		UUserInterface::GetHighlightColor(&back, &fore);
		Say("colors highlight=%s highlighttext=%s", HexColor(back).c_str(), HexColor(fore).c_str());
		app.Open();
		Say("ready");
		app.Run();
	});
}
