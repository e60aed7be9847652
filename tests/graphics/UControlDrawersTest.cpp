/*
 * Tests of the button, check box and icon button drawers on 120 x 60 off-screen images. Titles are
 * checked by drawing the expected text with DrawTextA on a second image and counting the pixels
 * that differ in an area. Focus is checked by comparing a focused drawing with an unfocused one,
 * and changes are allowed only on the outline. The fixture clears both images to red, so red marks
 * pixels that nothing drew.
 */
#include "GraphicsTest.h"
#include "PixmapFixture.h"
#include "UButton.h"
#include "UCheckBox.h"
#include "UFontDesc.h"
#include "UIconButton.h"
#include "UPixmap.h"
#include <algorithm>
#include <cstring>

namespace {

// One-line title formats: centred for buttons and icon buttons, left-aligned for check boxes and
// left-placed icons.
const UINT kCentred = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP;
const UINT kLeft = DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP;
// 0x8A would draw as 0xE4 through the character table; control titles draw their bytes as they are.
const char kTitle[] = "Ok \x8A";
// Length of kTitle without its terminator.
const u32 kTitleLength = 4;

void SetTestFont(TImage inImage)
{
	UGraphics::SetFont(inImage, FontID(fontID_Arial), 0, 14, 0);
}

// Reference text in a system colour with a transparent background, so the cleared colour shows
// through as it would under a control's title.
void DrawReferenceText(TImage inImage, const SRect &inRect, UINT inFormat, int inSysColor, const char *inText = kTitle)
{
	HDC dc = _ImageToDC(inImage);
	::SetTextColor(dc, ::GetSysColor(inSysColor));
	::SetBkMode(dc, TRANSPARENT);
	RECT r = { inRect.left, inRect.top, inRect.right, inRect.bottom };
	::DrawTextA(dc, inText, (int)std::strlen(inText), &r, inFormat);
}

u32 CountDifferences(TImage inA, TImage inB, const SRect &inArea)
{
	u32 n = 0;
	for (s32 y = inArea.top; y < inArea.bottom; y++)
		for (s32 x = inArea.left; x < inArea.right; x++) n += PixelAt(inA, x, y) != PixelAt(inB, x, y);
	return n;
}

// What a title looks like: the same GDI text calls on the same background, compared inside the area.
class Controls : public ::testing::Test {
protected:
	void SetUp() override
	{
		InitGraphics();
		// Both images get the same font, so reference text measures like the control's.
		for (TImage image : { (TImage)mImage, (TImage)mReference }) {
			Clear(image, kRed);
			SetTestFont(image);
		}
		mFace = ::GetSysColor(COLOR_BTNFACE);
		mDark = ::GetSysColor(COLOR_3DDKSHADOW);
	}
	// inEmbossed draws the disabled look: highlight text one pixel down and right, under shadow
	// text. In that case inSysColor is not used.
	void ExpectTitle(const SRect &inArea, const SRect &inTitle, UINT inFormat, int inSysColor, bool inEmbossed,
		u32 inBackground)
	{
		Clear(mReference, inBackground);
		if (inEmbossed) {
			DrawReferenceText(mReference, SRect(inTitle.left + 1, inTitle.top + 1, inTitle.right + 1, inTitle.bottom + 1),
				inFormat, COLOR_BTNHIGHLIGHT);
			DrawReferenceText(mReference, inTitle, inFormat, COLOR_BTNSHADOW);
		} else {
			DrawReferenceText(mReference, inTitle, inFormat, inSysColor);
		}
		EXPECT_EQ(CountDifferences(mImage, mReference, inArea), 0u) << "title at " << inTitle.left << "," << inTitle.top;
		// The area must not be all background, so a title missing from both images still fails.
		EXPECT_LT(CountPixels(mImage, inArea, inBackground), (u32)(inArea.GetWidth() * inArea.GetHeight()));
	}
	// Every pixel that the focus adds lies on the rectangle's outline, and every side has some.
	void ExpectOnlyFocusAdded(TImage inWithout, const SRect &inFocus)
	{
		// Hits per side, in the order left, top, right, bottom; each must end above zero, so a
		// missing side also fails.
		u32 sides[4] = {};
		for (s32 y = 0; y < 60; y++)
			for (s32 x = 0; x < 120; x++) {
				if (PixelAt(mImage, x, y) == PixelAt(inWithout, x, y)) continue;
				// The right and bottom sides lie one pixel inside the half-open rectangle: for a
				// focus right of 86, the side is column 85.
				bool onLeft = x == inFocus.left, onRight = x == inFocus.right - 1;
				bool onTop = y == inFocus.top, onBottom = y == inFocus.bottom - 1;
				bool inside = x >= inFocus.left && x < inFocus.right && y >= inFocus.top && y < inFocus.bottom;
				EXPECT_TRUE(inside && (onLeft || onRight || onTop || onBottom)) << x << "," << y;
				sides[0] += onLeft;
				sides[1] += onTop;
				sides[2] += onRight;
				sides[3] += onBottom;
			}
		for (u32 n : sides) EXPECT_GT(n, 0u);
	}
	StImage mImage{ 120, 60 };
	StImage mReference{ 120, 60 };
	u32 mFace = 0, mDark = 0;
};

}

