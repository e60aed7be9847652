// The image benchmark's native reference: Debian's libjpeg-turbo, with its SIMD code, decoding each file in one
// call on Linux. bench/run.sh builds it and hands its figures to image_bench under Wine, which decodes the same
// files. One line a file and mode: "FILE MODE MILLISECONDS CHECKSUM", the best of the rounds and an FNV-1a hash
// of the pixels; mode "once" shows a file of several scans once at the end, "every-scan" shows each scan.
//   jpeg_native [--warm] ROUNDS FILE...
// Blocks of 128 KiB and more come fresh from the system and go back when freed, as large blocks do under Wine
// (the pixels of every new picture are new memory, and a first touch of a page is dear on some machines). With
// --warm the C library keeps them from round to round, as it does by default; the modes then end in "-warm".
#include "JpegOneCall.h"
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

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes Decode(const Bytes &inFile, bool inEveryScan, bool *outSeveralScans = nullptr)
{
	Bytes pixels;
	size_t size = 0;
	DecodeInOneCall(inFile.data(), inFile.size(), inEveryScan, [&](size_t inSize) {
		pixels.assign(inSize, 0);
		return pixels.data();
	}, size, outSeveralScans);
	return pixels;
}

void Time(const char *inName, const Bytes &inFile, bool inEveryScan, int inRounds, const char *inSuffix)
{
	uint64_t checksum = PixelChecksum(Decode(inFile, inEveryScan));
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
		bool severalScans = false;
		Decode(file, false, &severalScans);
		Time(name, file, false, rounds, suffix);
		if (severalScans) Time(name, file, true, rounds, suffix);
	}
	return 0;
}
