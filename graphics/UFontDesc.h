#pragma once
// Font descriptions: face, pixel size, effect bits, alignment and colour. What New and Clone return,
// the caller Disposes; a locked description cannot be changed or disposed.
#include "Base.h"
#include "Geometry.h"

// Effect bits.
enum {
	fontEffect_Bold = 0x01,
	fontEffect_Italic = 0x02,
	fontEffect_Underline = 0x04,
	fontEffect_StrikeOut = 0x10
};

// Font ids given in place of a face name.
enum {
	fontID_Default = 0,
	fontID_System = -1,
	fontID_Application = -2,
	fontID_Courier = -3,
	fontID_Arial = -4,
	fontID_Times = -5
};

class UFontDesc {
public:
	// inFace: a font id cast to a pointer, or a length-prefixed face name.
	static TFontDesc New(const void *inFace, u32 inStyle, u32 inSize, u32 inEffect);
	static void Dispose(TFontDesc inFont);
	static TFontDesc Clone(TFontDesc inFont);
	static void SetLock(TFontDesc inFont, bool inLocked);
	static bool SetFontSize(TFontDesc inFont, u32 inSize);
	static void SetAlign(TFontDesc inFont, u32 inAlign);
	static u32 GetAlign(TFontDesc inFont);
	static void SetColor(TFontDesc inFont, const SColor &inColor);
};

// A font id as a face argument.
inline const void *FontID(intptr_t inID) { return (const void *)inID; }