// A default low-colour button at (10, 10, 90, 40) with no title: a dark one-pixel frame, then a
// bevel and the face.
TEST_F(Controls, DefaultButtonFrameAndLines)
{
	const SRect r(10, 10, 90, 40);
	UButton::Draw(mImage, r, SButtonInfo{ nullptr, 0, 0, buttonFlag_Default | buttonFlag_LowColor });
	u32 light = ::GetSysColor(COLOR_BTNHIGHLIGHT), shadow = ::GetSysColor(COLOR_BTNSHADOW);
	// Each span must be all one colour: light at row and column 11, shadow at 37 and 87, dark at
	// 38 and 88, and face in (12, 12, 87, 37).
	struct { SRect span; u32 color; } lines[] = {
		{ { 10, 10, 90, 11 }, mDark }, { { 10, 39, 90, 40 }, mDark }, { { 10, 10, 11, 40 }, mDark },
		{ { 89, 10, 90, 40 }, mDark },	// the frame
		{ { 11, 11, 88, 12 }, light }, { { 11, 11, 12, 38 }, light },
		{ { 12, 37, 87, 38 }, shadow }, { { 87, 12, 88, 38 }, shadow },
		{ { 11, 38, 88, 39 }, mDark }, { { 88, 11, 89, 39 }, mDark },
		{ { 12, 12, 87, 37 }, mFace },
	};
	for (auto &l : lines)
		EXPECT_EQ(CountPixels(mImage, l.span, l.color), (u32)(l.span.GetWidth() * l.span.GetHeight()))
			<< l.span.left << "," << l.span.top << " to " << l.span.right << "," << l.span.bottom;
	// Pixels just outside the half-open rectangle stay red.
	EXPECT_EQ(PixelAt(mImage, 9, 9), kRed);
	EXPECT_EQ(PixelAt(mImage, 90, 40), kRed);
}

