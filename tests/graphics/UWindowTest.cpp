#include "GraphicsTest.h"
#include "UApplication.h"
#include "UError.h"
#include "UKeyboard.h"
#include "UWindow_W.h"
#include "UMouse.h"
#include "URegion.h"
#include "TestLoop.h"
#include <cstring>
#include <vector>

namespace {

struct SReceived {
	u32 msg;
	void *object;
	std::vector<u8> data;
};

std::vector<SReceived> gReceived;

void Record(void *, void *inObject, u32 inMsg, const void *inData, u32 inSize)
{
	SReceived r{ inMsg, inObject, {} };
	if (inData) r.data.assign((const u8 *)inData, (const u8 *)inData + inSize);
	gReceived.push_back(r);
}

const SReceived *Find(u32 inMsg, TWindow inWindow = nullptr)
{
	for (auto &r : gReceived)
		if (r.msg == inMsg && (!inWindow || r.object == inWindow)) return &r;
	return nullptr;
}

template <class T> T As(const SReceived *inReceived)
{
	T t = {};
	if (inReceived && inReceived->data.size() == sizeof(T)) memcpy(&t, inReceived->data.data(), sizeof(T));
	return t;
}

void Pump()
{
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
		for (TWindow w : mWindows) UWindow::Dispose(w);
		Pump();
		UWindow::InstallKeyCommands(nullptr, 0, nullptr, nullptr);
	}
	TWindow Make(u16 inLayer, u16 inOptions = 0, SRect inBounds = SRect(100, 100, 300, 250))
	{
		TWindow w = UWindow::New(inBounds, inLayer, inOptions, 0);
		UWindow::SetMessageHandler(w, Record, this);
		mWindows.push_back(w);
		return w;
	}
	static HWND H(TWindow inWindow) { return _Rec(inWindow)->hwnd; }
	std::vector<TWindow> mWindows;
};

// True when a is above b in the native stacking order.
bool IsAbove(HWND inA, HWND inB)
{
	for (HWND h = ::GetWindow(inA, GW_HWNDNEXT); h; h = ::GetWindow(h, GW_HWNDNEXT))
		if (h == inB) return true;
	return false;
}

}

TEST_F(Windows, LayersStartHiddenAndStackInOrder)
{
	TWindow doc = Make(4), floating = Make(3), modal = Make(2), popup = Make(1), doc2 = Make(0);
	for (TWindow w : mWindows) EXPECT_EQ(UWindow::GetState(w), windowState_Hidden);
	EXPECT_EQ(UWindow::GetLayer(doc2), 4);
	EXPECT_EQ(UWindow::GetLayer(popup), 1);
	EXPECT_EQ(UWindow::GetFront(0), doc2);
	EXPECT_EQ(UWindow::GetFront(9), doc2);
	EXPECT_EQ(UWindow::GetFront(3), floating);
	EXPECT_EQ(UWindow::GetFront(2), modal);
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
	auto focusIs = [](TWindow inWant) { return RunLoopUntil([inWant] { return UWindow::GetFocus() == inWant; }); };
	UWindow::SetVisible(doc, 1);
	EXPECT_TRUE(focusIs(doc));
	UWindow::SetVisible(other, 1);
	EXPECT_TRUE(focusIs(other));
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
	EXPECT_TRUE(RunLoopUntil([doc] { return Find(msg_WindowState, doc) != nullptr; }));

	UWindow::SetVisible(modal, 1);
	EXPECT_TRUE(stateIs(modal, windowState_Foreground));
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
	EXPECT_EQ(answer, MA_NOACTIVATEANDEAT);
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
		return unblocked(a) && unblocked(b) &&
			(a == windowState_Foreground || b == windowState_Foreground || ::GetForegroundWindow() != H(doc));
	})) << UWindow::GetState(doc) << " " << UWindow::GetState(doc2);
}

