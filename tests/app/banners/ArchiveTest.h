#pragma once
// Update archives written byte for byte from the archive tables, for the decoder's and the update's tests.
#include "CTestPeer.h"
#include <string>
#include <vector>

struct SArchiveItem {
	std::string type = "file";	// four characters
	std::vector<std::string> path;
	std::string compression = "raw ";
	TBytes content;	// a file's bytes, flattened under the last level's name
	TBytes reserved;
	// Written as they are when set (hostile sizes and streams).
	bool hasRawData = false;
	TBytes rawData;
	bool hasDecompressedSize = false;
	u32 decompressedSize = 0;
	bool hasDataSize = false;
	u32 dataSize = 0;
	bool hasRawPath = false;
	TBytes rawPath;
};

struct SArchive {
	std::string magic = "carc";
	u32 version = 1;
	std::string name = "Update";
	u16 autoLaunchNum = 0;
	TBytes reserved;
	std::vector<SArchiveItem> items;
	bool hasFileCount = false;
	u16 fileCount = 0;
	bool hasTotalSize = false;
	u32 totalSize = 0;
	bool hasReservedSize = false;
	u16 reservedSize = 0;
};

TBytes ArchiveBytes(const SArchive &inArchive);
TBytes ZlibBytes(const TBytes &inData);	// zlib's own stream of the bytes
SArchiveItem ArchiveFile(const std::vector<std::string> &inPath, const std::string &inContent, bool inZlib = false);
SArchiveItem ArchiveFolder(const std::vector<std::string> &inPath);
