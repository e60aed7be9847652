/*
 * Decodes a PICT picture incrementally: after the file header it reads the picture size, frame and
 * version, then walks the opcodes, skipping those that draw or set state, until the first pixel
 * opcode sets up the pixmap and picks a row stage. Each stage in RunStage either completes and
 * moves mReadStage on, or returns false when bytes are missing, with mOffset rewound so that its
 * unit is read whole next time. The opcode 0x8200 instead starts a search for embedded JPEG bands,
 * each decoded by its own CDecompressJpeg and stacked below the earlier ones in a screen image
 * that grows.
 */
#include "CDecompressPict.h"
#include "CDecompressJpeg.h"
#include "CDecompressPictRows.h"
#include "UByteOrder.h"
#include "UMemory.h"

namespace {

// The file header that precedes the picture is never read.
const u32 kPictHeaderSize = 512;
// Marks a table entry whose data length is read as a big-endian word instead of being fixed.
const u8 kWordLength = 0xFF;
// After a band the search for the next one starts this far after the band's start.
const u32 kNextJpegDistance = 100;

// Data bytes of the opcodes below 0xA2 without a handler of their own; kWordLength: a length word, then that many.
struct SOpLength {
	// An inclusive opcode range whose opcodes share one data length.
	u8 first, last, length;
};
// Searched in order by SkipFixed; an opcode below 0xA2 in no range is refused as a structure
// error.
const SOpLength kOpLengths[] = {
	{0x00, 0x00, 0}, {0x02, 0x02, 8}, {0x03, 0x03, 2}, {0x04, 0x04, 1}, {0x05, 0x05, 2}, {0x06, 0x07, 4},
	{0x08, 0x08, 2}, {0x09, 0x0A, 8}, {0x0B, 0x0C, 4}, {0x0D, 0x0D, 2}, {0x0E, 0x0F, 4}, {0x10, 0x10, 8},
	{0x11, 0x11, 1}, {0x15, 0x16, 2}, {0x17, 0x19, 0}, {0x1A, 0x1B, 6}, {0x1C, 0x1C, 0}, {0x1D, 0x1D, 6},
	{0x1E, 0x1E, 0}, {0x1F, 0x1F, 6}, {0x20, 0x20, 8}, {0x21, 0x21, 4}, {0x22, 0x22, 6}, {0x23, 0x23, 2},
	{0x24, 0x27, kWordLength}, {0x2C, 0x2F, kWordLength}, {0x30, 0x37, 8}, {0x38, 0x3F, 0}, {0x40, 0x47, 8},
	{0x48, 0x4F, 0}, {0x50, 0x57, 8}, {0x58, 0x5F, 0}, {0x60, 0x67, 12}, {0x68, 0x6F, 4}, {0x78, 0x7F, 0},
	{0x88, 0x8F, 0}, {0x92, 0x97, kWordLength}, {0x9C, 0x9F, kWordLength}, {0xA0, 0xA0, 2}};

// The pixel sizes that the row stages handle; any other size is refused as an unknown format.
bool IsPixelSize(u32 inSize)
{
	return inSize == 1 || inSize == 2 || inSize == 4 || inSize == 8 || inSize == 16 || inSize == 32;
}

}

CDecompressPict::CDecompressPict(u32 inTotalSize, bool inSilent)
	: CDecompressImage(inTotalSize, inSilent, false), mReadStage(stage_Size), mReadOpCode(true), mVersion(0),
	  mOpCode(0), mRowBytes(0), mPixelMode(0), mJpeg(nullptr), mJpegStart(0), mJpegFirstRow(0), mFirstJpeg(true),
	  mNewJpeg(true), mJpegChanged(false)
{
	// Reading starts past the file header, while offsets still count from the file's first byte.
	mOffset = kPictHeaderSize;
}

CDecompressPict::~CDecompressPict()
{
	DeleteJpeg();
}

bool CDecompressPict::Decompress(const void *inData, u32 inBytes)
{
	mBuffer = static_cast<const u8 *>(inData);
	mBytesInBuffer = inBytes;
	try {
		return ReadPictImage();
	} catch (const CErrorMessage &error) {
		ShowError(error);
		throw;
	}
}

