/*
 * Tests of image copies, colour tables and the palette. The Images fixture gives a white 20 x 20
 * destination and a 10 x 10 blue source whose top row is red for x below 5 and black after, so
 * where each source column lands can be read back. ValidateCopyRects, the colour table functions
 * and image sizing are tested on their own. The PaletteDepth tests read the screen's palette or
 * depth, so their expectations follow the display.
 */
#include "GraphicsTest.h"
#include "UError.h"
#include <climits>
#include <vector>

namespace {

class Images : public ::testing::Test {
protected:
	void SetUp() override
	{
		InitGraphics();
		Clear(mDest, kWhite);
		Clear(mSource, kBlue);
		HDC dc = _ImageToDC(mSource);
		for (s32 x = 0; x < 10; x++) ::SetPixel(dc, x, 0, x < 5 ? kRed : kBlack);
	}
	StImage mDest{ 20, 20 };
	StImage mSource{ 10, 10 };
};

}

TEST_F(Images, CopyBetweenImagesAndClipping)
{
	// Source row 0 lands on row 5: red at columns 5 to 9, then 10 x 9 = 90 blue pixels.
	UGraphics::CopyPixels(mDest, SPoint(5, 5), mSource, SPoint(0, 0), 10, 10, 0);
	EXPECT_EQ(CountPixels(mDest, SRect(5, 5, 10, 6), kRed), 5u);
	EXPECT_EQ(CountPixels(mDest, SRect(5, 6, 15, 15), kBlue), 90u);
	EXPECT_EQ(PixelAt(mDest, 4, 5), kWhite);

	// Clipped on the left: the matching right part of the source lands at the clipped position.
	Clear(mDest, kWhite);
	// At x -3, source columns 0 to 2 are dropped. Columns 3 and 4 (red) land at 0 and 1, column 5
	// (black) at 2, and only 7 columns arrive, so column 7 stays white.
	UGraphics::CopyPixels(mDest, SPoint(-3, 0), mSource, SPoint(0, 0), 10, 10, 0);
	EXPECT_EQ(CountPixels(mDest, SRect(0, 0, 2, 1), kRed), 2u);
	EXPECT_EQ(PixelAt(mDest, 2, 0), kBlack);
	EXPECT_EQ(PixelAt(mDest, 7, 0), kWhite);

	// Entirely outside: nothing drawn, no error.
	Clear(mDest, kWhite);
	UGraphics::CopyPixels(mDest, SPoint(40, 40), mSource, SPoint(0, 0), 10, 10, 0);
	UGraphics::CopyPixels(mDest, SPoint(0, 0), mSource, SPoint(0, 0), 0, 10, 0);
	EXPECT_EQ(CountPixels(mDest, SRect(0, 0, 20, 20), kWhite), 400u);
	// A null source throws (1, 2).
	ExpectError(1, 2, [&] { UGraphics::CopyPixels(mDest, SPoint(0, 0), (TImage)nullptr, SPoint(0, 0), 1, 1, 0); });
}

TEST(CopyRects, Table)
{
	// Both bounds are 10 x 10, and clipped values are written back. (-3, 2) at 10 x 10 gives dest
	// x 0, src x 3, width 10 - 3 = 7 and height 10 - 2 = 8. Every failing case leaves its values
	// as given.
	struct { SPoint dest, src; u32 w, h; bool ok; SPoint wantDest, wantSrc; u32 wantW, wantH; } cases[] = {
		{ { 0, 0 }, { 0, 0 }, 5, 5, true, { 0, 0 }, { 0, 0 }, 5, 5 },
		{ { -3, 2 }, { 0, 0 }, 10, 10, true, { 0, 2 }, { 3, 0 }, 7, 8 },
		{ { 5, 5 }, { 8, 8 }, 10, 10, true, { 5, 5 }, { 8, 8 }, 2, 2 },
		{ { 10, 0 }, { 0, 0 }, 5, 5, false, { 10, 0 }, { 0, 0 }, 5, 5 },
		{ { 0, 0 }, { 0, 0 }, 0, 5, false, { 0, 0 }, { 0, 0 }, 0, 5 },
		// Far points and huge sizes clip instead of wrapping.
		{ { INT32_MAX - 1, 0 }, { 0, 0 }, UINT32_MAX, 5, false, { INT32_MAX - 1, 0 }, { 0, 0 }, UINT32_MAX, 5 },
		{ { 0, 0 }, { INT32_MIN, INT32_MIN }, UINT32_MAX, UINT32_MAX, false, { 0, 0 }, { INT32_MIN, INT32_MIN },
			UINT32_MAX, UINT32_MAX },
		{ { 2, 2 }, { 0, 0 }, UINT32_MAX, UINT32_MAX, true, { 2, 2 }, { 0, 0 }, 8, 8 },
	};
	// Overflow cases: INT32_MAX - 1 plus a full-range width fails rather than wrapping into range,
	// and a huge size from (2, 2) clips to 8.
	for (auto &c : cases) {
		SPoint d = c.dest, s = c.src;
		u32 w = c.w, h = c.h;
		bool ok = UGraphics::ValidateCopyRects(SRect(0, 0, 10, 10), SRect(0, 0, 10, 10), d, s, w, h);
		SCOPED_TRACE(::testing::Message() << c.dest.x << "," << c.dest.y << " from " << c.src.x << "," << c.src.y);
		EXPECT_EQ(ok, c.ok);
		EXPECT_EQ(d.x, c.wantDest.x);
		EXPECT_EQ(d.y, c.wantDest.y);
		EXPECT_EQ(s.x, c.wantSrc.x);
		EXPECT_EQ(s.y, c.wantSrc.y);
		EXPECT_EQ(w, c.wantW);
		EXPECT_EQ(h, c.wantH);
	}
}

