/*
 * Draws UUserInterface frames into small images and compares them with letter pictures. In the
 * pictures '.' is untouched, other letters are system colours from SystemPalette, and F, D and L
 * are a fill and its dark and light shades. Frames clears a 12 x 10 image and draws into the inner
 * rectangle, so drawing outside shows in the outer ring. EtchedTitles uses a wider image to
 * measure etched-box titles against text drawn directly with GDI. Further tests check tiny
 * rectangles and the mapping from system-colour kinds to colours.
 */
#include "FrameTest.h"
#include "UGraphics.h"
#include "UUserInterface.h"

namespace {

// 12 x 10 pixels; the frames go in (1, 1, 11, 9), so the outer ring shows what is drawn outside.
class Frames : public ::testing::Test {
protected:
	// Clearing to kUntouched before each test is what lets the pictures tell drawn pixels from
	// untouched ones.
	void SetUp() override
	{
		InitGraphics();
		Clear(mImage, kUntouched);
	}
	StImage mImage{ 12, 10 };
	const SRect mRect{ 1, 1, 11, 9 };
	Palette mPalette = SystemPalette();
};

// Channels 0x20, 0x80, 0xF0, with low bytes that drawing ignores.
const SColor kFill = { 0x20FF, 0x8000, 0xF0AB };
const u32 kFillPixel = 0xF08020, kFillDark = 0xBD4D00, kFillLight = 0xFFB353;

}

TEST_F(Frames, StandardBoxLooks)
{
	mPalette['F'] = kFillPixel;
	const std::vector<std::string> kPlain = {
		"............",
		".sssssssss..",
		".sddddddddh.",
		".sdFFFFFFdh.",
		".sdFFFFFFdh.",
		".sdFFFFFFdh.",
		".sdFFFFFFdh.",
		".sddddddddh.",
		"..hhhhhhhhh.",
		"............" };
	// Focus room without the focus look: the ring stays empty and the box moves in by one.
	const std::vector<std::string> kInset = {
		"............",
		"............",
		"..sssssss...",
		"..sddddddh..",
		"..sdFFFFdh..",
		"..sdFFFFdh..",
		"..sddddddh..",
		"...hhhhhhh..",
		"............",
		"............" };
	// With focus room the box is inset by one pixel. Only an enabled, focused box also fills that
	// ring with the focus colour 'c'.
	struct { bool disabled, focusRoom, focused; std::vector<std::string> picture; } cases[] = {
		{ false, false, false, kPlain },
		{ false, true, false, kInset },
		{ false, true, true, {
			"............",
			"..cccccccc..",
			".cccccccccc.",
			".ccddddddcc.",
			".ccdFFFFdcc.",
			".ccdFFFFdcc.",
			".ccddddddcc.",
			".cccccccccc.",
			"..cccccccc..",
			"............" } },
		// A disabled box shows no focus.
		{ true, true, true, kInset },
		// Focused without focus room is the plain box.
		{ false, false, true, kPlain },
	};
	for (auto &c : cases) {
		Clear(mImage, kUntouched);
		UUserInterface::DrawStandardBox(mImage, mRect, &kFill, c.disabled, c.focusRoom, c.focused);
		EXPECT_PICTURE(mImage, c.picture, mPalette) << c.disabled << c.focusRoom << c.focused;
	}
}

TEST_F(Frames, StandardBoxWithoutFillLeavesTheInside)
{
	// With no fill the 4 x 2 inside keeps all 8 untouched pixels, while the frame's 'd' ring is
	// still drawn.
	UUserInterface::DrawStandardBox(mImage, mRect, nullptr, false, true, true);
	EXPECT_EQ(CountPixels(mImage, SRect(4, 4, 8, 6), kUntouched), 8u);
	EXPECT_EQ(PixelAt(mImage, 3, 3), mPalette['d']);
}

