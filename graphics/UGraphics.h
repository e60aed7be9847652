#pragma once
// Drawing. Stand-in until it is built: start-up only.
class UGraphics {
public:
	static void Init();
};