TEST_F(Controls, ButtonFocusRectangleIsInsetThree)
{
	// The outline starts 3 pixels in from the button's left and top, and ends at 86 and 36, 4
	// pixels in from its right and bottom edges.
	const SRect r(10, 10, 90, 40), focus(13, 13, 86, 36);
	for (u32 flags : { 0u, (u32)buttonFlag_Default }) {
		SCOPED_TRACE(flags);
		SButtonInfo info = { nullptr, 0, 0, flags };
		Clear(mImage, kRed);
		Clear(mReference, kRed);
		UButton::Draw(mReference, r, info);
		UButton::DrawFocused(mImage, r, info);
		ExpectOnlyFocusAdded(mReference, focus);
	}
	// Hilited: the pressed system face, focused.
	Clear(mImage, kRed);
	Clear(mReference, kRed);
	// The reference for the hilited look is the system's pressed push-button frame.
	RECT pressed = { r.left, r.top, r.right, r.bottom };
	::DrawFrameControl(_ImageToDC(mReference), &pressed, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
	UButton::DrawHilited(mImage, r, SButtonInfo{ nullptr, 0, 0, 0 });
	ExpectOnlyFocusAdded(mReference, focus);
	// Disabled: never focused.
	Clear(mImage, kRed);
	Clear(mReference, kRed);
	// A disabled button without a title matches the plain drawing everywhere: no outline is added.
	UButton::Draw(mReference, r, SButtonInfo{ nullptr, 0, 0, 0 });
	UButton::DrawDisabled(mImage, r, SButtonInfo{ nullptr, 0, 0, 0 });
	EXPECT_EQ(CountDifferences(mImage, mReference, SRect(0, 0, 120, 60)), 0u);
}

TEST_F(Controls, ButtonTitles)
{
	// inside is r inset by 3, which leaves the bevel out of the comparison.
	const SRect r(10, 10, 110, 40), inside(13, 13, 107, 37);
	const SButtonInfo info = { kTitle, kTitleLength, 0, 0 };
	UButton::Draw(mImage, r, info);
	ExpectTitle(inside, r, kCentred, COLOR_BTNTEXT, false, mFace);
	UButton::Draw(mImage, r, SButtonInfo{ kTitle, kTitleLength, 0, buttonFlag_Default });
	ExpectTitle(inside, r, kCentred, COLOR_BTNTEXT, false, mFace);
	UButton::DrawHilited(mImage, r, info);	// inside the focus rectangle
	// Hilited moves the title one pixel right and down, and only the area within the focus outline
	// is compared.
	ExpectTitle(SRect(14, 14, 105, 35), SRect(11, 11, 111, 41), kCentred, COLOR_BTNTEXT, false, mFace);
	UButton::DrawDisabled(mImage, r, info);
	// The disabled title is embossed; the colour argument 0 is not used then.
	ExpectTitle(inside, r, kCentred, 0, true, mFace);

	// The mapped bytes would look different.
	UButton::Draw(mImage, r, info);
	// The same title with 0xE4 in place of 0x8A must differ, so the byte reaches GDI unchanged.
	Clear(mReference, mFace);
	DrawReferenceText(mReference, r, kCentred, COLOR_BTNTEXT, "Ok \xE4");
	EXPECT_GT(CountDifferences(mImage, mReference, inside), 0u);

	// No title without both a pointer and a length.
	for (SButtonInfo none : { SButtonInfo{ nullptr, 5, 0, 0 }, SButtonInfo{ kTitle, 0, 0, 0 } }) {
		// A null pointer with length 5, or a title of length 0, leaves the face untouched.
		UButton::Draw(mImage, r, none);
		EXPECT_EQ(CountPixels(mImage, inside, mFace), (u32)(inside.GetWidth() * inside.GetHeight()));
	}
}

TEST_F(Controls, CheckBoxPlacesItsBoxAndTitle)
{
	// boxTop is top + height / 2 - 6 in integer division: (0, 5, 120, 26) gives 5 + 10 - 6 = 9.
	struct { SRect r; u16 style; s32 boxTop; } cases[] = {
		{ SRect(0, 0, 120, 20), 0, 4 },	// rows 4 to 16: top + 10 - 6
		{ SRect(0, 5, 120, 26), 0, 9 },
		{ SRect(0, 0, 120, 20), checkBoxStyle_Radio, 4 },
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.r.top * 10 + c.style);
		Clear(mImage, kRed);
		UCheckBox::Draw(mImage, c.r, SCheckBoxInfo{ c.style, 0, nullptr, 0 });
		SRect box(2, c.boxTop, 15, c.boxTop + 13);
		// All 7200 - 169 pixels outside the 13 x 13 box must still be red.
		u32 redOutside = CountPixels(mImage, SRect(0, 0, 120, 60), kRed) - CountPixels(mImage, box, kRed);
		EXPECT_EQ(redOutside, 120u * 60u - 13u * 13u);	// nothing drawn outside the box
		EXPECT_NE(PixelAt(mImage, 8, c.boxTop + 6), kRed);
		// For the square box, every box pixel is drawn, and checking it (value 1) changes pixels
		// inside the box only.
		if (c.style != checkBoxStyle_Radio) {
			EXPECT_EQ(CountPixels(mImage, box, kRed), 0u);
			Clear(mReference, kRed);
			UCheckBox::Draw(mReference, c.r, SCheckBoxInfo{ c.style, 1, nullptr, 0 });
			EXPECT_GT(CountDifferences(mImage, mReference, box), 0u);	// the mark
			EXPECT_EQ(CountDifferences(mImage, mReference, SRect(0, 0, 120, 60)), CountDifferences(mImage, mReference, box));
		}
	}

	// The title starts at column 19, right of the box at columns 2 to 15; the compared area starts
	// at 16, so pixels drawn left of the title also count.
	const SRect r(0, 0, 120, 20), title(19, 0, 120, 20), area(16, 0, 120, 20);
	const SCheckBoxInfo info = { 0, 1, kTitle, kTitleLength };
	Clear(mImage, kRed);
	UCheckBox::Draw(mImage, r, info);
	ExpectTitle(area, title, kLeft, COLOR_BTNTEXT, false, kRed);
	Clear(mImage, kRed);
	UCheckBox::DrawDisabled(mImage, r, info);
	ExpectTitle(area, title, kLeft, 0, true, kRed);
}

