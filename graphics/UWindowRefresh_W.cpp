// Refreshes: each InvalidateRect is a round trip to the window system, and one pass of the program often asks for
// the same areas several times, so a window remembers what it has asked since its last paint, and a batch gathers
// a window's rectangles into one region.
#include "UWindow_W.h"
#include "UError.h"

namespace {

u32 gBatchDepth = 0;
SWindow *gGatheredHead = nullptr;

SWindow *Rec(TWindow inWindow)
{
	Require(inWindow);
	return _Rec(inWindow);
}

// Adds to the region, made when null; false when the system has no room for it.
bool AddToRegion(HRGN &ioRegion, const SRect &inRect)
{
	if (!ioRegion) {
		ioRegion = ::CreateRectRgn(inRect.left, inRect.top, inRect.right, inRect.bottom);
		return ioRegion != nullptr;
	}
	HRGN rect = ::CreateRectRgn(inRect.left, inRect.top, inRect.right, inRect.bottom);
	if (!rect) return false;
	int result = ::CombineRgn(ioRegion, ioRegion, rect, RGN_OR);
	::DeleteObject(rect);
	return result != ERROR;
}

bool RegionHolds(HRGN inRegion, const SRect &inRect)
{
	RECT box;
	int kind = ::GetRgnBox(inRegion, &box);
	if (kind == NULLREGION || kind == ERROR) return false;
	if (!SRect(box.left, box.top, box.right, box.bottom).Contains(inRect)) return false;
	if (kind == SIMPLEREGION) return true;
	HRGN rest = ::CreateRectRgn(inRect.left, inRect.top, inRect.right, inRect.bottom);
	if (!rest) return false;
	bool held = ::CombineRgn(rest, rest, inRegion, RGN_DIFF) == NULLREGION;
	::DeleteObject(rest);
	return held;
}

// The system takes an inverted rectangle in its normal form: such rectangles are asked for as they come.
bool WasAsked(const SWindow *inWindow, const SRect &inRect)
{
	if (inRect.IsEmpty()) return false;
	return inWindow->askedAll || (inWindow->askedRgn && RegionHolds(inWindow->askedRgn, inRect));
}

void Remember(SWindow *inWindow, const SRect &inRect)
{
	if (inRect.IsEmpty()) return;
	if (!AddToRegion(inWindow->askedRgn, inRect)) {
		::DeleteObject(inWindow->askedRgn);	// an incomplete memory could skip a refresh never asked
		inWindow->askedRgn = nullptr;
	}
}

bool Gather(SWindow *inWindow, const SRect &inRect)
{
	bool first = !inWindow->gatheredRgn;
	if (!AddToRegion(inWindow->gatheredRgn, inRect)) return false;
	if (first) {
		inWindow->nextGathered = gGatheredHead;
		gGatheredHead = inWindow;
	}
	return true;
}

// Unlinks the window; its gathered region is the caller's from here on.
HRGN TakeGathered(SWindow *inWindow)
{
	HRGN region = inWindow->gatheredRgn;
	if (!region) return nullptr;
	for (SWindow **link = &gGatheredHead; *link; link = &(*link)->nextGathered) {
		if (*link == inWindow) {
			*link = inWindow->nextGathered;
			break;
		}
	}
	inWindow->gatheredRgn = nullptr;
	inWindow->nextGathered = nullptr;
	return region;
}

}

void UWindow::Refresh(TWindow inWindow)
{
	SWindow *w = Rec(inWindow);
	if (w->askedAll) return;
	if (HRGN gathered = TakeGathered(w)) ::DeleteObject(gathered);
	::InvalidateRect(w->hwnd, nullptr, FALSE);
	_WNForgetRefreshes(w);
	w->askedAll = true;
}

void UWindow::Refresh(TWindow inWindow, const SRect &inRect)
{
	SWindow *w = Rec(inWindow);
	if (WasAsked(w, inRect)) return;
	if (!gBatchDepth || inRect.IsEmpty() || !Gather(w, inRect)) {
		RECT r = { inRect.left, inRect.top, inRect.right, inRect.bottom };
		::InvalidateRect(w->hwnd, &r, FALSE);
	}
	Remember(w, inRect);
}

void UWindow::BeginRefreshBatch()
{
	gBatchDepth++;
}

void UWindow::EndRefreshBatch()
{
	if (!gBatchDepth) return;
	if (--gBatchDepth == 0) _WNSendGatheredRefreshes();
}

void _WNForgetRefreshes(SWindow *inWindow)
{
	inWindow->askedAll = false;
	if (inWindow->askedRgn) ::DeleteObject(inWindow->askedRgn);
	inWindow->askedRgn = nullptr;
}

void _WNSendGatheredRefreshes()
{
	while (SWindow *w = gGatheredHead) {
		HRGN region = TakeGathered(w);
		::InvalidateRgn(w->hwnd, region, FALSE);
		::DeleteObject(region);
	}
}

void _WNDropRefreshes(SWindow *inWindow)
{
	if (HRGN gathered = TakeGathered(inWindow)) ::DeleteObject(gathered);
	_WNForgetRefreshes(inWindow);
}
