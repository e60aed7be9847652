#pragma once
// Pictures of drawn frames: one string a row, one character a pixel, each character a colour.
#include "GraphicsTest.h"
#include <map>
#include <string>
#include <vector>

// The colour images are cleared to, so untouched pixels ('.') are told apart from every system colour.
const u32 kUntouched = 0x563412;

typedef std::map<char, u32> Palette;

// The system's 3-D colours by letter: s shadow, h highlight, d dark shadow, f face, c active caption, '.' untouched.
Palette SystemPalette();
// The image's pixels in the letters of the palette: a pixel of the colour the expected letter stands for shows that
// letter, any other the first letter of its colour, or '?'; rows joined by line ends.
std::string Picture(TImage inImage, const std::vector<std::string> &inExpected, const Palette &inPalette);
std::string Joined(const std::vector<std::string> &inRows);

#define EXPECT_PICTURE(image, rows, palette) EXPECT_EQ(Joined(rows), Picture(image, rows, palette))
