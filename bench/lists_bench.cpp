// Paging through a long list: a list view of one text line a row (19 pixels) in a 600-pixel scroller, paged down
// 200 times and drawn after each page, against the system's list box with the same strings, font, row height and
// size, paged by SB_PAGEDOWN and UpdateWindow. At 10,000 and at 100,000 rows; both sides are checked to have
// drawn every row they show. The sides take turns, round by round.
#include "Win.h"
#include "CApplication.h"
#include "CContainerView.h"
#include "CListView.h"
#include "CScrollerView.h"
#include "CWindow.h"
#include "UApplication.h"
#include "UError.h"
#include "UGraphics.h"
#include "UGraphics_W.h"
#include "UKeyboard.h"
#include "UWindow_W.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

const s32 kWidth = 300, kHeight = 600;	// the scroller and the list box, bar included
const SRect kContent(40, 40, 40 + kWidth + 20, 40 + kHeight + 20);
const u16 kRowHeight = 19;
const u32 kPages = 200, kRounds = 7;	// the machine is shared: the best round of each side counts
const COLORREF kUnpainted = RGB(255, 0, 255);

u32 RowText(u32 inRow, char *outText, u32 inMaxSize)
{
	return (u32)std::snprintf(outText, inMaxSize, "Line %u of the long list", (unsigned)inRow);
}

class CBenchList : public CListView {
public:
	CBenchList(CViewHandler *inHandler, const SRect &inBounds, u32 inCount) : CListView(inHandler, inBounds),
		mCount(inCount)
	{
		mCellHeight = kRowHeight;
		mRefreshSelectedOnSetActive = 1;
		ItemsInserted(1, inCount);
		SetVisible(true);
	}

	u32 GetItemCount() const override { return mCount; }

	// One font for all the rows drawn.
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override
	{
		UGraphics::SetFont(inImage, nullptr);
		CListView::Draw(inImage, inUpdate, inDepth);
	}

	void ItemDraw(u32 inItem, TImage inImage, const SRect &inRect, const SRect &, u32) override
	{
		UGraphics::SetInkColor(inImage, color_White);
		UGraphics::FillRect(inImage, inRect);
		UGraphics::SetInkColor(inImage, color_Black);
		char text[40];
		u32 n = RowText(inItem, text, sizeof(text));
		UGraphics::DrawText(inImage, SRect(inRect.left + 2, inRect.top, inRect.right, inRect.bottom), text, n, 0,
			align_Left | align_CenterVert);
	}

private:
	u32 mCount;
};

struct SFramework {
	CWindow *window;
	CScrollerView *scroller;
};

SFramework NewFrameworkWindow(u32 inCount)
{
	CWindow *win = new CWindow(kContent, windowLayer_Document);
	UWindow::SetTitle(win->mWindow, (const u8 *)"\x09" "Framework");
	CContainerView *root = new CContainerView(win, SRect(0, 0, kContent.GetWidth(), kContent.GetHeight()));
	root->SetVisible(true);
	CScrollerView *scroller = new CScrollerView(root, SRect(10, 10, 10 + kWidth, 10 + kHeight), scrollerOpt_VertBar, 0);
	scroller->SetVisible(true);
	new CBenchList(scroller, SRect(0, 0, (s32)scroller->GetVisibleContentWidth(), (s32)(inCount * kRowHeight)),
		inCount);
	return { win, scroller };
}

LRESULT CALLBACK HostProc(HWND inWnd, UINT inMsg, WPARAM inW, LPARAM inL)
{
	return ::DefWindowProcA(inWnd, inMsg, inW, inL);
}

