/*
 * Computes scroll-bar geometry in vertical form. CalcParts lays out up to seven part rectangles
 * that overlap by one pixel along a span. Horizontal bars are computed with their axes swapped and
 * then transposed back. Hit testing, part lookup and thumb dragging all recompute the parts at the
 * standard sizes through _SBGetParts, and positions are worked in 64 bits, then clamped into
 * 32-bit rectangles.
 */
#include "UScrollBar.h"
#include <algorithm>

namespace {

s32 ClampToS32(s64 inValue)
{
	return (s32)std::max<s64>(INT32_MIN, std::min<s64>(INT32_MAX, inValue));
}

struct SBarSizes {
	s64 thickness, arrow, minThumb;
	u32 value, maximum, visible, total;
};

// Vertical form: across the bar from inLeft, along it from inTop to inBottom. Every part starts out empty.
void CalcParts(s64 inLeft, s64 inTop, s64 inBottom, const SBarSizes &inSizes, SRect outParts[kScrollBarPartCount])
{
	for (u32 i = 0; i < kScrollBarPartCount; i++) outParts[i] = kZeroRect;
	s64 a = inSizes.arrow, m = inSizes.minThumb, t = inTop, b = inBottom;
	// A span shorter than two arrows sharing a pixel leaves every part empty; at the standard 16,
	// that is any span under 31.
	if (b < t || b - t < 2 * a - 1) return;
	auto part = [&](s64 inStart, s64 inEnd) {
		return SRect(ClampToS32(inLeft), ClampToS32(inStart), ClampToS32(inLeft + inSizes.thickness), ClampToS32(inEnd));
	};
	s64 s, e;
	// Long bars, 128 or more at the standard sizes, add inner arrows. Example: 0 to 200 gives
	// arrows 0 to 16 and 184 to 200, inner arrows 15 to 31 and 169 to 185, and a track from 30 to
	// 170.
	if (b - t >= m + 7 * a) {
		s = t + 2 * a - 2;
		e = b - 2 * a + 2;
		outParts[scrollPart_InnerDown - 1] = part(t + a - 1, t + 2 * a - 1);
		outParts[scrollPart_InnerUp - 1] = part(b - 2 * a + 1, b - a + 1);
	} else {
		s = t + a - 1;
		e = b - a + 1;
	}
	outParts[scrollPart_FirstArrow - 1] = part(t, t + a);
	outParts[scrollPart_LastArrow - 1] = part(b - a, b);
	s64 n = e - s;
	// A track shorter than two minimum thumbs gets no thumb, and the whole track is TrackBefore.
	if (n < 2 * m) {
		outParts[scrollPart_TrackBefore - 1] = part(s, e);
		return;
	}
	// Thumb length is the visible share of the track, truncated and then raised to at least
	// minThumb. Example: visible 50 of 100 on a 140-pixel track gives 70.
	s64 u = inSizes.visible >= inSizes.total ? n : (s64)((double)inSizes.visible / inSizes.total * n);
	u = std::max(u, m);
	// A value at or past maximum, a maximum of 0 included, puts the thumb at the end; otherwise
	// the offset is value / maximum of the free length.
	s64 o = inSizes.value >= inSizes.maximum ? n - u : (s64)((double)inSizes.value / inSizes.maximum * (n - u));
	outParts[scrollPart_TrackBefore - 1] = part(s, s + o + 1);
	outParts[scrollPart_TrackAfter - 1] = part(s + o + u - 1, e);
	// Each track overlaps the thumb by one pixel. With offset 0 and length 70 from 30, TrackBefore
	// is 30 to 31, the thumb 30 to 100, and TrackAfter 99 to 170.
	outParts[scrollPart_Thumb - 1] = part(s + o, s + o + u);
}

SRect Transposed(const SRect &inRect)
{
	return SRect(inRect.top, inRect.left, inRect.bottom, inRect.right);
}

u32 CopyParts(const SRect inParts[kScrollBarPartCount], SRect *outRects, u32 inCount)
{
	u32 n = std::min<u32>(inCount, kScrollBarPartCount);
	// outRects must hold at least n rectangles.
	std::copy(inParts, inParts + n, outRects);
	return n;
}

bool Contains(const SRect &inRect, SPoint inPoint)
{
	return inRect.left <= inPoint.x && inPoint.x < inRect.right && inRect.top <= inPoint.y && inPoint.y < inRect.bottom;
}

s64 Along(bool inVertical, SPoint inPoint) { return inVertical ? inPoint.y : inPoint.x; }
s64 Start(bool inVertical, const SRect &inRect) { return inVertical ? inRect.top : inRect.left; }
s64 End(bool inVertical, const SRect &inRect) { return inVertical ? inRect.bottom : inRect.right; }

}

