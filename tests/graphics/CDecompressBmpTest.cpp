#include "CDecompressBmp.h"
#include "DecompressTest.h"
#include "UError.h"

namespace {

void PutLE(Bytes &ioBytes, u32 inValue, u32 inSize)
{
	for (u32 i = 0; i < inSize; i++) ioBytes.push_back((u8)(inValue >> (8 * i)));
}

// A bitmap file written field by field; rows are given as stored, bottom row first unless the height is negative.
struct SBmp {
	s32 width = 2, height = 2;
	u16 bits = 24;
	u32 headerSize = 40;
	u32 compression = 0;
	u32 used = 0;
	std::vector<u32> colors;	// 0xRRGGBB
	u32 gap = 0;	// bytes between the colour table and the rows
	s64 offBits = -1;	// -1: right after the gap
	Bytes rows;

	Bytes Make() const
	{
		u32 entry = headerSize == 12 ? 3 : 4;
		u32 rowsAt = 14 + headerSize + (u32)colors.size() * entry + gap;
		Bytes b = {'B', 'M'};
		PutLE(b, rowsAt + (u32)rows.size(), 4);
		PutLE(b, 0, 4);
		PutLE(b, offBits < 0 ? rowsAt : (u32)offBits, 4);
		PutLE(b, headerSize, 4);
		if (headerSize == 12) {
			PutLE(b, (u32)width, 2);
			PutLE(b, (u32)height, 2);
			PutLE(b, 1, 2);
			PutLE(b, bits, 2);
		} else if (headerSize >= 40) {
			PutLE(b, (u32)width, 4);
			PutLE(b, (u32)height, 4);
			PutLE(b, 1, 2);
			PutLE(b, bits, 2);
			PutLE(b, compression, 4);
			PutLE(b, (u32)rows.size(), 4);
			PutLE(b, 2835, 4);
			PutLE(b, 2835, 4);
			PutLE(b, used, 4);
			PutLE(b, 0, 4);
			b.resize(b.size() + headerSize - 40, 0);
		}
		for (u32 c : colors) {
			b.push_back((u8)c);
			b.push_back((u8)(c >> 8));
			b.push_back((u8)(c >> 16));
			if (entry == 4) b.push_back(0);
		}
		b.resize(b.size() + gap, 0xEE);
		b.insert(b.end(), rows.begin(), rows.end());
		return b;
	}
};

// The decoder with its pixmap in view.
class CTestBitmap : public CDecompressBitmap {
public:
	CTestBitmap(u32 inSize, bool inSilent = true) : CDecompressBitmap(inSize, inSilent) {}
	const SPixmap &Pixmap() const { return mPixmap; }
	u32 ReadRows() const { return mReadRows; }
};

u32 Bgr(u32 inRgb)
{
	return (inRgb & 0xFF) << 16 | (inRgb & 0xFF00) | inRgb >> 16;
}

SReference Reference(u32 inWidth, u32 inHeight, std::vector<u32> inRgbTopDown)
{
	SReference r;
	r.width = inWidth;
	r.height = inHeight;
	for (u32 c : inRgbTopDown) r.pixels.push_back(Bgr(c));
	return r;
}

void ExpectDecodes(const Bytes &inFile, const SReference &inExpected, const std::string &inWhat)
{
	InitGraphics();
	for (EFeed feed : kAllFeeds) {
		CTestBitmap decoder((u32)inFile.size());
		Feed(decoder, inFile, feed);
		EXPECT_TRUE(decoder.IsComplete()) << inWhat << " " << FeedName(feed);
		ExpectPixels(decoder.GetImagePtr(), inExpected, inWhat + " " + FeedName(feed));
	}
}

}

