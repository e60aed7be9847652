/*
 * Checks UPixmap against pictures built in memory with CPixmapBytes. It covers choosing the layer
 * nearest a target size, layer dimensions and placement, and the crossed box drawn for missing or
 * damaged data. It also covers the lighten and darken modes with a transparent colour, and the
 * transparent copy kernels. Layers are numbered from 1, and Draw given layer 0 picks the nearest
 * one. Each test builds picture bytes, wraps them in a handle, draws into a white 60 x 60 image
 * and counts pixels.
 */
#include "GraphicsTest.h"
#include "PixmapFixture.h"
#include "UError.h"
#include "UPixmap.h"
#include <climits>
#include <cstring>

namespace {

const u32 kRGBRed = 0xFF0000, kRGBGreen = 0x00FF00, kRGBBlue = 0x0000FF;

class Pixmap : public ::testing::Test {
protected:
	void SetUp() override
	{
		InitGraphics();
		Clear(mImage, kWhite);
	}
	// The frame and both diagonals of a square in the button-text colour, and nothing else inside.
	void ExpectCrossedBox(const SRect &inBox)
	{
		// The square's side is inBox's width. inked adds up hits along the six lines, with shared
		// pixels counted more than once, so every sampled pixel must be ink: 6 x size.
		u32 ink = ::GetSysColor(COLOR_BTNTEXT);
		s32 size = inBox.right - inBox.left;
		u32 inked = 0;
		for (s32 i = 0; i < size; i++) {
			inked += PixelAt(mImage, inBox.left + i, inBox.top) == ink;
			inked += PixelAt(mImage, inBox.left + i, inBox.bottom - 1) == ink;
			inked += PixelAt(mImage, inBox.left, inBox.top + i) == ink;
			inked += PixelAt(mImage, inBox.right - 1, inBox.top + i) == ink;
			inked += PixelAt(mImage, inBox.left + i, inBox.top + i) == ink;
			inked += PixelAt(mImage, inBox.right - 1 - i, inBox.top + i) == ink;
		}
		EXPECT_EQ(inked, 6u * size);
		// A pixel just inside the left edge at mid-height lies off both diagonals and must be
		// white; the pixel left of the box shows that nothing spills out.
		EXPECT_EQ(PixelAt(mImage, inBox.left + 2, inBox.top + size / 2), kWhite);
		EXPECT_EQ(PixelAt(mImage, inBox.left - 1, inBox.top), kWhite);
		// Distinct ink pixels are the frame's 4 x size - 4 plus the diagonals' 2 x (size - 2),
		// less 1 when an odd size makes them cross on one pixel: 20 gives 76 + 36 = 112, and 21
		// gives 80 + 38 - 1 = 117.
		EXPECT_EQ(CountPixels(mImage, inBox, ink), (u32)(4 * size - 4 + 2 * (size - 2) - (size % 2 ? 1 : 0)));
	}
	StImage mImage{ 60, 60 };
};

// Three single-colour layers, numbered 1 to 3: 16 x 16 green, 32 x 32 red and 48 x 48 blue.
CPixmapBytes ThreeSizes()
{
	CPixmapBytes p;
	p.AddIndexed(16, 16, { kRGBGreen }, 0);
	p.AddIndexed(32, 32, { kRGBRed }, 0);
	p.AddIndexed(48, 48, { kRGBBlue }, 0);
	return p;
}

}

