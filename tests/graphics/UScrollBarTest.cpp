/*
 * Checks UScrollBar geometry, hit testing, thumb dragging and painting. Parts are numbered 1 to 7:
 * the outer arrows at start and end (1, 2), and on a long bar the inner arrows near the end and
 * start (3, 4). They continue with the track before and after the thumb (5, 6) and the thumb (7).
 * Other numbers, or a bar too short, give an empty rectangle. kGeometry holds expected rectangles
 * for vertical bars, GeometryTable replays each case lying on its side, and ScrollBarPainting
 * draws on red and reads back system colours.
 */
#include "GraphicsTest.h"
#include "UScrollBar.h"
#include <algorithm>
#include <vector>

namespace {

const SRect kNone = kZeroRect;

// On failure, prints both rectangles with the part number.
void ExpectRect(const SRect &inGot, const SRect &inWant, int inPart)
{
	EXPECT_TRUE(inGot == inWant) << "part " << inPart << ": (" << inGot.left << ", " << inGot.top << ", "
		<< inGot.right << ", " << inGot.bottom << ") instead of (" << inWant.left << ", " << inWant.top << ", "
		<< inWant.right << ", " << inWant.bottom << ")";
}

// Fetches parts 1 to 7 one at a time and compares each with inWant[part - 1].
void ExpectParts(const SRect &inBar, const SScrollBarInfo &inInfo, const SRect (&inWant)[7])
{
	for (u32 part = 1; part <= 7; part++) {
		SRect got;
		UScrollBar::GetPartRect(inBar, inInfo, part, got);
		ExpectRect(got, inWant[part - 1], part);
	}
}

// Vertical parts of a bar at x 0, from y 0 to inBottom.
struct SGeometryCase {
	const char *what;
	s32 bottom;
	// By the case names, info holds value, maximum, visible and total in that order.
	SScrollBarInfo info;
	SRect want[7];
};

// Arrows are 16 long and overlap their neighbour by one pixel, 0-16 then 15-31. A thumb needs a
// track of 32, which a bar of 62 has and 61 lacks. Four arrows appear at 128 = 16 + 7 x 16. The
// thumb takes visible / total of the track, at least 16: 40 % of 140 is 56. Its place is value /
// maximum of the free length: 50 % of 68 - 16 = 52 is 26, so the thumb starts at 56.
const SGeometryCase kGeometry[] = {
	{ "30 pixels: no parts", 30, { 0, 100, 10, 100 }, { kNone, kNone, kNone, kNone, kNone, kNone, kNone } },
	{ "31 pixels: arrows and a track too short for a thumb", 31, { 0, 100, 10, 100 },
		{ { 0, 0, 16, 16 }, { 0, 15, 16, 31 }, kNone, kNone, { 0, 15, 16, 16 }, kNone, kNone } },
	{ "61 pixels: a track of 31 has no thumb", 61, { 0, 100, 10, 100 },
		{ { 0, 0, 16, 16 }, { 0, 45, 16, 61 }, kNone, kNone, { 0, 15, 16, 46 }, kNone, kNone } },
	{ "62 pixels: a track of 32 has one", 62, { 0, 100, 10, 100 },
		{ { 0, 0, 16, 16 }, { 0, 46, 16, 62 }, kNone, kNone, { 0, 15, 16, 16 }, { 0, 30, 16, 47 },
			{ 0, 15, 16, 31 } } },
	{ "127 pixels: two arrows", 127, { 50, 100, 10, 100 },
		{ { 0, 0, 16, 16 }, { 0, 111, 16, 127 }, kNone, kNone, { 0, 15, 16, 56 }, { 0, 70, 16, 112 },
			{ 0, 55, 16, 71 } } },
	{ "128 pixels: four arrows", 128, { 50, 100, 10, 100 },
		{ { 0, 0, 16, 16 }, { 0, 112, 16, 128 }, { 0, 97, 16, 113 }, { 0, 15, 16, 31 }, { 0, 30, 16, 57 },
			{ 0, 71, 16, 98 }, { 0, 56, 16, 72 } } },
	{ "visible >= total: the thumb fills the track", 200, { 50, 100, 100, 100 },
		{ { 0, 0, 16, 16 }, { 0, 184, 16, 200 }, { 0, 169, 16, 185 }, { 0, 15, 16, 31 }, { 0, 30, 16, 31 },
			{ 0, 169, 16, 170 }, { 0, 30, 16, 170 } } },
	{ "value >= maximum: the thumb at the end", 200, { 150, 100, 10, 100 },
		{ { 0, 0, 16, 16 }, { 0, 184, 16, 200 }, { 0, 169, 16, 185 }, { 0, 15, 16, 31 }, { 0, 30, 16, 155 },
			{ 0, 169, 16, 170 }, { 0, 154, 16, 170 } } },
	{ "a share of 40 %", 200, { 0, 100, 40, 100 },
		{ { 0, 0, 16, 16 }, { 0, 184, 16, 200 }, { 0, 169, 16, 185 }, { 0, 15, 16, 31 }, { 0, 30, 16, 31 },
			{ 0, 85, 16, 170 }, { 0, 30, 16, 86 } } },
	{ "nothing to scroll: zero maximum and total", 200, { 0, 0, 0, 0 },
		{ { 0, 0, 16, 16 }, { 0, 184, 16, 200 }, { 0, 169, 16, 185 }, { 0, 15, 16, 31 }, { 0, 30, 16, 31 },
			{ 0, 169, 16, 170 }, { 0, 30, 16, 170 } } },
};

}

