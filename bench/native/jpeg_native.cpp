// The image benchmark's native reference: Debian's libjpeg-turbo, with its SIMD code, decoding each file in one
// call on Linux. bench/run.sh builds it and hands its figures to image_bench under Wine, which decodes the same
// files. One line a file and mode: "FILE MODE MILLISECONDS CHECKSUM", the best of the rounds and an FNV-1a hash
// of the pixels; mode "once" shows a file of several scans once at the end, "every-scan" shows each scan.
//   jpeg_native [--warm] ROUNDS FILE...
// Blocks of 128 KiB and more come fresh from the system and go back when freed, as large blocks do under Wine
// (the pixels of every new picture are new memory, and a first touch of a page is dear on some machines). With
// --warm the C library keeps them from round to round, as it does by default; the modes then end in "-warm".
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <malloc.h>
#include <jpeglib.h>

namespace {

typedef std::vector<unsigned char> Bytes;

uint64_t Checksum(const Bytes &inPixels)
{
	uint64_t hash = 14695981039346656037ull;
	for (unsigned char byte : inPixels) hash = (hash ^ byte) * 1099511628211ull;
	return hash;
}

void ReadPass(jpeg_decompress_struct &ioInfo, Bytes &outPixels, size_t inRowBytes)
{
	std::vector<JSAMPROW> rows(ioInfo.output_height);
	for (JDIMENSION i = 0; i < ioInfo.output_height; i++) rows[i] = outPixels.data() + i * inRowBytes;
	while (ioInfo.output_scanline < ioInfo.output_height)
		jpeg_read_scanlines(&ioInfo, &rows[ioInfo.output_scanline], ioInfo.output_height - ioInfo.output_scanline);
}

// The whole file in memory; with inEveryScan one output pass for every scan, as a viewer that shows scan by scan.
Bytes Decode(const Bytes &inFile, bool inEveryScan)
{
	jpeg_decompress_struct info;
	jpeg_error_mgr error;
	info.err = jpeg_std_error(&error);
	jpeg_create_decompress(&info);
	jpeg_mem_src(&info, inFile.data(), (unsigned long)inFile.size());
	jpeg_read_header(&info, TRUE);
	info.buffered_image = inEveryScan;
	jpeg_start_decompress(&info);
	size_t rowBytes = (size_t)info.output_width * info.output_components;
	Bytes pixels(rowBytes * info.output_height);
	if (!inEveryScan) ReadPass(info, pixels, rowBytes);
	else
		for (;;) {
			int result;
			do result = jpeg_consume_input(&info);
			while (result != JPEG_SCAN_COMPLETED && result != JPEG_REACHED_EOI);
			if (result == JPEG_REACHED_EOI && info.output_scan_number == info.input_scan_number) break;
			jpeg_start_output(&info, info.input_scan_number);
			ReadPass(info, pixels, rowBytes);
			jpeg_finish_output(&info);
		}
	jpeg_finish_decompress(&info);
	jpeg_destroy_decompress(&info);
	return pixels;
}

bool HasSeveralScans(const Bytes &inFile)
{
	jpeg_decompress_struct info;
	jpeg_error_mgr error;
	info.err = jpeg_std_error(&error);
	jpeg_create_decompress(&info);
	jpeg_mem_src(&info, inFile.data(), (unsigned long)inFile.size());
	jpeg_read_header(&info, TRUE);
	bool several = jpeg_has_multiple_scans(&info);
	jpeg_destroy_decompress(&info);
	return several;
}

void Time(const char *inName, const Bytes &inFile, bool inEveryScan, int inRounds, const char *inSuffix)
{
	uint64_t checksum = Checksum(Decode(inFile, inEveryScan));
	double best = 1e30;
	for (int round = 0; round < inRounds; round++) {
		auto start = std::chrono::steady_clock::now();
		Decode(inFile, inEveryScan);
		best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
	std::printf("%s %s%s %.3f %016llx\n", inName, inEveryScan ? "every-scan" : "once", inSuffix, best * 1e3,
		(unsigned long long)checksum);
}

}

int main(int argc, char **argv)
{
	bool warm = argc > 1 && std::strcmp(argv[1], "--warm") == 0;
	int first = warm ? 2 : 1;
	if (argc < first + 2) {
		std::fprintf(stderr, "usage: %s [--warm] ROUNDS FILE...\n", argv[0]);
		return 2;
	}
	// A fixed threshold also stops the C library from raising it after the first large block is freed.
	if (!warm) mallopt(M_MMAP_THRESHOLD, 128 * 1024);
	int rounds = std::atoi(argv[first]);
	for (int i = first + 1; i < argc; i++) {
		std::ifstream in(argv[i], std::ios::binary);
		Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		if (file.empty()) {
			std::fprintf(stderr, "cannot read %s\n", argv[i]);
			return 1;
		}
		const char *name = argv[i];
		for (const char *p = argv[i]; *p; p++)
			if (*p == '/') name = p + 1;
		const char *suffix = warm ? "-warm" : "";
		Time(name, file, false, rounds, suffix);
		if (HasSeveralScans(file)) Time(name, file, true, rounds, suffix);
	}
	return 0;
}
