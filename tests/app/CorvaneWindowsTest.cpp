/*
 * Drives the client's windows through their modal loops and checks their layout, state and
 * answers. Each loop test builds a CScript with a fallback action and chains Then conditions with
 * Do steps that post keys, typing and clicks once a condition holds. It then calls the blocking
 * Run, Process or ProcessModal; the steps run while that loop is pumping, and the tests expect
 * mRescued to stay false. CancelModals sends a cancel hit to each modal window and is the usual
 * fallback. App makes sure one application object exists before any window is built.
 */
#include "CorvaneWindows.h"
#include "AppTest.h"
#include "AppInput.h"
#include "GraphicsTest.h"
#include "CApplication.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CPasswordTextView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "CWindowList.h"
#include "MsgBox.h"
#include "TestChild.h"
#include "TestLoop.h"
#include "UApplication.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "URez.h"
#include "UTimer.h"
#include "Win.h"
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// Overrides WindowHit to record each hit's id in mHits.
class CWinTestApp : public CApplication {
public:
	void WindowHit(CWindow *, const SHitMsgData &inHit) override { mHits.push_back(inHit.id); }
	std::vector<u32> mHits;
};

CWinTestApp &App()
{
	// Created on the first call and kept for the rest of the process, so every test shares one
	// application.
	static CWinTestApp *sApp = new CWinTestApp;
	return *sApp;
}

std::string PStr(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

// Length-prefixed byte string built from a std::string. The conversion to const u8 * points into
// bytes, so it holds only while the SP object lives.
struct SP {
	// Sized once and filled: an insert after the length byte makes GCC see a copy past a one-byte vector.
	explicit SP(const std::string &inText) : bytes(inText.size() + 1)
	{
		bytes[0] = (u8)inText.size();
		std::memcpy(bytes.data() + 1, inText.data(), inText.size());
	}
	operator const u8 *() const { return bytes.data(); }
	std::vector<u8> bytes;
};

void CancelModals()
{
	// Indexes in gWindowList start at 1. Non-modal windows are passed over, and each modal one
	// receives a hit whose id is kLoginHit_Cancel.
	for (u32 i = 1; i <= gWindowList.GetCount(); i++) {
		CWindow *w = gWindowList.GetWindow(i);
		if (!w->mIsModal) continue;
		SHitMsgData hit = {};
		hit.id = kLoginHit_Cancel;
		w->Hit(hit);
	}
}

struct SSaved {
	std::vector<std::string> addresses, logins, passwords;
};

// Save callback for CMyLoginWin::Run. The context is the SSaved passed alongside it, and each call
// appends the three texts, so the size of each vector counts the saves.
void RecordSave(void *inContext, const SMyLoginInfo &inInfo)
{
	SSaved *s = (SSaved *)inContext;
	s->addresses.push_back(PStr(inInfo.address));
	s->logins.push_back(PStr(inInfo.login));
	s->passwords.push_back(PStr(inInfo.password));
}

}

TEST(CMyLoginWin, BuildsDisabledAndFollowsTheAddress)
{
	App();
	CMyLoginWin *w = new CMyLoginWin;
	SRect b;
	UWindow::GetBounds(w->mWindow, b);
	// The window is 340 by 226, sits on the modal layer and is titled Connect. With nothing filled
	// in, connect and save start disabled and focus starts in the address box.
	EXPECT_EQ(b.GetWidth(), 340);
	EXPECT_EQ(b.GetHeight(), 226);
	EXPECT_EQ(UWindow::GetLayer(w->mWindow), windowLayer_Modal);
	char title[32] = {};
	UWindow::GetTitle(w->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "Connect");
	EXPECT_FALSE(w->mViews.connectBtn->IsEnabled());
	EXPECT_FALSE(w->mViews.saveBtn->IsEnabled());
	EXPECT_EQ(w->mViews.container->mFocusView, w->mViews.addressScr);
	EXPECT_EQ(w->mViews.container->mDefaultView, w->mViews.connectBtn);
	EXPECT_EQ(w->mViews.addressText->mReturnKeyAction, 0u);
	EXPECT_EQ(w->mViews.nameText->mReturnKeyAction, 0u);

	// Prefilled with an address and a login: the password box is the first empty one.
	w->SetInfo(SP("host.example"), SP("guest"), nullptr);
	EXPECT_EQ(w->mViews.container->mFocusView, w->mViews.passwordScr);
	EXPECT_TRUE(w->mViews.connectBtn->IsEnabled());
	EXPECT_TRUE(w->mViews.saveBtn->IsEnabled());
	// Filling a box through SetInfo does not mark it as changed.
	EXPECT_FALSE(w->mViews.addressText->mHasChanged);
	// Empty texts leave what the boxes hold.
	w->SetInfo(SP(""), nullptr, nullptr);
	EXPECT_EQ(TextOf(w->mViews.addressText), "host.example");
	// SetText alone does not refresh the buttons. UpdateButtons re-reads the boxes, and an empty
	// address disables connect again.
	w->mViews.addressText->SetText(nullptr, 0);
	w->UpdateButtons();
	EXPECT_FALSE(w->mViews.connectBtn->IsEnabled());
	delete w;
}

