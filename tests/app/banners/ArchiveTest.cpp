/*
 * Builds the bytes of banner archives for tests from SArchive and SArchiveItem descriptions. Every
 * number is written big-endian, and every type or compression code is written as four bytes. The
 * has flags let a test put its own value in place of a computed size or count, and rawPath and
 * rawData replace the built path and data, so malformed archives are as easy to make as good ones.
 * ItemBytes serializes each item, and ArchiveBytes appends them after the header.
 */
#include "ArchiveTest.h"
#include "CSessionPeer.h"
#include "CTransferPeer.h"
#include <zlib.h>

namespace {

void Put32(TBytes &ioOut, u32 inValue)
{
	for (int shift = 24; shift >= 0; shift -= 8) ioOut.push_back((u8)(inValue >> shift));
}

void Put16(TBytes &ioOut, u16 inValue)
{
	ioOut.push_back((u8)(inValue >> 8));
	ioOut.push_back((u8)inValue);
}

void PutCode(TBytes &ioOut, const std::string &inCode)
{
	// Codes shorter than 4 are padded with spaces and longer ones are cut to 4, so an empty
	// compression writes four spaces.
	for (size_t i = 0; i < 4; i++) ioOut.push_back(i < inCode.size() ? (u8)inCode[i] : ' ');
}

TBytes ItemBytes(const SArchiveItem &inItem)
{
	TBytes path = inItem.hasRawPath ? inItem.rawPath : PeerPathData(inItem.path);
	TBytes stream, data;
	// Only a file with a path gets a stream; a folder or a pathless file has zero-length data
	// unless rawData is set.
	if (inItem.type == "file" && !inItem.path.empty()) stream = PeerFlatStream(inItem.path.back(), inItem.content);
	data = inItem.compression == "zlib" ? ZlibBytes(stream) : stream;
	if (inItem.hasRawData) data = inItem.rawData;
	TBytes out;
	PutCode(out, inItem.type);
	// Four zero bytes follow the type code.
	Put32(out, 0);
	Put16(out, (u16)path.size());
	out.insert(out.end(), path.begin(), path.end());
	Put16(out, (u16)inItem.reserved.size());
	out.insert(out.end(), inItem.reserved.begin(), inItem.reserved.end());
	PutCode(out, inItem.compression);
	// The decompressed size is the stream's length, and the data size is the length of the bytes
	// actually stored, whether compressed or raw.
	Put32(out, inItem.hasDecompressedSize ? inItem.decompressedSize : (u32)stream.size());
	Put32(out, inItem.hasDataSize ? inItem.dataSize : (u32)data.size());
	out.insert(out.end(), data.begin(), data.end());
	return out;
}

}

TBytes ZlibBytes(const TBytes &inData)
{
	// compressBound gives the largest possible output. The vector is then shrunk to the size
	// compress2 writes back at level 9.
	uLongf size = compressBound((uLong)inData.size());
	TBytes out(size);
	compress2(out.data(), &size, inData.data(), (uLong)inData.size(), 9);
	out.resize(size);
	return out;
}

TBytes ArchiveBytes(const SArchive &inArchive)
{
	TBytes body;
	for (const SArchiveItem &item : inArchive.items) {
		TBytes bytes = ItemBytes(item);
		body.insert(body.end(), bytes.begin(), bytes.end());
	}
	TBytes out;
	PutCode(out, inArchive.magic);
	Put32(out, inArchive.version);
	// The fixed header is 98 bytes: 4 for the magic, 4 for the version, 4 for the total size, 16
	// zeros, 64 for the name, and three 16-bit values.
	u32 total = 98 + (u32)inArchive.reserved.size() + (u32)body.size();
	Put32(out, inArchive.hasTotalSize ? inArchive.totalSize : total);
	out.insert(out.end(), 16, 0);
	TBytes name(64, 0);
	// The name is a length byte followed by its bytes, inside a 64-byte block filled with zeros.
	name[0] = (u8)inArchive.name.size();
	std::copy(inArchive.name.begin(), inArchive.name.end(), name.begin() + 1);
	out.insert(out.end(), name.begin(), name.end());
	Put16(out, inArchive.hasFileCount ? inArchive.fileCount : (u16)inArchive.items.size());
	Put16(out, inArchive.autoLaunchNum);
	Put16(out, inArchive.hasReservedSize ? inArchive.reservedSize : (u16)inArchive.reserved.size());
	out.insert(out.end(), inArchive.reserved.begin(), inArchive.reserved.end());
	out.insert(out.end(), body.begin(), body.end());
	return out;
}

SArchiveItem ArchiveFile(const std::vector<std::string> &inPath, const std::string &inContent, bool inZlib)
{
	SArchiveItem item;
	item.path = inPath;
	item.content.assign(inContent.begin(), inContent.end());
	if (inZlib) item.compression = "zlib";
	return item;
}

SArchiveItem ArchiveFolder(const std::vector<std::string> &inPath)
{
	SArchiveItem item;
	item.type = "fldr";
	item.path = inPath;
	return item;
}
