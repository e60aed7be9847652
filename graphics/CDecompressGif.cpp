/*
 * Decodes a GIF stream a piece at a time, image by image, into the base class's 8-bit pixmap, each
 * reader resuming at the stage where the previous call had to wait. ReadGifImage runs the header,
 * the global colour table and then ReadBlocks, which steps through separators, extensions, image
 * descriptors, local tables and the LZW data. UnpackImage pulls variable-width codes out of
 * sub-blocks with NextCode and ReadSubBlock, TakeCode expands them through the code table, and
 * PutPixels gathers the bytes into a line buffer that PutLine stores by row. Finishing an image
 * ends the call, and the next call clears the pixmap before the following image.
 */
#include "CDecompressGif.h"
#include "UError.h"
#include "UMemory.h"

namespace {

enum : u8 { stage_Header = 1, stage_GlobalTable, stage_Blocks, stage_End };
enum : u8 {
	block_Separator = 1, block_Descriptor, block_LocalTable, block_CodeSize, block_Data, block_Extension
};
// UnpackImage loops while the stage is below unpack_End, so unpack_Length, unpack_SubBlock and
// unpack_Codes all mean decoding is under way.
enum : u8 { unpack_Start = 1, unpack_Length, unpack_SubBlock, unpack_Codes, unpack_End = 11, unpack_Complete };
enum : u8 {
	ext_Label = 16, ext_SubBlocks = 17, ext_Done = 18,
	label_PlainText = 0x01, label_Control = 0xF9, label_Application = 0xFF
};

const u32 kPaletteEntries = 256;
// Interlace passes: rows 0, 8, 16 and on, then 4, 12 and on, then 2, 6 and on, then the odd rows.
const u32 kPassStart[] = {0, 4, 2, 1};
const u32 kPassStep[] = {8, 8, 4, 2};
const u32 kPassCount = 4;
// Most strings are this short or shorter: copied in place, as a library call would cost more than the copy.
const u32 kShortString = 8;

// The stream's numbers are little-endian.
u16 ReadLE16(const u8 *inData) { return (u16)(inData[0] | inData[1] << 8); }

bool Waiting(u32 inRead) { return inRead == kImageReadWait; }

// Rows copied below a stored interlaced row, so the picture fills in coarse to fine.
u32 InterlaceFill(u32 inRow)
{
	// Example: row 0 covers rows 0 to 7, row 4 covers 4 to 7, row 2 covers 2 and 3, and an odd row
	// only itself.
	if (inRow % 8 == 0) return 7;
	if (inRow % 4 == 0) return 3;
	return inRow % 2 == 0 ? 1 : 0;
}

}

// The old code and token start at -1, meaning no previous code since the last clear.
CDecompressGif::CDecompressGif(u32 inTotalSize, bool inSilent)
	: CDecompressImage(inTotalSize, inSilent, false), mGifHeader(), mGifInfo(), mImageInfo(), mImgBlock(),
	  mCtrBlock(), mIsCompleteImage(false), mStage(stage_Header), mImageStage(0), mUnpackStage(0),
	  mExtensionStage(0), mCodeSize(0), mBits2(0), mCodeSize1(0), mCodeSize2(0), mNextCode(0), mThisCode(0),
	  mOldToken(-1), mOldCode(-1), mBitsLeft(0), mCodeBits(0), mBlockSize(0), mLine(0), mByte(0), mPass(0),
	  mRowsStored(0), mpCurrentByte(nullptr), mpLastByte(nullptr), mpReadBuffer(), mLineBuffer(nullptr),
	  mpFirstCodeStack(), mpLastCodeStack(), mpCodeStack()
{
}

CDecompressGif::~CDecompressGif()
{
	FreeLineBuffer();
}

bool CDecompressGif::Decompress(const void *inData, u32 inBytes)
{
	mBuffer = (const u8 *)inData;
	mBytesInBuffer = inBytes;
	// After a finished image, the next call of an unfinished stream clears the pixmap before the
	// following image is decoded into it.
	if (!mIsComplete && mIsCompleteImage) {
		ClearPixmap();
		mIsCompleteImage = false;
	}
	bool completedBefore = mIsCompleteImage;
	try {
		bool stored = ReadGifImage();
		// Completing an image is news even when its last rows arrived in an earlier call.
		return stored || (mIsCompleteImage && !completedBefore);
	} catch (const CErrorMessage &error) {
		FreeLineBuffer();
		ShowError(error);
		throw;
	}
}

