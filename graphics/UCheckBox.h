#pragma once
// Check boxes and radio buttons in the system's control look. Stateless: the view keeps the state.
#include "UGraphics.h"

struct SCheckBoxInfo {
	u16 style;		// checkBoxStyle_Radio, anything else a check box
	u16 mark;		// non-zero: the box shows its mark
	const void *title;	// drawn as its bytes are, in the image's font; null for none
	u32 titleLength;
};

enum { checkBoxStyle_Radio = 1 };

class UCheckBox {
public:
	static void Draw(TImage inImage, const SRect &inRect, const SCheckBoxInfo &inInfo);
	static void DrawFocused(TImage inImage, const SRect &inRect, const SCheckBoxInfo &inInfo);
	static void DrawHilited(TImage inImage, const SRect &inRect, const SCheckBoxInfo &inInfo);
	static void DrawDisabled(TImage inImage, const SRect &inRect, const SCheckBoxInfo &inInfo);
};
