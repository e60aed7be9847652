/*
 * Banner image support. The two image view subclasses send a click on the image to the
 * application's link handling. CMyBannerWin decodes a whole image handle into a new scroller,
 * container and view, and replaces the previous three only after decoding succeeds. The scroller
 * fits the image up to 500 by 150 plus its frame, adding scroll bars where the image exceeds that.
 * The window width follows the scroller, 400 at least, with the image centred.
 */
#include "CorvaneBannerWin.h"
#include "CContainerView.h"
#include "CDecompressGif.h"
#include "CScrollerView.h"
#include "Corvane.h"
#include "UMemory.h"
#include <algorithm>
#include <memory>

namespace {

void TakeRows(void *inView) { static_cast<CImageView *>(inView)->SetImage(0, 0); }

// The whole image through its decoder into the view; false when it does not come out complete.
bool Decode(CDecompressImage &inDecoder, CImageView &inView, THdl inImage)
{
	StHandleLocker lock(inImage);
	if (!DecodeBannerImage(inDecoder, lock.Data(), UMemory::GetSize(inImage), TakeRows, &inView)) return false;
	if (!inView.mWidth) inView.SetImage(0, 0);	// a call may complete the image without new rows
	return inView.FinishImage();
}

}

void _MyLaunchImageLink(CImageView *inView, u8 inResolveLevel)
{
	// With no link or no application object, a click does nothing.
	if (!inView->mURL || !gApp) return;
	if (inResolveLevel) {
		gApp->LaunchUrl(inView->mURL, inResolveLevel);
		return;
	}
	// At level 0 the link's raw bytes go to OpenBannerLink while the handle is locked.
	StHandleLocker lock(inView->mURL);
	gApp->OpenBannerLink(lock.Data(), UMemory::GetSize(inView->mURL));
}

CMyImageView::CMyImageView(CViewHandler *inHandler, const SRect &inBounds, CDecompressImage *inDecompress)
	: CImageView(inHandler, inBounds, inDecompress), mResolveLevel(0)
{
}

void CMyImageView::LaunchURL()
{
	_MyLaunchImageLink(this, mResolveLevel);
}

CMyAnimatedGifView::CMyAnimatedGifView(CViewHandler *inHandler, const SRect &inBounds, CDecompressGif *inDecompress)
	: CAnimatedGifView(inHandler, inBounds, inDecompress), mResolveLevel(0)
{
}

void CMyAnimatedGifView::LaunchURL()
{
	_MyLaunchImageLink(this, mResolveLevel);
}

CMyBannerWin::CMyBannerWin(const SRect &inBounds, u16 inLayer, u16 inOptions)
	: CWindow(inBounds, inLayer, inOptions), mContainerView(nullptr), mImageContainerView(nullptr),
	  mImageScrollerView(nullptr), mImageView(nullptr)
{
	// The container covers the whole window from its origin.
	mContainerView = new CContainerView(this, SRect(0, 0, inBounds.GetWidth(), inBounds.GetHeight()));
	mContainerView->SetVisible(true);
}

void CMyBannerWin::ClearViews()
{
	delete mImageView;
	delete mImageContainerView;
	delete mImageScrollerView;
	// The pointers are nulled so that a second ClearViews, or SetImage after it, deletes nothing
	// twice.
	mImageView = nullptr;
	mImageContainerView = nullptr;
	mImageScrollerView = nullptr;
}

