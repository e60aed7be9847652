#pragma once
// Tooltips: one small borderless window for the whole program, shown just below a view after the mouse has
// rested on it for a second; once one has been shown, the next comes at once for a second after it hides.
#include "Base.h"

class CView;

enum {
	tooltipState_Disabled = 0,
	tooltipState_Idle = 1,
	tooltipState_Pending = 2,
	tooltipState_Shown = 3,
	tooltipState_JustHidden = 4	// an activation now shows at once
};

enum : u32 { kTooltipDelay = 1000, kTooltipGrace = 1000 };

class UTooltip {
public:
	static void Init();	// once; nothing when the window exists
	static void Activate(CView *inView, const u8 *inText);	// length-prefixed
	static void Hide();
	// Hides the tip when this view asked for the one waiting or shown: a view going away leaves none behind.
	static void HideFor(const CView *inView);
	static u16 GetState();
	static void SetEnable(bool inEnable);
	static bool IsEnabled();
};
