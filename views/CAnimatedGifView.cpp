/*
 * Shows a GIF stream as it decompresses and then plays it as a loop. SetImage runs as images
 * arrive, and each completed image is moved out of the decompressor into a frame record in
 * mImageInfoList. FinishImage then either makes a lone frame the plain image of CImageView or
 * starts the loop. Each step of the loop, whether from the timer, a click or Space, does four
 * things in order: RestoreBackground applies the leaving frame's disposal, mImageCount advances,
 * SaveBackground composes the new frame if it is kept, and CheckTimer restarts the timer. Drawing
 * layers mCurrentBackImage, then the background colour, then the frame, as mBackImage and
 * mBackColor say.
 */
#include "CAnimatedGifView.h"
#include "UMemory.h"
#include "UTimer.h"

namespace {

u8 Disposal(const SImageInfo *inFrame)
{
	// Flags 0x09 give (0x09 >> 2) & 7 = 2, so that frame is disposed to the background.
	return (u8)((inFrame->ctrBlock.flags >> 2) & 7);
}

bool KeepsFrame(const SImageInfo *inFrame)
{
	u8 disposal = Disposal(inFrame);
	// Only these frames are composed into mNewBackImage, which then lies under the next frame.
	return disposal == gifDispose_None || disposal == gifDispose_Keep;
}

bool WaitsForUser(const SImageInfo *inFrame)
{
	return (inFrame->ctrBlock.flags & gifFlag_WaitForUser) != 0;
}

bool HasGlobalTable(const GifInfo &inInfo)
{
	return (inInfo.flags & 0x80) != 0;
}

u32 FrameMillisecs(const SImageInfo *inFrame)
{
	u16 delay = inFrame->ctrBlock.delay;
	// A delay of 5 gives 50 milliseconds; a delay of 0 plays for kGifZeroDelayMillisecs rather
	// than at once.
	return delay ? (u32)delay * kGifDelayUnitMillisecs : kGifZeroDelayMillisecs;
}

}

CAnimatedGifView::CAnimatedGifView(CViewHandler *inHandler, const SRect &inBounds, CDecompressGif *inDecompress)
	: CImageView(inHandler, inBounds, inDecompress), mGifInfo(), mImageCount(0), mAnimatedGif(false),
	  mCurrentBackImage(nullptr), mNewBackImage(nullptr), mPrevBackImage(nullptr), mBackImage(false),
	  mBackColor(false), mImageTimer(nullptr), mStartTimer(false)
{
}

CAnimatedGifView::~CAnimatedGifView()
{
	// The timer goes first, before the frames it steps through; frames are then freed from the
	// last to the first.
	UTimer::Dispose(mImageTimer);
	for (u32 i = mImageInfoList.GetItemCount(); i > 0; i--) DisposeFrame(mImageInfoList.GetItem(i));
	UGraphics::DisposeImage(mCurrentBackImage);
	UGraphics::DisposeImage(mNewBackImage);
	UGraphics::DisposeImage(mPrevBackImage);
}

void CAnimatedGifView::DisposeFrame(SImageInfo *inFrame)
{
	UGraphics::DisposeImage(inFrame->image);
	UGraphics::DisposeImage(inFrame->mask);
	UMemory::Dispose((TPtr)inFrame);
}

SImageInfo *CAnimatedGifView::Frame(u32 inNumber) const
{
	// Frame numbers are 1-based: 0, or any number past the end of the list, gives null.
	return inNumber && inNumber <= mImageInfoList.GetItemCount() ? mImageInfoList.GetItem(inNumber) : nullptr;
}

u32 CAnimatedGifView::NextFrame(u32 inNumber) const
{
	// Wraps from the last frame to the first: with three frames, 3 gives 1 and 1 gives 2. On an
	// empty list any number gives 1.
	return inNumber >= mImageInfoList.GetItemCount() ? 1 : inNumber + 1;
}

