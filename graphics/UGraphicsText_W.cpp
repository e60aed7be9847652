/*
 * Measures and draws single-byte text on an image's device context through the ANSI GDI calls. The
 * font setters build a LOGFONTA, swap it into the context with _ReplaceImageObject, and record the
 * size and effect on the image so that SetFontEffect can later rebuild the font from fontSize and
 * the selected face. Measuring works on the bytes as given. DrawText, DrawTruncText, DrawTextBox
 * and DrawTextLines first pass each byte through _UTCharMap_KLToPC. Two helpers turn alignment
 * values into DrawText format flags: one reads bits for single lines, the other reads whole values
 * for boxes.
 */
#include "UGraphics_W.h"
#include "UError.h"
#include "UFontDesc.h"
#include "UMemory.h"
#include "UText.h"
#include <algorithm>

namespace {

// When the font cannot be created the context keeps its previous font, but the callers still
// record the new size and effect on the image.
void SelectNewFont(TImage inImage, const LOGFONTA &inFont)
{
	HFONT font = ::CreateFontIndirectA(&inFont);
	if (font) _ReplaceImageObject(inImage, font);
}

// Pixel width of the first inLength bytes. A failed system call also gives 0, so callers cannot
// tell it from empty text.
u32 Extent(HDC inDC, const void *inText, u32 inLength)
{
	SIZE size;
	if (!::GetTextExtentPoint32A(inDC, (const char *)inText, (int)inLength, &size)) return 0;
	return (u32)size.cx;
}

// The largest count of leading bytes whose extent is at most the width.
u32 FittingLength(HDC inDC, const u8 *inText, u32 inLength, u32 inWidth)
{
	// Guesses the width divided by the average character width, then steps up one byte while the
	// next prefix still fits, or down while the guess is too wide. For example, a width of 100
	// with an average of 7 starts at 14 bytes.
	if (!inLength || !inWidth) return 0;
	TEXTMETRICA tm;
	// An average of 1 is used when the metrics fail or report zero, which keeps the division
	// defined.
	u32 average = ::GetTextMetricsA(inDC, &tm) && tm.tmAveCharWidth > 0 ? (u32)tm.tmAveCharWidth : 1;
	u32 n = std::min(inLength, inWidth / average);
	if (Extent(inDC, inText, n) <= inWidth) {
		while (true) {
			if (n + 1 > inLength) return inLength;
			if (Extent(inDC, inText, n + 1) > inWidth) return n;
			n++;
		}
	}
	while (n > 0 && Extent(inDC, inText, n) > inWidth) n--;
	// This is 0 when even the first byte is wider than inWidth.
	return n;
}

// What is drawn is the text in the Windows code page, in a block the caller disposes.
TPtr NewMappedCopy(const void *inText, u32 inLength)
{
	// The extra byte holds a terminating zero. The mapping is byte for byte, so the drawn length
	// stays inLength.
	u8 *copy = (u8 *)UMemory::New((size_t)inLength + 1);
	const u8 *text = (const u8 *)inText;
	for (u32 i = 0; i < inLength; i++) copy[i] = _UTCharMap_KLToPC[text[i]];
	copy[inLength] = 0;
	return (TPtr)copy;
}

UINT SingleLineFormat(u32 inAlign)
{
	// DT_NOPREFIX keeps '&' literal and DT_NOCLIP lets text run past the rectangle. Horizontally
	// bit 0x02 wins over 0x20, and vertically 0x10 wins over 0x40. With neither bit set,
	// DrawText's defaults of left and top apply.
	UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP;
	if (inAlign & 0x02) format |= DT_RIGHT;
	else if (inAlign & 0x20) format |= DT_CENTER;
	if (inAlign & 0x10) format |= DT_BOTTOM;
	else if (inAlign & 0x40) format |= DT_VCENTER;
	return format;
}

UINT BoxFormat(u32 inAlign)
{
	// Here the alignment is a whole value rather than bits: 2 is right, 3 is centred and anything
	// else is left. Lines wrap at word breaks.
	UINT format = DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP;
	if (inAlign == 2) format |= DT_RIGHT;
	else if (inAlign == 3) format |= DT_CENTER;
	return format;
}

void DrawBytes(TImage inImage, const SRect &inRect, const void *inText, u32 inLength, UINT inFormat)
{
	// DrawTextA takes a writable RECT, so the SRect is copied into one.
	RECT r = { inRect.left, inRect.top, inRect.right, inRect.bottom };
	::DrawTextA(inImage->dc, (const char *)inText, (int)inLength, &r, inFormat);
}

void DrawMapped(TImage inImage, const SRect &inRect, const void *inText, u32 inLength, UINT inFormat)
{
	Require(inImage);
	// StPtr disposes of the mapped copy when the function returns.
	StPtr copy(NewMappedCopy(inText, inLength));
	DrawBytes(inImage, inRect, (TPtr)copy, inLength, inFormat);
}

}

