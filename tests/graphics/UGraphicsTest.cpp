/*
 * Checks the UGraphics drawing calls on a 20 x 20 image by counting and sampling pixels after each
 * call. It covers rectangle fills and frames, lines by pen size, the corner polygon behind thick
 * lines, ink modes and colours, clipping with a moved origin, null-argument errors and region
 * drawing. The Drawing fixture gives each test a white image with reset state and red ink, so a
 * test sets only what it changes. The LinePoly tests call the corner calculation directly, without
 * an image. Pixel checks use Clear, CountPixels and PixelAt against constants such as kRed and
 * kWhite.
 */
#include "GraphicsTest.h"
#include "UError.h"
#include "URegion.h"
#include <climits>

namespace {

class Drawing : public ::testing::Test {
protected:
	// Every test starts from InitGraphics, a white image and a reset drawing state, so pen, mode,
	// clip and origin from one test cannot reach the next; the red ink is set after Reset.
	void SetUp() override
	{
		InitGraphics();
		Clear(mImage, kWhite);
		UGraphics::Reset(mImage);
		UGraphics::SetInkColor(mImage, color_Red);
	}
	StImage mImage{ 20, 20 };
};

// Compares the four corners in order, so the right corners in a rotated or reversed order still
// fail; the index in each message tells which corner differs.
void ExpectCorners(const SPoint *inGot, const SPoint *inWant)
{
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(inGot[i].x, inWant[i].x) << "corner " << i;
		EXPECT_EQ(inGot[i].y, inWant[i].y) << "corner " << i;
	}
}

}

TEST_F(Drawing, FillRectIsExclusiveOfRightAndBottom)
{
	// A rectangle from 2 to 6 covers columns and rows 2 to 5: 4 x 4 = 16 red pixels, with column 6
	// left white.
	UGraphics::FillRect(mImage, SRect(2, 2, 6, 6));
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), 16u);
	EXPECT_EQ(PixelAt(mImage, 2, 2), kRed);
	EXPECT_EQ(PixelAt(mImage, 5, 5), kRed);
	EXPECT_EQ(PixelAt(mImage, 6, 5), kWhite);
}

TEST_F(Drawing, FrameRectLiesInsideTheRectangle)
{
	// Each case pairs a pen size with the ring thickness it should paint inside the 12-pixel
	// square from (2, 2) to (14, 14).
	struct { u32 pen; u32 ring; } cases[] = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 } };
	for (auto &c : cases) {
		Clear(mImage, kWhite);
		UGraphics::SetPenSize(mImage, c.pen);
		UGraphics::FrameRect(mImage, SRect(2, 2, 14, 14));
		// The ring is the square less its untouched centre: for pen 3, inner = 12 - 6 = 6 and 144
		// - 36 = 108 pixels, within the slack.
		u32 side = 12, inner = side - 2 * c.ring;
		// Wide pens may round the four outer corner pixels off.
		u32 slack = c.pen > 2 ? 4 : 0;
		// Every red pixel on the image lies inside the rectangle, so the frame never grows outward
		// as the pen widens.
		EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), CountPixels(mImage, SRect(2, 2, 14, 14), kRed));
		EXPECT_NEAR(CountPixels(mImage, SRect(2, 2, 14, 14), kRed), side * side - inner * inner, slack)
			<< "pen " << c.pen;
		// On row 8, column 2 + ring is the first white pixel inside the ring and the column before
		// it is red; for pen 2 these are columns 4 and 3.
		EXPECT_EQ(PixelAt(mImage, 2 + c.ring, 8), kWhite) << "pen " << c.pen;
		EXPECT_EQ(PixelAt(mImage, 2 + c.ring - 1, 8), kRed) << "pen " << c.pen;
	}
}

TEST_F(Drawing, FrameRectWithPenNotSmallerThanSideFills)
{
	UGraphics::SetPenSize(mImage, 5);
	UGraphics::FrameRect(mImage, SRect(1, 1, 11, 5));
	// The pen of 5 is wider than the 4-pixel height, so the whole 10 x 4 rectangle is covered: 40
	// pixels and none outside.
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), 40u);
}

