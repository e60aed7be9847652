#pragma once
// The system's standard three-dimensional frames, drawn in the system colours, and the system colours views use.
#include "Geometry.h"

class UUserInterface {
public:
	// The sunken field frame; the focus ring takes the outer pixel when inFocusRoom is set.
	static void DrawStandardBox(TImage inImage, const SRect &inRect, const SColor *inFill, bool inDisabled,
		bool inFocusRoom, bool inFocused);
	// A group box; the title bytes are drawn unmapped, and only when the box is wide enough.
	static void DrawEtchedBox(TImage inImage, const SRect &inRect, const void *inTitle, u32 inTitleLength);
	// One-pixel frames; with a colour, shaded from it and filled with it.
	static void DrawSunkenBox(TImage inImage, const SRect &inRect, const SColor *inColor);
	static void DrawRaisedBox(TImage inImage, const SRect &inRect, const SColor *inColor);
	static void DrawBarBox(TImage inImage, const SRect &inRect);

	static void GetHighlightColor(SColor *outBackground, SColor *outText);
	// Kinds 1 to 9; any other gives black and false.
	static bool GetSysColor(u32 inKind, SColor &outColor);
};
