#pragma once
// Icons: 'ICON' items of the resource chain, each a layered pixmap drawn at the layer nearest its rectangle.
#include "Geometry.h"
#include "UPixmap.h"

class UIcon {
public:
	static TIcon Load(s32 inID);	// null when no file holds it; the caller Releases what it gets
	static void Release(TIcon inIcon);
	static void Draw(TIcon inIcon, TImage inImage, const SRect &inRect, u16 inAlign, u16 inMode);
	static s32 GetID(TIcon inIcon);
};
