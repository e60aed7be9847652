/*
 * Draws icon buttons in three looks through one routine. It resolves an unset layer, asks
 * CalcRects for the frame, title and icon boxes, and draws the frame and title for the chosen
 * look. The pixmap is drawn last, over the frame.
 */
#include "UIconButton.h"
#include "UButton_W.h"
#include "UPixmap.h"

namespace {

enum class ELook { normal, hilited, disabled };

void DrawIconButton(TImage inImage, const SRect &inRect, const SIconButtonInfo &inInfo, ELook inLook)
{
	// A local copy, so resolving layer 0 never changes the caller's info, and CalcRects sees the
	// resolved layer.
	SIconButtonInfo info = inInfo;
	// Matched against the whole button rectangle, not the icon box; a pixmap with no layers keeps
	// 0.
	if (info.pixmap && !info.layer) info.layer = UPixmap::GetNearestLayer(info.pixmap, inImage, inRect);
	SRect frame, title, icon;
	UIconButton::CalcRects(inImage, inRect, info, &frame, &title, &icon);
	HDC dc = _ImageToDC(inImage);
	UINT format = DT_VCENTER | ((info.options & iconButton_IconLeft) ? DT_LEFT : DT_CENTER);
	u16 mode = pixmapMode_Plain;
	switch (inLook) {
		case ELook::normal:
			_DrawButton(inImage, frame, nullptr, 0, true, false);
			_DrawControlTitle(dc, title, info.title, info.titleLength, format, COLOR_BTNTEXT);
			break;
		case ELook::hilited:
			_DrawButtonHilited(inImage, frame, nullptr, 0, false);
			// Pressed look: title and icon both move by _MovedByOne, and the icon is drawn
			// darkened.
			title = _MovedByOne(title);
			icon = _MovedByOne(icon);
			_DrawControlTitle(dc, title, info.title, info.titleLength, format, COLOR_BTNTEXT);
			mode = pixmapMode_Darken;
			break;
		case ELook::disabled:
			_DrawButton(inImage, frame, nullptr, 0, false, false);
			_DrawEmbossedTitle(dc, title, info.title, info.titleLength, format);
			mode = pixmapMode_Lighten;
			break;
	}
	if (info.pixmap) UPixmap::Draw(info.pixmap, info.layer, inImage, icon, align_CenterHoriz | align_CenterVert, mode);
}

}

void UIconButton::Draw(TImage inImage, const SRect &inRect, const SIconButtonInfo &inInfo)
{
	DrawIconButton(inImage, inRect, inInfo, ELook::normal);
}

void UIconButton::DrawHilited(TImage inImage, const SRect &inRect, const SIconButtonInfo &inInfo)
{
	DrawIconButton(inImage, inRect, inInfo, ELook::hilited);
}

void UIconButton::DrawDisabled(TImage inImage, const SRect &inRect, const SIconButtonInfo &inInfo)
{
	DrawIconButton(inImage, inRect, inInfo, ELook::disabled);
}
