#pragma once
// Points, rectangles, lines and colours in 32-bit pixel coordinates (x right, y down), and the small
// transform of the thick-line polygon.
#include "Base.h"

struct SPoint {
	union { s32 x; s32 h; };
	union { s32 y; s32 v; };
	SPoint() = default;
	constexpr SPoint(s32 inX, s32 inY) : x(inX), y(inY) {}
};

// Right and bottom are exclusive; empty unless left < right and top < bottom.
struct SRect {
	s32 left, top, right, bottom;
	SRect() = default;
	constexpr SRect(s32 inLeft, s32 inTop, s32 inRight, s32 inBottom)
		: left(inLeft), top(inTop), right(inRight), bottom(inBottom) {}

	bool IsEmpty() const { return left >= right || top >= bottom; }
	s32 GetWidth() const { return right - left; }
	s32 GetHeight() const { return bottom - top; }
	SRect &operator|=(const SRect &inOther);
	bool Intersects(const SRect &inOther) const;
	bool GetIntersection(const SRect &inOther, SRect &outRect) const;	// out may be this or other
	void Constrain(const SRect &inBounds);
	void Center(const SRect &inOther);
	void CenterHoriz(const SRect &inOther);
	void CenterVert(const SRect &inOther);
	void MoveTo(s32 inH, s32 inV);
	void Align(u16 inFlags, const SRect &inOther);
};
bool operator==(const SRect &inA, const SRect &inB);
inline bool operator!=(const SRect &inA, const SRect &inB) { return !(inA == inB); }

enum {
	align_Left = 0x01,
	align_Right = 0x02,
	align_Top = 0x08,
	align_Bottom = 0x10,
	align_CenterHoriz = 0x20,
	align_CenterVert = 0x40,
	align_InsideHoriz = 0x80,
	align_InsideVert = 0x100
};

// Laid out like an SRect: start x, start y, end x, end y.
struct SLine {
	SPoint start, end;
};

struct SFloatPoint {
	double x, y;
};

// Drawing uses the high byte of each component.
struct SColor {
	u16 red, green, blue;
};
inline bool operator==(const SColor &inA, const SColor &inB)
	{ return inA.red == inB.red && inA.green == inB.green && inA.blue == inB.blue; }

// Row-major; x' = x·m0 + y·m3 + m6, y' = x·m1 + y·m4 + m7.
struct SMatrix3 {
	double m[9];
	void SetIdentity();
	void Rotate(double inRadians);
	void TransformPoints(SFloatPoint *ioPoints, u32 inCount) const;
};

extern const SRect kZeroRect;
extern const SPoint kZeroPoint;

extern const SColor color_Black, color_White, color_Gray;
extern const SColor color_Gray0, color_Gray1, color_Gray2, color_Gray3, color_Gray4, color_Gray5, color_Gray6,
	color_Gray7, color_Gray8, color_Gray9, color_GrayA, color_GrayB, color_GrayC, color_GrayD, color_GrayE,
	color_GrayF;
extern const SColor color_cadmium_lemon;
extern const SColor color_Red, color_Green, color_Blue, color_Cyan, color_Magenta, color_Yellow, color_Maroon,
	color_Orange, color_Purple, color_Turquoise, color_Chartreuse, color_Brown, color_Slate, color_Aqua, color_Pink;
