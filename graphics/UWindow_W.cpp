/*
 * Implements top-level windows on Win32. Each TWindow has an SWindow record, attached to its HWND
 * and linked into _gLayerHead: a list sorted by layer number with each layer's front window first,
 * which position-change handling keeps in step with the system's stacking. States come from
 * visibility, the foreground window and the frontmost visible popup or modal, and each change
 * reaches the handler as a queued msg_WindowState. Refreshes can be gathered into per-window
 * regions while a batch is open, and drawing goes to an off-screen bitmap between BeginDraw and
 * EndDraw or AbortDraw. The toolkit's CWindowHooks serve drops, placement and snapping.
 */
#include "UWindow_W.h"
#include "UApplication.h"
#include "UError.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UPixmap.h"
#include "URez.h"
#include <shellapi.h>
#include <algorithm>
#include <cstring>
#include <vector>

// Every window from New until Dispose, popups (layer 1) first, and front to back within a layer.
SWindow *_gLayerHead = nullptr;
// The window that holds the toolkit's mouse capture, set by SetMouseCaptureWindow.
SWindow *_gCaptureWindow = nullptr;
// The window the mouse was last seen in, for enter and leave messages.
SWindow *_gMouseInWindow = nullptr;
HCURSOR _gArrowCursor = nullptr;
// Set when the program is deactivated and cleared by the next relayering.
bool _gRelayer = false;
// When SetVisible shows this window in front, it goes to the top without being made the foreground
// window.
HWND _TTWin = nullptr;