TEST_F(Pixmap, NearestLayerAndPlacement)
{
	StHdl three(ThreeSizes().NewHandle());
	// The expected layers fit a distance of width difference plus height difference, with ties
	// going to the earlier layer. For 30 x 30 the distances are 28, 4 and 36, so layer 2; for 1000
	// x 48 they are 1016, 984 and 952, so layer 3; for 1000 x 10 each is 990, so layer 1.
	struct { SRect rect; u32 want; } cases[] = {
		{ SRect(0, 0, 30, 30), 2 },
		{ SRect(0, 0, 24, 24), 1 },	// 16 against 16: the earlier layer
		{ SRect(5, 5, 53, 53), 3 },
		{ SRect(0, 0, 0, 0), 1 },
		{ SRect(10, 10, 0, 0), 1 },
		{ SRect(0, 0, 1000, 48), 3 },
		{ SRect(0, 0, 1000, 10), 1 },	// 990 from each: the first
	};
	for (auto &c : cases)
		EXPECT_EQ(UPixmap::GetNearestLayer(three, mImage, c.rect), c.want) << c.rect.right << "x" << c.rect.bottom;

	CPixmapBytes one, none;
	one.AddIndexed(100, 100, { kRGBRed }, 0);
	StHdl oneHdl(one.NewHandle()), noneHdl(none.NewHandle());
	// A single layer is nearest whatever its size; no layers gives 0, and a null handle raises 1,
	// 2.
	EXPECT_EQ(UPixmap::GetNearestLayer(oneHdl, mImage, SRect(0, 0, 16, 16)), 1u);
	EXPECT_EQ(UPixmap::GetNearestLayer(noneHdl, mImage, SRect(0, 0, 16, 16)), 0u);
	ExpectError(1, 2, [&] { UPixmap::GetNearestLayer(nullptr, mImage, SRect(0, 0, 16, 16)); });

	// Layer 0 into 30 x 30 draws the 32 x 32 layer, centred: one pixel over on each side.
	UPixmap::Draw(three, 0, mImage, SRect(10, 10, 40, 40), align_CenterHoriz | align_CenterVert, 0);
	// The 32 x 32 layer is drawn at its own size, not scaled. Its 2 extra pixels split one per
	// side, so it covers 9 to 40.
	EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 60, 60), kRed), 32u * 32u);
	EXPECT_EQ(PixelAt(mImage, 9, 9), kRed);
	EXPECT_EQ(PixelAt(mImage, 40, 40), kRed);
	EXPECT_EQ(PixelAt(mImage, 8, 9), kWhite);
	EXPECT_EQ(PixelAt(mImage, 41, 40), kWhite);
}

TEST_F(Pixmap, LayerSizes)
{
	StHdl three(ThreeSizes().NewHandle());
	u32 w = 0, h = 0;
	// Layer 3 is 48 x 48. Layer 0 raises 1, 2 like a null handle, and layer 4, past the count,
	// raises 1, 12.
	UPixmap::GetLayerSize(three, 3, w, h);
	EXPECT_EQ(w, 48u);
	EXPECT_EQ(h, 48u);
	ExpectError(1, 2, [&] { UPixmap::GetLayerSize(nullptr, 1, w, h); });
	ExpectError(1, 2, [&] { UPixmap::GetLayerSize(three, 0, w, h); });
	ExpectError(1, 12, [&] { UPixmap::GetLayerSize(three, 4, w, h); });

	// A count whose records run past the item: only the records inside count as layers.
	CPixmapBytes cut;
	cut.AddIndexed(16, 16, { kRGBRed }, 0);
	// Bytes(3) announces three records for the one layer added, and the resize keeps 16 + 2 x 48 -
	// 1 bytes, so the item ends one byte short of that size.
	std::vector<u8> bytes = cut.Bytes(3);
	bytes.resize(16 + 2 * 48 - 1);
	StHdl cutHdl(UMemory::NewHandle(bytes.data(), (u32)bytes.size()));
	UPixmap::GetLayerSize(cutHdl, 1, w, h);
	EXPECT_EQ(w, 16u);
	ExpectError(1, 12, [&] { UPixmap::GetLayerSize(cutHdl, 2, w, h); });
	// The nearest-layer search sees only the one layer, so even a 48 x 48 target gets 1.
	EXPECT_EQ(UPixmap::GetNearestLayer(cutHdl, mImage, SRect(0, 0, 48, 48)), 1u);
	// Its data area starts after the records announced, past the item.
	UPixmap::Draw(cutHdl, 1, mImage, SRect(10, 10, 30, 30), 0, 0);
	// The layer inside the item still fails its data checks, so the 20 x 20 target shows the
	// crossed box.
	ExpectCrossedBox(SRect(10, 10, 30, 30));

	// Shorter than the count itself: no layers.
	const u8 tiny[15] = { 0 };
	StHdl tinyHdl(UMemory::NewHandle(tiny, sizeof(tiny)));
	// Fifteen zero bytes give no layers: the nearest layer is 0, and asking for layer 1 raises 1,
	// 12.
	EXPECT_EQ(UPixmap::GetNearestLayer(tinyHdl, mImage, SRect(0, 0, 16, 16)), 0u);
	ExpectError(1, 12, [&] { UPixmap::GetLayerSize(tinyHdl, 1, w, h); });
}

