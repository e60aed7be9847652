/*
 * Tests CDecompressJpeg, a decoder that is told a file's total size and a silent flag when it is
 * built, and is then handed ever longer prefixes of the file through Decompress, which returns
 * true when the picture changed. Each test encodes a JPEG with EncodeJpeg or reads a fixture. It
 * feeds the file whole, a byte at a time or in uneven pieces, then compares the decoder's pixmap
 * and screen image with libjpeg's own decode from ReferenceJpeg. The fixture routes displayed
 * error messages into gShown, so a test can check that a failure is both thrown and shown, or only
 * thrown when silent.
 */
#include "DecompressTest.h"
#include "CDecompressJpeg.h"
#include "UMemory.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <jpeglib.h>

namespace {

// Inherits the decoder's constructors and only exposes the protected pixmap and the count of rows
// read, so checks can look at decoded samples before they become a screen image.
class TestJpeg : public CDecompressJpeg {
public:
	using CDecompressJpeg::CDecompressJpeg;
	const SPixmap &Pixmap() const { return mPixmap; }
	u32 ReadRows() const { return mReadRows; }
};

// Feeds a growing copy of the file (it moves as it grows) in pieces that cycle through inPieces; the decoder
// sees inTotal as the file's size. Calls inAfter after each call with its result.
void FeedPieces(CDecompressJpeg &ioDecoder, const Bytes &inFile, const std::vector<u32> &inPieces, u32 inTotal,
	const std::function<void(bool)> &inAfter = nullptr)
{
	Bytes received;
	// next is how much of the file has been handed over; piece indexes inPieces modulo its size,
	// so {7, 1460, 3, ...} starts again once it runs out.
	size_t next = 0, piece = 0;
	while (next < inFile.size() && !ioDecoder.IsComplete()) {
		// The last piece is clamped to what is left, so kWhole's single huge size hands over the
		// whole file in one call.
		size_t count = std::min<size_t>(inPieces[piece++ % inPieces.size()], inFile.size() - next);
		received.insert(received.end(), inFile.begin() + next, inFile.begin() + next + count);
		next += count;
		// Each call passes the whole prefix received so far with its length, not just the new
		// piece.
		bool result = ioDecoder.Decompress(received.data(), (u32)received.size());
		if (inAfter) inAfter(result);
	}
	// Completion is only demanded once the announced total has all been fed; a Decompress that
	// throws never reaches this check, which the failure tests rely on.
	if (inTotal <= inFile.size()) {
		EXPECT_TRUE(ioDecoder.IsComplete());
	}
}

// Checks the layout the decoder must produce: 8 bits per component, rows packed with no padding
// (17 RGB pixels give 51 row bytes), every row read, and samples byte for byte equal to libjpeg's.
// Grey pictures carry a 256-entry ramp whose entry i holds i in each of its three low bytes (entry
// 2 is 0x020202); RGB pictures have no table.
void ExpectPixmap(const TestJpeg &inDecoder, const SPicture &inExpected, const std::string &inWhat)
{
	const SPixmap &p = inDecoder.Pixmap();
	ASSERT_EQ(p.width, inExpected.width) << inWhat;
	ASSERT_EQ(p.height, inExpected.height) << inWhat;
	ASSERT_EQ(p.depth, 8 * inExpected.components) << inWhat;
	ASSERT_EQ(p.rowBytes, inExpected.width * inExpected.components) << inWhat;
	EXPECT_EQ(inDecoder.ReadRows(), inExpected.height) << inWhat;
	Bytes got((const u8 *)p.data, (const u8 *)p.data + inExpected.pixels.size());
	EXPECT_TRUE(got == inExpected.pixels) << inWhat;
	if (inExpected.components == 1) {
		ASSERT_EQ(p.colorCount, 256u) << inWhat;
		for (u32 i = 0; i < 256; i++) {
			EXPECT_EQ(p.colorTab[i], i | i << 8 | i << 16) << inWhat;
		}
	} else {
		EXPECT_EQ(p.colorCount, 0u) << inWhat;
		EXPECT_EQ(p.colorTab, nullptr) << inWhat;
	}
}

// Packs the reference sample at (x, y) the way PixelAt reports a screen pixel: first component in
// the low byte, third in the highest of the three; a grey sample is repeated in all three.
u32 ExpectedScreenPixel(const SPicture &inPicture, u32 inX, u32 inY)
{
	const u8 *at = inPicture.pixels.data() + ((size_t)inY * inPicture.width + inX) * inPicture.components;
	if (inPicture.components == 1) return at[0] | at[0] << 8 | at[0] << 16;
	return at[0] | at[1] << 8 | at[2] << 16;
}

// Counts the pixels of the image that differ from the picture.
u32 ScreenDifferences(TImage inImage, const SPicture &inPicture)
{
	u32 wrong = 0;
	for (u32 y = 0; y < inPicture.height; y++)
		for (u32 x = 0; x < inPicture.width; x++)
			wrong += PixelAt(inImage, (s32)x, (s32)y) != ExpectedScreenPixel(inPicture, x, y);
	return wrong;
}

// Messages displayed during the current test, filled by the procedure installed in SetUp and
// cleared before each test.
std::vector<std::string> gShown;

class JpegDecoder : public ::testing::Test {
protected:
	void SetUp() override
	{
		InitGraphics();
		gShown.clear();
		// Messages arrive with their length in the first byte, so the text is the inText[0] bytes
		// after it. The previous procedure is kept and put back in TearDown.
		mOldProc = CErrorMessage::SetDisplayProc([](const u8 *inText) {
			gShown.push_back(std::string((const char *)inText + 1, inText[0]));
		});
	}
	void TearDown() override { CErrorMessage::SetDisplayProc(mOldProc); }
	CErrorMessage::TDisplayProc mOldProc = nullptr;
};

// Files from elsewhere also come as a server sends them.
const EFeed kFixtureFeeds[] = {feed_Whole, feed_Bytewise, feed_Pieces, feed_Segments};

// Piece sizes for FeedPieces; the first value names the feed in failure messages. kOddPieces mixes
// single bytes with larger pieces, so boundaries fall at many points inside markers and scan data.
const std::vector<u32> kWhole = {0xFFFFFFFF}, kBytewise = {1}, kOddPieces = {7, 1460, 3, 333, 2049, 1};

struct SFileCase {
	const char *name;
	SEncoding encoding;
};

// Later tests pick entries by position: 4 and 5 are the large progressive pictures, 6 the large
// baseline one, 12 and 13 the large arithmetic-coded ones, so inserting an entry shifts those
// choices.
const SFileCase kFiles[] = {
	{"baseline RGB 17x13", {17, 13, 3, false, 0, 0, 0}},
	{"baseline grey 16x16", {16, 16, 1, false, 0, 0, 0}},
	{"progressive RGB 33x20", {33, 20, 3, true, 0, 0, 0}},
	{"progressive grey 24x9", {24, 9, 1, true, 0, 0, 0}},
	{"progressive RGB 160x120", {160, 120, 3, true, 0, 0, 0}},
	{"progressive grey 128x96", {128, 96, 1, true, 0, 0, 0}},
	{"baseline RGB 120x90", {120, 90, 3, false, 0, 0, 0}},
	{"restart intervals 40x24", {40, 24, 3, false, 2, 0, 0}},
	{"comment of 30000 bytes", {20, 12, 3, false, 0, 30000, 0}},
	{"progressive with a comment of 20000 bytes", {20, 12, 3, true, 0, 20000, 0}},
	{"quantisation marker of 5007 bytes", {20, 12, 3, false, 0, 0, 5007}},
	{"progressive with a quantisation marker of 3057 bytes", {18, 30, 1, true, 0, 0, 3057}},
	// Arithmetic-coded scans go to libjpeg only once they have arrived whole.
	{"arithmetic RGB 120x90", {120, 90, 3, false, 0, 0, 0, true}},
	{"arithmetic progressive RGB 160x120", {160, 120, 3, true, 0, 0, 0, true}},
	{"arithmetic progressive grey with restart intervals 128x96", {128, 96, 1, true, 3, 0, 0, true}},
	{"arithmetic with a comment of 20000 bytes", {40, 24, 3, false, 0, 20000, 0, true}},
};

}

