#pragma once
// The record behind every native window, shared by the window operations and the window procedure.
#include "UWindow.h"
#include "UGraphics_W.h"

struct SWindow {
	HWND hwnd;
	SWindow *next;
	void *ref;
	TMessageProc proc;
	void *context;
	SRect redrawRect;
	TImage drawImage;
	HDC winDC;
	HDC bufferDC;
	HBITMAP bufferBitmap;
	SRect bufferRect;
	HBRUSH backBrush;
	s16 minHeight, minWidth, maxHeight, maxWidth;
	SRect savedFrame;
	u8 leftInset, topInset, rightInset, bottomInset;
	u16 options;
	s16 style;
	u8 layer;
	u8 state;
	bool redrawPending;
	bool zoomed;
	HRGN batchedRgn;	// refreshes gathered by an open batch, not yet asked of the system
	SWindow *batchedNext;
	bool titlePending;	// a shown window's pendingTitle, set at its next paint
	char pendingTitle[256];
	SWindow *opener;	// a modal dialog's: the window active when it was shown, which gets the activation back
};

inline SWindow *_Rec(TWindow inWindow) { return (SWindow *)inWindow; }
inline TWindow _Obj(SWindow *inRec) { return (TWindow)inRec; }
inline SWindow *_RecOfHwnd(HWND inWnd) { return (SWindow *)::GetWindowLongPtrA(inWnd, GWLP_USERDATA); }

extern SWindow *_gLayerHead;
extern SWindow *_gCaptureWindow;
extern SWindow *_gMouseInWindow;
extern HCURSOR _gArrowCursor;
extern bool _gRelayer;
extern HWND _TTWin;

LRESULT CALLBACK _WNWindowProc(HWND inWnd, UINT inMsg, WPARAM inWParam, LPARAM inLParam);
void _RemoveFromLayer(SWindow *inWindow);
HWND _AddToLayerAndGetInsertAfter(SWindow *inWindow, HWND inProposed);
SWindow *_GetTopVisibleModalWindow();
// Sends the framework message to the window's handler at once; nothing without a handler.
void _WNSend(SWindow *inWindow, u32 inMsg, const void *inData, u32 inSize, s16 inPriority);
CWindowHooks &_WNHooks();	// the installed ones, or the do-nothing ones
void _WNApplyPendingTitle(SWindow *inWindow);	// a title kept for the paint, set now
void _WNSendRefreshBatch();	// what open batches gathered goes to the system now