TEST(ScrollBar, GeometryTable)
{
	for (const SGeometryCase &c : kGeometry) {
		SCOPED_TRACE(c.what);
		ExpectParts(SRect(0, 0, 16, c.bottom), c.info, c.want);

		// The same bar lying on its side, moved away from the origin, and a wider rectangle.
		SRect flipped[7];
		for (int i = 0; i < 7; i++) {
			const SRect &w = c.want[i];
			// Lying on its side swaps x and y and shifts the bar 100 along and 7 across; empty
			// expectations stay empty.
			flipped[i] = w.IsEmpty() ? kNone : SRect(w.top + 100, w.left + 7, w.bottom + 100, w.right + 7);
		}
		ExpectParts(SRect(100, 7, 100 + c.bottom, 7 + 16), c.info, flipped);
		// The 40-wide check runs only for bars taller than 40, where the bar stays vertical and
		// its parts keep a thickness of 16.
		if (c.bottom > 40) ExpectParts(SRect(0, 0, 40, c.bottom), c.info, c.want);	// still vertical, 16 thick
	}
	SRect got;
	// Part numbers 0 and 8 give the empty rectangle, and so does a bar whose bottom lies above its
	// top.
	UScrollBar::GetPartRect(SRect(0, 0, 16, 200), { 0, 100, 10, 100 }, 0, got);
	ExpectRect(got, kNone, 0);
	UScrollBar::GetPartRect(SRect(0, 0, 16, 200), { 0, 100, 10, 100 }, 8, got);
	ExpectRect(got, kNone, 8);
	ExpectParts(SRect(0, 50, 16, 10), { 0, 100, 10, 100 }, { kNone, kNone, kNone, kNone, kNone, kNone, kNone });
}

TEST(ScrollBar, CalcRectsWritesAtMostTheCount)
{
	SRect out[9];
	for (SRect &r : out) r = SRect(1, 1, 1, 1);
	// Asked for 2 rectangles, the call returns 2 and leaves out[2] as it was; asked for 9, it
	// returns 7 and leaves out[7].
	EXPECT_EQ(UScrollBar::CalcVertRects(SRect(0, 0, 16, 200), 16, 16, 16, 0, 100, 10, 100, out, 2), 2u);
	ExpectRect(out[1], SRect(0, 184, 16, 200), 2);
	ExpectRect(out[2], SRect(1, 1, 1, 1), 3);
	// By the results, 10 is the thickness, 20 the arrow length and 30 the minimum thumb. out[0] is
	// 20 by 10, arrow 4 starts at 19 and overlaps arrow 1 by a pixel, and the value-0 thumb sits
	// at the track start 38.
	EXPECT_EQ(UScrollBar::CalcHorizRects(SRect(0, 0, 200, 16), 10, 20, 30, 0, 100, 10, 100, out, 9), 7u);
	ExpectRect(out[0], SRect(0, 0, 20, 10), 1);
	ExpectRect(out[3], SRect(19, 0, 39, 10), 4);	// 200 >= 30 + 7 x 20: a long bar
	ExpectRect(out[6], SRect(38, 0, 68, 10), 7);	// the minimum thumb of 30
	ExpectRect(out[7], SRect(1, 1, 1, 1), 8);
}

