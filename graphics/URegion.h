#pragma once
// Pixel regions (clips, hit areas, selection outlines). What New returns, the caller Disposes.
#include "Base.h"
#include "Geometry.h"

class URegion {
public:
	static void Init();
	static TRegion New();
	static TRegion New(TRegion inRegion);	// a copy
	static void Dispose(TRegion inRegion);
	static void GetBounds(TRegion inRegion, SRect &outBounds);
	static void Move(TRegion inRegion, s32 inDH, s32 inDV);
	static void Add(TRegion ioRegion, TRegion inOther);
	static void AddRect(TRegion ioRegion, const SRect &inRect);
	static void SetRect(TRegion ioRegion, const SRect &inRect);
	static bool IsPointWithin(TRegion inRegion, SPoint inPoint);
	static void SetEmpty(TRegion ioRegion);
	static void SetOutline(TRegion ioRegion, s32 inH, s32 inV);
};

// Disposes its region on scope exit.
class StRegion {
public:
	explicit StRegion(TRegion inRegion) : mRegion(inRegion) {}
	~StRegion() { URegion::Dispose(mRegion); }
	StRegion(const StRegion &) = delete;
	StRegion &operator=(const StRegion &) = delete;
	operator TRegion() const { return mRegion; }
private:
	TRegion mRegion;
};
