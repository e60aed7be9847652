/*
 * Checks how the application object dispatches commands: shortcuts against the installed key
 * table, show, hide and close commands for the permanent windows, menu-bar items, an address link
 * that opens the Connect window, error boxes, and the order of modal windows. Every test works on
 * the fixture's mApp. Modal windows are handed to the callback of an SModalProbe, which answers
 * each one with SendHit. Conditions that settle only after window events run are asserted through
 * Loop.
 */
#include "AppTest.h"
#include "CBoxView.h"
#include "CContainerView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "CWindowList.h"
#include "CWizard.h"
#include "UApplication.h"
#include "UClipboard.h"
#include "UEditText.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UTimer.h"
#include "UWindow.h"
#include <functional>
#include <string>

namespace {

// Zero-initialises the whole message and sets only the code and modifiers, so any other field
// stays zero when it is compared in a lookup.
SKeyMsgData Key(u16 inKeyCode, u16 inMods)
{
	SKeyMsgData key = {};
	key.keyCode = inKeyCode;
	key.mods = inMods;
	return key;
}

// Takes a lowercase letter only, and maps it to its uppercase character before the platform-code
// conversion; for example 'k' - 'a' + 'A' gives 'K'.
SKeyMsgData Letter(char inLetter, u16 inMods)
{
	return Key(_WinKeyCodeToStd((u32)(inLetter - 'a' + 'A')), inMods);
}

const u16 kF1 = 0xB0, kF4 = 0xB3, kF9 = 0xB8, kF12 = 0xBB, kUp = 0x84;

// Gives the shared AppTest fixture this suite's name.
typedef AppTest CMyCommands;

TEST_F(CMyCommands, KeyPressesMatchTheInstalledShortcuts)
{
	u32 count;
	TMessageProc proc;
	void *context;
	// Fills count, proc and context from the installed table; asserting exactly 27 entries makes
	// an added or dropped shortcut fail here, before the case checks.
	const SKeyCmd *table = UWindow::GetKeyCommands(count, proc, context);
	ASSERT_EQ(27u, count);
	// An expected id of 0 means no entry matches; F4 and Ctrl+F share 1006, so the modifiers
	// decide later what 1006 does.
	struct {
		SKeyMsgData key;
		u32 id;
		const char *what;
	} cases[] = {
		{Key(kF1, 0), 1001, "F1"},
		{Key(kF1, kMod_Control), 1003, "Ctrl+F1"},
		{Key(kF4, 0), 1006, "F4"},
		{Key(kF4, kMod_Alt), 1006, "Alt+F4 comes as 1006 with Alt"},
		{Key(kF4, kMod_Control), 1011, "Ctrl+F4"},
		{Key(kF9, 0), 1032, "F9"},
		{Key(kF9, kMod_Control), 1014, "Ctrl+F9"},
		{Key(kF12, 0), 0, "F12 alone"},
		{Key(kF12, kMod_Control), 1033, "Ctrl+F12"},
		{Key(kUp, kMod_Control), 1109, "Ctrl+Up"},
		{Key(kUp, 0), 0, "Up"},
		{Letter('f', kMod_Control | kMod_Alt), 1040, "Ctrl+Alt+F"},
		{Letter('f', kMod_Control), 1006, "Ctrl+F"},
		{Letter('k', kMod_Control), 1001, "Ctrl+K"},
		{Letter('k', 0), 0, "K"},
		{Letter('q', kMod_Control), 1007, "Ctrl+Q"},
		{Letter('r', kMod_Control), 1029, "Ctrl+R"},
		{Letter('w', kMod_Control | kMod_Shift), 1034, "Ctrl+Shift+W"},
		{Letter('o', kMod_Control), 1021, "Ctrl+O"},
		{Letter('z', kMod_Control), 0, "Ctrl+Z"},
	};
	// Each lookup is labelled with its case text so a failure names the key.
	for (const auto &c : cases) EXPECT_EQ(c.id, UKeyboard::FindKeyCommand(c.key, table, count)) << c.what;
}

TEST_F(CMyCommands, AltF4AndCtrlWHideTheFrontPermanentWindowAndF4AloneDoesNot)
{
	TWindow chat = mApp->mChatWin->mWindow;
	struct {
		u32 cmd;
		u16 mods;
		bool hidden;
	} cases[] = {{1006, kMod_Alt, true}, {1006, 0, false}, {1034, kMod_Control, true}, {1034, 0, true}};
	for (const auto &c : cases) {
		// Each case restores the visible, frontmost state first, so the cases do not depend on
		// each other.
		UWindow::SetVisible(chat, 1);
		UWindow::BringToFront(chat);
		// Bringing to front shows up only after events run, so the test waits until the front
		// document window is the chat window before sending the command.
		ASSERT_TRUE(Loop([&] { return CWindow::GetFront(windowLayer_Document) == mApp->mChatWin; }));
		// Only the modifiers matter here; the key code is left at 0.
		mApp->KeyCommand(c.cmd, Key(0, c.mods));
		EXPECT_EQ(c.hidden, !UWindow::IsVisible(chat)) << c.cmd << " " << c.mods;
	}
}

TEST_F(CMyCommands, ShowCommandsShowFrontOrToggleThePermanentWindows)
{
	TWindow tasks = mApp->mTasksWin->mWindow;
	UWindow::SetVisible(tasks, 0);
	mApp->KeyCommand(1009, Key(0, 0));
	EXPECT_TRUE(UWindow::IsVisible(tasks));
	// The second 1009 must meet the window already focused, so the test waits for focus to reach
	// it first.
	ASSERT_TRUE(Loop([tasks] { return UWindow::GetFocus() == tasks; }));
	mApp->KeyCommand(1009, Key(0, 0));	// already frontmost, no toggle: stays
	EXPECT_TRUE(UWindow::IsVisible(tasks));
	// With toggling switched on, the same command now hides the frontmost window instead of
	// leaving it.
	mApp->mToggleWinVis = 1;
	mApp->KeyCommand(1009, Key(0, 0));
	EXPECT_FALSE(UWindow::IsVisible(tasks));
}

TEST_F(CMyCommands, CloseBoxesHidePermanentWindowsAndCloseButtonsDeleteTheirWindow)
{
	SHitMsgData hit = {};
	hit.id = kCloseBoxID;
	UWindow::SetVisible(mApp->mTasksWin->mWindow, 1);
	mApp->WindowHit(mApp->mTasksWin, hit);
	EXPECT_FALSE(UWindow::IsVisible(mApp->mTasksWin->mWindow));
	CWindow *other = new CWindow(SRect(10, 10, 100, 100), windowLayer_Document);
	mApp->WindowHit(other, hit);	// not one of the classes the close box deletes
	// IsWindow checks whether the pointer is still registered, so the test never dereferences a
	// deleted window.
	ASSERT_TRUE(gWindowList.IsWindow(other));
	hit.id = kCloseWindowViewID;
	// The close-window view id, unlike the close box, deletes even a plain CWindow.
	mApp->WindowHit(other, hit);
	EXPECT_FALSE(gWindowList.IsWindow(other));
}

TEST_F(CMyCommands, MenuItemsBelowAHundredKeepTheirMenuSoAboutOpens)
{
	// The probe closes whatever modal window it sees with hit 0 and counts it in seen.
	SModalProbe probe([](CWindow *inWin) { SendHit(inWin, 0); });
	mApp->DoMacMenuBar(128, 1);
	EXPECT_EQ(1u, probe.seen);
	EXPECT_EQ(nullptr, mApp->mAboutWin);
	// Resetting the count means the next check counts only the two calls that follow.
	probe.seen = 0;
	mApp->DoMacMenuBar(0, 105);	// menu 129, item 5: nothing
	mApp->DoMacMenuBar(0, 203);	// editing, without a focus view: nothing
	EXPECT_EQ(0u, probe.seen);
	// None of the ignored items may have started a quit.
	EXPECT_FALSE(UApplication::IsQuitting());
}

TEST_F(CMyCommands, MenuItem301OpensTheConnectWindowAndF1InsideItOpensNoSecond)
{
	u32 innerCalls = 0;
	SModalProbe probe([&](CWindow *inWin) {
		if (!dynamic_cast<CMyLoginWin *>(inWin)) return;
		innerCalls++;
		// F1 sent from inside the running Connect window must return without opening a second one,
		// so innerCalls stays 1.
		mApp->KeyCommand(1001, Key(kF1, 0));	// re-entry answers at once
		SendHit(inWin, kLoginHit_Cancel);
	});
	mApp->DoMacMenuBar(0, 301);
	EXPECT_EQ(1u, innerCalls);
	// Cancel leaves no transport and no login window running.
	EXPECT_EQ(nullptr, mApp->mTpt);
	EXPECT_FALSE(CMyLoginWin::IsRunning());
}

TEST_F(CMyCommands, ACorvaneURLOpensTheConnectWindowPrefilledAndConnectsOnlyOnConnect)
{
	struct {
		u32 hit;
		bool connects;
	} cases[] = {{kLoginHit_Cancel, false}, {kLoginHit_Connect, true}};
	for (const auto &c : cases) {
		std::string shown;
		SModalProbe probe([&](CWindow *inWin) {
			CMyLoginWin *login = dynamic_cast<CMyLoginWin *>(inWin);
			if (!login) return;
			u8 address[256];
			login->GetInfo(address, nullptr, nullptr);
			// GetInfo fills a length-prefixed string, and PText turns it into a std::string for
			// comparison.
			shown = PText(address);
			SendHit(inWin, c.hit);
		});
		const char kURL[] = "corvane://127.0.0.1:1";
		// sizeof includes the terminator, so 1 is subtracted to pass only the characters.
		mApp->DoGoCorvaneURL(kURL, sizeof(kURL) - 1);
		EXPECT_EQ("127.0.0.1:1", shown);	// the URL's address, without the scheme
		EXPECT_EQ(c.connects, mApp->mTpt != nullptr) << c.hit;
		if (c.connects) {
			EXPECT_EQ(1u, mApp->mBasePortNum);
			EXPECT_EQ("127.0.0.1", PText(mApp->mServerName));
		}
		// Disconnecting between cases lets the second case start with no transport.
		mApp->DoDisconnect();
	}
}

TEST_F(CMyCommands, NetworkErrorsShowTheirTextAndSilentOnesNothing)
{
	SError net(errorType_Transport, 102);
	// The qualified call runs CMyApplication's own Error rather than any override, and the fixture
	// records each box it shows in boxes.
	mApp->CMyApplication::Error(net);
	ASSERT_EQ(1u, mApp->boxes.size());
	EXPECT_EQ(msgBox_NetworkError, mApp->boxes[0].id);
	EXPECT_FALSE(mApp->boxes[0].text.empty());
	// With its final flag set, the same transport error adds no box, so the count stays at 1.
	SError silent(errorType_Transport, 102, __FILE__, __LINE__, false, true);
	mApp->CMyApplication::Error(silent);
	EXPECT_EQ(1u, mApp->boxes.size());
}

// Ctrl+K pressed before the first pass runs ahead of the start-up splash's message (priority 10 over 0).
TEST_F(CMyCommands, TheStartUpSplashNeverOpensOverTheConnectWindow)
{
	bool splashOverConnect = false;
	u32 connectSteps = 0;
	SModalProbe probe([&](CWindow *inWin) {
		if (inWin == mApp->mAboutWin) {
			// Records whether the splash ran while the login window was still running; the test
			// requires that this never happens.
			splashOverConnect = CMyLoginWin::IsRunning();
			SendHit(inWin, 0);
		} else if (dynamic_cast<CMyLoginWin *>(inWin)) {
			// The splash message is posted on the first pass, and the window stays open until the
			// fifth pass, so the posted message has several loop passes in which it could run.
			if (++connectSteps == 1) mApp->PostAppMessage(msg_ShowAbout);	// run by the Connect window's loop
			else if (connectSteps == 5) SendHit(inWin, kLoginHit_Cancel);
		}
	});
	mApp->KeyCommand(1001, Key(kF1, 0));
	EXPECT_EQ(5u, connectSteps);
	EXPECT_FALSE(splashOverConnect);
	// The splash must have closed, or never opened, by the end, leaving mAboutWin cleared.
	EXPECT_EQ(nullptr, mApp->mAboutWin);
}

TEST_F(CMyCommands, TheWizardWaitsForTheSplashToEnd)
{
	// Records the order in which the probe saw each window, so the asserts check sequence as well
	// as presence.
	std::vector<std::string> order;
	SModalProbe probe([&](CWindow *inWin) {
		if (dynamic_cast<CWizard *>(inWin)) {
			order.push_back("wizard");
			SendHit(inWin, wizardHit_Cancel);
		} else if (inWin == mApp->mAboutWin && order.empty()) {
			order.push_back("about");
			// The wizard's message comes while the splash runs: it must wait for it.
			mApp->PostAppMessage(msg_FirstRunWizard, nullptr, 0, -20);
		} else if (inWin == mApp->mAboutWin && order.size() == 1) {
			order.push_back("about closed");
			SendHit(inWin, 0);
		}
	});
	mApp->DoAbout();
	// Exactly three entries: the splash, its close, then the wizard, with nothing in between.
	ASSERT_EQ(3u, order.size());
	EXPECT_EQ("about", order[0]);
	EXPECT_EQ("about closed", order[1]);
	EXPECT_EQ("wizard", order[2]);
}

}