bool CDecompressPict::ReadPictImage()
{
	u32 rowsBefore = mReadRows;
	mJpegChanged = false;
	// Runs stages until one lacks bytes or the picture is complete.
	while (RunStage()) {
	}
	// True when rows were added in this call, or when a JPEG band's rows were copied.
	return mReadRows > rowsBefore || mJpegChanged;
}

// One stage; true when it completed and the next one may run.
bool CDecompressPict::RunStage()
{
	switch (mReadStage) {
		case stage_Size: {
			u16 size;
			// The size word and the frame after it are read only to be passed over.
			if (!ReadWord(size)) return false;
			mReadStage = stage_Frame;
			return true;
		}
		case stage_Frame: {
			SMacRect frame;
			if (!ReadMacRect(frame)) return false;
			mReadStage = stage_VersionOp;
			return true;
		}
		case stage_VersionOp: {
			u8 byte = 0;
			// Zero bytes before the version opcode are passed over; any other byte fails.
			while (byte == 0)
				if (!ReadByte(byte)) return false;
			if (byte != 0x11) CErrorMessage::Throw("Version number missing");
			mReadStage = stage_Version;
			return true;
		}
		case stage_Version:
			if (!ReadVersion()) return false;
			mReadStage = stage_OpCodes;
			return true;
		case stage_OpCodes: return ReadOpCodes();
		case stage_Rows32:
			// Only the first pixel image is decoded: once its rows are in, the picture is
			// complete.
			if (!Unpack32Bits(mRowBytes, mPixelMode)) return false;
			mReadStage = stage_Complete;
			return true;
		case stage_Rows8:
			if (!Unpack8Bits(mRowBytes)) return false;
			mReadStage = stage_Complete;
			return true;
		case stage_RowsN:
			if (!UnpackBits(mRowBytes, mPixelMode)) return false;
			mReadStage = stage_Complete;
			return true;
		// SearchJpeg answers false only when it must wait; found tells InitJpeg whether a band
		// starts at mOffset.
		case stage_SearchJpeg: {
			bool found;
			if (!SearchJpeg(found)) return false;
			InitJpeg(found);
			return true;
		}
		case stage_ReadJpeg: return ReadJpeg();
		default:
			// Every later call stops here at once.
			mIsComplete = true;
			return false;
	}
}

bool CDecompressPict::ReadByte(u8 &outValue)
{
	// Only a wait counts as failure: without the no-throw flag a read past the file's end throws
	// instead.
	return ReadImage(&outValue, 1) != kImageReadWait;
}

bool CDecompressPict::ReadWord(u16 &outValue)
{
	u8 bytes[2];
	if (ReadImage(bytes, 2) == kImageReadWait) return false;
	outValue = ReadBE16(bytes);
	return true;
}

bool CDecompressPict::ReadDWord(u32 &outValue)
{
	u8 bytes[4];
	if (ReadImage(bytes, 4) == kImageReadWait) return false;
	outValue = ReadBE32(bytes);
	return true;
}

bool CDecompressPict::ReadMacRect(SMacRect &outRect)
{
	u8 bytes[8];
	if (ReadImage(bytes, 8) == kImageReadWait) return false;
	outRect.top = (s16)ReadBE16(bytes);
	outRect.left = (s16)ReadBE16(bytes + 2);
	outRect.bottom = (s16)ReadBE16(bytes + 4);
	outRect.right = (s16)ReadBE16(bytes + 6);
	return true;
}

bool CDecompressPict::ReadPixmap(SMacPixMap &outPixmap)
{
	u8 b[44];
	if (ReadImage(b, 44) == kImageReadWait) return false;
	outPixmap.bounds = {(s16)ReadBE16(b), (s16)ReadBE16(b + 2), (s16)ReadBE16(b + 4), (s16)ReadBE16(b + 6)};
	outPixmap.pmVersion = ReadBE16(b + 8);
	outPixmap.packType = ReadBE16(b + 10);
	outPixmap.packSize = ReadBE32(b + 12);
	outPixmap.hRes = ReadBE32(b + 16);
	outPixmap.vRes = ReadBE32(b + 20);
	outPixmap.pixelType = ReadBE16(b + 24);
	outPixmap.pixelSize = ReadBE16(b + 26);
	outPixmap.cmpCount = ReadBE16(b + 28);
	outPixmap.cmpSize = ReadBE16(b + 30);
	outPixmap.planeBytes = ReadBE32(b + 32);
	outPixmap.pmTable = ReadBE32(b + 36);
	outPixmap.pmReserved = ReadBE32(b + 40);
	return true;
}

