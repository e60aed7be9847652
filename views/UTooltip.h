#pragma once
// Tooltips. Stand-in until it is built: start-up only.
class UTooltip {
public:
	static void Init();
};