// True when rows were stored during the call: later interlace passes change rows without raising the count.
bool CDecompressGif::ReadGifImage()
{
	mRowsStored = 0;
	while (!mIsComplete) {
		if (mStage == stage_Header) {
			if (!ReadHeader()) break;
		} else if (mStage == stage_GlobalTable) {
			// A wait here keeps the stage, so the table is read again by the next call.
			if ((mGifInfo.flags & 0x80) && !ReadColorTable(mGifInfo)) break;
			mStage = stage_Blocks;
			mImageStage = block_Separator;
		} else if (mStage == stage_Blocks) {
			if (!ReadBlocks()) break;
		} else {
			mIsComplete = true;
		}
	}
	return mRowsStored != 0;
}

bool CDecompressGif::ReadHeader()
{
	u8 header[13];
	if (Waiting(ReadImage(header, sizeof header))) return false;
	if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F') CErrorMessage::Throw("Not a GIF file");
	UMemory::Copy(mGifHeader.sig, header, 6);
	UMemory::Copy(mGifHeader.screenwidth, header + 6, 2);
	UMemory::Copy(mGifHeader.screendepth, header + 8, 2);
	mGifHeader.flags = header[10];
	mGifHeader.background = header[11];
	mGifHeader.aspect = header[12];
	mGifInfo.width = ReadLE16(header + 6);
	mGifInfo.depth = ReadLE16(header + 8);
	mGifInfo.bits = (u16)((header[10] & 7) + 1);
	mGifInfo.flags = header[10];
	mGifInfo.background = header[11];
	// The animated view makes a screen image of this size.
	CheckImageSize(mGifInfo.width, mGifInfo.depth, mGifInfo.width);
	mStage = stage_GlobalTable;
	return true;
}

bool CDecompressGif::ReadColorTable(GifInfo &ioInfo)
{
	// Example: bits 1 read 6 bytes, bits 8 read 768.
	return !Waiting(ReadImage(ioInfo.palette, 3u << ioInfo.bits));
}

// False when the stream waits for bytes or an image has just been completed.
bool CDecompressGif::ReadBlocks()
{
	switch (mImageStage) {
		case block_Separator: {
			u8 separator;
			u32 read = ReadImage(&separator, 1, true);
			if (Waiting(read)) return false;
			// A zero byte between blocks is passed over on this stage; any byte other than ',',
			// '!' or 0 ends the stream, as does the stream's own end.
			if (read == kImageReadEnd) mStage = stage_End;
			else if (separator == ',') mImageStage = block_Descriptor;
			else if (separator == '!') {
				mImageStage = block_Extension;
				mExtensionStage = ext_Label;
			} else if (separator != 0) mStage = stage_End;
			return true;
		}
		case block_Descriptor:
			if (!ReadDescriptor()) return false;
			mImageStage = block_LocalTable;
			return true;
		case block_LocalTable:
			if ((mImgBlock.flags & 0x80) && !ReadColorTable(mImageInfo)) return false;
			mImageStage = block_CodeSize;
			return true;
		case block_CodeSize:
			// The byte after the local table is the LZW minimum code size; the pixmap is built
			// only now, once the image's size and tables are known.
			if (Waiting(ReadImage(&mCodeSize, 1))) return false;
			InitPixmap();
			AllocMemory();
			mImageStage = block_Data;
			mUnpackStage = unpack_Start;
			return true;
		case block_Data:
			// Returning false after an image stops ReadGifImage, so each call finishes at most one
			// image.
			if (!UnpackImage(mCodeSize)) return false;
			mIsCompleteImage = true;
			mImageStage = block_Separator;
			return false;
		default:
			if (!PutExtension()) return false;
			mImageStage = block_Separator;
			return true;
	}
}

bool CDecompressGif::ReadDescriptor()
{
	u8 block[9];
	if (Waiting(ReadImage(block, sizeof block))) return false;
	mImgBlock.left = ReadLE16(block);
	mImgBlock.top = ReadLE16(block + 2);
	mImgBlock.width = ReadLE16(block + 4);
	mImgBlock.depth = ReadLE16(block + 6);
	mImgBlock.flags = block[8];
	mImageInfo.width = mImgBlock.width;
	mImageInfo.depth = mImgBlock.depth;
	mImageInfo.bits = (u16)((block[8] & 7) + 1);
	mImageInfo.flags = block[8];
	mImageInfo.background = 0;
	return true;
}

