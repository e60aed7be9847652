/*
 * Reports the system caret blink interval in milliseconds for GetCaretTime.
 */
#include "UText.h"
#include "Win.h"

u32 UText::GetCaretTime()
{
	return ::GetCaretBlinkTime();
}
