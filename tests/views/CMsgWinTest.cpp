/*
 * Tests CMsgWin, the floating message window: its title, label, size and default OK button, the
 * hit that button sends, and the error-display hook that opens a window for each decoder error
 * shown. Text copies a memory handle's bytes into a string. OKButton finds the default view of the
 * window's root container.
 */
#include "CMsgWin.h"
#include "ControlTest.h"
#include "CButtonView.h"
#include "CDecompressImage.h"
#include "CLabelView.h"
#include "CWindowList.h"
#include "TestLoop.h"
#include "UMemory.h"
#include "UWindow.h"

namespace {

std::string Text(THdl inHdl)
{
	// A null handle reads as an empty string, and no Read is made for zero bytes.
	std::string s(inHdl ? UMemory::GetSize(inHdl) : 0, 0);
	if (!s.empty()) UMemory::Read(inHdl, 0, &s[0], (u32)s.size());
	return s;
}

CButtonView *OKButton(CWindow *inWindow)
{
	CContainerView *root = dynamic_cast<CContainerView *>(inWindow->mView);
	// Null when the root view is not a container or its default view is not a button.
	return root ? dynamic_cast<CButtonView *>(root->mDefaultView) : nullptr;
}

}

TEST(MsgWin, ShowsTheMessageInAFloatingWindow)
{
	TestApp();
	CMsgWin *window = CMsgWin::Show(SPStr("Invalid file structure"));
	EXPECT_TRUE(UWindow::IsVisible(window->mWindow));
	char title[64] = {};
	u32 length = UWindow::GetTitle(window->mWindow, title, sizeof(title));
	EXPECT_EQ(std::string(title, length), "Image Error");
	EXPECT_EQ(Text(window->mLabel->mText), "Invalid file structure");
	SRect bounds;
	UWindow::GetBounds(window->mWindow, bounds);
	EXPECT_EQ(bounds.GetWidth(), 270);
	EXPECT_EQ(bounds.GetHeight(), 120);
	CButtonView *ok = OKButton(window);
	ASSERT_TRUE(ok);
	EXPECT_EQ(ok->mID, 1023u);
	EXPECT_TRUE(ok->mIsDefault);
	delete window;
}

// The application deletes the window that sends view id 1023; here the test application records it.
TEST(MsgWin, OKSendsTheCloseHit)
{
	CMsgWin *window = (TestApp(), CMsgWin::Show(SPStr("Reading error")));
	TestApp().mHits.clear();
	// The point (135, 102) lies on the OK button, at the horizontal middle of the 270-wide window.
	SMouseMsgData down = MouseAt(135, 102), up = MouseAt(135, 102);
	window->HandleMessage(nullptr, msg_MouseDown, &down, sizeof(down));
	window->HandleMessage(nullptr, msg_MouseUp, &up, sizeof(up));
	// The hit is delivered through the run loop, not during HandleMessage, so the test waits for
	// it.
	RunLoopUntil([] { return !TestApp().mHits.empty(); });
	ASSERT_EQ(TestApp().mHits.size(), 1u);
	EXPECT_EQ(TestApp().mHits[0].window, window);
	EXPECT_EQ(TestApp().mHits[0].id, 1023u);
	delete window;
}

TEST(MsgWin, DecoderErrorsOpenOneWindowEach)
{
	TestApp();
	// Any display proc already installed is saved, so the one InstallErrorDisplay sets can be
	// checked and then undone.
	CErrorMessage::TDisplayProc old = CErrorMessage::SetDisplayProc(nullptr);
	CMsgWin::InstallErrorDisplay();
	u32 before = gWindowList.GetCount();
	CErrorMessage error;
	error.SetErrorMessage(CErrorMessage::error_Unsupported);
	error.DisplayErrorMessage();
	error.DisplayErrorMessage();
	// The old proc is restored before any ASSERT, because a failing ASSERT returns at once and
	// would otherwise leave the hook in place for later tests.
	CErrorMessage::SetDisplayProc(old);
	ASSERT_EQ(gWindowList.GetCount(), before + 2);
	std::vector<CMsgWin *> made;
	// Window list indices run from 1 to the count.
	for (u32 i = 1; i <= gWindowList.GetCount(); i++)
		if (auto *w = dynamic_cast<CMsgWin *>(gWindowList.GetWindow(i))) made.push_back(w);
	ASSERT_EQ(made.size(), 2u);
	for (CMsgWin *w : made) {
		EXPECT_EQ(Text(w->mLabel->mText), "Unsupported format");
		delete w;
	}
}