TEST_F(Images, PixmapDepths)
{
	u32 table[300] = {};
	table[0] = 0x000000FF;	// red, green, blue, 0 bytes: red
	table[1] = 0x00FF0000;	// blue
	table[299] = 0x0000FF00;
	// Through the table, row 0 reads red, blue, red, blue, blue, and row 1 reads blue, blue, blue,
	// red, red.
	u8 pixels8[5 * 2] = { 0, 1, 0, 1, 1, 1, 1, 0, 0, 0 };
	SPixmap p8 = { 5, 2, 8, 5, 300, 0, pixels8, table };	// unaligned rows, more than 256 colours
	UGraphics::CopyPixels(mDest, SPoint(0, 0), p8, SPoint(0, 0), 5, 2, 0);
	EXPECT_EQ(PixelAt(mDest, 0, 0), kRed);
	EXPECT_EQ(PixelAt(mDest, 1, 0), kBlue);
	EXPECT_EQ(PixelAt(mDest, 4, 0), kBlue);
	EXPECT_EQ(PixelAt(mDest, 0, 1), kBlue);
	EXPECT_EQ(PixelAt(mDest, 4, 1), kRed);
	EXPECT_EQ(PixelAt(mDest, 5, 0), kWhite);

	// Exactly the clipped source rectangle, whatever its column.
	Clear(mDest, kWhite);
	// 5 x 5 from (3, 1) clips to the 2 x 1 area left: row 1, columns 3 and 4, index 0, red.
	UGraphics::CopyPixels(mDest, SPoint(10, 10), p8, SPoint(3, 1), 5, 5, 0);
	EXPECT_EQ(PixelAt(mDest, 10, 10), kRed);
	EXPECT_EQ(PixelAt(mDest, 11, 10), kRed);
	EXPECT_EQ(PixelAt(mDest, 12, 10), kWhite);
	EXPECT_EQ(PixelAt(mDest, 10, 11), kWhite);

	u8 rgb[2 * 3] = { 0xFF, 0, 0, 0, 0, 0xFF };
	SPixmap p24 = { 2, 1, 24, 6, 0, 0, rgb, nullptr };
	Clear(mDest, kWhite);
	UGraphics::CopyPixels(mDest, SPoint(1, 1), p24, SPoint(0, 0), 2, 1, 0);
	EXPECT_EQ(PixelAt(mDest, 1, 1), kRed);
	EXPECT_EQ(PixelAt(mDest, 2, 1), kBlue);

	// 32-bit pixels are red, green, blue and a fourth byte that does not change the colour.
	u8 rgbx[2 * 4] = { 0, 0, 0xFF, 0x55, 0xFF, 0, 0, 0x55 };
	SPixmap p32 = { 2, 1, 32, 8, 0, 0, rgbx, nullptr };
	UGraphics::CopyPixels(mDest, SPoint(1, 2), p32, SPoint(0, 0), 2, 1, 0);
	EXPECT_EQ(PixelAt(mDest, 1, 2), kBlue);
	EXPECT_EQ(PixelAt(mDest, 2, 2), kRed);

	// The high nibble comes first: 0x10 gives index 1, blue, then index 0, red.
	u8 nibbles[4] = { 0x10, 0x00, 0x00, 0x00 };
	SPixmap p4 = { 3, 1, 4, 4, 2, 0, nibbles, table };
	UGraphics::CopyPixels(mDest, SPoint(0, 5), p4, SPoint(0, 0), 3, 1, 0);
	EXPECT_EQ(PixelAt(mDest, 0, 5), kBlue);
	EXPECT_EQ(PixelAt(mDest, 1, 5), kRed);

	// 3 row bytes for 4-bit pixels throw (1, 4); depth 7, and 8 bits with no colours, throw (1,
	// 2).
	SPixmap p4odd = { 3, 1, 4, 3, 2, 0, nibbles, table };
	ExpectError(1, 4, [&] { UGraphics::CopyPixels(mDest, SPoint(0, 0), p4odd, SPoint(0, 0), 3, 1, 0); });
	SPixmap bad = { 3, 1, 7, 4, 2, 0, nibbles, table };
	ExpectError(1, 2, [&] { UGraphics::CopyPixels(mDest, SPoint(0, 0), bad, SPoint(0, 0), 3, 1, 0); });
	SPixmap noColours = { 3, 1, 8, 4, 0, 0, nibbles, table };
	ExpectError(1, 2, [&] { UGraphics::CopyPixels(mDest, SPoint(0, 0), noColours, SPoint(0, 0), 3, 1, 0); });
}

