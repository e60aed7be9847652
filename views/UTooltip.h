#pragma once
// Tooltips. Stand-in until tooltips are built: start-up only, never enabled, nothing pending or shown.
#include "Base.h"

class CView;

enum { tooltipState_Pending = 2, tooltipState_Shown = 3 };

class UTooltip {
public:
	static void Init();
	static void Activate(CView *inView, const u8 *inText);
	static void Hide();
	static u16 GetState();
	static void SetEnable(bool inEnable);
	static bool IsEnabled();
};