TPtr CDecompressPict::ReadColourTable(u32 inMinCount, u32 &outCount)
{
	u8 head[8];
	if (ReadImage(head, 8) == kImageReadWait) return nullptr;
	// With the device flag set, entries are taken in order and their stored indices are ignored.
	bool device = (ReadBE16(head + 4) & 0x8000) != 0;
	// The stored count is one less than the entries; each entry is 8 bytes: an index word, then
	// three words of which the high bytes give red, green and blue.
	u32 entries = ReadBE16(head + 6) + 1u;
	// A wait here leaves the head consumed; ReadOpCodes rewinds mOffset to the opcode's data, so
	// the table is read again whole.
	u64 end = (u64)mOffset + entries * 8u;
	if (end > mBufferSize) CErrorMessage::Throw("Unexpected end");
	if (end > mBytesInBuffer) return nullptr;
	// At least inMinCount slots, so that every index of the pixel size has one; slots not filled
	// stay black. 8-bit pixels with a 16-entry table get 256 slots.
	u32 count = entries > inMinCount ? entries : inMinCount;
	StPtr table(UMemory::NewClear((size_t)count * 4));
	const u8 *in = mBuffer + mOffset;
	u8 *out = static_cast<u8 *>((void *)table);
	for (u32 i = 0; i < entries; i++, in += 8) {
		u32 index = device ? i : ReadBE16(in);
		// Checked against the stored entries, so an explicit index never reaches the padding
		// slots.
		if (index >= entries) CErrorMessage::Throw("Pixel value greater than colour table size");
		out[index * 4] = in[2];
		out[index * 4 + 1] = in[4];
		out[index * 4 + 2] = in[6];
	}
	// Moved only after the whole table is read; on a throw the StPtr frees the table.
	mOffset = (u32)end;
	outCount = count;
	return table.Release();
}

bool CDecompressPict::ReadOpCode(u16 &outOpCode)
{
	if (mVersion == 1) {
		u8 byte;
		if (!ReadByte(byte)) return false;
		outOpCode = byte;
		return true;
	}
	// Version 2 opcodes start at even offsets, so a pad byte after data of odd length is skipped.
	if (mOffset & 1) SkipImage(1);
	return ReadWord(outOpCode);
}

// Version 1 is the single byte 1; version 2 is 2 followed by 0xFF.
bool CDecompressPict::ReadVersion()
{
	u8 bytes[2];
	if (ReadImage(bytes, 2) == kImageReadWait) return false;
	if (bytes[0] == 1) {
		// Version 1 has a single version byte: the second byte read is the first opcode, so it is
		// given back.
		mOffset--;
		mVersion = 1;
	} else if (bytes[0] == 2 && bytes[1] == 0xFF) {
		mVersion = 2;
	} else {
		CErrorMessage::Throw("Illegal version number");
	}
	return true;
}

// Runs the opcodes up to the first pixel opcode; true once it has been set up.
bool CDecompressPict::ReadOpCodes()
{
	while (mReadStage == stage_OpCodes) {
		if (mReadOpCode) {
			if (!ReadOpCode(mOpCode)) return false;
			mReadOpCode = false;
		}
		// On a wait the opcode's data is read again from its start, and because mReadOpCode stays
		// false the opcode word itself is not read again.
		u32 start = mOffset;
		if (!DoOpCode(mOpCode)) {
			mOffset = start;
			return false;
		}
		mReadOpCode = true;
	}
	return true;
}