TEST_F(Pixmap, MissingAndDamagedPicturesDrawTheCrossedBox)
{
	// damage edits the layer's record before the handle is built; layer is passed to Draw; count
	// goes to NewHandle, with 0 giving a picture that announces no layers.
	struct SCase {
		const char *what;
		void (*damage)(SPixmapRecord &);
		u32 layer;
		int count;
	} cases[] = {
		{ "good layer drawn", nullptr, 1, -1 },
		{ "layer beyond the count", nullptr, 2, -1 },
		{ "no layers", nullptr, 0, 0 },
		{ "colour table starts past the item", [](SPixmapRecord &r) { r.tableOffset = 10000; }, 1, -1 },
		{ "colour table ends past the item", [](SPixmapRecord &r) { r.colorCount = 200; }, 1, -1 },
		{ "rows end past the item", [](SPixmapRecord &r) { r.rowsOffset += 1; }, 1, -1 },
		{ "rows offset wraps in 32 bits", [](SPixmapRecord &r) { r.rowsOffset = 0xFFFFFFF0; }, 1, -1 },
		{ "rowBytes x height wraps in 32 bits", [](SPixmapRecord &r) { r.rowBytes = 0x100000; r.height = 4096; }, 1, -1 },
		{ "depth 3", [](SPixmapRecord &r) { r.depth = 3; }, 1, -1 },
		{ "rowBytes shorter than a row", [](SPixmapRecord &r) { r.rowBytes = 15; }, 1, -1 },
		{ "indexed without colours", [](SPixmapRecord &r) { r.colorCount = 0; }, 1, -1 },
		{ "width past the cap", [](SPixmapRecord &r) { r.width = r.rowBytes = kMaxPixmapLayerSide + 1; r.height = 0; },
			1, -1 },
	};
	for (const SCase &c : cases) {
		SCOPED_TRACE(c.what);
		CPixmapBytes p;
		SPixmapRecord &r = p.AddIndexed(16, 16, { kRGBRed }, 0);
		if (c.damage) c.damage(r);
		StHdl hdl(p.NewHandle(c.count));
		Clear(mImage, kWhite);
		UPixmap::Draw(hdl, c.layer, mImage, SRect(10, 10, 30, 30), align_CenterHoriz | align_CenterVert, 0);
		// Only the undamaged layer 1 draws. It is 16 x 16 red centred in the 20 x 20 box, 2 pixels
		// in from each side, so (12, 12, 28, 28) holds all 256 pixels; every other case must draw
		// the crossed box.
		if (!c.damage && c.layer == 1 && c.count < 0) EXPECT_EQ(CountPixels(mImage, SRect(12, 12, 28, 28), kRed), 256u);
		else ExpectCrossedBox(SRect(10, 10, 30, 30));
	}
	Clear(mImage, kWhite);
	// A null handle also draws the crossed box; a side of 21 is the odd case where the diagonals
	// share a pixel.
	UPixmap::Draw(nullptr, 0, mImage, SRect(5, 5, 26, 26), 0, 0);
	ExpectCrossedBox(SRect(5, 5, 26, 26));
}

// At the left end of the coordinate range the second diagonal still ends one pixel left of the box, not far right.
TEST_F(Pixmap, TheCrossedBoxAtTheEndOfTheCoordinateRange)
{
	// The box starts at INT32_MIN, far off the image, and no button-text pixel may appear right of
	// column 20.
	UPixmap::Draw(nullptr, 0, mImage, SRect(INT32_MIN, 0, 20, 40), 0, 0);
	EXPECT_EQ(CountPixels(mImage, SRect(21, 0, 60, 60), ::GetSysColor(COLOR_BTNTEXT)), 0u);
}