TEST_F(Windows, BoundsLimitsAndPlacement)
{
	TWindow w = Make(4, windowOption_Resizable);
	SRect b;
	UWindow::GetBounds(w, b);
	EXPECT_TRUE(b == SRect(100, 100, 300, 250));
	UWindow::SetBounds(w, SRect(50, 60, 250, 200));
	UWindow::GetBounds(w, b);
	EXPECT_TRUE(b == SRect(50, 60, 250, 200));
	RECT client;
	::GetClientRect(H(w), &client);
	EXPECT_EQ(client.right, 200);
	EXPECT_EQ(client.bottom, 140);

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
	EXPECT_TRUE(out == SRect(400, 330, 600, 470));
	EXPECT_FALSE(UWindow::GetAutoBounds(w, 12, SRect(0, 0, 1000, 800), out));
	EXPECT_TRUE(out == SRect(50, 60, 250, 200));
	EXPECT_TRUE(UWindow::GetAutoBounds(w, 99, SRect(100, 0, 1000, 800), out));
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
	EXPECT_EQ(hidden, UGraphics::GetDummyImage());
	UWindow::EndDraw(w);

	UWindow::SetVisible(w, 1);
	Pump();
	TImage image = UWindow::BeginDraw(w, SRect(10, 10, 50, 40));
	ASSERT_NE(image, UGraphics::GetDummyImage());
	try {
		UWindow::BeginDraw(w, SRect(0, 0, 5, 5));
		ADD_FAILURE();
	} catch (const SError &e) {
		EXPECT_EQ(e.type, 1);
		EXPECT_EQ(e.id, 3);
	}
	EXPECT_EQ(PixelAt(image, 10, 10), kWhite);
	UGraphics::DisposeImage(image);	// refused: the window owns it
	UGraphics::SetInkColor(image, color_Red);
	UGraphics::FillRect(image, SRect(10, 10, 20, 20));	// client coordinates
	UWindow::EndDraw(w);
	HDC dc = ::GetDC(H(w));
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
	UWindow::GetRedrawRect(w, area);
	gReceived.clear();
	UWindow::Refresh(w, SRect(0, 0, 10, 10));
	::UpdateWindow(H(w));
	UWindow::Refresh(w, SRect(30, 20, 40, 50));
	::UpdateWindow(H(w));
	u32 draws = 0;
	for (auto &r : gReceived) draws += r.msg == msg_Draw;
	EXPECT_EQ(draws, 1u);
	ASSERT_TRUE(UWindow::GetRedrawRect(w, area));
	EXPECT_TRUE(area == SRect(0, 0, 40, 50));
	EXPECT_FALSE(UWindow::GetRedrawRect(w, area));
}

// The system's update region, read and cleared behind the framework's back: what a refresh did ask for.
bool UpdateIs(HWND inWnd, std::initializer_list<SRect> inRects)
{
	HRGN want = ::CreateRectRgn(0, 0, 0, 0), got = ::CreateRectRgn(0, 0, 0, 0);
	for (const SRect &r : inRects) {
		HRGN one = ::CreateRectRgn(r.left, r.top, r.right, r.bottom);
		::CombineRgn(want, want, one, RGN_OR);
		::DeleteObject(one);
	}
	::GetUpdateRgn(inWnd, got, FALSE);
	bool same = ::EqualRgn(want, got) != 0;
	::DeleteObject(want);
	::DeleteObject(got);
	return same;
}

bool UpdateIsEmpty(HWND inWnd)
{
	return UpdateIs(inWnd, {});
}

// Shown, painted and validated: the next update region is only what the test asks for.
void ShowSettled(TWindow inWindow)
{
	HWND hwnd = _Rec(inWindow)->hwnd;
	UWindow::SetVisible(inWindow, 1);
	EXPECT_TRUE(RunLoopUntil([hwnd] { return UpdateIsEmpty(hwnd); }));
	Pump();
	::ValidateRect(hwnd, nullptr);
}