bool CDecompressPict::DoOpCode(u16 inOpCode)
{
	switch (inOpCode) {
		case 0x00FF:
		// Reaching these before any pixel opcode leaves nothing to decode.
		case 0xFFFF: CErrorMessage::Throw("PICT contained only vector data");
		case 0x0001: return SkipPolyOrRegion();
		case 0x0012:
		case 0x0013:
		case 0x0014: return PixPat();
		case 0x0028:
		case 0x0029:
		case 0x002A:
		case 0x002B: return SkipText(inOpCode);
		case 0x0090:
		case 0x0098: return BitsRect(false);
		case 0x0091:
		case 0x0099: return BitsRect(true);
		case 0x009A: return OpCode9A(false);
		case 0x009B: return OpCode9A(true);
		case 0x00A1: return LongComment();
		// The opcode's data is not parsed: the search for JPEG bands starts from here.
		case 0x8200: mReadStage = stage_SearchJpeg; return true;
	}
	// Polygons, and regions including the reserved ones that carry a region too.
	if ((inOpCode >= 0x0070 && inOpCode <= 0x0077) || (inOpCode >= 0x0080 && inOpCode <= 0x0087))
		return SkipPolyOrRegion();
	return SkipFixed(inOpCode);
}

bool CDecompressPict::SkipFixed(u16 inOpCode)
{
	if (inOpCode < 0x00A2) {
		for (const SOpLength &entry : kOpLengths) {
			if (inOpCode < entry.first || inOpCode > entry.last) continue;
			if (entry.length != kWordLength) {
				SkipImage(entry.length);
				return true;
			}
			u16 length;
			if (!ReadWord(length)) return false;
			SkipImage(length);
			return true;
		}
		CErrorMessage::Throw(CErrorMessage::error_Structure);
	}
	// Above the table, opcodes are grouped by range: a word length, no data, a long length, a size
	// from the high byte, or none at all for 0x8000 to 0x80FF.
	if (inOpCode <= 0x00AF) {
		u16 length;
		if (!ReadWord(length)) return false;
		SkipImage(length);
	} else if (inOpCode <= 0x00CF) {
	} else if (inOpCode <= 0x00FE) {
		u32 length;
		if (!ReadDWord(length)) return false;
		SkipImage(length);
	} else if (inOpCode <= 0x7FFF) {
		SkipImage((inOpCode >> 8) * 2u);	// two bytes for each step of the high byte (the header 0x0C00: 24)
	} else if (inOpCode >= 0x8100) {
		u32 length;
		if (!ReadDWord(length)) return false;
		SkipImage(length);
	}
	return true;
}

bool CDecompressPict::SkipText(u16 inOpCode)
{
	// Bytes before the count byte, for the four text opcodes in order.
	static const u8 kPositionBytes[] = {4, 1, 1, 2};
	SkipImage(kPositionBytes[inOpCode - 0x0028]);
	u8 count;
	if (!ReadByte(count)) return false;
	SkipImage(count);
	return true;
}

bool CDecompressPict::SkipPolyOrRegion()
{
	u16 size;
	if (!ReadWord(size)) return false;
	// The size word counts itself, so a size below 2 is invalid; size 10 leaves 8 bytes to skip.
	if (size < 2) CErrorMessage::Throw(CErrorMessage::error_Structure);
	SkipImage(size - 2u);
	return true;
}

bool CDecompressPict::PixPat()
{
	u16 type;
	if (!ReadWord(type)) return false;
	// Type 2 has 14 fixed bytes; type 1 carries a pixmap and a colour table, then rows to skip.
	if (type == 2) {
		SkipImage(8 + 6);
		return true;
	}
	if (type != 1) CErrorMessage::Throw("Unknown pattern type");
	SkipImage(8);
	u16 rowBytes;
	SMacPixMap pixmap;
	u32 count;
	if (!ReadWord(rowBytes) || !ReadPixmap(pixmap)) return false;
	StPtr table(ReadColourTable(0, count));
	// The table is read only to move past it; the StPtr frees it.
	if (!(TPtr)table) return false;
	return SkipPatternRows(rowBytes, pixmap.bounds);
}

bool CDecompressPict::SkipPatternRows(u16 inRowBytes, const SMacRect &inBounds)
{
	// The high bit of rowBytes flags a pixmap, so only the low 15 bits give the width.
	u32 width = inRowBytes & 0x7FFF;
	s32 rows = (s32)inBounds.bottom - inBounds.top;
	if (rows <= 0) return true;
	// Rows narrower than 8 bytes are stored unpacked; wider rows each start with a byte count, or
	// a word count once the row passes 250 bytes.
	if (width < 8) {
		SkipImage(width * (u32)rows);
		return true;
	}
	for (s32 row = 0; row < rows; row++) {
		u32 length;
		if (width <= 250) {
			u8 byte;
			if (!ReadByte(byte)) return false;
			length = byte;
		} else {
			u16 word;
			if (!ReadWord(word)) return false;
			length = word;
		}
		SkipImage(length);
	}
	return true;
}

