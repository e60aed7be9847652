/*
 * The button text colour widened to 16 bits per channel: 255 times 257 is 65535.
 */
#include "UPixmap.h"
#include "Win.h"

void _PMGetMissingInk(SColor &outColor)
{
	COLORREF c = ::GetSysColor(COLOR_BTNTEXT);
	outColor = SColor{ (u16)(GetRValue(c) * 257), (u16)(GetGValue(c) * 257), (u16)(GetBValue(c) * 257) };
}
