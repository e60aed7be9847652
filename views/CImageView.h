#pragma once
// A view that shows an image while its decoder produces it, then the finished image it takes over; it can carry
// a link that a left click opens, with a tooltip.
#include "CDecompressImage.h"
#include "CView.h"

enum { mouseImage_Link = 12 };

class CImageView : public CView {
public:
	// The decoder stays the creator's: it deletes it after FinishImage.
	CImageView(CViewHandler *inHandler, const SRect &inBounds, CDecompressImage *inDecompress);
	~CImageView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseMove(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;

	virtual void PlayImage();
	virtual void StopImage();
	// Called after every Decompress that returned true, with 0, 0 for the decoder's size; true when resized.
	virtual bool SetImage(u32 inWidth, u32 inHeight);
	// Takes the finished image from a complete decoder, which is forgotten.
	virtual bool FinishImage();
	virtual void LaunchURL();

	// Length-prefixed; an empty or nil text keeps what is held.
	void SetURL(const u8 *inURL, const u8 *inComment);
	bool IsURL() const { return mURL != nullptr; }

	TImage mImage;
	CDecompressImage *mDecompressImage;
	u32 mWidth;
	u32 mHeight;
	bool mIsComplete;
	THdl mURL;	// the address's bytes, no length byte
	THdl mComment;
};