bool CDecompressPict::BitsRect(bool inRegion)
{
	u16 rowBytes;
	if (!ReadWord(rowBytes)) return false;
	// The high bit of rowBytes marks a pixmap with a colour table; without it the data is a
	// one-bit bitmap.
	if (rowBytes & 0x8000) return DoPixmap(rowBytes, inRegion, true);
	return DoBitmap(rowBytes, inRegion);
}

bool CDecompressPict::OpCode9A(bool inRegion)
{
	// Four bytes before rowBytes are skipped; this opcode's pixmap has no colour table.
	SkipImage(4);
	u16 rowBytes;
	if (!ReadWord(rowBytes)) return false;
	return DoPixmap(rowBytes, inRegion, false);
}

bool CDecompressPict::LongComment()
{
	u8 head[4];
	if (ReadImage(head, 4) == kImageReadWait) return false;
	// Only the second word, the length of the data, is used.
	SkipImage(ReadBE16(head + 2));
	return true;
}

bool CDecompressPict::SkipRectsAndMode(bool inRegion)
{
	SMacRect source, dest;
	u16 mode;
	if (!ReadMacRect(source) || !ReadMacRect(dest) || !ReadWord(mode)) return false;
	// The rectangles and the mode are read only to be passed over; the region form adds a region
	// after them.
	return !inRegion || SkipPolyOrRegion();
}

bool CDecompressPict::DoBitmap(u16 inRowBytes, bool inRegion)
{
	SMacRect bounds;
	if (!ReadMacRect(bounds) || !SkipRectsAndMode(inRegion)) return false;
	// Two entries: the first is filled white and the second stays black, so a 0 bit shows white.
	StPtr table(UMemory::NewClear(2 * 4));
	UMemory::Fill(table, 3, 0xFF);
	InitPixmap(bounds, 8, table.Release(), 2);
	mRowBytes = inRowBytes;
	mPixelMode = 1;
	mReadStage = stage_RowsN;
	return true;
}

bool CDecompressPict::DoPixmap(u16 inRowBytes, bool inRegion, bool inColourTable)
{
	SMacPixMap pixmap;
	if (!ReadPixmap(pixmap)) return false;
	u32 size = pixmap.pixelSize;
	// Indexed sizes need 2 to the size entries, 16 for 4-bit pixels; direct sizes have no table.
	u32 minCount = size <= 8 ? 1u << size : 0;
	u32 count = minCount;
	StPtr table(inColourTable ? ReadColourTable(minCount, count) : nullptr);
	// A wait inside the table returns before any pixmap is allocated.
	if (inColourTable && !(TPtr)table) return false;
	if (!SkipRectsAndMode(inRegion)) return false;
	if (!IsPixelSize(size)) CErrorMessage::Throw("Unknown format");
	if (size == 32 && pixmap.cmpCount != 3 && pixmap.cmpCount != 4) CErrorMessage::Throw("Unknown format");
	TPtr colours = table.Release();
	// Direct pixels are stored at 32 bits, and any table read is dropped.
	if (size > 8) {
		UMemory::Dispose(colours);
		colours = nullptr;
		count = 0;
	} else if (!colours) {
		// Indexed pixels without a table of their own: every index still has an entry (black).
		colours = UMemory::NewClear((size_t)count * 4);
	}
	InitPixmap(pixmap.bounds, CalcDestBPP(size), colours, count);
	mRowBytes = inRowBytes;
	if (size == 32) {
		// For 32-bit pixels the mode is the component count, 3 or 4; smaller sizes keep the pixel
		// size; 8-bit rows need neither.
		mPixelMode = pixmap.cmpCount;
		mReadStage = stage_Rows32;
	} else if (size == 8) {
		mPixelMode = 0;
		mReadStage = stage_Rows8;
	} else {
		mPixelMode = (u16)size;
		mReadStage = stage_RowsN;
	}
	return true;
}