TEST(ScrollBar, PointToPart)
{
	// A row shared by two neighbouring parts answers one of them: row 15 gives 1 not 4, 30 gives
	// 4, the thumb's first row 92 gives 5, its last row 107 gives 6, 169 gives 3 and 184 gives 2.
	const SScrollBarInfo info = { 50, 100, 10, 100 };	// thumb rows 92 to 107 of a 200-pixel bar
	const SRect bar(0, 0, 16, 200);
	struct { SPoint point; u32 want; } cases[] = {
		{ { 5, 0 }, 1 }, { { 5, 15 }, 1 }, { { 5, 16 }, 4 }, { { 5, 30 }, 4 }, { { 5, 31 }, 5 }, { { 5, 91 }, 5 },
		{ { 5, 92 }, 5 },	// the thumb's first row
		{ { 5, 93 }, 7 }, { { 5, 106 }, 7 },
		{ { 5, 107 }, 6 },	// and its last
		{ { 5, 168 }, 6 }, { { 5, 169 }, 3 }, { { 5, 184 }, 2 }, { { 5, 199 }, 2 }, { { 5, 200 }, 0 },
		{ { 16, 100 }, 0 }, { { -1, 100 }, 0 }, { { 0, 100 }, 7 }, { { 15, 100 }, 7 },
	};
	for (auto &c : cases) EXPECT_EQ(UScrollBar::PointToPart(bar, info, c.point), c.want) << c.point.y;
	// Lying on its side the coordinates change places.
	EXPECT_EQ(UScrollBar::PointToPart(SRect(0, 0, 200, 16), info, SPoint(100, 5)), 7u);
	EXPECT_EQ(UScrollBar::PointToPart(SRect(0, 0, 200, 16), info, SPoint(5, 100)), 0u);
	// A 30-pixel bar has no parts, so every row answers 0.
	for (s32 y = 0; y < 30; y++) EXPECT_EQ(UScrollBar::PointToPart(SRect(0, 0, 16, 30), info, SPoint(5, y)), 0u);
	// Without a thumb the track answers nothing.
	EXPECT_EQ(UScrollBar::PointToPart(SRect(0, 0, 16, 60), info, SPoint(5, 30)), 0u);
	EXPECT_EQ(UScrollBar::PointToPart(SRect(0, 0, 16, 60), info, SPoint(5, 5)), 1u);
}

