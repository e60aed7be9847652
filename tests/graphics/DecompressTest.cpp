#include "DecompressTest.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

const char *FeedName(EFeed inFeed)
{
	switch (inFeed) {
		case feed_Whole: return "whole";
		case feed_Bytewise: return "bytewise";
		default: return "pieces";
	}
}

u32 Feed(CDecompressImage &ioDecoder, const Bytes &inFile, EFeed inFeed)
{
	static const u32 kPieces[] = {1, 7, 3, 13, 2, 31, 5, 64};
	u32 size = (u32)inFile.size(), trueCalls = 0;
	if (inFeed == feed_Whole) return ioDecoder.Decompress(inFile.data(), size) ? 1 : 0;
	u32 have = 0;
	for (u32 i = 0; have < size; i++) {
		u32 step = inFeed == feed_Bytewise ? 1 : kPieces[i % (sizeof(kPieces) / sizeof(kPieces[0]))];
		have = std::min(size, have + step);
		if (ioDecoder.Decompress(inFile.data(), have)) trueCalls++;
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
	while (at + 2 < file.size() && file[at] == 'P' && file[at + 1] == '6') {
		u32 numbers[3] = {}, count = 0;
		at += 2;
		while (count < 3 && at < file.size()) {
			while (at < file.size() && std::isspace(file[at])) at++;
			while (at < file.size() && std::isdigit(file[at])) numbers[count] = numbers[count] * 10 + (file[at++] - '0');
			count++;
		}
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
			if (got != want && !wrong++)
				ADD_FAILURE() << inWhat << ": pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected "
							  << want;
		}
	EXPECT_EQ(wrong, 0u) << inWhat << ": pixels that differ";
}

std::string FixtureFolder()
{
	const char *folder = std::getenv("CORVANE_IMAGE_FIXTURES");
	return folder ? folder : "";
}

std::vector<std::string> FixtureCases(const std::string &inKind)
{
	std::vector<std::string> cases;
	std::ifstream in(FixtureFolder() + "\\cases.txt");
	std::string kind, name;
	while (in >> kind >> name)
		if (kind == inKind) cases.push_back(name);
	return cases;
}

namespace {

void Record(const u8 *inMessage)
{
	StErrorRecorder::Shown().push_back(std::string((const char *)inMessage + 1, inMessage[0]));
}

}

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