TEST(CMyLoginWin, GetInfoCutsEachTextToWhatHoldsIt)
{
	App();
	CMyLoginWin *w = new CMyLoginWin;
	// Each text is kept up to its limit: 255 bytes for the address and 32 each for login and
	// password. The second case sits exactly at the limits, and the third goes past them.
	struct {
		std::string address, login, password;
		size_t addressKept, loginKept, passwordKept;
	} cases[] = {
		{"h", "l", "p", 1, 1, 1},
		{std::string(255, 'a'), std::string(32, 'b'), std::string(32, 'c'), 255, 32, 32},
		{std::string(300, 'a'), std::string(33, 'b'), std::string(40, 'c'), 255, 32, 32},
	};
	for (const auto &c : cases) {
		w->mViews.addressText->SetText(c.address.data(), (u32)c.address.size());
		w->mViews.nameText->SetText(c.login.data(), (u32)c.login.size());
		w->mViews.passwordText->SetText(c.password.data(), (u32)c.password.size());
		// The 64 canary bytes right after the info are all set to 0xEE, so any write past
		// SMyLoginInfo shows up in them.
		struct {
			SMyLoginInfo info;
			u8 canary[64];
		} guarded;
		std::memset(&guarded, 0xEE, sizeof(guarded));
		SMyLoginInfo &info = guarded.info;
		w->GetInfo(info);
		EXPECT_EQ(std::string((char *)guarded.canary, 64), std::string(64, '\xEE'));
		EXPECT_EQ(PStr(info.address), c.address.substr(0, c.addressKept));
		EXPECT_EQ(PStr(info.login), c.login.substr(0, c.loginKept));
		EXPECT_EQ(PStr(info.password), c.password.substr(0, c.passwordKept));
		// GetInfo also accepts null for each output.
		w->GetInfo(nullptr, nullptr, nullptr);
	}
	// The box shows one asterisk a byte, never the password.
	w->mViews.passwordText->SetText("secret", 6);
	std::string shown(6, 0);
	UEditText::GetText(w->mViews.passwordText->mEditText, &shown[0], 6);
	EXPECT_EQ(shown, "******");
	delete w;
}

TEST(CMyLoginWin, TypingEnablesConnectAndReturnConnects)
{
	App();
	SMyLoginInfo info;
	SSaved saved;
	CScript script(CancelModals);
	// The first Return comes while the address is empty, so Run keeps going. Typing "h" is what
	// enables connect, and the next step waits for that.
	script.Then([] { return IsFocused(FindWindow<CMyLoginWin>()); })
		.Do([] {
			// Return with no address connects to nothing: the window stays.
			CMyLoginWin *w = FindWindow<CMyLoginWin>();
			PostKey(w, kKey_Return, 13);
			PostType(w, "h");
		})
		.Then([] { return FindWindow<CMyLoginWin>()->mViews.connectBtn->IsEnabled(); })
		.Do([] {
			CMyLoginWin *w = FindWindow<CMyLoginWin>();
			EXPECT_TRUE(w->mViews.saveBtn->IsEnabled());
			PostType(w, "ost");
			// Tab moves focus from the address to the login box, so "me" becomes the login and the
			// password stays empty.
			PostKey(w, kKey_Tab, 9);
			PostType(w, "me");
			PostKey(w, kKey_Return, 13);
		});
	bool connected = CMyLoginWin::Run(nullptr, nullptr, nullptr, info, RecordSave, &saved);
	EXPECT_FALSE(script.mRescued);
	EXPECT_TRUE(connected);
	EXPECT_EQ(PStr(info.address), "host");
	EXPECT_EQ(PStr(info.login), "me");
	EXPECT_EQ(PStr(info.password), "");
	// A connect by Return makes no save call. Once Run returns, the window is gone and IsRunning
	// is false.
	EXPECT_TRUE(saved.addresses.empty());
	EXPECT_EQ(CountWindows<CMyLoginWin>(), 0u);
	EXPECT_FALSE(CMyLoginWin::IsRunning());
}

