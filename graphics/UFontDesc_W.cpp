/*
 * Builds and edits font descriptions as LOGFONTA records, with the size, effect, alignment and
 * colour kept beside them, and holds one locked default description. Font ids from the header
 * resolve to fixed face names, and any other face pointer is read as a length-prefixed name. The
 * size, alignment and colour setters fail on a locked description, and Dispose leaves a locked one
 * alone.
 */
#include "UFontDesc.h"
#include "UError.h"
#include "UGraphics_W.h"
#include "UMemory.h"

namespace {

TFontDescObj gDefaultFont;

void RequireUnlocked(TFontDesc inFont)
{
	Require(inFont);
	if (inFont->locked) __Fail(errorType_General, 14);
}

}

void _UFMakeLogFont(LOGFONTA &outFont, const void *inFace, u32 inSize, u32 inEffect)
{
	outFont = {};
	// A negative height asks for a character height of inSize pixels rather than a cell height.
	outFont.lfHeight = -(LONG)inSize;
	// A weight of 0 is FW_DONTCARE, which lets the font mapper choose.
	outFont.lfWeight = (inEffect & fontEffect_Bold) ? FW_BOLD : 0;
	outFont.lfItalic = (inEffect & fontEffect_Italic) ? 1 : 0;
	outFont.lfUnderline = (inEffect & fontEffect_Underline) ? 1 : 0;
	outFont.lfStrikeOut = (inEffect & fontEffect_StrikeOut) ? 1 : 0;
	intptr_t id = (intptr_t)inFace;
	const char *face;
	u32 length;
	switch (id) {
		case -3: face = "Courier New"; break;
		case -4: face = "Arial"; break;
		case -5: face = "Times New Roman"; break;
		// Ids 0, -1 and -2 all resolve to the same face.
		case 0: case -1: case -2: face = "MS Sans Serif"; break;
		default: face = nullptr; break;
	}
	if (face) {
		::lstrcpynA(outFont.lfFaceName, face, LF_FACESIZE);
		return;
	}
	const u8 *name = (const u8 *)inFace;
	// The first byte is the name's length, cut to 31 so the terminator still fits in LF_FACESIZE.
	length = name[0] < LF_FACESIZE - 1 ? name[0] : LF_FACESIZE - 1;
	UMemory::Copy(outFont.lfFaceName, name + 1, length);
	outFont.lfFaceName[length] = 0;
}

void _UFInitDefaultFont()
{
	gDefaultFont = {};
	gDefaultFont.font.lfHeight = -8;
	gDefaultFont.font.lfWeight = FW_NORMAL;
	::lstrcpynA(gDefaultFont.font.lfFaceName, "MS Sans Serif", LF_FACESIZE);
	gDefaultFont.size = 8;
	gDefaultFont.effect = 1;
	gDefaultFont.align = 1;
	gDefaultFont.locked = true;
}

TFontDescObj *_UFGetDefaultFont()
{
	return &gDefaultFont;
}

TFontDesc UFontDesc::New(const void *inFace, u32, u32 inSize, u32 inEffect)
{
	// The cleared block leaves the colour zero and the description unlocked; inStyle is not used.
	TFontDescObj *font = (TFontDescObj *)UMemory::NewClear(sizeof(TFontDescObj));
	_UFMakeLogFont(font->font, inFace, inSize, inEffect);
	font->size = inSize;
	font->effect = inEffect;
	font->align = 1;
	return font;
}

void UFontDesc::Dispose(TFontDesc inFont)
{
	if (inFont && !inFont->locked) UMemory::Dispose((TPtr)inFont);
}

TFontDesc UFontDesc::Clone(TFontDesc inFont)
{
	Require(inFont);
	return (TFontDesc)UMemory::New(inFont, sizeof(TFontDescObj));
}

void UFontDesc::SetLock(TFontDesc inFont, bool inLocked)
{
	Require(inFont);
	inFont->locked = inLocked;
}

bool UFontDesc::SetFontSize(TFontDesc inFont, u32 inSize)
{
	RequireUnlocked(inFont);
	// Returns whether anything changed; an equal size leaves the record untouched.
	if (inFont->size == inSize) return false;
	inFont->font.lfHeight = -(LONG)inSize;
	inFont->size = inSize;
	return true;
}

void UFontDesc::SetAlign(TFontDesc inFont, u32 inAlign)
{
	RequireUnlocked(inFont);
	inFont->align = inAlign;
}

u32 UFontDesc::GetAlign(TFontDesc inFont)
{
	// A null description stands for the default font.
	return inFont ? inFont->align : gDefaultFont.align;
}

void UFontDesc::SetColor(TFontDesc inFont, const SColor &inColor)
{
	RequireUnlocked(inFont);
	inFont->color = inColor;
}