// Tables always have 256 entries, so any index a code can give has a colour (black past the file's table).
// A file without tables gets black and white as its first two entries.
void CDecompressGif::InitPixmap()
{
	FreeLineBuffer();
	ClearPixmap();
	// An image left by the one before (drawn after it was taken) is of that one's size.
	UGraphics::DisposeImage(mImage);
	mImage = nullptr;
	CheckImageSize(mImageInfo.width, mImageInfo.depth, mImageInfo.width);
	// A local table is preferred over the global one.
	const GifInfo *source = (mImageInfo.flags & 0x80) ? &mImageInfo : (mGifInfo.flags & 0x80) ? &mGifInfo : nullptr;
	u8 *table = (u8 *)UMemory::NewClear(kPaletteEntries * 4);
	mPixmap.colorTab = (u32 *)table;
	if (source) {
		u32 count = 1u << source->bits;
		// Entries of 3 bytes go into 4-byte slots in file order, the fourth byte left zero.
		for (u32 i = 0; i < count; i++) UMemory::Copy(table + 4 * i, source->palette + 3 * i, 3);
	} else {
		// Entry 1 becomes white; entry 0 stays zero, black.
		UMemory::Fill(table + 4, 3, 0xFF);
	}
	mPixmap.colorCount = kPaletteEntries;
	mPixmap.width = mImageInfo.width;
	mPixmap.height = mImageInfo.depth;
	mPixmap.depth = 8;
	mPixmap.rowBytes = mImageInfo.width;
	mLine = 0;
	mByte = 0;
	mPass = 0;
}

void CDecompressGif::AllocMemory()
{
	mPixmap.data = UMemory::NewClear((size_t)mPixmap.rowBytes * mPixmap.height);
}

bool CDecompressGif::PutExtension()
{
	while (mExtensionStage != ext_Done) {
		if (mExtensionStage == ext_Label) {
			u8 label;
			if (Waiting(ReadImage(&label, 1))) return false;
			// Labels that collide with the stage numbers are other labels too.
			bool known = label == label_Control || label == label_PlainText || label == label_Application;
			// A known label becomes the stage itself, so the next pass reads that extension's
			// fixed block; any other label goes straight to skipping sub-blocks.
			mExtensionStage = known ? label : (u8)ext_SubBlocks;
		} else if (mExtensionStage == label_Control) {
			u8 block[6];
			if (Waiting(ReadImage(block, sizeof block))) return false;
			mCtrBlock.blocksize = block[0];
			mCtrBlock.flags = block[1];
			mCtrBlock.delay = ReadLE16(block + 2);
			mCtrBlock.transparent_colour = block[4];
			mCtrBlock.terminator = block[5];
			mExtensionStage = ext_Done;
		} else if (mExtensionStage == label_PlainText || mExtensionStage == label_Application) {
			u8 block[13];
			// Plain text carries a 12-byte block and the application extension an 11-byte one,
			// each after its size byte; their sub-blocks are skipped next.
			if (Waiting(ReadImage(block, mExtensionStage == label_PlainText ? 13 : 12))) return false;
			mExtensionStage = ext_SubBlocks;
		} else if (!SkipSubBlocks()) {
			return false;
		}
	}
	return true;
}

bool CDecompressGif::SkipSubBlocks()
{
	for (;;) {
		u8 length;
		if (Waiting(ReadImage(&length, 1))) return false;
		if (!length) break;
		SkipImage(length);
	}
	mExtensionStage = ext_Done;
	return true;
}

// True once the image is complete.
bool CDecompressGif::UnpackImage(u8 inCodeSize)
{
	if (mUnpackStage == unpack_Start) {
		if (inCodeSize < 2 || inCodeSize > 8) CErrorMessage::Throw("Bad symbol size");
		// Example: code size 8 gives clear code 256, end code 257, first free code 258 and 9-bit
		// codes.
		mBits2 = (u16)(1u << inCodeSize);
		ResetTable();
		mThisCode = 0;
		mCodeBits = 0;
		mpCurrentByte = mpLastByte = mpReadBuffer;
		mBitsLeft = 0;
		FreeLineBuffer();
		mLineBuffer = (u8 *)UMemory::New(mImageInfo.width);
		mUnpackStage = unpack_Length;
	}
	while (mUnpackStage < unpack_End) {
		if (!NextCode()) {
			// NextCode is false either while waiting or when ReadSubBlock met the terminator and
			// set unpack_End; only the latter ends the image.
			if (mUnpackStage == unpack_End) break;
			return false;
		}
		u16 code = (u16)mThisCode;
		// The accumulator is cleared only after a whole code, so a code split across calls keeps
		// its partial bits.
		mThisCode = 0;
		mCodeBits = 0;
		if (!TakeCode(code)) mUnpackStage = unpack_End;
	}
	FreeLineBuffer();
	mUnpackStage = unpack_Complete;
	return true;
}

