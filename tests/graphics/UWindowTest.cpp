/*
 * Google Test cases that drive the window, mouse and region modules through both their own calls
 * and raw native messages. Every window a fixture test makes goes through Make, which hands all of
 * that window's messages to Record, so gReceived becomes a single log that Find, IndexOf and As
 * read back. Native messages sent with SendMessageA are handled before the call returns, so their
 * effects can be checked at once. Activation, focus and painting, by contrast, only arrive as the
 * loop runs, so tests wait for them with Pump or RunLoopUntil. SetUp empties the log, and TearDown
 * disposes every window Make created.
 */
#include "GraphicsTest.h"
#include "UApplication.h"
#include "UError.h"
#include "UKeyboard.h"
#include "UWindow_W.h"
#include "UMouse.h"
#include "URegion.h"
#include "TestLoop.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

// One message as the handler saw it: its code, the object it was for (null for a key command), and
// a private copy of its data bytes.
struct SReceived {
	u32 msg;
	void *object;
	std::vector<u8> data;
};

// Shared by every test. SetUp and the tests themselves clear it, so Find only sees what arrived
// after the last clear.
std::vector<SReceived> gReceived;

// Has the shape of a message handler for both SetMessageHandler and InstallKeyCommands. It ignores
// the context argument and copies inSize bytes, so a record never points into the sender's buffer.
void Record(void *, void *inObject, u32 inMsg, const void *inData, u32 inSize)
{
	SReceived r{ inMsg, inObject, {} };
	// Null data leaves the copy empty, and As then returns a zeroed value.
	if (inData) r.data.assign((const u8 *)inData, (const u8 *)inData + inSize);
	gReceived.push_back(r);
}

// Returns the earliest match, and a null window matches any object. The pointer is only good until
// gReceived grows, because push_back may reallocate.
const SReceived *Find(u32 inMsg, TWindow inWindow = nullptr)
{
	for (auto &r : gReceived)
		if (r.msg == inMsg && (!inWindow || r.object == inWindow)) return &r;
	return nullptr;
}

template <class T> T As(const SReceived *inReceived)
{
	T t = {};
	// A missing record or a size mismatch gives a value-initialized T instead of a partial or
	// out-of-range copy.
	if (inReceived && inReceived->data.size() == sizeof(T)) memcpy(&t, inReceived->data.data(), sizeof(T));
	return t;
}

void Pump()
{
	// Three passes, so that messages posted while one pass is being handled still get processed
	// before the test looks.
	for (int i = 0; i < 3; i++) UApplication::Process();
}

class Windows : public ::testing::Test {
protected:
	void SetUp() override
	{
		InitGraphics();
		UApplication::Init();
		gReceived.clear();
	}
	void TearDown() override
	{
		// Windows a test creates itself with UWindow::New are not in mWindows and must be disposed
		// by that test.
		for (TWindow w : mWindows) UWindow::Dispose(w);
		// Lets messages queued by the disposals drain before the next test starts.
		Pump();
		// Clears the command table KeysAndKeyCommands installs, so it cannot catch keys in later
		// tests.
		UWindow::InstallKeyCommands(nullptr, 0, nullptr, nullptr);
	}
	// The default is a 200 by 140 area at 100,100. The handler is set before the window can be
	// shown, so no state or paint message escapes the log.
	TWindow Make(u16 inLayer, u16 inOptions = 0, SRect inBounds = SRect(100, 100, 300, 250))
	{
		TWindow w = UWindow::New(inBounds, inLayer, inOptions, 0);
		UWindow::SetMessageHandler(w, Record, this);
		mWindows.push_back(w);
		return w;
	}
	// Reads the native handle straight from the window's record, so tests can compare against
	// system state.
	static HWND H(TWindow inWindow) { return _Rec(inWindow)->hwnd; }
	std::vector<TWindow> mWindows;
};

// True when a is above b in the native stacking order.
bool IsAbove(HWND inA, HWND inB)
{
	// Walks downward from inA through every window below it. It is true for inB anywhere below,
	// not only directly beneath.
	for (HWND h = ::GetWindow(inA, GW_HWNDNEXT); h; h = ::GetWindow(h, GW_HWNDNEXT))
		if (h == inB) return true;
	return false;
}

}