TEST_F(Images, MaskedCopy)
{
	StImage mask(10, 10);
	Clear(mask, kBlack);
	RECT left = { 0, 0, 5, 10 };
	::FillRect(_ImageToDC(mask), &left, (HBRUSH)::GetStockObject(WHITE_BRUSH));
	Clear(mDest, kWhite);
	// The black right half takes the source: blue, with the black top row.
	UGraphics::CopyPixelsMasked(mDest, SPoint(0, 0), mSource, SPoint(0, 0), 10, 10, mask, 0);
	EXPECT_EQ(CountPixels(mDest, SRect(0, 0, 5, 10), kWhite), 50u);	// white mask leaves the destination
	EXPECT_EQ(CountPixels(mDest, SRect(5, 1, 10, 10), kBlue), 45u);
	EXPECT_EQ(PixelAt(mDest, 7, 0), kBlack);

	StImage smallMask(5, 5);
	Clear(mDest, kWhite);
	// A mask smaller than the copy draws nothing; a null mask throws (1, 2).
	UGraphics::CopyPixelsMasked(mDest, SPoint(0, 0), mSource, SPoint(0, 0), 10, 10, smallMask, 0);
	EXPECT_EQ(CountPixels(mDest, SRect(0, 0, 20, 20), kWhite), 400u);
	ExpectError(1, 2, [&] { UGraphics::CopyPixelsMasked(mDest, SPoint(0, 0), mSource, SPoint(0, 0), 1, 1, nullptr, 0); });
}

TEST(ColorTables, MergeColorTable)
{
	// Entries already present, or repeated in the source, are skipped: 3, 4, 5 and 6 are appended,
	// 7 does not fit, and the new count 6 is returned.
	u32 table[6] = { 1, 2 };
	const u32 source[] = { 2, 3, 3, 4, 1, 5, 6, 7 };
	EXPECT_EQ(UGraphics::MergeColorTable(table, 2, 6, source, 8), 6u);
	const u32 want[6] = { 1, 2, 3, 4, 5, 6 };
	for (int i = 0; i < 6; i++) EXPECT_EQ(table[i], want[i]);

	u32 full[256];
	for (u32 i = 0; i < 256; i++) full[i] = i;
	const u32 more[] = { 1000, 1001 };
	// A full table takes nothing; a null source with count 0 returns the count it was given.
	EXPECT_EQ(UGraphics::MergeColorTable(full, 256, 256, more, 2), 256u);
	EXPECT_EQ(full[255], 255u);
	EXPECT_EQ(UGraphics::MergeColorTable(full, 3, 10, nullptr, 0), 3u);
}

