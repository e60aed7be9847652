// Redrawing a window of 400 push buttons, 400 check boxes and 200 labels: the framework's views through the
// window's double-buffered drawing, against the same controls as native child windows of a plain window, with the
// same font and sizes. Both sides are checked to have drawn.
#include "Win.h"
#include "CApplication.h"
#include "CButtonView.h"
#include "CCheckBoxView.h"
#include "CContainerView.h"
#include "CLabelView.h"
#include "CWindow.h"
#include "UApplication.h"
#include "UError.h"
#include "UGraphics_W.h"
#include "UWindow_W.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

const s32 kWidth = 1200, kHeight = 960;
const SRect kContent(20, 40, 20 + kWidth, 40 + kHeight);
const u32 kRedraws = 100, kRounds = 3;
enum { kButtons = 400, kChecks = 400, kLabels = 200 };
enum { kButton, kCheck, kLabel };

// ControlAt builds one of these per index and both windows are made from it, so each side gets the
// same kinds, positions and titles.
struct SControl {
	u8 kind;
	SRect bounds;	// content coordinates
	u8 title[16];	// length-prefixed
};

// 20 rows of 20 buttons (56 x 18), 20 rows of 20 check boxes (56 x 16), 20 rows of 10 labels (116 x 12).
SControl ControlAt(u32 inIndex)
{
	SControl c = {};
	u32 i = inIndex;
	const char *prefix;
	if (i < kButtons) {
		c.kind = kButton;
		// Index 21 is column 1, row 1: SRect(62, 21, 118, 39), 56 by 18.
		c.bounds = SRect(i % 20 * 60 + 2, i / 20 * 20 + 1, i % 20 * 60 + 58, i / 20 * 20 + 19);
		prefix = "B";
	} else if ((i -= kButtons) < kChecks) {
		c.kind = kCheck;
		// Check boxes start below the 20 button rows of 20 pixels; check index 21 gives SRect(62,
		// 416, 118, 432).
		c.bounds = SRect(i % 20 * 60 + 2, 400 + i / 20 * 16, i % 20 * 60 + 58, 416 + i / 20 * 16);
		prefix = "C";
	} else {
		i -= kChecks;
		c.kind = kLabel;
		// Labels start at 720, below 20 rows of 16-pixel checks; label index 13 gives SRect(362,
		// 732, 478, 744).
		c.bounds = SRect(i % 10 * 120 + 2, 720 + i / 10 * 12, i % 10 * 120 + 118, 732 + i / 10 * 12);
		prefix = "Label ";
	}
	// i now counts within its kind, so titles run B0 to B399, C0 to C399 and Label 0 to Label 199.
	// The longest, "Label 199", fits the 15 bytes after the length byte, so snprintf's return
	// equals what it wrote and becomes the length.
	c.title[0] = (u8)std::snprintf((char *)c.title + 1, sizeof(c.title) - 1, "%s%u", prefix, (unsigned)i);
	return c;
}

void AddView(CContainerView *inRoot, const SControl &inControl)
{
	CView *v;
	if (inControl.kind == kButton) {
		v = new CButtonView(inRoot, inControl.bounds, 0, inControl.title, false, nullptr);
	} else if (inControl.kind == kCheck) {
		CCheckBoxView *box = new CCheckBoxView(inRoot, inControl.bounds);
		box->SetTitle(inControl.title + 1, inControl.title[0]);
		box->SetFont(_UFGetDefaultFont());	// null would mean whatever font the image holds
		v = box;
	} else {
		v = new CLabelView(inRoot, inControl.bounds, inControl.title, nullptr);
	}
	// A view is drawn only when visible, as is the container at its own SetVisible call.
	v->SetVisible(true);
}

