/*
 * Wraps a resource loader for icon items. Load keeps the object only when the loader found a
 * handle, Draw hands that handle to UPixmap, and Release deletes the object.
 */
#include "UIcon.h"
#include "UPixmap.h"
#include "URez.h"

struct TIconObj : StRezLoader {
	explicit TIconObj(s32 inID) : StRezLoader(kIconRezType, inID) {}
};

TIcon UIcon::Load(s32 inID)
{
	TIcon icon = new TIconObj(inID);
	if (!icon->hdl) {
		delete icon;
		return nullptr;
	}
	return icon;
}

void UIcon::Release(TIcon inIcon)
{
	delete inIcon;
}

void UIcon::Draw(TIcon inIcon, TImage inImage, const SRect &inRect, u16 inAlign, u16 inMode)
{
	if (inIcon) UPixmap::Draw(inIcon->hdl, 0, inImage, inRect, inAlign, inMode);
}

s32 UIcon::GetID(TIcon inIcon)
{
	return inIcon ? inIcon->id : 0;
}
