#include <gtest/gtest.h>
#include "TestLoop.h"
#include "UApplication.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMessageSys.h"
#include "UProgramCleanup.h"
#include "Win.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SRecorder {
	std::vector<u32> ids;
	std::vector<std::string> data;
	bool sleepingSeen = false;
};

void RecordProc(void *inContext, void *, u32 inMsg, const void *inData, u32 inDataSize)
{
	SRecorder *r = static_cast<SRecorder *>(inContext);
	r->ids.push_back(inMsg);
	r->data.push_back(std::string((const char *)inData, inDataSize));
}

struct UApplicationTest : ::testing::Test {
	SRecorder rec;
	void SetUp() override
	{
		UApplication::Init();
		UApplication::SetMessageHandler(RecordProc, &rec);
		UApplication::Process();
		rec = SRecorder();
	}
	void TearDown() override
	{
		UApplication::SetMessageHandler(nullptr, nullptr);
		_ForgetCommandLine();
		UApplication::Process();
	}
};

void ThrowProc(void *, void *, u32, const void *, u32)
{
	__Fail(3, 102);
}

TEST_F(UApplicationTest, SendDeliversAtOnceWithoutCopy)
{
	static const char text[] = "now";
	struct SSeen {
		const void *data = nullptr;
	} seen;
	UApplication::SendMessage(4, text, 3, 11, [](void *c, void *, u32, const void *d, u32) {
		static_cast<SSeen *>(c)->data = d;
	}, &seen, nullptr);
	EXPECT_EQ(text, seen.data);
	UApplication::SendMessage(22, "x", 1, 0, nullptr, nullptr, nullptr);	// null procedure: the default one
	ASSERT_EQ(1u, rec.ids.size());
	EXPECT_EQ(22u, rec.ids[0]);
}

TEST_F(UApplicationTest, SendTurnsAThrowIntoQueuedError)
{
	UApplication::SendMessage(4, nullptr, 0, 11, ThrowProc, nullptr, nullptr);
	EXPECT_TRUE(rec.ids.empty());
	EXPECT_EQ(1u, UMessageSys::GetCount(UApplication::GetQueue()));
	UApplication::Process();
	ASSERT_EQ(1u, rec.ids.size());
	EXPECT_EQ(1u, rec.ids[0]);
	SError err(0, 0);
	std::memcpy(&err, rec.data[0].data(), sizeof(err));
	EXPECT_EQ(3, err.type);
	EXPECT_EQ(102, err.id);

	UApplication::SendMessage(1, nullptr, 0, 10, ThrowProc, nullptr, nullptr);	// a failing error report: dropped
	EXPECT_EQ(0u, UMessageSys::GetCount(UApplication::GetQueue()));
}

// A window whose procedure another thread calls with SendMessage: Windows runs it inside GetMessage.
struct SCrossThreadWindow {
	HWND window = nullptr;
	static SCrossThreadWindow *gCurrent;
	void (*onMessage)() = nullptr;

	static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
	{
		if (m == WM_USER && gCurrent && gCurrent->onMessage) gCurrent->onMessage();
		return ::DefWindowProcA(w, m, wp, lp);
	}
	SCrossThreadWindow()
	{
		WNDCLASSA wc = {};
		wc.lpfnWndProc = Proc;
		wc.hInstance = ::GetModuleHandleA(nullptr);
		wc.lpszClassName = "CorvaneCrossThreadTest";
		::RegisterClassA(&wc);
		window = ::CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
		gCurrent = this;
	}
	~SCrossThreadWindow()
	{
		::DestroyWindow(window);
		gCurrent = nullptr;
	}
};
SCrossThreadWindow *SCrossThreadWindow::gCurrent = nullptr;

SRecorder *gWakeRecorder;

void AwaitTheSleep()
{
	for (DWORD start = ::GetTickCount(); !UApplication::IsSleeping() && ::GetTickCount() - start < kTestPatience;)
		::Sleep(10);
}

// Sends WM_USER to the window from another thread once the loop sleeps: sent while the loop drains, it would be
// handled there, and rightly wake nothing. A watchdog unblocks a loop that was never woken.
class CSendIntoTheSleep {
public:
	explicit CSendIntoTheSleep(HWND inTarget)
		: mThread([this, inTarget, main = ::GetCurrentThreadId()] { Run(inTarget, main); }) {}
	~CSendIntoTheSleep() { Join(); }
	void Join()
	{
		mWoken = true;
		if (mThread.joinable()) mThread.join();
	}
	bool WatchdogFired() const { return mWatchdogFired; }
private:
	void Run(HWND inTarget, DWORD inMainThread)
	{
		AwaitTheSleep();
		::SendMessageA(inTarget, WM_USER, 0, 0);
		for (DWORD start = ::GetTickCount(); !mWoken && ::GetTickCount() - start < kTestPatience;) ::Sleep(10);
		if (mWoken) return;
		mWatchdogFired = true;
		::PostThreadMessageA(inMainThread, WM_NULL, 0, 0);
	}
	std::atomic<bool> mWoken{false}, mWatchdogFired{false};
	std::thread mThread;
};