CWindow *NewFrameworkWindow()
{
	CWindow *win = new CWindow(kContent, windowLayer_Document);
	UWindow::SetTitle(win->mWindow, (const u8 *)"\x09" "Framework");
	CContainerView *root = new CContainerView(win, SRect(0, 0, kWidth, kHeight));
	root->SetVisible(true);
	for (u32 i = 0; i < kButtons + kChecks + kLabels; i++) AddView(root, ControlAt(i));
	return win;
}

LRESULT CALLBACK HostProc(HWND inWnd, UINT inMsg, WPARAM inW, LPARAM inL)
{
	return ::DefWindowProcA(inWnd, inMsg, inW, inL);
}

HWND NewNativeWindow(HFONT inFont)
{
	WNDCLASSA wc = {};
	wc.lpfnWndProc = HostProc;
	wc.hInstance = ::GetModuleHandleA(nullptr);
	wc.hbrBackground = ::GetSysColorBrush(COLOR_MENU);	// the framework window's background
	wc.lpszClassName = "ViewsBenchHost";
	::RegisterClassA(&wc);
	const DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
	// AdjustWindowRectEx grows the rectangle so the client area, not the frame, equals kContent,
	// matching the framework window.
	RECT frame = { kContent.left, kContent.top, kContent.right, kContent.bottom };
	::AdjustWindowRectEx(&frame, style, FALSE, 0);
	HWND host = ::CreateWindowExA(0, wc.lpszClassName, "Native", style, frame.left, frame.top,
		frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, wc.hInstance, nullptr);
	for (u32 i = 0; i < kButtons + kChecks + kLabels; i++) {
		SControl c = ControlAt(i);
		const char *cls = c.kind == kLabel ? "STATIC" : "BUTTON";
		DWORD kind = c.kind == kButton ? BS_PUSHBUTTON : c.kind == kCheck ? BS_AUTOCHECKBOX : SS_LEFT;
		char title[16];
		// %.*s copies exactly title[0] bytes, turning the length-prefixed title into a terminated
		// one.
		std::snprintf(title, sizeof(title), "%.*s", c.title[0], (const char *)c.title + 1);
		HWND child = ::CreateWindowExA(0, cls, title, WS_CHILD | WS_VISIBLE | kind, c.bounds.left, c.bounds.top,
			c.bounds.GetWidth(), c.bounds.GetHeight(), host, nullptr, wc.hInstance, nullptr);
		::SendMessageA(child, WM_SETFONT, (WPARAM)inFont, FALSE);
	}
	return host;
}

// Lets the system and the framework finish showing, hiding and painting.
void Settle()
{
	// About a quarter second: five passes of the framework's message processing, each followed by
	// a 50 ms sleep.
	for (int i = 0; i < 5; i++) {
		UApplication::Process();
		::Sleep(50);
	}
}

// Painting black before timing means HasDrawn can only pass on pixels the timed redraws drew.
void Blacken(HWND inWnd)
{
	HDC dc = ::GetDC(inWnd);
	RECT r = { 0, 0, kWidth, kHeight };
	::FillRect(dc, &r, (HBRUSH)::GetStockObject(BLACK_BRUSH));
	::ReleaseDC(inWnd, dc);
	::GdiFlush();
}

// Counts pixels exactly equal to inColor, one GetPixel call each.
u32 CountNear(HDC inDC, const SRect &inRect, COLORREF inColor)
{
	u32 n = 0;
	for (s32 y = inRect.top; y < inRect.bottom; y++)
		for (s32 x = inRect.left; x < inRect.right; x++)
			if (::GetPixel(inDC, x, y) == inColor) n++;
	return n;
}