TEST(ColorTables, NearestAndExact)
{
	// 0x0000FD goes to 0x0000FE at index 3, not to 0x0000FF.
	const u32 table[] = { 0x000000, 0x0000FF, 0x00FF00, 0x0000FE, 0xFFFFFF };
	struct { u32 color; u32 want; } cases[] = {
		{ 0x0000FF, 1 }, { 0x0000FD, 3 }, { 0x101010, 0 }, { 0xF0F0F0, 4 }, { 0x00FF01, 2 },
		{ 0xFF000000, 0 },	// the fourth byte does not count
	};
	for (auto &c : cases) EXPECT_EQ(UGraphics::GetNearestColor(c.color, table, 5), c.want) << std::hex << c.color;
	EXPECT_EQ(UGraphics::GetNearestColor(0x123456, table, 0), 0u);
	const u32 ties[] = { 0x000002, 0x000000, 0x000001 };
	// Count 2 limits the search to the first two entries, both 1 away.
	EXPECT_EQ(UGraphics::GetNearestColor(0x000001, ties, 2), 0u);	// equal distances: the first wins

	u32 index = 99;
	EXPECT_TRUE(UGraphics::GetExactColor(0x0000FE, table, 5, index));
	EXPECT_EQ(index, 3u);
	// A miss returns false and sets index to 0.
	EXPECT_FALSE(UGraphics::GetExactColor(0x0000FD, table, 5, index));
	EXPECT_EQ(index, 0u);
}

TEST(ImageSizes, HugeSizesAreRefusedBeforeAllocating)
{
	InitGraphics();
	// All throw (3, 101): 70000 x 70000 exceeds 32 bits, and 0x40000000 x 4 and 0x10000 x 0x10000
	// are both 2^32, which is 0 in a u32.
	struct { u32 w, h; } cases[] = { { 70000, 70000 }, { UINT32_MAX, 1 }, { 1, UINT32_MAX }, { 0x40000000, 4 },
		{ 0x10000, 0x10000 } };
	for (auto &c : cases) ExpectError(3, 101, [&] { UGraphics::NewCompatibleImage(c.w, c.h); });
	// Rows round up to 4 bytes: 5 bytes become 8, times 3 rows is 24. 3 pixels at 4 bits need 2
	// bytes, rounded to 4, times 2 rows is 8. Overflow gives 0.
	EXPECT_EQ(_AlignedImageBytes(5, 3, 8), 24u);
	EXPECT_EQ(_AlignedImageBytes(3, 2, 4), 8u);
	EXPECT_EQ(_AlignedImageBytes(0xFFFFFFFF, 0xFFFFFFFF, 32), 0u);
}

TEST(ImageSizes, DisposeRefusesWhatItDoesNotOwn)
{
	InitGraphics();
	// Disposing the shared dummy image or null does nothing; the dummy still measures text and
	// locks afterwards.
	TImage dummy = UGraphics::GetDummyImage();
	UGraphics::DisposeImage(dummy);
	UGraphics::DisposeImage(nullptr);
	EXPECT_GT(UGraphics::GetTextWidth(dummy, "abc", 3), 0u);
	UGraphics::LockImage(dummy);
	UGraphics::UnlockImage(dummy);
}

// Run on 8- and 16-bit screens too (PaletteDepth*): the palette and colour matching differ there.
TEST(PaletteDepth, SystemPalette)
{
	InitGraphics();
	PALETTEENTRY entries[256];
	ASSERT_EQ(::GetPaletteEntries(_MAC_PALETTE, 0, 256, entries), 256u);
	HDC screen = ::GetDC(nullptr);
	PALETTEENTRY sys[20];
	u32 sysCount = ::GetSystemPaletteEntries(screen, 0, 20, sys);
	::ReleaseDC(nullptr, screen);
	// Packs an entry as 0xBBGGRR, with red in the low byte, like PixelAt.
	auto value = [](const PALETTEENTRY &e) { return (u32)e.peRed | (e.peGreen << 8) | (e.peBlue << 16); };
	std::vector<u32> want;
	std::printf("system palette entries %u\n", sysCount);
	// Expected order: the system's static entries, at most 20, then the standard colours not among
	// them, up to 256.
	for (u32 i = 0; i < sysCount && i < 20; i++) want.push_back(value(sys[i]));
	std::vector<u32> standard;
	const u8 levels[6] = { 0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00 };
	// A 6 x 6 x 6 cube from 0xFF down with black dropped, then 10-step red, green, blue and grey
	// ramps, then black: 215 + 40 + 1 = 256.
	for (u8 r : levels) for (u8 g : levels) for (u8 b : levels) standard.push_back(r | (g << 8) | (b << 16));
	standard.pop_back();
	const u8 ramp[10] = { 0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11 };
	for (u8 v : ramp) standard.push_back(v);
	for (u8 v : ramp) standard.push_back(v << 8);
	for (u8 v : ramp) standard.push_back(v << 16);
	for (u8 v : ramp) standard.push_back(v | (v << 8) | (v << 16));
	standard.push_back(0);
	ASSERT_EQ(standard.size(), 256u);
	for (u32 c : standard)
		if (want.size() < 256 && std::find(want.begin(), want.end(), c) == want.end()) want.push_back(c);
	ASSERT_EQ(want.size(), 256u);
	for (u32 i = 0; i < 256; i++) {
		EXPECT_EQ(value(entries[i]), want[i]) << "entry " << i;
		EXPECT_EQ(entries[i].peFlags, 0);
	}
	// With no system entries the list is the standard one: entry 214 is the cube's last kept
	// colour, blue 0x33, and entry 215 starts the red ramp.
	if (!sysCount) {
		EXPECT_EQ(value(entries[0]), 0xFFFFFFu);
		EXPECT_EQ(value(entries[214]), 0x330000u);
		EXPECT_EQ(value(entries[215]), 0x0000EEu);
		EXPECT_EQ(value(entries[254]), 0x111111u);
		EXPECT_EQ(value(entries[255]), 0u);
	}
}

