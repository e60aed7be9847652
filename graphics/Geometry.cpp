/*
 * Implements rectangle arithmetic, the named colour constants and the 3x3 point transform. Right
 * and bottom are exclusive, so union and intersection test IsEmpty before combining edges.
 * Centring, aligning and pulling inside keep the width and height and only move the rectangle,
 * while Constrain clamps each edge on its own. Colours are stored as 16-bit components, made from
 * 8-bit values.
 */
#include "Geometry.h"
#include <algorithm>
#include <cmath>

const SRect kZeroRect(0, 0, 0, 0);
const SPoint kZeroPoint(0, 0);

// Multiplying by 257 repeats the byte in both halves: 0x7F becomes 0x7F7F and 0xFF becomes 0xFFFF.
#define COLOR8(r, g, b) { (u16)((r) * 257), (u16)((g) * 257), (u16)((b) * 257) }
// Sixteen gray levels in steps of 0x11, so level 10 is 0xAA in each component.
#define GRAY8(n) COLOR8((n) * 0x11, (n) * 0x11, (n) * 0x11)

const SColor color_Black = COLOR8(0x00, 0x00, 0x00);
const SColor color_White = COLOR8(0xFF, 0xFF, 0xFF);
const SColor color_Gray = COLOR8(0x7F, 0x7F, 0x7F);
const SColor color_Gray0 = GRAY8(0), color_Gray1 = GRAY8(1), color_Gray2 = GRAY8(2), color_Gray3 = GRAY8(3),
	color_Gray4 = GRAY8(4), color_Gray5 = GRAY8(5), color_Gray6 = GRAY8(6), color_Gray7 = GRAY8(7),
	color_Gray8 = GRAY8(8), color_Gray9 = GRAY8(9), color_GrayA = GRAY8(10), color_GrayB = GRAY8(11),
	color_GrayC = GRAY8(12), color_GrayD = GRAY8(13), color_GrayE = GRAY8(14), color_GrayF = GRAY8(15);
const SColor color_cadmium_lemon = COLOR8(0xFF, 0xE3, 0x03);
const SColor color_Red = COLOR8(0xFF, 0x00, 0x00);
const SColor color_Green = COLOR8(0x00, 0xFF, 0x00);
const SColor color_Blue = COLOR8(0x00, 0x00, 0xFF);
const SColor color_Cyan = COLOR8(0x00, 0xFF, 0xFF);
const SColor color_Magenta = COLOR8(0xFF, 0x00, 0xFF);
const SColor color_Yellow = COLOR8(0xFF, 0xFF, 0x00);
const SColor color_Maroon = COLOR8(0xFF, 0x00, 0x7F);
const SColor color_Orange = COLOR8(0xFF, 0x7F, 0x00);
const SColor color_Purple = COLOR8(0x7F, 0x00, 0xFF);
const SColor color_Turquoise = COLOR8(0x00, 0xFF, 0xDF);
const SColor color_Chartreuse = COLOR8(0x7F, 0xFF, 0x00);
const SColor color_Brown = COLOR8(0x5F, 0x3F, 0x00);
const SColor color_Slate = COLOR8(0x00, 0x7F, 0xFF);
const SColor color_Aqua = COLOR8(0x00, 0xFF, 0x7F);
const SColor color_Pink = COLOR8(0xFF, 0x9F, 0xAF);

bool operator==(const SRect &inA, const SRect &inB)
{
	return inA.left == inB.left && inA.top == inB.top && inA.right == inB.right && inA.bottom == inB.bottom;
}

SRect &SRect::operator|=(const SRect &inOther)
{
	// An empty operand is ignored even if its coordinates lie far away. If this rectangle is
	// empty, it becomes a copy of the other.
	if (inOther.IsEmpty()) return *this;
	if (IsEmpty()) return *this = inOther;
	left = std::min(left, inOther.left);
	top = std::min(top, inOther.top);
	right = std::max(right, inOther.right);
	bottom = std::max(bottom, inOther.bottom);
	return *this;
}

bool SRect::Intersects(const SRect &inOther) const
{
	// Rectangles that only touch do not intersect: [0,10) and [10,20) give 10 < 10, which is
	// false.
	return std::max(left, inOther.left) < std::min(right, inOther.right)
		&& std::max(top, inOther.top) < std::min(bottom, inOther.bottom);
}

bool SRect::GetIntersection(const SRect &inOther, SRect &outRect) const
{
	// Built in a temporary first, so outRect may be this rectangle or inOther.
	SRect r(std::max(left, inOther.left), std::max(top, inOther.top),
		std::min(right, inOther.right), std::min(bottom, inOther.bottom));
	if (r.IsEmpty()) {
		// Disjoint rectangles give kZeroRect, not the inverted overlap.
		outRect = kZeroRect;
		return false;
	}
	outRect = r;
	return true;
}

