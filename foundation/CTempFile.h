#pragma once
// Data kept in a file of its own in the temporary folder, under a generated name.
#include "Base.h"
#include "UDateTime.h"

class CTempFile {
public:
	CTempFile();
	virtual ~CTempFile();
	virtual void SetTempFile(const u8 *inName, u32 inTypeCode);
	virtual bool WriteFileData(const void *inData, u32 inSize);
	virtual bool ReadFileData(void *outData, u32 inSize);
	virtual bool ReadFileData(u32 inOffset, void *outData, u32 inSize);
	virtual THdl ReadFileData(u32 *outType);	// the whole file; the caller disposes it
	virtual bool CompareFileName(const u8 *inName, u8 *outTempName);
	virtual bool IsValidFile();
	virtual void DeleteFile();
	virtual void MoveToTrash();

	void SetFileInfo(const u8 *inInfo);
	bool GetFileInfo(u8 *outInfo, u32 inMaxSize) const;
	bool SaveFileAs();
	u32 GetVirtualTypeCode() const { return mTypeCode; }
	u32 GetFileSize() const;

	static u32 mTempCount;

protected:
	void ClearFields();
	TFileSysRef mFile;
	u8 mFileName[256];
	u8 mTempFileName[20];
	u32 mTypeCode;
	u8 mFileInfo[64];
};

// Scrambled on disk, and able to tell whether the file was changed since it was written.
class CEncodedTempFile : public CTempFile {
public:
	enum { kPasses = 8 };
	CEncodedTempFile();
	~CEncodedTempFile() override;
	void SetTempFile(const u8 *inName, u32 inTypeCode) override;
	bool WriteFileData(const void *inData, u32 inSize) override;
	THdl ReadFileData(u32 *outType) override;
	using CTempFile::ReadFileData;
	bool IsValidFile() override;
	void DeleteFile() override;

	bool EncodeFileData(const void *inData, u32 inSize);
	void EncodeBuffer(void *ioData, u32 inSize);
	void DecodeBuffer(void *ioData, u32 inSize) const;

protected:
	void ClearEncoding();
	bool mWasEncoded;
	u32 mFileSize;
	SDateTimeStamp mCreatedDate;
	s32 mFileCrcStart;
	u32 mFileCrc;
	s32 mFileAdlerStart;
	u32 mFileAdler;
	u32 mEncodingOffset[kPasses];
	u32 mWindowSize;	// both sums cover this many bytes of the first write
};

// A ring buffer of fixed capacity in a temporary file.
class CPurgedTempFile : public CTempFile {
public:
	explicit CPurgedTempFile(u32 inCapacity);
	bool WriteFileData(const void *inData, u32 inSize) override;
	bool ReadFileData(void *outData, u32 inSize) override;
	using CTempFile::ReadFileData;
	u32 GetFreeBytes() const;
	u32 GetWaitingBytes() const;

protected:
	bool Transfer(u32 inPosition, void *ioData, u32 inSize, bool inWrite);
	u32 mCapacity;
	u32 mWritePos;
	u32 mReadPos;
};

// The same interface over a named file in a given folder.
class CGeneralFile : public CTempFile {
public:
	explicit CGeneralFile(bool inTrashOnDispose = false);
	~CGeneralFile() override;
	void DeleteFile() override;
	void MoveToTrash() override;
	virtual void SetGeneralFile(TFileSysRef inFolder, const u8 *inName, u32 inTypeCode, bool inCreate);
	virtual bool SaveFileAs();

protected:
	bool mTrashOnDispose;
};
