// GIF files written in the test from the format's tables (with a small LZW encoder), decoded whole, bytewise and
// in odd pieces.
#include "CDecompressGif.h"
#include "DecompressTest.h"
#include "GifWriter.h"
#include "UError.h"
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds a one-image GIF: the header sized to the image and carrying the given global table, one
// image block, then the ';' trailer byte.
Bytes SingleImageGif(const SGifImage &inImage, const Bytes &inGlobalTable = kFourColours)
{
	Bytes out = Header(inImage.width, inImage.height, inGlobalTable);
	Append(out, ImageBlock(inImage));
	out.push_back(';');
	return out;
}

// Exposes the decoder's pixmap and its decoded-row count, so the tests can read the indices and
// the progress of a frame.
class GifProbe : public CDecompressGif {
public:
	using CDecompressGif::CDecompressGif;
	const SPixmap &Pixmap() const { return mPixmap; }
	u32 ReadRows() const { return mReadRows; }
};

// One decoded frame, copied out when the decoder reports a complete image, so later images can't
// overwrite it.
struct SFrame {
	u32 width, height;
	Bytes pixels;
	CONTROLBLOCK control;
	IMAGEBLOCK block;
};

// Returns the end offset of each growing prefix to feed. Whole gives one end, bytewise gives
// 1..size, and the last mode cycles through odd step sizes and clamps at the size: for 20 bytes
// that gives 7, 8, 20.
std::vector<u32> PieceEnds(EFeed inFeed, u32 inSize)
{
	std::vector<u32> ends;
	if (inFeed == feed_Whole) ends.push_back(inSize);
	else if (inFeed == feed_Bytewise)
		for (u32 i = 1; i <= inSize; i++) ends.push_back(i);
	else {
		// Uneven steps, including 1 and 255, put piece edges in the middle of sub-blocks, codes
		// and headers.
		const u32 steps[] = {7, 1, 13, 2, 255, 3, 64};
		for (u32 at = 0, i = 0; at < inSize; i++) {
			at = std::min(inSize, at + steps[i % 7]);
			ends.push_back(at);
		}
	}
	return ends;
}

// Feeds as a caller does: again at once while rows come, each completed image taken before the next call.
std::vector<SFrame> FeedFrames(GifProbe &ioDecoder, const Bytes &inFile, EFeed inFeed,
	const std::function<void(GifProbe &)> &inOnImage = nullptr)
{
	std::vector<SFrame> frames;
	for (u32 end : PieceEnds(inFeed, (u32)inFile.size())) {
		// Copies only the prefix, so any read past the given end falls outside the buffer rather
		// than into bytes of the file that were not yet given.
		Bytes given(inFile.begin(), inFile.begin() + end);
		// Calls again after each complete image, and after each call that returns new rows, and
		// stops once a call returns none or the stream is complete. The guard bounds the loop if a
		// call keeps claiming rows.
		for (int guard = 0; guard < 100000; guard++) {
			bool rows = ioDecoder.Decompress(given.data(), end);
			// The frame is copied before the next call, as a caller must, because the next call
			// may start the following image in the same pixmap.
			if (ioDecoder.mIsCompleteImage) {
				const SPixmap &p = ioDecoder.Pixmap();
				const u8 *data = (const u8 *)p.data;
				frames.push_back({p.width, p.height, Bytes(data, data + p.rowBytes * p.height), ioDecoder.mCtrBlock,
					ioDecoder.mImgBlock});
				if (inOnImage) inOnImage(ioDecoder);
			} else if (!rows || ioDecoder.IsComplete()) {
				break;
			}
		}
	}
	return frames;
}

// Runs the file through a silent decoder and returns the text of the first thrown error, or ""
// when none is thrown. A nonzero inTotal replaces the file size as the declared total.
std::string FeedError(const Bytes &inFile, EFeed inFeed, u32 inTotal = 0)
{
	GifProbe decoder(inTotal ? inTotal : (u32)inFile.size(), true);
	try {
		FeedFrames(decoder, inFile, inFeed);
	} catch (const CErrorMessage &error) {
		return MessageText(error);
	}
	return "";
}