TEST_F(Drawing, LinesByPenSize)
{
	// Pen size 0 draws nothing at all.
	UGraphics::SetPenSize(mImage, 0);
	UGraphics::DrawLine(mImage, SLine{ { 2, 5 }, { 12, 5 } });
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), 0u);

	// With pen 1, the line from x 2 to x 12 covers columns 2 to 11: 10 pixels.
	UGraphics::SetPenSize(mImage, 1);
	UGraphics::DrawLine(mImage, SLine{ { 2, 5 }, { 12, 5 } });
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), 10u);	// the end pixel is not drawn
	EXPECT_EQ(PixelAt(mImage, 12, 5), kWhite);

	Clear(mImage, kWhite);
	UGraphics::SetPenSize(mImage, 2);
	UGraphics::DrawLine(mImage, SLine{ { 2, 10 }, { 12, 10 } });
	// A pen of 2 on row 10 must paint both rows 9 and 10; rows 8 and 11 go unchecked, while rows 0
	// to 7 and 12 onward must stay white.
	EXPECT_GT(CountPixels(mImage, SRect(0, 9, 20, 10), kRed), 0u);
	EXPECT_GT(CountPixels(mImage, SRect(0, 10, 20, 11), kRed), 0u);
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 8), kRed), 0u);
	EXPECT_EQ(CountPixels(mImage, SRect(0, 12, 20, 20), kRed), 0u);
}

TEST(LinePoly, Corners)
{
	// Each case gives start, end, width and the four expected corners. An odd width puts the extra
	// pixel on the right or lower side: width 3 at x 5 spans 4 to 7, and width 2 spans 4 to 6. The
	// last three cases expect corners held at the ends of the 32-bit range, and width UINT32_MAX
	// gives -INT32_MAX to INT32_MAX.
	struct { SPoint s, e; u32 w; SPoint want[4]; } cases[] = {
		{ { 5, 0 }, { 5, 10 }, 2, { { 4, 0 }, { 6, 0 }, { 6, 10 }, { 4, 10 } } },
		{ { 5, 0 }, { 5, 10 }, 3, { { 4, 0 }, { 7, 0 }, { 7, 10 }, { 4, 10 } } },
		{ { 0, 5 }, { 10, 5 }, 3, { { 0, 4 }, { 10, 4 }, { 10, 7 }, { 0, 7 } } },
		{ { 0, 0 }, { 10, 10 }, 3, { { 9, 11 }, { -1, 1 }, { 1, -1 }, { 11, 9 } } },
		{ { 10, 10 }, { 0, 0 }, 2, { { 1, -1 }, { 11, 9 }, { 9, 11 }, { -1, 1 } } },
		// Zero length: a degenerate vertical line, no division by a zero length.
		{ { 5, 5 }, { 5, 5 }, 4, { { 3, 5 }, { 7, 5 }, { 7, 5 }, { 3, 5 } } },
		// Edges of the coordinate range clamp instead of wrapping.
		{ { INT32_MIN, 0 }, { INT32_MIN, 10 }, 4, { { INT32_MIN, 0 }, { INT32_MIN + 2, 0 }, { INT32_MIN + 2, 10 },
			{ INT32_MIN, 10 } } },
		{ { 0, INT32_MAX }, { 10, INT32_MAX }, 4, { { 0, INT32_MAX - 2 }, { 10, INT32_MAX - 2 }, { 10, INT32_MAX },
			{ 0, INT32_MAX } } },
		{ { 0, 0 }, { 10, 0 }, UINT32_MAX, { { 0, -INT32_MAX }, { 10, -INT32_MAX }, { 10, INT32_MAX },
			{ 0, INT32_MAX } } },
	};
	for (auto &c : cases) {
		SPoint got[4];
		UGraphics::GetLinePoly(c.s, c.e, c.w, got);
		// The trace names the failing case in every failure that ExpectCorners reports.
		SCOPED_TRACE(::testing::Message() << c.s.x << "," << c.s.y << " to " << c.e.x << "," << c.e.y << " w " << c.w);
		ExpectCorners(got, c.want);
	}
}

TEST(LinePoly, LineAcrossTheWholeRangeKeepsItsDirection)
{
	SPoint got[4];
	// From INT32_MIN to INT32_MAX the coordinate difference does not fit in 32 bits; only signs
	// are checked, so the exact corners may be anything.
	UGraphics::GetLinePoly(SPoint(INT32_MIN, INT32_MIN), SPoint(INT32_MAX, INT32_MAX), 2, got);
	// The far corners belong at the end point, the near ones at the start: a wrapped difference would flip them.
	EXPECT_GT(got[0].x, 0);
	EXPECT_GT(got[0].y, 0);
	EXPECT_LT(got[1].x, 0);
	EXPECT_LT(got[1].y, 0);
}

TEST_F(Drawing, ThickLinesAtExtremesDoNotFail)
{
	// Only checks that these calls return without raising: a thick line over the whole range, a
	// zero-length thick line and an unlimited pen, with and without the extra argument. No pixels
	// are tested.
	UGraphics::SetPenSize(mImage, 3);
	UGraphics::DrawLine(mImage, SLine{ { INT32_MIN, INT32_MIN }, { INT32_MAX, INT32_MAX } });
	UGraphics::DrawLine(mImage, SLine{ { 4, 4 }, { 4, 4 } });
	UGraphics::SetPenSize(mImage, UINT32_MAX);
	UGraphics::DrawLine(mImage, SLine{ { 0, 0 }, { 10, 0 } });
	UGraphics::DrawLine(mImage, SLine{ { 0, 0 }, { 10, 0 } }, 1);
	SUCCEED();
}