TEST_F(JpegDecoder, FilesFedWholeBytewiseAndInPiecesGiveTheReferencePixels)
{
	for (const SFileCase &file : kFiles) {
		Bytes bytes = EncodeJpeg(file.encoding);
		SPicture expected = ReferenceJpeg(bytes);
		// Each file is decoded three times by fresh decoders that are told the full size and are
		// not silent, so any error would be displayed.
		for (const std::vector<u32> *pieces : {&kWhole, &kBytewise, &kOddPieces}) {
			std::string what = std::string(file.name) + " in pieces of " + std::to_string((*pieces)[0]);
			TestJpeg decoder((u32)bytes.size(), false);
			FeedPieces(decoder, bytes, *pieces, (u32)bytes.size());
			ExpectPixmap(decoder, expected, what);
			EXPECT_EQ(ScreenDifferences(decoder.GetImagePtr(), expected), 0u) << what;
		}
	}
	// No failure was displayed across all files and feeds.
	EXPECT_TRUE(gShown.empty());
}

// A caller redraws only after a call that returned true; what it last fetched must be the finished picture.
TEST_F(JpegDecoder, EveryProgressiveScanIsShownWhenItCompletes)
{
	// The large progressive cases: two Huffman-coded and one arithmetic-coded.
	for (const SFileCase &file : {kFiles[4], kFiles[5], kFiles[13]}) {
		Bytes bytes = EncodeJpeg(file.encoding);
		SPicture expected = ReferenceJpeg(bytes);
		TestJpeg decoder((u32)bytes.size(), true);
		TImage shown = nullptr;
		u32 redraws = 0;
		// shown tracks the image fetched after the last call that returned true, as a redrawing
		// caller would; calls returning false leave it alone.
		FeedPieces(decoder, bytes, {61}, (u32)bytes.size(), [&](bool inChanged) {
			if (!inChanged) return;
			shown = decoder.GetImagePtr();
			redraws++;
		});
		// Over 4000 bytes in 61-byte pieces means at least 66 calls, leaving room for the more
		// than two redraws demanded below.
		ASSERT_GT(bytes.size(), 4000u) << file.name;
		ASSERT_NE(shown, nullptr) << file.name;
		EXPECT_GT(redraws, 2u) << file.name;
		EXPECT_EQ(ScreenDifferences(shown, expected), 0u) << file.name;
	}
}

