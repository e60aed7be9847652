#pragma once
// A view that shows one 'PIXM' item centred in its bounds; a missing item shows the crossed box.
#include "CView.h"
#include "URez.h"

enum : u32 { kPixmapRezType = 0x5049584D };	// 'PIXM'

class CPictureView : public CView {
public:
	CPictureView(CViewHandler *inHandler, const SRect &inBounds);
	CPictureView(CViewHandler *inHandler, const SRect &inBounds, s32 inPictureID);
	~CPictureView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;

	StRezLoader mRez;	// released with the view
};
