/*
 * Draws a box in one of several styles. The etched style can carry a title, which the box keeps in
 * its own handle together with the font it owns.
 */
#include "CBoxView.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UUserInterface.h"

CBoxView::CBoxView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mTitle(nullptr), mFont(nullptr), mPattern(nullptr), mStyle(boxStyle_Etched)
{
}

CBoxView::CBoxView(CViewHandler *inHandler, const SRect &inBounds, u16 inStyle, const u8 *inTitle,
	TFontDesc inFont)
	: CView(inHandler, inBounds), mTitle(nullptr), mFont(inFont), mPattern(nullptr), mStyle(inStyle)
{
	// The title's first byte is its length, so {5, 'H', 'e', 'l', 'l', 'o'} keeps the five
	// letters.
	if (inTitle) mTitle = UMemory::NewHandle(inTitle + 1, inTitle[0]);
}

CBoxView::~CBoxView()
{
	UFontDesc::Dispose(mFont);
	UMemory::Dispose(mTitle);
}

void CBoxView::Draw(TImage inImage, const SRect &, u32)
{
	switch (mStyle) {
		case boxStyle_Sunken: UUserInterface::DrawSunkenBox(inImage, mBounds, nullptr); return;
		case boxStyle_Raised:
		case 4: UUserInterface::DrawRaisedBox(inImage, mBounds, nullptr); return;
		case boxStyle_Bar: UUserInterface::DrawBarBox(inImage, mBounds); return;
		default: break;
	}
	// Only the etched style shows a title; its bytes are passed with the handle's size and no
	// terminator.
	if (!mTitle) {
		UUserInterface::DrawEtchedBox(inImage, mBounds, nullptr, 0);
		return;
	}
	UGraphics::SetFont(inImage, mFont);
	StHandleLocker lock(mTitle);
	UUserInterface::DrawEtchedBox(inImage, mBounds, lock.Data(), UMemory::GetSize(mTitle));
}

void CBoxView::SetTitle(const void *inData, u32 inSize)
{
	if (!mTitle) mTitle = UMemory::NewHandle(inData, inSize);
	else UMemory::Set(mTitle, inData, inSize);
	Refresh();
}

void CBoxView::SetFont(TFontDesc inFont)
{
	// Passing the current font again keeps it rather than freeing it.
	if (inFont != mFont) UFontDesc::Dispose(mFont);
	mFont = inFont;
	Refresh();
}

void CBoxView::SetStyle(u16 inStyle)
{
	if (inStyle == mStyle) return;
	mStyle = inStyle;
	Refresh();
}

void CBoxView::SetPattern(s16) {}