TEST(DecompressFixtures, BmpMatchesReferenceDecoders)
{
	if (FixtureFolder().empty()) GTEST_SKIP() << "run by tests/graphics_images.sh";
	std::vector<std::string> cases = FixtureCases("bmp");
	ASSERT_GE(cases.size(), 15u);
	for (const std::string &name : cases) {
		Bytes file;
		SReference expected;
		ASSERT_TRUE(ReadFile(FixtureFolder() + "\\" + name, file)) << name;
		ASSERT_TRUE(ReadPpm(FixtureFolder() + "\\" + name + ".ppm", expected)) << name;
		ExpectDecodes(file, expected, name);
	}
}

TEST(DecompressBmp, DirectDepthsShowTrueColours)
{
	SBmp bmp;	// 2 x 2, rows padded to 8 bytes; the bottom row comes first
	bmp.rows = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0, 0xFF, 0x00, 0x00, 0x10, 0x20, 0x30, 0, 0};
	ExpectDecodes(bmp.Make(), Reference(2, 2, {0x0000FF, 0x302010, 0xFF0000, 0x00FF00}), "24 bits");

	bmp.bits = 32;
	bmp.rows = {0x00, 0x00, 0xFF, 0x7F, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x10, 0x20, 0x30, 0x01};
	ExpectDecodes(bmp.Make(), Reference(2, 2, {0x0000FF, 0x302010, 0xFF0000, 0x0000FF}), "32 bits");
}

// No tool writes these: 5 bits a channel, x1111122 22233333 stored little-endian.
TEST(DecompressBmp, SixteenBitsWithoutBitFields)
{
	SBmp bmp;
	bmp.bits = 16;
	bmp.width = 3;
	bmp.height = 1;
	bmp.rows = {0x00, 0x7C, 0xE0, 0x03, 0xFF, 0x7F, 0, 0};
	ExpectDecodes(bmp.Make(), Reference(3, 1, {0xFF0000, 0x00FF00, 0xFFFFFF}), "16 bits");
	bmp.rows = {0x1F, 0x00, 0x10, 0x42, 0x00, 0x00, 0, 0};
	ExpectDecodes(bmp.Make(), Reference(3, 1, {0x0000FF, 0x848484, 0x000000}), "16 bits, blue and grey");
}

TEST(DecompressBmp, RowPaddingIsReadAndKept)
{
	SBmp bmp;
	bmp.bits = 1;
	bmp.width = 33;
	bmp.height = 2;
	bmp.colors = {0x000000, 0xFFFFFF};
	bmp.rows = {0x80, 0, 0, 0, 0x80, 0xAA, 0xBB, 0xCC, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x11, 0x22, 0x33};
	Bytes file = bmp.Make();
	CTestBitmap decoder((u32)file.size());
	decoder.Decompress(file.data(), (u32)file.size());
	EXPECT_EQ(decoder.Pixmap().rowBytes, 8u);
	std::vector<u32> expected(66, 0x000000);
	for (u32 x = 0; x < 32; x++) expected[x] = 0xFFFFFF;
	expected[33] = expected[65] = 0xFFFFFF;
	ExpectDecodes(file, Reference(33, 2, expected), "1 bit, 33 wide");
}

// Rows start where the file header says, not right after the colour table.
TEST(DecompressBmp, RowsStartAtTheStatedOffset)
{
	for (u32 headerSize : {12u, 40u, 108u, 124u}) {
		SBmp bmp;
		bmp.headerSize = headerSize;
		bmp.bits = 8;
		bmp.width = 3;
		bmp.height = 1;
		bmp.used = headerSize == 12 ? 0 : 3;
		bmp.colors = {0xFF0000, 0x00FF00, 0x0000FF};
		if (headerSize == 12) bmp.colors.resize(256, 0x123456);
		bmp.gap = 10;
		bmp.rows = {2, 1, 0, 0};
		ExpectDecodes(bmp.Make(), Reference(3, 1, {0x0000FF, 0x00FF00, 0xFF0000}),
			"header " + std::to_string(headerSize));
	}
}