TEST_F(JpegDecoder, TheHeaderWaitsForAPartOfLargerFiles)
{
	// Each case gives a total, a prefix one byte too short for the header to be read, and the
	// shortest prefix that is enough. With a total of 5000, 2047 bytes are not enough and 2048
	// are, though the picture itself fits in its first 2000 bytes.
	struct {
		u32 total, early, start;
	} cases[] = {{5000, 2047, 2048}, {10000, 7167, 7168}, {100000, 12287, 12288}};
	Bytes small = EncodeJpeg({8, 8, 3, false, 0, 0, 0});
	ASSERT_LT(small.size(), 2000u);
	for (const auto &c : cases) {
		Bytes file = small;
		// The file is padded with zeros up to the announced total, so all of the picture's bytes
		// are present long before the decoder starts.
		file.resize(c.total, 0);
		TestJpeg decoder(c.total, true);
		u32 width, height;
		decoder.Decompress(file.data(), c.early);
		EXPECT_FALSE(decoder.GetSize(width, height)) << c.total;
		// Once the needed prefix is there, a single call reads the header and decodes the whole
		// picture, so size and completion follow at once.
		EXPECT_TRUE(decoder.Decompress(file.data(), c.start)) << c.total;
		EXPECT_TRUE(decoder.GetSize(width, height)) << c.total;
		EXPECT_TRUE(decoder.IsComplete()) << c.total;
		ExpectPixmap(decoder, ReferenceJpeg(small), std::to_string(c.total));
	}
}

// Missing parts are made as libjpeg makes them for a file that stops early; bytes past the total are never read.
TEST_F(JpegDecoder, AFileCutShortCompletesOnceItsTotalHasArrived)
{
	// Four large cases: progressive, baseline and both arithmetic-coded ones.
	for (const SFileCase &file : {kFiles[4], kFiles[6], kFiles[12], kFiles[13]}) {
		Bytes bytes = EncodeJpeg(file.encoding);
		// The decoder is told only two thirds of the size (a 3000-byte file is cut at 2000), but
		// FeedPieces hands it the whole file; the expected pixels come from libjpeg decoding just
		// the cut bytes.
		u32 cut = (u32)bytes.size() * 2 / 3;
		SPicture expected = ReferenceJpeg(Bytes(bytes.begin(), bytes.begin() + cut));
		for (const std::vector<u32> *pieces : {&kWhole, &kOddPieces}) {
			TestJpeg decoder(cut, true);
			FeedPieces(decoder, bytes, *pieces, cut);
			EXPECT_TRUE(decoder.IsComplete()) << file.name;
			ExpectPixmap(decoder, expected, file.name);
		}
	}
}

