#pragma once
// The incremental decoder of uncompressed bitmap files: rows fill in from the bottom (or from the top for a file
// with a negative height) as the bytes arrive.
#include "CDecompressImage.h"

class CDecompressBitmap : public CDecompressImage {
public:
	CDecompressBitmap(u32 inTotalSize, bool inSilent);
	~CDecompressBitmap() override;
	bool Decompress(const void *inData, u32 inBytes) override;

protected:
	enum {
		stage_FileHeader = 1,
		stage_HeaderSize,
		stage_InfoHeader,
		stage_ColorTable,
		stage_AllocPixels,
		stage_Rows,
		stage_Complete
	};

	void ReadBitmapImage();
	bool ReadFileHeader();
	bool ReadHeaderSize();
	bool ReadInfoHeader();
	bool ReadColorTable();
	bool ReadRows();
	void InitPixmap(s64 inWidth, s64 inHeight, u32 inDepth);
	void ConvertRow(u8 *ioRow) const;

	u8 mReadStage;
	TPtr mFileColors;	// the colour table as read, kept only while it is converted
	u32 mRowsOffset;	// where the file header says the rows start
	u32 mHeaderSize;
	u32 mFileColorCount;
	u32 mFileColorSize;	// 3 bytes an entry after the 12-byte header, else 4
};
