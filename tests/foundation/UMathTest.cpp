/*
 * Checks UMath's 64-bit helpers and its random sources against exact expected values. Add64 and
 * Mul64U build their results in SHuge, whose low word must come first. The seeded generator is
 * driven through SetRandomSeed and GetRandom, and each draw advances shared state, so the tests
 * reseed before every sequence they compare. SeedBefore runs the generator's step backwards,
 * letting a test pick the exact state that a draw will see. GetSecureRandom is checked to ignore
 * that seed.
 */
#include <gtest/gtest.h>
#include "UMath.h"
#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

namespace {

// The seed before the step that leads to inNext: inverse of the generator's multiplier modulo 2^32.
u32 SeedBefore(u32 inNext)
{
	// Starting from the odd multiplier itself gives an inverse that is correct in the low 3 bits.
	// Each step of x *= 2 - a*x doubles the correct bits, so five steps reach 96, more than the 32
	// needed.
	u32 inverse = 1103515245u;
	for (int i = 0; i < 5; i++)
		inverse *= 2 - 1103515245u * inverse;
	// Undoes next = seed * multiplier + 12345 modulo 2^32: subtract the increment, then multiply
	// by the inverse.
	return (inNext - 12345u) * inverse;
}

TEST(UMath, HugeKeepsLowWordFirst)
{
	// Low word at offset 0 and high word at 4, with no padding, matches a 64-bit integer held in
	// little-endian memory.
	EXPECT_EQ(0u, offsetof(SHuge, low));
	EXPECT_EQ(4u, offsetof(SHuge, high));
	EXPECT_EQ(8u, sizeof(SHuge));
}

TEST(UMath, Add64CarriesAndWraps)
{
	struct { SHuge a, b, sum; } cases[] = {
		{{0, 0}, {0, 0}, {0, 0}},
		{{0xFFFFFFFF, 0}, {1, 0}, {0, 1}},
		{{0xFFFFFFFF, 7}, {0xFFFFFFFF, 8}, {0xFFFFFFFE, 16}},
		{{0xFFFFFFFF, 0xFFFFFFFF}, {1, 0}, {0, 0}},
		{{5, 0xFFFFFFFF}, {0, 1}, {5, 0}},
	};
	for (const auto &c : cases) {
		// Preset to nonzero, so a case that expects zeros proves both words were written.
		SHuge sum = {1, 1};
		UMath::Add64(c.a, c.b, sum);
		EXPECT_EQ(c.sum.low, sum.low);
		EXPECT_EQ(c.sum.high, sum.high);
	}
	SHuge x = {0xFFFFFFFF, 1};
	// The output aliases both inputs. 0xFFFFFFFF + 0xFFFFFFFF gives low 0xFFFFFFFE with a carry,
	// and high 1 + 1 + 1 = 3, so both inputs must be read before the sum is stored.
	UMath::Add64(x, x, x);
	EXPECT_EQ(0xFFFFFFFEu, x.low);
	EXPECT_EQ(3u, x.high);
}

TEST(UMath, Mul64UGivesFullProduct)
{
	// 0xFFFFFFFF squared is 0xFFFFFFFE00000001, the largest possible product, split as low 1 and
	// high 0xFFFFFFFE; 10000000 x 86400 = 864,000,000,000 = 201 x 2^32 + 0x2A69C000.
	struct { u32 a, b; SHuge product; } cases[] = {
		{0, 0xFFFFFFFF, {0, 0}},
		{0xFFFFFFFF, 0xFFFFFFFF, {1, 0xFFFFFFFE}},
		{10000000, 86400, {0x2A69C000, 0xC9}},
		{0x10000, 0x10000, {0, 1}},
	};
	for (const auto &c : cases) {
		SHuge product;
		UMath::Mul64U(c.a, c.b, product);
		EXPECT_EQ(c.product.low, product.low) << c.a << " x " << c.b;
		EXPECT_EQ(c.product.high, product.high) << c.a << " x " << c.b;
	}
}

TEST(UMath, RandomFollowsTheGenerator)
{
	UMath::SetRandomSeed(1);
	const s32 dice[] = {5, 1, 4, 2, 3, 1, 3, 1};
	for (s32 expected : dice)
		EXPECT_EQ(expected, UMath::GetRandom(1, 6));
	UMath::SetRandomSeed(0x12345678);
	const s32 hundreds[] = {544, 934, 680, 99, 148};
	for (s32 expected : hundreds)
		EXPECT_EQ(expected, UMath::GetRandom(0, 999));
	UMath::SetRandomSeed(1);
	// Seed 1's first step gives 1 * 1103515245 + 12345 = 1103527590, and the full-range draw comes
	// out one below that.
	EXPECT_EQ(1103527589, UMath::GetRandom(INT_MIN, INT_MAX));
	EXPECT_EQ(-1770082074, UMath::GetRandom(INT_MIN, INT_MAX));
}

TEST(UMath, RandomStaysInRangeForEverySeed)
{
	const struct { s32 min, max; } ranges[] = {
		{1, 6}, {0, 0}, {-5, 5}, {0, 1}, {INT_MIN, INT_MAX}, {INT_MIN + 1, INT_MAX}, {INT_MIN, INT_MAX - 1},
		{INT_MAX - 1, INT_MAX}, {INT_MIN, INT_MIN + 1}, {-1, 0},
	};
	// Steps that end on the generator's extremes, then a sweep over the seed space.
	std::vector<u32> seeds = {SeedBefore(0x7FFFFFFF), SeedBefore(0x80000000), SeedBefore(0xFFFFFFFF),
		SeedBefore(0x7FFFFFFE), SeedBefore(0x80000001), SeedBefore(0), SeedBefore(1), 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF};
	// Steps of 0xFFF1 give about 65,500 seeds spread over the whole 32-bit space.
	for (u32 s = 1; s < 0xFFFF0000u; s += 0x00FFF1u)
		seeds.push_back(s);
	for (const auto &range : ranges)
		for (u32 seed : seeds) {
			UMath::SetRandomSeed(seed);
			s32 value = UMath::GetRandom(range.min, range.max);
			EXPECT_GE(value, range.min) << "seed " << seed;
			EXPECT_LE(value, range.max) << "seed " << seed;
		}
	UMath::SetRandomSeed(SeedBefore(0x7FFFFFFF));
	// A state of 0x7FFFFFFF lands on the top of the range, and 0x80000000 lands on the bottom.
	EXPECT_EQ(6, UMath::GetRandom(1, 6));
	UMath::SetRandomSeed(SeedBefore(0x7FFFFFFF));
	EXPECT_EQ(INT_MAX, UMath::GetRandom(INT_MIN, INT_MAX));
	UMath::SetRandomSeed(SeedBefore(0x80000000));
	EXPECT_EQ(1, UMath::GetRandom(1, 6));
	// The lowest seed reads as a hair below 0: the widest ranges must still start at the minimum.
	const struct { s32 min, max; } widest[] = {{INT_MIN, INT_MAX}, {INT_MIN + 1, INT_MAX}, {INT_MIN, INT_MAX - 1}};
	for (const auto &range : widest) {
		UMath::SetRandomSeed(SeedBefore(0x80000000));
		EXPECT_EQ(range.min, UMath::GetRandom(range.min, range.max));
	}
}

TEST(UMath, RandomWithEmptyRangeGivesMinimumAndStillSteps)
{
	UMath::SetRandomSeed(1);
	// A range whose minimum is above its maximum returns the minimum, yet still consumes a step,
	// as the next dice draw shows.
	EXPECT_EQ(5, UMath::GetRandom(5, 1));
	EXPECT_EQ(INT_MAX, UMath::GetRandom(INT_MAX, INT_MIN));
	EXPECT_EQ(4, UMath::GetRandom(1, 6));	// third value of seed 1's sequence
}

TEST(UMath, RandomCoversTheDiceAndMostlyChanges)
{
	UMath::SetRandomSeed(0);	// seeded from the tick count
	bool seen[7] = {};
	int changes = 0;
	s32 last = UMath::GetRandom(1, 6);
	for (int i = 0; i < 1000; i++) {
		s32 value = UMath::GetRandom(1, 6);
		ASSERT_GE(value, 1);
		ASSERT_LE(value, 6);
		seen[value] = true;
		changes += value != last;
		last = value;
	}
	for (int face = 1; face <= 6; face++)
		EXPECT_TRUE(seen[face]) << face;
	// A fair die changes face about 5 times in 6, some 833 of 1000 draws, so a floor of 700 leaves
	// room for chance.
	EXPECT_GT(changes, 700);
}

// The system's source: not the seeded generator, so two draws of 32 bytes differ and every byte value turns up.
TEST(UMath, SecureRandomDoesNotFollowTheSeed)
{
	UMath::SetRandomSeed(7);
	std::vector<unsigned char> a(32), b(32);
	UMath::GetSecureRandom(a.data(), 32);
	UMath::SetRandomSeed(7);
	UMath::GetSecureRandom(b.data(), 32);
	EXPECT_NE(a, b);
	std::vector<bool> seen(256);
	std::vector<unsigned char> many(16384);
	UMath::GetSecureRandom(many.data(), (u32)many.size());
	for (unsigned char c : many) seen[c] = true;
	// Over 16384 bytes each of the 256 values is expected 64 times, so a value that never appears
	// points to a skewed source.
	EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
	UMath::GetSecureRandom(nullptr, 0);	// nothing asked, nothing written
}

TEST(UMath, Trigonometry)
{
	const double pi = 3.14159265358979323846;
	// Exact comparisons where the double result is exact; tolerances where pi itself is only
	// approximated.
	EXPECT_DOUBLE_EQ(1.0, UMath::Cosine(0.0));
	EXPECT_NEAR(-1.0, UMath::Cosine(pi), 1e-12);
	EXPECT_NEAR(1.0, UMath::Sine(pi / 2), 1e-12);
	EXPECT_NEAR(pi / 4, UMath::ArcTangent(1.0), 1e-12);
	EXPECT_DOUBLE_EQ(3.0, UMath::SquareRoot(9.0));
}

}
