/*
 * Provides 64-bit add and multiply split into two 32-bit halves, and a linear congruential
 * generator. The generator's state, gRandomSeed, is shared by SetRandomSeed and GetRandom, and is
 * seeded from the millisecond clock whenever it is zero.
 */
#include "UMath.h"
#include "UDateTime.h"
#include <cmath>

namespace {

u32 gRandomSeed = 0;

}

void UMath::Add64(const SHuge &inA, const SHuge &inB, SHuge &outSum)
{
	u32 low = inA.low + inB.low;
	u32 carry = low < inA.low;
	outSum.high = inA.high + inB.high + carry;
	outSum.low = low;
}

void UMath::Mul64U(u32 inA, u32 inB, SHuge &outProduct)
{
	u64 product = (u64)inA * inB;
	outProduct.low = (u32)product;
	outProduct.high = (u32)(product >> 32);
}

u32 UMath::CalcRandomSeed()
{
	return UDateTime::GetMilliseconds();
}

void UMath::SetRandomSeed(u32 inSeed)
{
	gRandomSeed = inSeed;
}

s32 UMath::GetRandom(s32 inMin, s32 inMax)
{
	if (gRandomSeed == 0)
		gRandomSeed = CalcRandomSeed();
	// The state advances even for an empty range, so every call moves the sequence on.
	gRandomSeed = gRandomSeed * 1103515245u + 12345u;
	if (inMax <= inMin)
		return inMin;
	// Maps the state, read as signed, to just under 1 at most: 0x7FFFFFFF gives 4294967294 /
	// 4294967295. range * r is therefore always below range, and the result never exceeds inMax.
	double r = ((double)(s32)gRandomSeed + 2147483647.0) / 4294967295.0;
	// The seed 0x80000000 gives a hair below 0, which the widest ranges would turn into inMin - 1.
	if (r < 0)
		r = 0;
	double range = (double)inMax - (double)inMin + 1.0;
	// Works in 64 bits, so the full s32 range of 2^32 values cannot overflow.
	return (s32)((s64)inMin + (s64)(range * r));
}

double UMath::Cosine(double inX) { return std::cos(inX); }
double UMath::Sine(double inX) { return std::sin(inX); }
double UMath::ArcTangent(double inX) { return std::atan(inX); }
double UMath::SquareRoot(double inX) { return std::sqrt(inX); }
