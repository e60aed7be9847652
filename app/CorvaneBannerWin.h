#pragma once
// The base of the main and agreement windows: a banner image of a known type in a scrolled area sized to it,
// and the image views whose link opens on a click.
#include "CAnimatedGifView.h"
#include "CImageView.h"
#include "CMyBannerImage.h"
#include "CWindow.h"

class CContainerView;
class CScrollerView;

// Its scroller: at most 500 by 150 of the image show without scrolling, inside a two-pixel frame.
enum : s32 { kBannerViewWidth = 500, kBannerViewHeight = 150, kBannerMinSide = 30, kBannerFrame = 2 };

// A click on the image opens its link: at once for level 0, otherwise through the application's redirects.
class CMyImageView : public CImageView {
public:
	CMyImageView(CViewHandler *inHandler, const SRect &inBounds, CDecompressImage *inDecompress);
	void SetResolveLevel(u8 inLevel) { mResolveLevel = inLevel; }
	void LaunchURL() override;

	u8 mResolveLevel;
};

class CMyAnimatedGifView : public CAnimatedGifView {
public:
	CMyAnimatedGifView(CViewHandler *inHandler, const SRect &inBounds, CDecompressGif *inDecompress);
	void SetResolveLevel(u8 inLevel) { mResolveLevel = inLevel; }
	void LaunchURL() override;

	u8 mResolveLevel;
};

// What both image views do with a click: the link's bytes (no length byte) and the level.
void _MyLaunchImageLink(CImageView *inView, u8 inResolveLevel);

class CMyBannerWin : public CWindow {
public:
	CMyBannerWin(const SRect &inBounds, u16 inLayer, u16 inOptions = 0);
	// The whole handle is decoded (silently); answers false, keeping the image shown before, for a type other
	// than JPEG, GIF, PICT or BMP, or an image that does not decode whole. The window takes the image's width.
	bool SetImage(THdl inImage, u32 inType, const u8 *inLink, const u8 *inTooltip, u8 inResolveLevel, u16 inMargin);
	void ClearViews();

	CContainerView *mContainerView;
	CContainerView *mImageContainerView;
	CScrollerView *mImageScrollerView;
	CImageView *mImageView;	// null before the first image
};