// False while the bits wait for their sub-block, or when the image ended at its block terminator.
bool CDecompressGif::NextCode()
{
	// Codes are packed lowest bit first and may span bytes: a 9-bit code with 3 bits used of the
	// current byte takes that byte's upper 5 bits, then the next byte's low 4.
	while (mCodeBits < mCodeSize1) {
		if (mpCurrentByte == mpLastByte) {
			if (!ReadSubBlock()) return false;
			continue;
		}
		u32 count = 8u - mBitsLeft;
		if (count > (u32)(mCodeSize1 - mCodeBits)) count = mCodeSize1 - mCodeBits;
		u32 bits = (u32)(*mpCurrentByte >> mBitsLeft) & ((1u << count) - 1);
		mThisCode = (s16)(mThisCode | bits << mCodeBits);
		mCodeBits = (u16)(mCodeBits + count);
		mBitsLeft = (u16)(mBitsLeft + count);
		if (mBitsLeft == 8) {
			mpCurrentByte++;
			mBitsLeft = 0;
		}
	}
	return true;
}

bool CDecompressGif::ReadSubBlock()
{
	// The stage turns to unpack_SubBlock once the length is read, so a wait on the data does not
	// read the length again.
	if (mUnpackStage != unpack_SubBlock) {
		if (Waiting(ReadImage(&mBlockSize, 1))) return false;
		if (!mBlockSize) {
			// Only a non-interlaced image with every row stored may end at a zero length without
			// an end code.
			if (!IsInterlaced() && mLine >= mPixmap.height) {
				// The terminator is left for the stream reader.
				mOffset--;
				mUnpackStage = unpack_End;
				return false;
			}
			CErrorMessage::Throw(CErrorMessage::error_Structure);
		}
		mUnpackStage = unpack_SubBlock;
	}
	if (Waiting(ReadImage(mpReadBuffer, mBlockSize))) return false;
	mpCurrentByte = mpReadBuffer;
	mpLastByte = mpReadBuffer + mBlockSize;
	mBitsLeft = 0;
	mUnpackStage = unpack_Codes;
	return true;
}

void CDecompressGif::ResetTable()
{
	mNextCode = (s16)(mBits2 + 2);
	mCodeSize1 = (u16)(mCodeSize + 1);
	// Codes widen when the next code reaches this threshold: 9-bit codes widen at 512.
	mCodeSize2 = (u16)(1u << mCodeSize1);
	mOldCode = -1;
	mOldToken = -1;
}

// False at the end code.
bool CDecompressGif::TakeCode(u16 inCode)
{
	if (inCode == mBits2 + 1) return false;
	// A code may be at most the next free one; equal to it, it names the string being defined.
	if (inCode > (u16)mNextCode) CErrorMessage::Throw(CErrorMessage::error_Structure);
	if (inCode == mBits2) {
		ResetTable();
		return true;
	}
	// The string pushed from its end backwards; a chain is shorter than the table, so the first byte fits too.
	u8 *end = mpFirstCodeStack + kGifCodeLimit, *stack = end;
	u16 code = inCode;
	// The next free code stands for the previous string plus its own first byte, which is
	// mOldToken.
	if (code == (u16)mNextCode) {
		if (mOldCode < 0) CErrorMessage::Throw(CErrorMessage::error_Structure);
		*--stack = (u8)mOldToken;
		code = (u16)mOldCode;
	}
	// Codes below the clear code are single bytes; above it, each entry gives its last byte and
	// its prefix code.
	while (code >= mBits2) {
		*--stack = mpLastCodeStack[code];
		code = mpCodeStack[code];
	}
	u8 first = (u8)code;
	mOldToken = first;
	*--stack = first;
	PutPixels(stack, (u32)(end - stack));
	// A new entry is the previous code's string plus this string's first byte, added only once a
	// code follows the last clear and while the table has room.
	if (mNextCode < (s16)kGifCodeLimit && mOldCode >= 0) {
		mpCodeStack[mNextCode] = (u16)mOldCode;
		mpLastCodeStack[mNextCode] = first;
		mNextCode++;
		// Example: adding entry 511 makes the next code 512, so 9-bit codes become 10-bit with the
		// next widening at 1024; the width stops at 12.
		if ((u16)mNextCode >= mCodeSize2 && mCodeSize1 < 12) {
			mCodeSize1++;
			mCodeSize2 = (u16)(mCodeSize2 << 1);
		}
	}
	mOldCode = (s16)inCode;
	return true;
}

