#pragma once
// The mouse cursor by framework id, the mouse position and the double-click interval.
#include "Base.h"
#include "Geometry.h"

enum {
	mouseImage_Arrow = 0,
	mouseImage_Text = 1,
	mouseImage_Cross = 2,
	mouseImage_Wait = 4,
	mouseImage_NotAllowed = 5,
	mouseImage_Move = 6,
	mouseImage_SizeWE = 7,
	mouseImage_SizeNS = 8,
	mouseImage_SizeNWSE = 9,
	mouseImage_SizeNESW = 10
};

class UMouse {
public:
	static void SetImage(u32 inID);	// nothing when the id is the last one set
	static u32 GetImage();
	static void GetLocation(SPoint &outLocation);	// screen coordinates
	static u32 GetDoubleClickTime();
};
