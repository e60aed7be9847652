/*
 * Implements the error that decoders throw and the shared base of the incremental decoders. A
 * decoder points mBuffer and mBytesInBuffer at the file on each call, pulls bytes with ReadImage
 * and SkipImage, writes rows into mPixmap and advances mReadRows. UpdateImage then copies into the
 * screen image mImage, created white on first need, only the rows past mUpdateRows, unless
 * mFullUpdate asks for every decoded row again. Errors are shown through one display procedure
 * shared by all messages.
 */
#include "CDecompressImage.h"
#include "UError.h"
#include "UMemory.h"

namespace {

// Shared by every CErrorMessage; while it is nil, DisplayErrorMessage shows nothing.
CErrorMessage::TDisplayProc gErrorDisplay = nullptr;

// Indexed by error code minus one, so the order must follow error_Memory, error_Unsupported,
// error_Structure.
const char *const kCodeTexts[] = {"Insufficient memory", "Unsupported format", "Invalid file structure"};

}

CErrorMessage::CErrorMessage()
{
	UMemory::Clear(mErrorMessage, sizeof(mErrorMessage));
}

void CErrorMessage::SetErrorMessage(const char *inText)
{
	// Text longer than 255 bytes is cut so that its length fits the first byte.
	u32 length = 0;
	while (inText[length] && length < 255) length++;
	UMemory::Copy(mErrorMessage + 1, inText, length);
	mErrorMessage[0] = (u8)length;
}

void CErrorMessage::SetErrorMessage(u8 inCode)
{
	// A code outside 1 to 3 leaves the message as it was; on a fresh message that is the zero
	// length set by the constructor.
	if (inCode >= error_Memory && inCode <= error_Structure) SetErrorMessage(kCodeTexts[inCode - 1]);
}

void CErrorMessage::DisplayErrorMessage() const
{
	if (gErrorDisplay) gErrorDisplay(mErrorMessage);
}

CErrorMessage::TDisplayProc CErrorMessage::SetDisplayProc(TDisplayProc inProc)
{
	TDisplayProc old = gErrorDisplay;
	gErrorDisplay = inProc;
	return old;
}

void CErrorMessage::Throw(const char *inText)
{
	CErrorMessage error;
	error.SetErrorMessage(inText);
	throw error;
}

void CErrorMessage::Throw(u8 inCode)
{
	CErrorMessage error;
	error.SetErrorMessage(inCode);
	throw error;
}

CDecompressImage::CDecompressImage(u32 inTotalSize, bool inSilent, bool inBottomUp)
	: mBuffer(nullptr), mBufferSize(inTotalSize), mOffset(0), mBytesInBuffer(0), mPixmap(), mImage(nullptr),
	  mReadRows(0), mUpdateRows(0), mSilentFail(inSilent), mBottomTopUpdate(inBottomUp), mFullUpdate(false),
	  mIsComplete(false)
{
}

CDecompressImage::~CDecompressImage()
{
	ClearPixmap();
	if (mImage) UGraphics::DisposeImage(mImage);
}

bool CDecompressImage::GetSize(u32 &outWidth, u32 &outHeight) const
{
	if (!mPixmap.width || !mPixmap.height) return false;
	outWidth = mPixmap.width;
	outHeight = mPixmap.height;
	return true;
}

TImage CDecompressImage::GetImagePtr()
{
	UpdateImage();
	return mImage;
}

TImage CDecompressImage::DetachImagePtr()
{
	UpdateImage();
	TImage image = mImage;
	mImage = nullptr;
	return image;
}

void CDecompressImage::InitCompatibleImage()
{
	// Does nothing until the size is known, and never replaces an existing image, so rows already
	// copied stay.
	if (mImage || !mPixmap.width || !mPixmap.height) return;
	TImage image = UGraphics::NewCompatibleImage(mPixmap.width, mPixmap.height);
	// If filling fails, the new image is disposed before rethrowing, so mImage stays nil and a
	// later call can try again.
	try {
		UGraphics::SetInkColor(image, color_White);
		UGraphics::FillRect(image, SRect(0, 0, (s32)mPixmap.width, (s32)mPixmap.height));
	} catch (...) {
		UGraphics::DisposeImage(image);
		throw;
	}
	mImage = image;
}