// Stray markers inside arithmetic-coded scans: libjpeg stops decoding at one; when a restart is due it looks for
// the restart marker past an invalid code, or decodes on past a restart marker out of turn. Fed in pieces, each
// file ends as it does whole, and a file that decodes whole gives libjpeg's own pixels.
TEST_F(JpegDecoder, ArithmeticScansWithStrayMarkersEndAsTheyDoWhole)
{
	// The marker goes into scan data at or after kAt, never between an 0xFF and its stuffed zero: in the first
	// 2,048 bytes, which libjpeg is handed as soon as they are there, with the restart marker due after it later.
	const size_t kAt = 1900;
	// Walks the marker segments from just after the start marker, reading each length big-endian
	// after its two marker bytes. For a start of scan, the end is pushed past the scan data to the
	// next marker that is neither a stuffed zero nor a restart. In the first scan with room, it
	// inserts 0xFF and inCode at the first spot at or after kAt and before byte 2040 where neither
	// byte is 0xFF, and returns the edited copy; an empty result means no spot was found.
	auto withMarker = [&](Bytes inFile, u8 inCode) {
		for (size_t i = 2; i + 3 < inFile.size();) {
			size_t end = i + 2 + (inFile[i + 2] << 8 | inFile[i + 3]);
			if (inFile[i + 1] == 0xDA)
				while (end + 1 < inFile.size() && !(inFile[end] == 0xFF && inFile[end + 1] != 0 &&
						(inFile[end + 1] < JPEG_RST0 || inFile[end + 1] > JPEG_RST0 + 7)))
					end++;
			// For segments other than a scan the condition fails at once, so only scan data is
			// ever edited.
			for (size_t at = std::max(i, kAt); inFile[i + 1] == 0xDA && at < end; at++)
				if (inFile[at - 1] != 0xFF && inFile[at] != 0xFF && at < 2040) {
					inFile.insert(inFile.begin() + at, {0xFF, inCode});
					return inFile;
				}
			i = end;
		}
		return Bytes();
	};
	// The three arithmetic-coded files differ only in being progressive and in the restart
	// setting, which plain leaves at 0.
	Bytes restarts = EncodeJpeg({256, 192, 3, false, 96, 0, 0, true});
	Bytes progressive = EncodeJpeg({256, 192, 3, true, 96, 0, 0, true});
	Bytes plain = EncodeJpeg({256, 192, 3, false, 0, 0, 0, true});
	struct {
		const char *name;
		Bytes file;
	} cases[] = {
		{"an invalid code inside a restart interval", withMarker(restarts, 0x60)},
		{"a restart marker out of turn", withMarker(restarts, JPEG_RST0 + 5)},
		{"an invalid code in a progressive scan with restarts", withMarker(progressive, 0x60)},
		{"an invalid code without restarts", withMarker(plain, 0x60)},
		{"an end marker inside the scan", withMarker(plain, JPEG_EOI)},
	};
	struct SOutcome {
		std::string thrown;
		bool complete;
		Bytes pixels;
	};
	// Decodes one case with a fresh decoder, handing it prefixes of the same buffer that grow by
	// inPiece bytes, the last one clamped, until it completes or the file runs out. The thrown
	// text is kept rather than failing the test, because whole and piecewise decodes must throw
	// alike.
	auto decode = [](const Bytes &inFile, u32 inPiece) {
		TestJpeg decoder((u32)inFile.size(), true);
		SOutcome outcome;
		outcome.thrown = ThrownText([&] {
			for (u32 have = 0; have < inFile.size() && !decoder.IsComplete();) {
				have = std::min<u32>((u32)inFile.size(), have + inPiece);
				decoder.Decompress(inFile.data(), have);
			}
		});
		outcome.complete = decoder.IsComplete();
		const SPixmap &p = decoder.Pixmap();
		// Pixels are only captured from a complete decode; otherwise they stay empty, which still
		// compares equal between two incomplete outcomes.
		if (outcome.complete) outcome.pixels.assign((const u8 *)p.data, (const u8 *)p.data + p.rowBytes * p.height);
		return outcome;
	};
	for (const auto &c : cases) {
		// An empty file means withMarker found no spot for the marker, which would leave the case
		// untested.
		ASSERT_FALSE(c.file.empty()) << c.name;
		SOutcome whole = decode(c.file, (u32)c.file.size());
		// Only a file that completes in one call is compared with libjpeg's pixels.
		if (whole.complete) {
			EXPECT_TRUE(whole.pixels == ReferenceJpeg(c.file).pixels) << c.name;
		}
		for (u32 piece : {1u, 7u, 1460u}) {
			SOutcome pieces = decode(c.file, piece);
			// Each piece size must reproduce the whole-file outcome exactly: the same thrown text,
			// the same completeness and the same pixels.
			EXPECT_EQ(pieces.thrown, whole.thrown) << c.name << " in pieces of " << piece;
			EXPECT_EQ(pieces.complete, whole.complete) << c.name << " in pieces of " << piece;
			EXPECT_TRUE(pieces.pixels == whole.pixels) << c.name << " in pieces of " << piece;
		}
	}
}

