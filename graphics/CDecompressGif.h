#pragma once
// The incremental GIF decoder: one image of the stream per run of calls, into an 8-bit indexed pixmap.
#include "CDecompressImage.h"

// The first 13 bytes of the file, as they stand.
struct GIFHEADER {
	u8 sig[6];
	u8 screenwidth[2];
	u8 screendepth[2];
	u8 flags;
	u8 background;
	u8 aspect;
};

// The logical screen or the current image, with its colour table (red, green, blue).
struct GifInfo {
	u16 width;
	u16 depth;
	u16 bits;
	u8 flags;
	u16 background;
	u8 palette[768];
};

struct IMAGEBLOCK {
	u16 left;
	u16 top;
	u16 width;
	u16 depth;
	u8 flags;
};

// The last graphic control extension; kept across images until another one replaces it.
struct CONTROLBLOCK {
	u8 blocksize;
	u8 flags;
	u16 delay;
	u8 transparent_colour;
	u8 terminator;
};

enum : u32 { kGifCodeLimit = 4096 };

class CDecompressGif : public CDecompressImage {
public:
	CDecompressGif(u32 inTotalSize, bool inSilent);
	~CDecompressGif() override;
	bool Decompress(const void *inData, u32 inBytes) override;
	// White where the pixel is the transparent index, black elsewhere; nil without one. The caller owns it.
	TImage GetTransMask();

	GIFHEADER mGifHeader;
	GifInfo mGifInfo;
	GifInfo mImageInfo;
	IMAGEBLOCK mImgBlock;
	CONTROLBLOCK mCtrBlock;
	bool mIsCompleteImage;

protected:
	bool ReadGifImage();
	void InitPixmap();
	void AllocMemory();
	bool PutExtension();
	bool UnpackImage(u8 inCodeSize);
	void PutLine(const u8 *inLine, u32 inRow);

private:
	bool ReadHeader();
	bool ReadColorTable(GifInfo &ioInfo);
	bool ReadBlocks();
	bool ReadDescriptor();
	bool SkipSubBlocks();
	bool ReadSubBlock();
	bool NextCode();
	void ResetTable();
	bool TakeCode(u16 inCode);
	void PutPixels(const u8 *inPixels, u32 inCount);
	void AdvanceLine();
	bool IsInterlaced() const { return (mImgBlock.flags & 0x40) != 0; }
	void FreeLineBuffer();

	u8 mStage;
	u8 mImageStage;
	u8 mUnpackStage;
	u8 mExtensionStage;
	u8 mCodeSize;
	u16 mBits2;
	u16 mCodeSize1;
	u16 mCodeSize2;
	s16 mNextCode;
	s16 mThisCode;
	s16 mOldToken;
	s16 mOldCode;
	u16 mBitsLeft;
	u16 mCodeBits;	// bits of mThisCode assembled so far
	u8 mBlockSize;
	u32 mLine;	// wider than a row number: interlace steps past the last row must not wrap
	u16 mByte;
	u16 mPass;
	u32 mRowsStored;	// rows stored during the current call
	const u8 *mpCurrentByte;
	const u8 *mpLastByte;
	u8 mpReadBuffer[255];
	u8 *mLineBuffer;
	u8 mpFirstCodeStack[kGifCodeLimit];
	u8 mpLastCodeStack[kGifCodeLimit];
	u16 mpCodeStack[kGifCodeLimit];
};
