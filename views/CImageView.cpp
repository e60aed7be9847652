/*
 * Shows a picture while its decoder builds it, then keeps the finished image the decoder hands
 * over. SetImage sizes the view to the picture, and FinishImage swaps the decoder for that image.
 * A stored link makes a left click open it and brings a link cursor and a tooltip.
 */
#include "CImageView.h"
#include "UMemory.h"
#include "UMouse.h"
#include "UTransport.h"

namespace {

bool HasText(const u8 *inText)
{
	return inText && inText[0];
}

THdl NewTextHandle(const u8 *inText)
{
	// Keeps only the bytes after the length byte.
	return UMemory::NewHandle(inText + 1, inText[0]);
}

}

CImageView::CImageView(CViewHandler *inHandler, const SRect &inBounds, CDecompressImage *inDecompress)
	: CView(inHandler, inBounds), mImage(nullptr), mDecompressImage(inDecompress), mWidth(0), mHeight(0),
	  mIsComplete(false), mURL(nullptr), mComment(nullptr)
{
}

CImageView::~CImageView()
{
	if (mImage) UGraphics::DisposeImage(mImage);
	UMemory::Dispose(mURL);
	UMemory::Dispose(mComment);
}

void CImageView::Draw(TImage inImage, const SRect &inUpdate, u32)
{
	// Draws nothing until SetImage has taken a size from the decoder.
	if (!mWidth || !mHeight) return;
	SRect area(mBounds.left, mBounds.top, mBounds.left + (s32)mWidth, mBounds.top + (s32)mHeight);
	SRect r;
	if (!area.GetIntersection(inUpdate, r)) return;
	// Only the part of the update inside the picture's size, measured from the view's top-left, is
	// drawn; source is that part's offset into the picture.
	SPoint dest(r.left, r.top), source(r.left - mBounds.left, r.top - mBounds.top);
	u32 width = (u32)r.GetWidth(), height = (u32)r.GetHeight();
	if (mDecompressImage) {
		mDecompressImage->Draw(inImage, dest, source, width, height, 0);
	} else if (mImage) {
		StImageLocker lock(mImage);
		UGraphics::CopyPixels(inImage, dest, mImage, source, width, height, 0);
	}
}

void CImageView::MouseUp(const SMouseMsgData &inMsg)
{
	if (inMsg.button == mouseButton_Left) LaunchURL();
	CView::MouseUp(inMsg);
}

void CImageView::MouseEnter(const SMouseMsgData &inMsg)
{
	if (mURL) UMouse::SetImage(mouseImage_Link);
	CView::MouseEnter(inMsg);
}

void CImageView::MouseMove(const SMouseMsgData &inMsg)
{
	if (mURL && UMouse::GetImage() != mouseImage_Link) UMouse::SetImage(mouseImage_Link);
	CView::MouseMove(inMsg);
}

void CImageView::MouseLeave(const SMouseMsgData &inMsg)
{
	if (mURL) UMouse::SetImage(mouseImage_Arrow);
	CView::MouseLeave(inMsg);
}

void CImageView::PlayImage() {}

void CImageView::StopImage() {}

bool CImageView::SetImage(u32 inWidth, u32 inHeight)
{
	if (!inWidth || !inHeight) {
		// Zero in either size means the decoder's size, which is also kept for Draw; with no
		// decoder, or no size yet, nothing changes.
		if (!mDecompressImage || !mDecompressImage->GetSize(mWidth, mHeight)) return false;
		inWidth = mWidth;
		inHeight = mHeight;
	}
	// Same size as now: repaint only.
	if ((s64)inWidth == mBounds.GetWidth() && (s64)inHeight == mBounds.GetHeight()) {
		Refresh();
		return false;
	}
	SetBounds(SRect(mBounds.left, mBounds.top, mBounds.left + (s32)inWidth, mBounds.top + (s32)inHeight));
	Refresh();
	return true;
}

bool CImageView::FinishImage()
{
	if (!mDecompressImage || !mDecompressImage->IsComplete()) return false;
	TImage image = mDecompressImage->DetachImagePtr();
	if (mImage) UGraphics::DisposeImage(mImage);
	mImage = image;
	// The decoder is forgotten, not deleted.
	mDecompressImage = nullptr;
	mIsComplete = true;
	Refresh();
	return true;
}

void CImageView::LaunchURL()
{
	if (!mURL) return;
	StHandleLocker lock(mURL);
	UTransport::LaunchURL(lock.Data(), UMemory::GetSize(mURL));
}

void CImageView::SetURL(const u8 *inURL, const u8 *inComment)
{
	if (HasText(inURL)) {
		THdl url = NewTextHandle(inURL);
		UMemory::Dispose(mURL);
		mURL = url;
	}
	if (HasText(inComment)) {
		THdl comment = NewTextHandle(inComment);
		UMemory::Dispose(mComment);
		mComment = comment;
	}
	// The tooltip follows the arguments, not what is held: the comment if it has text, else the
	// URL argument as given.
	SetTooltipMsg(HasText(inComment) ? inComment : inURL);
}
