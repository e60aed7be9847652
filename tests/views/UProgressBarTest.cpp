/*
 * Draws progress bars into small images and checks their pixels. One case is compared with a
 * letter picture of the frame and the filled part. A set of value and maximum pairs checks the
 * filled width, including clamping, a zero maximum and values near the top of u32. Rectangles too
 * small for the frame must leave every pixel outside them untouched.
 */
#include "FrameTest.h"
#include "UProgressBar.h"

TEST(ProgressBar, Looks)
{
	StImage image(12, 8);
	Clear(image, kUntouched);
	UProgressBar::Draw(image, SRect(1, 1, 11, 7), SProgressBarInfo{ 1, 2, 0 });
	EXPECT_PICTURE(image, std::vector<std::string>({
		"............",
		".sssssssssh.",
		".sffffffffh.",
		".sfcccffffh.",
		".sfcccffffh.",
		".sffffffffh.",
		".hhhhhhhhhh.",
		"............" }), SystemPalette());
}

// 104 pixels wide: 100 inside the frames.
TEST(ProgressBar, FilledWidth)
{
	// The filled width is 100 * val / max rounded down and capped at 100. A zero max gives 0 when
	// val is 0 and a full bar otherwise. 0xFFFFFFFE of 0xFFFFFFFF gives 99, so the ratio is not
	// cut short by u32 overflow.
	struct { u32 val, max; s32 filled; } cases[] = {
		{ 50, 200, 25 }, { 200, 200, 100 }, { 300, 200, 100 }, { 0, 0, 0 }, { 0, 200, 0 }, { 5, 0, 100 },
		{ 199, 200, 99 }, { 1, 3, 33 }, { 0xFFFFFFFE, 0xFFFFFFFF, 99 }, { 0xFFFFFFFF, 0xFFFFFFFF, 100 },
		{ 29, 100, 29 }, { 0x80000000, 0xFFFFFFFF, 50 }, { 3000000000u, 4000000000u, 75 },
	};
	StImage image(110, 14);
	const u32 caption = (u32)::GetSysColor(COLOR_ACTIVECAPTION), face = (u32)::GetSysColor(COLOR_BTNFACE);
	const s32 left = 3, top = 2;
	for (auto &c : cases) {
		Clear(image, kUntouched);
		UProgressBar::Draw(image, SRect(left, top, left + 104, top + 10), SProgressBarInfo{ c.val, c.max, 0 });
		// The six rows top + 2 to top + 7 lie inside the two-pixel frame. Each must have exactly
		// filled caption pixels followed by 100 - filled face pixels.
		for (s32 y = top + 2; y < top + 8; y++) {
			EXPECT_EQ(CountPixels(image, SRect(left + 2, y, left + 2 + c.filled, y + 1), caption), (u32)c.filled)
				<< c.val << "/" << c.max;
			EXPECT_EQ(CountPixels(image, SRect(left + 2 + c.filled, y, left + 102, y + 1), face), (u32)(100 - c.filled))
				<< c.val << "/" << c.max;
		}
	}
}

TEST(ProgressBar, TinyRectanglesStayInside)
{
	StImage image(16, 16);
	for (s32 w : { 0, 1, 2, 3, 4, 5 })
		for (s32 h : { 0, 1, 3, 12 }) {
			Clear(image, kUntouched);
			SRect r(2, 2, 2 + w, 2 + h);
			UProgressBar::Draw(image, r, SProgressBarInfo{ 1, 2, 0 });
			// Total untouched pixels = untouched pixels inside r + (256 - w * h), so nothing
			// outside r was drawn.
			EXPECT_EQ(CountPixels(image, SRect(0, 0, 16, 16), kUntouched), CountPixels(image, r, kUntouched) + 256
				- (u32)(w * h)) << w << " x " << h;
		}
}