TEST_F(Frames, SunkenAndRaisedBoxes)
{
	mPalette['F'] = kFillPixel;
	mPalette['D'] = kFillDark;
	mPalette['L'] = kFillLight;
	struct { bool sunken; const SColor *color; std::vector<std::string> picture; } cases[] = {
		{ true, nullptr, {
			"............",
			".sssssssss..",
			".s........h.",
			".s........h.",
			".s........h.",
			".s........h.",
			".s........h.",
			".s........h.",
			"..hhhhhhhhh.",
			"............" } },
		{ false, nullptr, {
			"............",
			".hhhhhhhhh..",
			".h........s.",
			".h........s.",
			".h........s.",
			".h........s.",
			".h........s.",
			".h........s.",
			"..sssssssss.",
			"............" } },
		{ true, &kFill, {
			"............",
			".DDDDDDDDDF.",
			".DFFFFFFFFL.",
			".DFFFFFFFFL.",
			".DFFFFFFFFL.",
			".DFFFFFFFFL.",
			".DFFFFFFFFL.",
			".DFFFFFFFFL.",
			".FLLLLLLLLL.",
			"............" } },
		{ false, &kFill, {
			"............",
			".LLLLLLLLLF.",
			".LFFFFFFFFD.",
			".LFFFFFFFFD.",
			".LFFFFFFFFD.",
			".LFFFFFFFFD.",
			".LFFFFFFFFD.",
			".LFFFFFFFFD.",
			".FDDDDDDDDD.",
			"............" } },
	};
	for (auto &c : cases) {
		Clear(mImage, kUntouched);
		if (c.sunken) UUserInterface::DrawSunkenBox(mImage, mRect, c.color);
		else UUserInterface::DrawRaisedBox(mImage, mRect, c.color);
		EXPECT_PICTURE(mImage, c.picture, mPalette) << c.sunken << (c.color != nullptr);
	}
}

// Each channel moves 51 towards black and towards white, stopping at 0 and 255.
TEST_F(Frames, ShadesStopAtBlackAndWhite)
{
	// Worked case one: red 0x33 gives dark 0 and light 0x66, green 0xCC gives 0x99 and 0xFF
	// (clamped), blue 0xCD gives 0x9A and 0xFF. The pixels are therefore 0x9A9900 and 0xFFFF66.
	// Pixel (1, 1) is the sunken box's dark corner and (10, 8) its light corner.
	struct { SColor color; u32 dark, light; } cases[] = {
		{ { 0x3300, 0xCC00, 0xCD00 }, 0x9A9900, 0xFFFF66 },
		{ { 0x3200, 0x0000, 0xFFFF }, 0xCC0000, 0xFF3365 },
		{ { 0x0000, 0xFFFF, 0x8000 }, 0x4DCC00, 0xB3FF33 },
	};
	for (auto &c : cases) {
		Clear(mImage, kUntouched);
		UUserInterface::DrawSunkenBox(mImage, mRect, &c.color);
		EXPECT_EQ(PixelAt(mImage, 1, 1), c.dark);
		EXPECT_EQ(PixelAt(mImage, 10, 8), c.light);
	}
}

TEST_F(Frames, BarBox)
{
	StImage image(14, 12);
	Clear(image, kUntouched);
	UUserInterface::DrawBarBox(image, SRect(1, 1, 13, 11));
	EXPECT_PICTURE(image, std::vector<std::string>({
		"..............",
		".hhhhhhhhhhh..",
		".h..........s.",
		".h..........s.",
		".h..sssss...s.",
		".h..s....h..s.",
		".h..s....h..s.",
		".h...hhhhh..s.",
		".h..........s.",
		".h..........s.",
		"..sssssssssss.",
		".............." }), mPalette);
}

// This 10-pixel-wide box is too narrow for a title, so a null title, a zero length and a real
// title all give the same plain etched box.
TEST_F(Frames, NarrowEtchedBoxIsPlain)
{
	const std::vector<std::string> plain = {
		"............",
		".sssssssssh.",
		".shhhhhhhsh.",
		".sh......sh.",
		".sh......sh.",
		".sh......sh.",
		".sh......sh.",
		".sssssssssh.",
		".hhhhhhhhhh.",
		"............" };
	struct { const char *title; u32 length; } cases[] = { { nullptr, 0 }, { "Group", 0 }, { "Group", 5 } };
	for (auto &c : cases) {
		Clear(mImage, kUntouched);
		UUserInterface::DrawEtchedBox(mImage, mRect, c.title, c.length);
		EXPECT_PICTURE(mImage, plain, mPalette) << c.length;
	}
}