void CAnimatedGifView::Draw(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	if (inUpdate.IsEmpty()) return;
	if (!mAnimatedGif) {
		CImageView::Draw(inImage, inUpdate, inDepth);
		return;
	}
	SPoint origin(mBounds.left, mBounds.top);
	// The shown frame is drawn over mCurrentBackImage at the view's top-left; when DrawImage
	// reports a missing image, the target goes to UGraphics::Reset instead.
	if (!DrawImage(inImage, inUpdate, origin, mImageCount, mCurrentBackImage)) UGraphics::Reset(inImage);
}

void CAnimatedGifView::MouseUp(const SMouseMsgData &inMsg)
{
	SImageInfo *shown = Frame(mImageCount);
	// A left click resumes only a stopped loop whose shown frame waits for the user, and it starts
	// the timer with no delay.
	if (mImageTimer && inMsg.button == mouseButton_Left && !mStartTimer && shown && WaitsForUser(shown)) {
		UTimer::Start(mImageTimer, 0, 0);
		mStartTimer = true;
	}
	CImageView::MouseUp(inMsg);
}

void CAnimatedGifView::KeyUp(const SKeyMsgData &inMsg)
{
	// Space toggles playing only once InitAnimatedGif has made the timer.
	if (mImageTimer && inMsg.keyCode == kKey_Space) {
		if (mStartTimer) StopImage();
		else PlayImage();
	}
	CImageView::KeyUp(inMsg);
}

void CAnimatedGifView::PlayImage()
{
	// Plays on from the shown frame with no wait; the timer callback then takes the step.
	if (mStartTimer || !mImageTimer) return;
	UTimer::Start(mImageTimer, 0, 0);
	mStartTimer = true;
}

void CAnimatedGifView::StopImage()
{
	if (!mStartTimer) return;
	mStartTimer = false;
	UTimer::Stop(mImageTimer);
}

bool CAnimatedGifView::SetImage(u32 inWidth, u32 inHeight)
{
	// Once one frame is listed, any further call switches drawing to frame composition;
	// InitAnimatedGif switches back if the stream ends with one frame.
	if (!mAnimatedGif && mImageInfoList.GetItemCount() == 1) mAnimatedGif = true;
	CDecompressGif *gif = Gif();
	if (gif) {
		// The logical screen's size is copied from the decompressor once, when both sizes are
		// known; depth serves as the height.
		if (!mGifInfo.width || !mGifInfo.depth) {
			mGifInfo = gif->mGifInfo;
			mWidth = mGifInfo.width;
			mHeight = mGifInfo.depth;
		}
		if (gif->mIsCompleteImage) PutImageInList();
	}
	if (!inWidth || !inHeight) {
		inWidth = mGifInfo.width;
		inHeight = mGifInfo.depth;
	}
	return CImageView::SetImage(inWidth, inHeight);
}

bool CAnimatedGifView::FinishImage()
{
	// Nothing happens until the decompressor reports completion; after this the view no longer
	// refers to it.
	if (!mDecompressImage || !mDecompressImage->IsComplete()) return false;
	InitAnimatedGif();
	mDecompressImage = nullptr;
	mIsComplete = true;
	Refresh();
	return true;
}

void CAnimatedGifView::PutImageInList()
{
	CDecompressGif *gif = Gif();
	// NewClear zeroes the record, so any fields not yet set are null if DisposeFrame runs after a
	// failure.
	SImageInfo *frame = (SImageInfo *)UMemory::NewClear(sizeof(SImageInfo));
	try {
		frame->mask = gif->GetTransMask();
		frame->image = gif->DetachImagePtr();
		frame->imgBlock = gif->mImgBlock;
		frame->ctrBlock = gif->mCtrBlock;
		mImageInfoList.AddItem(frame);
	} catch (...) {
		DisposeFrame(frame);
		throw;
	}
	// A hidden view only collects frames; InitAnimatedGif sets up the composition state at the
	// end.
	if (!IsVisible()) return;
	// Frame 1 is only counted when it arrives: it is composed once a second frame is to follow it.
	if (mImageInfoList.GetItemCount() == 2) {
		mImageCount = 1;
		SaveBackground();
	}
	// While loading, each new frame is stepped to like a timer tick. With frames 1 and 2 listed,
	// the count is set to 1 and frame 1 is saved. Its disposal is then applied, the count becomes
	// 2, and frame 2 is composed if it is kept.
	if (mImageCount) RestoreBackground();
	mImageCount++;
	if (mImageCount >= 2) SaveBackground();
}

