/*
 * Supplies the decoder tests with inputs and expectations. Feed drives a CDecompressImage with
 * ever longer prefixes of one file. ReadPpm and ReadFrames turn P6 files into 0xBBGGRR reference
 * pixels, which ExpectPixels compares against a decoded image. EncodeJpeg builds JPEG files
 * through libjpeg, optionally padded with comment or table markers, and ReferenceJpeg with
 * ScreenPixels gives the exact pixels the same library decodes. StErrorRecorder swaps in a display
 * procedure that appends each shown message to one static list until the recorder is destroyed.
 */
#include "DecompressTest.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <jpeglib.h>

const char *FeedName(EFeed inFeed)
{
	switch (inFeed) {
		case feed_Whole: return "whole";
		case feed_Bytewise: return "bytewise";
		case feed_Segments: return "in 1,460-byte pieces";
		default: return "pieces";
	}
}

u32 Feed(CDecompressImage &ioDecoder, const Bytes &inFile, EFeed inFeed)
{
	// Step sizes for feed_Pieces, cycled by the call index so the prefix grows unevenly.
	static const u32 kPieces[] = {1, 7, 3, 13, 2, 31, 5, 64};
	u32 size = (u32)inFile.size(), trueCalls = 0;
	// feed_Whole makes exactly one call, so it returns 1 or 0.
	if (inFeed == feed_Whole) return ioDecoder.Decompress(inFile.data(), size) ? 1 : 0;
	u32 have = 0;
	for (u32 i = 0; have < size; i++) {
		u32 step = inFeed == feed_Bytewise ? 1 : inFeed == feed_Segments ? 1460 :
			kPieces[i % (sizeof(kPieces) / sizeof(kPieces[0]))];
		// Clamped so the last call passes the whole file; e.g. a 3,000-byte file in segments is
		// passed as 1,460, then 2,920, then 3,000 bytes. Each call hands the decoder the same
		// buffer from its start, not just the new bytes.
		have = std::min(size, have + step);
		if (ioDecoder.Decompress(inFile.data(), have)) trueCalls++;
		// Fetching the image between calls makes the decoder hand over the rows decoded so far in
		// many batches.
		if (inFeed == feed_Pieces) ioDecoder.GetImagePtr();
	}
	return trueCalls;
}

bool ReadFile(const std::string &inPath, Bytes &outBytes)
{
	std::ifstream in(inPath, std::ios::binary);
	if (!in) return false;
	outBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	return true;
}

