#pragma once
// Drawing into a target (TImageObj): drawing state, shapes, text, off-screen images and pixel copies.
#include "Base.h"
#include "Geometry.h"

// Decoded pixels; rows run from the top down; colour entries are the bytes red, green, blue, 0.
struct SPixmap {
	u32 width;
	u32 height;
	u32 depth;	// 1, 2, 4, 8 indexed; 16, 24, 32 direct
	u32 rowBytes;
	u32 colorCount;
	u32 misc;
	void *data;
	u32 *colorTab;
};

enum {
	inkMode_Copy = 1,
	inkMode_Mask = 8,
	inkMode_Merge = 9
};

class UGraphics {
public:
	// Drawing state and shapes.
	static void Init();
	static TImage GetDummyImage();
	static void SetOrigin(TImage inImage, SPoint inOrigin);
	static void GetOrigin(TImage inImage, SPoint &outOrigin);
	static void AddOrigin(TImage inImage, s32 inDH, s32 inDV);
	static void SetClip(TImage inImage, TRegion inRegion);	// a copy; the wide-open region removes clipping
	static void GetClip(TImage inImage, TRegion outRegion);
	static void IntersectClip(TImage inImage, const SRect &inRect);
	static void IntersectClip(TImage inImage, TRegion inRegion, const SRect &inRect);
	static void MoveClip(TImage inImage, s32 inDH, s32 inDV);
	static void Reset(TImage inImage);
	static void SetPenSize(TImage inImage, u32 inWidth);
	static void SetInkColor(TImage inImage, const SColor &inColor);
	static void GetInkColor(TImage inImage, SColor &outColor);
	// The system's colours by kind, 1 to 9 (as UUserInterface::GetSysColor); any other gives black and false.
	static bool GetSysColor(u32 inKind, SColor &outColor);
	static void SetInkMode(TImage inImage, u32 inMode, const SColor *inColor = nullptr);
	static void DrawLine(TImage inImage, const SLine &inLine, u32 inOptions = 0);
	static void FillRect(TImage inImage, const SRect &inRect);
	static void FrameRect(TImage inImage, const SRect &inRect);
	static void DrawRegion(TImage inImage, TRegion inRegion, u32 inMode);
	static void SetPixel(TImage inImage, SPoint inPoint, const SColor &inColor);
	static void GetLinePoly(SPoint inStart, SPoint inEnd, u32 inWidth, SPoint outCorners[4]);

	// Fonts and text; texts are Mac OS Roman bytes, mapped for drawing and measured as they are.
	static void SetFont(TImage inImage, const void *inFace, u32 inStyle, u32 inSize, u32 inEffect);
	static void SetFont(TImage inImage, TFontDesc inFont);	// null selects the default font
	static void SetFontEffect(TImage inImage, u32 inEffect);
	static u32 GetFontHeight(TImage inImage);
	static u32 GetFontLineHeight(TImage inImage);
	static u32 GetCharWidthA(TImage inImage, u16 inChar, u32 inEncoding = 0);
	static u32 GetTextWidth(TImage inImage, const void *inText, u32 inLength, u32 inEncoding = 0);
	static u32 GetTextLineBreak(TImage inImage, const void *inText, u32 inLength, u32 inWidth);
	static u32 WidthToChar(TImage inImage, const void *inText, u32 inLength, u32 inOffset, bool *outLeftHalf);
	static void DrawText(TImage inImage, const SRect &inRect, const void *inText, u32 inLength, u32 inEncoding,
		u32 inAlign);
	static void DrawTruncText(TImage inImage, const SRect &inRect, const void *inText, u32 inLength,
		u32 inEncoding, u32 inAlign);
	static void DrawTextBox(TImage inImage, const SRect &inBox, const SRect &inSecond, const void *inText,
		u32 inLength, u32 inEncoding, u32 inAlign);
	static u32 GetTextBoxHeight(TImage inImage, const SRect &inBox, const void *inText, u32 inLength,
		u32 inEncoding, u32 inAlign);
	static void DrawTextLines(TImage inImage, const SRect &inBox, const void *inText, u32 inLength,
		const u32 *inLineStarts, u32 inFirst, u32 inLast, u32 inLineHeight, u32 inAlign);

	// Off-screen images: what NewCompatibleImage returns, the caller disposes with DisposeImage.
	static TImage NewCompatibleImage(u32 inWidth, u32 inHeight);
	static void DisposeImage(TImage inImage);
	static void LockImage(TImage inImage);
	static void UnlockImage(TImage inImage);
	static void CopyPixels(TImage inDest, SPoint inDestPt, TImage inSource, SPoint inSrcPt, u32 inWidth,
		u32 inHeight, u32 inMode);
	static void CopyPixels(TImage inDest, SPoint inDestPt, const SPixmap &inSource, SPoint inSrcPt, u32 inWidth,
		u32 inHeight, u32 inMode);
	static void CopyPixelsMasked(TImage inDest, SPoint inDestPt, TImage inSource, SPoint inSrcPt, u32 inWidth,
		u32 inHeight, TImage inMask, u32 inMode);
	static void CopyPixelsTrans(TImage inDest, SPoint inDestPt, const SPixmap &inSource, SPoint inSrcPt,
		u32 inWidth, u32 inHeight, u32 inTransColor, u32 inMode);
	static bool ValidateCopyRects(const SRect &inDestBounds, const SRect &inSrcBounds, SPoint &ioDestPt,
		SPoint &ioSrcPt, u32 &ioWidth, u32 &ioHeight);
	static u32 MergeColorTable(u32 *ioTable, u32 inCount, u32 inCapacity, const u32 *inSource, u32 inSourceCount);
	static u32 GetNearestColor(u32 inColor, const u32 *inTable, u32 inCount, u32 inEncoding = 0);
	static bool GetExactColor(u32 inColor, const u32 *inTable, u32 inCount, u32 &outIndex);
	static bool UserSelectColor(SColor &ioColor, const void *inPrompt, u32 inEncoding = 0);
};

// What one view's drawing may change and the next must not inherit: font, ink, pen, ink mode and text alignment.
struct SDrawState {
	TImage image;
	SDrawState *outer;	// saved before it on the same image
	void *font, *pen, *brush, *inkBrush;
	u32 inkColor, penSize, fontSize, fontEffect, textColor, textAlign, inkMode;
};

// Saves an image's drawing state for a scope and puts it back at its end; scopes nest.
class StDrawState {
public:
	explicit StDrawState(TImage inImage);
	~StDrawState();
	StDrawState(const StDrawState &) = delete;
	StDrawState &operator=(const StDrawState &) = delete;
private:
	SDrawState mState;
};

// Holds an image locked for a copy.
class StImageLocker {
public:
	explicit StImageLocker(TImage inImage) : mImage(inImage) { UGraphics::LockImage(inImage); }
	~StImageLocker() { UGraphics::UnlockImage(mImage); }
	StImageLocker(const StImageLocker &) = delete;
	StImageLocker &operator=(const StImageLocker &) = delete;
private:
	TImage mImage;
};

// Mac OS Roman byte to the Windows ANSI code page, for drawing and for text handed to other programs.
extern const u8 _UTCharMap_KLToPC[256];

// The bounds of an image for copying: its drawable area in its own logical coordinates.
void _GetImageBounds(TImage inImage, SRect &outBounds);
