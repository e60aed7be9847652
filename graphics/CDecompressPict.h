#pragma once
// The incremental decoder of PICT files, versions 1 and 2: the pixels of the first bitmap, pixmap or
// direct-pixel opcode; the drawing opcodes before it are skipped by their data lengths. Pictures of QuickTime JPEG
// are assembled from their JPEG streams, band under band.
#include "CDecompressImage.h"

class CDecompressJpeg;

struct SMacRect {
	s16 top, left, bottom, right;
};

// The pixel map record as stored after its rowBytes.
struct SMacPixMap {
	SMacRect bounds;
	u16 pmVersion, packType;
	u32 packSize, hRes, vRes;
	u16 pixelType, pixelSize, cmpCount, cmpSize;
	u32 planeBytes, pmTable, pmReserved;
};

class CDecompressPict : public CDecompressImage {
public:
	CDecompressPict(u32 inTotalSize, bool inSilent);
	~CDecompressPict() override;
	bool Decompress(const void *inData, u32 inBytes) override;

protected:
	enum : u8 {
		stage_Size = 1, stage_Frame, stage_VersionOp, stage_Version, stage_OpCodes, stage_Rows32, stage_Rows8,
		stage_RowsN, stage_SearchJpeg, stage_ReadJpeg, stage_Complete
	};

	bool ReadPictImage();
	bool RunStage();

	// Each returns false, nothing consumed, while its bytes have not all arrived.
	bool ReadByte(u8 &outValue);
	bool ReadWord(u16 &outValue);
	bool ReadDWord(u32 &outValue);
	bool ReadMacRect(SMacRect &outRect);
	bool ReadPixmap(SMacPixMap &outPixmap);
	// A table of at least inMinCount entries (red, green, blue, 0), or nil to wait; the caller disposes it.
	TPtr ReadColourTable(u32 inMinCount, u32 &outCount);
	bool ReadOpCode(u16 &outOpCode);
	bool ReadVersion();

	// Opcode handlers: true when done, false to wait (the opcode's data is then read again whole).
	bool ReadOpCodes();
	bool DoOpCode(u16 inOpCode);
	bool SkipFixed(u16 inOpCode);
	bool SkipText(u16 inOpCode);
	bool PixPat();
	bool SkipPolyOrRegion();
	bool SkipPatternRows(u16 inRowBytes, const SMacRect &inBounds);
	bool BitsRect(bool inRegion);
	bool OpCode9A(bool inRegion);
	bool LongComment();
	bool DoBitmap(u16 inRowBytes, bool inRegion);
	bool DoPixmap(u16 inRowBytes, bool inRegion, bool inColourTable);
	bool SkipRectsAndMode(bool inRegion);

	static u32 CalcDestBPP(u32 inPixelSize);
	// Takes the colour table (a pointer block) from here on.
	void InitPixmap(const SMacRect &inBounds, u32 inDepth, TPtr inColourTab, u32 inColourCount);

	// JPEG bands: the picture's image is assembled from them directly; its pixmap holds no pixels.
	bool SearchJpeg(bool &outFound);	// false to wait
	void InitJpeg(bool inFound);
	bool ReadJpeg();
	bool FeedJpeg();
	bool TakeJpegSize();
	void GrowImage(u32 inHeight);
	void CopyJpegRows();
	void EndJpeg();
	void SearchNextJpeg();
	void DeleteJpeg();

	// Row stages: true when every row is in; they leave mReadRows at the complete rows.
	bool Unpack8Bits(u16 inRowBytes);
	bool UnpackBits(u16 inRowBytes, u32 inPixelSize);
	bool Unpack32Bits(u16 inRowBytes, u32 inComponents);
	bool UnpackRows(u16 inRowBytes, u32 inPixelSize, u32 inComponents);
	// The stored bytes of one row (packed or not) into outData; false to wait.
	bool ReadRowData(u32 inRowWidth, bool inPacked, u8 *outData, u32 &outSize);

	u8 mReadStage;
	bool mReadOpCode;
	u8 mVersion;
	u16 mOpCode;
	u16 mRowBytes;
	u16 mPixelMode;
	CDecompressJpeg *mJpeg;	// the current band's decoder, owned
	u32 mJpegStart;		// file offset of the current band; 0 before the first
	u32 mJpegFirstRow;	// picture rows above the current band
	bool mFirstJpeg;	// no band has given the picture rows yet
	bool mNewJpeg;		// the current band's size is not taken yet
	bool mJpegChanged;	// this call changed the picture's image, perhaps without new rows (a progressive pass)
};