// A slow machine hands the loop the whole typed address and its Return at once: the Return still connects.
TEST(CMyLoginWin, ReturnQueuedBehindTheTypedAddressConnects)
{
	App();
	SMyLoginInfo info;
	CScript script(CancelModals);
	script.Then([] { return IsFocused(FindWindow<CMyLoginWin>()); })
		.Do([] {
			CMyLoginWin *w = FindWindow<CMyLoginWin>();
			PostType(w, "host");
			PostKey(w, kKey_Return, 13);
		});
	bool connected = CMyLoginWin::Run(nullptr, nullptr, nullptr, info, nullptr, nullptr);
	EXPECT_FALSE(script.mRescued);
	EXPECT_TRUE(connected);
	EXPECT_EQ(PStr(info.address), "host");
}

TEST(CMyLoginWin, SaveKeepsTheWindowAndEscapeCancels)
{
	App();
	SMyLoginInfo info;
	SSaved saved;
	CScript script(CancelModals);
	script.Then([] { return IsFocused(FindWindow<CMyLoginWin>()); })
		.Do([] {
			CMyLoginWin *w = FindWindow<CMyLoginWin>();
			// Run was given the address and login, so focus begins in the password box.
			EXPECT_EQ(w->mViews.container->mFocusView, w->mViews.passwordScr);
			PostType(w, "pw");
			PostClick(w, w->mViews.saveBtn->mBounds);
		})
		.Then([&saved] { return !saved.addresses.empty(); })
		.Do([] { PostKey(FindWindow<CMyLoginWin>(), kKey_Escape, 27); });
	// Escape is posted only after the save callback has run, which shows that a save leaves the
	// window open; the Escape then ends Run with false.
	bool connected = CMyLoginWin::Run(SP("corvane.example:5600"), SP("guest"), nullptr, info, RecordSave, &saved);
	EXPECT_FALSE(script.mRescued);
	EXPECT_FALSE(connected);
	ASSERT_EQ(saved.addresses.size(), 1u);
	EXPECT_EQ(saved.addresses[0], "corvane.example:5600");
	EXPECT_EQ(saved.logins[0], "guest");
	EXPECT_EQ(saved.passwords[0], "pw");
	// A cancelled window hands back nothing.
	EXPECT_EQ(info.address[0], 0);
	EXPECT_EQ(info.password[0], 0);
}

TEST(CMyLoginWin, ASecondRunUnderTheFirstOpensNothing)
{
	App();
	SMyLoginInfo info, inner;
	bool innerResult = true;
	u32 windowsDuring = 0;
	CScript script(CancelModals);
	script.Then([] { return FindWindow<CMyLoginWin>() != nullptr; })
		.Do([&] {
			// What F1 or Ctrl+K does while the window is up.
			innerResult = CMyLoginWin::Run(SP("other"), nullptr, nullptr, inner, nullptr, nullptr);
			// The inner Run returned without opening a window of its own, so the only CMyLoginWin
			// counted is the outer one.
			windowsDuring = CountWindows<CMyLoginWin>();
			// Cancelling from inside the loop closes the outer window, so the outer Run returns
			// false too.
			CancelModals();
		});
	EXPECT_FALSE(CMyLoginWin::Run(SP("first"), nullptr, nullptr, info, nullptr, nullptr));
	EXPECT_FALSE(script.mRescued);
	EXPECT_FALSE(innerResult);
	EXPECT_EQ(windowsDuring, 1u);
	EXPECT_FALSE(CMyLoginWin::IsRunning());
}

TEST(CMyLoginWin, AWindowDeletedUnderItsLoopEndsTheRun)
{
	App();
	SMyLoginInfo info;
	CScript script(CancelModals);
	// Deleting the window from inside its own loop ends Run with false, and the password passed in
	// as "p" is not handed back.
	script.Then([] { return FindWindow<CMyLoginWin>() != nullptr; }).Do([] { delete FindWindow<CMyLoginWin>(); });
	EXPECT_FALSE(CMyLoginWin::Run(SP("h"), SP("l"), SP("p"), info, nullptr, nullptr));
	EXPECT_FALSE(script.mRescued);
	EXPECT_FALSE(CMyLoginWin::IsRunning());
	EXPECT_EQ(info.password[0], 0);
}

