/*
 * Draws the pixmap item held by mRez, centred both ways in the view's bounds in plain mode. The
 * update rectangle and depth are ignored.
 */
#include "CPictureView.h"
#include "UPixmap.h"

// No item has id 0, so the loader starts empty.
CPictureView::CPictureView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mRez(kPixmapRezType, 0)
{
}

CPictureView::CPictureView(CViewHandler *inHandler, const SRect &inBounds, s32 inPictureID)
	: CView(inHandler, inBounds), mRez(kPixmapRezType, inPictureID)
{
}

CPictureView::~CPictureView() = default;

void CPictureView::Draw(TImage inImage, const SRect &, u32)
{
	UPixmap::Draw(mRez.hdl, 0, inImage, mBounds, align_CenterHoriz | align_CenterVert, pixmapMode_Plain);
}