void CDecompressGif::PutPixels(const u8 *inPixels, u32 inCount)
{
	u32 width = mImageInfo.width;
	while (inCount) {
		// A string may run over several lines; each full line is stored at mLine before the next
		// row is chosen.
		u32 count = width - mByte < inCount ? width - mByte : inCount;
		u8 *to = mLineBuffer + mByte;
		if (count <= kShortString) {
			for (u32 i = 0; i < count; i++) to[i] = inPixels[i];
		} else {
			UMemory::Copy(to, inPixels, count);
		}
		inPixels += count;
		inCount -= count;
		mByte = (u16)(mByte + count);
		if (mByte == width) {
			PutLine(mLineBuffer, mLine);
			mByte = 0;
			AdvanceLine();
		}
	}
}

// Past the last row, and after the last interlace pass, the row stays at the height: further pixels are dropped.
void CDecompressGif::AdvanceLine()
{
	u32 height = mPixmap.height;
	if (mLine >= height) return;
	if (!IsInterlaced()) {
		mLine++;
		return;
	}
	// Example with height 10: pass 0 stores rows 0 and 8, pass 1 row 4, pass 2 rows 2 and 6, pass
	// 3 the odd rows; after row 9 the row becomes 10.
	mLine += kPassStep[mPass];
	while (mLine >= height) {
		if (++mPass >= kPassCount) {
			mLine = height;
			return;
		}
		mLine = kPassStart[mPass];
	}
}

void CDecompressGif::PutLine(const u8 *inLine, u32 inRow)
{
	u32 height = mPixmap.height, width = mPixmap.rowBytes;
	if (inRow >= height) return;
	u8 *rows = (u8 *)mPixmap.data;
	UMemory::Copy(rows + (size_t)inRow * width, inLine, width);
	// In interlaced images mReadRows moves back toward the top at each new pass.
	mReadRows = inRow + 1;
	mRowsStored++;
	if (!IsInterlaced()) return;
	u32 last = inRow + InterlaceFill(inRow);
	if (last >= height) last = height - 1;
	for (u32 row = inRow + 1; row <= last; row++) UMemory::Copy(rows + (size_t)row * width, inLine, width);
	mReadRows = last + 1;
	// An odd row within two of the bottom is the last of the final pass, so every row is final:
	// height 10 and row 9, for example.
	if (inRow % 2 == 1 && inRow + 2 >= height) {
		mReadRows = height;
		mFullUpdate = true;
	}
}

TImage CDecompressGif::GetTransMask()
{
	if (!(mCtrBlock.flags & 1) || !mPixmap.width || !mPixmap.height || !mPixmap.data) return nullptr;
	size_t size = (size_t)mPixmap.rowBytes * mPixmap.height;
	StPtr data(UMemory::New(size));
	const u8 *pixels = (const u8 *)mPixmap.data;
	u8 *mask = (u8 *)(TPtr)data;
	// Each pixel becomes 1 when it equals the transparent index, else 0; index 1 is white, so
	// transparent pixels come out white.
	for (size_t i = 0; i < size; i++) mask[i] = pixels[i] == mCtrBlock.transparent_colour;
	u8 table[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
	u32 colors[2];
	UMemory::Copy(colors, table, sizeof table);
	SPixmap maskMap = {mPixmap.width, mPixmap.height, 8, mPixmap.rowBytes, 2, 0, mask, colors};
	TImage image = UGraphics::NewCompatibleImage(mPixmap.width, mPixmap.height);
	try {
		UGraphics::CopyPixels(image, SPoint(0, 0), maskMap, SPoint(0, 0), mPixmap.width, mPixmap.height, 0);
	} catch (...) {
		// The new image is disposed if the copy throws, and the error is passed on.
		UGraphics::DisposeImage(image);
		throw;
	}
	return image;
}

void CDecompressGif::FreeLineBuffer()
{
	// Nulled because it is freed from several places: a new image, the start and end of unpacking,
	// errors and the destructor.
	UMemory::Dispose((TPtr)mLineBuffer);
	mLineBuffer = nullptr;
}
