/*
 * Checks the text side of UGraphics against the same Windows GDI calls made directly on the
 * image's device context. It covers the byte map used when drawing text, rendered output, font
 * metrics, widths, line breaks, hit testing within a string and alignment flags. It also checks
 * the locking and setter rules of UFontDesc. The Text fixture sets Arial at size 14 on a 120 x 30
 * white image and keeps its HDC, so expected values come from GDI on the same font.
 * kStandardUpperHalf is the reference for the upper 128 entries of _UTCharMap_KLToPC.
 */
#include "GraphicsTest.h"
#include "UError.h"
#include "UFontDesc.h"
#include <cstring>

namespace {

// Mac OS Roman 0x80 to 0xFF in Windows-1252, from the host's standard codecs; 0 where 1252 lacks the character.
const u8 kStandardUpperHalf[128] = {
	0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
	0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
	0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x00, 0xC6, 0xD8,
	0x00, 0xB1, 0x00, 0x00, 0xA5, 0xB5, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xBA, 0x00, 0xE6, 0xF8,
	0xBF, 0xA1, 0xAC, 0x00, 0x83, 0x00, 0x00, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
	0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x00, 0xFF, 0x9F, 0x00, 0x80, 0x8B, 0x9B, 0x00, 0x00,
	0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
	0x00, 0xD2, 0xDA, 0xDB, 0xD9, 0x00, 0x88, 0x98, 0xAF, 0x00, 0x00, 0x00, 0xB8, 0x00, 0x00, 0x00,
};

class Text : public ::testing::Test {
protected:
	void SetUp() override
	{
		Clear(mImage, kWhite);
		UGraphics::SetFont(mImage, FontID(fontID_Arial), 0, 14, 0);
		mDC = _ImageToDC(mImage);
	}
	// Returns the width GDI measures for the text on the same DC and font; UGraphics widths and
	// breaks are checked against it.
	u32 Extent(const char *inText, u32 inLength)
	{
		SIZE s;
		::GetTextExtentPoint32A(mDC, inText, (int)inLength, &s);
		return (u32)s.cx;
	}
	StImage mImage{ 120, 30 };
	HDC mDC = nullptr;
};

}

TEST(CharMap, MatchesTheStandardConversion)
{
	// The lower 128 bytes must map to themselves, and the upper half must match the reference
	// table byte for byte.
	for (u32 i = 0; i < 128; i++) EXPECT_EQ(_UTCharMap_KLToPC[i], i);
	for (u32 i = 0; i < 128; i++)
		EXPECT_EQ(_UTCharMap_KLToPC[0x80 + i], kStandardUpperHalf[i]) << std::hex << "byte " << 0x80 + i;
	// The entries that were wrong: Å, ü, curly quotes, ÷, and characters that 1252 has but were mapped to 0.
	struct { u8 mac, pc; } fixed[] = { { 0x81, 0xC5 }, { 0x9F, 0xFC }, { 0xD2, 0x93 }, { 0xD3, 0x94 },
		{ 0xD6, 0xF7 }, { 0xD9, 0x9F }, { 0xDB, 0x80 }, { 0xE5, 0xC2 }, { 0xF4, 0xD9 }, { 0xAB, 0xB4 } };
	// Single entries, as pairs of source byte and mapped byte, are checked again so a failure
	// names them directly.
	for (auto &f : fixed) EXPECT_EQ(_UTCharMap_KLToPC[f.mac], f.pc) << std::hex << (int)f.mac;
	// More single entries, two of which map to 0.
	struct { u8 mac, pc; } kept[] = { { 0x8A, 0xE4 }, { 0xA5, 0x95 }, { 0xC7, 0xAB }, { 0xC8, 0xBB }, { 0xB0, 0 },
		{ 0xF0, 0 } };
	for (auto &k : kept) EXPECT_EQ(_UTCharMap_KLToPC[k.mac], k.pc) << std::hex << (int)k.mac;
}

