#pragma once
// Shared helpers of the image decoder tests: feeding a decoder, reference pixels, fixture folders, and the error
// display seam recorded.
#include "CDecompressImage.h"
#include "GraphicsTest.h"
#include <string>
#include <vector>

typedef std::vector<u8> Bytes;

// How the bytes reach the decoder: all at once, one more byte a call, in pieces of odd sizes (fetching the
// image after each call, so that rows reach it in many batches), or in a network's 1,460-byte segments.
enum EFeed { feed_Whole, feed_Bytewise, feed_Pieces, feed_Segments };
const EFeed kAllFeeds[] = {feed_Whole, feed_Bytewise, feed_Pieces};
const char *FeedName(EFeed inFeed);

// Feeds the growing prefix of the file; returns how many calls answered true.
u32 Feed(CDecompressImage &ioDecoder, const Bytes &inFile, EFeed inFeed);

// A PPM (P6, maxval 255) as 0xBBGGRR pixels.
struct SReference {
	u32 width = 0, height = 0;
	std::vector<u32> pixels;
};
bool ReadPpm(const std::string &inPath, SReference &outImage);
// Several P6 images one after the other, as giftopnm --image=all and convert write them.
std::vector<SReference> ReadFrames(const std::string &inPath);
bool ReadFile(const std::string &inPath, Bytes &outBytes);

// Expects the image to hold exactly the reference pixels; reports the first difference.
void ExpectPixels(TImage inImage, const SReference &inExpected, const std::string &inWhat);

// JPEG files made with libjpeg, and the same library's decode of a file in one call: the reference for exact
// pixels.
struct SPicture {	// rows of components bytes a pixel, unpadded
	u32 width = 0, height = 0, components = 0;
	Bytes pixels;
};

struct SEncoding {
	u32 width, height, components;	// 1 grey, 3 RGB, 4 CMYK
	bool progressive;
	u32 restartInterval;
	u32 commentSize;	// a comment marker that libjpeg skips
	u32 tablesMarkerSize;	// a quantisation marker that libjpeg reads whole, in front of the file's own
	bool arithmetic = false;	// arithmetic coding, whose scans libjpeg cannot read in pieces
};

Bytes EncodeJpeg(const SEncoding &inEncoding);
SPicture ReferenceJpeg(const Bytes &inFile);
// The picture as an image shows it.
SReference ScreenPixels(const SPicture &inPicture);

// The folder the fixture script made ("" when the tests run without it), and its cases of one kind.
std::string FixtureFolder();
std::vector<std::string> FixtureCases(const std::string &inKind);

// Records what the decoders would show, for its scope.
class StErrorRecorder {
public:
	StErrorRecorder();
	~StErrorRecorder();
	static std::vector<std::string> &Shown();
private:
	CErrorMessage::TDisplayProc mOld;
};

std::string MessageText(const CErrorMessage &inError);
// Runs the call and returns the text of the CErrorMessage it throws ("" when it throws none).
std::string ThrownText(const std::function<void()> &inCall);