u32 CDecompressPict::CalcDestBPP(u32 inPixelSize)
{
	return inPixelSize > 8 ? 32 : 8;
}

void CDecompressPict::InitPixmap(const SMacRect &inBounds, u32 inDepth, TPtr inColourTab, u32 inColourCount)
{
	// Held so that the table is freed if a size check or the allocation throws.
	StPtr table(inColourTab);
	s32 width = (s32)inBounds.right - inBounds.left;
	s32 height = (s32)inBounds.bottom - inBounds.top;
	if (width < 0 || height < 0) CErrorMessage::Throw(CErrorMessage::error_Structure);
	// Whole bytes per pixel at depth 8 or 32, with no padding: width 100 at depth 32 gives 400
	// bytes.
	u32 rowBytes = (u32)width * (inDepth / 8);
	CheckImageSize((u32)width, (u32)height, rowBytes);
	mPixmap.data = UMemory::NewClear((size_t)rowBytes * (u32)height);
	mPixmap.width = (u32)width;
	mPixmap.height = (u32)height;
	mPixmap.depth = inDepth;
	mPixmap.rowBytes = rowBytes;
	mPixmap.colorCount = inColourCount;
	mPixmap.colorTab = static_cast<u32 *>((void *)table.Release());
	mReadRows = 0;
}

bool CDecompressPict::Unpack8Bits(u16 inRowBytes)
{
	return UnpackRows(inRowBytes, 8, 1);
}

bool CDecompressPict::UnpackBits(u16 inRowBytes, u32 inPixelSize)
{
	if (!IsPixelSize(inPixelSize) || inPixelSize == 8 || inPixelSize == 32) CErrorMessage::Throw("Unknown format");
	return UnpackRows(inRowBytes, inPixelSize, 1);
}

bool CDecompressPict::Unpack32Bits(u16 inRowBytes, u32 inComponents)
{
	return UnpackRows(inRowBytes, 32, inComponents);
}

bool CDecompressPict::ReadRowData(u32 inRowWidth, bool inPacked, u8 *outData, u32 &outSize)
{
	if (!inPacked) {
		// Unpacked rows are read at their stored width without a count; packed rows begin with a
		// byte count, or a word once the width passes 250.
		outSize = inRowWidth;
	} else if (inRowWidth <= 250) {
		u8 length;
		if (!ReadByte(length)) return false;
		outSize = length;
	} else {
		u16 length;
		if (!ReadWord(length)) return false;
		outSize = length;
	}
	// A wait may leave the count consumed; UnpackRows rewinds mOffset to the row's start.
	return ReadImage(outData, outSize) != kImageReadWait;
}

// The rows from mReadRows on; a row whose bytes have not all arrived is read again whole on the next call.
bool CDecompressPict::UnpackRows(u16 inRowBytes, u32 inPixelSize, u32 inComponents)
{
	u32 width = mPixmap.width;
	// Bytes that the bounds need per row: one per component for 32-bit pixels, two for 16-bit,
	// bit-packed for smaller sizes; width 10 at 4 bits needs (40+7)/8 = 5 bytes.
	u32 pixelBytes = inPixelSize == 32 ? inComponents : inPixelSize == 16 ? 2 : 0;
	u32 needed = pixelBytes ? width * pixelBytes : (width * inPixelSize + 7) / 8;
	u32 rowWidth = inRowBytes & 0x7FFF;
	// A zero row width falls back to what the bounds need.
	if (!rowWidth) rowWidth = needed;
	// Rows narrower than the bounds cannot hold the picture's pixels.
	if (rowWidth < needed && inPixelSize != 32) CErrorMessage::Throw(CErrorMessage::error_Structure);
	// 32-bit rows are packed at any width; other rows only from 8 bytes up.
	bool packed = rowWidth >= 8 || inPixelSize == 32;
	// The packed buffer holds the largest count its length field can give, 255 or 65535, so any
	// stored count fits.
	u32 dataSize = !packed ? rowWidth : rowWidth <= 250 ? 255 : 65535;
	// The unpacked row is the larger of the stored and the needed width, cleared for each row so
	// that short data leaves zeros.
	u32 rowSize = rowWidth > needed ? rowWidth : needed;
	StPtr data(UMemory::New(dataSize + 1));
	StPtr row(UMemory::New(rowSize + 1));
	u8 *source = static_cast<u8 *>((void *)data);
	u8 *unpacked = static_cast<u8 *>((void *)row);
	// Resumes at mReadRows, so rows stored by an earlier call are not read again.
	while (mReadRows < mPixmap.height) {
		u32 start = mOffset, size;
		if (!ReadRowData(rowWidth, packed, source, size)) {
			mOffset = start;
			return false;
		}
		UMemory::Clear(unpacked, rowSize);
		// 16-bit rows unpack in 2-byte units.
		if (packed)
			UPictRows::UnpackPackBits(unpacked, rowSize, source, size, inPixelSize == 16 ? 2 : 1);
		else
			UMemory::Copy(unpacked, source, size);
		u8 *dest = static_cast<u8 *>(mPixmap.data) + (size_t)mReadRows * mPixmap.rowBytes;
		// Each layout becomes one 8- or 32-bit pixmap row at dest.
		if (inPixelSize == 32)
			UPictRows::MergePlanes(dest, unpacked, width, inComponents);
		else if (inPixelSize == 16)
			UPictRows::ExpandBuf(dest, unpacked, width);
		else
			UPictRows::ExpandBuf8(dest, unpacked, width, inPixelSize);
		mReadRows++;
	}
	return true;
}