TEST_F(JpegDecoder, BadAndUnsupportedFilesThrowAndAreShownUnlessSilent)
{
	Bytes rgb = EncodeJpeg({16, 8, 3, false, 0, 0, 0});
	Bytes huge = rgb;
	// Finds the first baseline frame header; bytes 5 to 8 from its 0xFF hold the height, then the
	// width, each high byte first.
	for (size_t i = 0; i + 9 < huge.size(); i++)
		if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
			huge[i + 5] = huge[i + 7] = 0xEA;	// 60000 x 60000
			huge[i + 6] = huge[i + 8] = 0x60;
			break;
		}
	// The frame header's marker and precision, changed: a lossless process, and precisions of 12 bits (well-formed,
	// but not for 8-bit samples) and of 7 (no JPEG process has it).
	auto frameChanged = [&](size_t inAt, u8 inValue) {
		Bytes file = rgb;
		for (size_t i = 0; i + 9 < file.size(); i++)
			if (file[i] == 0xFF && file[i + 1] == 0xC0) {
				file[i + inAt] = inValue;
				break;
			}
		return file;
	};
	Bytes zeroWidth = huge;
	for (size_t i = 0; i + 9 < zeroWidth.size(); i++)
		if (zeroWidth[i] == 0xFF && zeroWidth[i + 1] == 0xC0) zeroWidth[i + 7] = zeroWidth[i + 8] = 0;
	// The start marker, one quantisation table segment whose length 0x43 covers its two length
	// bytes, the table byte and 64 entries, then the end marker: tables but no frame.
	Bytes tablesOnly(rgb.begin(), rgb.begin() + 2);
	tablesOnly.insert(tablesOnly.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
	tablesOnly.insert(tablesOnly.end(), 64, 1);
	tablesOnly.insert(tablesOnly.end(), {0xFF, 0xD9});
	// As long as rgb, but with no marker at all.
	Bytes notJpeg(rgb.size(), 0x42);
	// Found by fuzzing: the skip passed the bytes received and reached the end, and the decoder waited for ever.
	Bytes commentPastTheEnd = {0xFF, 0xD8, 0xFF, 0xFE, 0xFF, 0xF0};
	// The comment segment's length field announces far more than the 3000 bytes the file holds.
	commentPastTheEnd.resize(3000, 0);
	struct {
		const char *name;
		Bytes file;
		const char *message;
	} cases[] = {
		{"empty", {}, "Invalid file structure"},
		{"not a JPEG", notJpeg, "Invalid file structure"},
		{"tables only", tablesOnly, "Invalid file structure"},
		{"zero width", zeroWidth, "Invalid file structure"},
		{"comment past the end", commentPastTheEnd, "Invalid file structure"},
		{"precision 7", frameChanged(4, 7), "Invalid file structure"},
		{"CMYK", EncodeJpeg({16, 8, 4, false, 0, 0, 0}), "Unsupported format"},
		{"lossless", frameChanged(1, 0xC3), "Unsupported format"},
		{"precision 12", frameChanged(4, 12), "Unsupported format"},
		{"60000 x 60000", huge, "Unsupported format"},
	};
	for (const auto &c : cases) {
		for (bool silent : {false, true}) {
			gShown.clear();
			// A fresh decoder for each case and flag, told the real size, which is 0 for the empty
			// file.
			TestJpeg decoder((u32)c.file.size(), silent);
			std::string thrown;
			try {
				// Each case is fed a byte at a time; the empty file is fed as one zero byte with a
				// total of 0, because FeedPieces makes no call for an empty file.
				FeedPieces(decoder, c.file.empty() ? Bytes(1, 0) : c.file, {1}, (u32)c.file.size());
			} catch (const CErrorMessage &error) {
				// The error's message is stored with its length in its first byte.
				thrown.assign((const char *)error.mErrorMessage + 1, error.mErrorMessage[0]);
			}
			EXPECT_EQ(thrown, c.message) << c.name;
			// When not silent the thrown message is displayed exactly once; when silent, not at
			// all.
			EXPECT_EQ(gShown, silent ? std::vector<std::string>() : std::vector<std::string>{c.message}) << c.name;
			EXPECT_FALSE(decoder.IsComplete()) << c.name;
			const u8 more[1] = {0};
			// After a failure, calling again with all the data must return false rather than
			// resume; the empty case passes a one-byte buffer with a length of 0.
			EXPECT_FALSE(decoder.Decompress(c.file.empty() ? more : c.file.data(), (u32)c.file.size())) << c.name;
			u32 width, height;
			EXPECT_FALSE(decoder.GetSize(width, height)) << c.name;
		}
	}
}

