/*
 * Handles the window procedure of the program's native windows. _WNWindowProc finds the record of
 * each window, sends out gathered refreshes, and hands the message to Dispatch. Dispatch turns
 * native input, paint, size, close and activation messages into the toolkit's messages, which go
 * to the window's handler through _WNSend. Mouse enter and leave come from the shared
 * _gMouseInWindow and _gCaptureWindow. Snapping and keep-on-screen go through the installed hooks,
 * and drops from a window's drop target come in through _WNDispatchDrag.
 */
#include "UWindow_W.h"
#include "UApplication.h"
#include "UDateTime.h"
#include "UError.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UMessageSys.h"

namespace {

// Whether the palette was realised since the last palette change; only the first
// WM_QUERYNEWPALETTE after a change repaints.
bool gPaletteRealised = false;

// Control and Shift come from the message's flags, which carry no Alt bit, so Alt is read from the
// key state as of this message.
u16 MouseMods(WPARAM inWParam)
{
	u16 mods = 0;
	if (inWParam & MK_CONTROL) mods |= kMod_Control;
	if (inWParam & MK_SHIFT) mods |= kMod_Shift;
	if (::GetKeyState(VK_MENU) < 0) mods |= kMod_Alt;
	return mods;
}

// The point is the signed low and high words of lParam, so a captured mouse left of or above the
// client area stays negative: 0xFFF6 gives -10.
SMouseMsgData MouseRecord(LPARAM inLParam, u16 inButton, u16 inMods)
{
	SMouseMsgData m = {};
	m.time = (u32)::GetMessageTime();
	m.loc = SPoint((s16)LOWORD(inLParam), (s16)HIWORD(inLParam));
	m.button = inButton;
	m.mods = inMods;
	return m;
}

// Mouse moves and presses are ignored in these two states.
bool IsBlockedOrHidden(const SWindow *inWindow)
{
	return inWindow->state == windowState_Hidden || inWindow->state == windowState_Blocked;
}

bool SnappingOn()
{
	return _WNHooks().IsEnableSnapWindows();
}

// Selects _MAC_PALETTE into a window DC, realises it and gives the DC back.
void RealisePalette(HWND inWnd)
{
	HDC dc = ::GetDC(inWnd);
	::SelectPalette(dc, _MAC_PALETTE, FALSE);
	::RealizePalette(dc);
	::ReleaseDC(inWnd, dc);
}

// Invalidates the whole window and its children and paints them now rather than on the next pass
// of the queue.
void RepaintNow(HWND inWnd)
{
	::RedrawWindow(inWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// BeginPaint validates the area, so the system stops asking, and the area is kept in redrawRect
// for UWindow::GetRedrawRect. While a draw is still pending, later areas are merged into it with
// |= and no second msg_Draw is sent: pending (0,0,10,10) and paint (5,5,20,20) leave one draw for
// both.
void OnPaint(SWindow *inWindow)
{
	PAINTSTRUCT ps;
	::BeginPaint(inWindow->hwnd, &ps);
	SRect r(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
	if (inWindow->redrawPending) {
		inWindow->redrawRect |= r;
		::EndPaint(inWindow->hwnd, &ps);
		return;
	}
	inWindow->redrawRect = r;
	inWindow->redrawPending = true;
	::EndPaint(inWindow->hwnd, &ps);
	_WNSend(inWindow, msg_Draw, nullptr, 0, 11);
}

// For document windows only, a one-pixel black frame is drawn just outside the client area, in
// window coordinates, on top of the default frame. For example, leftInset 4, topInset 23 and a
// 200×100 client give the rectangle (3,22,205,124).
void OnNonClientPaint(SWindow *inWindow)
{
	if (inWindow->layer != 4) return;
	RECT client;
	::GetClientRect(inWindow->hwnd, &client);
	RECT r = { inWindow->leftInset - 1, inWindow->topInset - 1, inWindow->leftInset + client.right + 1,
		inWindow->topInset + client.bottom + 1 };
	HDC dc = ::GetWindowDC(inWindow->hwnd);
	::FrameRect(dc, &r, (HBRUSH)::GetStockObject(BLACK_BRUSH));
	::ReleaseDC(inWindow->hwnd, dc);
}

// While the mouse is inside the window, or the window holds the toolkit's capture, a move is only
// a move. Otherwise the mouse has just come in: the cursor becomes the arrow, _gMouseInWindow
// switches over, and the previous window gets its leave before this one gets its enter, both with
// this move's record.
void OnMouseMove(SWindow *inWindow, WPARAM inWParam, LPARAM inLParam)
{
	if (IsBlockedOrHidden(inWindow)) return;
	SMouseMsgData m = MouseRecord(inLParam, 0, MouseMods(inWParam));
	if (_gMouseInWindow == inWindow || _gCaptureWindow == inWindow) {
		_WNSend(inWindow, msg_MouseMove, &m, sizeof(m), 10);
		return;
	}
	::SetCursor(_gArrowCursor);
	SWindow *previous = _gMouseInWindow;
	_gMouseInWindow = inWindow;
	if (previous) _WNSend(previous, msg_MouseLeave, &m, sizeof(m), 10);
	_WNSend(inWindow, msg_MouseEnter, &m, sizeof(m), 10);
}

// A move over a frame or caption counts as leaving the client area. The window that held the mouse
// gets a leave and no window holds it afterwards. For non-client messages, lParam is in screen
// coordinates, so that is what the record's loc carries.
void OnNonClientMouseMove(SWindow *inWindow, LPARAM inLParam)
{
	if (IsBlockedOrHidden(inWindow) || !_gMouseInWindow) return;
	SWindow *previous = _gMouseInWindow;
	_gMouseInWindow = nullptr;
	SMouseMsgData m = MouseRecord(inLParam, 0, 0);
	_WNSend(previous, msg_MouseLeave, &m, sizeof(m), 10);
}

// A window's new state reaches its views through the queue, a key or a press at once. When the program is busy,
// the change and the input after it wait in the same native queue: the input must find the views in the new state,
// or a key finds no focused view in a window just activated, and a press finds the views of a window just let go
// by a modal dialog still blocked.
void RunQueuedWindowStates()
{
	// This is a zero-terminated list of message kinds. The loop runs queued state changes until
	// none is left.
	static const u32 kStates[] = { msg_WindowState, 0 };
	TMessageSys queue = UApplication::GetQueue();
	while (queue && UMessageSys::Execute(queue, kStates)) {}
}

// The capture keeps the moves and the button-up coming here after the mouse leaves the window.
// Only a single press activates the window, and a double click sets kMod_DoubleClick in the mods.
void OnButtonDown(SWindow *inWindow, u16 inButton, WPARAM inWParam, LPARAM inLParam, bool inDouble)
{
	if (IsBlockedOrHidden(inWindow)) return;
	RunQueuedWindowStates();
	::SetCapture(inWindow->hwnd);
	if (!inDouble && ::GetActiveWindow() != inWindow->hwnd) ::SetActiveWindow(inWindow->hwnd);
	SMouseMsgData m = MouseRecord(inLParam, inButton, (u16)(MouseMods(inWParam) | (inDouble ? kMod_DoubleClick : 0)));
	_WNSend(inWindow, msg_MouseDown, &m, sizeof(m), 10);
}

// The capture taken by the press is let go unless the toolkit holds one of its own, which lasts
// until ReleaseMouseCaptureWindow. The up is sent even to a blocked or hidden window.
void OnButtonUp(SWindow *inWindow, u16 inButton, WPARAM inWParam, LPARAM inLParam)
{
	if (!_gCaptureWindow) ::ReleaseCapture();
	SMouseMsgData m = MouseRecord(inLParam, inButton, MouseMods(inWParam));
	_WNSend(inWindow, msg_MouseUp, &m, sizeof(m), 10);
}

void OnKey(SWindow *inWindow, UINT inMsg, WPARAM inWParam, LPARAM inLParam)
{
	RunQueuedWindowStates();
	BYTE keys[256];
	if (!::GetKeyboardState(keys)) return;
	u16 mods = 0;
	if (keys[VK_SHIFT] & 0x80) mods |= kMod_Shift;
	if (keys[VK_MENU] & 0x80) mods |= kMod_Alt;
	if (keys[VK_CAPITAL] & 0x80) mods |= kMod_CapsLock;
	// Control is cleared from the copied key state so that ToAscii gives the plain character:
	// Ctrl+C yields 'c' rather than a control code, while kMod_Control still records it.
	if (keys[VK_CONTROL] & 0x80) {
		mods |= kMod_Control;
		keys[VK_CONTROL] = keys[VK_LCONTROL] = keys[VK_RCONTROL] = 0;
	}
	WORD chars[2] = {};
	// Bits 16 to 23 of lParam hold the scan code.
	UINT scan = (UINT)((inLParam >> 16) & 0xFF);
	int got = ::ToAscii((UINT)inWParam, scan, keys, chars, 0);
	SKeyMsgData key = {};
	key.time = (u32)::GetMessageTime();
	// Only the first character is kept, cut to a byte, and it is 0 when ToAscii gives none.
	key.keyChar = got >= 1 ? (u16)(chars[0] & 0xFF) : 0;
	key.keyCode = _WinKeyCodeToStd((u32)inWParam);
	// Bit 24 is the extended-key flag, which the keypad's Return carries; that key is reported as
	// Enter.
	if (key.keyCode == kKey_Return && (inLParam & (1 << 24))) key.keyCode = kKey_Enter;
	key.mods = mods;
	u32 id;
	if (inMsg == WM_KEYUP || inMsg == WM_SYSKEYUP) id = msg_KeyUp;
	// A held key's repeats mostly come one at a time: the previous-state bit marks them, not only the count.
	else id = (inLParam & 0xFFFF) > 1 || (inLParam & (1 << 30)) ? msg_KeyRepeat : msg_KeyDown;
	// Only a first press is matched against the key-command table. A match is posted to the
	// table's procedure as msg_KeyCommand and never reaches the window, while repeats and the up
	// of that key still do.
	if (id == msg_KeyDown) {
		u32 count;
		TMessageProc proc;
		void *context;
		const SKeyCmd *table = UWindow::GetKeyCommands(count, proc, context);
		u32 command = table ? UKeyboard::FindKeyCommand(key, table, count) : 0;
		if (command) {
			SKeyCmdMsgData record = {};
			record.id = command;
			// The record carries a raw copy of the key record, so a change in either size stops
			// the build instead of overrunning the copy.
			static_assert(sizeof(record.key) == sizeof(SKeyMsgData), "key-command record layout");
			UMemory::Copy(record.key, &key, sizeof(key));
			UApplication::PostMessage(msg_KeyCommand, &record, sizeof(record), 10, proc, context, nullptr);
			return;
		}
	}
	_WNSend(inWindow, id, &key, sizeof(key), 10);
}

// Further WM_MOVE and WM_SIZE messages already queued for this window are drained, so a burst of
// moves or sizes yields one msg_Resized. Each PeekMessageA looks for one kind, and the loop ends
// when neither waits.
void OnSize(SWindow *inWindow)
{
	MSG msg;
	while (::PeekMessageA(&msg, inWindow->hwnd, WM_MOVE, WM_MOVE, PM_REMOVE)
		|| ::PeekMessageA(&msg, inWindow->hwnd, WM_SIZE, WM_SIZE, PM_REMOVE)) {}
	_WNSend(inWindow, msg_Resized, nullptr, 0, 12);
}

// WINDOWPOS holds the proposed outer frame in screen coordinates: x 100, y 50, cx 300, cy 200
// gives the frame (100,50,400,250). Snapping runs only while it is enabled, and keep-on-screen
// always runs. If either changes the frame, the result is written back.
void OnPositionChanging(SWindow *inWindow, WINDOWPOS *ioPos)
{
	SRect frame(ioPos->x, ioPos->y, ioPos->x + ioPos->cx, ioPos->y + ioPos->cy);
	bool changed = SnappingOn() && _WNHooks().WinSnapTogether(inWindow->context, frame, true);
	if (_WNHooks().WinKeepOnScreen(inWindow->context, frame)) changed = true;
	if (changed) {
		ioPos->x = frame.left;
		ioPos->y = frame.top;
		ioPos->cx = frame.GetWidth();
		ioPos->cy = frame.GetHeight();
	}
	// A change that may activate the window relinks it at the front of its layer and makes the
	// system insert it behind the window in front of it in the list, so it cannot rise above a
	// window of a higher layer.
	if (!(ioPos->flags & SWP_NOACTIVATE)) {
		_RemoveFromLayer(inWindow);
		ioPos->hwndInsertAfter = _AddToLayerAndGetInsertAfter(inWindow, ioPos->hwndInsertAfter);
	}
}

// With snapping on, the window is moved to the proposed, possibly snapped, rectangle at once, and
// 1 reports the message as handled.
LRESULT OnMoving(SWindow *inWindow, UINT inMsg, WPARAM inWParam, LPARAM inLParam)
{
	if (!SnappingOn()) return ::DefWindowProcA(inWindow->hwnd, inMsg, inWParam, inLParam);
	RECT *r = (RECT *)inLParam;
	::MoveWindow(inWindow->hwnd, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
	return 1;
}

LRESULT Dispatch(SWindow *w, UINT inMsg, WPARAM inWParam, LPARAM inLParam)
{
	HWND hwnd = w->hwnd;
	switch (inMsg) {
		case WM_PAINT:
			// A title that SetTitle left pending is applied before the paint; SetTitle invalidated
			// one pixel to bring this paint about.
			_WNApplyPendingTitle(w);
			OnPaint(w);
			return 0;
		case WM_NCPAINT: {
			// The default frame is drawn first so that the black line lands on top of it.
			LRESULT result = ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
			OnNonClientPaint(w);
			return result;
		}
		// The palette is realised whenever the window gains focus, but the full repaint happens
		// only on the first realisation after a palette change.
		case WM_QUERYNEWPALETTE:
			RealisePalette(hwnd);
			if (!gPaletteRealised) RepaintNow(hwnd);
			gPaletteRealised = true;
			return 1;
		case WM_PALETTECHANGED:
			gPaletteRealised = false;
			// When another window changed the palette, ours is realised again and repainted; a
			// change made by this window is skipped.
			if ((HWND)inWParam != hwnd) {
				RealisePalette(hwnd);
				RepaintNow(hwnd);
			}
			return 0;
		case WM_NCMOUSEMOVE: {
			// Moves over the frame, like the release of a frame press, drop the snap list and
			// sounds that the press prepared.
			if (SnappingOn()) _WNHooks().DestroySnapWinListSound(true);
			LRESULT result = ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
			OnNonClientMouseMove(w, inLParam);
			return result;
		}
		case WM_MOUSEMOVE: OnMouseMove(w, inWParam, inLParam); return 0;
		case WM_NCLBUTTONDOWN:
			if (SnappingOn()) {
				// A caption press without Alt prepares the list of windows to snap to. Any other
				// frame press, such as a border resize or the caption with Alt, prepares only the
				// sounds.
				if (inWParam == HTCAPTION && ::GetKeyState(VK_MENU) >= 0) _WNHooks().CreateSnapWinList(w->context);
				else _WNHooks().CreateSnapSound(w->context);
			}
			return ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
		case WM_LBUTTONDOWN: OnButtonDown(w, mouseButton_Left, inWParam, inLParam, false); return 0;
		case WM_MBUTTONDOWN: OnButtonDown(w, mouseButton_Middle, inWParam, inLParam, false); return 0;
		case WM_RBUTTONDOWN: OnButtonDown(w, mouseButton_Right, inWParam, inLParam, false); return 0;
		case WM_LBUTTONDBLCLK: OnButtonDown(w, mouseButton_Left, inWParam, inLParam, true); return 0;
		case WM_MBUTTONDBLCLK: OnButtonDown(w, mouseButton_Middle, inWParam, inLParam, true); return 0;
		case WM_RBUTTONDBLCLK: OnButtonDown(w, mouseButton_Right, inWParam, inLParam, true); return 0;
		case WM_NCLBUTTONUP:
			if (SnappingOn()) _WNHooks().DestroySnapWinListSound(true);
			return ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
		case WM_LBUTTONUP: OnButtonUp(w, mouseButton_Left, inWParam, inLParam); return 0;
		case WM_MBUTTONUP: OnButtonUp(w, mouseButton_Middle, inWParam, inLParam); return 0;
		case WM_RBUTTONUP: OnButtonUp(w, mouseButton_Right, inWParam, inLParam); return 0;
		// System keys are handled here too, so DefWindowProcA never sees them.
		case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP:
			OnKey(w, inMsg, inWParam, inLParam);
			return 0;
		// The close box does not destroy the window. It sends msg_Close at priority 0 with a
		// record that carries only the time, and the handler decides what to do.
		case WM_CLOSE: {
			SMouseMsgData m = {};
			m.time = (u32)::GetMessageTime();
			_WNSend(w, msg_Close, &m, sizeof(m), 0);
			return 0;
		}
		// The frame is snapped in place before OnMoving moves the window to it.
		case WM_SIZING:
			if (SnappingOn()) {
				RECT *r = (RECT *)inLParam;
				SRect frame(r->left, r->top, r->right, r->bottom);
				if (_WNHooks().WinSnapTogether(w->context, frame, false))
					*r = { frame.left, frame.top, frame.right, frame.bottom };
			}
			return OnMoving(w, inMsg, inWParam, inLParam);
		case WM_MOVING: return OnMoving(w, inMsg, inWParam, inLParam);
		case WM_MOVE:
			// A move with Alt held ends the snap session; any other move drags the windows snapped
			// to this one along with it.
			if (SnappingOn()) {
				if (::GetKeyState(VK_MENU) < 0) _WNHooks().DestroySnapWinListSound(false);
				else _WNHooks().WinMoveTogether(w->context);
			}
			OnSize(w);
			return 0;
		case WM_SIZE: OnSize(w); return 0;
		case WM_ACTIVATE: {
			// States are worked out after the system's activation handling, and the full repaint
			// shows the new states.
			LRESULT result = ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
			_CheckWindowStates();
			RepaintNow(hwnd);
			return result;
		}
		case WM_MOUSEACTIVATE: {
			// While a popup or modal window is visible, a click on another of our windows
			// activates that window instead, and MA_NOACTIVATEANDEAT discards the click.
			SWindow *modal = _GetTopVisibleModalWindow();
			if (modal && modal != w) {
				if (::GetActiveWindow() != modal->hwnd) ::SetActiveWindow(modal->hwnd);
				return MA_NOACTIVATEANDEAT;
			}
			return ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
		}
		case WM_ACTIVATEAPP:
			// When the program is deactivated, the next activating position change restacks the
			// higher layers first (see _AddToLayerAndGetInsertAfter).
			if (!inWParam) _gRelayer = true;
			return ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
		case WM_WINDOWPOSCHANGED:
			// Hidden or collapsed, it gets no paint: its title is set now.
			if (!::IsWindowVisible(hwnd) || ::IsIconic(hwnd)) _WNApplyPendingTitle(w);
			return ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
		case WM_WINDOWPOSCHANGING:
			// Snapping and relayering edit the proposed position before the default handling sees
			// it.
			OnPositionChanging(w, (WINDOWPOS *)inLParam);
			return ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
		case WM_INITMENUPOPUP: {
			LRESULT result = ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
			// A nonzero high word marks the window menu. Windows that are not resizable get Size
			// and Maximize greyed, while Minimize stays enabled.
			if (HIWORD(inLParam) && !(w->options & windowOption_Resizable)) {
				HMENU menu = (HMENU)inWParam;
				::EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
				::EnableMenuItem(menu, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
				::EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | MF_ENABLED);
			}
			return result;
		}
		case WM_GETMINMAXINFO: {
			LRESULT result = ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
			// The limits are client sizes, and the insets turn them into frame sizes: minWidth 100
			// with insets of 4 and 4 gives a tracking minimum of 108.
			if (w->options & windowOption_Resizable) {
				MINMAXINFO *info = (MINMAXINFO *)inLParam;
				s32 dx = w->leftInset + w->rightInset, dy = w->topInset + w->bottomInset;
				info->ptMinTrackSize = { w->minWidth + dx, w->minHeight + dy };
				info->ptMaxTrackSize = { w->maxWidth + dx, w->maxHeight + dy };
			}
			return result;
		}
		default:
			return ::DefWindowProcA(hwnd, inMsg, inWParam, inLParam);
	}
}

}

// The message is sent synchronously to the window's handler, with the window's object. Nothing is
// sent while there is no handler, as during Dispose's return of activation.
void _WNSend(SWindow *inWindow, u32 inMsg, const void *inData, u32 inSize, s16 inPriority)
{
	if (inWindow->proc)
		UApplication::SendMessage(inMsg, inData, inSize, inPriority, inWindow->proc, inWindow->context,
			_Obj(inWindow));
}

// When no record matches the handle, the message gets the default handling.
LRESULT CALLBACK _WNWindowProc(HWND inWnd, UINT inMsg, WPARAM inWParam, LPARAM inLParam)
{
	SWindow *w = _RecOfHwnd(inWnd);
	if (!w || w->hwnd != inWnd) return ::DefWindowProcA(inWnd, inMsg, inWParam, inLParam);
	// A message here means the system is pumping (a box opens, a nested loop runs): what a batch gathered goes
	// out first, so no window waits for the batch's end to be drawn.
	_WNSendRefreshBatch();
	// An exception from the handling is not let through the system's caller of the procedure; it
	// is dropped and the result is 0.
	try {
		return Dispatch(w, inMsg, inWParam, inLParam);
	} catch (...) {
		return 0;
	}
}

void _WNDispatchDrag(TWindow inWindow, TDrag inDrag, u32 inMsg, u32 inKeyState, SPoint inScreenPt)
{
	Require(inWindow);
	SDragMsgData d = {};
	// No window message carries a time here, so the program's clock supplies one.
	d.time = UDateTime::GetMilliseconds();
	POINT p = { inScreenPt.x, inScreenPt.y };
	::ScreenToClient(_Rec(inWindow)->hwnd, &p);
	d.loc = SPoint(p.x, p.y);
	// The drop target's key state gives the modifiers: MK_CONTROL, MK_SHIFT, and the 0x20 bit for
	// Alt.
	if (inKeyState & MK_CONTROL) d.mods |= kMod_Control;
	if (inKeyState & 0x20) d.mods |= kMod_Alt;
	if (inKeyState & MK_SHIFT) d.mods |= kMod_Shift;
	d.drag = inDrag;
	// The message is posted, and then only draw and drag messages are run, so the views answer the
	// drag and redraw before control goes back to the drop target.
	UWindow::PostMessage(inWindow, inMsg, &d, sizeof(d), 10);
	static const u32 kDrawAndDrags[] = { msg_Draw, msg_DragEnter, msg_DragMove, msg_DragLeave, msg_Drop, 0 };
	UApplication::ProcessOnly(kDrawAndDrags);
}

// A left-button up is sent straight through the window procedure of the window that holds the
// capture. It carries the cursor's place in that window's client coordinates and no key flags.
// Nothing happens when no window holds the capture.
void _WNPostMouseUp()
{
	HWND hwnd = ::GetCapture();
	if (!hwnd) return;
	POINT p;
	::GetCursorPos(&p);
	::ScreenToClient(hwnd, &p);
	::CallWindowProcA((WNDPROC)::GetWindowLongPtrA(hwnd, GWLP_WNDPROC), hwnd, WM_LBUTTONUP, 0,
		MAKELPARAM(p.x, p.y));
}