void CAnimatedGifView::InitAnimatedGif()
{
	u32 count = mImageInfoList.GetItemCount();
	// A single image becomes the plain image of CImageView, its record is freed, and the view
	// stops animating.
	if (count == 1) {
		SImageInfo *frame = mImageInfoList.RemoveItem(1u);
		if (mImage) UGraphics::DisposeImage(mImage);
		mImage = frame->image;
		frame->image = nullptr;
		DisposeFrame(frame);
		mImageCount = 0;
		mAnimatedGif = false;
		return;
	}
	if (count < 2) return;
	mAnimatedGif = true;
	mImageCount = 1;
	// Set before frame 1 is composed, so that what follows it keeps the same background.
	if (Disposal(Frame(count)) == gifDispose_Background && HasGlobalTable(mGifInfo)) mBackColor = true;
	// Frame 1 gets its under-picture and composed copy, as each later frame does in ImageTimer.
	// Then the timer is made, once, and started with frame 1's delay.
	SavePreviousPicture(1);
	SaveBackground();
	if (!mImageTimer) mImageTimer = UTimer::New(ImageTimer, this);
	CheckTimer();
}

void CAnimatedGifView::SaveBackground()
{
	SImageInfo *shown = Frame(mImageCount);
	// Composes the shown frame over the current background into mNewBackImage, which
	// RestoreBackground makes the next background when this frame's time ends.
	if (shown && KeepsFrame(shown)) ComposeShownFrame(mNewBackImage);
}

// A frame disposed to the previous picture returns to what lay under it, whatever the frame before left there.
void CAnimatedGifView::SavePreviousPicture(u32 inFrame)
{
	SImageInfo *frame = Frame(inFrame);
	if (!frame || Disposal(frame) != gifDispose_Previous) return;
	// The snapshot is built from the same layers DrawImage uses: the current back image, otherwise
	// the background colour, otherwise white.
	InitCompatibleImage(mPrevBackImage);
	SRect screen(0, 0, mGifInfo.width, mGifInfo.depth);
	if (mBackImage) {
		StImageLocker lock(mCurrentBackImage);
		UGraphics::CopyPixels(mPrevBackImage, SPoint(0, 0), mCurrentBackImage, SPoint(0, 0), mGifInfo.width,
			mGifInfo.depth, 0);
	} else if (mBackColor) {
		FillBackColor(mPrevBackImage, screen);
	} else {
		UGraphics::SetInkColor(mPrevBackImage, color_White);
		UGraphics::FillRect(mPrevBackImage, screen);
	}
}

// Draws the shown frame at the origin of an image the size of the logical screen, so the result
// can later be laid under the next frame pixel for pixel.
void CAnimatedGifView::ComposeShownFrame(TImage &ioTarget)
{
	InitCompatibleImage(ioTarget);
	SRect screen(0, 0, mGifInfo.width, mGifInfo.depth);
	DrawImage(ioTarget, screen, SPoint(0, 0), mImageCount, mCurrentBackImage);
}