// The last redraw painted over the black: a button face, a check box's white box and a label's text are there.
bool HasDrawn(HWND inWnd, const char *inSide)
{
	HDC dc = ::GetDC(inWnd);
	SControl button = ControlAt(0), check = ControlAt(kButtons), label = ControlAt(kButtons + kChecks);
	COLORREF face = ::GetPixel(dc, button.bounds.left + 4, button.bounds.top + 4);
	// For check 0, bounds (2, 400, 58, 416): boxTop is 402 and the sample is (10, 408), the row at
	// the control's middle.
	s32 boxTop = check.bounds.top + check.bounds.GetHeight() / 2 - 6;
	COLORREF box = ::GetPixel(dc, check.bounds.left + 8, boxTop + 6);
	// Label 0 covers (2, 720, 118, 732), so 116 by 12 pixels are scanned for text.
	u32 ink = CountNear(dc, label.bounds, ::GetSysColor(COLOR_WINDOWTEXT));
	::ReleaseDC(inWnd, dc);
	bool ok = face == ::GetSysColor(COLOR_BTNFACE) && box == ::GetSysColor(COLOR_WINDOW) && ink > 0;
	if (!ok)
		std::printf("  %s did not draw: face %06lX, box %06lX, %u text pixels\n", inSide, (unsigned long)face,
			(unsigned long)box, (unsigned)ink);
	return ok;
}

double MsPerRedraw(const std::function<void()> &inRedraw)
{
	// One untimed redraw first keeps first-call costs out of the figure.
	inRedraw();	// warm
	auto start = std::chrono::steady_clock::now();
	for (u32 i = 0; i < kRedraws; i++) inRedraw();
	::GdiFlush();
	std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
	return spent.count() / kRedraws;
}

struct SRound {
	double framework, native;
	bool drawn;
};

SRound RunRound(CWindow *inFramework, HWND inNative)
{
	SRound r = {};
	HWND fw = _Rec(inFramework->mWindow)->hwnd;
	::ShowWindow(inNative, SW_HIDE);
	UWindow::SetVisible(inFramework->mWindow, 1);
	Settle();
	Blacken(fw);
	r.framework = MsPerRedraw([&]() { inFramework->Draw(SRect(0, 0, kWidth, kHeight)); });
	r.drawn = HasDrawn(fw, "framework");
	UWindow::SetVisible(inFramework->mWindow, 0);
	::ShowWindow(inNative, SW_SHOW);
	Settle();
	Blacken(inNative);
	// RDW_UPDATENOW paints synchronously, with RDW_ALLCHILDREN taking every control along, so each
	// call's painting is done before it returns.
	r.native = MsPerRedraw([&]() {
		::RedrawWindow(inNative, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
	});
	// A round counts as drawn only if both sides pass.
	r.drawn = HasDrawn(inNative, "native") && r.drawn;
	return r;
}

int Run()
{
	CApplication app;
	// The native controls get a font made from the framework's default font, so both sides draw
	// the same text.
	HFONT font = ::CreateFontIndirectA(&_UFGetDefaultFont()->font);
	CWindow *framework = NewFrameworkWindow();
	HWND native = NewNativeWindow(font);
	std::printf("Redraw of %u push buttons, %u check boxes and %u labels, %u times a round, ms per redraw:\n",
		(unsigned)kButtons, (unsigned)kChecks, (unsigned)kLabels, (unsigned)kRedraws);
	// The best figure is the smallest milliseconds per redraw over the rounds.
	double bestFramework = 1e30, bestNative = 1e30;
	bool drawn = true;
	for (u32 round = 1; round <= kRounds; round++) {
		SRound r = RunRound(framework, native);
		std::printf("  round %u: views %.2f, native controls %.2f (%.2fx)\n", (unsigned)round, r.framework,
			r.native, r.framework / r.native);
		bestFramework = std::min(bestFramework, r.framework);
		bestNative = std::min(bestNative, r.native);
		drawn = drawn && r.drawn;
	}
	std::printf("best: views %.2f ms, native controls %.2f ms per redraw: %.2fx (goal <= 1.0)\n", bestFramework,
		bestNative, bestFramework / bestNative);
	// The native window is destroyed before its controls' font is deleted.
	delete framework;
	::DestroyWindow(native);
	::DeleteObject(font);
	// The exit code reflects only whether every round drew, not the timing goal.
	return drawn ? 0 : 1;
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