// A refresh inside what the window asked since its last paint, move or resize is not asked again: after the update
// region is validated behind its back, a skipped refresh leaves it empty.
TEST_F(Windows, RefreshSkipsWhatWasAskedSinceThePaint)
{
	enum { kNothing, kPaint, kMove, kResize, kHideShow };
	const SRect a(0, 0, 10, 10), b(10, 0, 20, 10), apart(50, 50, 60, 70);
	const SRect whole(-1, -1, -1, -1);	// a whole-window refresh
	struct {
		const char *name;
		std::vector<SRect> first;
		int between;
		SRect second;
		bool askedAgain;
	} cases[] = {
		{ "same rect", { a }, kNothing, a, false },
		{ "inside it", { a }, kNothing, SRect(2, 3, 8, 9), false },
		{ "inside two that touch", { a, b }, kNothing, SRect(5, 2, 15, 8), false },
		{ "between two apart", { a, apart }, kNothing, SRect(20, 20, 40, 40), true },
		{ "partial overlap", { a }, kNothing, SRect(5, 5, 15, 15), true },
		{ "apart", { a }, kNothing, apart, true },
		{ "after a whole-window one", { whole }, kNothing, SRect(150, 100, 400, 400), false },
		{ "whole twice", { whole }, kNothing, whole, false },
		{ "whole after rects", { a, apart }, kNothing, whole, true },
		{ "after a paint", { a }, kPaint, a, true },
		{ "whole after a paint", { whole }, kPaint, whole, true },
		{ "after a move", { a }, kMove, a, true },
		{ "after a resize", { whole }, kResize, a, true },
		{ "after hiding and showing", { a }, kHideShow, a, true },
	};
	TWindow w = Make(4, windowOption_Resizable);
	ShowSettled(w);
	auto refresh = [&](const SRect &inRect) {
		if (inRect == whole) UWindow::Refresh(w);
		else UWindow::Refresh(w, inRect);
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.name);
		for (const SRect &r : c.first) refresh(r);
		EXPECT_FALSE(UpdateIsEmpty(H(w)));
		SRect bounds;
		UWindow::GetBounds(w, bounds);
		switch (c.between) {
			case kPaint: ::UpdateWindow(H(w)); break;
			case kMove: bounds.MoveTo(bounds.left + 7, bounds.top + 5); UWindow::SetBounds(w, bounds); break;
			case kResize: bounds.right -= 10; UWindow::SetBounds(w, bounds); break;
			case kHideShow: UWindow::SetVisible(w, 0); ShowSettled(w); break;
		}
		::ValidateRect(H(w), nullptr);
		refresh(c.second);
		EXPECT_EQ(!UpdateIsEmpty(H(w)), c.askedAgain);
		::RedrawWindow(H(w), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);	// each case starts from a paint
		::ValidateRect(H(w), nullptr);
	}
}

// Inside a batch a window's rectangles reach the system as one region at the outermost end, or when any of our
// windows gets a message; a whole-window refresh goes at once.
TEST_F(Windows, RefreshBatchesGatherUntilTheEnd)
{
	TWindow a = Make(4), b = Make(4, 0, SRect(400, 100, 600, 250));
	ShowSettled(a);
	ShowSettled(b);
	const SRect a1(0, 0, 10, 10), a2(20, 30, 50, 40), b1(5, 5, 15, 25);

	UWindow::BeginRefreshBatch();
	UWindow::Refresh(a, a1);
	UWindow::BeginRefreshBatch();
	UWindow::Refresh(a, a2);
	UWindow::Refresh(b, b1);
	UWindow::Refresh(a, a1);
	UWindow::EndRefreshBatch();
	EXPECT_TRUE(UpdateIsEmpty(H(a)));	// only the outermost end sends
	EXPECT_TRUE(UpdateIsEmpty(H(b)));
	UWindow::EndRefreshBatch();
	EXPECT_TRUE(UpdateIs(H(a), { a1, a2 }));
	EXPECT_TRUE(UpdateIs(H(b), { b1 }));
	UWindow::EndRefreshBatch();	// unbalanced: nothing
	::UpdateWindow(H(a));
	::UpdateWindow(H(b));

	// A message to another of our windows sends every window's gathered region first.
	{
		StRefreshBatch batch;
		UWindow::Refresh(a, a2);
		EXPECT_TRUE(UpdateIsEmpty(H(a)));
		::SendMessageA(H(b), WM_NULL, 0, 0);
		EXPECT_TRUE(UpdateIs(H(a), { a2 }));
		::ValidateRect(H(a), nullptr);
		UWindow::Refresh(a, b1);
		EXPECT_TRUE(UpdateIsEmpty(H(a)));
	}
	EXPECT_TRUE(UpdateIs(H(a), { b1 }));
	::UpdateWindow(H(a));

	// A whole-window refresh goes at once and takes the place of what was gathered.
	RECT client;
	::GetClientRect(H(a), &client);
	{
		StRefreshBatch batch;
		UWindow::Refresh(a, a1);
		UWindow::Refresh(a);
		EXPECT_TRUE(UpdateIs(H(a), { SRect(0, 0, client.right, client.bottom) }));
		::ValidateRect(H(a), nullptr);
	}
	EXPECT_TRUE(UpdateIsEmpty(H(a)));
}

