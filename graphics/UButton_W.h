#pragma once
// The pieces of the control drawers that paint straight into the image's context.
#include "UGraphics_W.h"

// Faces with their titles; a title is there when both its pointer and its length are.
void _DrawButton(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength, bool inEnabled,
	bool inFocused);
void _DrawButtonHilited(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength, bool inFocused);
void _DrawButtonDefault(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength, bool inFocused);

// Titles are one line, drawn unclipped from their bytes (no character mapping) with DrawTextA's format bits.
void _DrawControlTitle(HDC inDC, const SRect &inRect, const void *inTitle, u32 inLength, UINT inFormat,
	int inSysColor);
// Highlight colour moved by (1, 1), then shadow colour in place.
void _DrawEmbossedTitle(HDC inDC, const SRect &inRect, const void *inTitle, u32 inLength, UINT inFormat);
void _DrawFocusRect(HDC inDC, const SRect &inRect);
// Two joined lines in a shared pen, each without its end point.
void _DrawCorner(HDC inDC, HPEN inPen, POINT inFrom, POINT inCorner, POINT inTo);
inline RECT _ToRECT(const SRect &inRect) { return { inRect.left, inRect.top, inRect.right, inRect.bottom }; }
inline bool _HasTitle(const void *inTitle, u32 inLength) { return inTitle && inLength; }
// Pressed looks and embossing move by one pixel down and right.
inline SRect _MovedByOne(const SRect &inRect)
	{ return SRect(inRect.left + 1, inRect.top + 1, inRect.right + 1, inRect.bottom + 1); }

// Selects a shared pen or brush for its scope and puts the image's own back.
class StSelectObject {
public:
	StSelectObject(HDC inDC, HGDIOBJ inObject) : mDC(inDC), mOld(::SelectObject(inDC, inObject)) {}
	~StSelectObject() { ::SelectObject(mDC, mOld); }
	StSelectObject(const StSelectObject &) = delete;
	StSelectObject &operator=(const StSelectObject &) = delete;
private:
	HDC mDC;
	HGDIOBJ mOld;
};
