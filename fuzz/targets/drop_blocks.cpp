// The blocks another program hands over in a drop: text, sized raw bytes, file lists, and the promised file's name.
#include "FuzzPlatform.h"
#include "UDragAndDrop.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Read in pieces of the chosen size, the pieces must add up to one whole read.
void ReadTextBlock(CFuzzInput &ioInput, const u8 *inBlock, u32 inSize)
{
	u32 total = _DDTextBlockDataSize(inBlock, inSize);
	if (total > inSize) std::abort();
	std::vector<u8> whole(total + 1), pieces(total + 1);
	if (_DDReadTextBlock(inBlock, inSize, 0, whole.data(), total) != total) std::abort();
	u32 piece = ioInput.TakeByte() % 17 + 1, got = 0;
	// The offset counts block bytes; the reader skips line feeds, so walk the block as a caller would.
	for (u32 offset = 0; offset < inSize && inBlock[offset] && got < total;) {
		u32 n = _DDReadTextBlock(inBlock, inSize, offset, pieces.data() + got, piece);
		if (n > piece || got + n > total) std::abort();
		got += n;
		u32 kept = 0;
		while (offset < inSize && inBlock[offset] && kept < n)
			if (inBlock[offset++] != 10) kept++;
		while (offset < inSize && inBlock[offset] == 10) offset++;
		if (!n) break;
	}
	if (got != total || std::memcmp(whole.data(), pieces.data(), total) != 0) std::abort();
}

void ReadSizedBlock(CFuzzInput &ioInput, const u8 *inBlock, u32 inSize)
{
	u32 total = _DDSizedBlockDataSize(inBlock, inSize);
	if (total && total + kDDSizeHeader > inSize) std::abort();
	std::vector<u8> data(total + 1);
	u32 piece = ioInput.TakeByte() % 33 + 1, got = 0;
	while (u32 n = _DDReadSizedBlock(inBlock, inSize, got, data.data() + got, piece)) {
		if (n > piece || got + n > total) std::abort();
		got += n;
	}
	if (got != total || (total && std::memcmp(data.data(), inBlock + kDDSizeHeader, total) != 0)) std::abort();
	if (_DDReadSizedBlock(inBlock, inSize, 0xFFFFFFFF, data.data(), 1)) std::abort();
}

// A sound list lets a reader walk names to the empty one without leaving the block.
void WalkFileList(const u8 *inBlock, u32 inSize)
{
	if (!_DDFileListIsSound(inBlock, inSize)) return;
	u32 start = inBlock[0] | inBlock[1] << 8 | inBlock[2] << 16 | (u32)inBlock[3] << 24;
	u32 unit = (inBlock[16] | inBlock[17] | inBlock[18] | inBlock[19]) ? 2 : 1;
	for (u32 i = start;; i += unit) {
		if (i + unit > inSize) std::abort();
		bool zero = !inBlock[i] && (unit == 1 || !inBlock[i + 1]);
		if (zero) {
			if (i == start || (!inBlock[i - unit] && (unit == 1 || !inBlock[i - unit + 1]))) return;
		}
	}
}

// Whatever name a program promises, the file lands directly in the chosen folder.
void PromisedPath(CFuzzInput &ioInput, const u8 *inName, u32 inSize)
{
	static const char kFolder[] = "C:\\Temp\\Drop\\";
	const u32 folderLength = sizeof(kFolder) - 1;
	char path[300];
	u32 maxSize = ioInput.TakeByte() % 2 ? sizeof path : folderLength + ioInput.TakeByte();
	if (maxSize > sizeof path) maxSize = sizeof path;
	u32 n = _DDPromisedFilePath(kFolder, folderLength, (const char *)inName, inSize, path, maxSize);
	if (!n) return;
	if (n >= maxSize || n <= folderLength || path[n] || std::memcmp(path, kFolder, folderLength) != 0) std::abort();
	const char *name = path + folderLength;
	u32 nameLength = n - folderLength;
	if (std::memchr(name, '\\', nameLength) || std::memchr(name, '/', nameLength) ||
			std::memchr(name, ':', nameLength) || name[0] == '.' || std::memchr(name, 0, nameLength))
		std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	u8 which = ioInput.TakeByte() % 4;
	u8 choices[3] = {ioInput.TakeByte(), ioInput.TakeByte(), ioInput.TakeByte()};
	CFuzzInput pieces(choices, sizeof choices);
	u32 size = 0;
	const u8 *bytes = ioInput.TakeRest(size);
	std::vector<u8> block(bytes, bytes + size);	// its own block, so a read past the end shows
	static const u8 kNothing[1] = {0};
	const u8 *data = size ? block.data() : kNothing;
	switch (which) {
		case 0: ReadTextBlock(pieces, data, size); break;
		case 1: ReadSizedBlock(pieces, data, size); break;
		case 2: WalkFileList(data, size); break;
		default: PromisedPath(pieces, data, size); break;
	}
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