TEST_F(Drawing, InkModes)
{
	// Each mode draws red ink on blue, and the middle of the line is sampled; an unlisted mode
	// such as 99 is expected to draw red.
	struct { u32 mode; u32 want; } cases[] = {
		{ 1, kRed }, { 8, kBlack }, { 11, kBlack }, { 9, 0xFF00FF }, { 12, 0xFF00FF }, { 10, kRed }, { 13, kRed },
		{ 99, kRed },
	};
	for (auto &c : cases) {
		Clear(mImage, kBlue);
		// Mode 1 is set before the mode under test, so a mode left over from the previous case is
		// replaced first.
		UGraphics::SetInkMode(mImage, 1);
		UGraphics::SetInkMode(mImage, c.mode);
		UGraphics::DrawLine(mImage, SLine{ { 0, 3 }, { 10, 3 } });
		EXPECT_EQ(PixelAt(mImage, 5, 3), c.want) << "mode " << c.mode;
	}
}

// Colours set one after another on one image, as a list sets a row's fill and its text: each fill, frame and line
// takes the colour set last, also across pen sizes.
TEST_F(Drawing, EachShapeTakesTheInkColourSetLast)
{
	// The cases change the colour each time and switch the pen between 1 and 3 in some rows, so
	// every shape is checked right after such a change.
	struct {
		SColor ink;
		u32 want;
		u32 pen;
	} cases[] = {
		{ color_Blue, kBlue, 1 }, { color_Black, kBlack, 1 }, { color_Red, kRed, 3 }, { color_Blue, kBlue, 3 },
		{ color_Black, kBlack, 1 }, { color_White, kWhite, 1 }, { color_Red, kRed, 1 },
	};
	// Fifty rounds clear to white on even rounds and black on odd ones, so white or black ink
	// equal to the background in one round shows in the next; ASSERT stops at the first wrong
	// pixel.
	for (u32 round = 0; round < 50; round++) {
		for (auto &c : cases) {
			Clear(mImage, round % 2 ? kBlack : kWhite);
			UGraphics::SetPenSize(mImage, c.pen);
			UGraphics::SetInkColor(mImage, c.ink);
			UGraphics::FillRect(mImage, SRect(0, 0, 4, 4));
			UGraphics::FrameRect(mImage, SRect(6, 0, 14, 8));
			UGraphics::DrawLine(mImage, SLine{ { 0, 12 }, { 19, 12 } });
			ASSERT_EQ(CountPixels(mImage, SRect(0, 0, 4, 4), c.want), 16u) << "round " << round << " pen " << c.pen;
			// (6, 4) lies on the frame's left edge, and (10, 12) lies on the line from x 0 to 19.
			ASSERT_EQ(PixelAt(mImage, 6, 4), c.want) << "round " << round << " pen " << c.pen;
			ASSERT_EQ(PixelAt(mImage, 10, 12), c.want) << "round " << round << " pen " << c.pen;
		}
	}
}

TEST_F(Drawing, InkColourIsStoredByHighBytes)
{
	// Each 16-bit component keeps its high byte and reads back with that byte doubled: 0x12FF
	// becomes 0x1212.
	UGraphics::SetInkColor(mImage, SColor{ 0x12FF, 0x3401, 0x5680 });
	SColor got;
	UGraphics::GetInkColor(mImage, got);
	// A 16-bit device keeps fewer bits per component, so the exact read-back is checked only at
	// other depths.
	if (::GetDeviceCaps(_ImageToDC(mImage), BITSPIXEL) != 16) {
		EXPECT_EQ(got.red, 0x1212);
		EXPECT_EQ(got.green, 0x3434);
		EXPECT_EQ(got.blue, 0x5656);
	}
	// SetPixel draws in its own colour argument, blue here, not in the red ink.
	UGraphics::SetPixel(mImage, SPoint(3, 4), color_Blue);
	EXPECT_EQ(PixelAt(mImage, 3, 4), kBlue);
}