u32 UScrollBar::CalcVertRects(const SRect &inRect, u32 inThickness, u32 inArrowLength, u32 inMinThumb, u32 inValue,
	u32 inMaximum, u32 inVisible, u32 inTotal, SRect *outRects, u32 inCount)
{
	SRect parts[kScrollBarPartCount];
	SBarSizes sizes = { inThickness, inArrowLength, inMinThumb, inValue, inMaximum, inVisible, inTotal };
	CalcParts(inRect.left, inRect.top, inRect.bottom, sizes, parts);
	return CopyParts(parts, outRects, inCount);
}

u32 UScrollBar::CalcHorizRects(const SRect &inRect, u32 inThickness, u32 inArrowLength, u32 inMinThumb,
	u32 inValue, u32 inMaximum, u32 inVisible, u32 inTotal, SRect *outRects, u32 inCount)
{
	SRect parts[kScrollBarPartCount];
	SBarSizes sizes = { inThickness, inArrowLength, inMinThumb, inValue, inMaximum, inVisible, inTotal };
	// The top is passed as the across coordinate and left and right as the span, so transposing
	// each part yields the horizontal rectangles.
	CalcParts(inRect.top, inRect.left, inRect.right, sizes, parts);
	for (SRect &part : parts) part = Transposed(part);
	return CopyParts(parts, outRects, inCount);
}

void _SBGetParts(const SRect &inRect, const SScrollBarInfo &inInfo, SRect outParts[kScrollBarPartCount])
{
	auto calc = _SBIsVertical(inRect) ? UScrollBar::CalcVertRects : UScrollBar::CalcHorizRects;
	calc(inRect, kScrollBarThickness, kScrollBarArrowLength, kScrollBarMinThumb, inInfo.value, inInfo.maximum,
		inInfo.visible, inInfo.total, outParts, kScrollBarPartCount);
}

// Parts overlap by one pixel; the first part listed wins, so the thumb's end rows answer as track.
u32 UScrollBar::PointToPart(const SRect &inRect, const SScrollBarInfo &inInfo, SPoint inPoint)
{
	SRect parts[kScrollBarPartCount];
	_SBGetParts(inRect, inInfo, parts);
	// No arrows means the bar is too short for parts, so nothing is hit.
	if (parts[scrollPart_FirstArrow - 1].IsEmpty()) return 0;
	for (u32 part = scrollPart_FirstArrow; part <= scrollPart_InnerDown; part++)
		if (Contains(parts[part - 1], inPoint)) return part;
	// With no thumb the track does not answer either; only the arrows do.
	if (parts[scrollPart_Thumb - 1].IsEmpty()) return 0;
	for (u32 part = scrollPart_TrackBefore; part <= scrollPart_Thumb; part++)
		if (Contains(parts[part - 1], inPoint)) return part;
	return 0;
}

void UScrollBar::GetPartRect(const SRect &inRect, const SScrollBarInfo &inInfo, u32 inPart, SRect &outRect)
{
	SRect parts[kScrollBarPartCount];
	_SBGetParts(inRect, inInfo, parts);
	outRect = inPart >= 1 && inPart <= kScrollBarPartCount ? parts[inPart - 1] : kZeroRect;
}

s32 UScrollBar::GetThumbDelta(const SRect &inRect, const SScrollBarInfo &inInfo, SPoint inPoint)
{
	SRect thumb;
	GetPartRect(inRect, inInfo, scrollPart_Thumb, thumb);
	bool vertical = _SBIsVertical(inRect);
	return ClampToS32(Along(vertical, inPoint) - Start(vertical, thumb));
}

// In 64 bits: the distance times a maximum of millions of rows passes 32 bits.
u32 UScrollBar::GetThumbValue(const SRect &inRect, const SScrollBarInfo &inInfo, SPoint inPoint, s32 inGrabOffset)
{
	SRect parts[kScrollBarPartCount];
	_SBGetParts(inRect, inInfo, parts);
	const SRect &thumb = parts[scrollPart_Thumb - 1];
	if (thumb.IsEmpty()) return 0;
	bool vertical = _SBIsVertical(inRect);
	s64 s = Start(vertical, parts[scrollPart_TrackBefore - 1]);
	// f is the last thumb start, the track end minus the thumb length. Example: a track of 30 to
	// 170 with a 70-pixel thumb gives f = 100, and a point at 65 with grab offset 0 yields half of
	// maximum.
	s64 f = End(vertical, parts[scrollPart_TrackAfter - 1]) - (End(vertical, thumb) - Start(vertical, thumb));
	if (f <= s) return 0;
	s64 p = std::min(std::max(Along(vertical, inPoint) - inGrabOffset, s), f);
	return (u32)((u64)(p - s) * inInfo.maximum / (u64)(f - s));
}
