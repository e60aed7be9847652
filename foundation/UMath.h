#pragma once
// 64-bit arithmetic, the framework's random generator, the system's secure one, and trigonometry.
#include "Base.h"

// A 64-bit number in the order of the Windows file time.
struct SHuge {
	u32 low;
	u32 high;
};

class UMath {
public:
	// Both wrap modulo 2^64.
	static void Add64(const SHuge &inA, const SHuge &inB, SHuge &outSum);
	static void Mul64U(u32 inA, u32 inB, SHuge &outProduct);

	static u32 CalcRandomSeed();
	// A seed of 0 is replaced by CalcRandomSeed on the next GetRandom.
	static void SetRandomSeed(u32 inSeed);
	// A value from inMin to inMax inclusive; inMin when inMax is not above it.
	static s32 GetRandom(s32 inMin, s32 inMax);
	// Bytes from the system's cryptographic random source, for secrets; raises when it fails.
	static void GetSecureRandom(void *outData, u32 inSize);

	static double Cosine(double inX);
	static double Sine(double inX);
	static double ArcTangent(double inX);
	static double SquareRoot(double inX);
};
