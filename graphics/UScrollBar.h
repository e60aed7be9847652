#pragma once
// Scroll bars: geometry, hit testing, thumb arithmetic and drawing in the system's control look. Stateless.
#include "UGraphics.h"

struct SScrollBarInfo {
	u32 value;	// thumb position, 0 to maximum
	u32 maximum;
	u32 visible;	// the thumb's share of the track is visible / total
	u32 total;
};

// Parts in the order the geometry writes them; 0 is none.
enum {
	scrollPart_FirstArrow = 1,	// up or left, at the start
	scrollPart_LastArrow = 2,	// down or right, at the end
	scrollPart_InnerUp = 3,		// just before the last arrow, long bars only
	scrollPart_InnerDown = 4,	// just after the first arrow, long bars only
	scrollPart_TrackBefore = 5,	// the whole track when there is no thumb
	scrollPart_TrackAfter = 6,
	scrollPart_Thumb = 7
};

enum : u32 {
	kScrollBarPartCount = 7,
	kScrollBarThickness = 16,
	kScrollBarArrowLength = 16,
	kScrollBarMinThumb = 16
};

class UScrollBar {
public:
	// Vertical unless the rectangle is wider than tall; drawn kScrollBarThickness thick along its left or top edge.
	static void Draw(TImage inImage, const SRect &inRect, const SScrollBarInfo &inInfo, u32 inPressedPart);
	static void DrawDisabled(TImage inImage, const SRect &inRect, const SScrollBarInfo &inInfo);

	// Write at most inCount (at most 7) part rectangles in part order; return how many.
	static u32 CalcVertRects(const SRect &inRect, u32 inThickness, u32 inArrowLength, u32 inMinThumb, u32 inValue,
		u32 inMaximum, u32 inVisible, u32 inTotal, SRect *outRects, u32 inCount);
	static u32 CalcHorizRects(const SRect &inRect, u32 inThickness, u32 inArrowLength, u32 inMinThumb, u32 inValue,
		u32 inMaximum, u32 inVisible, u32 inTotal, SRect *outRects, u32 inCount);

	static u32 PointToPart(const SRect &inRect, const SScrollBarInfo &inInfo, SPoint inPoint);
	static void GetPartRect(const SRect &inRect, const SScrollBarInfo &inInfo, u32 inPart, SRect &outRect);
	// The point's distance along the bar from the thumb's leading edge: the grab offset of a drag.
	static s32 GetThumbDelta(const SRect &inRect, const SScrollBarInfo &inInfo, SPoint inPoint);
	// 0 when the thumb cannot move.
	static u32 GetThumbValue(const SRect &inRect, const SScrollBarInfo &inInfo, SPoint inPoint, s32 inGrabOffset);
};

inline bool _SBIsVertical(const SRect &inRect)
	{ return (s64)inRect.right - inRect.left <= (s64)inRect.bottom - inRect.top; }
// All seven parts at the standard sizes.
void _SBGetParts(const SRect &inRect, const SScrollBarInfo &inInfo, SRect outParts[kScrollBarPartCount]);