void CDecompressImage::UpdateImage()
{
	InitCompatibleImage();
	// Clamped so that no copy reaches past the pixmap's last row.
	u32 readRows = mReadRows < mPixmap.height ? mReadRows : mPixmap.height;
	if (!mImage || !mPixmap.data || !readRows) return;
	// A full update recopies every decoded row; otherwise only the new ones go over: mUpdateRows
	// 10 and readRows 25 copy 15 rows from row 10.
	if (mFullUpdate) {
		CopyRows(0, readRows);
		mFullUpdate = false;
	} else if (readRows > mUpdateRows) {
		CopyRows(mUpdateRows, readRows - mUpdateRows);
	}
	mUpdateRows = readRows;
}

// inFirst counts decoded rows: from the top, or from the bottom for a bottom-up image.
void CDecompressImage::CopyRows(u32 inFirst, u32 inCount)
{
	// Bottom-up rows count from the bottom: with height 100, inFirst 10 and inCount 5 the copy
	// starts at row 85.
	u32 top = mBottomTopUpdate ? mPixmap.height - inFirst - inCount : inFirst;
	StImageLocker lock(mImage);
	SPoint at(0, (s32)top);
	UGraphics::CopyPixels(mImage, at, mPixmap, at, mPixmap.width, inCount, 0);
}

void CDecompressImage::Draw(TImage inTarget, SPoint inDest, SPoint inSource, u32 inWidth, u32 inHeight, u32 inMode)
{
	UpdateImage();
	if (mImage) {
		StImageLocker lock(mImage);
		UGraphics::CopyPixels(inTarget, inDest, mImage, inSource, inWidth, inHeight, inMode);
		return;
	}
	UGraphics::SetInkColor(inTarget, color_White);
	UGraphics::FillRect(inTarget, SRect(inDest.x, inDest.y, (s32)((s64)inDest.x + inWidth),
		(s32)((s64)inDest.y + inHeight)));
}

void CDecompressImage::ClearPixmap()
{
	UMemory::Dispose((TPtr)mPixmap.colorTab);
	UMemory::Dispose((TPtr)mPixmap.data);
	mPixmap = SPixmap();
	mReadRows = 0;
	mUpdateRows = 0;
}

u32 CDecompressImage::ReadImage(void *outData, u32 inCount, bool inNoThrow)
{
	// Summed in 64 bits so that a large count cannot wrap below the total size.
	u64 end = (u64)mOffset + inCount;
	if (end > mBufferSize) {
		if (inNoThrow) return kImageReadEnd;
		CErrorMessage::Throw("Unexpected end");
	}
	// Bytes not yet arrived only wait, and mOffset does not move, so the caller can ask for the
	// same bytes again.
	if (end > mBytesInBuffer) return kImageReadWait;
	if (!inCount) return 0;
	if (!mBuffer || UMemory::Copy(outData, mBuffer + mOffset, inCount) != inCount) CErrorMessage::Throw("Reading error");
	mOffset += inCount;
	return inCount;
}

void CDecompressImage::SkipImage(u32 inCount)
{
	u64 end = (u64)mOffset + inCount;
	// Saturates instead of wrapping; a position past the bytes received makes the next read wait,
	// and one past the total size makes it fail.
	mOffset = end > 0xFFFFFFFF ? 0xFFFFFFFF : (u32)end;
}

void CDecompressImage::CheckImageSize(u32 inWidth, u32 inHeight, u32 inRowBytes)
{
	// The screen image is sized at 32 bits a pixel in whole 4-byte words: width 3 gives 12 bytes a
	// row. Both products are taken in 64 bits.
	u64 screenRow = ((u64)inWidth * 32 + 31) / 32 * 4;
	if ((u64)inRowBytes * inHeight > kMaxDecodedImageBytes || screenRow * inHeight > kMaxDecodedImageBytes)
		CErrorMessage::Throw(CErrorMessage::error_Unsupported);
}

void CDecompressImage::ShowError(const CErrorMessage &inError) const
{
	if (!mSilentFail) inError.DisplayErrorMessage();
}