TEST_F(Windows, LayersStartHiddenAndStackInOrder)
{
	TWindow doc = Make(4), floating = Make(3), modal = Make(2), popup = Make(1), doc2 = Make(0);
	for (TWindow w : mWindows) EXPECT_EQ(UWindow::GetState(w), windowState_Hidden);
	// Layer 0 was stored as 4, the same layer doc has. GetFront answers the newest window in front
	// for both 0 and the out-of-range 9.
	EXPECT_EQ(UWindow::GetLayer(doc2), 4);
	EXPECT_EQ(UWindow::GetLayer(popup), 1);
	EXPECT_EQ(UWindow::GetFront(0), doc2);
	EXPECT_EQ(UWindow::GetFront(9), doc2);
	EXPECT_EQ(UWindow::GetFront(3), floating);
	EXPECT_EQ(UWindow::GetFront(2), modal);
	// Stacking follows layer number, lowest in front: 1 above 2 above 3 above 4. Within layer 4
	// the newer doc2 sits above doc.
	EXPECT_TRUE(IsAbove(H(popup), H(modal)));
	EXPECT_TRUE(IsAbove(H(modal), H(floating)));
	EXPECT_TRUE(IsAbove(H(floating), H(doc2)));
	EXPECT_TRUE(IsAbove(H(doc2), H(doc)));
	EXPECT_EQ(_gLayerHead, _Rec(popup));
	EXPECT_FALSE(UWindow::IsVisible(doc));
	EXPECT_EQ(UWindow::GetDepth(doc), 8u);
	EXPECT_EQ(UWindow::GetFocus(), nullptr);	// hidden windows hold no keyboard focus
}

// The focus is the foreground window's, and only while it is one of ours.
TEST_F(Windows, TheFocusIsTheForegroundWindow)
{
	TWindow doc = Make(4), other = Make(4, 0, SRect(350, 100, 550, 250));
	// Focus comes with activation messages, which arrive only as the loop runs, so each check
	// waits instead of reading once.
	auto focusIs = [](TWindow inWant) { return RunLoopUntil([inWant] { return UWindow::GetFocus() == inWant; }); };
	UWindow::SetVisible(doc, 1);
	EXPECT_TRUE(focusIs(doc));
	UWindow::SetVisible(other, 1);
	EXPECT_TRUE(focusIs(other));
	// With both windows hidden, none of ours is in the foreground, so the focus has to go to null.
	UWindow::SetVisible(other, 0);
	UWindow::SetVisible(doc, 0);
	EXPECT_TRUE(focusIs(nullptr));
}

