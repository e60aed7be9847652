/*
 * Draws a stored text word-wrapped in the bounds, with the label's font and that font's alignment.
 * The label owns both and disposes them when it goes.
 */
#include "CLabelView.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"

CLabelView::CLabelView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mText(nullptr), mFont(nullptr)
{
}

CLabelView::CLabelView(CViewHandler *inHandler, const SRect &inBounds, const u8 *inText, TFontDesc inFont)
	: CView(inHandler, inBounds), mText(nullptr), mFont(inFont)
{
	// Only the bytes after the length byte are kept; a null text leaves none.
	if (inText) mText = UMemory::NewHandle(inText + 1, inText[0]);
}

CLabelView::~CLabelView()
{
	UFontDesc::Dispose(mFont);
	UMemory::Dispose(mText);
}

void CLabelView::Draw(TImage inImage, const SRect &inUpdate, u32)
{
	// With no text, nothing is drawn.
	if (!mText) return;
	UGraphics::SetFont(inImage, mFont);
	StHandleLocker lock(mText);
	UGraphics::DrawTextBox(inImage, mBounds, inUpdate, lock.Data(), UMemory::GetSize(mText), 0,
		UFontDesc::GetAlign(mFont));
}

void CLabelView::SetText(const void *inData, u32 inSize)
{
	if (!mText) mText = UMemory::NewHandle(inData, inSize);
	else UMemory::Set(mText, inData, inSize);
	Refresh();
}

void CLabelView::AppendText(const void *inData, u32 inSize)
{
	// Empty appends neither allocate nor repaint.
	if (!inSize) return;
	if (!mText) mText = UMemory::NewHandle(inData, inSize);
	else UMemory::Append(mText, inData, inSize);
	Refresh();
}

void CLabelView::SetFont(TFontDesc inFont)
{
	// Passing the font already held keeps it rather than disposing it.
	if (inFont != mFont) UFontDesc::Dispose(mFont);
	mFont = inFont;
	Refresh();
}

void CLabelView::SetFont(const void *inFace, u32 inStyle, u32 inSize, u32 inEffect)
{
	SetFont(UFontDesc::New(inFace, inStyle, inSize, inEffect));
}