bool ReadPpm(const std::string &inPath, SReference &outImage)
{
	Bytes file;
	if (!ReadFile(inPath, file)) return false;
	// The header is parsed from at most the first 64 bytes. tellg then gives the offset just after
	// maxval, and the one whitespace byte after it is skipped.
	std::string head(file.begin(), file.begin() + std::min<size_t>(file.size(), 64));
	std::istringstream in(head);
	std::string magic;
	u32 maxval = 0;
	in >> magic >> outImage.width >> outImage.height >> maxval;
	if (magic != "P6" || maxval != 255 || !in) return false;
	size_t start = (size_t)in.tellg() + 1;
	size_t count = (size_t)outImage.width * outImage.height;
	if (file.size() < start + count * 3) return false;
	outImage.pixels.resize(count);
	for (size_t i = 0; i < count; i++) {
		const u8 *p = &file[start + i * 3];
		// File bytes are red, green, blue; red goes to the low byte.
		outImage.pixels[i] = (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16;
	}
	return true;
}

std::vector<SReference> ReadFrames(const std::string &inPath)
{
	std::vector<SReference> frames;
	Bytes file;
	if (!ReadFile(inPath, file)) return frames;
	size_t at = 0;
	// Each pass reads one P6 image. The loop stops at the first byte pair that is not P6, at a
	// maxval other than 255, or at a truncated frame, and keeps the frames read so far.
	while (at + 2 < file.size() && file[at] == 'P' && file[at + 1] == '6') {
		u32 numbers[3] = {}, count = 0;
		at += 2;
		while (count < 3 && at < file.size()) {
			while (at < file.size() && std::isspace(file[at])) at++;
			while (at < file.size() && std::isdigit(file[at])) numbers[count] = numbers[count] * 10 + (file[at++] - '0');
			count++;
		}
		// Skips the single whitespace byte that ends the header.
		at++;
		SReference frame;
		frame.width = numbers[0];
		frame.height = numbers[1];
		size_t pixels = (size_t)frame.width * frame.height;
		if (numbers[2] != 255 || at + pixels * 3 > file.size()) break;
		for (size_t i = 0; i < pixels; i++, at += 3)
			frame.pixels.push_back((u32)file[at] | (u32)file[at + 1] << 8 | (u32)file[at + 2] << 16);
		frames.push_back(frame);
	}
	return frames;
}

void ExpectPixels(TImage inImage, const SReference &inExpected, const std::string &inWhat)
{
	ASSERT_TRUE(inImage) << inWhat;
	u32 wrong = 0;
	for (u32 y = 0; y < inExpected.height; y++)
		for (u32 x = 0; x < inExpected.width; x++) {
			u32 want = inExpected.pixels[(size_t)y * inExpected.width + x], got = PixelAt(inImage, (s32)x, (s32)y);
			// Only the first mismatch is reported in detail; wrong still counts every mismatch for
			// the final check.
			if (got != want && !wrong++)
				ADD_FAILURE() << inWhat << ": pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected "
							  << want;
		}
	EXPECT_EQ(wrong, 0u) << inWhat << ": pixels that differ";
}

namespace {

// libjpeg's error_exit must not return; throwing carries the formatted message out of the library
// call instead.
void ThrowOnError(j_common_ptr inInfo)
{
	char text[JMSG_LENGTH_MAX];
	(*inInfo->err->format_message)(inInfo, text);
	throw std::runtime_error(text);
}

u8 Sample(u32 inX, u32 inY, u32 inC)
{
	// A deterministic pattern that varies with column, row and component, so each channel holds
	// different values.
	return (u8)((inX * 37 + inY * 11 + inC * 80 + ((inX * inY) % 7) * 19) & 0xFF);
}

}

Bytes EncodeJpeg(const SEncoding &inE)
{
	jpeg_compress_struct c;
	jpeg_error_mgr error;
	c.err = jpeg_std_error(&error);
	error.error_exit = ThrowOnError;
	jpeg_create_compress(&c);
	unsigned char *out = nullptr;
	unsigned long outSize = 0;
	jpeg_mem_dest(&c, &out, &outSize);
	c.image_width = inE.width;
	c.image_height = inE.height;
	c.input_components = (int)inE.components;
	// Any component count other than 1 or 3 is encoded as CMYK.
	c.in_color_space = inE.components == 1 ? JCS_GRAYSCALE : inE.components == 3 ? JCS_RGB : JCS_CMYK;
	jpeg_set_defaults(&c);
	jpeg_set_quality(&c, 75, TRUE);
	if (inE.progressive) jpeg_simple_progression(&c);
	c.arith_code = inE.arithmetic;
	c.restart_interval = inE.restartInterval;
	jpeg_start_compress(&c, TRUE);
	if (inE.commentSize) {
		Bytes comment(inE.commentSize);
		// The comment payload cycles through 'a' to 'z'.
		for (u32 i = 0; i < inE.commentSize; i++) comment[i] = (u8)('a' + i % 26);
		// End markers inside: a decoder that resumes in the middle of the skip stops early.
		for (u32 i = 500; i + 1 < inE.commentSize; i += 1000) comment[i] = 0xFF, comment[i + 1] = JPEG_EOI;
		jpeg_write_marker(&c, JPEG_COM, comment.data(), inE.commentSize);
	}
	Bytes row(inE.width * inE.components);
	while (c.next_scanline < c.image_height) {
		for (u32 x = 0; x < inE.width; x++)
			for (u32 k = 0; k < inE.components; k++) row[x * inE.components + k] = Sample(x, c.next_scanline, k);
		JSAMPROW rows[1] = {row.data()};
		jpeg_write_scanlines(&c, rows, 1);
	}
	jpeg_finish_compress(&c);
	Bytes file(out, out + outSize);
	jpeg_destroy_compress(&c);
	// jpeg_mem_dest allocated this buffer, so the bytes are copied out before it is freed.
	free(out);
	if (inE.tablesMarkerSize) {
		// Table 0 defined again and again; the file's own definition follows and wins.
		u32 tables = (inE.tablesMarkerSize - 2) / 65;
		// The marker length counts itself: 2 plus 65 bytes per table, which is one zero byte for
		// precision and id followed by 64 entries of 1. For example, tablesMarkerSize 197 gives 3
		// tables and a length field of 197.
		Bytes marker = {0xFF, 0xDB, (u8)((2 + tables * 65) >> 8), (u8)(2 + tables * 65)};
		for (u32 t = 0; t < tables; t++) {
			marker.push_back(0);
			marker.insert(marker.end(), 64, 1);
		}
		// Inserted right after the two-byte start-of-image marker, so it precedes every table
		// libjpeg wrote.
		file.insert(file.begin() + 2, marker.begin(), marker.end());
	}
	return file;
}

// The same library decoding the bytes in one call: the reference for exact pixels.
SPicture ReferenceJpeg(const Bytes &inFile)
{
	jpeg_decompress_struct d;
	jpeg_error_mgr error;
	d.err = jpeg_std_error(&error);
	error.error_exit = ThrowOnError;
	// Warnings are dropped rather than printed.
	error.output_message = [](j_common_ptr) {};
	jpeg_create_decompress(&d);
	jpeg_mem_src(&d, inFile.data(), (unsigned long)inFile.size());
	jpeg_read_header(&d, TRUE);
	jpeg_start_decompress(&d);
	SPicture picture;
	picture.width = d.output_width;
	picture.height = d.output_height;
	picture.components = (u32)d.output_components;
	picture.pixels.resize((size_t)picture.width * picture.height * picture.components);
	while (d.output_scanline < d.output_height) {
		JSAMPROW row = picture.pixels.data() + (size_t)d.output_scanline * picture.width * picture.components;
		jpeg_read_scanlines(&d, &row, 1);
	}
	jpeg_finish_decompress(&d);
	jpeg_destroy_decompress(&d);
	return picture;
}

SReference ScreenPixels(const SPicture &inPicture)
{
	SReference screen;
	screen.width = inPicture.width;
	screen.height = inPicture.height;
	for (size_t i = 0; i < (size_t)inPicture.width * inPicture.height; i++) {
		const u8 *at = &inPicture.pixels[i * inPicture.components];
		// Grey repeats the byte into all three channels, so 0x40 becomes 0x404040. Otherwise the
		// first three components are packed with red in the low byte.
		screen.pixels.push_back(inPicture.components == 1 ? at[0] * 0x010101u : at[0] | at[1] << 8 | at[2] << 16);
	}
	return screen;
}

std::string FixtureFolder()
{
	const char *folder = std::getenv("CORVANE_IMAGE_FIXTURES");
	return folder ? folder : "";
}

std::vector<std::string> FixtureCases(const std::string &inKind)
{
	std::vector<std::string> cases;
	// Each entry is a kind followed by a name. Reading stops at the first pair that fails to
	// parse, and a missing file gives no cases.
	std::ifstream in(FixtureFolder() + "\\cases.txt");
	std::string kind, name;
	while (in >> kind >> name)
		if (kind == inKind) cases.push_back(name);
	return cases;
}

namespace {

void Record(const u8 *inMessage)
{
	// Messages arrive length-prefixed: the first byte is the count of text bytes after it.
	StErrorRecorder::Shown().push_back(std::string((const char *)inMessage + 1, inMessage[0]));
}

}

// Installs Record and keeps the previous display procedure for the destructor. It also clears the
// list left by any earlier recorder.
StErrorRecorder::StErrorRecorder() : mOld(CErrorMessage::SetDisplayProc(Record))
{
	Shown().clear();
}

StErrorRecorder::~StErrorRecorder()
{
	CErrorMessage::SetDisplayProc(mOld);
}

std::vector<std::string> &StErrorRecorder::Shown()
{
	// One list shared by every recorder, outliving each of them.
	static std::vector<std::string> shown;
	return shown;
}

std::string MessageText(const CErrorMessage &inError)
{
	return std::string((const char *)inError.mErrorMessage + 1, inError.mErrorMessage[0]);
}

std::string ThrownText(const std::function<void()> &inCall)
{
	try {
		inCall();
	} catch (const CErrorMessage &error) {
		return MessageText(error);
	}
	return "";
}