namespace {

// Records the default font's ascent and height from GDI, which fix where the top edge runs and
// which rows hold the title. The red ink set here must survive DrawEtchedBox.
class EtchedTitles : public Frames {
protected:
	void SetUp() override
	{
		Frames::SetUp();
		Clear(mWide, kUntouched);
		UGraphics::SetFont(mWide, nullptr);
		UGraphics::SetInkColor(mWide, color_Red);
		TEXTMETRICA tm;
		::GetTextMetricsA(_ImageToDC(mWide), &tm);
		mAscent = tm.tmAscent;
		mHeight = tm.tmHeight;
	}
	s32 TitleWidth(const char *inTitle) { return (s32)UGraphics::GetTextWidth(mWide, inTitle, (u32)strlen(inTitle)); }
	// Pixels of the button-text colour in the columns from inLeft to inRight, over the title's lines.
	u32 TextPixels(s32 inLeft, s32 inRight)
	{
		// Counts pixels in the button-text colour, which is the colour the title is drawn in, over
		// the title's rows.
		return CountPixels(mWide, SRect(inLeft, kTop, inRight, kTop + mHeight), (u32)::GetSysColor(COLOR_BTNTEXT));
	}
	static const s32 kLeft = 3, kTop = 2, kBottom = 60;
	StImage mWide{ 260, 64 };
	s32 mAscent = 0, mHeight = 0;
};

}

TEST_F(EtchedTitles, FiftyFivePixelsMakeRoomForTheTitle)
{
	// At 54 pixels the box is plain: its top-left corner is shadow and no title pixels appear. At
	// 55 the top edge moves down beside the title, leaving that corner untouched, and the title
	// shows from 16 pixels in.
	UUserInterface::DrawEtchedBox(mWide, SRect(kLeft, kTop, kLeft + 54, kBottom), "Group", 5);
	EXPECT_EQ(PixelAt(mWide, kLeft, kTop), mPalette['s']);
	EXPECT_EQ(TextPixels(kLeft, kLeft + 54), 0u);
	Clear(mWide, kUntouched);
	UUserInterface::DrawEtchedBox(mWide, SRect(kLeft, kTop, kLeft + 55, kBottom), "Group", 5);
	EXPECT_EQ(PixelAt(mWide, kLeft, kTop), kUntouched);
	EXPECT_GT(TextPixels(kLeft + 16, kLeft + 16 + TitleWidth("Group")), 0u);
}

TEST_F(EtchedTitles, FrameLeavesAGapForTheTitle)
{
	// The top edge runs at the middle of the title's ascent, row t. It is shadow for 12 pixels,
	// broken from kLeft + 12 to kLeft + w + 20 (4 pixels either side of the title at +16), and
	// then runs on to right - 1. The highlight line runs one row below.
	const s32 right = kLeft + 200, w = TitleWidth("Group"), t = kTop + mAscent / 2 - 1;
	const u32 s = mPalette['s'], h = mPalette['h'];
	UUserInterface::DrawEtchedBox(mWide, SRect(kLeft, kTop, right, kBottom), "Group", 5);
	EXPECT_EQ(CountPixels(mWide, SRect(kLeft, t, kLeft + 12, t + 1), s), 12u);
	EXPECT_EQ(CountPixels(mWide, SRect(kLeft + 12, t, kLeft + w + 20, t + 1), s), 0u);
	EXPECT_EQ(CountPixels(mWide, SRect(kLeft + w + 20, t, right - 1, t + 1), s), (u32)(right - 1 - kLeft - w - 20));
	EXPECT_EQ(CountPixels(mWide, SRect(kLeft + 2, t + 1, kLeft + 12, t + 2), h), 10u);
	EXPECT_EQ(CountPixels(mWide, SRect(kLeft + w + 20, t + 1, right - 2, t + 2), h), (u32)(right - 2 - kLeft - w - 20));
	EXPECT_EQ(PixelAt(mWide, kLeft + 1, t + 1), h);
	EXPECT_EQ(PixelAt(mWide, right - 1, t), h);
	EXPECT_EQ(PixelAt(mWide, right - 1, t - 1), kUntouched);
	// The sides: shadow then highlight on the left, shadow inside highlight on the right and bottom.
	for (s32 y = t + 2; y < kBottom - 2; y++) {
		EXPECT_EQ(PixelAt(mWide, kLeft, y), s) << y;
		EXPECT_EQ(PixelAt(mWide, kLeft + 1, y), h) << y;
		EXPECT_EQ(PixelAt(mWide, right - 2, y), s) << y;
		EXPECT_EQ(PixelAt(mWide, right - 1, y), h) << y;
	}
	EXPECT_EQ(CountPixels(mWide, SRect(kLeft, kBottom - 2, right - 1, kBottom - 1), s), (u32)(right - 1 - kLeft));
	EXPECT_EQ(PixelAt(mWide, right - 1, kBottom - 2), h);
	EXPECT_EQ(CountPixels(mWide, SRect(kLeft, kBottom - 1, right, kBottom), h), (u32)(right - kLeft));
	EXPECT_EQ(CountPixels(mWide, SRect(0, kBottom, 260, 64), kUntouched), 260u * (64 - kBottom));
	// The title keeps its own colour; the image's text colour is what it was.
	EXPECT_EQ(TextPixels(kLeft, kLeft + 16), 0u);
	EXPECT_GT(TextPixels(kLeft + 16, kLeft + 16 + w), 0u);
	EXPECT_EQ(TextPixels(kLeft + 16 + w, 260), 0u);
	// The title is drawn in the button-text colour, yet the image's text colour is still the red
	// set in SetUp.
	EXPECT_EQ(::GetTextColor(_ImageToDC(mWide)) & 0xFFFFFF, kRed);
}

