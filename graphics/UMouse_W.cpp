/*
 * Sets system cursors by framework id, loading each standard cursor once into a slot cache and
 * skipping a call that repeats the last id.
 */
#include "UMouse.h"
#include "Win.h"

namespace {

u32 gImage = 0;
HCURSOR gCursors[11];

LPCSTR CursorName(u32 inID)
{
	switch (inID) {
		case 1: return IDC_IBEAM;
		case 2: case 3: return IDC_CROSS;
		case 4: return IDC_WAIT;
		case 5: return IDC_NO;
		case 6: return IDC_SIZEALL;
		case 7: return IDC_SIZEWE;
		case 8: return IDC_SIZENS;
		case 9: return IDC_SIZENWSE;
		case 10: return IDC_SIZENESW;
		default: return IDC_ARROW;
	}
}

}

void UMouse::SetImage(u32 inID)
{
	if (inID == gImage) return;
	// Ids above 10 use the arrow's slot, but gImage keeps the id given, so GetImage returns it as
	// set.
	u32 slot = inID <= 10 ? inID : 0;
	if (!gCursors[slot]) gCursors[slot] = ::LoadCursorA(nullptr, CursorName(slot));
	::SetCursor(gCursors[slot]);
	gImage = inID;
}

u32 UMouse::GetImage()
{
	return gImage;
}

void UMouse::GetLocation(SPoint &outLocation)
{
	POINT p = {};
	::GetCursorPos(&p);
	outLocation = SPoint(p.x, p.y);
}

u32 UMouse::GetDoubleClickTime()
{
	return ::GetDoubleClickTime();
}
