/*
 * Tests the shared decoder base through a stub whose Decompress only records the buffer it is
 * given, and whose pixmap the test paints by hand. This puts the base's byte reads, skips, size
 * cap, error messages and the lazy copy of decoded rows into the screen image under direct
 * control. The copy tests rely on mReadRows counting rows as decoded and mUpdateRows counting rows
 * already copied: fetching or drawing copies the rows between the two, and a drop in mReadRows
 * marks a new pass.
 */
#include "CDecompressImage.h"
#include "DecompressTest.h"
#include "UError.h"
#include "UMemory.h"
#include <cstring>

namespace {

// A decoder whose rows the test paints into a 32-bit pixmap by hand.
class CStubDecoder : public CDecompressImage {
public:
	// Errors are always silent here, and bottomUp picks the row order used when rows are copied.
	CStubDecoder(u32 inTotal = 0, bool inBottomUp = false) : CDecompressImage(inTotal, true, inBottomUp) {}
	// Only sets the bytes received so far; it never decodes and reports no rows.
	bool Decompress(const void *inData, u32 inBytes) override
	{
		mBuffer = (const u8 *)inData;
		mBytesInBuffer = inBytes;
		return false;
	}
	// Sets up a 32-bit pixmap with four bytes a pixel. Passing false leaves the data null, for
	// sizes too large to allocate.
	void SetSize(u32 inWidth, u32 inHeight, bool inAllocate = true)
	{
		mPixmap.width = inWidth;
		mPixmap.height = inHeight;
		mPixmap.depth = 32;
		mPixmap.rowBytes = inWidth * 4;
		if (inAllocate) mPixmap.data = UMemory::NewClear((size_t)mPixmap.rowBytes * inHeight);
	}
	// Paints every pixmap row (decoded or not) and says how many count as decoded.
	void Paint(u32 inDecodedRows, u32 inRgb)
	{
		// Bytes are written red, green, blue, then zero.
		u8 *p = (u8 *)mPixmap.data;
		for (u32 i = 0; i < mPixmap.width * mPixmap.height; i++, p += 4) {
			p[0] = (u8)(inRgb >> 16);
			p[1] = (u8)(inRgb >> 8);
			p[2] = (u8)inRgb;
			p[3] = 0;
		}
		mReadRows = inDecodedRows;
	}
	using CDecompressImage::CheckImageSize;
	using CDecompressImage::ReadImage;
	using CDecompressImage::SkipImage;
	using CDecompressImage::mFullUpdate;
	using CDecompressImage::mOffset;
	using CDecompressImage::mReadRows;
	using CDecompressImage::mUpdateRows;
};

const u32 kRgbRed = 0xFF0000, kRgbBlue = 0x0000FF;

// The rows of the image as one letter a row: W white, R red, B blue, ? other or mixed.
std::string Rows(TImage inImage, u32 inWidth, u32 inHeight)
{
	std::string rows;
	for (u32 y = 0; y < inHeight; y++) {
		SRect row(0, (s32)y, (s32)inWidth, (s32)y + 1);
		char c = '?';
		for (auto [colour, letter] : {std::pair<u32, char>{kWhite, 'W'}, {kRed, 'R'}, {kBlue, 'B'}})
			if (CountPixels(inImage, row, colour) == inWidth) c = letter;
		rows += c;
	}
	return rows;
}

}

TEST(DecompressImage, ReadImageAnswers)
{
	struct SCase {
		u32 total, have, offset, count;
		bool noThrow;
		u32 result;	// 0 with text: throws
		const char *text;
		u32 offsetAfter;
	};
	// Each case lists the declared total, the bytes received, the start offset, the count to read
	// and whether to avoid throwing. Then come the expected result, the error text, and the offset
	// afterwards, which moves only on a full read.
	const SCase cases[] = {
		{10, 10, 0, 4, false, 4, "", 4},
		{10, 3, 0, 4, false, kImageReadWait, "", 0},
		{10, 3, 3, 0, false, 0, "", 3},
		{10, 10, 10, 0, false, 0, "", 10},
		{10, 10, 8, 4, false, 0, "Unexpected end", 8},
		{10, 10, 8, 4, true, kImageReadEnd, "", 8},
		{10, 20, 8, 4, true, kImageReadEnd, "", 8},	// bytes past the total size are not read
		{10, 5, 8, 4, true, kImageReadEnd, "", 8},	// the end is told before the wait
		{0xFFFFFFFF, 16, 0xFFFFFFF0, 0x20, true, kImageReadEnd, "", 0xFFFFFFF0},	// no wrap
	};
	// Each byte is distinct and nonzero, so a copy from the wrong offset shows up.
	u8 file[32];
	for (u32 i = 0; i < sizeof(file); i++) file[i] = (u8)(i + 1);
	for (const SCase &c : cases) {
		CStubDecoder decoder(c.total);
		decoder.Decompress(file, c.have);
		decoder.mOffset = c.offset;
		u8 out[32] = {};
		u32 result = 0;
		std::string text = ThrownText([&] { result = decoder.ReadImage(out, c.count, c.noThrow); });
		EXPECT_EQ(text, c.text) << c.offset << "+" << c.count;
		EXPECT_EQ(result, c.result) << c.offset << "+" << c.count;
		EXPECT_EQ(decoder.mOffset, c.offsetAfter) << c.offset << "+" << c.count;
		// Compares the bytes copied only after a successful, non-empty read.
		if (!*c.text && c.result != kImageReadWait && c.result != kImageReadEnd && c.count) {
			EXPECT_EQ(std::memcmp(out, file + c.offset, c.count), 0) << c.offset << "+" << c.count;
		}
	}
}