namespace {

std::string ClipText()
{
	// The handle returned is disposed here after copying; with no plain-text data the result is an
	// empty string.
	THdl clip = UClipboard::GetData("text/plain");
	std::string s(clip ? UMemory::GetSize(clip) : 0, 0);
	if (clip) {
		// Read is skipped for an empty handle, so &s[0] is never used on an empty string.
		if (!s.empty()) UMemory::Read(clip, 0, &s[0], (u32)s.size());
		UMemory::Dispose(clip);
	}
	return s;
}

std::string TextOf(CTextView *inView)
{
	// The string is sized to the text first and filled without a terminator.
	std::string s(UEditText::GetTextSize(inView->mText), 0);
	if (!s.empty()) UEditText::GetText(inView->mText, &s[0], (u32)s.size());
	return s;
}

}

// The editing menu's items reach the focused text box as the keys they stand for, through the focus window.
TEST_F(CMyCommands, EditingMenuItemsReachTheFocusedTextBox)
{
	CWindow *w = new CWindow(SRect(200, 200, 500, 300), windowLayer_Document);
	CContainerView *root = new CContainerView(w, SRect(0, 0, 300, 100));
	root->SetVisible(true);
	CTextView *text;
	// The text view inside the scroller comes back through the last argument, and focus is set on
	// the scroller.
	CScrollerView *box = CTextView::MakeTextBoxView(root, SRect(10, 10, 290, 40), scrollerOpt_StandardBox, &text);
	box->SetVisible(true);
	root->SetFocusView(box);
	text->SetText("hello world", 11);
	UWindow::SetVisible(w->mWindow, 1);
	// Focus set on the box ends up on its inner text view, and the test waits for that before
	// sending items.
	ASSERT_TRUE(Loop([text] { return CWindow::GetFocusView() == text; }));
	struct {
		u16 item;	// of menu 130, as the frame window sends it (200 + item)
		std::string text, clip;
	} steps[] = {
		{8, "hello world", ""},	// Select All
		{4, "hello world", "hello world"},	// Copy
		{6, "", "hello world"},	// Clear
		{5, "hello world", "hello world"},	// Paste
		{8, "hello world", "hello world"},
		{3, "", "hello world"},	// Cut
		{1, "", "hello world"},	// Undo: the text boxes keep no history
		{2, "", "hello world"}, {7, "", "hello world"},	// items with no key
	};
	// Emptying the clipboard first means Copy's result cannot come from an earlier test.
	UClipboard::SetData("text/plain", "", 0);
	for (const auto &s : steps) {
		// For example, Copy is item 4 and is sent as 204.
		u16 item = (u16)(200 + s.item);
		mApp->DoMacMenuBar(0, item);
		// Keys reach the text through window events, so the text is polled rather than read at
		// once.
		EXPECT_TRUE(Loop([&] { return TextOf(text) == s.text; })) << s.item << ": " << TextOf(text);
		// The clipboard is checked only after Copy and Cut, the only steps that write it.
		if (s.item == 4 || s.item == 3) {
			EXPECT_TRUE(Loop([&] { return ClipText() == s.clip; })) << s.item;
		}
	}
	// Each key went up again, as a real one does: the window's holders keep no record of it.
	EXPECT_TRUE(Loop([root] { return root->mKeyDataCount == 0; })) << root->mKeyDataCount;
	// Without a focused view nothing is sent: the text stays as it is.
	text->SetText("kept", 4);
	root->SetFocusView(nullptr);
	ASSERT_TRUE(Loop([] { return CWindow::GetFocusView() == nullptr; }));
	// This uses the menu-and-item form of the same call, for Clear.
	mApp->DoMacMenuBar(130, 6);
	// A condition that never holds lets Loop run to its limit of 200, giving any stray key the
	// chance to act before the text is checked.
	Loop([] { return false; }, 200);
	EXPECT_EQ(TextOf(text), "kept");
	delete w;
}