// A window disposed in a batch takes its regions with it, even a hidden one, which no change of place reaches as it
// goes; the other windows still get theirs.
TEST_F(Windows, RefreshBatchOutlivesADisposedWindow)
{
	TWindow gone = UWindow::New(SRect(100, 100, 300, 250), 4, 0, 0), stays = Make(4, 0, SRect(400, 100, 600, 250));
	ShowSettled(stays);
	HRGN gathered, asked;
	{
		StRefreshBatch batch;
		UWindow::Refresh(gone, SRect(0, 0, 10, 10));
		UWindow::Refresh(stays, SRect(0, 0, 10, 10));
		gathered = _Rec(gone)->gatheredRgn;
		asked = _Rec(gone)->askedRgn;
		ASSERT_TRUE(gathered && asked);
		UWindow::Dispose(gone);
		EXPECT_EQ(::GetObjectType(gathered), 0u);
		EXPECT_EQ(::GetObjectType(asked), 0u);
		::ValidateRect(H(stays), nullptr);
		UWindow::Refresh(stays, SRect(20, 20, 30, 30));
	}
	EXPECT_TRUE(UpdateIs(H(stays), { SRect(20, 20, 30, 30) }));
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
	SMouseMsgData leave = As<SMouseMsgData>(&gReceived[1]);
	EXPECT_EQ(leave.loc.x, 7);
	EXPECT_EQ(leave.loc.y, 8);
	EXPECT_EQ(leave.mods, kMod_Shift);

	gReceived.clear();
	::SendMessageA(H(b), WM_MOUSEMOVE, 0, MAKELPARAM(9, 9));
	EXPECT_TRUE(Find(msg_MouseMove, b));
	HWND other = H(a) == active ? H(b) : H(a);
	TWindow otherWindow = other == H(a) ? a : b;
	gReceived.clear();
	::SendMessageA(other, WM_LBUTTONDBLCLK, MK_CONTROL, MAKELPARAM(-2, 6));
	SMouseMsgData down = As<SMouseMsgData>(Find(msg_MouseDown, otherWindow));
	EXPECT_EQ(down.button, mouseButton_Left);
	EXPECT_EQ(down.mods, kMod_Control | kMod_DoubleClick);
	EXPECT_EQ(down.loc.x, -2);
	EXPECT_EQ(::GetActiveWindow(), active);	// a double click does not activate
	::SendMessageA(other, WM_RBUTTONUP, 0, MAKELPARAM(1, 1));
	EXPECT_EQ(As<SMouseMsgData>(Find(msg_MouseUp, otherWindow)).button, mouseButton_Right);

	gReceived.clear();
	::SendMessageA(H(a), WM_CLOSE, 0, 0);
	EXPECT_TRUE(Find(msg_Close, a));
	EXPECT_TRUE(::IsWindow(H(a)));
	::SendMessageA(H(a), WM_SIZE, 0, 0);
	EXPECT_TRUE(Find(msg_Resized, a));
}