HWND NewNativeWindow(HFONT inFont, u32 inCount, HWND &outList)
{
	WNDCLASSA wc = {};
	wc.lpfnWndProc = HostProc;
	wc.hInstance = ::GetModuleHandleA(nullptr);
	wc.hbrBackground = ::GetSysColorBrush(COLOR_MENU);
	wc.lpszClassName = "ListsBenchHost";
	::RegisterClassA(&wc);
	const DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
	RECT frame = { kContent.left, kContent.top, kContent.right, kContent.bottom };
	::AdjustWindowRectEx(&frame, style, FALSE, 0);
	HWND host = ::CreateWindowExA(0, wc.lpszClassName, "Native", style, frame.left, frame.top,
		frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, wc.hInstance, nullptr);
	outList = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 10, 10,
		kWidth, kHeight, host, nullptr, wc.hInstance, nullptr);
	::SendMessageA(outList, WM_SETFONT, (WPARAM)inFont, FALSE);
	::SendMessageA(outList, LB_SETITEMHEIGHT, 0, kRowHeight);
	::SendMessageA(outList, LB_INITSTORAGE, inCount, inCount * 32);
	::SendMessageA(outList, WM_SETREDRAW, FALSE, 0);
	for (u32 i = 1; i <= inCount; i++) {
		char text[40];
		RowText(i, text, sizeof(text));
		::SendMessageA(outList, LB_ADDSTRING, 0, (LPARAM)text);
	}
	::SendMessageA(outList, WM_SETREDRAW, TRUE, 0);
	return host;
}

// Lets the system and the framework finish showing, hiding and painting.
void Settle()
{
	for (int i = 0; i < 5; i++) {
		UApplication::Process();
		::Sleep(50);
	}
}

// Paints the list area in a colour neither side uses, so an area left undrawn shows.
void MarkUnpainted(HWND inWnd, const RECT &inArea)
{
	HDC dc = ::GetDC(inWnd);
	HBRUSH brush = ::CreateSolidBrush(kUnpainted);
	::FillRect(dc, &inArea, brush);
	::DeleteObject(brush);
	::ReleaseDC(inWnd, dc);
	::GdiFlush();
}

// Every pixel of the area was painted over, and some are text.
bool HasDrawn(HWND inWnd, const RECT &inArea, const char *inSide)
{
	HDC dc = ::GetDC(inWnd);
	u32 unpainted = 0, ink = 0;
	for (s32 y = inArea.top; y < inArea.bottom; y++)
		for (s32 x = inArea.left; x < inArea.right; x++) {
			COLORREF c = ::GetPixel(dc, x, y);
			if (c == kUnpainted) unpainted++;
			else if (c == RGB(0, 0, 0)) ink++;
		}
	::ReleaseDC(inWnd, dc);
	bool ok = unpainted == 0 && ink > 0;
	if (!ok) std::printf("  %s did not draw: %u pixels unpainted, %u text pixels\n", inSide, (unsigned)unpainted,
		(unsigned)ink);
	return ok;
}

// This thread's processor time in ms: unlike the wall clock, it leaves out the time other programs on the
// machine take.
double ThreadMs()
{
	FILETIME created, exited, kernel, user;
	::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
	auto ms = [](const FILETIME &inTime) { return (((u64)inTime.dwHighDateTime << 32) | inTime.dwLowDateTime) / 1e4; };
	return ms(kernel) + ms(user);
}

struct STime {
	double wall, cpu;	// ms per page
};

STime TimePages(const std::function<void()> &inPage)
{
	double cpu = ThreadMs();
	auto start = std::chrono::steady_clock::now();
	for (u32 i = 0; i < kPages; i++) inPage();
	::GdiFlush();
	std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
	return { spent.count() / kPages, (ThreadMs() - cpu) / kPages };
}

struct SRound {
	STime framework, native;
	bool drawn;
};

// Shows one side only: its window in front, the other hidden.
STime PageFramework(const SFramework &inFramework, HWND inNative, bool &ioDrawn)
{
	HWND fw = _Rec(inFramework.window->mWindow)->hwnd;
	::ShowWindow(inNative, SW_HIDE);
	UWindow::SetVisible(inFramework.window->mWindow, 1);
	inFramework.scroller->ScrollToTop();
	Settle();
	inFramework.scroller->CalcRects();
	const SRect &c = inFramework.scroller->mContentRect;
	RECT area = { c.left, c.top, c.right, c.bottom };
	MarkUnpainted(fw, area);
	const SKeyMsgData pageDown = { 0, 0, kKey_PageDown, 0 };
	STime t = TimePages([&]() {
		inFramework.scroller->KeyDown(pageDown);
		::UpdateWindow(fw);
	});
	ioDrawn = HasDrawn(fw, area, "list view") && ioDrawn;
	UWindow::SetVisible(inFramework.window->mWindow, 0);
	return t;
}