TEST(ScrollBar, ThumbDragging)
{
	const SScrollBarInfo info = { 50, 100, 10, 100 };	// track from 30, last thumb position 154
	const SRect bar(0, 0, 16, 200);
	// The delta is the point's distance from the thumb's top: 100 - 92 = 8 and 80 - 92 = -12.
	EXPECT_EQ(UScrollBar::GetThumbDelta(bar, info, SPoint(5, 100)), 8);
	EXPECT_EQ(UScrollBar::GetThumbDelta(bar, info, SPoint(5, 80)), -12);
	EXPECT_EQ(UScrollBar::GetThumbDelta(SRect(0, 0, 200, 16), info, SPoint(100, 5)), 8);
	// With p = y - grab, track start s = 30 and last thumb top f = 154, the value is (p - s) x 100
	// / 124, rounded down and held to 0..100. So 92 gives 50, 32 gives 1, 31 gives 0, and 160 with
	// grab 8 gives 122 x 100 / 124 = 98.
	struct { s32 y, grab; u32 want; } cases[] = {
		{ 10, 0, 0 }, { 30, 0, 0 }, { -100000, 0, 0 }, { 92, 0, 50 }, { 100, 8, 50 }, { 31, 0, 0 }, { 32, 0, 1 },
		{ 154, 0, 100 }, { 190, 0, 100 }, { 2000000000, -5, 100 }, { 160, 8, 98 }, { 170, 8, 100 },
	};
	for (auto &c : cases) EXPECT_EQ(UScrollBar::GetThumbValue(bar, info, SPoint(5, c.y), c.grab), c.want) << c.y;

	// 300,000 rows of 19 pixels in a 1,000-pixel bar: (p - s) x maximum passes 32 bits.
	const SScrollBarInfo big = { 0, 300000 * 19, 1000, 300000 * 19 + 1000 };
	const SRect tall(0, 0, 16, 1000);
	SRect track, after, thumb;
	UScrollBar::GetPartRect(tall, big, 5, track);
	UScrollBar::GetPartRect(tall, big, 6, after);
	UScrollBar::GetPartRect(tall, big, 7, thumb);
	u64 s = (u64)track.top, f = (u64)(after.bottom - (thumb.bottom - thumb.top));
	// The track from 30 to 970 is 940 long, less the minimum thumb of 16, which leaves 924
	// positions.
	ASSERT_EQ(f - s, 924u);
	for (u64 d : { 1u, 462u, 900u, 923u, 924u }) {
		// Expected values are computed in 64 bits, since 900 x 5,700,000 exceeds UINT32_MAX, as
		// the next check confirms.
		u64 want = d * big.maximum / (f - s);
		EXPECT_EQ(UScrollBar::GetThumbValue(tall, big, SPoint(5, (s32)(s + d)), 0), want) << d;
	}
	EXPECT_GT((u64)900 * big.maximum, (u64)UINT32_MAX);

	// The thumb fills the track, or there is none: it cannot move.
	EXPECT_EQ(UScrollBar::GetThumbValue(bar, { 0, 100, 100, 100 }, SPoint(5, 100), 0), 0u);
	EXPECT_EQ(UScrollBar::GetThumbValue(SRect(0, 0, 16, 60), info, SPoint(5, 100), 0), 0u);
	EXPECT_EQ(UScrollBar::GetThumbValue(SRect(0, 0, 16, 30), info, SPoint(5, 100), 0), 0u);
}

namespace {

class ScrollBarPainting : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The red background marks pixels the bar never touched; the four system colours are read
		// here so checks follow the current settings.
		Clear(mImage, kRed);
		mDark = ::GetSysColor(COLOR_3DDKSHADOW);
		mLight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
		mShadow = ::GetSysColor(COLOR_BTNSHADOW);
		mFace = ::GetSysColor(COLOR_BTNFACE);
	}
	void ExpectRaisedFace(const SRect &inRect)
	{
		// A raised face has a one-pixel dark outline, a highlight just inside the top and left,
		// and shadow just inside the bottom and right, each r - l - 3 or b - t - 3 long. Face
		// colour sits at the two inner corners where they stop short.
		s32 l = inRect.left, t = inRect.top, r = inRect.right, b = inRect.bottom;
		EXPECT_EQ(CountPixels(mImage, SRect(l, t, r, t + 1), mDark), (u32)(r - l));
		EXPECT_EQ(CountPixels(mImage, SRect(l, b - 1, r, b), mDark), (u32)(r - l));
		EXPECT_EQ(CountPixels(mImage, SRect(l, t, l + 1, b), mDark), (u32)(b - t));
		EXPECT_EQ(CountPixels(mImage, SRect(r - 1, t, r, b), mDark), (u32)(b - t));
		EXPECT_EQ(CountPixels(mImage, SRect(l + 1, t + 1, r - 2, t + 2), mLight), (u32)(r - l - 3));
		EXPECT_EQ(CountPixels(mImage, SRect(l + 1, t + 1, l + 2, b - 2), mLight), (u32)(b - t - 3));
		EXPECT_EQ(CountPixels(mImage, SRect(l + 2, b - 2, r - 1, b - 1), mShadow), (u32)(r - l - 3));
		EXPECT_EQ(CountPixels(mImage, SRect(r - 2, t + 2, r - 1, b - 1), mShadow), (u32)(b - t - 3));
		EXPECT_EQ(PixelAt(mImage, l + 1, b - 2), mFace);
		EXPECT_EQ(PixelAt(mImage, r - 2, t + 1), mFace);
	}
	u32 CountEither(const SRect &inRect, u32 inA, u32 inB)
	{
		// Counts pixels of either colour, counting only once when both colours are the same.
		return CountPixels(mImage, inRect, inA) + (inA == inB ? 0 : CountPixels(mImage, inRect, inB));
	}
	// The pixels of the arrow's colour inside the part's face, as (x, y) pairs.
	std::vector<std::pair<s32, s32>> ArrowPixels(const SRect &inPart, u32 inColor)
	{
		// Scans inside a 2-pixel border row by row, left to right, so the list comes out in the
		// order Rows sorts into.
		std::vector<std::pair<s32, s32>> got;
		for (s32 y = inPart.top + 2; y < inPart.bottom - 2; y++)
			for (s32 x = inPart.left + 2; x < inPart.right - 2; x++)
				if (PixelAt(mImage, x, y) == inColor) got.emplace_back(x, y);
		return got;
	}
	StImage mImage{ 220, 220 };
	u32 mDark = 0, mLight = 0, mShadow = 0, mFace = 0;
};