namespace {

class CNoHooks : public CWindowHooks {};
CNoHooks gNoHooks;
// Points at gNoHooks until SetHooks installs the toolkit's hooks, so it is never null.
CWindowHooks *gHooks = &gNoHooks;
SKeyCmd *gKeyCmds = nullptr;
u32 gKeyCmdCount = 0;
TMessageProc gKeyCmdProc = nullptr;
void *gKeyCmdContext = nullptr;
// Stays 0 until the first New registers the class; GetFocus answers none while it is 0.
ATOM gWindowClass = 0;
u32 gRefreshBatchDepth = 0;
SWindow *gBatchedHead = nullptr;	// the windows holding gathered refreshes

// A window holds batchedRgn exactly while it is linked in gBatchedHead, which Gather and
// _WNSendRefreshBatch keep, so the walk finds it.
void DropBatched(SWindow *inWindow)
{
	if (!inWindow->batchedRgn) return;
	SWindow **link = &gBatchedHead;
	while (*link != inWindow) link = &(*link)->batchedNext;
	*link = inWindow->batchedNext;
	::DeleteObject(inWindow->batchedRgn);
	inWindow->batchedRgn = nullptr;
}

// Adds the area to the window's gathered refreshes; false when it cannot be gathered and must be asked at once.
bool Gather(SWindow *inWindow, const RECT &inRect)
{
	// The first area creates the region and links the window at the head of the list; later areas
	// are united into it.
	if (!inWindow->batchedRgn) {
		inWindow->batchedRgn = ::CreateRectRgnIndirect(&inRect);
		if (!inWindow->batchedRgn) return false;
		inWindow->batchedNext = gBatchedHead;
		gBatchedHead = inWindow;
		return true;
	}
	HRGN area = ::CreateRectRgnIndirect(&inRect);
	// On failure the caller invalidates the area at once, and the region keeps what it already
	// gathered.
	if (!area) return false;
	bool ok = ::CombineRgn(inWindow->batchedRgn, inWindow->batchedRgn, area, RGN_OR) != ERROR;
	::DeleteObject(area);
	return ok;
}

SWindow *Rec(TWindow inWindow)
{
	Require(inWindow);
	return _Rec(inWindow);
}

u8 NormalLayer(u16 inLayer)
{
	// Layers 1 to 3 stand, and anything else becomes a document window: 0 and 7 both give 4.
	return inLayer >= 1 && inLayer <= 3 ? (u8)inLayer : 4;
}

void PickStyles(u8 inLayer, u16 inOptions, s16 inStyle, DWORD &outStyle, DWORD &outExStyle)
{
	bool resizable = (inOptions & windowOption_Resizable) != 0;
	switch (inLayer) {
		case 1:
			// Style 1 gives a bare popup, and any other style gets a border and a sizing frame.
			outStyle = inStyle == 1 ? WS_POPUP : WS_POPUP | WS_BORDER | WS_THICKFRAME;
			outExStyle = 0;
			break;
		case 2:
			outStyle = resizable ? WS_OVERLAPPEDWINDOW : WS_CAPTION;
			outExStyle = resizable ? 0 : WS_EX_DLGMODALFRAME;
			break;
		case 3:
			outStyle = resizable ? WS_OVERLAPPEDWINDOW : WS_CAPTION;
			// Floating windows are always tool windows; those that are not resizable also get a
			// dialog frame.
			outExStyle = resizable ? WS_EX_TOOLWINDOW : WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
			break;
		default:
			// Document windows that are not resizable keep the system menu and the minimise box
			// but have no sizing frame or maximise box.
			outStyle = resizable ? WS_OVERLAPPEDWINDOW : WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
			outExStyle = resizable ? WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE
				: WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME;
			break;
	}
}

void RegisterWindowClass()
{
	if (gWindowClass) return;
	WNDCLASSEXA wc = {};
	wc.cbSize = sizeof(wc);
	// CS_DBLCLKS is needed for the double-click messages that the window procedure turns into
	// presses with kMod_DoubleClick.
	wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
	wc.lpfnWndProc = _WNWindowProc;
	wc.hInstance = ::GetModuleHandleA(nullptr);
	wc.hIcon = ::LoadIconA(nullptr, IDI_APPLICATION);
	wc.hIconSm = wc.hIcon;
	wc.lpszClassName = "UWindow";
	gWindowClass = ::RegisterClassExA(&wc);
	if (!gWindowClass) _FailLastWinError(__FILE__, __LINE__);
}

void PlaceBehind(HWND inWnd, HWND inAfter, UINT inFlags)
{
	::SetWindowPos(inWnd, inAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | inFlags);
}

// Inserts the window at the front of its layer; the window before it in the list, null when it is first.
SWindow *InsertAtFrontOfLayer(SWindow *inWindow)
{
	// The walk passes windows of lower layer numbers. In the list popup, float, doc, a new float
	// stops at the old one, goes in before it, and the popup is returned.
	SWindow **link = &_gLayerHead;
	SWindow *prev = nullptr;
	while (*link && (*link)->layer < inWindow->layer) {
		prev = *link;
		link = &(*link)->next;
	}
	inWindow->next = *link;
	*link = inWindow;
	return prev;
}

void PutInLayer(SWindow *inWindow)
{
	SWindow *prev = InsertAtFrontOfLayer(inWindow);
	// The native stacking follows the list: behind the last window of a higher layer, or on top
	// when there is none.
	PlaceBehind(inWindow->hwnd, prev ? prev->hwnd : HWND_TOP, 0);
}

void FrameOf(const SWindow *inWindow, const SRect &inContent, SRect &outFrame)
{
	// The insets lead from the content to the outer frame: content (100,100,300,200) with insets
	// 4, 23, 4, 4 gives the frame (96,77,304,204).
	outFrame = SRect(inContent.left - inWindow->leftInset, inContent.top - inWindow->topInset,
		inContent.right + inWindow->rightInset, inContent.bottom + inWindow->bottomInset);
}

void ContentOf(const SWindow *inWindow, const SRect &inFrame, SRect &outContent)
{
	outContent = SRect(inFrame.left + inWindow->leftInset, inFrame.top + inWindow->topInset,
		inFrame.right - inWindow->rightInset, inFrame.bottom - inWindow->bottomInset);
}

void NormalFrame(HWND inWnd, SRect &outFrame)
{
	WINDOWPLACEMENT wp = {};
	wp.length = sizeof(wp);
	::GetWindowPlacement(inWnd, &wp);
	outFrame = SRect(wp.rcNormalPosition.left, wp.rcNormalPosition.top, wp.rcNormalPosition.right,
		wp.rcNormalPosition.bottom);
}

void Evaluate(SWindow *inWindow)
{
	// An invisible window is Hidden. A visible window that is not the foreground window becomes
	// Inactive when it was Hidden, Blocked or Foreground. The foreground window becomes Foreground
	// unless it is Disposing, and that ends a Blocked state. A change is queued as a state message
	// through ReplaceMessage at priority 12.
	u8 state = inWindow->state;
	if (!::IsWindowVisible(inWindow->hwnd)) state = windowState_Hidden;
	else if (::GetForegroundWindow() != inWindow->hwnd) {
		if (state == 1 || state == 2 || state == 4) state = windowState_Inactive;
	} else if (state != windowState_Disposing) state = windowState_Foreground;
	if (state == inWindow->state) return;
	inWindow->state = state;
	if (inWindow->proc)
		UApplication::ReplaceMessage(msg_WindowState, nullptr, 0, 12, inWindow->proc, inWindow->context,
			_Obj(inWindow));
}

// Ours, listed and not going.
SWindow *LiveWindowOfHwnd(HWND inWnd)
{
	// The class atom is checked before the handle's record is read, and the record counts only
	// when it is still linked.
	if (!inWnd || ::GetClassWord(inWnd, GCW_ATOM) != gWindowClass) return nullptr;
	SWindow *rec = _RecOfHwnd(inWnd);
	for (SWindow *w = _gLayerHead; w; w = w->next)
		if (w == rec) return w->state == windowState_Disposing ? nullptr : w;
	return nullptr;
}

// A modal dialog that goes while active gives the activation back to the window that opened it: left to the
// system, it would go to the next window in the native stacking order, often another one above the opener.
void ReturnActivation(SWindow *inWindow)
{
	// The opener is cleared in every case, so the activation is handed back only once.
	SWindow *opener = inWindow->opener;
	inWindow->opener = nullptr;
	if (!opener || ::GetActiveWindow() != inWindow->hwnd || !::IsWindowVisible(opener->hwnd)) return;
	::SetActiveWindow(opener->hwnd);
}

// Nothing keeps a pointer to a window that goes.
void ForgetOpener(SWindow *inWindow)
{
	// Windows that this one opened drop their link to it.
	for (SWindow *w = _gLayerHead; w; w = w->next)
		if (w->opener == inWindow) w->opener = nullptr;
}

void Block(SWindow *inWindow)
{
	// The state is set, and a message is queued even when the window was already Blocked.
	inWindow->state = windowState_Blocked;
	if (inWindow->proc)
		UApplication::ReplaceMessage(msg_WindowState, nullptr, 0, 12, inWindow->proc, inWindow->context,
			_Obj(inWindow));
}

// On one axis: pulled inside the reference, then cut to it; minimum sizes are not applied.
void KeepInside(s32 &ioLow, s32 &ioHigh, s32 inLowInset, s32 inHighInset, s32 inRefLow, s32 inRefHigh)
{
	s32 frameLow = ioLow - inLowInset, frameHigh = ioHigh + inHighInset;
	if (frameLow < inRefLow) {
		s32 d = inRefLow - frameLow;
		ioLow += d;
		ioHigh += d;
		if (ioHigh + inHighInset > inRefHigh) ioHigh = inRefHigh - inHighInset;
	} else if (frameHigh > inRefHigh) {
		s32 d = frameHigh - inRefHigh;
		ioLow -= d;
		ioHigh -= d;
		if (ioLow - inLowInset < inRefLow) ioLow = inRefLow + inLowInset;
	}
}

void PlaceTopLeft(const SWindow *inWindow, const SRect &inRef, SRect &ioContent)
{
	// The content goes 10 in from the reference's left edge and 10 below its top plus the top
	// inset, so the caption stays inside the reference.
	ioContent.MoveTo(inRef.left + 10, inRef.top + inWindow->topInset + 10);
}

// The free-spot placement among the visible floating windows, on frame rectangles.
void FreeSpot(SWindow *inWindow, SRect &ioContent)
{
	// A maximised window is left where it is. The candidate is the window's restored frame, and
	// the bounds passed in are replaced by the content of the result.
	if (::IsZoomed(inWindow->hwnd)) return;
	SRect c, s;
	NormalFrame(inWindow->hwnd, c);
	_GetScreenBounds(s);
	s32 w = c.GetWidth(), h = c.GetHeight();
	// The hooks list the windows from index 1. Each visible floating window that overlaps the
	// candidate moves it once, and later moves are not checked against earlier windows.
	for (u32 i = 1; TWindow native = _WNHooks().GetListedWindow(i); i++) {
		SWindow *other = _Rec(native);
		if (other == inWindow || other->layer != 3 || !::IsWindowVisible(other->hwnd)) continue;
		SRect o;
		NormalFrame(other->hwnd, o);
		if (!c.Intersects(o)) continue;
		// A side is possible only when the whole frame fits between that neighbour's edge and the
		// screen's edge.
		bool up = o.top - h >= s.top, down = o.bottom + h <= s.bottom;
		bool left = o.left - w >= s.left, right = o.right + w <= s.right;
		auto vertical = [&]() {
			// The candidate moves away from the neighbour's centre: when the neighbour's centre is
			// at or below the candidate's, it goes above if there is room, otherwise below. The
			// sums are s64 so that they cannot overflow.
			if ((s64)o.top + o.bottom >= (s64)c.top + c.bottom && up) c.MoveTo(c.left, o.top - h);
			else if (down) c.MoveTo(c.left, o.bottom);
			else if (up) c.MoveTo(c.left, o.top - h);
			else return false;
			return true;
		};
		auto horizontal = [&]() {
			if ((s64)o.left + o.right >= (s64)c.left + c.right && left) c.MoveTo(o.left - w, c.top);
			else if (right) c.MoveTo(o.right, c.top);
			else if (left) c.MoveTo(o.left - w, c.top);
			else return false;
			return true;
		};
		// A wide neighbour pushes the candidate up or down, and a tall one pushes it left or
		// right; the other axis is tried when the first has no room. For example, candidate
		// (100,100,300,200) against (150,150,450,250) on a screen from 0 goes above it, to
		// (100,50,300,150).
		if (o.GetHeight() < o.GetWidth()) {
			if (!vertical()) horizontal();
		} else {
			if (!horizontal()) vertical();
		}
	}
	ContentOf(inWindow, c, ioContent);
}

}

