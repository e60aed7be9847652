#pragma once
// An image view for GIF files: every completed image of the stream becomes a frame, and the frames play on a
// timer with their delays, disposal and transparency. A GIF of one image is shown as a plain image.
#include "CDecompressGif.h"
#include "CImageView.h"
#include "CPtrList.h"

struct SImageInfo {
	TImage image;	// owned
	TImage mask;	// owned; nil without transparency
	IMAGEBLOCK imgBlock;
	CONTROLBLOCK ctrBlock;
};

// Disposal methods, bits 2-4 of a control block's flags.
enum : u8 {
	gifDispose_None = 0,
	gifDispose_Keep = 1,
	gifDispose_Background = 2,
	gifDispose_Previous = 3
};
enum : u8 { gifFlag_Transparent = 0x01, gifFlag_WaitForUser = 0x02 };
enum : u32 { kGifDelayUnitMillisecs = 10, kGifZeroDelayMillisecs = 80 };

class CAnimatedGifView : public CImageView {
public:
	CAnimatedGifView(CViewHandler *inHandler, const SRect &inBounds, CDecompressGif *inDecompress);
	~CAnimatedGifView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void KeyUp(const SKeyMsgData &inMsg) override;
	void PlayImage() override;
	void StopImage() override;
	bool SetImage(u32 inWidth, u32 inHeight) override;
	bool FinishImage() override;

	GifInfo mGifInfo;
	CPtrList<SImageInfo> mImageInfoList;
	u16 mImageCount;	// 1-based number of the frame shown; 0 before the first
	bool mAnimatedGif;
	TImage mCurrentBackImage;
	TImage mNewBackImage;
	TImage mPrevBackImage;
	bool mBackImage;
	bool mBackColor;
	TTimer mImageTimer;
	bool mStartTimer;

protected:
	void PutImageInList();
	void InitAnimatedGif();
	void SaveBackground();
	void RestoreBackground();
	// inOrigin is the top-left of the logical screen in inTarget; false when a needed image is missing.
	bool DrawImage(TImage inTarget, const SRect &inClip, SPoint inOrigin, u32 inFrame, TImage inBackground);
	void DrawBackImage(TImage inTarget, const SRect &inClip, SPoint inOrigin, TImage inBackground);
	bool DrawForeImage(TImage inTarget, const SRect &inClip, SPoint inOrigin, u32 inFrame);
	void CheckTimer();
	// Makes a white image of the logical screen's size when there is none.
	void InitCompatibleImage(TImage &ioImage);
	static void ImageTimer(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize);

private:
	CDecompressGif *Gif() const { return static_cast<CDecompressGif *>(mDecompressImage); }
	SImageInfo *Frame(u32 inNumber) const;
	u32 NextFrame(u32 inNumber) const;
	void ComposeShownFrame(TImage &ioTarget);
	void SavePreviousPicture(u32 inFrame);
	void CopyScreen(TImage inSource);
	void ClearFrameArea(const SImageInfo *inFrame, bool inWasBackImage, bool inWasBackColor);
	void FillBackColor(TImage inTarget, const SRect &inRect);
	static void DisposeFrame(SImageInfo *inFrame);
};
