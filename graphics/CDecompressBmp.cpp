/*
 * Decodes an uncompressed BMP stream into the base class's pixmap, a piece at a time, through a
 * stage machine that resumes wherever the last call ran out of bytes. Decompress points the base
 * reader at the new bytes and runs ReadBitmapImage, which calls one reader per stage until a read
 * has to wait. Each reader moves mReadStage on only after all of its bytes are there. The stages
 * run file header, header size, info header, optional colour table, pixel allocation and rows, and
 * the row offset from the file header sets where the rows are read.
 */
#include "CDecompressBmp.h"
#include "UMemory.h"

namespace {

// Byte sizes of the file header and of the four info header forms accepted; the first four bytes
// of an info header hold its own size.
enum : u32 { kFileHeaderSize = 14, kCoreHeaderSize = 12, kInfoHeaderSize = 40, kV4HeaderSize = 108,
	kV5HeaderSize = 124 };
enum : u32 { kNoCompression = 0 };

inline u16 ReadLE16(const u8 *inData)
{
	return (u16)(inData[0] | inData[1] << 8);
}

inline u32 ReadLE32(const u8 *inData)
{
	return (u32)inData[0] | (u32)inData[1] << 8 | (u32)inData[2] << 16 | (u32)inData[3] << 24;
}

bool IsListedDepth(u32 inDepth)
{
	return inDepth == 1 || inDepth == 4 || inDepth == 8 || inDepth == 16 || inDepth == 24 || inDepth == 32;
}

bool IsListedHeader(u32 inSize)
{
	return inSize == kCoreHeaderSize || inSize == kInfoHeaderSize || inSize == kV4HeaderSize || inSize == kV5HeaderSize;
}

}

CDecompressBitmap::CDecompressBitmap(u32 inTotalSize, bool inSilent)
	: CDecompressImage(inTotalSize, inSilent, true), mReadStage(stage_FileHeader), mFileColors(nullptr),
	  mRowsOffset(0), mHeaderSize(0), mFileColorCount(0), mFileColorSize(4)
{
}

CDecompressBitmap::~CDecompressBitmap()
{
	UMemory::Dispose(mFileColors);
}

bool CDecompressBitmap::Decompress(const void *inData, u32 inBytes)
{
	mBuffer = (const u8 *)inData;
	mBytesInBuffer = inBytes;
	// The result reports progress: true only when at least one more row was stored during this
	// call, so a call that reads only headers returns false.
	u32 rowsBefore = mReadRows;
	try {
		ReadBitmapImage();
	} catch (const CErrorMessage &error) {
		// The raw table is disposed and nulled on error so the destructor does not dispose it a
		// second time; the error is still shown and passed on.
		UMemory::Dispose(mFileColors);
		mFileColors = nullptr;
		ShowError(error);
		throw;
	}
	return mReadRows != rowsBefore;
}

void CDecompressBitmap::ReadBitmapImage()
{
	// A stage that returns false is waiting for bytes and is retried at the same stage by the next
	// call; the stage past the rows, stage_Complete, marks the image complete.
	for (;;) {
		bool advanced = false;
		switch (mReadStage) {
			case stage_FileHeader: advanced = ReadFileHeader(); break;
			case stage_HeaderSize: advanced = ReadHeaderSize(); break;
			case stage_InfoHeader: advanced = ReadInfoHeader(); break;
			case stage_ColorTable: advanced = ReadColorTable(); break;
			case stage_AllocPixels:
				// The pixel block starts cleared, so rows not yet read stay zero; mOffset then
				// jumps to the file header's row offset, past anything between the colour table
				// and the rows.
				mPixmap.data = UMemory::NewClear((size_t)mPixmap.rowBytes * mPixmap.height);
				mOffset = mRowsOffset;
				mReadStage = stage_Rows;
				advanced = true;
				break;
			case stage_Rows: advanced = ReadRows(); break;
			default:
				mIsComplete = true;
				return;
		}
		if (!advanced) return;
	}
}

bool CDecompressBitmap::ReadFileHeader()
{
	u8 header[kFileHeaderSize];
	if (ReadImage(header, sizeof(header)) == kImageReadWait) return false;
	if (header[0] != 'B' || header[1] != 'M') CErrorMessage::Throw("Not a BITMAP file");
	mRowsOffset = ReadLE32(header + 10);
	mReadStage = stage_HeaderSize;
	return true;
}

bool CDecompressBitmap::ReadHeaderSize()
{
	u8 size[4];
	if (ReadImage(size, sizeof(size)) == kImageReadWait) return false;
	mHeaderSize = ReadLE32(size);
	if (!IsListedHeader(mHeaderSize)) CErrorMessage::Throw(CErrorMessage::error_Unsupported);
	mReadStage = stage_InfoHeader;
	return true;
}