// For every feed mode, a fresh decoder must reach completion and yield exactly the expected
// images, with the same sizes and index bytes. The byte comparison holds only when each pixmap row
// is exactly width bytes.
void ExpectDecodes(const Bytes &inFile, const std::vector<SGifImage> &inImages, const char *inName)
{
	for (EFeed feed : kAllFeeds) {
		SCOPED_TRACE(std::string(inName) + " feed " + FeedName(feed));
		GifProbe decoder((u32)inFile.size(), true);
		std::vector<SFrame> frames = FeedFrames(decoder, inFile, feed);
		EXPECT_TRUE(decoder.IsComplete());
		ASSERT_EQ(frames.size(), inImages.size());
		for (size_t i = 0; i < frames.size(); i++) {
			EXPECT_EQ(frames[i].width, inImages[i].width);
			EXPECT_EQ(frames[i].height, inImages[i].height);
			// The raw pixmap holds colour indices, not colours, so it is compared with the image's
			// index bytes.
			EXPECT_TRUE(frames[i].pixels == inImages[i].pixels) << "image " << i;
		}
	}
}

TEST(DecompressGif, ImagesDecodeAlikeWholeBytewiseAndInPieces)
{
	struct SCase {
		const char *name;
		SGifImage image;
	};
	std::vector<SCase> cases;
	cases.push_back({"1x1", MakeImage(1, 1)});
	cases.push_back({"16x8", MakeImage(16, 8)});
	// Two colours still use code size 2, the smallest the format allows.
	SGifImage twoColours = MakeImage(13, 5, 2);
	cases.push_back({"two colours, code size 2", twoColours});
	// A single colour yields long runs, so the encoder emits codes for strings that are not yet
	// complete in the table.
	SGifImage runs = MakeImage(40, 30, 1);
	cases.push_back({"one colour: long strings, repeated-string codes", runs});
	// 256 colours at code size 8 make the 4096-entry table fill up; decoding must go on with the
	// table frozen.
	SGifImage full = MakeImage(64, 100, 256, 7);
	full.minCodeSize = 8;
	cases.push_back({"the table fills and decoding goes on with it", full});
	// The same image, with the encoder sending a clear code once the table is full, so the decoder
	// must reset its code width and its table partway through.
	SGifImage cleared = full;
	cleared.lzw.clearWhenFull = true;
	cases.push_back({"a clear code when the table is full", cleared});
	SGifImage tiny = MakeImage(9, 7, 16, 3);
	tiny.minCodeSize = 4;
	tiny.subBlockSize = 1;
	cases.push_back({"one-byte sub-blocks", tiny});
	// With no end code, the data ends at the zero-length sub-block, and the image must still be
	// complete.
	SGifImage noEnd = MakeImage(11, 6);
	noEnd.lzw.endCode = false;
	cases.push_back({"no end code: the terminator ends it", noEnd});
	// Heights 1 to 17 include images where some of the four interlace passes have no rows at all,
	// and others where the last pass starts past the end.
	for (u32 height : {1u, 2u, 3u, 4u, 5u, 8u, 9u, 17u}) {
		SGifImage interlaced = MakeImage(3, height, 4, height);
		interlaced.interlaced = true;
		cases.push_back({"interlaced", interlaced});
	}
	for (const SCase &c : cases) ExpectDecodes(SingleImageGif(c.image), {c.image}, c.name);
}

