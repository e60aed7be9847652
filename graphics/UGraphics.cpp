/*
 * Holds the device-free geometry and colour-table arithmetic behind UGraphics: the polygon
 * outlining a thick line, the clipping of a copy to both images' bounds, and searches and merges
 * over tables of packed colours. None of it touches a device context. The Windows copy routines
 * call ValidateCopyRects before they draw anything.
 */
#include "UGraphics.h"
#include <algorithm>
#include <climits>
#include <cmath>

// Standard Mac OS Roman to Windows-1252 conversion; 0 where the code page has no such character.
const u8 _UTCharMap_KLToPC[256] = {
	0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
	0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
	0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
	0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
	0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
	0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
	0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
	0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
	0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
	0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
	0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x00, 0xC6, 0xD8,
	0x00, 0xB1, 0x00, 0x00, 0xA5, 0xB5, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xBA, 0x00, 0xE6, 0xF8,
	0xBF, 0xA1, 0xAC, 0x00, 0x83, 0x00, 0x00, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
	0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x00, 0xFF, 0x9F, 0x00, 0x80, 0x8B, 0x9B, 0x00, 0x00,
	0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
	0x00, 0xD2, 0xDA, 0xDB, 0xD9, 0x00, 0x88, 0x98, 0xAF, 0x00, 0x00, 0x00, 0xB8, 0x00, 0x00, 0x00,
};

namespace {

s32 ClampToS32(s64 inValue)
{
	return (s32)std::max<s64>(INT32_MIN, std::min<s64>(INT32_MAX, inValue));
}

// Lengths stay below 2^33 here, so 64 bits hold any rounded corner offset.
s64 RoundHalfAway(double inValue)
{
	return (s64)(inValue >= 0 ? inValue + 0.5 : inValue - 0.5);
}

}

// Computed in 64 bits and clamped, so lines at the ends of the coordinate range cannot wrap.
void UGraphics::GetLinePoly(SPoint inStart, SPoint inEnd, u32 inWidth, SPoint outCorners[4])
{
	// An odd width is split unevenly, with the extra pixel on the positive side: width 5 gives 2
	// before the line and 3 after it.
	s64 half = inWidth / 2;
	s64 half2 = (inWidth & 1) ? half + 1 : half;
	s64 sx = inStart.x, sy = inStart.y, ex = inEnd.x, ey = inEnd.y;
	// Vertical and horizontal lines skip the trigonometry, so their corners stay exact.
	if (sx == ex) {
		outCorners[0] = SPoint(ClampToS32(sx - half), (s32)sy);
		outCorners[1] = SPoint(ClampToS32(sx + half2), (s32)sy);
		outCorners[2] = SPoint(ClampToS32(sx + half2), (s32)ey);
		outCorners[3] = SPoint(ClampToS32(sx - half), (s32)ey);
		return;
	}
	if (sy == ey) {
		outCorners[0] = SPoint((s32)sx, ClampToS32(sy - half));
		outCorners[1] = SPoint((s32)ex, ClampToS32(sy - half));
		outCorners[2] = SPoint((s32)ex, ClampToS32(sy + half2));
		outCorners[3] = SPoint((s32)sx, ClampToS32(sy + half2));
		return;
	}
	double dx = (double)(ex - sx), dy = (double)(ey - sy);
	double length = std::sqrt(dx * dx + dy * dy);
	// The line is laid along the x axis from the origin as a rectangle length long. It is then
	// rotated to its direction and moved to the start point.
	SFloatPoint pts[4] = { { length, (double)half2 }, { 0, (double)half2 }, { 0, -(double)half },
		{ length, -(double)half } };
	double angle = std::atan(dy / dx);
	// atan only covers the right half-plane. From (0,0) to (-3,4) it gives about -0.93, and adding
	// pi turns that into about 2.21, in the second quadrant.
	if (dx < 0) angle += M_PI;
	SMatrix3 m;
	m.SetIdentity();
	m.Rotate(angle);
	m.TransformPoints(pts, 4);
	for (int i = 0; i < 4; i++)
		outCorners[i] = SPoint(ClampToS32(sx + RoundHalfAway(pts[i].x)), ClampToS32(sy + RoundHalfAway(pts[i].y)));
}

// In 64 bits: a width or a point far out must clip, not wrap.
bool UGraphics::ValidateCopyRects(const SRect &inDestBounds, const SRect &inSrcBounds, SPoint &ioDestPt,
	SPoint &ioSrcPt, u32 &ioWidth, u32 &ioHeight)
{
	// Intersects three rectangles in destination coordinates: the requested one, the source bounds
	// shifted by the copy offset, and the destination bounds. Example: dest point (10,10), source
	// point (0,0), width 100 and a source 40 wide give right = min(110, 50, dest right), so the
	// width becomes 40.
	s64 dh = (s64)ioDestPt.x - ioSrcPt.x, dv = (s64)ioDestPt.y - ioSrcPt.y;
	s64 left = std::max<s64>({ ioDestPt.x, inSrcBounds.left + dh, inDestBounds.left });
	s64 top = std::max<s64>({ ioDestPt.y, inSrcBounds.top + dv, inDestBounds.top });
	s64 right = std::min<s64>({ (s64)ioDestPt.x + ioWidth, inSrcBounds.right + dh, inDestBounds.right });
	s64 bottom = std::min<s64>({ (s64)ioDestPt.y + ioHeight, inSrcBounds.bottom + dv, inDestBounds.bottom });
	// Nothing is written back when the overlap is empty.
	if (left >= right || top >= bottom) return false;
	ioDestPt = SPoint((s32)left, (s32)top);
	// The source point moves by the same amount as the destination point, so pixel pairs stay
	// matched.
	ioSrcPt = SPoint((s32)(left - dh), (s32)(top - dv));
	ioWidth = (u32)(right - left);
	ioHeight = (u32)(bottom - top);
	return true;
}

u32 UGraphics::MergeColorTable(u32 *ioTable, u32 inCount, u32 inCapacity, const u32 *inSource, u32 inSourceCount)
{
	// Returns the new count. Entries already present are skipped, including repeats within the
	// source, and copying stops at capacity.
	if (inCount >= inCapacity) return inCapacity;
	for (u32 i = 0; i < inSourceCount && inCount < inCapacity; i++) {
		if (std::find(ioTable, ioTable + inCount, inSource[i]) == ioTable + inCount)
			ioTable[inCount++] = inSource[i];
	}
	return inCount;
}

u32 UGraphics::GetNearestColor(u32 inColor, const u32 *inTable, u32 inCount, u32)
{
	u32 best = 0;
	u32 bestDistance = UINT32_MAX;
	for (u32 i = 0; i < inCount; i++) {
		u32 distance = 0;
		// Squared distance over the three low bytes, at most 3 × 255² = 195075, so the sum fits.
		// Ties keep the earlier entry, an exact match stops the search, and an empty table returns
		// 0.
		for (int b = 0; b < 3; b++) {
			s32 d = (s32)((inColor >> (b * 8)) & 0xFF) - (s32)((inTable[i] >> (b * 8)) & 0xFF);
			distance += (u32)(d * d);
		}
		if (distance < bestDistance) {
			best = i;
			bestDistance = distance;
			if (!distance) break;
		}
	}
	return best;
}

bool UGraphics::GetExactColor(u32 inColor, const u32 *inTable, u32 inCount, u32 &outIndex)
{
	for (u32 i = 0; i < inCount; i++) {
		// All 32 bits are compared, so the high byte must match too.
		if (inTable[i] == inColor) {
			outIndex = i;
			return true;
		}
	}
	outIndex = 0;
	return false;
}