TEST_F(Pixmap, ModesAndTransparency)
{
	// Left half red, right half the transparent green.
	CPixmapBytes p;
	// Writing index 0 at offsets 0, 1, 4 and 5, the first two bytes of both 4-byte rows, makes the
	// left half red.
	SPixmapRecord &r = p.AddIndexed(4, 2, { kRGBRed, kRGBGreen }, 1, 1);
	p.data[r.rowsOffset] = p.data[r.rowsOffset + 1] = p.data[r.rowsOffset + 4] = p.data[r.rowsOffset + 5] = 0;
	// Layer 2 is a 2 x 2 direct-colour layer in one colour.
	p.AddRGB(2, 2, 0x204060);
	StHdl hdl(p.NewHandle());
	// Red bytes 0xFF, 0, 0 become 0xFF, 0x80, 0x80 when lightened and 0x7F, 0, 0 when darkened;
	// mode 2 draws like mode 0.
	struct { u16 mode; u32 want; } cases[] = {
		{ 0, PixelOf(0xFF0000) },
		{ pixmapMode_Lighten, PixelOf(0xFF8080) },	// every byte v / 2 + 128
		{ pixmapMode_Darken, PixelOf(0x7F0000) },	// v / 2
		{ 2, PixelOf(0xFF0000) },
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.mode);
		Clear(mImage, kWhite);
		UPixmap::Draw(hdl, 1, mImage, SRect(0, 0, 4, 2), align_Left | align_Top, c.mode);
		EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 2, 2), c.want), 4u);
		EXPECT_EQ(CountPixels(mImage, SRect(2, 0, 4, 2), kWhite), 4u);	// transparent in every mode
	}
	// Direct layers draw their colours as stored, whatever the mode.
	for (u16 mode : { (u16)0, (u16)pixmapMode_Lighten, (u16)pixmapMode_Darken }) {
		Clear(mImage, kWhite);
		UPixmap::Draw(hdl, 2, mImage, SRect(0, 0, 2, 2), align_Left | align_Top, mode);
		EXPECT_EQ(CountPixels(mImage, SRect(0, 0, 2, 2), PixelOf(0x204060)), 4u) << mode;
	}
}

TEST(PixmapKernels, TransparentCopies)
{
	// entry packs red, green and blue into a u32 in memory order, followed by a zero byte.
	auto entry = [](u8 r, u8 g, u8 b) { u8 e[4] = { r, g, b, 0 }; u32 v; std::memcpy(&v, e, 4); return v; };
	u32 red = entry(255, 0, 0), green = entry(0, 255, 0), blue = entry(0, 0, 255), nearRed = entry(250, 5, 0);
	const u32 source[3] = { red, green, blue };
	// Source indices are two rows of 4, reading 0 1 2 3 and 2 1 0 0; index 3 lies past the
	// three-entry table.
	const u8 src[2 * 4] = { 0, 1, 2, 3, 2, 1, 0, 0 };

	// 32 bits: blue, green, red, 0 bytes; green transparent; index 3 past the table is black.
	u8 dest32[2 * 4 * 4];
	// The 0x11 fill marks pixels that a transparent source leaves untouched.
	std::memset(dest32, 0x11, sizeof(dest32));
	// Row 1 gives red as 0, 0, 255, 0, then green left as 0x11, then blue as 255, 0, 0, 0, then
	// index 3 as black. Row 2 gives blue, untouched, red, red.
	_GRTransCopy8To32(green, (u32 *)dest32, 16, src, 4, 4, 2, source, 3);
	const u8 want32[2 * 4 * 4] = { 0, 0, 255, 0, 0x11, 0x11, 0x11, 0x11, 255, 0, 0, 0, 0, 0, 0, 0,
		255, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0, 0, 255, 0, 0, 0, 255, 0 };
	EXPECT_EQ(std::memcmp(dest32, want32, sizeof(want32)), 0);

	// 8 bits to another table: nearest colours; to the same table: indices as they are.
	const u32 other[3] = { blue, nearRed, green };
	u8 dest8[2 * 4];
	std::memset(dest8, 9, sizeof(dest8));
	// Against other, red goes to nearRed at index 1 and blue to 0, green stays 9, and the
	// out-of-range index 3 is written as 3.
	_GRTransCopy8To8(green, dest8, 4, src, 4, 4, 2, source, 3, other, 3);
	const u8 want8[8] = { 1, 9, 0, 3, 0, 9, 1, 1 };
	EXPECT_EQ(std::memcmp(dest8, want8, 8), 0);
	std::memset(dest8, 9, sizeof(dest8));
	// With the same table on both sides and a transparent value that matches no entry, indices are
	// copied unchanged, index 3 included.
	_GRTransCopy8To8(entry(1, 2, 3), dest8, 4, src, 4, 4, 2, source, 3, source, 3);
	const u8 same8[8] = { 0, 1, 2, 3, 2, 1, 0, 0 };
	EXPECT_EQ(std::memcmp(dest8, same8, 8), 0);
}