void UWindow::Init()
{
	// The arrow that OnMouseMove sets when the mouse enters one of our windows.
	if (!_gArrowCursor) _gArrowCursor = ::LoadCursorA(nullptr, IDC_ARROW);
}

void UWindow::SetHooks(CWindowHooks *inHooks)
{
	gHooks = inHooks ? inHooks : &gNoHooks;
}

CWindowHooks &_WNHooks()
{
	return *gHooks;
}

TWindow UWindow::New(const SRect &inBounds, u16 inLayer, u16 inOptions, s16 inStyle)
{
	u8 layer = NormalLayer(inLayer);
	DWORD style, exStyle;
	PickStyles(layer, inOptions, inStyle, style, exStyle);
	RegisterWindowClass();
	SWindow *w = (SWindow *)UMemory::NewClear(sizeof(SWindow));
	// The guard frees the record if any step fails before the HWND holds it.
	StPtr guard((TPtr)w);
	w->options = inOptions;
	w->style = inStyle;
	w->layer = layer;
	w->state = windowState_Hidden;
	RECT frame = { inBounds.left, inBounds.top, inBounds.right, inBounds.bottom };
	// Floating windows take their insets from a resizable tool-window frame.
	BOOL ok = layer == 3 ? ::AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_TOOLWINDOW)
		: ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
	if (!ok) _FailLastWinError(__FILE__, __LINE__);
	// Each inset is the distance from the content to the frame on that side, kept in a byte.
	w->leftInset = (u8)(inBounds.left - frame.left);
	w->topInset = (u8)(inBounds.top - frame.top);
	w->rightInset = (u8)(frame.right - inBounds.right);
	w->bottomInset = (u8)(frame.bottom - inBounds.bottom);
	// These limits hold until SetLimits is called.
	w->minWidth = w->minHeight = 100;
	w->maxWidth = w->maxHeight = 30000;
	w->hwnd = ::CreateWindowExA(exStyle, "UWindow", "", style, frame.left, frame.top, frame.right - frame.left,
		frame.bottom - frame.top, nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
	if (!w->hwnd) _FailLastWinError(__FILE__, __LINE__);
	::SetWindowLongPtrA(w->hwnd, GWLP_USERDATA, (LONG_PTR)w);
	guard.Release();
	// Only windows outside the popup layer take drops, and Dispose revokes the same set.
	if (layer != 1) _WNHooks().RegisterForDrop(_Obj(w));
	// The window goes to the front of its layer while it is still hidden.
	PutInLayer(w);
	return _Obj(w);
}