// The second parameter is ignored. The weight is set after _UFMakeLogFont from the bold bit alone;
// 0 leaves the weight to the font mapper.
void UGraphics::SetFont(TImage inImage, const void *inFace, u32, u32 inSize, u32 inEffect)
{
	Require(inImage);
	LOGFONTA font;
	_UFMakeLogFont(font, inFace, inSize, inEffect);
	font.lfWeight = (inEffect & fontEffect_Bold) ? FW_BOLD : 0;
	SelectNewFont(inImage, font);
	inImage->fontSize = inSize;
	inImage->fontEffect = inEffect;
}

void UGraphics::SetFont(TImage inImage, TFontDesc inFont)
{
	Require(inImage);
	// A null descriptor selects the default record. The descriptor's colour also goes through
	// SetInkColor, which replaces the pen, the brush and the text colour.
	const TFontDescObj *font = inFont ? inFont : _UFGetDefaultFont();
	SelectNewFont(inImage, font->font);
	SetInkColor(inImage, font->color);
	inImage->fontSize = font->size;
	inImage->fontEffect = font->effect;
}

void UGraphics::SetFontEffect(TImage inImage, u32 inEffect)
{
	Require(inImage);
	// The font is rebuilt from the recorded pixel size and the face currently selected, so other
	// LOGFONT fields such as the character set start at zero. A negative height asks for character
	// height rather than cell height.
	LOGFONTA font = {};
	font.lfHeight = -(LONG)inImage->fontSize;
	font.lfWeight = (inEffect & fontEffect_Bold) ? FW_BOLD : 0;
	font.lfItalic = (inEffect & fontEffect_Italic) ? 1 : 0;
	font.lfUnderline = (inEffect & fontEffect_Underline) ? 1 : 0;
	font.lfStrikeOut = (inEffect & fontEffect_StrikeOut) ? 1 : 0;
	::GetTextFaceA(inImage->dc, LF_FACESIZE, font.lfFaceName);
	SelectNewFont(inImage, font);
	inImage->fontEffect = inEffect;
}

u32 UGraphics::GetFontHeight(TImage inImage)
{
	Require(inImage);
	TEXTMETRICA tm;
	// Ascent plus descent, without leading; 0 when the metrics cannot be read.
	return ::GetTextMetricsA(inImage->dc, &tm) ? (u32)(tm.tmAscent + tm.tmDescent) : 0;
}

u32 UGraphics::GetFontLineHeight(TImage inImage)
{
	Require(inImage);
	TEXTMETRICA tm;
	// The same as GetFontHeight, plus the external leading between lines.
	return ::GetTextMetricsA(inImage->dc, &tm) ? (u32)(tm.tmAscent + tm.tmDescent + tm.tmExternalLeading) : 0;
}

u32 UGraphics::GetCharWidthA(TImage inImage, u16 inChar, u32)
{
	Require(inImage);
	INT width;
	return ::GetCharWidth32A(inImage->dc, inChar, inChar, &width) ? (u32)width : 0;
}

u32 UGraphics::GetTextWidth(TImage inImage, const void *inText, u32 inLength, u32)
{
	Require(inImage);
	return inLength ? Extent(inImage->dc, inText, inLength) : 0;
}

u32 UGraphics::GetTextLineBreak(TImage inImage, const void *inText, u32 inLength, u32 inWidth)
{
	Require(inImage);
	// Returns the number of bytes that belong on the line. Non-empty text always gives at least 1,
	// even when nothing fits, so a caller stepping through text always advances.
	if (!inLength) return 0;
	const u8 *text = (const u8 *)inText;
	u32 fit = FittingLength(inImage->dc, text, inLength, inWidth);
	if (!fit) return 1;
	// A carriage return (13) inside the fitting part ends the line just after it.
	for (u32 i = 0; i < fit; i++)
		if (text[i] == 13) return i + 1;
	if (fit >= inLength) return inLength;
	// Otherwise the line breaks after the last space in the fitting prefix, keeping the space on
	// this line. With no space, the text is cut at the fit. For example, "ab cd" with a fit of 4
	// returns 3.
	for (u32 k = fit; k-- > 0;)
		if (text[k] == ' ') return k + 1;
	return fit;
}