// With a window pattern the frame boxes of the tasks and user list windows take style 4; the pattern is accepted
// and, as on this platform, not drawn.
TEST_F(CMyCommands, AWindowPatternGivesTheFrameBoxesStyleFour)
{
	// With no pattern set, the frame box has the raised style.
	EXPECT_EQ(mApp->mTasksWin->mViews.box->mStyle, boxStyle_Raised);
	// The four permanent windows are deleted and their pointers cleared, so that
	// MakePermanentWindows builds them again with the pattern in place.
	delete mApp->mTasksWin;
	delete mApp->mChatWin;
	delete mApp->mConnectedUsersWin;
	delete mApp->mToolsWin;
	mApp->mTasksWin = nullptr;
	mApp->mChatWin = nullptr;
	mApp->mConnectedUsersWin = nullptr;
	mApp->mToolsWin = nullptr;
	mApp->mWindowPat = 3;
	SMyPrefs prefs;
	CMyPrefs::SetDefaultRecord(prefs);
	mApp->MakePermanentWindows(prefs);
	EXPECT_EQ(mApp->mTasksWin->mViews.box->mStyle, 4);
	EXPECT_EQ(mApp->mConnectedUsersWin->mViews.box->mStyle, 4);
	EXPECT_EQ(mApp->mTasksWin->mViews.box->mPattern, nullptr);
}