// The table always has 2^depth entries, so stray indices show black instead of reading past the table.
TEST(DecompressBmp, IndexedPixmapsGetAFullTable)
{
	struct SCase { u32 used; u32 fileColors; };
	for (SCase c : {SCase{20, 20}, SCase{0, 256}, SCase{0xFFFFFFFF, 256}, SCase{300, 256}}) {
		SBmp bmp;
		bmp.bits = 8;
		bmp.width = 3;
		bmp.height = 1;
		bmp.used = c.used;
		for (u32 i = 0; i < c.fileColors; i++) bmp.colors.push_back(i == 1 ? 0x808080 : 0x0000FF);
		bmp.rows = {1, 19, 200, 0};
		Bytes file = bmp.Make();
		CTestBitmap decoder((u32)file.size());
		decoder.Decompress(file.data(), (u32)file.size());
		EXPECT_EQ(decoder.Pixmap().colorCount, 256u) << c.used;
		u32 last = c.fileColors > 200 ? 0x0000FF : 0x000000;
		ExpectDecodes(file, Reference(3, 1, {0x808080, 0x0000FF, last}), "colours used " + std::to_string(c.used));
	}
}

TEST(DecompressBmp, ColourTableCutShortByTheRows)
{
	SBmp bmp;
	bmp.bits = 4;
	bmp.width = 2;
	bmp.height = 1;
	bmp.colors = {0xFF0000, 0x00FF00};	// colours used 0 promises 16; the rows begin after 2
	bmp.rows = {0x10, 0, 0, 0};
	ExpectDecodes(bmp.Make(), Reference(2, 1, {0x00FF00, 0xFF0000}), "short table");
}

// A negative height stores the rows top-down; they fill in from the top.
TEST(DecompressBmp, NegativeHeightIsTopDown)
{
	SBmp bmp;
	bmp.height = -2;
	bmp.rows = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0, 0xFF, 0x00, 0x00, 0x10, 0x20, 0x30, 0, 0};
	Bytes file = bmp.Make();
	ExpectDecodes(file, Reference(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x302010}), "top-down");
	InitGraphics();
	CTestBitmap decoder((u32)file.size());
	EXPECT_TRUE(decoder.Decompress(file.data(), (u32)file.size() - 8));
	TImage image = decoder.GetImagePtr();
	EXPECT_EQ(PixelAt(image, 0, 0), kRed);
	EXPECT_EQ(PixelAt(image, 0, 1), kWhite);
}

TEST(DecompressBmp, BottomRowsAppearFirst)
{
	InitGraphics();
	SBmp bmp;
	bmp.height = 3;
	bmp.rows = Bytes(24, 0);	// black
	Bytes file = bmp.Make();
	CTestBitmap decoder((u32)file.size());
	EXPECT_FALSE(decoder.Decompress(file.data(), 54));
	u32 w, h;
	ASSERT_TRUE(decoder.GetSize(w, h));
	EXPECT_EQ(CountPixels(decoder.GetImagePtr(), SRect(0, 0, 2, 3), kWhite), 6u);
	EXPECT_TRUE(decoder.Decompress(file.data(), 54 + 8 + 5));
	EXPECT_FALSE(decoder.Decompress(file.data(), 54 + 8 + 5));
	TImage image = decoder.GetImagePtr();
	EXPECT_EQ(CountPixels(image, SRect(0, 2, 2, 3), kBlack), 2u);
	EXPECT_EQ(CountPixels(image, SRect(0, 0, 2, 2), kWhite), 4u);
	EXPECT_FALSE(decoder.IsComplete());
	EXPECT_TRUE(decoder.Decompress(file.data(), (u32)file.size()));
	EXPECT_TRUE(decoder.IsComplete());
	EXPECT_EQ(CountPixels(decoder.GetImagePtr(), SRect(0, 0, 2, 3), kBlack), 6u);
	EXPECT_FALSE(decoder.Decompress(file.data(), (u32)file.size()));
}

