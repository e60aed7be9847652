#pragma once
// Push buttons in the system's control look. Stateless: the view keeps the state and picks the drawer.
#include "UGraphics.h"

struct SButtonInfo {
	const void *title;	// drawn as its bytes are, in the image's font; null for none
	u32 titleLength;
	u32 extra;		// the caller's; not read here
	u32 flags;
};

enum {
	buttonFlag_Default = 0x0001,
	buttonFlag_LowColor = 0x8000	// the screen has few colours; the look does not change
};

class UButton {
public:
	static void Draw(TImage inImage, const SRect &inRect, const SButtonInfo &inInfo);
	static void DrawFocused(TImage inImage, const SRect &inRect, const SButtonInfo &inInfo);
	static void DrawHilited(TImage inImage, const SRect &inRect, const SButtonInfo &inInfo);
	static void DrawDisabled(TImage inImage, const SRect &inRect, const SButtonInfo &inInfo);
};
