#pragma once
// A horizontal progress bar.
#include "Geometry.h"

struct SProgressBarInfo {
	u32 val;
	u32 max;
	u32 options;	// not used in drawing
};

class UProgressBar {
public:
	static void Draw(TImage inImage, const SRect &inRect, const SProgressBarInfo &inInfo);
};
