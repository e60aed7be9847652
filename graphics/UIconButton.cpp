/*
 * Lays out an icon button's frame, title and icon rectangles within a given rectangle. The layout
 * depends on the option bits and on whether there is a title, whose height is the font height.
 */
#include "UIconButton.h"
#include "UError.h"
#include "UPixmap.h"

namespace {

// The width used when there is no pixmap, when its layer cannot be measured, or when the layer is
// too wide.
const s32 kNoPixmapWidth = 16;

// A layer that cannot be measured lays out like no pixmap; drawing it then shows the crossed box.
s32 IconWidth(TImage inImage, const SRect &inRect, const SIconButtonInfo &inInfo)
{
	if (!inInfo.pixmap) return kNoPixmapWidth;
	u32 width, height;
	try {
		// Layer 0 means the layer nearest the rectangle, as chosen by UPixmap.
		u32 layer = inInfo.layer ? inInfo.layer : UPixmap::GetNearestLayer(inInfo.pixmap, inImage, inRect);
		UPixmap::GetLayerSize(inInfo.pixmap, layer, width, height);
	} catch (const SError &) {
		return kNoPixmapWidth;
	}
	return width <= kMaxPixmapLayerSide ? (s32)width : kNoPixmapWidth;
}

// Centred when the rectangle is larger than the box, else the whole span.
void BoxSpan(s32 inStart, s32 inEnd, s32 &outStart, s32 &outEnd)
{
	s32 length = inEnd - inStart;
	if (length > kIconButtonBoxSize) {
		// Integer halving puts an odd surplus pixel after the box.
		outStart = inStart + (length - kIconButtonBoxSize) / 2;
		outEnd = outStart + kIconButtonBoxSize;
	} else {
		outStart = inStart;
		outEnd = inEnd;
	}
}

}

void UIconButton::CalcRects(TImage inImage, const SRect &inRect, const SIconButtonInfo &inInfo, SRect *outFrame,
	SRect *outTitle, SRect *outIcon)
{
	bool hasTitle = inInfo.title && inInfo.titleLength;
	// Without a title the height is 0, so the icon takes the full height.
	s32 a = hasTitle ? (s32)UGraphics::GetFontHeight(inImage) : 0;
	s32 l = inRect.left, t = inRect.top, r = inRect.right, b = inRect.bottom;
	SRect frame = inRect, title = kZeroRect, icon;
	// With the icon on the left, it sits 6 pixels in and 4 from the top and bottom, and the title
	// starts 4 pixels past it.
	if (inInfo.options & iconButton_IconLeft) {
		s32 w = IconWidth(inImage, inRect, inInfo);
		title = SRect(l + w + 10, t, r, b);
		icon = SRect(l + 6, t + 4, l + w + 6, b - 4);
	} else if (inInfo.options & iconButton_BoxAboveTitle) {
		if (hasTitle) title = SRect(l, b - a, r, b);
		BoxSpan(l, r, icon.left, icon.right);
		BoxSpan(t, b - a, icon.top, icon.bottom);
		// In this layout the frame shrinks to the box alone.
		frame = icon;
	} else {
		// In the default layout the title sits 4 pixels above the bottom, and the icon fills the
		// width above it.
		if (hasTitle) title = SRect(l, b - a - 4, r, b - 4);
		icon = SRect(l, t + 4, r, b - a - 4);
	}
	if (outFrame) *outFrame = frame;
	if (outTitle) *outTitle = title;
	if (outIcon) *outIcon = icon;
}