void CAnimatedGifView::RestoreBackground()
{
	// Both layers are cleared and then set again from the shown frame's disposal; the old values
	// decide how ClearFrameArea builds its base.
	bool wasBackImage = mBackImage, wasBackColor = mBackColor;
	mBackImage = false;
	mBackColor = false;
	SImageInfo *shown = Frame(mImageCount);
	if (!shown) return;
	switch (Disposal(shown)) {
		case gifDispose_None:
		case gifDispose_Keep:
			// A kept frame's composed picture becomes the whole background of the next frame.
			if (mNewBackImage) CopyScreen(mNewBackImage);
			break;
		case gifDispose_Background:
			if (!HasGlobalTable(mGifInfo)) break;
			// The loop starts again on the background colour; within it only the frame's area is cleared.
			if (mImageCount == mImageInfoList.GetItemCount()) mBackColor = true;
			else ClearFrameArea(shown, wasBackImage, wasBackColor);
			break;
		case gifDispose_Previous:
			// Copies back what lay under the frame before it was drawn.
			if (mPrevBackImage) CopyScreen(mPrevBackImage);
			break;
		default:
			break;
	}
	// Captured after the new layers are set, so a frame disposed to the previous picture can later
	// restore exactly this.
	SavePreviousPicture(NextFrame(mImageCount));
}

// What lay under the frame, with the frame's rectangle in the background colour, lies under the next one.
void CAnimatedGifView::ClearFrameArea(const SImageInfo *inFrame, bool inWasBackImage, bool inWasBackColor)
{
	InitCompatibleImage(mCurrentBackImage);
	SRect screen(0, 0, mGifInfo.width, mGifInfo.depth);
	// Without an earlier back image, the base is rebuilt from the colour or from white; with one,
	// mCurrentBackImage keeps what it holds.
	if (!inWasBackImage) {
		if (inWasBackColor) FillBackColor(mCurrentBackImage, screen);
		else {
			UGraphics::SetInkColor(mCurrentBackImage, color_White);
			UGraphics::FillRect(mCurrentBackImage, screen);
		}
	}
	const IMAGEBLOCK &block = inFrame->imgBlock;
	SRect area(block.left, block.top, block.left + block.width, block.top + block.depth);
	// The frame's rectangle is clipped to the logical screen. A 50 x 50 frame at (80, 80) on a 100
	// x 100 screen fills only (80, 80)-(100, 100), and nothing is filled when the two do not meet.
	if (area.GetIntersection(screen, area)) FillBackColor(mCurrentBackImage, area);
	mBackImage = true;
}

void CAnimatedGifView::FillBackColor(TImage inTarget, const SRect &inRect)
{
	// Each palette entry is three bytes, and multiplying by 256 widens each to 16 bits: (255, 128,
	// 0) becomes (65280, 32768, 0).
	const u8 *entry = mGifInfo.palette + 3 * (mGifInfo.background & 0xFF);
	SColor color = {(u16)(entry[0] * 256), (u16)(entry[1] * 256), (u16)(entry[2] * 256)};
	UGraphics::SetInkColor(inTarget, color);
	UGraphics::FillRect(inTarget, inRect);
}

// Into mCurrentBackImage, which then lies under the next frame.
void CAnimatedGifView::CopyScreen(TImage inSource)
{
	InitCompatibleImage(mCurrentBackImage);
	StImageLocker lock(inSource);
	UGraphics::CopyPixels(mCurrentBackImage, SPoint(0, 0), inSource, SPoint(0, 0), mGifInfo.width,
		mGifInfo.depth, 0);
	// From now on, DrawImage lays mCurrentBackImage under each frame.
	mBackImage = true;
}

bool CAnimatedGifView::DrawImage(TImage inTarget, const SRect &inClip, SPoint inOrigin, u32 inFrame,
	TImage inBackground)
{
	SRect screen(inOrigin.x, inOrigin.y, inOrigin.x + mGifInfo.width, inOrigin.y + mGifInfo.depth);
	SRect clip;
	// When none of the logical screen is inside the clip, nothing is drawn and the call still
	// succeeds.
	if (!inClip.GetIntersection(screen, clip)) return true;
	if (mBackImage) {
		// A back image is wanted but none has been made, so false is returned with nothing drawn.
		if (!inBackground) return false;
		DrawBackImage(inTarget, clip, inOrigin, inBackground);
	}
	// The colour fill comes after the back image, so where both are set the colour covers it.
	if (mBackColor) FillBackColor(inTarget, clip);
	return DrawForeImage(inTarget, clip, inOrigin, inFrame);
}