namespace {

// Ctrl+Q under the loops: the program quits, each loop ends without an answer and nothing is left open.
void QuitUnderTheLoops()
{
	App();
	SMyLoginInfo info;
	bool connected = true;
	u32 agreement = 9;
	{
		// The fallback exits with code 3, which fails the check on the child's exit code.
		CScript script([] { ::ExitProcess(3); });
		script.Then([] { return FindWindow<CMyLoginWin>() != nullptr; }).Do([] { UApplication::Quit(); });
		connected = CMyLoginWin::Run(SP("h"), nullptr, nullptr, info, nullptr, nullptr);
	}
	CMyAgreementWin *a = new CMyAgreementWin;
	a->SetTextHdl(UMemory::NewHandle("terms", 5));
	agreement = a->Process(nullptr, nullptr);
	// After the quit, a new agreement's Process must return 0 and another Run must return false.
	// The exit code below is 0 only when each of these holds and no login window remains.
	bool again = CMyLoginWin::Run(SP("h"), nullptr, nullptr, info, nullptr, nullptr);
	delete a;
	::ExitProcess(!connected && agreement == 0 && !again && CountWindows<CMyLoginWin>() == 0 ? 0 : 1);
}

// Registers the mode under the name that RunChild is given below. The test passes when the child's
// exit code is 0.
bool gQuitChild = RegisterChildMode("windows-quit", QuitUnderTheLoops);

}

TEST(CMyLoginWin, QuittingEndsTheModalLoops)
{
	EXPECT_EQ(RunChild("windows-quit"), 0u);
}

namespace {

struct SSession {
	bool connected = true;
};

// Connection probe passed to CMyAgreementWin::Process together with an SSession.
bool IsConnected(void *inContext) { return ((SSession *)inContext)->connected; }

// Returns a handle holding inLines clauses, each ended by a carriage return, so the text grows
// taller with inLines.
THdl LongText(u32 inLines)
{
	std::string s;
	for (u32 i = 0; i < inLines; i++) s += "Clause " + std::to_string(i) + ": the user agrees to be kind.\r";
	return UMemory::NewHandle(s.data(), (u32)s.size());
}

}

TEST(CMyAgreementWin, TheTextPutsAgreeAtItsEndAndDisagreeBelow)
{
	App();
	for (u32 lines : {2u, 200u}) {
		CMyAgreementWin *w = new CMyAgreementWin;
		w->SetTextHdl(LongText(lines));
		SRect b;
		UWindow::GetBounds(w->mWindow, b);
		// The window's height follows the text: 62 above it, the text's full height plus 10, and
		// 104 below, capped at 400. For example, a text 100 high gives 62 + 110 + 104 = 276.
		s32 h = b.GetHeight(), c = b.GetWidth() / 2;
		s32 fullH = (s32)w->mTextView->GetFullHeight() + 10;
		EXPECT_EQ(h, std::min(62 + fullH + 104, 400)) << lines;
		// Disagree is 72 wide and 24 high, centred on the window and 12 above its bottom. The
		// scroller runs from 62 down to 50 above the bottom.
		EXPECT_EQ(w->mDisagreeBtn->mBounds, SRect(c - 36, h - 36, c + 36, h - 12));
		EXPECT_EQ(w->mTextScrollerView->mBounds, SRect(11, 62, b.GetWidth() - 10, h - 50));
		// Agree lies inside the scrolled area, below the whole text.
		EXPECT_EQ(w->mAgreeBtn->mHandler, w->mTextView->mHandler);
		EXPECT_EQ(w->mAgreeBtn->mBounds, SRect(c - 48, fullH + 14, c + 24, fullH + 38));
		EXPECT_EQ(HandleText(UEditText::GetTextHandle(w->mTextView->mText)).substr(0, 9), "Clause 0:");
		// With no image, this window's SetImageHdl returns false, whereas the toolbar's returns
		// true.
		EXPECT_FALSE(w->SetImageHdl(nullptr, 0x4A504547, nullptr, nullptr, 0));
		delete w;
	}
}

TEST(CMyAgreementWin, AnswersAClickAndEndsWithTheConnection)
{
	App();
	SSession session;
	CMyAgreementWin *w = new CMyAgreementWin;
	w->SetTextHdl(LongText(3));
	// Starts at 7 so that the check below shows the nested Process really returned 0.
	u32 nested = 7;
	{
		// This fallback ends the session, which ends Process without an answer.
		CScript script([&session] { session.connected = false; });
		script.Then([w] { return IsFocused(w); })
			.Do([&] {
				// A second agreement while one is up gets no loop of its own.
				CMyAgreementWin *second = new CMyAgreementWin;
				nested = second->Process(IsConnected, &session);
				delete second;
				PostClick(w, w->mDisagreeBtn->mBounds);
			});
		EXPECT_EQ(w->Process(IsConnected, &session), (u32)kAgreementHit_Disagree);
		EXPECT_FALSE(script.mRescued);
	}
	EXPECT_EQ(nested, 0u);
	EXPECT_EQ(CMyAgreementWin::GetRunning(), nullptr);
	{
		// The session ends while the agreement is up: no answer.
		CScript script([w] { CancelModals(); });
		script.Then([w] { return IsFocused(w); }).Do([&session] { session.connected = false; });
		EXPECT_EQ(w->Process(IsConnected, &session), 0u);
		EXPECT_FALSE(script.mRescued);
	}
	session.connected = true;
	{
		CScript script([&session] { session.connected = false; });
		script.Then([w] { return IsFocused(w); }).Do([w] { delete w; });
		bool alive = true;
		// Deleting the window inside its own loop makes Process return 0 and clear the bool at the
		// address it was given.
		EXPECT_EQ(w->Process(IsConnected, &session, &alive), 0u);
		EXPECT_FALSE(alive);
		EXPECT_FALSE(script.mRescued);
	}
	EXPECT_EQ(CMyAgreementWin::GetRunning(), nullptr);
}