// Each row: what is changed in a valid 24-bit 2 x 2 file, and the error it must give.
TEST(DecompressBmp, RefusedFiles)
{
	struct SCase {
		const char *what;
		std::function<void(SBmp &)> change;
		const char *text;
	};
	const SCase cases[] = {
		{"run-length", [](SBmp &b) { b.compression = 1; }, "Unsupported format"},
		{"bit-fields", [](SBmp &b) { b.compression = 3; }, "Unsupported format"},
		{"2 bits", [](SBmp &b) { b.bits = 2; }, "Unsupported format"},
		{"0 bits", [](SBmp &b) { b.bits = 0; }, "Unsupported format"},
		{"64 bits", [](SBmp &b) { b.bits = 64; }, "Unsupported format"},
		{"header 64", [](SBmp &b) { b.headerSize = 64; }, "Unsupported format"},
		{"header 0", [](SBmp &b) { b.headerSize = 0; b.rows.clear(); }, "Unsupported format"},
		{"negative width", [](SBmp &b) { b.width = -2; }, "Invalid file structure"},
		{"rows inside the header", [](SBmp &b) { b.offBits = 20; }, "Invalid file structure"},
		{"past the cap", [](SBmp &b) { b.width = 20000; b.height = 20000; }, "Unsupported format"},
		{"widest row", [](SBmp &b) { b.width = 0x7FFFFFFF; b.bits = 32; b.height = 1; }, "Unsupported format"},
		{"lowest height", [](SBmp &b) { b.height = INT32_MIN; }, "Unsupported format"},
		{"rows missing", [](SBmp &b) { b.rows.resize(12); }, "Unexpected end"},
	};
	for (const SCase &c : cases) {
		SBmp bmp;
		bmp.rows = Bytes(16, 0x40);
		c.change(bmp);
		Bytes file = bmp.Make();
		CTestBitmap decoder((u32)file.size());
		EXPECT_EQ(ThrownText([&] { decoder.Decompress(file.data(), (u32)file.size()); }), c.text) << c.what;
		if (std::string(c.text) != "Unexpected end") {
			EXPECT_EQ(decoder.Pixmap().data, nullptr) << c.what;
		}
	}
	Bytes file = SBmp().Make();
	file[1] = 'A';
	CTestBitmap decoder((u32)file.size());
	EXPECT_EQ(ThrownText([&] { decoder.Decompress(file.data(), (u32)file.size()); }), "Not a BITMAP file");
}

// Bytes past the stated total size are never read.
TEST(DecompressBmp, StopsAtTheTotalSize)
{
	SBmp bmp;
	bmp.rows = Bytes(16, 0);
	Bytes file = bmp.Make();
	CTestBitmap decoder((u32)file.size() - 1);
	EXPECT_EQ(ThrownText([&] { decoder.Decompress(file.data(), (u32)file.size()); }), "Unexpected end");
	EXPECT_EQ(decoder.ReadRows(), 1u);
}

TEST(DecompressBmp, ZeroSizeRaisesTheFrameworkError)
{
	StErrorRecorder recorder;
	for (s32 side : {0, 1}) {
		SBmp bmp;
		bmp.width = side;
		bmp.height = 1 - side;
		Bytes file = bmp.Make();
		CTestBitmap decoder((u32)file.size(), false);
		ExpectError(errorType_General, 2, [&] { decoder.Decompress(file.data(), (u32)file.size()); });
	}
	EXPECT_TRUE(StErrorRecorder::Shown().empty());
}

TEST(DecompressBmp, ErrorsAreShownUnlessSilent)
{
	StErrorRecorder recorder;
	Bytes file = SBmp().Make();
	file[0] = 'X';
	for (bool silent : {true, false}) {
		CTestBitmap decoder((u32)file.size(), silent);
		EXPECT_EQ(ThrownText([&] { decoder.Decompress(file.data(), (u32)file.size()); }), "Not a BITMAP file");
	}
	EXPECT_EQ(StErrorRecorder::Shown(), std::vector<std::string>{"Not a BITMAP file"});
}
