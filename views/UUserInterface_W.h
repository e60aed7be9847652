#pragma once
// Drawing steps shared by the platform modules of the standard frames and the progress bar.
#include "UGraphics_W.h"

// The pixels from (x0, y0) to (x1, y1), both included, along one row or one column; none when the end lies
// before the start. The context's own pen stays selected.
void _UIDrawRun(HDC inDC, HPEN inPen, s32 inX0, s32 inY0, s32 inX1, s32 inY1);
void _UIFrameRect(HDC inDC, HBRUSH inBrush, const SRect &inRect);
void _UIFillRect(HDC inDC, HBRUSH inBrush, const SRect &inRect);
SRect _UIInset(const SRect &inRect, s32 inBy);

// Keeps a frame's drawing inside its rectangle, whatever its size; the context's state is restored at scope exit.
class StClipToRect {
public:
	StClipToRect(HDC inDC, const SRect &inRect) : mDC(inDC), mSaved(::SaveDC(inDC))
		{ ::IntersectClipRect(inDC, inRect.left, inRect.top, inRect.right, inRect.bottom); }
	~StClipToRect() { if (mSaved) ::RestoreDC(mDC, mSaved); }
	StClipToRect(const StClipToRect &) = delete;
	StClipToRect &operator=(const StClipToRect &) = delete;
private:
	HDC mDC;
	int mSaved;
};