TEST(CMyTaskListView, RowsFollowTheirTasks)
{
	App();
	CMyTasksWin *w = new CMyTasksWin;
	CMyTaskListView *list = w->mViews.list;
	// Bare pointer values serve only as row keys, and the test never calls through them.
	CMyTask *a = (CMyTask *)0x1000, *b = (CMyTask *)0x2000, *untitled = (CMyTask *)0x3000;
	list->AddTask(a, SP("Connecting to Server..."));
	// A task with no text gets no row, while an empty text still adds one, so the count is 2.
	// Calls about the rowless task are ignored, and TaskToInfo gives null with an index of 0.
	list->AddTask(untitled, nullptr);
	list->AddTask(b, SP(""));
	EXPECT_EQ(list->GetItemCount(), 2u);
	u32 index = 9;
	EXPECT_EQ(list->TaskToInfo(untitled, &index), nullptr);
	EXPECT_EQ(index, 0u);
	list->SetTaskProgress(untitled, 1, 2, SP("ignored"));
	list->ShowFinishedBar(untitled);
	list->RemoveTask(untitled);
	EXPECT_EQ(list->GetItemCount(), 2u);

	// A null text keeps the row's text, and an empty one clears it. ShowFinishedBar keeps a bar
	// already at its max and otherwise sets it to 100 of 100, as the last step shows going from 1
	// of 3.
	struct {
		CMyTask *task;
		u32 val, max;
		const char *text;	// null: keep
		u32 wantVal, wantMax;
		std::string wantText;
		bool finish;
	} steps[] = {
		{a, 1, 3, nullptr, 1, 3, "Connecting to Server...", false},
		{a, 2, 3, "Logging in...", 2, 3, "Logging in...", false},
		{a, 2, 3, "", 2, 3, "", false},
		{b, 0, 0, nullptr, 100, 100, "", true},	// a finished task whose max was 0 shows a full bar
		{a, 3, 3, nullptr, 3, 3, "", true},	// already full: kept
		{a, 1, 3, nullptr, 100, 100, "", true},
	};
	for (const auto &s : steps) {
		list->SetTaskProgress(s.task, s.val, s.max, s.text ? (const u8 *)SP(s.text) : nullptr);
		if (s.finish) list->ShowFinishedBar(s.task);
		SMyTaskNameInfo *info = list->TaskToInfo(s.task, &index);
		ASSERT_NE(info, nullptr);
		EXPECT_EQ(info->progVal, s.wantVal);
		EXPECT_EQ(info->progMax, s.wantMax);
		EXPECT_EQ(std::string((const char *)info->textData, info->textData ? info->textSize : 0), s.wantText);
		// After the untitled task's removal the rows keep their order: a is row 1 and b is row 2.
		EXPECT_EQ(index, s.task == a ? 1u : 2u);
	}
	delete w;
}

