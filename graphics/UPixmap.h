#pragma once
// Decoded pixmaps. For now only the check that the pixel copies use.
#include "UGraphics.h"

class UPixmap {
public:
	static bool IsValid(const SPixmap &inPixmap);
};