TEST(DecompressFixtures, JpegMatchesReferenceDecoders)
{
	// The fixtures come from an outside folder; without it the test is skipped.
	if (FixtureFolder().empty()) GTEST_SKIP() << "run by tests/graphics_images.sh";
	std::vector<std::string> cases = FixtureCases("jpeg");
	ASSERT_GE(cases.size(), 10u);
	// The recorder is built before any decoder, so it collects everything displayed in the loop;
	// the last check demands that nothing was.
	StErrorRecorder recorder;
	InitGraphics();
	for (const std::string &name : cases) {
		Bytes file;
		SReference expected;
		// Each fixture comes with a PPM of the reference decode, named after it with ".ppm" added.
		ASSERT_TRUE(ReadFile(FixtureFolder() + "\\" + name, file)) << name;
		ASSERT_TRUE(ReadPpm(FixtureFolder() + "\\" + name + ".ppm", expected)) << name;
		for (EFeed feed : kFixtureFeeds) {
			std::string what = name + " " + FeedName(feed);
			// Not silent, so any thrown error would also be recorded as shown.
			CDecompressJpeg decoder((u32)file.size(), false);
			EXPECT_EQ(ThrownText([&] { Feed(decoder, file, feed); }), "") << what;
			EXPECT_TRUE(decoder.IsComplete()) << what;
			u32 width = 0, height = 0;
			EXPECT_TRUE(decoder.GetSize(width, height) && width == expected.width && height == expected.height) << what;
			ExpectPixels(decoder.GetImagePtr(), expected, what);
		}
	}
	EXPECT_TRUE(StErrorRecorder::Shown().empty());
}

// Well-formed files this decoder does not take, such as 12-bit ones: refused alike however the bytes arrive.
TEST(DecompressFixtures, UnsupportedJpegFilesAreRefused)
{
	if (FixtureFolder().empty()) GTEST_SKIP() << "run by tests/graphics_images.sh";
	std::vector<std::string> cases = FixtureCases("jpeg-unsupported");
	ASSERT_FALSE(cases.empty());
	InitGraphics();
	for (const std::string &name : cases) {
		Bytes file;
		ASSERT_TRUE(ReadFile(FixtureFolder() + "\\" + name, file)) << name;
		for (EFeed feed : kFixtureFeeds) {
			std::string what = name + " " + FeedName(feed);
			// One recorder per feed, so Shown holds just that decode's messages: the single
			// "Unsupported format" display.
			StErrorRecorder recorder;
			CDecompressJpeg decoder((u32)file.size(), false);
			EXPECT_EQ(ThrownText([&] { Feed(decoder, file, feed); }), "Unsupported format") << what;
			EXPECT_EQ(StErrorRecorder::Shown(), std::vector<std::string>{"Unsupported format"}) << what;
			EXPECT_FALSE(decoder.IsComplete()) << what;
		}
	}
}