TEST(CMyTaskListView, ARowIsItsTextOverItsBar)
{
	App();
	CMyTasksWin *w = new CMyTasksWin;
	CMyTaskListView *list = w->mViews.list;
	CMyTask *t = (CMyTask *)0x40;
	list->AddTask(t, SP("Getting file list..."));
	const s32 width = 250;
	SRect cell(0, 0, width, 39);
	// The bar's inside: {inner.left + 4, inner.top + 18, inner.right - 4, inner.top + 31}, less its 2-pixel frame.
	const s32 barTop = 1 + 18, barLeft = 1 + 4, barRight = width - 1 - 4, barMid = barTop + 6;
	auto draw = [&](TImage inImage) {
		Clear(inImage, kWhite);
		list->ItemDraw(1, inImage, cell, cell, 0);
	};
	struct {
		u32 val, max;
		bool finish;
		bool leftFilled, rightFilled;
	} cases[] = {{0, 0, false, false, false}, {1, 2, false, true, false}, {0, 0, true, true, true},
		{5, 5, true, true, true}};
	// The colour near the right end of an empty bar is the baseline, and a probe counts as filled
	// when it differs from it.
	StImage empty(width, 39);
	list->SetTaskProgress(t, 0, 0, nullptr);
	draw(empty);
	u32 unfilled = PixelAt(empty, barRight - 3, barMid);
	// With width 250, barLeft is 5, barRight 245 and barMid 25, so the probes sit at x 8 and 242
	// on row 25. Half a bar (1 of 2) fills only the left probe, while a finished bar fills both,
	// even from 0 of 0.
	for (const auto &c : cases) {
		StImage image(width, 39);
		list->SetTaskProgress(t, c.val, c.max, nullptr);
		if (c.finish) list->ShowFinishedBar(t);
		draw(image);
		EXPECT_EQ(PixelAt(image, barLeft + 3, barMid) != unfilled, c.leftFilled) << c.val << "/" << c.max;
		EXPECT_EQ(PixelAt(image, barRight - 3, barMid) != unfilled, c.rightFilled) << c.val << "/" << c.max;
		// The black line on the cell's last pixel row separates the rows.
		EXPECT_EQ(PixelAt(image, width / 2, 38), kBlack);
		EXPECT_EQ(PixelAt(image, width / 2, 37) == kBlack, false);
	}
	delete w;
}

// Placed in a corner, the window ends 10 pixels inside it: built narrower than its own limit, it was placed at
// that width and then widened to the limit, past the screen's right edge.
TEST(CMyTasksWin, PlacedInACornerStaysInside)
{
	App();
	CMyTasksWin *w = new CMyTasksWin;
	const SRect screen(0, 0, 1000, 800);
	SRect placed, b;
	UWindow::GetAutoBounds(w->mWindow, 9, screen, placed);
	w->SetBounds(placed);
	UWindow::GetBounds(w->mWindow, b);
	EXPECT_EQ(b.right, screen.right - 10);
	EXPECT_EQ(b.bottom, screen.bottom - 10);
	EXPECT_GE(b.GetWidth(), 270);
	delete w;
}

TEST(CMyTasksWin, ButtonsFollowTheSelectedTask)
{
	App();
	CMyTasksWin *w = new CMyTasksWin;
	CMyTaskListView *list = w->mViews.list;
	CMyTask *login = (CMyTask *)0x10, *queued = (CMyTask *)0x20, *listing = (CMyTask *)0x30;
	// The static hook decides the buttons for each task. It is reset to null at the end because it
	// outlives this window.
	CMyTasksWin::sTaskButtonsProc = [](CMyTask *inTask) -> u32 {
		if (inTask == (CMyTask *)0x10) return kTaskButton_Kill;
		if (inTask == (CMyTask *)0x20) return kTaskButton_Kill | kTaskButton_Begin;
		return 0;
	};
	for (CMyTask *t : {login, queued, listing}) list->AddTask(t, SP("task"));
	struct {
		u32 row;
		bool kill, begin;
	} cases[] = {{1, true, false}, {2, true, true}, {3, false, false}};
	for (const auto &c : cases) {
		list->DeselectAll();
		// Selecting a row enables the stop and start icons from the hook's mask for that row's
		// task: kill alone for the first, kill and begin for the second, nothing for the third.
		list->SetItemSelect(c.row, true);
		EXPECT_EQ(list->GetSelectedTask(), list->mTaskList.GetItem(c.row)->task);
		EXPECT_EQ(w->mViews.stopTaskIcon->IsEnabled(), c.kill) << c.row;
		EXPECT_EQ(w->mViews.startTaskIcon->IsEnabled(), c.begin) << c.row;
	}
	// Removing the selected row disables both at once.
	list->DeselectAll();
	list->SetItemSelect(2, true);
	list->RemoveTask(queued);
	EXPECT_EQ(list->GetSelectedTask(), nullptr);
	EXPECT_FALSE(w->mViews.stopTaskIcon->IsEnabled());
	EXPECT_FALSE(w->mViews.startTaskIcon->IsEnabled());
	CMyTasksWin::sTaskButtonsProc = nullptr;
	delete w;
}

namespace {

SMyUserAccess Access(std::initializer_list<u32> inBits)
{
	SMyUserAccess a;
	// Starts with every bit cleared, then sets each listed privilege.
	CMyAccess::ClearAll(a);
	for (u32 bit : inBits) CMyAccess::SetAccess(a, bit, true);
	return a;
}

}

