#include "UPixmap.h"

bool UPixmap::IsValid(const SPixmap &inPixmap)
{
	u64 packed;
	switch (inPixmap.depth) {
		case 1: case 2: case 4: packed = ((u64)inPixmap.width * inPixmap.depth + 7) / 8; break;
		case 8: case 16: case 24: case 32: packed = (u64)inPixmap.width * (inPixmap.depth / 8); break;
		default: return false;
	}
	if (inPixmap.rowBytes < packed) return false;
	return inPixmap.depth > 8 || inPixmap.colorCount != 0;
}
