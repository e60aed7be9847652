// Times the incremental JPEG and GIF decoders, fed as a download delivers the file, against one-call decoding of
// the same file: libjpeg (the library the product links) and giflib. Both sides decode pictures made here, in the
// same run, and must give the same pixels.
// The JPEG files have a second reference, native: bench/run.sh has them written (--jpeg-files FOLDER), decodes them
// with Debian's libjpeg-turbo on Linux (bench/native/jpeg_native.cpp), and hands its figures over (--native FOLDER).
#include "CDecompressGif.h"
#include "CDecompressJpeg.h"
#include "MemPool.h"
#include "native/JpegOneCall.h"
#include "UError.h"
#include "UMemory.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <jpeglib.h>
#include <gif_lib.h>

namespace {

typedef std::vector<u8> Bytes;

const u32 kWidth = 1024;
const u32 kHeight = 768;
const u32 kPiece = 1460;	// one TCP segment's payload
const int kRounds = 15;
const int kJpegQuality = 85;

double Seconds(const std::function<void()> &inRun)
{
	auto start = std::chrono::steady_clock::now();
	inRun();
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The native reference's figures of one file and mode, from its "FILE MODE MILLISECONDS CHECKSUM" lines.
struct SNative {
	double ms;
	u64 checksum;
};
typedef std::map<std::string, SNative> TNativeFigures;	// by "FILE MODE"

TNativeFigures ReadNativeFigures(const std::string &inPath)
{
	TNativeFigures figures;
	std::ifstream in(inPath);
	std::string line;
	while (std::getline(in, line)) {
		std::istringstream fields(line);
		std::string file, mode, checksum;
		SNative native;
		if (fields >> file >> mode >> native.ms >> checksum) {
			native.checksum = std::stoull(checksum, nullptr, 16);
			figures[file + " " + mode] = native;
		}
	}
	return figures;
}

bool ReadFile(const std::string &inPath, std::vector<u8> &outBytes)
{
	std::ifstream in(inPath, std::ios::binary);
	outBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	return !outBytes.empty();
}

bool WriteFile(const std::string &inPath, const std::vector<u8> &inBytes)
{
	std::ofstream out(inPath, std::ios::binary);
	out.write((const char *)inBytes.data(), (std::streamsize)inBytes.size());
	return (bool)out;
}

// Smooth shapes with fine grain on top, so that both codecs see photo-like detail. Red, green, blue per pixel.
Bytes MakePicture()
{
	Bytes rgb((size_t)kWidth * kHeight * 3);
	u32 seed = 12345;
	for (u32 y = 0; y < kHeight; y++)
		for (u32 x = 0; x < kWidth; x++) {
			seed = seed * 1103515245u + 12345u;
			double grain = (double)((seed >> 16) % 25) - 12.0;
			double ring = std::sin(std::hypot((double)x - 300.0, (double)y - 250.0) * 0.035);
			double wave = std::sin(x * 0.011 + y * 0.006);
			double v[3] = {120 + 70 * wave + 40 * ring, 110 + 60 * ring - 30 * wave + 0.05 * y,
				90 + 50 * std::sin(x * 0.004 - y * 0.013) + 0.08 * x};
			u8 *p = &rgb[((size_t)y * kWidth + x) * 3];
			for (int c = 0; c < 3; c++) p[c] = (u8)std::clamp(v[c] + grain, 0.0, 255.0);
		}
	return rgb;
}

Bytes EncodeJpeg(const Bytes &inRgb, bool inProgressive)
{
	jpeg_compress_struct info;
	jpeg_error_mgr error;
	info.err = jpeg_std_error(&error);
	jpeg_create_compress(&info);
	unsigned char *out = nullptr;
	unsigned long size = 0;
	jpeg_mem_dest(&info, &out, &size);
	info.image_width = kWidth;
	info.image_height = kHeight;
	info.input_components = 3;
	info.in_color_space = JCS_RGB;
	jpeg_set_defaults(&info);
	jpeg_set_quality(&info, kJpegQuality, TRUE);
	if (inProgressive) jpeg_simple_progression(&info);
	jpeg_start_compress(&info, TRUE);
	while (info.next_scanline < kHeight) {
		JSAMPROW row = (JSAMPROW)&inRgb[(size_t)info.next_scanline * kWidth * 3];
		jpeg_write_scanlines(&info, &row, 1);
	}
	jpeg_finish_compress(&info);
	Bytes file(out, out + size);
	jpeg_destroy_compress(&info);
	std::free(out);
	return file;
}

// Its rows go to a block from the framework's pool, as the decoder's pixmap does: under Wine, fresh pages of a
// block this large cost as much as decoding a baseline file, and the two allocators would differ there.
Bytes LibjpegDecode(const Bytes &inFile, bool inEveryScan, bool inCopy)
{
	size_t size = 0;
	u8 *pixels = DecodeInOneCall(inFile.data(), inFile.size(), inEveryScan,
		[](size_t inSize) { return (u8 *)UMemory::NewClear(inSize); }, size);
	Bytes copy = inCopy ? Bytes(pixels, pixels + size) : Bytes();
	UMemory::Dispose((TPtr)pixels);
	return copy;
}

// While it lives the framework's pool keeps the memory of freed blocks, large ones too, and gives it out again,
// as the native side's C library does with its own: the decode without the first touch of new pages.
class StPoolKeepsMemory {
public:
	StPoolKeepsMemory()
	{
		_MEEnterPoolAccess();
		mem_pool_obj *pool = _MEGlobalPool();
		mFree = pool->sysFree;
		mLarge = pool->poolLargeRequests;
		pool->sysFree = nullptr;
		pool->poolLargeRequests = 1;
		_MELeavePoolAccess();
	}
	~StPoolKeepsMemory()
	{
		_MEEnterPoolAccess();
		_MEGlobalPool()->sysFree = mFree;
		_MEGlobalPool()->poolLargeRequests = mLarge;
		_MELeavePoolAccess();
	}
	StPoolKeepsMemory(const StPoolKeepsMemory &) = delete;
	StPoolKeepsMemory &operator=(const StPoolKeepsMemory &) = delete;

private:
	TMESysFreeProc mFree;
	u32 mLarge;
};

template <class TDecoder>
class Probe : public TDecoder {
public:
	using TDecoder::TDecoder;
	Bytes Pixels() const
	{
		const u8 *data = (const u8 *)this->mPixmap.data;
		return data ? Bytes(data, data + (size_t)this->mPixmap.rowBytes * this->mPixmap.height) : Bytes();
	}
};

// The growing prefix of the file, a piece more each call (inPiece 0: the whole file at once), until done says so.
template <class TDecoder>
void Feed(TDecoder &ioDecoder, const Bytes &inFile, u32 inPiece, const std::function<bool()> &inDone)
{
	u32 size = (u32)inFile.size();
	u32 have = inPiece ? std::min(inPiece, size) : size;
	for (;;) {
		ioDecoder.Decompress(inFile.data(), have);
		if (have == size) break;
		have = std::min(have + inPiece, size);
	}
	// A call that found the whole file asks for another at once while it has news.
	for (int calls = 0; !inDone() && calls < 16; calls++) ioDecoder.Decompress(inFile.data(), size);
}

// The pixels are copied out only for the comparison, outside the timed runs.
Bytes OurJpegDecode(const Bytes &inFile, u32 inPiece, bool inCopy = false)
{
	Probe<CDecompressJpeg> decoder((u32)inFile.size(), true);
	Feed(decoder, inFile, inPiece, [&] { return decoder.IsComplete(); });
	return inCopy && decoder.IsComplete() ? decoder.Pixels() : Bytes();
}

// 8 x 8 x 4 levels of red, green and blue, with ordered dither.
const u8 kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

u8 Level(u8 inValue, u32 inLevels, u32 inX, u32 inY)
{
	double step = 255.0 / (inLevels - 1);
	double v = inValue / step + (kBayer[inY % 4][inX % 4] + 0.5) / 16.0 - 0.5;
	return (u8)std::clamp((int)std::lround(v), 0, (int)inLevels - 1);
}

Bytes Quantize(const Bytes &inRgb)
{
	Bytes indices((size_t)kWidth * kHeight);
	for (u32 y = 0; y < kHeight; y++)
		for (u32 x = 0; x < kWidth; x++) {
			const u8 *p = &inRgb[((size_t)y * kWidth + x) * 3];
			indices[(size_t)y * kWidth + x] = (u8)(Level(p[0], 8, x, y) << 5 | Level(p[1], 8, x, y) << 2 |
				Level(p[2], 4, x, y));
		}
	return indices;
}

int WriteToBytes(GifFileType *inGif, const GifByteType *inData, int inCount)
{
	Bytes *out = (Bytes *)inGif->UserData;
	out->insert(out->end(), inData, inData + inCount);
	return inCount;
}

const int kPassStart[] = {0, 4, 2, 1};
const int kPassStep[] = {8, 8, 4, 2};

Bytes EncodeGif(const Bytes &inIndices, bool inInterlaced)
{
	Bytes file;
	int error = 0;
	GifFileType *gif = EGifOpen(&file, WriteToBytes, &error);
	GifColorType colours[256];
	for (int i = 0; i < 256; i++)
		colours[i] = {(GifByteType)((i >> 5) * 255 / 7), (GifByteType)((i >> 2 & 7) * 255 / 7),
			(GifByteType)((i & 3) * 255 / 3)};
	ColorMapObject *map = GifMakeMapObject(256, colours);
	EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
	EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, inInterlaced, nullptr);
	auto row = [&](u32 inY) { return (GifPixelType *)&inIndices[(size_t)inY * kWidth]; };
	if (!inInterlaced)
		for (u32 y = 0; y < kHeight; y++) EGifPutLine(gif, row(y), kWidth);
	else
		for (int pass = 0; pass < 4; pass++)
			for (u32 y = kPassStart[pass]; y < kHeight; y += kPassStep[pass]) EGifPutLine(gif, row(y), kWidth);
	EGifCloseFile(gif, &error);
	GifFreeMapObject(map);
	return file;
}

struct SMemoryReader {
	const Bytes *file;
	size_t at;
};

int ReadFromBytes(GifFileType *inGif, GifByteType *outData, int inCount)
{
	SMemoryReader *r = (SMemoryReader *)inGif->UserData;
	size_t count = std::min((size_t)inCount, r->file->size() - r->at);
	std::memcpy(outData, r->file->data() + r->at, count);
	r->at += count;
	return (int)count;
}

Bytes GiflibDecode(const Bytes &inFile, bool inCopy = false)
{
	SMemoryReader reader = {&inFile, 0};
	int error = 0;
	GifFileType *gif = DGifOpen(&reader, ReadFromBytes, &error);
	Bytes pixels;
	if (gif && DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && inCopy) {
		const SavedImage &image = gif->SavedImages[0];
		pixels.assign(image.RasterBits, image.RasterBits + (size_t)image.ImageDesc.Width * image.ImageDesc.Height);
	}
	if (gif) DGifCloseFile(gif, &error);
	return pixels;
}

// Stops at the completed image: the next call would clear it for the stream's next image.
Bytes OurGifDecode(const Bytes &inFile, u32 inPiece, bool inCopy = false)
{
	Probe<CDecompressGif> decoder((u32)inFile.size(), true);
	Feed(decoder, inFile, inPiece, [&] { return decoder.mIsCompleteImage; });
	return inCopy && decoder.mIsCompleteImage ? decoder.Pixels() : Bytes();
}

struct SSide {
	const char *name;
	std::function<Bytes(bool inCopy)> decode;	// the pixels when asked to copy them
	double best;
};

// The sides take turns each round, so that a burst of other load does not decide a ratio. False when a side's
// pixels differ from the first side's.
bool TimeSides(std::vector<SSide> &ioSides)
{
	Bytes reference = ioSides[0].decode(true);
	bool same = !reference.empty();
	for (SSide &side : ioSides) {
		if (side.decode(true) != reference) {
			std::printf("  %s: pixels differ from %s\n", side.name, ioSides[0].name);
			same = false;
		}
		side.best = 1e30;
	}
	for (int round = 0; round < kRounds; round++)
		for (SSide &side : ioSides) side.best = std::min(side.best, Seconds([&] { side.decode(false); }));
	return same;
}

void PrintSides(const char *inTitle, size_t inBytes, const std::vector<SSide> &inSides)
{
	std::printf("%s, %u x %u, %zu bytes\n", inTitle, kWidth, kHeight, inBytes);
	for (const SSide &side : inSides)
		std::printf("  %-40s %8.2f ms  ratio %.2f\n", side.name, side.best * 1e3, side.best / inSides[0].best);
}

const char *JpegFileName(bool inProgressive)
{
	return inProgressive ? "progressive.jpg" : "baseline.jpg";
}

const double kNativeGoal = 1.2;	// the whole baseline file under Wine against the native decode

enum { side_Libjpeg, side_Pieces, side_Whole, side_EveryScan };

// One native figure beside ours; false when it is missing or its pixels differ from ours. outRatio: our whole
// file against it.
bool PrintNativeLine(const TNativeFigures &inNative, const std::string &inKey, const char *inTitle,
	const std::vector<SSide> &inSides, u64 inChecksum, double *outRatio = nullptr)
{
	auto found = inNative.find(inKey);
	if (found == inNative.end()) {
		std::printf("  native figures missing for %s\n", inKey.c_str());
		return false;
	}
	const SNative &native = found->second;
	double whole = inSides[side_Whole].best * 1e3 / native.ms;
	std::printf("  %-40s %8.2f ms  ours: whole file %.2f, pieces %.2f%s\n", inTitle, native.ms, whole,
		inSides[side_Pieces].best * 1e3 / native.ms, native.checksum == inChecksum ? "" : "  PIXELS DIFFER");
	if (outRatio) *outRatio = whole;
	return native.checksum == inChecksum;
}

// The native lines of one table: "" for new memory each time, "-warm" for memory kept.
bool PrintNative(const TNativeFigures &inNative, bool inProgressive, const char *inMemory,
	const std::vector<SSide> &inSides, u64 inChecksum, double *outRatio)
{
	std::string file = JpegFileName(inProgressive);
	bool same = PrintNativeLine(inNative, file + " once" + inMemory, "native libjpeg-turbo, SIMD, one call", inSides,
		inChecksum, outRatio);
	if (inProgressive)
		same &= PrintNativeLine(inNative, file + " every-scan" + inMemory, "native, every scan shown", inSides,
			inChecksum);
	return same;
}

std::vector<SSide> JpegSides(const Bytes &inFile, bool inProgressive)
{
	std::vector<SSide> sides = {
		{"libjpeg, whole file in one call", [&](bool inCopy) { return LibjpegDecode(inFile, false, inCopy); }, 0},
		{"CDecompressJpeg, 1,460-byte pieces", [&](bool inCopy) { return OurJpegDecode(inFile, kPiece, inCopy); }, 0},
		{"CDecompressJpeg, whole file", [&](bool inCopy) { return OurJpegDecode(inFile, 0, inCopy); }, 0}};
	if (inProgressive)
		sides.push_back({"libjpeg, whole file, every scan shown",
			[&](bool inCopy) { return LibjpegDecode(inFile, true, inCopy); }, 0});
	return sides;
}

// Two tables: each picture's pixels in new memory, as a new picture has them, and in memory kept from round to
// round (the decode's own work). With the native figures, each table gets its native lines.
bool BenchJpeg(const Bytes &inFile, bool inProgressive, const TNativeFigures *inNative)
{
	const char *title = inProgressive ? "JPEG progressive" : "JPEG baseline";
	u64 checksum = PixelChecksum(OurJpegDecode(inFile, 0, true));
	double ratios[2] = {0, 0};
	bool same = true;
	for (bool kept : {false, true}) {
		std::vector<SSide> sides = JpegSides(inFile, inProgressive);
		if (kept) {
			StPoolKeepsMemory keep;
			same &= TimeSides(sides);
		} else {
			same &= TimeSides(sides);
		}
		PrintSides((std::string(title) + (kept ? ", memory kept" : ", new memory for each picture")).c_str(),
			inFile.size(), sides);
		if (inProgressive)
			std::printf("  pieces against libjpeg showing every scan too: ratio %.2f\n",
				sides[side_Pieces].best / sides[side_EveryScan].best);
		if (inNative) same &= PrintNative(*inNative, inProgressive, kept ? "-warm" : "", sides, checksum, &ratios[kept]);
	}
	if (inNative && !inProgressive)
		std::printf("  goal, whole file at most %.1fx the native decode: memory kept %.2f, %s; new memory %.2f, %s\n",
			kNativeGoal, ratios[1], ratios[1] <= kNativeGoal ? "met" : "missed", ratios[0],
			ratios[0] <= kNativeGoal ? "met" : "missed");
	return same;
}

bool BenchGif(const Bytes &inIndices, bool inInterlaced)
{
	Bytes file = EncodeGif(inIndices, inInterlaced);
	std::vector<SSide> sides = {
		{"giflib DGifSlurp, whole file", [&](bool inCopy) { return GiflibDecode(file, inCopy); }, 0},
		{"CDecompressGif, 1,460-byte pieces", [&](bool inCopy) { return OurGifDecode(file, kPiece, inCopy); }, 0},
		{"CDecompressGif, whole file", [&](bool inCopy) { return OurGifDecode(file, 0, inCopy); }, 0}};
	bool same = TimeSides(sides);
	PrintSides(inInterlaced ? "GIF interlaced, 256 colours" : "GIF, 256 colours", file.size(), sides);
	return same;
}

}