TEST_F(UApplicationTest, PostFromInsideGetMessageWakesTheLoop)
{
	SCrossThreadWindow w;
	gWakeRecorder = &rec;
	w.onMessage = [] {
		gWakeRecorder->sleepingSeen = UApplication::IsSleeping();
		UApplication::PostMessage(1100, "w", 1, 0, nullptr, nullptr, nullptr);
	};
	CSendIntoTheSleep other(w.window);
	UApplication::ProcessAndSleep();
	other.Join();
	UApplication::Process();
	EXPECT_TRUE(rec.sleepingSeen);
	EXPECT_FALSE(other.WatchdogFired()) << "the post did not wake the loop";
	ASSERT_EQ(1u, rec.ids.size());
	EXPECT_EQ(1100u, rec.ids[0]);
	EXPECT_FALSE(UApplication::IsSleeping());
}

TEST_F(UApplicationTest, ReplaceDoesNotWakeButPostDoes)
{
	SCrossThreadWindow w;
	static DWORD replaceStatus, postStatus;
	w.onMessage = [] {
		UApplication::ReplaceMessage(1101, nullptr, 0, 0, nullptr, nullptr, nullptr);
		replaceStatus = HIWORD(::GetQueueStatus(QS_POSTMESSAGE));
		UApplication::PostMessage(1102, nullptr, 0, 0, nullptr, nullptr, nullptr);
		postStatus = HIWORD(::GetQueueStatus(QS_POSTMESSAGE));
	};
	CSendIntoTheSleep other(w.window);
	UApplication::ProcessAndSleep();
	other.Join();
	UApplication::Process();
	EXPECT_FALSE(other.WatchdogFired()) << "the post did not wake the loop";
	EXPECT_EQ(0u, replaceStatus & QS_POSTMESSAGE);
	EXPECT_NE(0u, postStatus & QS_POSTMESSAGE);
	EXPECT_EQ((std::vector<u32>{1101, 1102}), rec.ids);
}

// The message that ends the wait is dispatched after it: what its handler posts runs at the loop's next pass, so no
// wake-up is posted for it (a socket event posting its transport message would pay one every time).
TEST_F(UApplicationTest, PostFromTheDispatchAfterTheWaitSendsNoWakeUp)
{
	SCrossThreadWindow w;
	gWakeRecorder = &rec;
	static DWORD postStatus;
	static bool handled;
	handled = false;
	w.onMessage = [] {
		handled = true;
		gWakeRecorder->sleepingSeen = UApplication::IsSleeping();
		UApplication::PostMessage(1106, nullptr, 0, 0, nullptr, nullptr, nullptr);
		postStatus = HIWORD(::GetQueueStatus(QS_POSTMESSAGE));
	};
	HWND target = w.window;
	std::thread other([target] {
		AwaitTheSleep();
		::PostMessageA(target, WM_USER, 0, 0);	// queued: GetMessage returns it, the loop dispatches it
	});
	UApplication::ProcessAndSleep();
	other.join();
	EXPECT_TRUE(handled);
	EXPECT_FALSE(rec.sleepingSeen);
	EXPECT_EQ(0u, postStatus & QS_POSTMESSAGE);
	EXPECT_TRUE(rec.ids.empty());
	UApplication::Process();
	EXPECT_EQ((std::vector<u32>{1106}), rec.ids);
}