void CAnimatedGifView::DrawBackImage(TImage inTarget, const SRect &inClip, SPoint inOrigin, TImage inBackground)
{
	StImageLocker lock(inBackground);
	// The source point is the clip's offset from the origin: with origin (10, 20) and clip corner
	// (15, 25), pixels are read from (5, 5).
	UGraphics::CopyPixels(inTarget, SPoint(inClip.left, inClip.top), inBackground,
		SPoint(inClip.left - inOrigin.x, inClip.top - inOrigin.y), (u32)inClip.GetWidth(),
		(u32)inClip.GetHeight(), 0);
}

bool CAnimatedGifView::DrawForeImage(TImage inTarget, const SRect &inClip, SPoint inOrigin, u32 inFrame)
{
	SImageInfo *frame = Frame(inFrame);
	if (!frame || !frame->image) return false;
	const IMAGEBLOCK &block = frame->imgBlock;
	SRect area(inOrigin.x + block.left, inOrigin.y + block.top, inOrigin.x + block.left + block.width,
		inOrigin.y + block.top + block.depth);
	SRect r;
	// A clip that misses the frame's rectangle draws nothing and still counts as success.
	if (!inClip.GetIntersection(area, r)) return true;
	// With origin (0, 0), a frame at left 10 and top 5, and clip corner (12, 5), pixels are copied
	// from (2, 0) of the frame's image.
	SPoint dest(r.left, r.top), source(r.left - area.left, r.top - area.top);
	u32 width = (u32)r.GetWidth(), height = (u32)r.GetHeight();
	StImageLocker lock(frame->image);
	// The mask is used only when the control block marks the frame transparent and a mask exists.
	if ((frame->ctrBlock.flags & gifFlag_Transparent) && frame->mask)
		UGraphics::CopyPixelsMasked(inTarget, dest, frame->image, source, width, height, frame->mask, 0);
	else
		UGraphics::CopyPixels(inTarget, dest, frame->image, source, width, height, 0);
	return true;
}

void CAnimatedGifView::CheckTimer()
{
	SImageInfo *shown = Frame(mImageCount);
	if (!shown || !mImageTimer) return;
	// A frame that waits for the user halts the loop until a left click or Space.
	if (WaitsForUser(shown)) {
		mStartTimer = false;
		return;
	}
	UTimer::Start(mImageTimer, FrameMillisecs(shown), 0);
	mStartTimer = true;
}

void CAnimatedGifView::InitCompatibleImage(TImage &ioImage)
{
	if (ioImage) return;
	// The new image is white until drawn on; if filling it fails, it is freed and ioImage stays
	// null.
	TImage image = UGraphics::NewCompatibleImage(mGifInfo.width, mGifInfo.depth);
	try {
		UGraphics::SetInkColor(image, color_White);
		UGraphics::FillRect(image, SRect(0, 0, mGifInfo.width, mGifInfo.depth));
	} catch (...) {
		UGraphics::DisposeImage(image);
		throw;
	}
	ioImage = image;
}

void CAnimatedGifView::ImageTimer(void *inContext, void *, u32, const void *, u32)
{
	CAnimatedGifView *view = static_cast<CAnimatedGifView *>(inContext);
	// Ticks after StopImage, or while a frame waits for the user, are ignored.
	if (!view->mStartTimer) return;
	view->RestoreBackground();
	// The leaving frame's disposal is applied before the next frame is counted, composed and
	// timed.
	view->mImageCount = (u16)view->NextFrame(view->mImageCount);
	view->SaveBackground();
	view->CheckTimer();
	view->Refresh();
}