// Maps a pixel offset to a caret index, the byte before which the offset falls. outLeftHalf tells
// whether the offset lies in the left half of the character it hits.
u32 UGraphics::WidthToChar(TImage inImage, const void *inText, u32 inLength, u32 inOffset, bool *outLeftHalf)
{
	Require(inImage);
	bool leftHalf;
	u32 result;
	if (!inLength) {
		leftHalf = true;
		result = 0;
	} else {
		const u8 *text = (const u8 *)inText;
		u32 w0 = GetCharWidthA(inImage, text[0]);
		// When the first character has zero width the function returns 0 and leaves outLeftHalf
		// unset.
		if (!w0) return 0;
		// Offsets inside the first character are judged against half its width. Beyond it,
		// GetTextExtentExPointA counts how many bytes fit within the offset.
		if (inOffset > w0) {
			INT fit = 0;
			SIZE size;
			::GetTextExtentExPointA(inImage->dc, (const char *)text, (int)inLength, (int)std::min<u32>(inOffset,
				INT32_MAX), &fit, nullptr, &size);
			u32 n = (u32)std::max(fit, 0);
			if (n >= inLength) {
				result = inLength;
				leftHalf = false;
			} else {
				u32 x = Extent(inImage->dc, text, n);
				u32 wn = GetCharWidthA(inImage, text[n]);
				// For example, if 3 bytes span 30 pixels and the next character is 10 wide, an
				// offset of 33 is left of 35 and gives 3, while 36 gives 4.
				leftHalf = inOffset < x + wn / 2;
				result = leftHalf ? n : n + 1;
			}
		} else {
			leftHalf = inOffset < w0 / 2;
			result = leftHalf ? 0 : 1;
		}
	}
	if (outLeftHalf) *outLeftHalf = leftHalf;
	return result;
}

// The fifth parameter is ignored.
void UGraphics::DrawText(TImage inImage, const SRect &inRect, const void *inText, u32 inLength, u32, u32 inAlign)
{
	DrawMapped(inImage, inRect, inText, inLength, SingleLineFormat(inAlign));
}

void UGraphics::DrawTruncText(TImage inImage, const SRect &inRect, const void *inText, u32 inLength, u32,
	u32 inAlign)
{
	// DT_END_ELLIPSIS ends the text with an ellipsis when it is wider than the rectangle.
	DrawMapped(inImage, inRect, inText, inLength, SingleLineFormat(inAlign) | DT_END_ELLIPSIS);
}

void _DrawTruncTextUnmapped(TImage inImage, const SRect &inRect, const void *inText, u32 inLength, u32 inAlign)
{
	Require(inImage);
	DrawBytes(inImage, inRect, inText, inLength, SingleLineFormat(inAlign) | DT_END_ELLIPSIS);
}

// The second rectangle and the sixth parameter are unused.
void UGraphics::DrawTextBox(TImage inImage, const SRect &inBox, const SRect &, const void *inText, u32 inLength,
	u32, u32 inAlign)
{
	DrawMapped(inImage, inBox, inText, inLength, BoxFormat(inAlign));
}

u32 UGraphics::GetTextBoxHeight(TImage inImage, const SRect &inBox, const void *inText, u32 inLength, u32,
	u32 inAlign)
{
	Require(inImage);
	RECT r = { inBox.left, inBox.top, inBox.right, inBox.bottom };
	// DT_CALCRECT measures without drawing. The bytes are measured unmapped, with the same format
	// as DrawTextBox.
	int height = ::DrawTextA(inImage->dc, (const char *)inText, (int)inLength, &r, BoxFormat(inAlign) | DT_CALCRECT);
	return height > 0 ? (u32)height : 0;
}

void UGraphics::DrawTextLines(TImage inImage, const SRect &inBox, const void *inText, u32, const u32 *inLineStarts,
	u32 inFirst, u32 inLast, u32 inLineHeight, u32 inAlign)
{
	Require(inImage);
	// inLineStarts must hold entries up to index inLast, because each line's length is the next
	// start minus its own. The context's text alignment is changed and left that way, so a caller
	// that needs the old alignment can wrap the call in StDrawState.
	if (inFirst >= inLast) return;
	s32 x;
	if (inAlign == 2) {
		::SetTextAlign(inImage->dc, TA_RIGHT | TA_TOP);
		x = inBox.right;
	} else if (inAlign == 3) {
		::SetTextAlign(inImage->dc, TA_CENTER | TA_TOP);
		// The midpoint is computed in 64 bits so the sum cannot overflow.
		x = (s32)(((s64)inBox.left + inBox.right) / 2);
	} else {
		::SetTextAlign(inImage->dc, TA_LEFT | TA_TOP);
		x = inBox.left;
	}
	const u8 *text = (const u8 *)inText;
	u8 line[4096];
	for (u32 i = inFirst; i < inLast; i++) {
		// Line i is placed at inBox.top plus i times inLineHeight, counting from index 0 rather
		// than from inFirst.
		const u8 *start = text + inLineStarts[i];
		u32 length = inLineStarts[i + 1] - inLineStarts[i];
		// Right-aligned and centred lines are shortened with UText::GetVisibleLength. Left-aligned
		// lines only drop a trailing carriage return.
		if (inAlign == 2 || inAlign == 3) length = UText::GetVisibleLength(start, length);
		else if (length && start[length - 1] == 13) length--;
		// Lines longer than the 4096-byte buffer are drawn cut to that length.
		length = std::min<u32>(length, sizeof(line));
		for (u32 k = 0; k < length; k++) line[k] = _UTCharMap_KLToPC[start[k]];
		::TextOutA(inImage->dc, x, (int)(inBox.top + (s64)i * inLineHeight), (const char *)line, (int)length);
	}
}
