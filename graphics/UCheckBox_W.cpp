/*
 * Paints check boxes and radio buttons straight into an image's device context with the system
 * frame control. Each public drawer starts with DrawBox, then adds the title, changing only the
 * box state and whether a focus frame or an embossed title is drawn.
 */
#include "UCheckBox.h"
#include "UButton_W.h"

namespace {

const s32 kBoxSize = 13;
const UINT kTitleFormat = DT_LEFT | DT_VCENTER;

// The box sits 2 pixels in and is centred on the rectangle's middle row.
void DrawBox(HDC inDC, const SRect &inRect, const SCheckBoxInfo &inInfo, UINT inState)
{
	// Centres the 13-pixel box on the middle row: for a rect from 0 to 20 the middle is 10, so the
	// box runs from 4 to 17.
	s32 top = inRect.top + (inRect.bottom - inRect.top) / 2 - 6;
	RECT box = { inRect.left + 2, top, inRect.left + 2 + kBoxSize, top + kBoxSize };
	UINT kind = inInfo.style == checkBoxStyle_Radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
	::DrawFrameControl(inDC, &box, DFC_BUTTON, kind | inState | (inInfo.mark ? DFCS_CHECKED : 0));
}

SRect TitleRect(const SRect &inRect)
{
	// Starting 19 pixels in leaves a 4-pixel gap after the box, which ends 15 pixels in.
	return SRect(inRect.left + 19, inRect.top, inRect.right, inRect.bottom);
}

void DrawFocus(TImage inImage, const SRect &inRect, const SCheckBoxInfo &inInfo)
{
	u32 width = _HasTitle(inInfo.title, inInfo.titleLength)
		? UGraphics::GetTextWidth(inImage, inInfo.title, inInfo.titleLength) : 0;
	// The focus frame starts 2 pixels left of the title and ends 4 past it (19 + width + 4). The
	// 64-bit sum keeps a wide title from wrapping. With no title the frame is 6 pixels wide.
	_DrawFocusRect(_ImageToDC(inImage),
		SRect(inRect.left + 17, inRect.top, (s32)(inRect.left + (s64)width + 23), inRect.bottom));
}

void DrawTitle(HDC inDC, const SRect &inRect, const SCheckBoxInfo &inInfo)
{
	_DrawControlTitle(inDC, TitleRect(inRect), inInfo.title, inInfo.titleLength, kTitleFormat, COLOR_BTNTEXT);
}

}

void UCheckBox::Draw(TImage inImage, const SRect &inRect, const SCheckBoxInfo &inInfo)
{
	HDC dc = _ImageToDC(inImage);
	DrawBox(dc, inRect, inInfo, 0);
	DrawTitle(dc, inRect, inInfo);
}

void UCheckBox::DrawFocused(TImage inImage, const SRect &inRect, const SCheckBoxInfo &inInfo)
{
	HDC dc = _ImageToDC(inImage);
	DrawBox(dc, inRect, inInfo, 0);
	DrawFocus(inImage, inRect, inInfo);
	DrawTitle(dc, inRect, inInfo);
}

void UCheckBox::DrawHilited(TImage inImage, const SRect &inRect, const SCheckBoxInfo &inInfo)
{
	HDC dc = _ImageToDC(inImage);
	DrawBox(dc, inRect, inInfo, DFCS_PUSHED);
	DrawFocus(inImage, inRect, inInfo);
	DrawTitle(dc, inRect, inInfo);
}

void UCheckBox::DrawDisabled(TImage inImage, const SRect &inRect, const SCheckBoxInfo &inInfo)
{
	HDC dc = _ImageToDC(inImage);
	DrawBox(dc, inRect, inInfo, DFCS_INACTIVE);
	_DrawEmbossedTitle(dc, TitleRect(inRect), inInfo.title, inInfo.titleLength, kTitleFormat);
}