// --jpeg-files FOLDER writes the benchmark's JPEG files there; --native FOLDER times those files and sets the native
// figures of its native.txt beside ours.
int main(int argc, char **argv)
{
	try {
		std::string option = argc == 3 ? argv[1] : "", folder = argc == 3 ? argv[2] : "";
		if (argc != 1 && option != "--jpeg-files" && option != "--native") {
			std::printf("usage: image_bench [--jpeg-files FOLDER | --native FOLDER]\n");
			return 2;
		}
		Bytes rgb = MakePicture();
		Bytes jpeg[2];
		TNativeFigures native;
		for (bool progressive : {false, true}) {
			std::string path = folder + "\\" + JpegFileName(progressive);
			Bytes &file = jpeg[progressive];
			if (option == "--native") {
				if (!ReadFile(path, file)) {
					std::printf("cannot read %s\n", path.c_str());
					return 1;
				}
				continue;
			}
			file = EncodeJpeg(rgb, progressive);
			if (option == "--jpeg-files" && !WriteFile(path, file)) {
				std::printf("cannot write %s\n", path.c_str());
				return 1;
			}
		}
		if (option == "--jpeg-files") return 0;
		if (option == "--native") native = ReadNativeFigures(folder + "\\native.txt");
		const TNativeFigures *nativeFigures = option == "--native" ? &native : nullptr;
		std::printf("best of %d rounds; ratios against the first line of each table%s\n", kRounds,
			nativeFigures ? ", and ours against the native lines" : "");
		bool same = BenchJpeg(jpeg[0], false, nativeFigures);
		same &= BenchJpeg(jpeg[1], true, nativeFigures);
		Bytes indices = Quantize(rgb);
		same &= BenchGif(indices, false);
		same &= BenchGif(indices, true);
		return same ? 0 : 1;
	} catch (const SError &e) {
		std::printf("failed: (%d, %d)\n", e.type, e.id);
	} catch (const CErrorMessage &e) {
		std::printf("failed: %.*s\n", e.mErrorMessage[0], (const char *)e.mErrorMessage + 1);
	}
	return 1;
}