TEST_F(Controls, CheckBoxFocusSurroundsTheTitle)
{
	const SRect r(0, 0, 120, 20);
	const SCheckBoxInfo info = { 0, 0, kTitle, kTitleLength };
	// The outline runs from column 17, two before the title, to width + 23, four past the title's
	// end at 19 + width.
	s32 width = (s32)UGraphics::GetTextWidth(mImage, kTitle, kTitleLength);
	UCheckBox::Draw(mReference, r, info);
	UCheckBox::DrawFocused(mImage, r, info);
	ExpectOnlyFocusAdded(mReference, SRect(17, 0, width + 23, 20));

	// Hilited: a pressed box, the same focus rectangle, the title in the text colour.
	Clear(mImage, kRed);
	UCheckBox::DrawHilited(mImage, r, info);
	Clear(mReference, kRed);
	// The reference for the hilited box is the system's pushed check box at (2, 4, 15, 17), where
	// a 20-row rectangle places it.
	RECT box = { 2, 4, 15, 17 };
	::DrawFrameControl(_ImageToDC(mReference), &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_PUSHED);
	DrawReferenceText(mReference, SRect(19, 0, 120, 20), kLeft, COLOR_BTNTEXT);
	ExpectOnlyFocusAdded(mReference, SRect(17, 0, width + 23, 20));
}

TEST_F(Controls, IconButtonLayouts)
{
	UGraphics::SetFont(mImage, FontID(fontID_Arial), 0, 12, 0);
	// a is the height of the size-12 font; the title band and box positions below depend on it.
	s32 a = (s32)UGraphics::GetFontHeight(mImage);
	ASSERT_GT(a, 0);
	CPixmapBytes bytes;
	// Two layers, 16 x 16 and 32 x 32; empty has no layers.
	bytes.AddIndexed(16, 16, { 0xFF0000 }, 0);
	bytes.AddIndexed(32, 32, { 0xFF0000 }, 0);
	StHdl pixmap(bytes.NewHandle()), empty(CPixmapBytes().NewHandle());
	const SRect r(10, 20, 110, 120);
	// 0x10 puts a 44 x 44 box above the title, centred at (10 + 110) / 2 - 22 = 38. 0x08 puts the
	// icon 6 pixels in from the left and 4 from the top and bottom, with the title 4 past it. 0
	// puts the icon above the title. Without a usable pixmap the left icon is 16 wide; layers 0
	// and 2 both give 32.
	struct { const char *what; THdl pixmap; u32 layer; bool title; u32 options; SRect frame, title_, icon; } cases[] = {
		{ "box above the title, 100 x 100", nullptr, 0, true, 0x10, SRect(38, 20 + (100 - a - 44) / 2, 82,
			20 + (100 - a - 44) / 2 + 44), SRect(10, 120 - a, 110, 120), {} },
		{ "box without a title", nullptr, 0, false, 0x10, SRect(38, 48, 82, 92), kZeroRect, {} },
		{ "icon left of the title, layer 2", pixmap, 2, true, 0x08, r, SRect(52, 20, 110, 120), SRect(16, 24, 48, 116) },
		{ "icon left, the nearest layer", pixmap, 0, true, 0x08, r, SRect(52, 20, 110, 120), SRect(16, 24, 48, 116) },
		{ "icon left, no pixmap", nullptr, 0, true, 0x08, r, SRect(36, 20, 110, 120), SRect(16, 24, 32, 116) },
		{ "icon left, a pixmap without layers", empty, 0, true, 0x08, r, SRect(36, 20, 110, 120),
			SRect(16, 24, 32, 116) },
		{ "icon left wins over the box", nullptr, 0, false, 0x18, r, SRect(36, 20, 110, 120), SRect(16, 24, 32, 116) },
		{ "icon above the title", pixmap, 1, true, 0, r, SRect(10, 120 - a - 4, 110, 116),
			SRect(10, 24, 110, 116 - a) },
		{ "icon above, no title", pixmap, 1, false, 0, r, kZeroRect, SRect(10, 24, 110, 116) },
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.what);
		SIconButtonInfo info = { c.pixmap, c.layer, c.title ? kTitle : nullptr, c.title ? kTitleLength : 0, 0,
			c.options };
		SRect frame, title, icon;
		UIconButton::CalcRects(mImage, r, info, &frame, &title, &icon);
		// In the box layout the icon rectangle is the frame.
		SRect wantIcon = c.options == 0x10 ? c.frame : c.icon;
		EXPECT_TRUE(frame == c.frame) << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom;
		EXPECT_TRUE(title == c.title_) << title.left << "," << title.top << "," << title.right << "," << title.bottom;
		EXPECT_TRUE(icon == wantIcon) << icon.left << "," << icon.top << "," << icon.right << "," << icon.bottom;
		// Null outputs are accepted.
		UIconButton::CalcRects(mImage, r, info, nullptr, nullptr, nullptr);
	}
	// A rectangle too small for the box: the box spans what there is.
	SRect frame;
	// The rectangle is 40 wide and a + 30 tall, so the box shrinks to the 40 x 30 left above the
	// title.
	UIconButton::CalcRects(mImage, SRect(0, 0, 40, a + 30), SIconButtonInfo{ nullptr, 0, kTitle, kTitleLength, 0, 0x10 },
		&frame, nullptr, nullptr);
	EXPECT_TRUE(frame == SRect(0, 0, 40, 30));
}

