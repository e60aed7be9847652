#pragma once
// Message boxes: a small modal window with an icon, a text or a picture, and one to three buttons. Button 1 is
// the default and answers 1; buttons 2 and 3 answer 2 and 3.
#include "UMsgBoxItem.h"
#include <cstdarg>

class CWindow;

// The item's message is a format string filled with the arguments after the id.
u16 MsgBox(s32 inID, ...);
u16 MsgBox(const SMsgBox &inBox);
// Hidden windows; the caller deletes them. With arguments the item's message is a format string.
CWindow *MakeMsgBoxWin(s32 inID, s32 *outSound, va_list *inArgs);
CWindow *MakeMsgBoxWin(const SMsgBox &inBox);
// Shows the box and answers its button. When the program quits, or a handler deletes the window, it answers as
// Escape would (the cancel button, else 1).
u16 TrackMsgBoxWin(CWindow *inWindow);