void UWindow::Dispose(TWindow inWindow)
{
	if (!inWindow) return;
	SWindow *w = _Rec(inWindow);
	// Disposing comes first, so that LiveWindowOfHwnd, GetFocus, _GetTopVisibleModalWindow and
	// _CheckWindowStates pass over the window during the teardown.
	w->state = windowState_Disposing;
	// Its handler is being taken down: nothing reaches it while the activation moves.
	TMessageProc proc = w->proc;
	w->proc = nullptr;
	ReturnActivation(w);
	w->proc = proc;
	ForgetOpener(w);
	// An open off-screen draw is freed with the window.
	if (w->drawImage) AbortDraw(inWindow);
	if (w->backBrush) ::DeleteObject(w->backBrush);
	w->backBrush = nullptr;
	// Gathered refreshes are dropped, so a batch never invalidates a destroyed window.
	DropBatched(w);
	if (w->layer != 1) _WNHooks().RevokeForDrop(inWindow);
	::DestroyWindow(w->hwnd);
	_RemoveFromLayer(w);
	// Messages still queued for this window's handler are flushed before the record is freed, and
	// the shared mouse pointers are cleared.
	UApplication::FlushMessages(w->proc, w->context, inWindow);
	if (_gMouseInWindow == w) _gMouseInWindow = nullptr;
	if (_gCaptureWindow == w) _gCaptureWindow = nullptr;
	UMemory::Dispose((TPtr)w);
}

// Setting a shown window's title redraws its caption at once, a costly step in the middle of the work that asked
// for it; like the rest of the window's drawing, it waits for the next paint, which comes after that work.
void UWindow::SetTitle(TWindow inWindow, const u8 *inTitle)
{
	SWindow *w = Rec(inWindow);
	// A null title, or a length byte of 0, sets an empty title.
	u32 length = inTitle ? inTitle[0] : 0;
	if (length) UMemory::Copy(w->pendingTitle, inTitle + 1, length);
	w->pendingTitle[length] = 0;
	RECT client = {};
	// A shown window with a non-empty client gets one pixel invalidated, and its title is set at
	// the next paint. While a title is already pending, only the text is replaced.
	if (::IsWindowVisible(w->hwnd) && ::GetClientRect(w->hwnd, &client) && !::IsRectEmpty(&client)) {
		if (w->titlePending) return;
		RECT corner = { 0, 0, 1, 1 };
		if (::InvalidateRect(w->hwnd, &corner, FALSE)) {
			w->titlePending = true;
			return;
		}
	}
	// A hidden or minimised window is not painted, so its title is set at once.
	w->titlePending = false;
	if (!::SetWindowTextA(w->hwnd, w->pendingTitle)) _FailLastWinError(__FILE__, __LINE__);
}

// Inside the window procedure: a failure leaves the old title, as a refused paint would.
void _WNApplyPendingTitle(SWindow *inWindow)
{
	// Inside the window procedure: a failure leaves the old title, as a refused paint would.
	if (!inWindow->titlePending) return;
	inWindow->titlePending = false;
	::SetWindowTextA(inWindow->hwnd, inWindow->pendingTitle);
}

u32 UWindow::GetTitle(TWindow inWindow, void *outText, u32 inMaxSize)
{
	SWindow *w = Rec(inWindow);
	if (!outText || !inMaxSize) return 0;
	// A pending title is answered from the pending text, cut to fit with its terminator: "Report"
	// with inMaxSize 4 gives "Rep" and 3.
	if (w->titlePending) {
		u32 length = (u32)std::min<size_t>(std::strlen(w->pendingTitle), inMaxSize - 1);
		UMemory::Copy(outText, w->pendingTitle, length);
		static_cast<char *>(outText)[length] = 0;
		return length;
	}
	return (u32)::GetWindowTextA(w->hwnd, (char *)outText, (int)std::min<u32>(inMaxSize, INT32_MAX));
}

void UWindow::SetRef(TWindow inWindow, void *inRef)
{
	Rec(inWindow)->ref = inRef;
}

void *UWindow::GetRef(TWindow inWindow)
{
	return Rec(inWindow)->ref;
}