TEST_F(EtchedTitles, LongTitleIsCutWithAnEllipsis)
{
	const char *title = "A title far too long for a box of sixty pixels";
	// The title gets the box width less 32, that is 16 pixels on each side.
	const s32 width = 60, room = width - 32;
	ASSERT_GT(TitleWidth(title), room);
	UUserInterface::DrawEtchedBox(mWide, SRect(kLeft, kTop, kLeft + width, kBottom), title, (u32)strlen(title));
	EXPECT_GT(TextPixels(kLeft + 16, kLeft + 16 + room), 0u);
	EXPECT_EQ(TextPixels(kLeft + 16 + room, 260), 0u);
	// The gap after the title is as wide as the room, not as the whole title.
	const s32 t = kTop + mAscent / 2 - 1;
	// The line resumes at kLeft + room + 20, just past the cut title's gap.
	EXPECT_EQ(PixelAt(mWide, kLeft + room + 20, t), mPalette['s']);
	StImage expected(260, 64);
	Clear(expected, kUntouched);
	UGraphics::SetFont(expected, nullptr);
	::SetTextColor(_ImageToDC(expected), ::GetSysColor(COLOR_BTNTEXT));
	// The reference is the same title drawn by GDI with an end ellipsis in the same room, so equal
	// pixel counts mean the same cut.
	RECT r = { kLeft + 16, kTop, kLeft + 16 + room, kTop + mAscent };
	::DrawTextA(_ImageToDC(expected), title, (int)strlen(title), &r,
		DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_CENTER | DT_END_ELLIPSIS);
	SRect text(kLeft + 16, kTop, kLeft + 16 + room, kTop + mHeight);
	u32 black = (u32)::GetSysColor(COLOR_BTNTEXT);
	EXPECT_EQ(CountPixels(mWide, text, black), CountPixels(expected, text, black));
}

// The title's bytes reach the system as they are: 0x8E is drawn as the code page's 0x8E, not mapped first.
TEST_F(EtchedTitles, TitleIsDrawnWithoutCharacterMapping)
{
	const char *title = "\x8E\x8E\x8E";
	UUserInterface::DrawEtchedBox(mWide, SRect(kLeft, kTop, kLeft + 200, kBottom), title, 3);
	const u32 black = (u32)::GetSysColor(COLOR_BTNTEXT);
	const s32 w = TitleWidth(title);
	SRect text(kLeft + 16, kTop, kLeft + 16 + w, kTop + mHeight);
	// Drawing the bytes straight with DrawTextA must match the box's title pixel for pixel.
	// UGraphics::DrawText, which maps characters, must differ from it.
	for (bool mapped : { false, true }) {
		StImage other(260, 64);
		Clear(other, kUntouched);
		UGraphics::SetFont(other, nullptr);
		::SetTextColor(_ImageToDC(other), black);
		SRect r(kLeft + 16, kTop, kLeft + 16 + w, kTop + mAscent);
		if (mapped) {
			UGraphics::DrawText(other, r, title, 3, 0, align_CenterHoriz);
		} else {
			RECT rr = { r.left, r.top, r.right, r.bottom };
			::DrawTextA(_ImageToDC(other), title, 3, &rr, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_CENTER);
		}
		u32 differing = 0;
		for (s32 y = text.top; y < text.bottom; y++)
			for (s32 x = text.left; x < text.right; x++)
				differing += (PixelAt(mWide, x, y) == black) != (PixelAt(other, x, y) == black);
		if (mapped) EXPECT_GT(differing, 0u);
		else EXPECT_EQ(differing, 0u);
	}
}