TEST_F(Text, DrawingMapsTheBytes)
{
	StImage reference(120, 30);
	Clear(reference, kWhite);
	UGraphics::SetFont(reference, FontID(fontID_Arial), 0, 14, 0);
	// Each byte of mac maps to the byte at the same place in pc (0x8A to 0xE4, 0x81 to 0xC5, 0xD2
	// to 0x93, by the table checks). Drawing mac through UGraphics must therefore match DrawTextA
	// drawing pc.
	const char mac[] = "a\x8A\x81\xD2x";
	const char pc[] = "a\xE4\xC5\x93x";
	UGraphics::DrawText(mImage, SRect(0, 0, 120, 30), mac, 5, 0, 0);
	RECT r = { 0, 0, 120, 30 };
	::DrawTextA(_ImageToDC(reference), pc, 5, &r, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
	// differ must be 0 for identical rendering, and ink must be above 0 so that two blank images
	// cannot pass.
	u32 differ = 0, ink = 0;
	for (s32 y = 0; y < 30; y++)
		for (s32 x = 0; x < 120; x++) {
			if (PixelAt(mImage, x, y) != PixelAt(reference, x, y)) differ++;
			if (PixelAt(mImage, x, y) != kWhite) ink++;
		}
	EXPECT_EQ(differ, 0u);
	EXPECT_GT(ink, 0u);
}

TEST_F(Text, Measuring)
{
	TEXTMETRICA tm;
	::GetTextMetricsA(mDC, &tm);
	// Font height is ascent plus descent; line height adds the external leading.
	EXPECT_EQ(UGraphics::GetFontHeight(mImage), (u32)(tm.tmAscent + tm.tmDescent));
	EXPECT_EQ(UGraphics::GetFontLineHeight(mImage), (u32)(tm.tmAscent + tm.tmDescent + tm.tmExternalLeading));
	EXPECT_EQ(UGraphics::GetTextWidth(mImage, "Hello", 5), Extent("Hello", 5));
	EXPECT_EQ(UGraphics::GetTextWidth(mImage, "", 0), 0u);
	INT w;
	::GetCharWidth32A(mDC, 'W', 'W', &w);
	// The width of one character must equal GDI's width for the same code.
	EXPECT_EQ(UGraphics::GetCharWidthA(mImage, 'W'), (u32)w);
}

TEST_F(Text, LineBreaks)
{
	// The width of "ab c" ends inside "cd", so the break falls after the space: 3 characters, "ab
	// ", on the first line.
	EXPECT_EQ(UGraphics::GetTextLineBreak(mImage, "ab cd", 5, Extent("ab c", 4)), 3u);
	// With no space, the break falls mid-word at the width: 2.
	EXPECT_EQ(UGraphics::GetTextLineBreak(mImage, "abcd", 4, Extent("ab", 2)), 2u);
	// A width too small for any character still gives 1.
	EXPECT_EQ(UGraphics::GetTextLineBreak(mImage, "abcd", 4, 1), 1u);
	// The carriage return ends the line at 3, even though the whole text fits.
	EXPECT_EQ(UGraphics::GetTextLineBreak(mImage, "ab\rcd ef", 8, Extent("ab\rcd ef", 8)), 3u);
	EXPECT_EQ(UGraphics::GetTextLineBreak(mImage, "abcd", 4, 10000), 4u);
	// A length of zero gives 0 whatever the width.
	EXPECT_EQ(UGraphics::GetTextLineBreak(mImage, "abcd", 0, 100), 0u);
}

TEST_F(Text, WidthToChar)
{
	u32 w0 = UGraphics::GetCharWidthA(mImage, 'm');
	// A w0 of at least 2 keeps w0 / 2 - 1 from wrapping below zero as a u32.
	ASSERT_GE(w0, 2u);
	bool left = false;
	// Exactly half the width of the first m gives the boundary after it, 1, with left false; one
	// pixel less stays at 0 with left true.
	EXPECT_EQ(UGraphics::WidthToChar(mImage, "mmm", 3, w0 / 2, &left), 1u);
	EXPECT_FALSE(left);
	EXPECT_EQ(UGraphics::WidthToChar(mImage, "mmm", 3, w0 / 2 - 1, &left), 0u);
	EXPECT_TRUE(left);
	// A width past the end gives the length, 3; an empty string gives 0 with left true.
	EXPECT_EQ(UGraphics::WidthToChar(mImage, "mmm", 3, 10000, &left), 3u);
	EXPECT_FALSE(left);
	EXPECT_EQ(UGraphics::WidthToChar(mImage, "", 0, 5, &left), 0u);
	EXPECT_TRUE(left);
	// two is the width of "mm"; one pixel either side of the middle of the third m gives 2 or 3. A
	// null left pointer is accepted.
	u32 two = Extent("mm", 2);
	EXPECT_EQ(UGraphics::WidthToChar(mImage, "mmm", 3, two + w0 / 2 - 1, nullptr), 2u);
	EXPECT_EQ(UGraphics::WidthToChar(mImage, "mmm", 3, two + w0 / 2 + 1, nullptr), 3u);
}

TEST_F(Text, AlignmentBits)
{
	UGraphics::SetInkColor(mImage, color_Black);
	// 0x22 sets two alignment bits at once. The leftmost ink of "I" lying beyond x 100 in a
	// 120-wide rect shows that right alignment won.
	UGraphics::DrawText(mImage, SRect(0, 0, 120, 30), "I", 1, 0, 0x22);
	s32 minX = 1000;
	for (s32 y = 0; y < 30; y++)
		for (s32 x = 0; x < 120; x++)
			if (PixelAt(mImage, x, y) != kWhite && x < minX) minX = x;
	EXPECT_GT(minX, 100);	// right, not centred: bit 0x02 is tested first

	::SetTextAlign(mDC, TA_CENTER);
	const u32 starts[] = { 0, 2 };
	UGraphics::DrawTextLines(mImage, SRect(0, 0, 100, 30), "ab", 2, starts, 1, 1, 10, 2);
	EXPECT_EQ(::GetTextAlign(mDC), (UINT)TA_CENTER);
}

TEST(FontDesc, LocksAndSetters)
{
	InitGraphics();
	// The face name is length-prefixed: the byte 5, then the five letters.
	const u8 face[] = "\x05" "Arial";
	TFontDesc font = UFontDesc::New(face, 0, 12, fontEffect_Bold);
	// Alignment defaults to 1, and a null descriptor also reads as 1.
	EXPECT_EQ(UFontDesc::GetAlign(font), 1u);
	EXPECT_EQ(UFontDesc::GetAlign(nullptr), 1u);
	// SetFontSize reports whether the size changed: false for the same 12, true for 10.
	EXPECT_FALSE(UFontDesc::SetFontSize(font, 12));
	EXPECT_TRUE(UFontDesc::SetFontSize(font, 10));
	UFontDesc::SetAlign(font, 3);
	EXPECT_EQ(UFontDesc::GetAlign(font), 3u);
	// Once locked, setters raise error 1, 14. The clone raises the same error from SetFontSize, so
	// it comes out locked too.
	UFontDesc::SetLock(font, true);
	ExpectError(1, 14, [&] { UFontDesc::SetAlign(font, 2); });
	ExpectError(1, 14, [&] { UFontDesc::SetColor(font, color_Red); });
	TFontDesc clone = UFontDesc::Clone(font);
	ExpectError(1, 14, [&] { UFontDesc::SetFontSize(clone, 9); });
	UFontDesc::Dispose(font);	// locked: left intact
	EXPECT_EQ(UFontDesc::GetAlign(font), 3u);
	// A null descriptor raises 1, 2 rather than the lock error.
	ExpectError(1, 2, [&] { UFontDesc::SetAlign(nullptr, 2); });
	// Both are unlocked before disposing, because a locked descriptor is left intact; Dispose also
	// accepts null.
	UFontDesc::SetLock(font, false);
	UFontDesc::SetLock(clone, false);
	UFontDesc::Dispose(font);
	UFontDesc::Dispose(clone);
	UFontDesc::Dispose(nullptr);
}

TEST(FontDesc, SetFontTakesTheColour)
{
	StImage image(10, 10);
	TFontDesc font = UFontDesc::New(FontID(fontID_Courier), 0, 11, 0);
	UFontDesc::SetColor(font, color_Blue);
	// SetFont with a descriptor sets the ink to the descriptor's colour; a null descriptor sets
	// the ink back to black.
	UGraphics::SetFont(image, font);
	SColor ink;
	UGraphics::GetInkColor(image, ink);
	EXPECT_TRUE(ink == color_Blue);
	char faceName[LF_FACESIZE];
	::GetTextFaceA(_ImageToDC(image), LF_FACESIZE, faceName);
	UGraphics::SetFont(image, (TFontDesc)nullptr);
	UGraphics::GetInkColor(image, ink);
	EXPECT_TRUE(ink == color_Black);
	UFontDesc::Dispose(font);
}