// A JPEG start of image followed by a marker, from mOffset on; mOffset is left at its first byte.
bool CDecompressPict::SearchJpeg(bool &outFound)
{
	// Three bytes must follow a candidate 0xFF: with a total size of 100, positions up to 96 are
	// tried.
	u32 end = mBufferSize > 3 ? mBufferSize - 3 : 0;	// a start needs more than three bytes before the end
	u32 arrived = mBytesInBuffer < mBufferSize ? mBytesInBuffer : mBufferSize;
	while (mOffset < end) {
		// Waits until the two bytes after any candidate have arrived; mOffset keeps the progress,
		// so searched bytes are not scanned again.
		if (arrived < 3 || mOffset >= arrived - 2) return false;
		u32 stop = end < arrived - 2 ? end : arrived - 2;
		const u8 *mark = static_cast<const u8 *>(UMemory::SearchByte(0xFF, mBuffer + mOffset, stop - mOffset));
		if (!mark) {
			mOffset = stop;
			continue;
		}
		mOffset = (u32)(mark - mBuffer);
		if (mark[1] == 0xD8 && mark[2] == 0xFF) {
			outFound = true;
			return true;
		}
		// Not a start: the search goes on from the next byte.
		mOffset++;
	}
	// No start before the end of the file.
	outFound = false;
	return true;
}

void CDecompressPict::InitJpeg(bool inFound)
{
	if (!inFound) {
		// With no band decoded yet, the picture has nothing to show.
		if (mFirstJpeg) CErrorMessage::Throw("PICT file contains unrecognized quicktime data");
		mReadStage = stage_Complete;
		return;
	}
	DeleteJpeg();
	mJpegStart = mOffset;
	// The new band goes below every earlier band: its rows count from the current picture height.
	mJpegFirstRow = mPixmap.height;
	mReadRows = mUpdateRows = mJpegFirstRow;
	mNewJpeg = true;
	try {
		// Silent: its failure is this picture's one error.
		mJpeg = new CDecompressJpeg(mBufferSize - mJpegStart, true);
	} catch (...) {
		// Any failure to create the decoder becomes this one message.
		CErrorMessage::Throw("PICT contained a corrupt JPEG image");
	}
	mReadStage = stage_ReadJpeg;
}

bool CDecompressPict::ReadJpeg()
{
	bool changed = FeedJpeg();
	// A band of another width is dropped, and the search moves on.
	if (mNewJpeg && !TakeJpegSize()) {
		SearchNextJpeg();
		return true;
	}
	if (changed && !mNewJpeg) CopyJpegRows();
	// The band decoder's offset counts from the band's start.
	mOffset = mJpegStart + mJpeg->GetReadOffset();
	// Waits for the whole file, not for the band's offset to reach the end: a marker skipped past the bytes
	// received puts that offset at the end at once, and such a band fails only once every byte is in.
	if (!mJpeg->IsComplete() && mBytesInBuffer < mBufferSize) return false;
	EndJpeg();
	return true;
}

