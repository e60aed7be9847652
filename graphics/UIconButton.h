#pragma once
// Buttons with a layered pixmap and a title, in the system's control look. Stateless.
#include "UGraphics.h"

struct SIconButtonInfo {
	THdl pixmap;		// a 'PIXM' item; null for no icon
	u32 layer;		// 0: the layer nearest the button's size
	const void *title;	// drawn as its bytes are, in the image's font
	u32 titleLength;
	u32 extra;		// the caller's; not read here
	u32 options;
};

enum {
	iconButton_IconLeft = 0x08,		// icon left of a left-aligned title
	iconButton_BoxAboveTitle = 0x10	// one icon box of at most 44 pixels above a one-line title
};

enum : s32 { kIconButtonBoxSize = 44 };

class UIconButton {
public:
	static void Draw(TImage inImage, const SRect &inRect, const SIconButtonInfo &inInfo);
	static void DrawHilited(TImage inImage, const SRect &inRect, const SIconButtonInfo &inInfo);
	static void DrawDisabled(TImage inImage, const SRect &inRect, const SIconButtonInfo &inInfo);
	// Any output may be null.
	static void CalcRects(TImage inImage, const SRect &inRect, const SIconButtonInfo &inInfo, SRect *outFrame,
		SRect *outTitle, SRect *outIcon);
};