// An arrow's four lines: line i starts inStarts[i] along it, rows when across, else columns; in reading order.
std::vector<std::pair<s32, s32>> Rows(s32 inX0, s32 inY0, const s32 (&inStarts)[4], const s32 (&inLengths)[4],
	bool inAcross)
{
	// Across, line i is row y0 + i from x0 + starts[i] for lengths[i] pixels; otherwise it is
	// column x0 + i from y0 + starts[i]. The result is sorted by y, then x.
	std::vector<std::pair<s32, s32>> want;
	for (int i = 0; i < 4; i++)
		for (s32 k = 0; k < inLengths[i]; k++)
			want.emplace_back(inAcross ? inX0 + inStarts[i] + k : inX0 + i, inAcross ? inY0 + i : inY0 + inStarts[i] + k);
	std::sort(want.begin(), want.end(),
		[](auto &a, auto &b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
	return want;
}

}

TEST_F(ScrollBarPainting, TooShortIsOneRaisedFace)
{
	// A 30-pixel bar is too short for parts, so the 20 x 30 rect is one raised face with a 16 x 26
	// face inside, and column 30 beside it stays red.
	UScrollBar::Draw(mImage, SRect(10, 10, 30, 40), { 0, 100, 10, 100 }, 0);
	ExpectRaisedFace(SRect(10, 10, 30, 40));
	EXPECT_EQ(CountPixels(mImage, SRect(12, 12, 28, 38), mFace), 16u * 26u);
	EXPECT_EQ(PixelAt(mImage, 30, 20), kRed);
	Clear(mImage, kRed);
	UScrollBar::DrawDisabled(mImage, SRect(10, 10, 30, 40), { 0, 100, 10, 100 });
	ExpectRaisedFace(SRect(10, 10, 30, 40));
}

TEST_F(ScrollBarPainting, ArrowsThumbAndTrack)
{
	const SScrollBarInfo info = { 50, 100, 10, 100 };
	UScrollBar::Draw(mImage, SRect(0, 0, 16, 200), info, 0);
	ExpectRaisedFace(SRect(0, 0, 16, 16));
	ExpectRaisedFace(SRect(0, 92, 16, 108));	// the thumb
	// Up arrows in parts 1 and 3, down arrows in 2 and 4: rows of 2, 4, 6, 8 pixels from (4, 6) in a 16-pixel part.
	auto up = [](s32 x, s32 y) { return Rows(x, y, { 3, 2, 1, 0 }, { 2, 4, 6, 8 }, true); };
	auto down = [](s32 x, s32 y) { return Rows(x, y, { 0, 1, 2, 3 }, { 8, 6, 4, 2 }, true); };
	EXPECT_EQ(ArrowPixels(SRect(0, 0, 16, 16), mDark), up(4, 6));
	EXPECT_EQ(ArrowPixels(SRect(0, 184, 16, 200), mDark), down(4, 190));
	EXPECT_EQ(ArrowPixels(SRect(0, 169, 16, 185), mDark), up(4, 175));
	EXPECT_EQ(ArrowPixels(SRect(0, 15, 16, 31), mDark), down(4, 21));

	// The track: outlined, filled with white and the scroll-bar colour (which may be white too).
	EXPECT_EQ(CountEither(SRect(1, 40, 15, 80), kWhite, ::GetSysColor(COLOR_SCROLLBAR)), 14u * 40u);
	EXPECT_GT(CountPixels(mImage, SRect(1, 40, 15, 80), kWhite), 0u);
	EXPECT_EQ(CountPixels(mImage, SRect(0, 40, 1, 80), mDark), 40u);
	EXPECT_EQ(CountPixels(mImage, SRect(15, 40, 16, 80), mDark), 40u);
	EXPECT_EQ(CountPixels(mImage, SRect(16, 0, 17, 200), kRed), 200u);	// 16 pixels thick

	// Lying on its side: left and right arrows in columns of 8, 6, 4, 2 pixels from (6, 4).
	Clear(mImage, kRed);
	UScrollBar::Draw(mImage, SRect(0, 0, 200, 16), info, 0);
	// Lying on its side, the same arrows turn into columns x 6 to 9 starting from y 4.
	EXPECT_EQ(ArrowPixels(SRect(0, 0, 16, 16), mDark), Rows(6, 4, { 3, 2, 1, 0 }, { 2, 4, 6, 8 }, false));
	EXPECT_EQ(ArrowPixels(SRect(184, 0, 200, 16), mDark), Rows(190, 4, { 0, 1, 2, 3 }, { 8, 6, 4, 2 }, false));
	ExpectRaisedFace(SRect(92, 0, 108, 16));
}

TEST_F(ScrollBarPainting, PressedPartsAndDisabled)
{
	const SScrollBarInfo info = { 50, 100, 10, 100 };
	// Pressed part 1 has a flat shadow interior, every one of its 14 x 14 inner pixels being
	// shadow or arrow, while the unpressed part 2 stays raised.
	UScrollBar::Draw(mImage, SRect(0, 0, 16, 200), info, 1);
	EXPECT_EQ(CountPixels(mImage, SRect(1, 1, 15, 15), mShadow) + ArrowPixels(SRect(0, 0, 16, 16), mDark).size(),
		14u * 14u);
	ExpectRaisedFace(SRect(0, 184, 16, 200));

	Clear(mImage, kRed);
	UScrollBar::Draw(mImage, SRect(0, 0, 16, 200), info, 6);
	// Pressing part 6 fills the track after the thumb, sampled from 120 to 160, with both black
	// and shadow; part 5 above it gets no black.
	EXPECT_EQ(CountEither(SRect(1, 120, 15, 160), kBlack, mShadow), 14u * 40u);
	EXPECT_GT(CountPixels(mImage, SRect(1, 120, 15, 160), kBlack), 0u);
	EXPECT_GT(CountPixels(mImage, SRect(1, 120, 15, 160), mShadow), 0u);
	EXPECT_EQ(CountPixels(mImage, SRect(1, 40, 15, 80), kBlack), 0u);	// part 5 is not pressed

	// Disabled: no thumb, shadow-coloured arrows.
	Clear(mImage, kRed);
	// Disabled, the track runs unbroken from 31 to 169 with no thumb, the arrows are shadow with
	// no dark pixels, and the inner arrow faces stay raised.
	UScrollBar::DrawDisabled(mImage, SRect(0, 0, 16, 200), info);
	EXPECT_EQ(CountEither(SRect(1, 31, 15, 169), kWhite, ::GetSysColor(COLOR_SCROLLBAR)), 14u * 138u);
	EXPECT_EQ(ArrowPixels(SRect(0, 0, 16, 16), mShadow), Rows(4, 6, { 3, 2, 1, 0 }, { 2, 4, 6, 8 }, true));
	EXPECT_TRUE(ArrowPixels(SRect(0, 0, 16, 16), mDark).empty());
	ExpectRaisedFace(SRect(0, 15, 16, 31));
}