TEST(DecompressImage, SkipsPastTheBytesReceivedWaitAndPastTheEndFail)
{
	u8 file[8] = {};
	u8 out[4];
	CStubDecoder decoder(100);
	decoder.Decompress(file, sizeof(file));
	// Skipping past the bytes received but within the total is allowed; a later read then waits.
	decoder.SkipImage(20);
	EXPECT_EQ(decoder.ReadImage(out, 1), kImageReadWait);
	// Two large skips saturate the offset at 0xFFFFFFFF instead of wrapping to a small value.
	decoder.SkipImage(0xFFFFFFFF);
	decoder.SkipImage(0xFFFFFFFF);
	EXPECT_EQ(decoder.mOffset, 0xFFFFFFFFu);
	// Past the total, a read asked not to throw returns the end value; otherwise even a zero-byte
	// read throws.
	EXPECT_EQ(decoder.ReadImage(out, 1, true), kImageReadEnd);
	EXPECT_EQ(ThrownText([&] { decoder.ReadImage(out, 0); }), "Unexpected end");
}

TEST(DecompressImage, DrawBeforeTheSizeFillsTheRectangleWhite)
{
	StImage target(20, 20);
	Clear(target, kRed);
	CStubDecoder decoder;
	u32 w, h;
	EXPECT_FALSE(decoder.GetSize(w, h));
	EXPECT_EQ(decoder.GetImagePtr(), nullptr);
	// Before the size is known there is no image, and drawing fills just the 5 x 6 destination
	// rectangle white, 30 pixels.
	decoder.Draw(target, SPoint(3, 4), SPoint(1, 1), 5, 6, 0);
	EXPECT_EQ(CountPixels(target, SRect(3, 4, 8, 10), kWhite), 30u);
	EXPECT_EQ(CountPixels(target, SRect(0, 0, 20, 20), kWhite), 30u);
}

TEST(DecompressImage, WhiteImageOnceTheSizeIsKnown)
{
	StImage target(10, 10);
	Clear(target, kRed);
	CStubDecoder decoder;
	decoder.SetSize(4, 3);
	u32 w = 0, h = 0;
	EXPECT_TRUE(decoder.GetSize(w, h));
	// Checks width 4 and height 3 together.
	EXPECT_EQ(w * 100 + h, 403u);
	decoder.Draw(target, SPoint(2, 2), SPoint(0, 0), 4, 3, 0);
	EXPECT_EQ(CountPixels(target, SRect(2, 2, 6, 5), kWhite), 12u);
	EXPECT_EQ(CountPixels(target, SRect(0, 0, 10, 10), kWhite), 12u);
	EXPECT_EQ(Rows(decoder.GetImagePtr(), 4, 3), "WWW");
}

// Rows reach the image only when it is drawn or fetched, and each row only once.
TEST(DecompressImage, RowsReachTheImageOnlyWhenDrawnOrFetched)
{
	for (bool bottomUp : {false, true}) {
		CStubDecoder decoder(0, bottomUp);
		decoder.SetSize(3, 4);
		TImage image = decoder.GetImagePtr();
		// Painting only changes the pixmap. The screen image stays white until it is fetched
		// again, and the fetch returns the same image.
		decoder.Paint(2, kRgbRed);
		EXPECT_EQ(Rows(image, 3, 4), "WWWW");
		EXPECT_EQ(decoder.mUpdateRows, 0u);
		EXPECT_EQ(decoder.GetImagePtr(), image);
		EXPECT_EQ(Rows(image, 3, 4), bottomUp ? "WWRR" : "RRWW");
		// Only the third row is new since the last copy, so drawing copies that one row. In
		// bottom-up order it lands second from the top.
		decoder.Paint(3, kRgbBlue);
		StImage target(3, 4);
		decoder.Draw(target, SPoint(0, 0), SPoint(0, 0), 3, 4, 0);
		EXPECT_EQ(Rows(target, 3, 4), bottomUp ? "WBRR" : "RRBW");
		EXPECT_EQ(decoder.mUpdateRows, 3u);
	}
}

