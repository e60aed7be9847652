// The server banner's assembler: exactly the announced bytes, however they are cut; the cap before allocating.
#include <gtest/gtest.h>
#include "CMyBannerAssembler.h"
#include "UError.h"
#include "UMemory.h"
#include <string>
#include <vector>

namespace {

std::vector<u8> Pattern(u32 inSize)
{
	std::vector<u8> out(inSize);
	for (u32 i = 0; i < inSize; i++) out[i] = (u8)(i * 13 + 7);
	return out;
}

std::vector<u8> Take(THdl inImage)
{
	std::vector<u8> out(inImage ? UMemory::GetSize(inImage) : 0);
	if (!out.empty()) UMemory::Read(inImage, 0, out.data(), (u32)out.size());
	UMemory::Dispose(inImage);
	return out;
}

TEST(CMyBannerAssembler, KeepsExactlyTheAnnouncedBytes)
{
	const struct {
		const char *name;
		u32 total;
		std::vector<u32> pieces;	// sizes of what arrives, in order
		u32 kept;	// bytes kept in all
		bool whole;
	} kRows[] = {
		{"at once", 100, {100}, 100, true},
		{"byte by byte", 5, {1, 1, 1, 1, 1}, 5, true},
		{"in odd pieces", 100, {33, 0, 60, 7}, 100, true},
		{"longer, past the end in one piece", 50, {40, 30}, 50, true},
		{"longer, pieces after the end", 10, {10, 5, 5}, 10, true},
		{"short", 100, {60}, 60, false},
		{"nothing came", 100, {}, 0, false},
		{"0 bytes", 0, {}, 0, true},
		{"0 bytes and some sent", 0, {9}, 0, true},
	};
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		u32 sent = 0;
		for (u32 n : row.pieces) sent += n;
		std::vector<u8> bytes = Pattern(sent);
		CMyBannerAssembler a;
		a.Start(row.total);
		u32 at = 0, kept = 0;
		for (u32 n : row.pieces) {
			kept += a.Add(bytes.data() + at, n);
			at += n;
		}
		EXPECT_EQ(kept, row.kept);
		EXPECT_EQ(a.mReceived, row.kept);
		EXPECT_EQ(a.IsComplete(), row.whole);
		std::vector<u8> image = Take(a.Release());
		std::vector<u8> expected = row.whole ? std::vector<u8>(bytes.begin(), bytes.begin() + row.total)
			: std::vector<u8>();
		EXPECT_EQ(image, expected);
		EXPECT_EQ(a.Release(), nullptr);	// handed over once
	}
}

TEST(CMyBannerAssembler, TheCapIsCheckedBeforeAllocating)
{
	const struct {
		u32 total;
		bool fits;
	} kRows[] = {{kMaxBannerBytes, true}, {kMaxBannerBytes + 1, false}, {0xFFFFFFFF, false}};
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.total);
		CMyBannerAssembler a;
		EXPECT_EQ(CMyBannerAssembler::Fits(row.total), row.fits);
		bool raised = false;
		try {
			a.Start(row.total);
		} catch (const SError &err) {
			raised = true;
			EXPECT_EQ(err.type, errorType_Memory);
		}
		EXPECT_EQ(raised, !row.fits);
		u8 byte = 1;
		EXPECT_EQ(a.Add(&byte, 1), row.fits ? 1u : 0u);	// a refused size keeps nothing
		EXPECT_FALSE(a.IsComplete());
	}
}

// A new start drops what an earlier one kept.
TEST(CMyBannerAssembler, StartingAgainDropsTheEarlierBytes)
{
	CMyBannerAssembler a;
	std::vector<u8> first = Pattern(8), second(4, 0xAB);
	a.Start(8);
	a.Add(first.data(), 5);
	a.Start(4);
	EXPECT_EQ(a.mReceived, 0u);
	a.Add(second.data(), 4);
	EXPECT_EQ(Take(a.Release()), second);
}

}
