#pragma once
// libjpeg decoding a file in memory in one call: shared by the image benchmark under Wine and its native reference
// (plain libjpeg, no framework), so that both sides do the same work.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <jpeglib.h>

// FNV-1a of the pixels: both sides' results compared across the two programs.
inline uint64_t PixelChecksum(const std::vector<unsigned char> &inPixels)
{
	uint64_t hash = 14695981039346656037ull;
	for (unsigned char byte : inPixels) hash = (hash ^ byte) * 1099511628211ull;
	return hash;
}

// The rows of libjpeg's current output pass.
inline void ReadPass(jpeg_decompress_struct &ioInfo, unsigned char *outPixels, size_t inRowBytes)
{
	std::vector<JSAMPROW> rows(ioInfo.output_height);
	for (JDIMENSION i = 0; i < ioInfo.output_height; i++) rows[i] = outPixels + i * inRowBytes;
	while (ioInfo.output_scanline < ioInfo.output_height)
		jpeg_read_scanlines(&ioInfo, &rows[ioInfo.output_scanline], ioInfo.output_height - ioInfo.output_scanline);
}

// The passes of buffered-image mode, one for every scan as it completes: the work of showing a file scan by scan.
inline void ReadEveryScan(jpeg_decompress_struct &ioInfo, unsigned char *outPixels, size_t inRowBytes)
{
	for (;;) {
		int result;
		do result = jpeg_consume_input(&ioInfo);
		while (result != JPEG_SCAN_COMPLETED && result != JPEG_REACHED_EOI);
		// The end marker follows the last scan's completion: that scan is shown already.
		if (result == JPEG_REACHED_EOI && ioInfo.output_scan_number == ioInfo.input_scan_number) break;
		jpeg_start_output(&ioInfo, ioInfo.input_scan_number);
		ReadPass(ioInfo, outPixels, inRowBytes);
		jpeg_finish_output(&ioInfo);
	}
}

// In its default mode libjpeg shows a file of several scans once, at the end; with inEveryScan it shows each scan.
// The rows go to inNewBlock(size), a zeroed block the caller owns. Returns the block; outSize its size.
template <class TNewBlock>
unsigned char *DecodeInOneCall(const unsigned char *inFile, size_t inSize, bool inEveryScan, TNewBlock inNewBlock,
	size_t &outSize, bool *outSeveralScans = nullptr)
{
	jpeg_decompress_struct info;
	jpeg_error_mgr error;
	info.err = jpeg_std_error(&error);
	jpeg_create_decompress(&info);
	jpeg_mem_src(&info, inFile, (unsigned long)inSize);
	jpeg_read_header(&info, TRUE);
	if (outSeveralScans) *outSeveralScans = jpeg_has_multiple_scans(&info);
	info.buffered_image = inEveryScan;
	jpeg_start_decompress(&info);
	size_t rowBytes = (size_t)info.output_width * info.output_components;
	outSize = rowBytes * info.output_height;
	unsigned char *pixels = inNewBlock(outSize);
	if (inEveryScan) ReadEveryScan(info, pixels, rowBytes);
	else ReadPass(info, pixels, rowBytes);
	jpeg_finish_decompress(&info);
	jpeg_destroy_decompress(&info);
	return pixels;
}