TEST(PaletteDepth, InkColourSnapsOnlyOn16Bits)
{
	InitGraphics();
	StImage image(4, 4);
	HDC dc = _ImageToDC(image);
	// Each channel keeps its high byte, so 0x1234 becomes 0x12 and reads back as 0x12 * 257. A
	// 16-bit screen first snaps the colour to the nearest one it shows.
	UGraphics::SetInkColor(image, SColor{ 0x1234, 0x5678, 0x9ABC });
	SColor got;
	UGraphics::GetInkColor(image, got);
	COLORREF want = PALETTERGB(0x12, 0x56, 0x9A);
	if (::GetDeviceCaps(dc, BITSPIXEL) == 16) want = ::GetNearestColor(dc, want);
	EXPECT_EQ(got.red, GetRValue(want) * 257);
	EXPECT_EQ(got.green, GetGValue(want) * 257);
	EXPECT_EQ(got.blue, GetBValue(want) * 257);
	std::printf("screen depth %d bits\n", ::GetDeviceCaps(dc, BITSPIXEL));
}

TEST(PaletteDepth, TransparentCopy)
{
	InitGraphics();
	StImage dest(8, 4);
	Clear(dest, kWhite);
	u32 table[3] = { 0x000000FF, 0x00FF0000, 0x0000FF00 };	// red, blue, green
	// Row 0 is red, blue, green, red and row 1 is green, green, blue, blue; green, 0x0000FF00 in
	// table order, is the transparent colour.
	u8 pixels[4 * 2] = { 0, 1, 2, 0, 2, 2, 1, 1 };
	SPixmap p = { 4, 2, 8, 4, 3, 0, pixels, table };
	UGraphics::CopyPixelsTrans(dest, SPoint(1, 1), p, SPoint(0, 0), 4, 2, 0x0000FF00, 0);
	// Loose checks (0xF0 or more, with the other channels zero), so small shifts from colour
	// matching still pass.
	auto reddish = [&](s32 x, s32 y) { u32 c = PixelAt(dest, x, y); return (c & 0xFF) >= 0xF0 && (c >> 8) == 0; };
	auto bluish = [&](s32 x, s32 y) { u32 c = PixelAt(dest, x, y); return (c >> 16) >= 0xF0 && (c & 0xFFFF) == 0; };
	EXPECT_TRUE(reddish(1, 1));
	EXPECT_TRUE(bluish(2, 1));
	EXPECT_EQ(PixelAt(dest, 3, 1), kWhite);	// the transparent colour leaves the destination
	EXPECT_TRUE(reddish(4, 1));
	EXPECT_EQ(PixelAt(dest, 1, 2), kWhite);
	EXPECT_TRUE(bluish(4, 2));
	EXPECT_EQ(PixelAt(dest, 0, 0), kWhite);

	// A transparent colour missing from the table draws every pixel.
	Clear(dest, kWhite);
	// 0x00123456 matches no entry, so every pixel is drawn.
	UGraphics::CopyPixelsTrans(dest, SPoint(0, 0), p, SPoint(0, 0), 4, 2, 0x00123456, 0);
	EXPECT_NE(PixelAt(dest, 2, 0), kWhite);
	EXPECT_NE(PixelAt(dest, 0, 1), kWhite);
	// Other depths are not handled and draw nothing.
	Clear(dest, kWhite);
	u8 rgb[3] = { 0, 0, 0 };
	SPixmap p24 = { 1, 1, 24, 3, 0, 0, rgb, nullptr };
	UGraphics::CopyPixelsTrans(dest, SPoint(0, 0), p24, SPoint(0, 0), 1, 1, 0, 0);
	EXPECT_EQ(PixelAt(dest, 0, 0), kWhite);
}
