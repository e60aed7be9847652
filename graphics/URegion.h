#pragma once
// Regions.
class URegion {
public:
	static void Init();
};