bool CDecompressBitmap::ReadInfoHeader()
{
	u8 header[kV5HeaderSize];
	// The four size bytes are already read, so the rest of the header is mHeaderSize minus 4, at
	// most 120 bytes.
	if (ReadImage(header, mHeaderSize - 4) == kImageReadWait) return false;
	s64 width, height;
	u32 depth, used = 0;
	// The 12-byte core header has 16-bit sizes and 3-byte colour entries; the longer ones have
	// signed 32-bit sizes, a compression word that must be zero and, at offset 28 here, the count
	// of colours used.
	if (mHeaderSize == kCoreHeaderSize) {
		width = ReadLE16(header);
		height = ReadLE16(header + 2);
		depth = ReadLE16(header + 6);
		mFileColorSize = 3;
	} else {
		width = (s32)ReadLE32(header);
		height = (s32)ReadLE32(header + 4);
		depth = ReadLE16(header + 10);
		if (ReadLE32(header + 12) != kNoCompression) CErrorMessage::Throw(CErrorMessage::error_Unsupported);
		used = ReadLE32(header + 28);
	}
	if (!IsListedDepth(depth)) CErrorMessage::Throw(CErrorMessage::error_Unsupported);
	InitPixmap(width, height, depth);
	u32 tableStart = kFileHeaderSize + mHeaderSize;
	// The colour table lies between the end of the info header and the rows, so rows starting
	// before that end are a structure error.
	if (mRowsOffset < tableStart) CErrorMessage::Throw(CErrorMessage::error_Structure);
	if (depth <= 8) {
		// Example: depth 8, a 40-byte header, no used count and rows at 1078 give full 256 and
		// room (1078 - 54) / 4 = 256; rows at 66 give room 3, and the rest of the 256-entry table
		// stays zero.
		u32 full = 1u << depth;
		u32 count = used && used < full ? used : full;
		u32 room = (mRowsOffset - tableStart) / mFileColorSize;
		mFileColorCount = count < room ? count : room;
		mPixmap.colorCount = full;
		mPixmap.colorTab = (u32 *)UMemory::NewClear(full * 4);
	}
	// Depths above 8, or no room for a table, leave the count at zero and go straight to the
	// pixels.
	mReadStage = mFileColorCount ? stage_ColorTable : stage_AllocPixels;
	return true;
}

// A top-down file (negative height) fills from the top; sizes past the cap are refused before any allocation.
void CDecompressBitmap::InitPixmap(s64 inWidth, s64 inHeight, u32 inDepth)
{
	if (inWidth < 0) CErrorMessage::Throw(CErrorMessage::error_Structure);
	if (inHeight < 0) {
		mBottomTopUpdate = false;
		inHeight = -inHeight;
	}
	// Rows are padded to 4 bytes: depth 24 and width 5 give (120 + 31) / 32 * 4 = 16 bytes.
	u64 rowBytes = ((u64)inDepth * (u64)inWidth + 31) / 32 * 4;
	if (rowBytes > 0xFFFFFFFF || (u64)inHeight > 0xFFFFFFFF) CErrorMessage::Throw(CErrorMessage::error_Unsupported);
	CheckImageSize((u32)inWidth, (u32)inHeight, (u32)rowBytes);
	mPixmap.width = (u32)inWidth;
	mPixmap.height = (u32)inHeight;
	mPixmap.depth = inDepth;
	mPixmap.rowBytes = (u32)rowBytes;
}

bool CDecompressBitmap::ReadColorTable()
{
	u32 size = mFileColorCount * mFileColorSize;
	// Allocated only on the first try, so a call that waits keeps the buffer for the next one.
	if (!mFileColors) mFileColors = UMemory::New(size);
	if (ReadImage(mFileColors, size) == kImageReadWait) return false;
	const u8 *entry = (const u8 *)mFileColors;
	u8 *table = (u8 *)mPixmap.colorTab;
	// File entries hold blue, green, red (and a fourth byte after the longer headers); each
	// becomes red, green, blue, 0 in a 4-byte slot.
	for (u32 i = 0; i < mFileColorCount; i++, entry += mFileColorSize, table += 4) {
		table[0] = entry[2];
		table[1] = entry[1];
		table[2] = entry[0];
		table[3] = 0;
	}
	UMemory::Dispose(mFileColors);
	mFileColors = nullptr;
	mReadStage = stage_AllocPixels;
	return true;
}

bool CDecompressBitmap::ReadRows()
{
	while (mReadRows < mPixmap.height) {
		// Bottom-up files store the last row first: with height 3, reads 0, 1 and 2 go to rows 2,
		// 1 and 0.
		u32 row = mBottomTopUpdate ? mPixmap.height - 1 - mReadRows : mReadRows;
		u8 *data = (u8 *)mPixmap.data + (size_t)row * mPixmap.rowBytes;
		if (ReadImage(data, mPixmap.rowBytes) == kImageReadWait) return false;
		ConvertRow(data);
		mReadRows++;
	}
	mReadStage = stage_Complete;
	return true;
}

// 16-bit words are rotated right by one bit, the form the pixel copy turns back; 24 and 32 bits become red first.
void CDecompressBitmap::ConvertRow(u8 *ioRow) const
{
	u32 width = mPixmap.width;
	switch (mPixmap.depth) {
		case 16:
			for (u32 x = 0; x < width; x++) {
				u16 v = ReadLE16(ioRow + 2 * x);
				// Example: 0x0001 becomes 0x8000, and 0x8000 becomes 0x4000.
				v = (u16)((v >> 1) | (v << 15));
				UMemory::Copy(ioRow + 2 * x, &v, 2);
			}
			break;
		case 24:
		case 32: {
			// Bytes 0 and 2 of each 3- or 4-byte pixel swap; depths 1 to 8 stay as read, as
			// indexes into the colour table.
			u32 step = mPixmap.depth / 8;
			for (u32 x = 0; x < width; x++) {
				u8 *p = ioRow + (size_t)x * step;
				u8 blue = p[0];
				p[0] = p[2];
				p[2] = blue;
			}
			break;
		}
	}
}