// True when the band's picture changed; any failure of the band deletes its decoder.
bool CDecompressPict::FeedJpeg()
{
	// The band decoder sees the file from the band's start, so it gets only the bytes past
	// mJpegStart.
	u32 arrived = mBytesInBuffer > mJpegStart ? mBytesInBuffer - mJpegStart : 0;
	try {
		if (!mJpeg->Decompress(mBuffer + mJpegStart, arrived)) return false;
		// Brings the band's screen image up to date before its rows are copied.
		mJpeg->GetImagePtr();
		return true;
	} catch (...) {
		DeleteJpeg();
		CErrorMessage::Throw("PICT contained a corrupt JPEG image");
	}
}

// Grows the picture by the band once its size is known; false for a band of another width than the first.
bool CDecompressPict::TakeJpegSize()
{
	u32 width, height;
	// Size not known yet: the band stays new and is tried again on the next call.
	if (!mJpeg->GetSize(width, height)) return true;
	if (mPixmap.width && width != mPixmap.width) return false;
	u64 total = (u64)mPixmap.height + height;
	// Heights are summed in 64 bits and capped before the image check, so the sum cannot wrap.
	if (total > kMaxDecodedImageBytes) CErrorMessage::Throw(CErrorMessage::error_Unsupported);
	CheckImageSize(width, (u32)total, 0);	// only the screen image: the pixmap holds no pixels
	mPixmap.width = width;
	GrowImage((u32)total);
	mNewJpeg = false;
	return true;
}

// A white image of the new height, with the old image's rows at its top.
void CDecompressPict::GrowImage(u32 inHeight)
{
	// On failure the old image and height are put back, so the picture stays as it was.
	TImage old = mImage;
	u32 oldHeight = mPixmap.height;
	mImage = nullptr;
	mPixmap.height = inHeight;
	try {
		InitCompatibleImage();
		// Copies the earlier bands into the top of the new image.
		if (old) UGraphics::CopyPixels(mImage, SPoint(0, 0), old, SPoint(0, 0), mPixmap.width, oldHeight, 0);
	} catch (...) {
		if (mImage) UGraphics::DisposeImage(mImage);
		mImage = old;
		mPixmap.height = oldHeight;
		throw;
	}
	if (old) UGraphics::DisposeImage(old);
}

// The band's new rows below the bands before it. A progressive band starts each pass again at the top, and its
// last rows may end a pass begun earlier, so those bring the whole band again.
void CDecompressPict::CopyJpegRows()
{
	u32 width, height;
	mJpeg->GetSize(width, height);
	u32 rows = mJpeg->GetReadRows();
	u32 copied = mUpdateRows - mJpegFirstRow;
	// While a pass grows, only rows past those copied go over; when rows has not passed them or
	// has reached the height, the band is copied from its top. Copied 40 and rows 60 of 100 copy
	// rows 40 to 59; rows 100 copy all 100.
	u32 from = rows > copied && rows < height ? copied : 0;
	InitCompatibleImage();	// the caller may have taken the image
	TImage band = mJpeg->GetImagePtr();
	if (band && rows > from)
		UGraphics::CopyPixels(mImage, SPoint(0, (s32)(mJpegFirstRow + from)), band, SPoint(0, (s32)from), width,
			rows - from, 0);
	mReadRows = mUpdateRows = mJpegFirstRow + rows;
	mJpegChanged = true;
}

// The band is done (its image goes with its decoder): on to the next one.
void CDecompressPict::EndJpeg()
{
	// A band that never gave its size does not count, so a picture whose bands all fail still ends
	// with the QuickTime error.
	if (!mNewJpeg) mFirstJpeg = false;
	// Rows of a band that stopped early count as read; they stay white.
	mReadRows = mUpdateRows = mPixmap.height;
	SearchNextJpeg();
}

void CDecompressPict::SearchNextJpeg()
{
	DeleteJpeg();
	// The next search starts kNextJpegDistance bytes past this band's start, whatever offset the
	// band reached.
	mOffset = mJpegStart;
	SkipImage(kNextJpegDistance);
	mReadStage = stage_SearchJpeg;
}

void CDecompressPict::DeleteJpeg()
{
	delete mJpeg;
	mJpeg = nullptr;
}