TEST_F(UApplicationTest, PostWhileAwakeSendsNoWakeUp)
{
	UApplication::PostMessage(1103, nullptr, 0, 0, nullptr, nullptr, nullptr);
	EXPECT_EQ(0u, HIWORD(::GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE);
	UApplication::Process();
	EXPECT_EQ((std::vector<u32>{1103}), rec.ids);
}

// A visible window that records its paints and, as a socket's hidden window would, a reply's arrival (WM_USER),
// which ends the reply's wait.
struct SPaintedWindow {
	HWND window = nullptr;
	static std::vector<std::string> gEvents;

	static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
	{
		if (m == WM_PAINT) {
			PAINTSTRUCT ps;
			::BeginPaint(w, &ps);
			::EndPaint(w, &ps);
			gEvents.push_back("paint");
			return 0;
		}
		if (m == WM_USER) {
			gEvents.push_back("reply");
			UApplication::NoteReplyEnded();
			return 0;
		}
		return ::DefWindowProcA(w, m, wp, lp);
	}
	SPaintedWindow()
	{
		WNDCLASSA wc = {};
		wc.lpfnWndProc = Proc;
		wc.hInstance = ::GetModuleHandleA(nullptr);
		wc.lpszClassName = "CorvanePaintHoldTest";
		::RegisterClassA(&wc);
		window = ::CreateWindowExA(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP, 40, 40, 60, 40,
			nullptr, nullptr, wc.hInstance, nullptr);
		::ShowWindow(window, SW_SHOWNOACTIVATE);
		RunLoopUntil([] { return !(HIWORD(::GetQueueStatus(QS_PAINT)) & QS_PAINT); });
		gEvents.clear();
	}
	~SPaintedWindow() { ::DestroyWindow(window); }
	bool Painted() const { return std::find(gEvents.begin(), gEvents.end(), "paint") != gEvents.end(); }
};
std::vector<std::string> SPaintedWindow::gEvents;

// The hold set for a test; the replies it left awaited are ended.
struct StReplyPaintHold {
	u32 old = _gUAReplyPaintHold;
	explicit StReplyPaintHold(u32 inMillisecs) { _gUAReplyPaintHold = inMillisecs; }
	~StReplyPaintHold()
	{
		while (_UARepliesAwaited()) UApplication::NoteReplyEnded();
		_gUAReplyPaintHold = old;
	}
};

// A reply that arrives while painting waits for it is handled first; its end lets the paint go at once, without
// waiting out the hold (here far longer than the test's patience).
TEST_F(UApplicationTest, AReplyThatComesWhilePaintingWaitsIsHandledFirst)
{
	StReplyPaintHold hold(kTestPatience * 10);
	SPaintedWindow w;
	UApplication::NoteReplyAwaited();
	::InvalidateRect(w.window, nullptr, FALSE);
	HWND target = w.window;
	std::atomic<bool> stop{false};
	std::thread server([target, &stop] {
		// The reply comes while the loop waits with the paint pending.
		for (DWORD start = ::GetTickCount(); !UApplication::IsSleeping() && !stop && ::GetTickCount() - start < kTestPatience;)
			::Sleep(5);
		if (!stop) ::PostMessageA(target, WM_USER, 0, 0);
	});
	bool painted = RunLoopUntil([&] { return w.Painted(); });
	stop = true;
	server.join();
	EXPECT_TRUE(painted);
	EXPECT_EQ((std::vector<std::string>{"reply", "paint"}), SPaintedWindow::gEvents);
	EXPECT_EQ(0u, _UARepliesAwaited());
}

// Painting waits for a reply only so long: one that never comes, or a request sent at every pass of the loop,
// cannot keep a window from being drawn.
TEST_F(UApplicationTest, PaintingWaitsForAwaitedRepliesNoLongerThanTheHold)
{
	StReplyPaintHold hold(200);
	SPaintedWindow w;
	for (bool requestEveryPass : {false, true}) {
		SPaintedWindow::gEvents.clear();
		UApplication::NoteReplyAwaited();
		::InvalidateRect(w.window, nullptr, FALSE);
		EXPECT_TRUE(RunLoopUntil([&] {
			if (requestEveryPass) UApplication::NoteReplyAwaited();
			return w.Painted();
		})) << (requestEveryPass ? "a request every pass" : "a reply that never comes");
	}
}

TEST_F(UApplicationTest, ProcessOnlyRunsTheListedIds)
{
	const u32 drag[] = {4, 15, 16, 17, 19, 0};
	UApplication::PostMessage(2, nullptr, 0, 12, nullptr, nullptr, nullptr);
	UApplication::PostMessage(15, nullptr, 0, 10, nullptr, nullptr, nullptr);
	UApplication::ProcessOnly(drag);
	EXPECT_EQ((std::vector<u32>{15}), rec.ids);
	UApplication::Process();
	EXPECT_EQ((std::vector<u32>{15, 2}), rec.ids);
}

TEST_F(UApplicationTest, FlushRemovesAnObjectsMessages)
{
	int obj;
	UApplication::PostMessage(1104, nullptr, 0, 0, RecordProc, &rec, &obj);
	UApplication::PostMessage(1105, nullptr, 0, 0, RecordProc, &rec, nullptr);
	UApplication::FlushMessages(RecordProc, &rec, &obj);
	UApplication::Process();
	EXPECT_EQ((std::vector<u32>{1105}), rec.ids);
}

std::string PathOf(TFileSysRef inRef)
{
	char path[512];
	u32 n = _GetWinPath(inRef, path, sizeof(path));
	return std::string(path, n);
}

struct SDocCase {
	const char *line;
	std::vector<std::string> docs;	// references, in order
	std::vector<std::string> urls;	// messages 998
};

TEST_F(UApplicationTest, DocumentsFromTheCommandLine)
{
	const SDocCase cases[] = {
		{"C:\\My Files\\a b.txt", {"C:\\My Files\\a b.txt"}, {}},
		{"\"C:\\My Files\\x y.cbm\"", {"C:\\My Files\\x y.cbm"}, {}},
		{"notes.txt", {"notes.txt"}, {}},
		{"C:\\a.txt C:\\b.txt", {"C:\\a.txt", "C:\\b.txt"}, {}},
		{"corvane://srv:5500/Files/x", {}, {"corvane://srv:5500/Files/x"}},
		{"corvane:srv", {}, {"corvane:srv"}},
		{"\"corvane:srv\"", {}, {"corvane:srv"}},
		{"C:\\a.txt corvane://h:1/x C:\\b.txt", {"C:\\a.txt", "C:\\b.txt"}, {"corvane://h:1/x"}},
		{"C:\\a.txt  C:\\b.txt", {"C:\\a.txt", "C:\\b.txt"}, {}},	// blanks in a row name nothing
		{"-Embed", {"-Embed"}, {}},
		{"\"\"", {}, {}},
	};
	for (const SDocCase &c : cases) {
		rec = SRecorder();
		_KeepCommandLine(c.line);
		std::vector<std::string> docs;
		for (int guard = 0; guard < 10; guard++) {
			TFileSysRef ref = UApplication::GetDocumentToOpen();
			if (!ref) break;
			docs.push_back(PathOf(ref));
			UFileSys::Dispose(ref);
		}
		EXPECT_EQ(nullptr, _gCmdLineStr) << c.line;
		EXPECT_EQ(c.docs, docs) << c.line;
		UApplication::Process();
		std::vector<std::string> urls;
		for (size_t i = 0; i < rec.ids.size(); i++) {
			EXPECT_EQ((u32)msg_OpenURL, rec.ids[i]) << c.line;
			urls.push_back(rec.data[i]);
		}
		EXPECT_EQ(c.urls, urls) << c.line;
	}
}

TEST_F(UApplicationTest, CommandLineKeepingRules)
{
	const struct { const char *line; bool kept; } cases[] = {
		{"", false}, {nullptr, false}, {"-Embedding", false}, {"-EMBEDDING /automation", false},
		{"-embeddinG", false}, {"-Embed", true}, {"C:\\x", true},
	};
	for (const auto &c : cases) {
		_KeepCommandLine(c.line);
		EXPECT_EQ(c.kept, _gCmdLineStr != nullptr) << (c.line ? c.line : "null");
		if (c.kept) {
			EXPECT_EQ(std::strlen(c.line), _gCmdLineStrSize);
			EXPECT_STREQ(c.line, _gCmdLineStr);
		}
		_ForgetCommandLine();
	}
}

TEST_F(UApplicationTest, AppRefNamesTheRunningProgram)
{
	TFileSysRef ref = UApplication::GetAppRef();
	StFileSysRef holder(ref);
	std::string path = PathOf(ref);
	ASSERT_GT(path.size(), 4u);
	EXPECT_EQ(".exe", path.substr(path.size() - 4));
}

std::vector<int> gCleanups;
bool gWatchdogFired;

void CALLBACK QuitWatchdog(HWND, UINT, UINT_PTR, DWORD)
{
	gWatchdogFired = true;
	UApplication::Quit();
}

// Runs last of this file's tests: after Quit the flag stays set.
TEST_F(UApplicationTest, ZZRunEndsAfterQuitAndRunsApplicationCleanups)
{
	UProgramCleanup::InstallAppl([] { gCleanups.push_back(1); });
	UApplication::PostMessage(1106, nullptr, 0, 0, [](void *, void *, u32, const void *, u32) {
		UApplication::Quit();
	}, nullptr, nullptr);
	// Watchdog: a loop that does not end is stopped and the test fails.
	gWatchdogFired = false;
	UINT_PTR watchdog = ::SetTimer(nullptr, 0, kTestPatience, QuitWatchdog);
	UApplication::Run();
	::KillTimer(nullptr, watchdog);
	EXPECT_FALSE(gWatchdogFired);
	EXPECT_TRUE(UApplication::IsQuitting());
	EXPECT_EQ((std::vector<int>{1}), gCleanups);
	UApplication::Run();	// returns at once
}

}
