/*
 * Checks the geometry records through gtest: their sizes and field order, rectangle emptiness,
 * union, intersection, centring, constraining, moving and alignment, the colour constants, and a
 * 3x3 matrix applied to points. Each expectation pins down arithmetic the records must keep, such
 * as truncation when centring and which flag wins when alignment flags conflict.
 */
#include "Geometry.h"
#include <gtest/gtest.h>
#include <climits>
#include <cmath>

namespace {

void ExpectRect(const SRect &inRect, s32 inLeft, s32 inTop, s32 inRight, s32 inBottom)
{
	EXPECT_EQ(inRect.left, inLeft);
	EXPECT_EQ(inRect.top, inTop);
	EXPECT_EQ(inRect.right, inRight);
	EXPECT_EQ(inRect.bottom, inBottom);
}

}

TEST(Geometry, RecordLayouts)
{
	// Fixed sizes: two s32 per point, four per rect and line, and three 16-bit channels per
	// colour.
	EXPECT_EQ(sizeof(SPoint), 8u);
	EXPECT_EQ(sizeof(SRect), 16u);
	EXPECT_EQ(sizeof(SLine), 16u);
	EXPECT_EQ(sizeof(SColor), 6u);
	SPoint p(3, 4);
	EXPECT_EQ(p.h, 3);
	EXPECT_EQ(p.v, 4);
}

TEST(Geometry, EmptinessAndUnion)
{
	EXPECT_TRUE(SRect(5, 5, 5, 9).IsEmpty());
	EXPECT_TRUE(SRect(5, 9, 2, 2).IsEmpty());
	EXPECT_FALSE(SRect(0, 0, 1, 1).IsEmpty());

	// Starting from an empty rect, union takes the other rect whole rather than growing from 5,5.
	SRect r(5, 5, 5, 9);
	r |= SRect(0, 0, 2, 2);
	ExpectRect(r, 0, 0, 2, 2);
	r |= SRect(10, 10, 10, 20);	// empty other leaves it
	ExpectRect(r, 0, 0, 2, 2);
	r |= SRect(-1, 1, 1, 5);
	ExpectRect(r, -1, 0, 2, 5);
}

TEST(Geometry, IntersectionTouchingAndOverlapping)
{
	SRect a(0, 0, 10, 10), b(10, 0, 20, 10), out(1, 1, 1, 1);
	EXPECT_FALSE(a.Intersects(b));
	EXPECT_FALSE(a.GetIntersection(b, out));
	// A miss clears the output to zero, and rects that only share an edge do not intersect.
	ExpectRect(out, 0, 0, 0, 0);

	SRect c(5, -5, 15, 5);
	EXPECT_TRUE(a.Intersects(c));
	EXPECT_TRUE(a.GetIntersection(c, out));
	ExpectRect(out, 5, 0, 10, 5);
	// The result may be written over either operand.
	EXPECT_TRUE(a.GetIntersection(c, a));
	ExpectRect(a, 5, 0, 10, 5);
}

TEST(Geometry, CentringTruncatesTowardsZero)
{
	// Width 10 into 0..15: the midpoint 15/2 truncates to 7, giving left 2. Into -15..0, the
	// midpoint -7 gives -12. The last case would overflow if the edges were summed, and expects
	// the rect moved by half the width difference.
	struct { s32 left, right, wantLeft, wantRight; } cases[] = {
		{ 0, 15, 2, 12 },
		{ -15, 0, -12, -2 },
		{ 0, 10, 0, 10 },
		{ INT32_MAX - 20, INT32_MAX, INT32_MAX - 15, INT32_MAX - 5 },
	};
	for (auto &c : cases) {
		SRect r(100, 100, 110, 120);
		r.CenterHoriz(SRect(c.left, 0, c.right, 0));
		EXPECT_EQ(r.left, c.wantLeft) << c.left << ".." << c.right;
		EXPECT_EQ(r.right, c.wantRight);
		EXPECT_EQ(r.top, 100);
	}
	SRect r(0, 0, 4, 6);
	r.Center(SRect(10, 10, 20, 20));
	// A 4x6 rect into 10..20: 15-2 and 15-3 give 13 and 12.
	ExpectRect(r, 13, 12, 17, 18);
	r.CenterVert(SRect(0, -7, 0, 0));
	// The midpoint -3.5 truncates to -3, so the 6-high rect spans -6..0.
	ExpectRect(r, 13, -6, 17, 0);
}

TEST(Geometry, Constrain)
{
	SRect r(-5, 2, 20, 30);
	r.Constrain(SRect(0, 0, 10, 10));
	ExpectRect(r, 0, 2, 10, 10);
	SRect outside(50, 50, 60, 60);
	outside.Constrain(SRect(0, 0, 10, 10));
	// A rect wholly outside collapses onto the nearest corner and becomes empty.
	ExpectRect(outside, 10, 10, 10, 10);
	EXPECT_TRUE(outside.IsEmpty());
}

