/*
 * Helpers for the graphics tests that bypass the library: they read and fill pixels straight
 * through an image's GDI context and check that a call throws one SError.
 */
#include "GraphicsTest.h"
#include "UError.h"
#include "UWindow.h"

void InitGraphics()
{
	UGraphics::Init();
	UWindow::Init();
}

u32 PixelAt(TImage inImage, s32 inX, s32 inY)
{
	// Keeps the low three bytes, so results compare with the 0xBBGGRR constants.
	return (u32)::GetPixel(_ImageToDC(inImage), inX, inY) & 0xFFFFFF;
}

u32 CountPixels(TImage inImage, const SRect &inRect, u32 inColor)
{
	u32 n = 0;
	for (s32 y = inRect.top; y < inRect.bottom; y++)
		for (s32 x = inRect.left; x < inRect.right; x++)
			if (PixelAt(inImage, x, y) == inColor) n++;
	return n;
}

void Clear(TImage inImage, u32 inColor)
{
	HDC dc = _ImageToDC(inImage);
	HBRUSH brush = ::CreateSolidBrush(inColor);
	POINT org;
	::GetViewportOrgEx(dc, &org);
	// Offset by the viewport origin so the fill starts at device pixel 0; the clip is lifted for
	// the fill, then restored.
	RECT r = { -org.x, -org.y, -org.x + 4096, -org.y + 4096 };
	HRGN saved = ::CreateRectRgn(0, 0, 0, 0);
	bool hadClip = ::GetClipRgn(dc, saved) == 1;
	::SelectClipRgn(dc, nullptr);
	::FillRect(dc, &r, brush);
	::SelectClipRgn(dc, hadClip ? saved : nullptr);
	::DeleteObject(saved);
	::DeleteObject(brush);
}

void ExpectError(s16 inType, s16 inID, const std::function<void()> &inCall)
{
	try {
		inCall();
		ADD_FAILURE() << "no error";
	} catch (const SError &e) {
		EXPECT_EQ(e.type, inType);
		EXPECT_EQ(e.id, inID);
	}
}