// States follow activation messages, which come as the loop runs: each is waited for. Another program's window
// would take the activation from these (the desktop lock keeps such tests apart).
TEST_F(Windows, StatesWithAModalDialog)
{
	TWindow doc = Make(4), modal = Make(2);
	auto stateIs = [](TWindow inWindow, u16 inState) {
		return RunLoopUntil([=] { return UWindow::GetState(inWindow) == inState; });
	};
	UWindow::SetVisible(doc, 1);
	EXPECT_TRUE(stateIs(doc, windowState_Foreground));
	// Waits for the handler to be told of the change as well, not just for GetState to report it.
	EXPECT_TRUE(RunLoopUntil([doc] { return Find(msg_WindowState, doc) != nullptr; }));

	UWindow::SetVisible(modal, 1);
	EXPECT_TRUE(stateIs(modal, windowState_Foreground));
	// Showing the modal marks the document behind it as blocked rather than inactive.
	EXPECT_TRUE(stateIs(doc, windowState_Blocked));

	// A document shown while the dialog is active stays behind it.
	TWindow doc2 = Make(4);
	UWindow::SetVisible(doc2, 1);
	EXPECT_TRUE(IsAbove(H(modal), H(doc2)));
	EXPECT_TRUE(RunLoopUntil([modal] { return ::GetActiveWindow() == H(modal); })) << ::GetActiveWindow();
	EXPECT_TRUE(::IsWindowVisible(H(doc2)));
	EXPECT_TRUE(stateIs(doc2, windowState_Blocked));
	EXPECT_TRUE(IsAbove(H(modal), H(doc2)));

	// A click on the blocked document activates the dialog and is discarded; its mouse messages are dropped.
	LRESULT answer = ::SendMessageA(H(doc), WM_MOUSEACTIVATE, (WPARAM)H(doc), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
	// The blocked window refuses activation and swallows the click, so the dialog stays the active
	// window.
	EXPECT_EQ(answer, MA_NOACTIVATEANDEAT);
	// Clears the log so only the mouse messages that follow are checked.
	gReceived.clear();
	::SendMessageA(H(doc), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
	::SendMessageA(H(doc), WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
	EXPECT_FALSE(Find(msg_MouseDown));
	EXPECT_FALSE(Find(msg_MouseMove));
	EXPECT_FALSE(Find(msg_MouseEnter));
	::SendMessageA(H(doc), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));

	// Once the dialog goes, both documents are unblocked, and one of them is in front unless another program is.
	UWindow::SetVisible(modal, 0);
	EXPECT_TRUE(stateIs(modal, windowState_Hidden));
	auto unblocked = [](u16 inState) { return inState == windowState_Inactive || inState == windowState_Foreground; };
	EXPECT_TRUE(RunLoopUntil([&] {
		u16 a = UWindow::GetState(doc), b = UWindow::GetState(doc2);
		// Another program may hold the foreground, which is why a third way to pass exists
		// alongside either document being in front.
		return unblocked(a) && unblocked(b) &&
			(a == windowState_Foreground || b == windowState_Foreground || ::GetForegroundWindow() != H(doc));
	})) << UWindow::GetState(doc) << " " << UWindow::GetState(doc2);
}

TEST_F(Windows, BoundsLimitsAndPlacement)
{
	TWindow w = Make(4, windowOption_Resizable);
	SRect b;
	UWindow::GetBounds(w, b);
	// Bounds are the client area in screen coordinates: 300−100 by 250−100 gives 200 by 150.
	EXPECT_TRUE(b == SRect(100, 100, 300, 250));
	UWindow::SetBounds(w, SRect(50, 60, 250, 200));
	UWindow::GetBounds(w, b);
	EXPECT_TRUE(b == SRect(50, 60, 250, 200));
	RECT client;
	::GetClientRect(H(w), &client);
	EXPECT_EQ(client.right, 200);
	// The new bounds give a client area of 250−50 = 200 wide and 200−60 = 140 high, starting at
	// 0,0.
	EXPECT_EQ(client.bottom, 140);

	// Asks for a 10 by 10 minimum and a 50000 by 5 maximum. The checks below show the minimum
	// raised to 16, the maximum width capped at 30000, and the maximum height lifted to the
	// minimum of 16. The frame insets are then added to each.
	UWindow::SetLimits(w, 10, 10, 50000, 5);
	MINMAXINFO info = {};
	::SendMessageA(H(w), WM_GETMINMAXINFO, 0, (LPARAM)&info);
	SWindow *r = _Rec(w);
	s32 dx = r->leftInset + r->rightInset, dy = r->topInset + r->bottomInset;
	EXPECT_EQ(info.ptMinTrackSize.x, 16 + dx);
	EXPECT_EQ(info.ptMinTrackSize.y, 16 + dy);
	EXPECT_EQ(info.ptMaxTrackSize.x, 30000 + dx);
	EXPECT_EQ(info.ptMaxTrackSize.y, 16 + dy);

	SRect out;
	EXPECT_TRUE(UWindow::GetAutoBounds(w, 2, SRect(0, 0, 1000, 800), out));
	// Centred in the 1000 by 800 area: (1000−200)/2 = 400 and (800−140)/2 = 330, with the size of
	// 200 by 140 unchanged.
	EXPECT_TRUE(out == SRect(400, 330, 600, 470));
	EXPECT_FALSE(UWindow::GetAutoBounds(w, 12, SRect(0, 0, 1000, 800), out));
	// When the call returns false, out holds the window's current bounds.
	EXPECT_TRUE(out == SRect(50, 60, 250, 200));
	EXPECT_TRUE(UWindow::GetAutoBounds(w, 99, SRect(100, 0, 1000, 800), out));
	// The outer frame's left edge, not the client's, lands on the area's left of 100.
	EXPECT_EQ(out.left - r->leftInset, 100);

	TWindow fixed = Make(4, 0, SRect(500, 100, 700, 200));
	SRect fixedBounds;
	EXPECT_TRUE(UWindow::GetAutoBounds(fixed, 10, SRect(0, 0, 710, 800), fixedBounds));
	EXPECT_EQ(fixedBounds.left, 10);	// staggered past the right edge: placed as code 6
	EXPECT_EQ(fixedBounds.top, _Rec(fixed)->topInset + 10);
}

TEST_F(Windows, BufferedDrawing)
{
	TWindow w = Make(4, windowOption_WhiteBack);
	TImage hidden = UWindow::BeginDraw(w, SRect(0, 0, 10, 10));
	// A hidden window has nothing to draw on, so BeginDraw hands back the shared dummy image;
	// EndDraw still closes the draw.
	EXPECT_EQ(hidden, UGraphics::GetDummyImage());
	UWindow::EndDraw(w);

	UWindow::SetVisible(w, 1);
	Pump();
	TImage image = UWindow::BeginDraw(w, SRect(10, 10, 50, 40));
	ASSERT_NE(image, UGraphics::GetDummyImage());
	try {
		// A second BeginDraw while one is open throws instead of nesting.
		UWindow::BeginDraw(w, SRect(0, 0, 5, 5));
		ADD_FAILURE();
	} catch (const SError &e) {
		EXPECT_EQ(e.type, 1);
		EXPECT_EQ(e.id, 3);
	}
	// A fresh buffer starts filled white because of windowOption_WhiteBack.
	EXPECT_EQ(PixelAt(image, 10, 10), kWhite);
	UGraphics::DisposeImage(image);	// refused: the window owns it
	UGraphics::SetInkColor(image, color_Red);
	UGraphics::FillRect(image, SRect(10, 10, 20, 20));	// client coordinates
	UWindow::EndDraw(w);
	HDC dc = ::GetDC(H(w));
	// After EndDraw the buffer is on screen: 12,12 lies inside the red fill from 10 to 20, while
	// 25,25 is inside the drawn area but unfilled, so it stays white.
	EXPECT_EQ(::GetPixel(dc, 12, 12) & 0xFFFFFF, kRed);
	EXPECT_EQ(::GetPixel(dc, 25, 25) & 0xFFFFFF, kWhite);
	::ReleaseDC(H(w), dc);
	UWindow::AbortDraw(w);
}

TEST_F(Windows, PaintsMergeIntoOneRedraw)
{
	TWindow w = Make(4);
	UWindow::SetVisible(w, 1);
	Pump();
	SRect area;
	// Takes and discards the area of the first paint, so only the two refreshes below are counted.
	UWindow::GetRedrawRect(w, area);
	gReceived.clear();
	UWindow::Refresh(w, SRect(0, 0, 10, 10));
	::UpdateWindow(H(w));
	UWindow::Refresh(w, SRect(30, 20, 40, 50));
	::UpdateWindow(H(w));
	u32 draws = 0;
	for (auto &r : gReceived) draws += r.msg == msg_Draw;
	// Two refreshes, each forced with UpdateWindow, still produce a single msg_Draw.
	EXPECT_EQ(draws, 1u);
	ASSERT_TRUE(UWindow::GetRedrawRect(w, area));
	// The areas merge into their bounds: 0,0 from the first refresh and 40,50 from the second.
	EXPECT_TRUE(area == SRect(0, 0, 40, 50));
	// Reading the area empties it, so a second read finds nothing.
	EXPECT_FALSE(UWindow::GetRedrawRect(w, area));
}

// Whether the system has been asked to redraw that client point of the window.
bool AskedAt(HWND inWnd, s32 inX, s32 inY)
{
	HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
	::GetUpdateRgn(inWnd, rgn, FALSE);
	bool in = ::PtInRegion(rgn, inX, inY) != 0;
	::DeleteObject(rgn);
	return in;
}

TEST_F(Windows, RefreshBatchesGatherUntilTheEnd)
{
	TWindow a = Make(4), b = Make(4, 0, SRect(350, 100, 550, 250));
	UWindow::SetVisible(a, 1);
	UWindow::SetVisible(b, 1);
	Pump();
	SRect area;
	UWindow::GetRedrawRect(a, area);	// the first paint's
	{
		StRefreshBatch outer;
		{
			StRefreshBatch inner;
			UWindow::Refresh(a, SRect(0, 0, 10, 10));
			UWindow::Refresh(a, SRect(30, 20, 40, 50));
			UWindow::Refresh(b, SRect(5, 5, 15, 15));
		}
		// Nested batches count depth; only the outermost end sends what was gathered.
		EXPECT_FALSE(AskedAt(H(a), 5, 5)) << "an inner batch's end sends nothing";
		EXPECT_FALSE(AskedAt(H(b), 10, 10));
	}
	EXPECT_TRUE(AskedAt(H(a), 5, 5));
	EXPECT_TRUE(AskedAt(H(a), 35, 30));
	// 20,15 falls between the two refreshed rects, so each rect was sent on its own and not merged
	// into their bounding box.
	EXPECT_FALSE(AskedAt(H(a), 20, 15)) << "the areas themselves, not their bounds";
	EXPECT_TRUE(AskedAt(H(b), 10, 10));
	::UpdateWindow(H(a));
	ASSERT_TRUE(UWindow::GetRedrawRect(a, area));
	EXPECT_TRUE(area == SRect(0, 0, 40, 50));
	// An end with no batch open is ignored rather than treated as an error.
	UWindow::EndRefreshBatch();	// unmatched: nothing happens
	UWindow::Refresh(a, SRect(60, 60, 70, 70));
	EXPECT_TRUE(AskedAt(H(a), 65, 65)) << "outside a batch a refresh goes at once";
}

// What sends a batch before its end: a window's whole refresh (that window's), a message reaching one of our
// windows and the loop's wait (everything gathered); a disposed window's gathered areas go with it.
TEST_F(Windows, RefreshBatchesSentEarly)
{
	TWindow a = Make(4), b = Make(4, 0, SRect(350, 100, 550, 250));
	UWindow::SetVisible(a, 1);
	UWindow::SetVisible(b, 1);
	Pump();
	// Counts a refresh as sent if it is still pending with the system or has already been drawn.
	auto sent = [&](TWindow inWindow) { return AskedAt(H(inWindow), 5, 5) || Find(msg_Draw, inWindow); };
	// Paints everything still pending and clears the log, so each block below starts with no areas
	// outstanding.
	auto settle = [&] {
		Pump();
		::UpdateWindow(H(a));
		::UpdateWindow(H(b));
		gReceived.clear();
	};
	{
		StRefreshBatch batch;
		UWindow::Refresh(a, SRect(0, 0, 10, 10));
		UWindow::Refresh(b, SRect(0, 0, 10, 10));
		// A whole-window refresh sends a's gathered area at once (100,100 lies outside the earlier
		// rect), while b's area stays held.
		UWindow::Refresh(a);
		EXPECT_TRUE(AskedAt(H(a), 100, 100));
		EXPECT_FALSE(AskedAt(H(b), 5, 5));
	}
	EXPECT_TRUE(AskedAt(H(b), 5, 5));
	settle();
	{
		StRefreshBatch batch;
		UWindow::Refresh(a, SRect(0, 0, 10, 10));
		UWindow::Refresh(b, SRect(0, 0, 10, 10));
		::SendMessageA(H(b), WM_NULL, 0, 0);
		// A message reaching b sends the areas gathered for both windows, not just b's.
		EXPECT_TRUE(AskedAt(H(a), 5, 5));
		EXPECT_TRUE(AskedAt(H(b), 5, 5));
	}
	settle();
	{
		StRefreshBatch batch;
		UWindow::Refresh(a, SRect(0, 0, 10, 10));
		::PostThreadMessageA(::GetCurrentThreadId(), WM_NULL, 0, 0);	// the wait ends at once
		// The posted thread message ends the wait immediately, and entering the wait sends the
		// batch.
		UApplication::Sleep();
		EXPECT_TRUE(sent(a));
	}
	settle();
	{
		StRefreshBatch batch;
		// Made with New, not Make, so TearDown does not know it and it is disposed inside the
		// batch.
		TWindow gone = UWindow::New(SRect(100, 300, 200, 400), 4, 0, 0);
		UWindow::SetVisible(gone, 1);
		UWindow::Refresh(gone, SRect(0, 0, 10, 10));
		UWindow::Refresh(a, SRect(0, 0, 10, 10));
		UWindow::Dispose(gone);
	}
	// Disposing gone mid-batch takes only its own areas; a's are still sent when the batch ends.
	EXPECT_TRUE(AskedAt(H(a), 5, 5));
}

TEST_F(Windows, MouseMessages)
{
	TWindow a = Make(4), b = Make(4, 0, SRect(400, 100, 600, 250));
	UWindow::SetVisible(a, 1);
	UWindow::SetVisible(b, 1);
	Pump();
	HWND active = ::GetActiveWindow();
	gReceived.clear();
	::SendMessageA(H(a), WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
	::SendMessageA(H(b), WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(7, 8));
	ASSERT_GE(gReceived.size(), 3u);
	EXPECT_EQ(gReceived[0].msg, (u32)msg_MouseEnter);
	EXPECT_EQ(gReceived[1].msg, (u32)msg_MouseLeave);
	EXPECT_EQ(gReceived[1].object, a);
	EXPECT_EQ(gReceived[2].msg, (u32)msg_MouseEnter);
	EXPECT_EQ(gReceived[2].object, b);
	// The leave for a carries the location and modifiers of the move into b that caused it.
	SMouseMsgData leave = As<SMouseMsgData>(&gReceived[1]);
	EXPECT_EQ(leave.loc.x, 7);
	EXPECT_EQ(leave.loc.y, 8);
	EXPECT_EQ(leave.mods, kMod_Shift);

	gReceived.clear();
	::SendMessageA(H(b), WM_MOUSEMOVE, 0, MAKELPARAM(9, 9));
	EXPECT_TRUE(Find(msg_MouseMove, b));
	// Picks whichever window is not active, so the check below shows that the double click left
	// activation unchanged.
	HWND other = H(a) == active ? H(b) : H(a);
	TWindow otherWindow = other == H(a) ? a : b;
	gReceived.clear();
	::SendMessageA(other, WM_LBUTTONDBLCLK, MK_CONTROL, MAKELPARAM(-2, 6));
	SMouseMsgData down = As<SMouseMsgData>(Find(msg_MouseDown, otherWindow));
	EXPECT_EQ(down.button, mouseButton_Left);
	EXPECT_EQ(down.mods, kMod_Control | kMod_DoubleClick);
	// The coordinate is read as signed, so -2 survives the 16-bit packing.
	EXPECT_EQ(down.loc.x, -2);
	EXPECT_EQ(::GetActiveWindow(), active);	// a double click does not activate
	::SendMessageA(other, WM_RBUTTONUP, 0, MAKELPARAM(1, 1));
	EXPECT_EQ(As<SMouseMsgData>(Find(msg_MouseUp, otherWindow)).button, mouseButton_Right);

	gReceived.clear();
	::SendMessageA(H(a), WM_CLOSE, 0, 0);
	EXPECT_TRUE(Find(msg_Close, a));
	// A close request only notifies the handler; the native window still exists.
	EXPECT_TRUE(::IsWindow(H(a)));
	::SendMessageA(H(a), WM_SIZE, 0, 0);
	EXPECT_TRUE(Find(msg_Resized, a));
}

// The position of a window's first message of this kind among what its handler got, or -1.
int IndexOf(u32 inMsg, TWindow inWindow)
{
	// Returns -1 when the window never got that message, so the ordering check below also fails
	// when the state is missing.
	for (size_t i = 0; i < gReceived.size(); i++)
		if (gReceived[i].msg == inMsg && gReceived[i].object == inWindow) return (int)i;
	return -1;
}

// A key or a press on a window made active before it comes after the window's new state.
TEST_F(Windows, InputAfterAnActivationFindsItsState)
{
	TWindow a = Make(4), b = Make(4, 0, SRect(400, 100, 600, 250));
	UWindow::SetVisible(a, 1);
	UWindow::SetVisible(b, 1);
	auto foreground = [](TWindow inWindow) {
		return RunLoopUntil([inWindow] {
			return ::GetForegroundWindow() == H(inWindow) && UWindow::GetState(inWindow) == windowState_Foreground;
		});
	};
	ASSERT_TRUE(foreground(b));
	Pump();
	const struct { UINT down, up; u32 msg; } inputs[] = {
		{ WM_LBUTTONDOWN, WM_LBUTTONUP, msg_MouseDown },
		{ WM_KEYDOWN, WM_KEYUP, msg_KeyDown },
	};
	TWindow to = a;
	for (const auto &input : inputs) {
		gReceived.clear();
		::SetForegroundWindow(H(to));	// the loop does not run: the new states stay queued
		ASSERT_EQ(::GetActiveWindow(), H(to));
		// For keys the low word is a repeat count of 1; for mouse messages it is the point 5,5.
		LPARAM where = input.down == WM_KEYDOWN ? 1 : MAKELPARAM(5, 5);
		WPARAM what = input.down == WM_KEYDOWN ? 'A' : MK_LBUTTON;
		::SendMessageA(H(to), input.down, what, where);
		int state = IndexOf(msg_WindowState, to), got = IndexOf(input.msg, to);
		EXPECT_GE(state, 0) << input.msg;
		// Input must be delivered after the queued state change, not before it.
		EXPECT_LT(state, got) << input.msg;
		::SendMessageA(H(to), input.up, what, where);
		ASSERT_TRUE(foreground(to));
		Pump();
		// After the first pass a is in front, so the second pass activates b.
		to = b;
	}
}

TEST_F(Windows, KeysAndKeyCommands)
{
	TWindow w = Make(4);
	const SKeyCmd table[] = { { 77, 'k', kMod_Control } };
	UWindow::InstallKeyCommands(table, 1, Record, this);
	BYTE saved[256], keys[256] = {};
	::GetKeyboardState(saved);
	::SetKeyboardState(keys);
	// The scan code goes in bits 16 to 23, as the keyboard messages expect.
	const LPARAM scanA = (LPARAM)::MapVirtualKeyA('A', MAPVK_VK_TO_VSC) << 16;
	::SendMessageA(H(w), WM_KEYDOWN, 'A', scanA | 1);
	SKeyMsgData key = As<SKeyMsgData>(Find(msg_KeyDown, w));
	EXPECT_EQ(key.keyChar, 'a');
	EXPECT_EQ(key.keyCode, 'A');
	EXPECT_EQ(key.mods, 0);

	keys[VK_SHIFT] = keys[VK_LSHIFT] = keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
	::SetKeyboardState(keys);
	gReceived.clear();
	::SendMessageA(H(w), WM_KEYDOWN, 'A', scanA | 1);
	key = As<SKeyMsgData>(Find(msg_KeyDown, w));
	EXPECT_EQ(key.keyChar, 'A');	// computed with Control taken as released
	EXPECT_EQ(key.mods, kMod_Shift | kMod_Control);
	::SendMessageA(H(w), WM_KEYDOWN, 'A', scanA | 2);
	// A repeat count of 2 makes the press a repeat.
	EXPECT_TRUE(Find(msg_KeyRepeat, w));
	gReceived.clear();
	::SendMessageA(H(w), WM_KEYDOWN, 'A', scanA | (1 << 30) | 1);	// a held key's repeat, one at a time
	EXPECT_TRUE(Find(msg_KeyRepeat, w));
	EXPECT_FALSE(Find(msg_KeyDown, w));
	::SendMessageA(H(w), WM_KEYUP, 'A', scanA | 1);
	EXPECT_TRUE(Find(msg_KeyUp, w));

	gReceived.clear();
	::SendMessageA(H(w), WM_KEYDOWN, 'K', ((LPARAM)::MapVirtualKeyA('K', MAPVK_VK_TO_VSC) << 16) | 1);
	// K with Shift and Control still held goes to the key command and never reaches the window as
	// a key press.
	EXPECT_FALSE(Find(msg_KeyDown));
	EXPECT_FALSE(Find(msg_KeyCommand));	// posted, not sent
	// The command is only recorded once the loop runs.
	UApplication::Process();
	const SReceived *cmd = Find(msg_KeyCommand);
	ASSERT_TRUE(cmd);
	EXPECT_EQ(cmd->object, nullptr);
	ASSERT_EQ(cmd->data.size(), 16u);
	SKeyCmdMsgData record;
	memcpy(&record, cmd->data.data(), 16);
	// The copy is exact because the checked size of 16 bytes is what the memcpy reads.
	EXPECT_EQ(record.id, 77u);

	keys[VK_SHIFT] = keys[VK_LSHIFT] = keys[VK_CONTROL] = keys[VK_LCONTROL] = 0;
	::SetKeyboardState(keys);
	gReceived.clear();
	const LPARAM scanReturn = (LPARAM)::MapVirtualKeyA(VK_RETURN, MAPVK_VK_TO_VSC) << 16;
	::SendMessageA(H(w), WM_KEYDOWN, VK_RETURN, scanReturn | 1);
	::SendMessageA(H(w), WM_KEYDOWN, VK_RETURN, scanReturn | (1 << 24) | 1);
	ASSERT_EQ(gReceived.size(), 2u);
	EXPECT_EQ(As<SKeyMsgData>(&gReceived[0]).keyCode, kKey_Return);
	EXPECT_EQ(As<SKeyMsgData>(&gReceived[1]).keyCode, kKey_Enter);
	::SetKeyboardState(saved);
}

TEST_F(Windows, DragsArePostedAndRunAtOnce)
{
	TWindow w = Make(4);
	SRect b;
	UWindow::GetBounds(w, b);
	// The point is in screen coordinates; the handler receives it relative to the client area, 5
	// and 7.
	_WNDispatchDrag(w, nullptr, msg_DragEnter, MK_SHIFT | MK_CONTROL, SPoint(b.left + 5, b.top + 7));
	const SReceived *r = Find(msg_DragEnter, w);
	ASSERT_TRUE(r);
	SDragMsgData d = As<SDragMsgData>(r);
	EXPECT_EQ(d.loc.x, 5);
	EXPECT_EQ(d.loc.y, 7);
	EXPECT_EQ(d.mods, kMod_Shift | kMod_Control);
	try {
		// Dispatching to no window throws instead of being dropped.
		_WNDispatchDrag(nullptr, nullptr, msg_Drop, 0, SPoint(0, 0));
		ADD_FAILURE();
	} catch (const SError &e) {
		EXPECT_EQ(e.type, 1);
		EXPECT_EQ(e.id, 2);
	}
}

std::string NativeTitle(HWND inWnd)
{
	char text[256] = {};
	::GetWindowTextA(inWnd, text, sizeof(text));
	return text;
}

std::string Title(TWindow inWindow)
{
	char text[256] = {};
	// Copies at most the buffer size minus one characters and returns the count; a 3-byte buffer
	// gives 2.
	UWindow::GetTitle(inWindow, text, sizeof(text));
	return text;
}

// A shown window's caption waits for its paint; the title reads back at once, and a hidden window's is set at once.
TEST_F(Windows, TitlesOfShownWindowsWaitForThePaint)
{
	TWindow shown = Make(4), hidden = Make(4), hiddenLater = Make(4);
	UWindow::SetVisible(shown, 1);
	UWindow::SetVisible(hiddenLater, 1);
	Pump();
	// Titles are passed as a length byte followed by the text.
	UWindow::SetTitle(hidden, (const u8 *)"\x06" "Hidden");
	EXPECT_EQ(NativeTitle(H(hidden)), "Hidden");
	UWindow::SetTitle(shown, (const u8 *)"\x05" "First");
	UWindow::SetTitle(shown, (const u8 *)"\x06" "Second");
	EXPECT_EQ(Title(shown), "Second");
	char two[3] = {};
	EXPECT_EQ(UWindow::GetTitle(shown, two, sizeof(two)), 2u);
	EXPECT_STREQ(two, "Se");
	// A shown window's caption is not updated until its next paint.
	EXPECT_EQ(NativeTitle(H(shown)), "");
	UWindow::SetTitle(hiddenLater, (const u8 *)"\x04" "Gone");
	UWindow::SetVisible(hiddenLater, 0);
	// Hiding the window before the paint still puts the caption in place.
	EXPECT_EQ(NativeTitle(H(hiddenLater)), "Gone");	// no paint comes to a hidden window
	::UpdateWindow(H(shown));
	EXPECT_EQ(NativeTitle(H(shown)), "Second");
	// A null title clears both the stored title and the caption.
	UWindow::SetTitle(shown, nullptr);
	Pump();
	EXPECT_EQ(NativeTitle(H(shown)), "");
	EXPECT_EQ(Title(shown), "");
}

TEST_F(Windows, DisposeDropsPendingMessages)
{
	TWindow w = UWindow::New(SRect(10, 10, 110, 110), 4, 0, 0);
	UWindow::SetMessageHandler(w, Record, this);
	UWindow::PostMessage(w, 500, nullptr, 0, 10);
	// Disposing drops the window's queued message, so Record is never called for 500.
	UWindow::Dispose(w);
	// A null window is accepted without throwing.
	UWindow::Dispose(nullptr);
	Pump();
	EXPECT_FALSE(Find(500));
}

TEST(Mouse, CursorIds)
{
	UMouse::SetImage(12);
	EXPECT_EQ(UMouse::GetImage(), 12u);
	UMouse::SetImage(1);
	// Setting the same image twice leaves it in place.
	UMouse::SetImage(1);
	EXPECT_EQ(UMouse::GetImage(), 1u);
	UMouse::SetImage(0);
	EXPECT_GT(UMouse::GetDoubleClickTime(), 0u);
}

TEST(Regions, Operations)
{
	StRegion r(URegion::New());
	SRect b(1, 1, 1, 1);
	// The preset 1,1,1,1 shows that GetBounds overwrites the output even for an empty region.
	URegion::GetBounds(r, b);
	EXPECT_TRUE(b == kZeroRect);
	// Left 5 is past right 2, so the region stays empty.
	URegion::SetRect(r, SRect(5, 5, 2, 9));
	URegion::GetBounds(r, b);
	EXPECT_TRUE(b == kZeroRect);
	URegion::SetRect(r, SRect(0, 0, 10, 10));
	URegion::AddRect(r, SRect(20, 0, 30, 5));
	URegion::GetBounds(r, b);
	EXPECT_TRUE(b == SRect(0, 0, 30, 10));
	EXPECT_TRUE(URegion::IsPointWithin(r, SPoint(25, 2)));
	EXPECT_FALSE(URegion::IsPointWithin(r, SPoint(15, 2)));
	// The right edge is exclusive, so 10,2 lies outside the rect from 0 to 10.
	EXPECT_FALSE(URegion::IsPointWithin(r, SPoint(10, 2)));
	StRegion copy(URegion::New(r));
	URegion::Move(copy, 100, 0);
	URegion::Add(r, copy);
	URegion::GetBounds(r, b);
	// The copy moved by 100 spans 100 to 130, so the union's bounds reach 130.
	EXPECT_TRUE(b == SRect(0, 0, 130, 10));
	URegion::SetEmpty(r);
	URegion::GetBounds(r, b);
	EXPECT_TRUE(b == kZeroRect);
	URegion::Dispose(nullptr);
}