STime PageNative(HWND inNative, HWND inList, bool &ioDrawn)
{
	::ShowWindow(inNative, SW_SHOW);
	::SendMessageA(inList, LB_SETTOPINDEX, 0, 0);
	Settle();
	RECT client;
	::GetClientRect(inList, &client);
	MarkUnpainted(inList, client);
	STime t = TimePages([&]() {
		::SendMessageA(inList, WM_VSCROLL, SB_PAGEDOWN, 0);
		::UpdateWindow(inList);
	});
	ioDrawn = HasDrawn(inList, client, "list box") && ioDrawn;
	::ShowWindow(inNative, SW_HIDE);
	return t;
}

// Odd rounds page the list view first, even rounds the list box.
SRound RunRound(u32 inRound, const SFramework &inFramework, HWND inNative, HWND inList)
{
	SRound r = {};
	r.drawn = true;
	if (inRound % 2) {
		r.framework = PageFramework(inFramework, inNative, r.drawn);
		r.native = PageNative(inNative, inList, r.drawn);
	} else {
		r.native = PageNative(inNative, inList, r.drawn);
		r.framework = PageFramework(inFramework, inNative, r.drawn);
	}
	return r;
}

struct SBest {
	STime framework, native;
	bool drawn;
};

void KeepBest(STime &ioBest, const STime &inTime)
{
	ioBest.wall = std::min(ioBest.wall, inTime.wall);
	ioBest.cpu = std::min(ioBest.cpu, inTime.cpu);
}

struct SSide {
	u32 count;
	SFramework framework;
	HWND native, list;
	SBest best;
};

void PrintBest(const SSide &inSide)
{
	const SBest &b = inSide.best;
	std::printf("%u rows, best: list view %.3f / %.3f ms, list box %.3f / %.3f ms per page: %.2fx / %.2fx "
		"(goal <= 1.5)\n", (unsigned)inSide.count, b.framework.wall, b.framework.cpu, b.native.wall, b.native.cpu,
		b.framework.wall / b.native.wall, b.framework.cpu / b.native.cpu);
}

// Both sizes in every round, so a busy moment of the machine weighs on both alike.
int Run()
{
	CApplication app;
	HFONT font = ::CreateFontIndirectA(&_UFGetDefaultFont()->font);
	SSide sides[2] = { { 10000, {}, nullptr, nullptr, {} }, { 100000, {}, nullptr, nullptr, {} } };
	for (SSide &side : sides) {
		side.framework = NewFrameworkWindow(side.count);
		side.native = NewNativeWindow(font, side.count, side.list);
		side.best = { { 1e30, 1e30 }, { 1e30, 1e30 }, true };
	}
	std::printf("%u page-downs a round, ms per page (wall clock / processor time):\n", (unsigned)kPages);
	for (u32 round = 1; round <= kRounds; round++) {
		for (SSide &side : sides) {
			SRound r = RunRound(round, side.framework, side.native, side.list);
			std::printf("  round %u, %u rows: list view %.3f / %.3f, list box %.3f / %.3f\n", (unsigned)round,
				(unsigned)side.count, r.framework.wall, r.framework.cpu, r.native.wall, r.native.cpu);
			KeepBest(side.best.framework, r.framework);
			KeepBest(side.best.native, r.native);
			side.best.drawn = side.best.drawn && r.drawn;
		}
	}
	for (const SSide &side : sides) PrintBest(side);
	const SBest &small = sides[0].best, &large = sides[1].best;
	std::printf("growth from 10,000 to 100,000 rows: list view %.2fx / %.2fx (goal <= 1.2), list box %.2fx / %.2fx\n",
		large.framework.wall / small.framework.wall, large.framework.cpu / small.framework.cpu,
		large.native.wall / small.native.wall, large.native.cpu / small.native.cpu);
	for (SSide &side : sides) {
		delete side.framework.window;
		::DestroyWindow(side.native);
	}
	::DeleteObject(font);
	return small.drawn && large.drawn ? 0 : 1;
}

}

int main()
{
	try {
		return Run();
	} catch (const SError &err) {
		std::printf("error %d/%d\n", (int)err.type, (int)err.id);
		return 1;
	}
}