TEST(DecompressImage, ANewPassCopiesNothingUntilTheFullUpdate)
{
	CStubDecoder decoder;
	decoder.SetSize(2, 3);
	decoder.Paint(3, kRgbRed);
	TImage image = decoder.GetImagePtr();
	// A read-row count below the copied count marks a new pass. Nothing is copied, and the copied
	// count drops to the read count.
	decoder.Paint(1, kRgbBlue);
	decoder.GetImagePtr();
	EXPECT_EQ(Rows(image, 2, 3), "RRR");
	EXPECT_EQ(decoder.mUpdateRows, 1u);
	// Rows between the copied count (1) and the read count (2) are copied, so only row 1 turns
	// blue.
	decoder.mReadRows = 2;
	decoder.GetImagePtr();
	EXPECT_EQ(Rows(image, 2, 3), "RBR");
	// A full update copies every read row from the top, row 0 included, and then clears the flag.
	decoder.mFullUpdate = true;
	decoder.GetImagePtr();
	EXPECT_EQ(Rows(image, 2, 3), "BBR");
	EXPECT_FALSE(decoder.mFullUpdate);
	// The read count is clamped to the height, so all three rows are copied and the count stops at
	// 3.
	decoder.mReadRows = 7;	// never past the height
	decoder.GetImagePtr();
	EXPECT_EQ(decoder.mUpdateRows, 3u);
	EXPECT_EQ(Rows(image, 2, 3), "BBB");
}

TEST(DecompressImage, DetachTwiceGivesTwoImages)
{
	CStubDecoder decoder;
	decoder.SetSize(2, 2);
	decoder.Paint(1, kRgbRed);
	TImage first = decoder.DetachImagePtr();
	// Each detach gives the caller a new image. The second gets only the row not copied before, so
	// its first row stays white.
	decoder.Paint(2, kRgbRed);
	TImage second = decoder.DetachImagePtr();
	ASSERT_TRUE(first && second);
	EXPECT_NE(first, second);
	EXPECT_EQ(Rows(first, 2, 2), "RW");
	EXPECT_EQ(Rows(second, 2, 2), "WR");
	UGraphics::DisposeImage(first);
	UGraphics::DisposeImage(second);
}

// A failed screen image reaches the caller as the framework's error, not shown.
TEST(DecompressImage, ImageFailuresAreNotShown)
{
	InitGraphics();
	StErrorRecorder recorder;
	CStubDecoder decoder;
	// A 100000 x 100000 screen image can't be created. The memory error is thrown with code 101
	// and never shown.
	decoder.SetSize(100000, 100000, false);
	ExpectError(errorType_Memory, 101, [&] { decoder.GetImagePtr(); });
	EXPECT_TRUE(StErrorRecorder::Shown().empty());
}

TEST(DecompressImage, SizeCap)
{
	// The cap is 8192 x 8192 pixels at four bytes each for the screen image, whatever the pixmap's
	// rowBytes.
	EXPECT_EQ(kMaxDecodedImageBytes, (u64)kMaxImageBytes);
	struct SCase { u32 width, height, rowBytes; bool refused; };
	const SCase cases[] = {
		{8192, 8192, 8192 * 4, false},	// exactly the cap
		{8192, 8193, 8192 * 4, true},
		{8193, 8192, 8193, true},	// the screen image is 4 bytes a pixel
		{0, 5, 0, false},
		{5, 0, 20, false},
		{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, true},
		{1, 0xFFFFFFFF, 4, true},
	};
	for (const SCase &c : cases) {
		std::string text = ThrownText([&] { CStubDecoder::CheckImageSize(c.width, c.height, c.rowBytes); });
		EXPECT_EQ(text, c.refused ? "Unsupported format" : "") << c.width << " x " << c.height;
	}
}

TEST(DecompressImage, ErrorMessageTexts)
{
	struct SCase { u8 code; const char *text; };
	// Codes 1 to 3 set fixed texts. Any other code leaves the earlier text in place.
	const SCase cases[] = {{1, "Insufficient memory"}, {2, "Unsupported format"}, {3, "Invalid file structure"},
		{0, "before"}, {4, "before"}, {255, "before"}};
	for (const SCase &c : cases) {
		CErrorMessage error;
		error.SetErrorMessage("before");
		error.SetErrorMessage(c.code);
		EXPECT_EQ(MessageText(error), c.text) << (int)c.code;
	}
	CErrorMessage error;
	std::string longText(300, 'x');
	error.SetErrorMessage(longText.c_str());
	// Text is cut to 255 characters, the most a one-byte length can count.
	EXPECT_EQ(MessageText(error), std::string(255, 'x'));
}

TEST(DecompressImage, DisplayGoesThroughTheSeam)
{
	CErrorMessage error;
	error.SetErrorMessage("Reading error");
	{
		StErrorRecorder recorder;
		error.DisplayErrorMessage();
		EXPECT_EQ(StErrorRecorder::Shown(), std::vector<std::string>{"Reading error"});
	}
	// With no display proc set, the call must still return; nothing is recorded.
	CErrorMessage::TDisplayProc old = CErrorMessage::SetDisplayProc(nullptr);
	error.DisplayErrorMessage();
	CErrorMessage::SetDisplayProc(old);
}