TEST(CMyNewToolbarWin, PrivilegesShowTheButtons)
{
	App();
	CMyNewToolbarWin *w = new CMyNewToolbarWin;
	// Before any access is set, news and files are disabled and broadcast is hidden. The buttons
	// are 24-pixel squares on row 4, and disconnect carries kCmd_Disconnect as its id.
	EXPECT_FALSE(w->mViews.newsBtn->IsEnabled());
	EXPECT_FALSE(w->mViews.filesBtn->IsEnabled());
	EXPECT_FALSE(w->mViews.broadcastBtn->IsVisible());
	EXPECT_EQ(w->mViews.optionsBtn->mBounds, SRect(6, 4, 30, 28));
	EXPECT_EQ(w->mViews.openUserBtn->mBounds, SRect(258, 4, 282, 28));
	EXPECT_EQ(w->mViews.quitBtn->mBounds, SRect(371, 4, 395, 28));
	EXPECT_EQ(w->mViews.disconnectBtn->mBounds, SRect(287, 4, 311, 28));
	EXPECT_EQ(w->mViews.disconnectBtn->mID, (u32)kCmd_Disconnect);
	struct {
		SMyUserAccess access;
		u32 bannerTasks;
		bool chat, broadcast, newUser, openUser, nextAd;
	} cases[] = {
		{Access({}), 0, false, false, false, false, true},
		{Access({kPriv_ReadChat}), 1, true, false, false, false, false},
		{Access({kPriv_SendChat, kPriv_Broadcast}), 0, true, true, false, false, true},
		{Access({kPriv_CreateUsers, kPriv_ReadUsers}), 2, false, false, true, true, false},
	};
	// Either chat privilege enables chat. Broadcast, new user and open user each show with their
	// own privilege. In these cases the next-ad button is enabled only when bannerTasks is 0.
	for (const auto &c : cases) {
		w->SetAccess(c.access, c.bannerTasks);
		EXPECT_EQ(w->mViews.chatBtn->IsEnabled(), c.chat);
		EXPECT_EQ(w->mViews.broadcastBtn->IsVisible(), c.broadcast);
		EXPECT_EQ(w->mViews.newUserBtn->IsVisible(), c.newUser);
		EXPECT_EQ(w->mViews.openUserBtn->IsVisible(), c.openUser);
		EXPECT_EQ(w->mViews.bannerNextBtn->IsEnabled(), c.nextAd);
	}
	// Without an image the image area is empty: the button row and the status line alone.
	EXPECT_TRUE(w->SetImageHdl(nullptr, 0x4A504547, nullptr, nullptr, 0));
	SRect b;
	UWindow::GetBounds(w->mWindow, b);
	// The height of 48 is the button row down to 33 plus the 15-pixel status line.
	EXPECT_EQ(b.GetHeight(), 48);
	EXPECT_EQ(w->mViews.connectInfo->mBounds, SRect(0, 33, 400, 48));
	delete w;
}

TEST(CMyNewToolbarWin, TheStatusLineCountsUsersAndTasks)
{
	App();
	CMyNewToolbarWin *w = new CMyNewToolbarWin;
	CMyConnectedInfoView *line = w->mViews.connectInfo;
	EXPECT_EQ(HandleText(line->mText), "Not Connected");
	EXPECT_EQ(line->mID, (u32)kCmd_StatusLine);
	// The server text carries format directives, and they must appear exactly as written.
	SP server("50%s %n host"), desc("Downloading file...");
	// While disconnected, the line leaves out the user count. One user reads "User", and any other
	// count reads "Users".
	struct {
		SMyInfoBarState state;
		std::string text;
	} cases[] = {
		{{false, server, 4, 0, 0, nullptr}, "Not Connected    Tasks: 0 Active, 0 Queued    "},
		{{true, server, 1, 2, 1, desc}, "Connected to: 50%s %n host    1 User Online    Tasks: 2 Active, 1 Queued    "},
		{{true, server, 12, 0, 3, desc}, "Connected to: 50%s %n host    12 Users Online    Tasks: 0 Active, 3 Queued    "},
	};
	for (const auto &c : cases) {
		w->UpdateInfoBar(c.state);
		EXPECT_EQ(HandleText(line->mText), c.text);
		// The alt text is the first task's description, or empty when there is none.
		EXPECT_EQ(HandleText(line->mAltText), c.state.firstTaskDesc ? PStr(c.state.firstTaskDesc) : "");
	}
	// A long name is cut where the 255-byte text ends, never written past it.
	SP longName(std::string(250, 'x'));
	w->UpdateInfoBar({true, longName, 2, 1, 1, desc});
	std::string text = HandleText(line->mText);
	// The prefix "Connected to: " takes 14 bytes, leaving room for 241 of the 250 x's; the rest is
	// dropped.
	EXPECT_EQ(text, "Connected to: " + std::string(255 - 14, 'x'));
	// A click shows the task, a second one the status again.
	line->ShowAltText();
	EXPECT_TRUE(line->IsShowingAltText());
	// ShowAltText toggles between the task and the status. With an empty alt text, the line stays
	// on the status.
	line->ShowAltText();
	EXPECT_FALSE(line->IsShowingAltText());
	line->SetAltText(nullptr, 0);
	line->ShowAltText();
	EXPECT_FALSE(line->IsShowingAltText());
	delete w;
}