TEST(Geometry, MoveToAndAlign)
{
	SRect r(1, 2, 5, 8);
	r.MoveTo(-3, 10);
	ExpectRect(r, -3, 10, 1, 16);

	const SRect other(0, 0, 100, 50);
	// Flag bits as the table exercises them: 0x01 left, 0x02 right, 0x08 top, 0x10 bottom, and
	// 0x20 and 0x40 centre horizontally and vertically. 0x80 and 0x100 pull the rect inside
	// horizontally and vertically without resizing it. In the conflicting cases shown, the lower
	// bit wins.
	struct { u16 flags; SRect start; SRect want; } cases[] = {
		{ 0x01, SRect(10, 10, 20, 20), SRect(0, 10, 10, 20) },
		{ 0x02, SRect(10, 10, 20, 20), SRect(90, 10, 100, 20) },
		{ 0x03, SRect(10, 10, 20, 20), SRect(0, 10, 10, 20) },	// first bit wins
		{ 0x22, SRect(10, 10, 20, 20), SRect(90, 10, 100, 20) },
		{ 0x60, SRect(0, 0, 10, 10), SRect(45, 20, 55, 30) },
		{ 0x18, SRect(0, 5, 10, 15), SRect(0, 0, 10, 10) },
		{ 0x10, SRect(0, 5, 10, 15), SRect(0, 40, 10, 50) },
		{ 0x80, SRect(-5, 0, 5, 10), SRect(0, 0, 10, 10) },
		{ 0x80, SRect(95, 0, 105, 10), SRect(90, 0, 100, 10) },
		{ 0x80, SRect(-20, 0, 130, 10), SRect(0, 0, 150, 10) },	// wider: the left edge wins
		{ 0x80, SRect(50, 0, 200, 10), SRect(0, 0, 150, 10) },
		{ 0x100, SRect(0, 45, 10, 55), SRect(0, 40, 10, 50) },
		{ 0x100, SRect(0, 10, 10, 90), SRect(0, 0, 10, 80) },
		{ 0, SRect(7, 7, 9, 9), SRect(7, 7, 9, 9) },
	};
	for (auto &c : cases) {
		SRect a = c.start;
		a.Align(c.flags, other);
		EXPECT_TRUE(a == c.want) << "flags " << c.flags << " got " << a.left << "," << a.top << "," << a.right
			<< "," << a.bottom;
	}
}

TEST(Geometry, ColourConstants)
{
	struct { const SColor &c; u8 r, g, b; } cases[] = {
		{ color_Black, 0, 0, 0 }, { color_White, 0xFF, 0xFF, 0xFF }, { color_Gray, 0x7F, 0x7F, 0x7F },
		{ color_Gray0, 0, 0, 0 }, { color_Gray7, 0x77, 0x77, 0x77 }, { color_GrayD, 0xDD, 0xDD, 0xDD },
		{ color_GrayF, 0xFF, 0xFF, 0xFF }, { color_cadmium_lemon, 0xFF, 0xE3, 0x03 },
		{ color_Maroon, 0xFF, 0x00, 0x7F }, { color_Brown, 0x5F, 0x3F, 0x00 }, { color_Pink, 0xFF, 0x9F, 0xAF },
		{ color_Turquoise, 0x00, 0xFF, 0xDF },
	};
	for (auto &c : cases) {
		// Constants are 8-bit values widened to 16 bits by repeating the byte, so 0x7F becomes
		// 0x7F7F.
		EXPECT_EQ(c.c.red, c.r * 0x101);
		EXPECT_EQ(c.c.green, c.g * 0x101);
		EXPECT_EQ(c.c.blue, c.b * 0x101);
	}
	EXPECT_TRUE(kZeroRect == SRect(0, 0, 0, 0));
}

TEST(Geometry, MatrixRotatesAndTransforms)
{
	SMatrix3 m;
	m.SetIdentity();
	for (int i = 0; i < 9; i++) EXPECT_EQ(m.m[i], (i == 0 || i == 4 || i == 8) ? 1.0 : 0.0);
	m.Rotate(M_PI / 2);
	// m[6] and m[7] act as the translation. After a quarter turn, (1,0) maps to (0,1) and adding
	// (10,20) gives (10,21); (0,2) maps to (-2,0), giving (8,20).
	m.m[6] = 10;
	m.m[7] = 20;
	SFloatPoint p[2] = { { 1, 0 }, { 0, 2 } };
	m.TransformPoints(p, 2);
	EXPECT_NEAR(p[0].x, 10, 1e-9);
	EXPECT_NEAR(p[0].y, 21, 1e-9);
	EXPECT_NEAR(p[1].x, 8, 1e-9);
	EXPECT_NEAR(p[1].y, 20, 1e-9);
}
