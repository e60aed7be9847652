#pragma once
// JPEG files through libjpeg, decoded as their bytes arrive; files of several scans sharpen scan by scan.
#include "CDecompressImage.h"

// libjpeg's records stay in the .cpp: its header clashes with the platform's own types.
struct SJpegDecoder;

class CDecompressJpeg : public CDecompressImage {
public:
	CDecompressJpeg(u32 inTotalSize, bool inSilent);
	~CDecompressJpeg() override;
	bool Decompress(const void *inData, u32 inBytes) override;

protected:
	enum : u8 { read_Header = 1, read_Start, read_Rows, read_Finish, read_Done };
	enum : u8 { scan_Consume = 1, scan_StartOutput, scan_Rows, scan_FinishOutput };

	bool ReadJpegImage();

	u8 mColorSpace;
	SJpegDecoder *mJpeg;	// nil once the decompressor is destroyed
	u8 mReadStage;
	u8 mScanStage;

private:
	bool ReadHeader();
	void StartImage();
	bool ReadRows();
	bool ReadScans();
	void DestroyDecompressor();
};