namespace {

// Only one of the two tests applies. The order matters only when inLow > inHigh: there, top and
// left take the low bound, while bottom and right take the high bound.
void ClampEdge(s32 &ioEdge, s32 inLow, s32 inHigh, bool inLowFirst)
{
	if (inLowFirst) {
		if (ioEdge < inLow) ioEdge = inLow;
		else if (ioEdge > inHigh) ioEdge = inHigh;
	} else {
		if (ioEdge > inHigh) ioEdge = inHigh;
		else if (ioEdge < inLow) ioEdge = inLow;
	}
}

// Centring in 64 bits so edges near the limits cannot overflow; the result is truncated towards zero.
s32 CenteredStart(s32 inLow, s32 inHigh, s32 inSize)
{
	// Low 0, high 100, size 30 gives (0 + 100 - 30) / 2 = 35. Low 0, high 5, size 2 gives 3 / 2 =
	// 1.
	return (s32)(((s64)inLow + inHigh - inSize) / 2);
}

// Keeps the size. A span of 90..130 in 0..100 moves to 60..100. A span wider than the bounds is
// put at the low edge and sticks out past the high one.
void PullInside(s32 &ioLow, s32 &ioHigh, s32 inLow, s32 inHigh)
{
	s32 size = ioHigh - ioLow;
	if (ioLow < inLow) {
		ioLow = inLow;
	} else if (ioHigh > inHigh) {
		ioLow = inHigh - size;
		if (ioLow < inLow) ioLow = inLow;
	}
	ioHigh = ioLow + size;
}

}

// Edges are clamped without moving the rectangle, so 150..200 inside 0..100 collapses to the empty
// 100..100.
void SRect::Constrain(const SRect &inBounds)
{
	ClampEdge(top, inBounds.top, inBounds.bottom, true);
	ClampEdge(left, inBounds.left, inBounds.right, true);
	ClampEdge(bottom, inBounds.top, inBounds.bottom, false);
	ClampEdge(right, inBounds.left, inBounds.right, false);
}

void SRect::CenterHoriz(const SRect &inOther)
{
	s32 w = right - left;
	left = CenteredStart(inOther.left, inOther.right, w);
	right = left + w;
}

void SRect::CenterVert(const SRect &inOther)
{
	s32 h = bottom - top;
	top = CenteredStart(inOther.top, inOther.bottom, h);
	bottom = top + h;
}

void SRect::Center(const SRect &inOther)
{
	CenterHoriz(inOther);
	CenterVert(inOther);
}

void SRect::MoveTo(s32 inH, s32 inV)
{
	// Right and bottom are shifted while left and top still hold the old origin, which keeps the
	// size.
	right += inH - left;
	bottom += inV - top;
	left = inH;
	top = inV;
}

void SRect::Align(u16 inFlags, const SRect &inOther)
{
	// On each axis the flags are tested in the order edge, opposite edge, centre, inside, and only
	// the first one set is applied.
	s32 w = right - left, h = bottom - top;
	if (inFlags & align_Left) { left = inOther.left; right = left + w; }
	else if (inFlags & align_Right) { right = inOther.right; left = right - w; }
	else if (inFlags & align_CenterHoriz) CenterHoriz(inOther);
	else if (inFlags & align_InsideHoriz) PullInside(left, right, inOther.left, inOther.right);

	if (inFlags & align_Top) { top = inOther.top; bottom = top + h; }
	else if (inFlags & align_Bottom) { bottom = inOther.bottom; top = bottom - h; }
	else if (inFlags & align_CenterVert) CenterVert(inOther);
	else if (inFlags & align_InsideVert) PullInside(top, bottom, inOther.top, inOther.bottom);
}

void SMatrix3::SetIdentity()
{
	// Indices 0, 4 and 8 are the diagonal of the row-major 3x3 matrix.
	for (double &e : m) e = 0;
	m[0] = m[4] = m[8] = 1;
}

void SMatrix3::Rotate(double inRadians)
{
	// Applies the rotation after the existing transform: new x' = old x'·c - old y'·s, and the
	// translation row is rotated as well.
	double c = std::cos(inRadians), s = std::sin(inRadians);
	for (int row = 0; row < 3; row++) {
		double a = m[row * 3], b = m[row * 3 + 1];
		m[row * 3] = a * c - b * s;
		m[row * 3 + 1] = a * s + b * c;
	}
}

void SMatrix3::TransformPoints(SFloatPoint *ioPoints, u32 inCount) const
{
	for (u32 i = 0; i < inCount; i++) {
		double x = ioPoints[i].x, y = ioPoints[i].y;
		ioPoints[i].x = x * m[0] + y * m[3] + m[6];
		ioPoints[i].y = x * m[1] + y * m[4] + m[7];
	}
}
