/*
 * Regions are system region handles cast to TRegion. Each call works on the handle in place and
 * raises a memory error (101) when the system call fails. Callers own what New returns and release
 * it with Dispose, which ignores null.
 */
#include "URegion.h"
#include "UError.h"
#include "Win.h"

namespace {

HRGN H(TRegion inRegion)
{
	return (HRGN)inRegion;
}

}

void URegion::Init() {}

TRegion URegion::New()
{
	HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
	if (!rgn) __Fail(errorType_Memory, 101);
	return (TRegion)rgn;
}

TRegion URegion::New(TRegion inRegion)
{
	HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
	if (!rgn) __Fail(errorType_Memory, 101);
	// On failure the new handle is deleted before raising, so it does not leak.
	if (::CombineRgn(rgn, H(inRegion), nullptr, RGN_COPY) == ERROR) {
		::DeleteObject(rgn);
		__Fail(errorType_Memory, 101);
	}
	return (TRegion)rgn;
}

void URegion::Dispose(TRegion inRegion)
{
	if (inRegion) ::DeleteObject(H(inRegion));
}

void URegion::GetBounds(TRegion inRegion, SRect &outBounds)
{
	RECT r;
	// An empty region, or a box with no width or height, reports kZeroRect.
	if (::GetRgnBox(H(inRegion), &r) == NULLREGION || r.left >= r.right || r.top >= r.bottom) {
		outBounds = kZeroRect;
		return;
	}
	outBounds = SRect(r.left, r.top, r.right, r.bottom);
}

void URegion::Move(TRegion inRegion, s32 inDH, s32 inDV)
{
	::OffsetRgn(H(inRegion), inDH, inDV);
}

void URegion::Add(TRegion ioRegion, TRegion inOther)
{
	if (::CombineRgn(H(ioRegion), H(ioRegion), H(inOther), RGN_OR) == ERROR) __Fail(errorType_Memory, 101);
}

void URegion::AddRect(TRegion ioRegion, const SRect &inRect)
{
	HRGN rect = ::CreateRectRgn(inRect.left, inRect.top, inRect.right, inRect.bottom);
	if (!rect) __Fail(errorType_Memory, 101);
	// The temporary rectangle region is deleted before the result is checked, so it is freed on
	// failure too.
	int result = ::CombineRgn(H(ioRegion), H(ioRegion), rect, RGN_OR);
	::DeleteObject(rect);
	if (result == ERROR) __Fail(errorType_Memory, 101);
}

void URegion::SetRect(TRegion ioRegion, const SRect &inRect)
{
	// The system would normalise an inverted rectangle; an empty one is an empty region.
	BOOL ok = inRect.IsEmpty() ? ::SetRectRgn(H(ioRegion), 0, 0, 0, 0)
		: ::SetRectRgn(H(ioRegion), inRect.left, inRect.top, inRect.right, inRect.bottom);
	if (!ok) __Fail(errorType_Memory, 101);
}

bool URegion::IsPointWithin(TRegion inRegion, SPoint inPoint)
{
	return ::PtInRegion(H(inRegion), inPoint.x, inPoint.y) != 0;
}

void URegion::SetEmpty(TRegion ioRegion)
{
	if (!::SetRectRgn(H(ioRegion), 0, 0, 0, 0)) __Fail(errorType_Memory, 101);
}

void URegion::SetOutline(TRegion, s32, s32) {}