void UWindow::SetVisible(TWindow inWindow, u32 inMode)
{
	SWindow *w = Rec(inWindow);
	if (inMode == 0) {
		// Hiding first gives the activation back to the opener of a modal that was active.
		ReturnActivation(w);
		::ShowWindow(w->hwnd, SW_HIDE);
	} else if (inMode == 2) {
		// Mode 2 shows the window at the bottom of all windows, without activating it.
		PlaceBehind(w->hwnd, HWND_BOTTOM, SWP_SHOWWINDOW);
	} else if (w->hwnd == _TTWin) {
		PlaceBehind(w->hwnd, HWND_TOP, SWP_SHOWWINDOW);
	} else {
		HWND active = ::GetActiveWindow();
		SWindow *activeRec = active ? _RecOfHwnd(active) : nullptr;
		bool isOurs = activeRec && ::GetClassWord(active, GCW_ATOM) == gWindowClass;
		// A modal dialog remembers the window that was active, if that window is ours and not
		// going.
		if (w->layer == 2 && active != w->hwnd) w->opener = LiveWindowOfHwnd(active);
		// A floating or document window shown while one of our modal dialogs is active goes just
		// behind that dialog rather than above it.
		if ((w->layer == 3 || w->layer == 4) && isOurs && activeRec->layer == 2) {
			PlaceBehind(w->hwnd, active, SWP_SHOWWINDOW);
		} else {
			::SetWindowPos(w->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
			::SetForegroundWindow(w->hwnd);
		}
	}
	// States are worked out again after any change of visibility.
	_CheckWindowStates();
}

bool UWindow::IsVisible(TWindow inWindow)
{
	return ::IsWindowVisible(Rec(inWindow)->hwnd) != 0;
}

void UWindow::SetBackColor(TWindow inWindow, const SColor &inColor)
{
	SWindow *w = Rec(inWindow);
	// Each channel keeps its high byte, so 0xFFFF gives 255, and PALETTERGB matches the colour
	// against the selected palette.
	HBRUSH brush = ::CreateSolidBrush(PALETTERGB(inColor.red >> 8, inColor.green >> 8, inColor.blue >> 8));
	if (w->backBrush) ::DeleteObject(w->backBrush);
	w->backBrush = brush;
}

void UWindow::SetBackPattern(TWindow inWindow, u32)
{
	// Only checks the window.
	Rec(inWindow);
}

u16 UWindow::GetLayer(TWindow inWindow)
{
	return Rec(inWindow)->layer;
}

u16 UWindow::GetState(TWindow inWindow)
{
	return Rec(inWindow)->state;
}

void UWindow::SetBounds(TWindow inWindow, const SRect &inBounds)
{
	SWindow *w = Rec(inWindow);
	SRect f;
	FrameOf(w, inBounds, f);
	// The content bounds are turned into the outer frame that the system moves.
	if (!::MoveWindow(w->hwnd, f.left, f.top, f.GetWidth(), f.GetHeight(), TRUE))
		_FailLastWinError(__FILE__, __LINE__);
}

void UWindow::GetBounds(TWindow inWindow, SRect &outBounds)
{
	SWindow *w = Rec(inWindow);
	WINDOWPLACEMENT wp = {};
	wp.length = sizeof(wp);
	if (!::GetWindowPlacement(w->hwnd, &wp)) _FailLastWinError(__FILE__, __LINE__);
	// A maximised window reports its maximised place plus the insets, with its current client
	// size. Otherwise the restored frame minus the insets is reported.
	if (::IsZoomed(w->hwnd)) {
		RECT client;
		::GetClientRect(w->hwnd, &client);
		s32 left = wp.ptMaxPosition.x + w->leftInset, top = wp.ptMaxPosition.y + w->topInset;
		outBounds = SRect(left, top, left + client.right, top + client.bottom);
		return;
	}
	SRect frame(wp.rcNormalPosition.left, wp.rcNormalPosition.top, wp.rcNormalPosition.right,
		wp.rcNormalPosition.bottom);
	ContentOf(w, frame, outBounds);
}

void UWindow::SetLimits(TWindow inWindow, s32 inMinWidth, s32 inMinHeight, s32 inMaxWidth, s32 inMaxHeight)
{
	SWindow *w = Rec(inWindow);
	// Minimums are held between 16 and 30000, and maximums at no more than 30000 and no less than
	// the minimum. For example, (0, 50, 20000, 10) gives a minimum of 16×50 and a maximum of
	// 20000×50.
	s32 minW = std::min(std::max(inMinWidth, 16), 30000), minH = std::min(std::max(inMinHeight, 16), 30000);
	s32 maxW = std::max(std::min(inMaxWidth, 30000), minW), maxH = std::max(std::min(inMaxHeight, 30000), minH);
	w->minWidth = (s16)minW;
	w->minHeight = (s16)minH;
	w->maxWidth = (s16)maxW;
	w->maxHeight = (s16)maxH;
}

bool UWindow::GetAutoBounds(TWindow inWindow, u16 inCode, const SRect &inRef, SRect &outBounds)
{
	SWindow *w = Rec(inWindow);
	SRect c;
	// Every code starts from the current content bounds, and the result is true only when they
	// change.
	GetBounds(inWindow, c);
	SRect r = c;
	s32 width = c.GetWidth(), height = c.GetHeight();
	switch (inCode) {
		case 2: r.Center(inRef); break;
		case 3: r.CenterHoriz(inRef); break;
		case 4: r.CenterVert(inRef); break;
		case 5:
			r.CenterHoriz(inRef);
			// The top goes one third of the way down the spare height: a reference from 0 to 768
			// and a height of 300 give (768-300)/3 = 156.
			r.MoveTo(r.left, (s32)(((s64)inRef.top + inRef.bottom - height) / 3));
			break;
		case 6: PlaceTopLeft(w, inRef, r); break;
		// Codes 7, 8 and 9 are the other corners, 10 in from the reference's edges; only the top
		// corner adds the top inset.
		case 7: r.MoveTo(inRef.right - 10 - width, inRef.top + w->topInset + 10); break;
		case 8: r.MoveTo(inRef.left + 10, inRef.bottom - 10 - height); break;
		case 9: r.MoveTo(inRef.right - 10 - width, inRef.bottom - 10 - height); break;
		case 10: {
			// Code 10 cascades the window 20 down and 20 right. When its frame then spills past
			// the reference, a resizable window is cut back as long as it still meets its minimum;
			// otherwise the window goes to the top-left corner.
			r.MoveTo(c.left + 20, c.top + 20);
			bool resizable = (w->options & windowOption_Resizable) != 0;
			if (r.right + w->rightInset > inRef.right) {
				s32 narrowed = inRef.right - w->rightInset - r.left;
				if (resizable && narrowed >= w->minWidth) r.right = r.left + narrowed;
				else PlaceTopLeft(w, inRef, r);
			}
			if (r.bottom + w->bottomInset > inRef.bottom) {
				s32 shortened = inRef.bottom - w->bottomInset - r.top;
				if (resizable && shortened >= w->minHeight) r.bottom = r.top + shortened;
				else PlaceTopLeft(w, inRef, r);
			}
			break;
		}
		case 12: FreeSpot(w, r); break;
		// Any other code keeps the frame inside the reference on each axis.
		default:
			KeepInside(r.left, r.right, w->leftInset, w->rightInset, inRef.left, inRef.right);
			KeepInside(r.top, r.bottom, w->topInset, w->bottomInset, inRef.top, inRef.bottom);
			break;
	}
	outBounds = r;
	return r != c;
}

bool UWindow::GetAutoBounds(TWindow inWindow, u16 inCode, u16, SRect &outBounds)
{
	SWindow *w = Rec(inWindow);
	SRect ref;
	// The reference is the parent's client area, or the screen without the taskbar when there is
	// no parent; the layer argument plays no part.
	HWND parent = ::GetParent(w->hwnd);
	if (parent) {
		RECT client;
		::GetClientRect(parent, &client);
		ref = SRect(client.left, client.top, client.right, client.bottom);
	} else {
		_GetScreenBounds(ref);
	}
	return GetAutoBounds(inWindow, inCode, ref, outBounds);
}

void UWindow::SetMainWindow(TWindow) {}

bool UWindow::GetZoomBounds(TWindow inWindow, const SRect &, SRect &outBounds)
{
	// Reports the current bounds, and false.
	GetBounds(inWindow, outBounds);
	return false;
}

void UWindow::SetMessageHandler(TWindow inWindow, TMessageProc inProc, void *inContext)
{
	SWindow *w = Rec(inWindow);
	// Messages queued for the old handler are flushed before the switch, so none reach the new
	// handler.
	UApplication::FlushMessages(w->proc, w->context, inWindow);
	w->proc = inProc;
	w->context = inContext;
}

void UWindow::PostMessage(TWindow inWindow, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority)
{
	SWindow *w = Rec(inWindow);
	// Without a handler, the message is dropped.
	if (w->proc) UApplication::PostMessage(inMsg, inData, inDataSize, inPriority, w->proc, w->context, inWindow);
}

void UWindow::InstallKeyCommands(const SKeyCmd *inTable, u32 inCount, TMessageProc inProc, void *inContext)
{
	SKeyCmd *copy = inTable && inCount ? (SKeyCmd *)UMemory::New(inTable, (size_t)inCount * sizeof(SKeyCmd)) : nullptr;
	UMemory::Dispose((TPtr)gKeyCmds);
	gKeyCmds = copy;
	gKeyCmdCount = copy ? inCount : 0;
	gKeyCmdProc = inProc;
	gKeyCmdContext = inContext;
}

const SKeyCmd *UWindow::GetKeyCommands(u32 &outCount, TMessageProc &outProc, void *&outContext)
{
	outCount = gKeyCmdCount;
	outProc = gKeyCmdProc;
	outContext = gKeyCmdContext;
	return gKeyCmds;
}

TWindow UWindow::GetFront(u16 inLayer)
{
	u8 layer = NormalLayer(inLayer);
	// The list is front to back within a layer, so the first match is the frontmost; the layer is
	// normalised first, so 0 gives the documents.
	for (SWindow *w = _gLayerHead; w; w = w->next)
		if (w->layer == layer) return _Obj(w);
	return nullptr;
}

bool UWindow::BringToFront(TWindow inWindow)
{
	SWindow *w = Rec(inWindow);
	// False when the window is already the top window of the whole screen.
	if (::GetTopWindow(nullptr) == w->hwnd) return false;
	if (!::BringWindowToTop(w->hwnd)) _FailLastWinError(__FILE__, __LINE__);
	return true;
}

TWindow UWindow::GetFocus()
{
	HWND front = ::GetForegroundWindow();
	// The class atom is checked before the record is read, and a window being disposed counts as
	// none.
	if (!front || !gWindowClass || ::GetClassWord(front, GCW_ATOM) != gWindowClass) return nullptr;
	SWindow *w = _RecOfHwnd(front);
	return w && w->state != windowState_Disposing ? _Obj(w) : nullptr;
}

void UWindow::SetMouseCaptureWindow(TWindow inWindow)
{
	SWindow *w = Rec(inWindow);
	// The previous owner hears that it lost the capture before this window takes it, so only one
	// window holds it.
	if (_gCaptureWindow) _WNHooks().MouseCaptureReleased(_gCaptureWindow->context);
	::SetCapture(w->hwnd);
	_gCaptureWindow = w;
}

void UWindow::ReleaseMouseCaptureWindow(TWindow inWindow)
{
	SWindow *w = Rec(inWindow);
	// Only the current owner can let the capture go.
	if (_gCaptureWindow != w) return;
	_WNHooks().MouseCaptureReleased(w->context);
	_gCaptureWindow = nullptr;
	::ReleaseCapture();
}

void UWindow::Expand(TWindow inWindow)
{
	::ShowWindow(Rec(inWindow)->hwnd, SW_RESTORE);
}

bool UWindow::IsCollapsed(TWindow inWindow)
{
	return ::IsIconic(Rec(inWindow)->hwnd) != 0;
}

bool UWindow::GetRedrawRect(TWindow inWindow, SRect &outRect)
{
	// The rectangle is handed out once. Clearing redrawPending makes the next WM_PAINT start a new
	// msg_Draw.
	if (!inWindow || !_Rec(inWindow)->redrawPending) return false;
	SWindow *w = _Rec(inWindow);
	w->redrawPending = false;
	outRect = w->redrawRect;
	return true;
}

// The whole window goes at once: it covers whatever the batch gathered for it.
void UWindow::Refresh(TWindow inWindow)
{
	SWindow *w = Rec(inWindow);
	DropBatched(w);
	::InvalidateRect(w->hwnd, nullptr, FALSE);
}

void UWindow::Refresh(TWindow inWindow, const SRect &inRect)
{
	SWindow *w = Rec(inWindow);
	RECT r = { inRect.left, inRect.top, inRect.right, inRect.bottom };
	// Outside a batch, and for empty rectangles, the system is asked at once, as it also is when
	// gathering fails.
	if (gRefreshBatchDepth && !::IsRectEmpty(&r) && Gather(w, r)) return;
	::InvalidateRect(w->hwnd, &r, FALSE);
}

void UWindow::BeginRefreshBatch()
{
	gRefreshBatchDepth++;
	// Each begin also makes sure the gathered refreshes go out before the loop waits.
	_UAAddBeforeWait(_WNSendRefreshBatch);
}

void UWindow::EndRefreshBatch()
{
	// An end with no batch open is ignored.
	if (gRefreshBatchDepth && !--gRefreshBatchDepth) _WNSendRefreshBatch();
}

void _WNSendRefreshBatch()
{
	while (SWindow *w = gBatchedHead) {
		// Each window is unlinked before its region is sent and deleted, which keeps the rule that
		// DropBatched relies on.
		gBatchedHead = w->batchedNext;
		::InvalidateRgn(w->hwnd, w->batchedRgn, FALSE);
		::DeleteObject(w->batchedRgn);
		w->batchedRgn = nullptr;
	}
}

u32 UWindow::GetDepth(TWindow inWindow)
{
	Rec(inWindow);
	// Always reports a depth of 8.
	return 8;
}

TImage UWindow::BeginDraw(TWindow inWindow, const SRect &inArea)
{
	SWindow *w = Rec(inWindow);
	// Draws cannot nest: a second BeginDraw before EndDraw or AbortDraw fails.
	if (w->drawImage) {
		UDebug::DebugBreak("UWindow - BeginDraw() has already been called, need matching EndDraw()/AbortDraw()");
		__Fail(errorType_General, 3);
	}
	// A hidden window or an inverted area gets the dummy image; drawImage stays null, so EndDraw
	// and AbortDraw then do nothing.
	if (!::IsWindowVisible(w->hwnd) || inArea.right < inArea.left || inArea.bottom < inArea.top)
		return UGraphics::GetDummyImage();
	HDC winDC = ::GetDC(w->hwnd);
	if (!winDC) __Fail(errorType_Memory, 101);
	HDC bufferDC = ::CreateCompatibleDC(winDC);
	HBITMAP bitmap = nullptr;
	TImage image = nullptr;
	try {
		if (!bufferDC) __Fail(errorType_Memory, 101);
		_SelectMacPalette(bufferDC);
		RECT client;
		::GetClientRect(w->hwnd, &client);
		SRect area = inArea;
		// The area is cut to the client area, and the bitmap is at least 1×1 so that an empty area
		// still gets a buffer.
		area.Constrain(SRect(client.left, client.top, client.right, client.bottom));
		bitmap = ::CreateCompatibleBitmap(winDC, std::max(area.GetWidth(), 1), std::max(area.GetHeight(), 1));
		if (!bitmap) __Fail(errorType_Memory, 101);
		::SelectObject(bufferDC, bitmap);
		RECT all = { 0, 0, area.GetWidth(), area.GetHeight() };
		// The background comes from the white-back option first, then the brush set by
		// SetBackColor, then the system menu colour.
		HBRUSH back = (w->options & windowOption_WhiteBack) ? (HBRUSH)::GetStockObject(WHITE_BRUSH)
			: w->backBrush ? w->backBrush : ::GetSysColorBrush(COLOR_MENU);
		::FillRect(bufferDC, &all, back);
		::SetViewportOrgEx(bufferDC, -area.left, -area.top, nullptr);
		image = _NewDCImage(bufferDC, (u32)area.GetWidth(), (u32)area.GetHeight());
		w->bufferRect = area;
	} catch (...) {
		// On failure every object made so far is freed, and the window DC is given back.
		if (bufferDC) ::DeleteDC(bufferDC);
		if (bitmap) ::DeleteObject(bitmap);
		::ReleaseDC(w->hwnd, winDC);
		throw;
	}
	// The draw is recorded only after every step has succeeded.
	w->drawImage = image;
	w->winDC = winDC;
	w->bufferDC = bufferDC;
	w->bufferBitmap = bitmap;
	return image;
}

namespace {

void FreeBuffer(SWindow *inWindow)
{
	_DisposeDCImage(inWindow->drawImage);
	inWindow->drawImage = nullptr;
	::ReleaseDC(inWindow->hwnd, inWindow->winDC);
	inWindow->winDC = nullptr;
	::DeleteDC(inWindow->bufferDC);
	inWindow->bufferDC = nullptr;
	::DeleteObject(inWindow->bufferBitmap);
	inWindow->bufferBitmap = nullptr;
}

}

void UWindow::EndDraw(TWindow inWindow)
{
	if (!inWindow || !_Rec(inWindow)->drawImage) return;
	SWindow *w = _Rec(inWindow);
	// The origin goes back to 0,0 so the buffer is copied one to one to the area's place in the
	// window.
	const SRect &a = w->bufferRect;
	::SetViewportOrgEx(w->bufferDC, 0, 0, nullptr);
	::BitBlt(w->winDC, a.left, a.top, a.GetWidth(), a.GetHeight(), w->bufferDC, 0, 0, SRCCOPY);
	FreeBuffer(w);
}

void UWindow::AbortDraw(TWindow inWindow)
{
	if (!inWindow || !_Rec(inWindow)->drawImage) return;
	FreeBuffer(_Rec(inWindow));
}

namespace {

// A window holds its small icon without owning it: each is made once, from the program's 'ICON' item of that
// id, and kept to the end.
struct SSmallIcon {
	// Each window holds its small icon without owning it; each icon is made once, from the
	// program's 'ICON' item of that id, and kept to the end.
	u16 id;
	HICON icon;
};
std::vector<SSmallIcon> gSmallIcons;

HICON SmallIcon(u16 inIconID)
{
	for (const SSmallIcon &made : gSmallIcons)
		if (made.id == inIconID) return made.icon;
	StRezLoader item(kIconRezType, inIconID);
	// Failed loads are not kept, so the next call tries again.
	if (!item.hdl) return nullptr;
	HICON icon = _NewIconFromPixmap(item.hdl, (u32)::GetSystemMetrics(SM_CXSMICON));
	if (icon) gSmallIcons.push_back({inIconID, icon});
	return icon;
}

}

void _SetWinIcon(TWindow inWindow, u16 inIconID)
{
	Require(inWindow && inIconID);
	// Nothing changes when no icon could be made.
	if (HICON icon = SmallIcon(inIconID)) ::SendMessageA(_Rec(inWindow)->hwnd, WM_SETICON, ICON_SMALL, (LPARAM)icon);
}

void _GetRealWinBounds(TWindow inWindow, SRect &outFrame)
{
	Require(inWindow);
	NormalFrame(_Rec(inWindow)->hwnd, outFrame);
}

void _SetRealWinLocation(TWindow inWindow, SPoint inTopLeft, TWindow inBehind)
{
	Require(inWindow);
	// SWP_NOSENDCHANGING means no WM_WINDOWPOSCHANGING is sent, so neither snapping nor relayering
	// runs. Without a window to go behind, the stacking is left alone.
	UINT flags = SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOSENDCHANGING | (inBehind ? 0 : SWP_NOZORDER);
	::SetWindowPos(_Rec(inWindow)->hwnd, inBehind ? _Rec(inBehind)->hwnd : nullptr, inTopLeft.x, inTopLeft.y, 0, 0,
		flags);
}

void UWindow::EnableSnapWindows(bool inEnable, s32 inSnapSound, s32 inUnsnapSound)
{
	_WNHooks().EnableSnapWindows(inEnable, inSnapSound, inUnsnapSound);
}

void _GetScreenBounds(SRect &outBounds)
{
	RECT screen;
	::GetClientRect(::GetDesktopWindow(), &screen);
	outBounds = SRect(screen.left, screen.top, screen.right, screen.bottom);
	APPBARDATA bar = {};
	bar.cbSize = sizeof(bar);
	// If the taskbar cannot be found, the whole screen is reported.
	if (!::SHAppBarMessage(ABM_GETTASKBARPOS, &bar)) return;
	const RECT &t = bar.rc;
	// The side facing the taskbar is cut: on a screen from 0 to 1920, a taskbar whose left edge is
	// at 1860 leaves a right edge of 1860.
	if (outBounds.left < t.left) outBounds.right = t.left;
	else if (outBounds.top < t.top) outBounds.bottom = t.top;
	else if (t.right < outBounds.right) outBounds.left = t.right;
	else if (t.bottom < outBounds.bottom) outBounds.top = t.bottom;
}

void _RemoveFromLayer(SWindow *inWindow)
{
	// Nothing happens when the window is not in the list.
	for (SWindow **link = &_gLayerHead; *link; link = &(*link)->next) {
		if (*link == inWindow) {
			*link = inWindow->next;
			inWindow->next = nullptr;
			return;
		}
	}
}

HWND _AddToLayerAndGetInsertAfter(SWindow *inWindow, HWND inProposed)
{
	// After a deactivation, the first activating change chains every window of a higher layer, in
	// list order, behind the proposed position, and the window then goes behind the last of them.
	if (_gRelayer) {
		_gRelayer = false;
		HWND after = inProposed;
		for (SWindow *w = _gLayerHead; w; w = w->next) {
			if (w->layer >= inWindow->layer) continue;
			PlaceBehind(w->hwnd, after, 0);
			after = w->hwnd;
		}
	}
	SWindow *prev = InsertAtFrontOfLayer(inWindow);
	return prev ? prev->hwnd : inProposed;
}

SWindow *_GetTopVisibleModalWindow()
{
	// The list starts with the popups and modals, so this is the frontmost visible one that is not
	// being disposed.
	for (SWindow *w = _gLayerHead; w && w->layer <= 2; w = w->next)
		if (w->state != windowState_Disposing && ::IsWindowVisible(w->hwnd)) return w;
	return nullptr;
}

void _CheckWindowStates()
{
	SWindow *modal = _GetTopVisibleModalWindow();
	if (modal) {
		SWindow *w = modal;
		// The visible popup or modal found above is evaluated, and so is each popup after it.
		while (w && w->layer == 1) {
			Evaluate(w);
			w = w->next;
		}
		if (!w) return;
		// When the first window after them is a modal, it is evaluated, and every other window
		// behind it that is active, inactive, or visible but still marked Hidden is blocked.
		// Evaluate later turns Blocked back into Inactive once no modal remains.
		if (w->layer == 2) {
			Evaluate(w);
			for (SWindow *later = w->next; later; later = later->next)
				if (later->layer != 2 && (later->state == 3 || later->state == 4
					|| (later->state == 1 && ::IsWindowVisible(later->hwnd))))
					Block(later);	// a window shown behind the dialog is blocked too, not left as hidden
			return;
		}
	}
	// With no modal in front, every live window is evaluated on its own.
	for (SWindow *w = _gLayerHead; w; w = w->next)
		if (w->state != windowState_Disposing) Evaluate(w);
}
