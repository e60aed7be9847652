#pragma once
// Shared set-up of the graphics tests: the drawing objects, and pixels read back from an image's context.
#include "UGraphics_W.h"
#include <gtest/gtest.h>
#include <functional>

void InitGraphics();
// The pixel at logical (x, y) as 0xBBGGRR.
u32 PixelAt(TImage inImage, s32 inX, s32 inY);
// Counts the pixels of the rectangle that have the colour.
u32 CountPixels(TImage inImage, const SRect &inRect, u32 inColor);
// Fills the whole image with the colour through the system, independently of the drawing state.
void Clear(TImage inImage, u32 inColor);
// Expects the call to raise exactly this (type, id).
void ExpectError(s16 inType, s16 inID, const std::function<void()> &inCall);

// An off-screen image disposed at scope exit.
class StImage {
public:
	StImage(u32 inWidth, u32 inHeight) : mImage((InitGraphics(), UGraphics::NewCompatibleImage(inWidth, inHeight))) {}
	~StImage() { UGraphics::DisposeImage(mImage); }
	operator TImage() const { return mImage; }
private:
	TImage mImage;
};

const u32 kRed = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0, kBlue = 0xFF0000;