TEST_F(Controls, IconButtonLooks)
{
	CPixmapBytes bytes;
	bytes.AddIndexed(8, 8, { 0xFF0000 }, 0);
	StHdl pixmap(bytes.NewHandle());
	const SRect r(0, 0, 60, 60);	// icon rectangle (0, 4, 60, 56): the 8 x 8 layer at (26, 26)
	const SIconButtonInfo info = { pixmap, 0, nullptr, 0, 0, 0 };
	UIconButton::Draw(mImage, r, info);
	// Exactly the layer's 64 pixels are red, and face fills the rest of the area inset by 3.
	EXPECT_EQ(CountPixels(mImage, SRect(26, 26, 34, 34), kRed), 64u);
	EXPECT_EQ(CountPixels(mImage, SRect(3, 3, 57, 57), mFace), 54u * 54u - 64u);
	UIconButton::DrawHilited(mImage, r, info);
	// Hilited draws the layer one pixel right and down, with red halved from 0xFF to 0x7F.
	EXPECT_EQ(CountPixels(mImage, SRect(27, 27, 35, 35), PixelOf(0x7F0000)), 64u);
	UIconButton::DrawDisabled(mImage, r, info);
	// Disabled moves the layer toward white: the zero channels become 0x80.
	EXPECT_EQ(CountPixels(mImage, SRect(26, 26, 34, 34), PixelOf(0xFF8080)), 64u);

	// No pixmap: no icon, not the crossed box.
	UIconButton::Draw(mImage, r, SIconButtonInfo{ nullptr, 0, nullptr, 0, 0, 0 });
	// With no pixmap, face fills the whole inset area.
	EXPECT_EQ(CountPixels(mImage, SRect(3, 3, 57, 57), mFace), 54u * 54u);

	// Titles: centred, or left-aligned beside the icon.
	const SIconButtonInfo titled = { pixmap, 0, kTitle, kTitleLength, 0, 0 };
	SRect title;
	// The title rectangle comes from CalcRects; its rows form the compared band.
	UIconButton::CalcRects(mImage, r, titled, nullptr, &title, nullptr);
	UIconButton::Draw(mImage, r, titled);
	ExpectTitle(SRect(3, title.top, 57, title.bottom), title, kCentred, COLOR_BTNTEXT, false, mFace);
	UIconButton::DrawDisabled(mImage, r, titled);
	ExpectTitle(SRect(3, title.top, 57, title.bottom), title, kCentred, 0, true, mFace);
	const SIconButtonInfo left = { pixmap, 0, kTitle, kTitleLength, 0, iconButton_IconLeft };
	UIconButton::CalcRects(mImage, r, left, nullptr, &title, nullptr);
	UIconButton::Draw(mImage, SRect(0, 0, 120, 60), left);
	// The title is measured on the same 120-wide rectangle that was drawn.
	UIconButton::CalcRects(mImage, SRect(0, 0, 120, 60), left, nullptr, &title, nullptr);
	ExpectTitle(SRect(title.left, 3, 117, 57), title, kLeft, COLOR_BTNTEXT, false, mFace);
	EXPECT_EQ(CountPixels(mImage, SRect(6, 26, 14, 34), kRed), 64u);	// icon box (6, 4, 14, 56)
}
