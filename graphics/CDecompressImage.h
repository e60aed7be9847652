#pragma once
// The base of the incremental image decoders, and the error they throw.
#include "UGraphics.h"

// Decoded pixel data and screen images larger than this are refused before anything is allocated;
// the same cap as the screen images' own (kMaxImageBytes of the platform's graphics).
enum : u64 { kMaxDecodedImageBytes = 256u * 1024 * 1024 };

// What every decoder throws; the message is length-prefixed, at most 255 bytes.
class CErrorMessage {
public:
	enum : u8 { error_Memory = 1, error_Unsupported = 2, error_Structure = 3 };
	// Shows the message; the views layer sets it, tests replace it to record the text.
	typedef void (*TDisplayProc)(const u8 *inMessage);

	CErrorMessage();
	void SetErrorMessage(const char *inText);
	void SetErrorMessage(u8 inCode);	// an unknown code leaves the message as it was
	void DisplayErrorMessage() const;	// does not wait for the window to close
	// Returns the procedure it replaces.
	static TDisplayProc SetDisplayProc(TDisplayProc inProc);

	[[noreturn]] static void Throw(const char *inText);
	[[noreturn]] static void Throw(u8 inCode);

	u8 mErrorMessage[256];
};

// ReadImage's answers besides the count read.
enum : u32 {
	kImageReadEnd = 0xFFFFFFFF,	// past the total size, with the no-throw flag
	kImageReadWait = 0xFFFFFFFE	// not yet arrived: nothing consumed
};

class CDecompressImage {
public:
	virtual ~CDecompressImage();
	// inData is the file from its first byte; true when new rows were decoded. Throws CErrorMessage.
	virtual bool Decompress(const void *inData, u32 inBytes) = 0;
	// Rows not decoded yet are white; before the size is known the rectangle is filled white.
	virtual void Draw(TImage inTarget, SPoint inDest, SPoint inSource, u32 inWidth, u32 inHeight, u32 inMode);

	bool GetSize(u32 &outWidth, u32 &outHeight) const;
	bool IsComplete() const { return mIsComplete; }
	// The decoder keeps the image; nil before the size is known.
	TImage GetImagePtr();
	// The caller owns the image from here on (UGraphics::DisposeImage).
	TImage DetachImagePtr();
	// How far the file has been read, and the rows decoded: what a decoder running another one inside needs.
	u32 GetReadOffset() const { return mOffset; }
	u32 GetReadRows() const { return mReadRows; }

protected:
	CDecompressImage(u32 inTotalSize, bool inSilent, bool inBottomUp);

	void InitCompatibleImage();
	void UpdateImage();
	void ClearPixmap();
	// Reads inCount bytes at mOffset: the count, kImageReadWait, or with inNoThrow kImageReadEnd.
	u32 ReadImage(void *outData, u32 inCount, bool inNoThrow = false);
	// Moves mOffset on by hand; a skip past the bytes received makes the next read wait.
	void SkipImage(u32 inCount);
	// Throws "Unsupported format" when the rows or the screen image of this size pass the cap.
	static void CheckImageSize(u32 inWidth, u32 inHeight, u32 inRowBytes);
	// Shows the error unless silent; the decoder's catch then throws it on.
	void ShowError(const CErrorMessage &inError) const;

	const u8 *mBuffer;
	u32 mBufferSize;
	u32 mOffset;
	u32 mBytesInBuffer;
	SPixmap mPixmap;
	TImage mImage;
	u32 mReadRows;
	u32 mUpdateRows;
	bool mSilentFail;
	bool mBottomTopUpdate;
	bool mFullUpdate;
	bool mIsComplete;

private:
	void CopyRows(u32 inFirst, u32 inCount);

	CDecompressImage(const CDecompressImage &) = delete;
	CDecompressImage &operator=(const CDecompressImage &) = delete;
};