TEST(DecompressGif, StreamStructure)
{
	SGifImage a = MakeImage(5, 4, 4, 1), b = MakeImage(3, 7, 4, 2);
	// b has its own six-byte (two-colour) local table and code size 3, so its block differs in
	// layout from a's.
	b.localTable = {1, 2, 3, 4, 5, 6};
	b.minCodeSize = 3;
	struct SCase {
		const char *name;
		Bytes file;
		std::vector<SGifImage> images;
	};
	// The version field is not checked: "87a" and an unknown version both decode.
	Bytes versions87 = Header(5, 4, kFourColours, "87a"), versionOther = Header(5, 4, kFourColours, "9zq");
	Append(versions87, ImageBlock(a));
	Append(versionOther, ImageBlock(a));
	Bytes noTrailer = Header(5, 7, kFourColours);
	Append(noTrailer, ImageBlock(a));
	Append(noTrailer, ImageBlock(b));
	Bytes extensions = Header(5, 7, kFourColours);
	Append(extensions, Extension(0xFE, Bytes(12, 'c')));
	// An application extension with an 11-byte identifier and one 3-byte data sub-block, then the
	// terminator.
	Bytes app = {'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
	Append(extensions, app);
	// A plain-text extension with its 12-byte header, followed below by text data split into
	// 4-byte sub-blocks.
	Bytes text = {'!', 0x01, 12, 0, 0, 0, 0, 5, 0, 4, 0, 8, 8, 1, 0};
	Append(extensions, text);
	Append(extensions, SubBlocks(Bytes(9, 't'), 4));
	// Unknown labels, including the bytes used for image, trailer and extension introducers, must
	// be skipped as opaque sub-blocks, not read as stages.
	for (u8 label : {0x10, 0x11, 0x12, 0x42, 0x2C, 0x3B}) Append(extensions, Extension(label, {',', ';', 0x21, 1, 0}));
	// Zero bytes between blocks are skipped.
	extensions.push_back(0);
	extensions.push_back(0);
	Append(extensions, ImageBlock(a));
	// A control block between the two images applies to b.
	Append(extensions, Control(0, 10, 0));
	Append(extensions, ImageBlock(b));
	extensions.push_back(';');
	// Bytes after the ';' trailer are never parsed.
	Append(extensions, Bytes(10, 0xEE));
	Bytes stray = Header(5, 4, kFourColours);
	Append(stray, ImageBlock(a));
	// A byte that starts no block ends the stream, so only a is decoded and b is ignored.
	stray.push_back('x');
	Append(stray, ImageBlock(b));
	const SCase cases[] = {
		{"87a", versions87, {a}},
		{"any version", versionOther, {a}},
		{"two images, no trailer", noTrailer, {a, b}},
		{"extensions of every kind, labels that look like stages, zeros between blocks", extensions, {a, b}},
		{"any other byte ends the stream", stray, {a}},
	};
	for (const SCase &c : cases) ExpectDecodes(c.file, c.images, c.name);
}

TEST(DecompressGif, ControlBlockAppliesUntilReplaced)
{
	SGifImage a = MakeImage(4, 4, 4, 1), b = MakeImage(4, 4, 4, 2), c = MakeImage(6, 2, 4, 3);
	c.left = 3;
	c.top = 9;
	Bytes file = Header(10, 12, kFourColours);
	// Control arguments are flags, delay and transparent index. This control covers a and b, and
	// the one before c replaces it.
	Append(file, Control(0x09, 25, 2));
	Append(file, ImageBlock(a));
	Append(file, ImageBlock(b));
	Append(file, Control(0x04, 7, 1));
	Append(file, ImageBlock(c));
	file.push_back(';');
	for (EFeed feed : kAllFeeds) {
		GifProbe decoder((u32)file.size(), true);
		std::vector<SFrame> frames = FeedFrames(decoder, file, feed);
		ASSERT_EQ(frames.size(), 3u);
		// The screen size comes from the header (10 x 12), not from any image; mGifInfo.depth
		// holds the screen's height here.
		EXPECT_EQ(decoder.mGifInfo.width, 10);
		EXPECT_EQ(decoder.mGifInfo.depth, 12);
		for (u32 i = 0; i < 2; i++) {
			EXPECT_EQ(frames[i].control.flags, 0x09);
			EXPECT_EQ(frames[i].control.delay, 25);
			EXPECT_EQ(frames[i].control.transparent_colour, 2);
		}
		EXPECT_EQ(frames[2].control.flags, 0x04);
		EXPECT_EQ(frames[2].control.delay, 7);
		// c's position and width come from its own descriptor, not from the screen.
		EXPECT_EQ(frames[2].block.left, 3);
		EXPECT_EQ(frames[2].block.top, 9);
		EXPECT_EQ(frames[2].block.width, 6);
		// The images were taken one by one: the finished decoder holds none.
		EXPECT_FALSE(decoder.Pixmap().data);
	}
}

TEST(DecompressGif, ImageColoursAndMask)
{
	InitGraphics();
	SGifImage image;
	image.width = 4;
	image.height = 2;
	// Row 1 mirrors row 0, so the loop below checks both rows against one expected list, reading
	// row 1 backwards.
	image.pixels = {0, 1, 2, 3, 3, 2, 1, 0};
	image.minCodeSize = 2;
	struct SCase {
		const char *name;
		Bytes global, local;
		u32 expected[4];
	};
	const SCase cases[] = {
		{"global table", kFourColours, {}, {kRed, 0x00FF00, kBlue, kWhite}},
		{"the local table wins", kFourColours, {0, 0, 0, 255, 255, 255, 10, 20, 30, 40, 50, 60},
			{kBlack, kWhite, 0x1E140A, 0x3C3228}},
		// Indices past the table are black; without any table, black and white come first.
		{"two-entry table", {255, 0, 0, 0, 0, 255}, {}, {kRed, kBlue, kBlack, kBlack}},
		{"no table at all", {}, {}, {kBlack, kWhite, kBlack, kBlack}},
	};
	for (const SCase &c : cases) {
		SCOPED_TRACE(c.name);
		SGifImage withLocal = image;
		withLocal.localTable = c.local;
		Bytes file = Header(4, 2, c.global);
		// Flag 0x01 marks index 2 transparent, so the mask is white exactly where index 2 lies: x
		// 2 on row 0 and x 1 on row 1.
		Append(file, Control(0x01, 0, 2));
		Append(file, ImageBlock(withLocal));
		GifProbe decoder((u32)file.size(), true);
		EXPECT_TRUE(decoder.Decompress(file.data(), (u32)file.size()));
		ASSERT_TRUE(decoder.mIsCompleteImage);
		// The expected values show the table's first byte in the lowest byte: the entry 10, 20, 30
		// reads back as 0x1E140A.
		TImage shown = decoder.GetImagePtr();
		ASSERT_TRUE(shown);
		for (u32 x = 0; x < 4; x++) {
			EXPECT_EQ(PixelAt(shown, (s32)x, 0), c.expected[x]) << x;
			EXPECT_EQ(PixelAt(shown, (s32)(3 - x), 1), c.expected[x]) << x;
		}
		TImage mask = decoder.GetTransMask();
		ASSERT_TRUE(mask);
		for (u32 x = 0; x < 4; x++) {
			EXPECT_EQ(PixelAt(mask, (s32)x, 0), x == 2 ? kWhite : kBlack);
			EXPECT_EQ(PixelAt(mask, (s32)x, 1), x == 1 ? kWhite : kBlack);
		}
		UGraphics::DisposeImage(mask);
	}
	// With no control block there is no transparency, so there is no mask either before decoding
	// or after it.
	Bytes opaque = SingleImageGif(image);
	GifProbe decoder((u32)opaque.size(), true);
	EXPECT_FALSE(decoder.GetTransMask());
	decoder.Decompress(opaque.data(), (u32)opaque.size());
	EXPECT_FALSE(decoder.GetTransMask());
}

// Rows of later passes change the picture without raising the row count; the call that stores them still
// reports new rows, and the finished picture is shown whole.
TEST(DecompressGif, InterlacedPassesReportChangedRows)
{
	InitGraphics();
	SGifImage image = MakeImage(8, 16, 4, 5);
	image.interlaced = true;
	image.subBlockSize = 1;
	Bytes file = SingleImageGif(image);
	GifProbe decoder((u32)file.size(), true);
	// Feeds one more byte per call until the decoded-row count reaches the full height, which
	// happens after the first pass.
	u32 end = 0;
	while (decoder.ReadRows() < 16 && end < file.size()) decoder.Decompress(file.data(), ++end);
	ASSERT_LT(end, file.size());
	// After pass 0 every row holds a coarse copy; the rest of the passes arrive in one call.
	decoder.GetImagePtr();
	// This call only rewrites rows that were already counted. It must still return true, so a
	// caller knows to redraw.
	EXPECT_TRUE(decoder.Decompress(file.data(), (u32)file.size()));
	ASSERT_TRUE(decoder.mIsCompleteImage);
	TImage shown = decoder.GetImagePtr();
	const u32 colours[] = {kRed, 0x00FF00, kBlue, kWhite};
	for (u32 y = 0; y < 16; y++)
		for (u32 x = 0; x < 8; x++)
			ASSERT_EQ(PixelAt(shown, (s32)x, (s32)y), colours[image.pixels[y * 8 + x]]) << x << "," << y;
}

// Pixels past the last interlace pass, or past the last row, are dropped: no fifth pass, no row wraps to the top.
TEST(DecompressGif, PixelsPastTheLastRowAreDropped)
{
	// Interlace passes as start row and step: rows 0, 8, ...; then 4, 12, ...; then 2, 6, ...;
	// then 1, 3, ...
	const u32 starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
	for (bool interlaced : {true, false})
		for (u32 height : {1u, 3u, 6u}) {
			// The data holds 40 times as many rows as the descriptor will claim, so the decoder
			// gets far more pixels than fit.
			SGifImage longer = MakeImage(2, height * 40, 4, height);
			Bytes file = Header(2, height, kFourColours);
			Bytes block = ImageBlock(longer);
			// Offsets 7-8 of the image descriptor hold its height (little-endian), and bit 0x40 of
			// offset 9 marks it interlaced. This patches the height down and sets or clears
			// interlacing.
			block[7] = (u8)height;
			block[8] = 0;
			block[9] = interlaced ? 0x40 : 0;
			Append(file, block);
			file.push_back(';');
			SGifImage expected = MakeImage(2, height);
			expected.pixels.assign(longer.pixels.begin(), longer.pixels.begin() + 2 * height);
			// Only the first 2 * height pixels land, in pass order: for height 3, data rows 0, 1,
			// 2 go to rows 0, 2, 1.
			if (interlaced) {
				u32 at = 0;
				for (u32 pass = 0; pass < 4; pass++)
					for (u32 row = starts[pass]; row < height; row += steps[pass], at += 2)
						std::copy(longer.pixels.begin() + at, longer.pixels.begin() + at + 2,
							expected.pixels.begin() + row * 2);
			}
			ExpectDecodes(file, {expected}, interlaced ? "interlaced" : "plain");
		}
}

TEST(DecompressGif, Errors)
{
	SGifImage image = MakeImage(6, 5);
	Bytes good = SingleImageGif(image);
	Bytes notGif = good;
	notGif[2] = 'G';
	Bytes symbol1 = good, symbol9 = good;
	// The LZW code-size byte follows the 13-byte header and screen descriptor, the four-colour
	// table (12 bytes) and the 10-byte image descriptor.
	const size_t codeSizeAt = 13 + 12 + 10;
	symbol1[codeSizeAt] = 1;
	symbol9[codeSizeAt] = 9;
	// Replaces the image data with chosen codes, each given as a value and a bit width. The block
	// is cut to the descriptor and its code-size byte, and the codes are packed into 255-byte
	// sub-blocks.
	auto withCodes = [&](std::vector<std::pair<u32, u32>> inCodes) {
		BitWriter bits;
		for (auto code : inCodes) bits.Put(code.first, code.second);
		Bytes file = Header(6, 5, kFourColours);
		Bytes block = ImageBlock(image);
		block.resize(11);
		Append(block, SubBlocks(bits.Finish(), 255));
		Append(file, block);
		file.push_back(';');
		return file;
	};
	// With 3-bit codes, 4 is clear, 5 is end and 6 is the first free entry. After clear and 1, the
	// code 7 lies past the next free entry, 6.
	Bytes beyond = withCodes({{4, 3}, {1, 3}, {7, 3}});
	// Code 6 right after a clear refers to a string that has no previous code to build on.
	Bytes repeatedAfterClear = withCodes({{4, 3}, {6, 3}});
	// Three pixels and no end code, then the data ends, while the 6 x 5 image needs 30 pixels.
	Bytes earlyTerminator = withCodes({{4, 3}, {1, 3}, {2, 3}});
	SGifImage interlaced = image;
	interlaced.interlaced = true;
	interlaced.lzw.endCode = false;
	// Without an end code, an interlaced image is refused even when all of its pixels are present.
	Bytes interlacedNoEnd = SingleImageGif(interlaced);
	// The last three bytes are dropped, and the declared total shrinks with them, so the decoder
	// must read past the total.
	Bytes truncated(good.begin(), good.end() - 3);
	SGifImage wide = MakeImage(1, 1);
	Bytes hugeImage = SingleImageGif(wide);
	// Sets the image descriptor's width and height to 0xFFFF each, past the decoded-image size
	// cap.
	hugeImage[13 + 12 + 5] = 0xFF, hugeImage[13 + 12 + 6] = 0xFF;
	hugeImage[13 + 12 + 7] = 0xFF, hugeImage[13 + 12 + 8] = 0xFF;
	Bytes hugeScreen = good;
	// Offsets 6 to 9 are the screen width and height.
	hugeScreen[6] = hugeScreen[7] = hugeScreen[8] = hugeScreen[9] = 0xFF;
	struct SCase {
		const char *name;
		Bytes file;
		u32 total;
		const char *message;
	};
	const SCase cases[] = {
		{"not GIF", notGif, 0, "Not a GIF file"},
		{"code size 1", symbol1, 0, "Bad symbol size"},
		{"code size 9", symbol9, 0, "Bad symbol size"},
		{"a code beyond the next free entry", beyond, 0, "Invalid file structure"},
		{"a repeated string right after a clear", repeatedAfterClear, 0, "Invalid file structure"},
		{"a terminator before the last row", earlyTerminator, 0, "Invalid file structure"},
		{"an interlaced image needs its end code", interlacedNoEnd, 0, "Invalid file structure"},
		{"a read past the total size", truncated, 0, "Unexpected end"},
		{"more bytes given than the total size", good, (u32)good.size() - 4, "Unexpected end"},
		{"an image past the size cap", hugeImage, 0, "Unsupported format"},
		{"a screen past the size cap", hugeScreen, 0, "Unsupported format"},
	};
	for (const SCase &c : cases)
		for (EFeed feed : kAllFeeds) {
			SCOPED_TRACE(std::string(c.name) + " feed " + FeedName(feed));
			EXPECT_EQ(FeedError(c.file, feed, c.total), c.message);
		}
}

// Holds the last message passed to the display proc (a length byte, then the text) and the number
// of calls.
const u8 *gShown;
u32 gShownCount;
void RecordShown(const u8 *inMessage)
{
	gShown = inMessage;
	gShownCount++;
}

TEST(DecompressGif, ErrorsAreShownUnlessSilentAndEmptyImagesRaise)
{
	// Puts the recorder in as the display proc for this test and restores the old one at the end.
	CErrorMessage::TDisplayProc old = CErrorMessage::SetDisplayProc(RecordShown);
	Bytes notGif = {'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
	for (bool silent : {false, true}) {
		gShownCount = 0;
		GifProbe decoder((u32)notGif.size(), silent);
		EXPECT_THROW(decoder.Decompress(notGif.data(), (u32)notGif.size()), CErrorMessage);
		EXPECT_EQ(gShownCount, silent ? 0u : 1u);
		if (!silent) {
			EXPECT_EQ(std::string((const char *)gShown + 1, gShown[0]), "Not a GIF file");
		}
	}
	SGifImage image = MakeImage(4, 1);
	Bytes empty = SingleImageGif(image);
	// This byte is the low byte of the image height, so the image becomes 4 x 0.
	empty[13 + 12 + 7] = 0;
	gShownCount = 0;
	GifProbe decoder((u32)empty.size(), false);
	// An empty image throws, but nothing is shown even though the decoder is not silent.
	ExpectError(1, 2, [&] { decoder.Decompress(empty.data(), (u32)empty.size()); });
	EXPECT_EQ(gShownCount, 0u);
	CErrorMessage::SetDisplayProc(old);
}

TEST(DecompressGif, NoBytesBeyondThoseGivenAreRead)
{
	SGifImage image = MakeImage(12, 9);
	Bytes file = SingleImageGif(image);
	GifProbe decoder((u32)file.size(), true);
	for (u32 end = 0; end < file.size(); end++) {
		Bytes given(file.begin(), file.begin() + end);
		// Everything past the given end is filled with 0xA5, so any read past it would corrupt the
		// pixels checked below.
		given.resize(file.size(), 0xA5);
		decoder.Decompress(given.data(), end);
		if (decoder.mIsCompleteImage) break;
	}
	ASSERT_TRUE(decoder.mIsCompleteImage);
	EXPECT_TRUE(Bytes((const u8 *)decoder.Pixmap().data, (const u8 *)decoder.Pixmap().data + 12 * 9) == image.pixels);
}

TEST(DecompressFixtures, GifMatchesReferenceDecoders)
{
	// The fixtures and their reference frames come from an outside folder. Without that folder the
	// test is skipped.
	if (FixtureFolder().empty()) GTEST_SKIP() << "run by tests/graphics_images.sh";
	InitGraphics();
	std::vector<std::string> cases = FixtureCases("gif");
	EXPECT_GE(cases.size(), 8u);
	for (const std::string &name : cases) {
		Bytes file;
		ASSERT_TRUE(ReadFile(FixtureFolder() + "\\" + name, file)) << name;
		std::vector<SReference> expected = ReadFrames(FixtureFolder() + "\\" + name + ".ppm");
		ASSERT_FALSE(expected.empty()) << name;
		for (EFeed feed : kAllFeeds) {
			std::string what = name + " " + FeedName(feed);
			GifProbe decoder((u32)file.size(), true);
			u32 index = 0;
			FeedFrames(decoder, file, feed, [&](GifProbe &ioDecoder) {
				// Images past the reference count are counted, not compared, so the count check
				// below catches them.
				if (index < expected.size()) {
					TImage image = ioDecoder.DetachImagePtr();
					ExpectPixels(image, expected[index], what + " image " + std::to_string(index));
					if (image) UGraphics::DisposeImage(image);
				}
				index++;
			});
			EXPECT_EQ(index, expected.size()) << what;
			EXPECT_TRUE(decoder.IsComplete()) << what;
		}
	}
}

}