TEST_F(Drawing, ClipAndOrigin)
{
	StRegion region(URegion::New());
	URegion::SetRect(region, SRect(0, 0, 5, 5));
	UGraphics::SetClip(mImage, region);
	UGraphics::SetOrigin(mImage, SPoint(10, 12));
	// The clip stays at logical (0, 0, 5, 5), which is now device (10, 12, 15, 17).
	UGraphics::FillRect(mImage, SRect(-10, -12, 10, 8));
	// The origin goes back to (0, 0) before counting. The logical fill (-10, -12, 10, 8) was
	// device (0, 0, 20, 20), the whole image, so only the clip limits the red to 5 x 5 = 25
	// pixels.
	UGraphics::SetOrigin(mImage, SPoint(0, 0));
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), 25u);
	EXPECT_EQ(CountPixels(mImage, SRect(10, 12, 15, 17), kRed), 25u);

	StRegion got(URegion::New());
	// GetClip returns the clip in logical terms, the same (0, 0, 5, 5) that was set.
	UGraphics::GetClip(mImage, got);
	SRect bounds;
	URegion::GetBounds(got, bounds);
	EXPECT_TRUE(bounds == SRect(0, 0, 5, 5));

	// A clip of plus or minus 32768 comes back unchanged, and because it covers the image a full
	// fill paints all 400 pixels.
	URegion::SetRect(region, SRect(-32768, -32768, 32767, 32767));
	UGraphics::SetClip(mImage, region);
	// got is emptied first, so the bounds must come from this GetClip and not the earlier one.
	URegion::SetEmpty(got);
	UGraphics::GetClip(mImage, got);
	URegion::GetBounds(got, bounds);
	EXPECT_TRUE(bounds == SRect(-32768, -32768, 32767, 32767));
	UGraphics::FillRect(mImage, SRect(0, 0, 20, 20));
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), 400u);
}

TEST_F(Drawing, IntersectAndMoveClip)
{
	// Intersecting (2, 2, 6, 6) with (4, 4, 10, 10) leaves (4, 4, 6, 6): 4 pixels.
	UGraphics::IntersectClip(mImage, SRect(2, 2, 6, 6));
	UGraphics::IntersectClip(mImage, SRect(4, 4, 10, 10));
	UGraphics::FillRect(mImage, SRect(0, 0, 20, 20));
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), 4u);

	Clear(mImage, kWhite);
	// MoveClip shifts that square by (10, 10) to (14, 14, 16, 16).
	UGraphics::MoveClip(mImage, 10, 10);
	UGraphics::FillRect(mImage, SRect(0, 0, 20, 20));
	EXPECT_EQ(CountPixels(mImage, SRect(14, 14, 16, 16), kRed), 4u);

	// The region form replaces the clip; the earlier clip takes no part.
	Clear(mImage, kWhite);
	StRegion region(URegion::New());
	URegion::SetRect(region, SRect(0, 0, 8, 8));
	// The region (0, 0, 8, 8) meets (6, 6, 20, 20) in (6, 6, 8, 8). The moved clip at (14, 14, 16,
	// 16) would have left nothing, so 4 red pixels show it was not intersected in.
	UGraphics::IntersectClip(mImage, region, SRect(6, 6, 20, 20));
	UGraphics::FillRect(mImage, SRect(0, 0, 20, 20));
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), 4u);
	EXPECT_EQ(PixelAt(mImage, 6, 6), kRed);
}

TEST_F(Drawing, NullArgumentsRaise)
{
	StRegion region(URegion::New());
	// Each call must throw SError with type 1 and id 2. Returning normally is a failure, and an
	// exception of another type escapes the lambda and fails the test.
	auto expectFail = [](const std::function<void()> &inCall) {
		try {
			inCall();
			ADD_FAILURE() << "no error";
		} catch (const SError &e) {
			EXPECT_EQ(e.type, 1);
			EXPECT_EQ(e.id, 2);
		}
	};
	expectFail([&] { UGraphics::SetClip(nullptr, region); });
	expectFail([&] { UGraphics::SetClip(mImage, nullptr); });
	expectFail([&] { UGraphics::GetClip(mImage, nullptr); });
	expectFail([&] { UGraphics::IntersectClip(mImage, nullptr, SRect(0, 0, 1, 1)); });
}

TEST_F(Drawing, Regions)
{
	StRegion region(URegion::New());
	URegion::SetRect(region, SRect(2, 2, 8, 8));
	// Mode 0 and a null region both leave the image untouched.
	UGraphics::DrawRegion(mImage, region, 0);
	UGraphics::DrawRegion(mImage, nullptr, 3);
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), 0u);
	// Mode 3 fills the 6 x 6 region: 36 pixels.
	UGraphics::DrawRegion(mImage, region, 3);
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), 36u);
	Clear(mImage, kWhite);
	// Mode 1 draws only the one-pixel outline: 36 - 4 x 4 = 20 pixels, with the centre (4, 4)
	// white.
	UGraphics::DrawRegion(mImage, region, 1);
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 20, 20), kRed), 20u);
	EXPECT_EQ(PixelAt(mImage, 4, 4), kWhite);
}