TEST(MakeAboutWin, AClickEndsItsModalLoop)
{
	App();
	CWindow *w = MakeAboutWin(SP("1.0 test"));
	SRect b;
	UWindow::GetBounds(w->mWindow, b);
	// The box is 216 by 333 on the modal layer. It is built hidden, and the test shows it before
	// running its loop.
	EXPECT_EQ(b.GetWidth(), 216);
	EXPECT_EQ(b.GetHeight(), 333);
	EXPECT_EQ(UWindow::GetLayer(w->mWindow), windowLayer_Modal);
	EXPECT_FALSE(UWindow::IsVisible(w->mWindow));
	CContainerView *root = dynamic_cast<CContainerView *>(w->mView);
	ASSERT_NE(root, nullptr);
	// The version passed in becomes the text of the second view in the root container, which is a
	// label.
	CLabelView *caption = dynamic_cast<CLabelView *>(root->mViewList.GetItem(2));
	ASSERT_NE(caption, nullptr);
	EXPECT_EQ(HandleText(caption->mText), "1.0 test");
	UWindow::SetVisible(w->mWindow, 1);
	CScript script(CancelModals);
	// A click at (100,200)-(110,210) ends ProcessModal with true and leaves a hit of type 1.
	script.Then([w] { return IsFocused(w); }).Do([w] { PostClick(w, SRect(100, 200, 110, 210)); });
	EXPECT_TRUE(w->ProcessModal());
	EXPECT_FALSE(script.mRescued);
	SHitMsgData hit;
	ASSERT_TRUE(w->GetHit(hit, 0));
	EXPECT_EQ(hit.type, 1u);
	delete w;
}

namespace {

// Packs the variable arguments into a va_list and hands its address to MakeMsgBoxWin.
CWindow *BoxWith(s32 inID, s32 *outSound, ...)
{
	va_list args;
	va_start(args, outSound);
	CWindow *w = MakeMsgBoxWin(inID, outSound, &args);
	va_end(args);
	return w;
}

// Returns the text of the first label in the root container. It returns empty when there is no
// label or the root is not a container.
std::string LabelOf(CWindow *inWindow)
{
	CContainerView *root = dynamic_cast<CContainerView *>(inWindow->mView);
	for (u32 i = 1; root && i <= root->mViewList.GetItemCount(); i++)
		if (auto *l = dynamic_cast<CLabelView *>(root->mViewList.GetItem(i))) return HandleText(l->mText);
	return "";
}

}

TEST(ShellMessageBoxes, EachIsThereAndTakesOutsideTextAsItIs)
{
	App();
	// The message box texts come from the program's own resources.
	ASSERT_TRUE(UseProgramRez());
	// A server's or file's text with format directives must come out byte for byte.
	SP hostile("%s%n%lu 100% \"x\"");
	struct {
		s32 id;
		bool placeholder;
	} cases[] = {{kMsgBox_TransferLost, false}, {kMsgBox_EmptyUserName, false}, {kMsgBox_ConnectionLost, false}, {kMsgBox_UnknownDocument, true},
		{kMsgBox_SoundUnavailable, false}, {kMsgBox_RefusedDocument, true}, {kMsgBox_NetworkError, true},
		{kMsgBox_ServerDisconnect, true}, {kMsgBox_HandshakeFailed, false}};
	for (const auto &c : cases) {
		// Each box's item must exist in the resource chain before the box is built.
		THdl item = URez::LoadItem(URez::SearchChain(kMsgBoxRezType, c.id), kMsgBoxRezType, c.id, true);
		ASSERT_NE(item, nullptr) << c.id;
		s32 sound = -1;
		CWindow *w = BoxWith(c.id, &sound, (const u8 *)hostile);
		std::string text = LabelOf(w);
		EXPECT_FALSE(text.empty()) << c.id;
		// Boxes marked with a placeholder must show the outside text byte for byte, and the others
		// must not contain it. No box may keep an unreplaced %#s.
		EXPECT_EQ(text.find(PStr(hostile)) != std::string::npos, c.placeholder) << c.id << ": " << text;
		EXPECT_EQ(text.find("%#s"), std::string::npos) << c.id;
		delete w;
	}
}

