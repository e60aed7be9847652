#pragma once
// Native top-level windows in four layers (popup above modal above floating above document), their states,
// placement, and buffered drawing; the records of the messages their window procedure delivers.
#include "Base.h"
#include "Geometry.h"

struct SKeyCmd;
struct SKeyMsgData;

// The record of a mouse message (20 bytes).
struct SMouseMsgData {
	u32 time;
	SPoint loc;	// client coordinates
	u16 button;	// 160 left, 176 right, 192 middle, 0 for moves, enter, leave and close
	u16 mods;
	u32 misc;
};
enum { mouseButton_Left = 160, mouseButton_Right = 176, mouseButton_Middle = 192 };

// The record of a drag message (20 bytes on 32-bit Windows).
struct SDragMsgData {
	u32 time;
	SPoint loc;
	u16 button;
	u16 mods;
	TDrag drag;
};

enum {
	windowLayer_Popup = 1,
	windowLayer_Modal = 2,
	windowLayer_Float = 3,
	windowLayer_Document = 4
};
enum {
	windowState_Disposing = 0,
	windowState_Hidden = 1,
	windowState_Blocked = 2,
	windowState_Inactive = 3,
	windowState_Foreground = 4
};
enum {
	windowOption_Resizable = 0x04,
	windowOption_WhiteBack = 0x10
};

// What native windows ask of the view toolkit above them. The toolkit installs its answers at start-up
// (UWindow::SetHooks); until then these do-nothing ones hold. A context is a window's message context.
class CWindowHooks {
public:
	// The framework's mouse capture of that window has ended.
	virtual void MouseCaptureReleased(void *) {}
	// The native window of the toolkit's i-th window, which the free-spot placement walks; null past the end.
	virtual TWindow GetListedWindow(u32) { return nullptr; }
	// Windows outside layer 1 take drops from their creation to their disposal.
	virtual void RegisterForDrop(TWindow) {}
	virtual void RevokeForDrop(TWindow) {}

	// Window snapping, while a top-level window is pressed on its frame, dragged or sized: frames are outer frames in
	// screen coordinates, and true means the frame was changed.
	virtual void EnableSnapWindows(bool, s32, s32) {}
	virtual bool IsEnableSnapWindows() { return false; }
	virtual void CreateSnapWinList(void *) {}	// a caption drag starts
	virtual void CreateSnapSound(void *) {}	// a resize, or a drag with Alt, starts
	virtual void DestroySnapWinListSound(bool) {}
	virtual bool WinSnapTogether(void *, SRect &, bool) { return false; }
	virtual void WinMoveTogether(void *) {}
	virtual bool WinKeepOnScreen(void *, SRect &) { return false; }

protected:
	~CWindowHooks() = default;	// installed hooks live as long as the program
};

class UWindow {
public:
	static void Init();
	static void SetHooks(CWindowHooks *inHooks);	// null brings the do-nothing ones back
	// What New returns, the caller Disposes. Content bounds are in screen coordinates; the window starts hidden.
	static TWindow New(const SRect &inBounds, u16 inLayer, u16 inOptions, s16 inStyle);
	static void Dispose(TWindow inWindow);
	static void SetTitle(TWindow inWindow, const u8 *inTitle);	// length-prefixed
	static u32 GetTitle(TWindow inWindow, void *outText, u32 inMaxSize);
	static void SetRef(TWindow inWindow, void *inRef);
	static void *GetRef(TWindow inWindow);
	static void SetVisible(TWindow inWindow, u32 inMode);	// 0 hide, 2 show at the back, other show in front
	static bool IsVisible(TWindow inWindow);
	static void SetBackColor(TWindow inWindow, const SColor &inColor);
	static void SetBackPattern(TWindow inWindow, u32 inPatternID);
	static u16 GetLayer(TWindow inWindow);
	static u16 GetState(TWindow inWindow);
	static void SetBounds(TWindow inWindow, const SRect &inBounds);
	static void GetBounds(TWindow inWindow, SRect &outBounds);
	static void SetLimits(TWindow inWindow, s32 inMinWidth, s32 inMinHeight, s32 inMaxWidth, s32 inMaxHeight);
	static bool GetAutoBounds(TWindow inWindow, u16 inCode, const SRect &inReference, SRect &outBounds);
	static bool GetAutoBounds(TWindow inWindow, u16 inCode, u16 inLayer, SRect &outBounds);
	static void SetMainWindow(TWindow inWindow);
	static bool GetZoomBounds(TWindow inWindow, const SRect &inMaximum, SRect &outBounds);
	static void SetMessageHandler(TWindow inWindow, TMessageProc inProc, void *inContext);
	static void PostMessage(TWindow inWindow, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority);
	// Keeps a copy of the table; message 8 goes to the procedure.
	static void InstallKeyCommands(const SKeyCmd *inTable, u32 inCount, TMessageProc inProc, void *inContext);
	static const SKeyCmd *GetKeyCommands(u32 &outCount, TMessageProc &outProc, void *&outContext);
	static TWindow GetFront(u16 inLayer);
	static bool BringToFront(TWindow inWindow);
	// Window snapping with the sounds played when a window gains or loses contact (0: none).
	static void EnableSnapWindows(bool inEnable, s32 inSnapSound, s32 inUnsnapSound);
	static TWindow GetFocus();	// the window of ours that has the keyboard focus, nil when none has
	static void SetMouseCaptureWindow(TWindow inWindow);
	static void ReleaseMouseCaptureWindow(TWindow inWindow);
	static void Expand(TWindow inWindow);
	static bool IsCollapsed(TWindow inWindow);
	static bool GetRedrawRect(TWindow inWindow, SRect &outRect);
	static void Refresh(TWindow inWindow);
	static void Refresh(TWindow inWindow, const SRect &inRect);	// client coordinates
	// While a batch is open, a window's refreshed areas are gathered and asked of the system in one request when
	// the outermost batch ends, a message reaches one of our windows, or the loop waits. Nestable.
	static void BeginRefreshBatch();
	static void EndRefreshBatch();
	static u32 GetDepth(TWindow inWindow);
	// The image lives until EndDraw or AbortDraw; it draws in client coordinates.
	static TImage BeginDraw(TWindow inWindow, const SRect &inArea);
	static void EndDraw(TWindow inWindow);
	static void AbortDraw(TWindow inWindow);
};

// Holds a refresh batch open for its scope.
class StRefreshBatch {
public:
	StRefreshBatch() { UWindow::BeginRefreshBatch(); }
	~StRefreshBatch() { UWindow::EndRefreshBatch(); }
	StRefreshBatch(const StRefreshBatch &) = delete;
	StRefreshBatch &operator=(const StRefreshBatch &) = delete;
};

// The key-command record of message 8 (16 bytes).
struct SKeyCmdMsgData {
	u32 id;
	u8 key[12];	// the SKeyMsgData
};

void _SetWinIcon(TWindow inWindow, u16 inIconID);
void _GetRealWinBounds(TWindow inWindow, SRect &outFrame);	// the normal placement's frame
// Without resizing, activating or the position-changing notice; behind the other window when one is given.
void _SetRealWinLocation(TWindow inWindow, SPoint inTopLeft, TWindow inBehind);
void _GetScreenBounds(SRect &outBounds);
void _CheckWindowStates();
// Called by each window's drop target with message 15, 16, 17 or 19 and the screen point.
void _WNDispatchDrag(TWindow inWindow, TDrag inDrag, u32 inMsg, u32 inKeyState, SPoint inScreenPt);
void _WNPostMouseUp();
