/*
 * Turns a drawn image into one letter per pixel, using a palette of test colours, so a test can
 * compare the whole image with its expected picture as a single string. It also builds the palette
 * of the system's 3-D colours that those pictures use.
 */
#include "FrameTest.h"

Palette SystemPalette()
{
	return { { '.', kUntouched }, { 's', (u32)::GetSysColor(COLOR_BTNSHADOW) },
		{ 'h', (u32)::GetSysColor(COLOR_BTNHIGHLIGHT) }, { 'd', (u32)::GetSysColor(COLOR_3DDKSHADOW) },
		{ 'f', (u32)::GetSysColor(COLOR_BTNFACE) }, { 'c', (u32)::GetSysColor(COLOR_ACTIVECAPTION) } };
}

std::string Picture(TImage inImage, const std::vector<std::string> &inExpected, const Palette &inPalette)
{
	std::vector<std::string> rows;
	for (size_t y = 0; y < inExpected.size(); y++) {
		std::string row;
		for (size_t x = 0; x < inExpected[y].size(); x++) {
			u32 pixel = PixelAt(inImage, (s32)x, (s32)y);
			auto expected = inPalette.find(inExpected[y][x]);
			char letter = '?';
			// When two palette letters share one colour, the expected letter is tried first. The
			// picture then still matches, instead of showing whichever of the two letters comes
			// first in the map.
			if (expected != inPalette.end() && expected->second == pixel) letter = expected->first;
			else
				for (const auto &entry : inPalette)
					if (entry.second == pixel) {
						letter = entry.first;
						break;
					}
			row += letter;
		}
		rows.push_back(row);
	}
	return Joined(rows);
}

std::string Joined(const std::vector<std::string> &inRows)
{
	std::string s = "\n";
	for (const std::string &row : inRows) s += row + "\n";
	return s;
}