// Boxes too small for their frames draw nothing outside their rectangle.
TEST_F(Frames, TinyRectanglesStayInside)
{
	StImage image(24, 24);
	const std::function<void(const SRect &)> draws[] = {
		[&](const SRect &r) { UUserInterface::DrawStandardBox(image, r, &kFill, false, true, true); },
		[&](const SRect &r) { UUserInterface::DrawStandardBox(image, r, &kFill, false, true, false); },
		[&](const SRect &r) { UUserInterface::DrawEtchedBox(image, r, nullptr, 0); },
		[&](const SRect &r) { UUserInterface::DrawSunkenBox(image, r, &kFill); },
		[&](const SRect &r) { UUserInterface::DrawRaisedBox(image, r, nullptr); },
		[&](const SRect &r) { UUserInterface::DrawBarBox(image, r); },
	};
	for (size_t i = 0; i < sizeof(draws) / sizeof(draws[0]); i++)
		for (s32 w : { 0, 1, 2, 3, 5, 12 })
			for (s32 h : { 0, 1, 2, 3, 5, 12 }) {
				Clear(image, kUntouched);
				SRect r(5, 5, 5 + w, 5 + h);
				draws[i](r);
				u32 inside = CountPixels(image, r, kUntouched);
				// 576 is 24 * 24, so every untouched pixel outside r must remain untouched.
				EXPECT_EQ(CountPixels(image, SRect(0, 0, 24, 24), kUntouched), inside + 576 - (u32)(w * h))
					<< "frame " << i << ", " << w << " x " << h;
			}
}

TEST(SystemColors, KindsAndHighlight)
{
	// Kinds 6 and 7 both give the button-text colour. Each 8-bit channel is scaled by 257, so 0xFF
	// becomes 0xFFFF.
	struct { u32 kind; int index; } kinds[] = { { 1, COLOR_WINDOW }, { 3, COLOR_BTNHIGHLIGHT },
		{ 4, COLOR_BTNSHADOW }, { 5, COLOR_3DDKSHADOW }, { 6, COLOR_BTNTEXT }, { 7, COLOR_BTNTEXT },
		{ 8, COLOR_HIGHLIGHT }, { 9, COLOR_HIGHLIGHTTEXT } };
	for (auto &k : kinds) {
		COLORREF c = ::GetSysColor(k.index);
		SColor got = color_Red;
		EXPECT_TRUE(UUserInterface::GetSysColor(k.kind, got)) << k.kind;
		EXPECT_EQ(got, (SColor{ (u16)(GetRValue(c) * 257), (u16)(GetGValue(c) * 257), (u16)(GetBValue(c) * 257) }))
			<< k.kind;
	}
	SColor white = color_Red;
	// Kind 2 is plain white rather than a system colour.
	EXPECT_TRUE(UUserInterface::GetSysColor(2, white));
	EXPECT_EQ(white, (SColor{ 0xFFFF, 0xFFFF, 0xFFFF }));
	// An unknown kind returns false and still sets the colour, to black.
	for (u32 kind : { 0u, 10u, 0xFFFFFFFFu }) {
		SColor black = color_Red;
		EXPECT_FALSE(UUserInterface::GetSysColor(kind, black)) << kind;
		EXPECT_EQ(black, (SColor{ 0, 0, 0 })) << kind;
	}
	SColor background = color_Red, text = color_Red, want;
	// The highlight colours match kinds 8 and 9.
	UUserInterface::GetHighlightColor(&background, &text);
	UUserInterface::GetSysColor(8, want);
	EXPECT_EQ(background, want);
	UUserInterface::GetSysColor(9, want);
	EXPECT_EQ(text, want);
	// Either pointer may be null; the calls must still return without throwing.
	UUserInterface::GetHighlightColor(nullptr, &text);
	UUserInterface::GetHighlightColor(&background, nullptr);
	UUserInterface::GetHighlightColor(nullptr, nullptr);
}