TEST_F(Windows, KeysAndKeyCommands)
{
	TWindow w = Make(4);
	const SKeyCmd table[] = { { 77, 'k', kMod_Control } };
	UWindow::InstallKeyCommands(table, 1, Record, this);
	BYTE saved[256], keys[256] = {};
	::GetKeyboardState(saved);
	::SetKeyboardState(keys);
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
	EXPECT_TRUE(Find(msg_KeyRepeat, w));
	gReceived.clear();
	::SendMessageA(H(w), WM_KEYDOWN, 'A', scanA | (1 << 30) | 1);	// a held key's repeat, one at a time
	EXPECT_TRUE(Find(msg_KeyRepeat, w));
	EXPECT_FALSE(Find(msg_KeyDown, w));
	::SendMessageA(H(w), WM_KEYUP, 'A', scanA | 1);
	EXPECT_TRUE(Find(msg_KeyUp, w));

	gReceived.clear();
	::SendMessageA(H(w), WM_KEYDOWN, 'K', ((LPARAM)::MapVirtualKeyA('K', MAPVK_VK_TO_VSC) << 16) | 1);
	EXPECT_FALSE(Find(msg_KeyDown));
	EXPECT_FALSE(Find(msg_KeyCommand));	// posted, not sent
	UApplication::Process();
	const SReceived *cmd = Find(msg_KeyCommand);
	ASSERT_TRUE(cmd);
	EXPECT_EQ(cmd->object, nullptr);
	ASSERT_EQ(cmd->data.size(), 16u);
	SKeyCmdMsgData record;
	memcpy(&record, cmd->data.data(), 16);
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
	_WNDispatchDrag(w, nullptr, msg_DragEnter, MK_SHIFT | MK_CONTROL, SPoint(b.left + 5, b.top + 7));
	const SReceived *r = Find(msg_DragEnter, w);
	ASSERT_TRUE(r);
	SDragMsgData d = As<SDragMsgData>(r);
	EXPECT_EQ(d.loc.x, 5);
	EXPECT_EQ(d.loc.y, 7);
	EXPECT_EQ(d.mods, kMod_Shift | kMod_Control);
	try {
		_WNDispatchDrag(nullptr, nullptr, msg_Drop, 0, SPoint(0, 0));
		ADD_FAILURE();
	} catch (const SError &e) {
		EXPECT_EQ(e.type, 1);
		EXPECT_EQ(e.id, 2);
	}
}

TEST_F(Windows, DisposeDropsPendingMessages)
{
	TWindow w = UWindow::New(SRect(10, 10, 110, 110), 4, 0, 0);
	UWindow::SetMessageHandler(w, Record, this);
	UWindow::PostMessage(w, 500, nullptr, 0, 10);
	UWindow::Dispose(w);
	UWindow::Dispose(nullptr);
	Pump();
	EXPECT_FALSE(Find(500));
}

TEST(Mouse, CursorIds)
{
	UMouse::SetImage(12);
	EXPECT_EQ(UMouse::GetImage(), 12u);
	UMouse::SetImage(1);
	UMouse::SetImage(1);
	EXPECT_EQ(UMouse::GetImage(), 1u);
	UMouse::SetImage(0);
	EXPECT_GT(UMouse::GetDoubleClickTime(), 0u);
}

TEST(Regions, Operations)
{
	StRegion r(URegion::New());
	SRect b(1, 1, 1, 1);
	URegion::GetBounds(r, b);
	EXPECT_TRUE(b == kZeroRect);
	URegion::SetRect(r, SRect(5, 5, 2, 9));
	URegion::GetBounds(r, b);
	EXPECT_TRUE(b == kZeroRect);
	URegion::SetRect(r, SRect(0, 0, 10, 10));
	URegion::AddRect(r, SRect(20, 0, 30, 5));
	URegion::GetBounds(r, b);
	EXPECT_TRUE(b == SRect(0, 0, 30, 10));
	EXPECT_TRUE(URegion::IsPointWithin(r, SPoint(25, 2)));
	EXPECT_FALSE(URegion::IsPointWithin(r, SPoint(15, 2)));
	EXPECT_FALSE(URegion::IsPointWithin(r, SPoint(10, 2)));
	StRegion copy(URegion::New(r));
	URegion::Move(copy, 100, 0);
	URegion::Add(r, copy);
	URegion::GetBounds(r, b);
	EXPECT_TRUE(b == SRect(0, 0, 130, 10));
	URegion::SetEmpty(r);
	URegion::GetBounds(r, b);
	EXPECT_TRUE(b == kZeroRect);
	URegion::Dispose(nullptr);
}