bool CMyBannerWin::SetImage(THdl inImage, u32 inType, const u8 *inLink, const u8 *inTooltip, u8 inResolveLevel,
	u16 inMargin)
{
	if (!mContainerView || !inImage) return false;
	// The decoder depends on type and size; unique_ptr frees it on every exit.
	std::unique_ptr<CDecompressImage> decoder(NewBannerDecoder(inType, UMemory::GetSize(inImage)));
	if (!decoder) return false;
	const s32 m = inMargin;
	const s32 frame = 2 * kBannerFrame;
	// The new scroller is made at the full 500 by 150 plus frame; the old views stay until
	// decoding succeeds.
	CScrollerView *scroller = new CScrollerView(mContainerView,
		SRect(m, m, m + kBannerViewWidth + frame, m + kBannerViewHeight + frame), scrollerOpt_StandardBox, 0);
	CImageView *view;
	CContainerView *container;
	try {
		SRect visible(0, 0, (s32)scroller->GetVisibleContentWidth(), (s32)scroller->GetVisibleContentHeight());
		container = new CContainerView(scroller, visible);
		if (inType == kImageType_GIF) {
			CMyAnimatedGifView *gif = new CMyAnimatedGifView(container, visible,
				static_cast<CDecompressGif *>(decoder.get()));
			gif->SetResolveLevel(inResolveLevel);
			view = gif;
		} else {
			CMyImageView *image = new CMyImageView(container, visible, decoder.get());
			image->SetResolveLevel(inResolveLevel);
			view = image;
		}
		// A failed decode discards the new scroller and returns false before ClearViews, so the
		// earlier image remains.
		if (!Decode(*decoder, *view, inImage)) {
			delete scroller;
			return false;
		}
		view->SetURL(inLink, inTooltip);
	} catch (...) {
		delete scroller;
		throw;
	}
	decoder.reset();
	ClearViews();
	mImageScrollerView = scroller;
	mImageContainerView = container;
	mImageView = view;

	// The scroller fits the image, with a bar in each direction the image passes 500 by 150; a bar adds its own
	// thickness, so the image is whole in the rest or reachable by scrolling.
	s32 w = std::max<s32>((s32)view->mWidth, kBannerMinSide), h = std::max<s32>((s32)view->mHeight, kBannerMinSide);
	u16 options = scroller->GetOptions();
	// The order matters, because each bar shrinks the other direction. For a 495 by 200 image: no
	// horizontal bar at first, then a vertical bar because 200 > 150, then a horizontal bar if the
	// width the vertical bar leaves is now under 495.
	if (w > kBannerViewWidth) options |= scrollerOpt_HorizBar;
	scroller->SetOptions(options);
	if (h > (s32)scroller->GetVisibleContentHeight()) options |= scrollerOpt_VertBar;
	scroller->SetOptions(options);
	if (w > (s32)scroller->GetVisibleContentWidth()) options |= scrollerOpt_HorizBar;
	scroller->SetOptions(options);
	// Each bar's thickness is measured as the shortfall of the visible content from 500 or 150.
	s32 barWidth = kBannerViewWidth - (s32)scroller->GetVisibleContentWidth();
	s32 barHeight = kBannerViewHeight - (s32)scroller->GetVisibleContentHeight();
	SRect s = scroller->mBounds;
	// Without a bar, that side shrinks to the image plus frame plus the other bar's thickness: a
	// 200 by 100 image with no bars gives a 204 by 104 scroller.
	if (!(options & scrollerOpt_HorizBar)) s.right = s.left + w + frame + barWidth;
	if (!(options & scrollerOpt_VertBar)) s.bottom = s.top + h + frame + barHeight;

	// The window takes the scroller's width and its margins, 400 at least; there the image is centred. Bounds here
	// are the content's, so the allowance is the same in every layer.
	const s32 kMinWidth = 400;
	// Example: a 204 wide scroller with margin 10 gives 224, raised to 400, and the scroller's
	// left becomes (400 - 204) / 2 = 98.
	s32 width = s.GetWidth() + 2 * m;
	if (width < kMinWidth) {
		width = kMinWidth;
		s32 left = (width - s.GetWidth()) / 2;
		s = SRect(left, s.top, left + s.GetWidth(), s.bottom);
	}
	SRect b;
	UWindow::GetBounds(mWindow, b);
	SetBounds(SRect(b.left, b.top, b.left + width, b.bottom));
	scroller->SetBounds(s);
	// The content is the image's size, at least 30 by 30.
	container->SetBounds(SRect(0, 0, w, h));
	scroller->SetVisible(true);
	container->SetVisible(true);
	view->SetVisible(true);
	return true;
}
