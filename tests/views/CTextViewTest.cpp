/*
 * Tests a CTextView through STextView, which builds a 200 by 100 view under a recording handler,
 * sets whether it is editable, activates and focuses it and loads the text. Tests then feed it
 * keys and clicks. Results are read back through UEditText (text, selection, caret rectangle) and
 * through the handler, where ChangeHits counts the hits of type 3 that the tests treat as the
 * change report. TextWidth and LineHeight measure prefixes in the default font on the measuring
 * image, and clicks and pixel checks are placed at those measured positions.
 */
#include "ControlTest.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UClipboard.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UUserInterface.h"
#include <cstring>
#include <string>

namespace {

const u16 kNone = 0;

// A focused, enabled text view under a recording handler.
struct STextView {
	explicit STextView(const std::string &inText, bool inEditable = true, const SRect &inBounds = SRect(0, 0, 200, 100))
		: view((TestApp(), new CTextView(&handler, inBounds, 0)))
	{
		UEditText::SetEditable(view->mText, inEditable);
		Activate(view);
		view->ChangeState(viewState_Focused);
		view->SetText(inText.data(), (u32)inText.size());
	}
	~STextView() { delete view; }
	std::string Text()
	{
		// The string is sized from the editor and then filled; an empty text gives an empty
		// string.
		std::string s(UEditText::GetTextSize(view->mText), '\0');
		UEditText::GetText(view->mText, &s[0], (u32)s.size());
		return s;
	}
	std::pair<u32, u32> Sel()
	{
		u32 s, e;
		UEditText::GetSelect(view->mText, s, e);
		return {s, e};
	}
	// Returns the view's answer: whether the key counted as handled.
	bool Press(u16 inCode, u16 inChar = 0, u16 inMods = kNone) { return view->KeyDown(Key(inCode, inChar, inMods)); }
	void Type(const std::string &inText)
	{
		// A carriage return becomes the Return key; any other character uses its upper case as the
		// key code and its byte as the character, cast through u8 so bytes above 127 do not
		// sign-extend.
		for (char c : inText) Press(c == '\r' ? (u16)kKey_Return : (u16)toupper(c), (u16)(u8)c);
	}
	// In the tests below, consecutive Clicks at one point act as double and triple clicks.
	void Click(SPoint inAt, u16 inMods = kNone)
	{
		view->MouseDown(MouseAt(inAt.x, inAt.y, mouseButton_Left, inMods));
		view->MouseUp(MouseAt(inAt.x, inAt.y, mouseButton_Left, inMods));
	}
	u32 ChangeHits()
	{
		u32 n = 0;
		for (const SHitMsgData &h : handler.hits) n += h.type == 3;
		return n;
	}
	CRecordingHandler handler;
	CTextView *view;
};

typedef std::pair<u32, u32> Range;

u32 TextWidth(const std::string &inText)
{
	TImage image = UGraphics::GetDummyImage();
	UGraphics::SetFont(image, (TFontDesc) nullptr);
	return UGraphics::GetTextWidth(image, inText.data(), (u32)inText.size());
}

u32 LineHeight()
{
	TImage image = UGraphics::GetDummyImage();
	UGraphics::SetFont(image, (TFontDesc) nullptr);
	return UGraphics::GetFontLineHeight(image);
}

u32 ToPixel(const SColor &inColor)
{
	// Keeps the top byte of each 16-bit channel and packs red low, green middle, blue high; for
	// example red 0xFFFF, green 0, blue 0 becomes 0x0000FF.
	return (u32)(inColor.blue >> 8) << 16 | (u32)(inColor.green >> 8) << 8 | (u32)(inColor.red >> 8);
}

}

TEST(TextView, TypingBackspaceAndHighBytes)
{
	STextView t("");
	t.Type("hello");
	EXPECT_EQ(t.Text(), "hello");
	EXPECT_TRUE(t.Press(kKey_Backspace));
	EXPECT_EQ(t.Text(), "hell");
	EXPECT_FALSE(t.Press(0, 200)) << "bytes past 126 are not typed";
	// 127 is refused as well, not only bytes above it.
	EXPECT_FALSE(t.Press(0, 127));
	EXPECT_EQ(t.Text(), "hell");
	// Typing over the selection 1 to 4 of "hell" replaces it, giving "ha" with the caret after the
	// new letter at 2.
	UEditText::SetSelect(t.view->mText, 1, 4);
	t.Type("a");
	EXPECT_EQ(t.Text(), "ha");
	EXPECT_EQ(t.Sel(), Range(2, 2));
	// Backspace at the start and Delete at the end change nothing, yet both still report the key
	// as handled.
	UEditText::SetSelect(t.view->mText, 0, 0);
	EXPECT_TRUE(t.Press(kKey_Backspace)) << "Backspace at the start is handled";
	UEditText::SetSelect(t.view->mText, 2, 2);
	EXPECT_TRUE(t.Press(kKey_Delete)) << "Delete at the end is handled";
	EXPECT_EQ(t.Text(), "ha");
}

TEST(TextView, ArrowKeysMoveAndExtendTheSelection)
{
	STextView t("one two three");
	struct {
		u32 start, end;
		u16 code, mods;
		Range expected;
	} cases[] = {
		{5, 5, kKey_Left, kMod_Shift, Range(4, 5)},
		{4, 5, kKey_Left, kMod_Shift, Range(3, 5)},
		{3, 5, kKey_Left, kNone, Range(3, 3)},
		{3, 5, kKey_Right, kNone, Range(5, 5)},
		{3, 5, kKey_Right, kMod_Shift, Range(3, 6)},
		{5, 5, kKey_Up, kNone, Range(0, 0)},	// on the first line
		{5, 5, kKey_Down, kNone, Range(13, 13)},	// on the last line
		{5, 5, kKey_Left, kMod_Control, Range(0, 0)},
		{5, 5, kKey_Right, kMod_Control, Range(13, 13)},
		{5, 5, kKey_Home, kNone, Range(0, 0)},
		{5, 5, kKey_End, kNone, Range(13, 13)},
	};
	// The anchor stays put: Shift+Left from 5 to 5 gives 4 to 5, then 3 to 5, and Shift+Right
	// moves the far end from 5 to 6. Plain Left and Right collapse to the selection's start or
	// end. On this 13-character single line, Control+Left and Control+Right reach the line's start
	// and end, like Home and End.
	for (const auto &c : cases) {
		UEditText::SetSelect(t.view->mText, c.start, c.end);
		EXPECT_TRUE(t.Press(c.code, 0, c.mods));
		EXPECT_EQ(t.Sel(), c.expected) << "key " << c.code << " mods " << c.mods << " from " << c.start;
	}
}

TEST(TextView, UpDownAndControlRightFollowDisplayLines)
{
	u32 w = TextWidth("abcde fghi ");
	STextView t("abcde fghi abcde fghi", true, SRect(0, 0, (s32)w, 100));	// two equal display lines
	// The width of "abcde fghi " wraps the 21 characters after index 10, so line two starts at 11;
	// Down from 2 lands on the same column there, 11 + 2 = 13, and Up returns to 2.
	UEditText::SetSelect(t.view->mText, 2, 2);
	t.Press(kKey_Down);
	EXPECT_EQ(t.Sel(), Range(13, 13));
	t.Press(kKey_Up);
	EXPECT_EQ(t.Sel(), Range(2, 2));
	t.Press(kKey_Right, 0, kMod_Control);
	EXPECT_EQ(t.Sel(), Range(10, 10)) << "the line's end, before its trailing space";
}

TEST(TextView, ControlKeysCopyCutPasteAndSelectAll)
{
	STextView t("cut and paste");
	// Control+A selects 0 to 13; cutting 0 to 4 puts "cut " on the clipboard, and pasting at the
	// end (9) gives "and pastecut ".
	EXPECT_TRUE(t.Press('A', 'a', kMod_Control));
	EXPECT_EQ(t.Sel(), Range(0, 13));
	UEditText::SetSelect(t.view->mText, 0, 4);
	EXPECT_TRUE(t.Press('X', 'x', kMod_Control));
	EXPECT_EQ(t.Text(), "and paste");
	UEditText::SetSelect(t.view->mText, 9, 9);
	EXPECT_TRUE(t.Press('V', 'v', kMod_Control));
	EXPECT_EQ(t.Text(), "and pastecut ");
	// Copying "and" and pasting it over the same selection leaves the text unchanged.
	UEditText::SetSelect(t.view->mText, 0, 3);
	EXPECT_TRUE(t.Press('C', 'c', kMod_Control));
	EXPECT_TRUE(t.Press('V', 'v', kMod_Control));
	EXPECT_EQ(t.Text(), "and pastecut ");
	EXPECT_FALSE(t.Press('Z', 'z', kMod_Control)) << "no other Control letter is the editor's";
	// An empty clipboard pasted at a caret still returns true and inserts nothing.
	UClipboard::SetData("text/plain", "", 0);
	UEditText::SetSelect(t.view->mText, 1, 1);
	EXPECT_TRUE(t.Press('V', 'v', kMod_Control)) << "an empty clipboard is still handled";
	EXPECT_EQ(t.Text(), "and pastecut ");
}

// A bounded field takes keys and pastes only up to its bound: a key past it is refused (and handled), a paste
// keeps what fits in place of the selection; the program's own text is not bounded.
TEST(TextView, ABoundedFieldTakesNoMoreThanItsBound)
{
	STextView t("");
	// With a bound of 5, typing seven letters keeps the first five.
	UEditText::SetMaxSize(t.view->mText, 5);
	t.Type("abcdefg");
	EXPECT_EQ(t.Text(), "abcde");
	EXPECT_TRUE(t.Press('H', 'h')) << "a refused key is still the editor's";
	struct {
		const char *clip;
		Range sel;
		const char *text;
	} pastes[] = {
		{"XYZ", {1, 3}, "aXYde"},	// two replaced by three: the one too many is left out
		{"XYZ", {5, 5}, "abcde"},	// full: nothing
		{"XY", {0, 5}, "XY"},	// all replaced
		{"", {1, 2}, "acde"},	// an empty clipboard still replaces the selection
	};
	// Each paste restarts from "abcde", which is full. The room left is the bound minus the text
	// outside the selection: over 1 to 3 that is 5 - 3 = 2, so only "XY" of "XYZ" goes in.
	for (const auto &c : pastes) {
		t.view->SetText("abcde", 5);
		UClipboard::SetData("text/plain", c.clip, (u32)std::strlen(c.clip));
		UEditText::SetSelect(t.view->mText, c.sel.first, c.sel.second);
		EXPECT_TRUE(t.Press('V', 'v', kMod_Control));
		EXPECT_EQ(t.Text(), c.text) << c.clip << " over " << c.sel.first;
	}
	// SetText is not held to the bound, so all eight characters stay, while typing and Backspace
	// are held to it as below.
	t.view->SetText("abcdefgh", 8);
	EXPECT_EQ(t.Text(), "abcdefgh");
	UEditText::SetSelect(t.view->mText, 8, 8);
	t.Type("i");
	EXPECT_EQ(t.Text(), "abcdefgh") << "a text past the bound grows no more";
	EXPECT_TRUE(t.Press(kKey_Backspace));
	EXPECT_EQ(t.Text(), "abcdefg") << "but gets shorter";
	// A bound of 0 lets the text grow again.
	UEditText::SetMaxSize(t.view->mText, 0);
	t.Type("xy");
	EXPECT_EQ(t.Text(), "abcdefgxy");
}

TEST(TextView, ReturnActionsAndTheFirstChangeReport)
{
	STextView t("ab");
	// Return at the end inserts a carriage return byte.
	UEditText::SetSelect(t.view->mText, 2, 2);
	EXPECT_TRUE(t.Press(kKey_Return, 13));
	EXPECT_EQ(t.Text(), "ab\r");
	EXPECT_EQ(t.ChangeHits(), 0u) << "a Return that inserted reports nothing yet";
	EXPECT_FALSE(t.Press(kKey_Enter, 13)) << "keypad Enter is left to the default button";
	// Left moving the caret sends the first type-3 hit; later typing sends none until
	// SetHasChanged(false) re-arms the report.
	t.Press(kKey_Left);
	EXPECT_EQ(t.ChangeHits(), 1u) << "an arrow key counts as a change";
	t.Type("xy");
	EXPECT_EQ(t.ChangeHits(), 1u) << "only the first change is reported";
	t.view->SetHasChanged(false);
	t.Type("z");
	EXPECT_EQ(t.ChangeHits(), 2u);
	// With SetEnterKeyAction(2, 2), Return and Alt+Enter each send one hit, of types 1 and 2 in
	// that order, and insert nothing.
	t.view->SetEnterKeyAction(2, 2);
	t.handler.hits.clear();
	std::string before = t.Text();
	EXPECT_TRUE(t.Press(kKey_Return, 13));
	EXPECT_TRUE(t.Press(kKey_Enter, 13, kMod_Alt));
	ASSERT_EQ(t.handler.hits.size(), 2u);
	EXPECT_EQ(t.handler.hits[0].type, 1u);
	EXPECT_EQ(t.handler.hits[1].type, 2u);
	EXPECT_EQ(t.Text(), before);
}

TEST(TextView, ReadOnlyTextSelectsAndCopiesButNeverChanges)
{
	// Keys that would edit return false, except Backspace, which returns true but removes nothing;
	// Control+A and Control+C still work, so the copy puts all 10 bytes of "fixed text" on the
	// clipboard.
	STextView t("fixed text", false);
	EXPECT_FALSE(t.Press(kKey_Return, 13)) << "the default button gets Return";
	EXPECT_TRUE(t.Press(kKey_Backspace));
	EXPECT_FALSE(t.Press('Q', 'q'));
	EXPECT_FALSE(t.Press('V', 'v', kMod_Control));
	EXPECT_FALSE(t.Press('X', 'x', kMod_Control));
	EXPECT_TRUE(t.Press('A', 'a', kMod_Control));
	EXPECT_TRUE(t.Press('C', 'c', kMod_Control));
	EXPECT_EQ(t.Text(), "fixed text");
	EXPECT_EQ(t.ChangeHits(), 0u);
	EXPECT_EQ(t.view->mCaretTimer, nullptr) << "no caret blinks in read-only text";
	THdl clip = UClipboard::GetData("text/plain");
	ASSERT_TRUE(clip);
	EXPECT_EQ(UMemory::GetSize(clip), 10u);
	UMemory::Dispose(clip);
}

TEST(TextView, FocusEnableAndTabbing)
{
	STextView t("all of it");
	// The caret timer exists only while the view is focused and enabled: dropping to Active or
	// disabling removes it, and enabling again restores it.
	EXPECT_NE(t.view->mCaretTimer, nullptr);
	t.view->ChangeState(viewState_Active);
	EXPECT_EQ(t.view->mCaretTimer, nullptr) << "an unfocused view keeps no timer";
	// After SetCanFocus(true), TabFocusNext returns true and selects all 9 characters.
	t.view->SetCanFocus(true);
	EXPECT_TRUE(t.view->TabFocusNext());
	EXPECT_EQ(t.Sel(), Range(0, 9)) << "tabbing in selects all";
	t.view->SetEnable(false);
	EXPECT_EQ(t.view->mCaretTimer, nullptr);
	t.view->SetEnable(true);
	EXPECT_NE(t.view->mCaretTimer, nullptr);
}

TEST(TextView, ClicksPlaceSelectWordsAndLines)
{
	u32 w = TextWidth("alpha beta ");
	// The view is exactly as wide as "alpha beta ", so line one holds indices 0 to 10 and line two
	// starts at 11 with "gamma"; the x of "alp" is the boundary before index 3.
	STextView t("alpha beta gamma delta", true, SRect(0, 0, (s32)w, 100));
	s32 h = (s32)LineHeight();
	SPoint inBeta((s32)TextWidth("alpha be"), 2);
	t.Click(SPoint((s32)TextWidth("alp"), 2));
	EXPECT_EQ(t.Sel(), Range(3, 3));
	t.Click(inBeta);
	t.Click(inBeta);
	EXPECT_EQ(t.Sel(), Range(6, 10)) << "a double click takes the word";
	t.Click(inBeta);
	EXPECT_EQ(t.Sel(), Range(0, 11)) << "a triple click takes the display line";
	t.Click(SPoint(1, h + 2));
	EXPECT_EQ(t.Sel(), Range(11, 11));
	// The earlier caret 11 is the anchor, so a Shift-click before index 14 on line two gives 11 to
	// 14.
	t.Click(SPoint((s32)TextWidth("gam"), h + 2), kMod_Shift);
	EXPECT_EQ(t.Sel(), Range(11, 14)) << "Shift extends from the far end";
	t.Click(SPoint((s32)w + 50, 2));
	EXPECT_EQ(t.Sel(), Range(10, 10)) << "right of a wrapped line: before its space";
}

TEST(TextView, DraggingSelectsAndDoubleClickDragExtendsByWords)
{
	STextView t("one two three four");
	// Pressing at index 1 and dragging to index 6 selects 1 to 6.
	t.view->MouseDown(MouseAt((s32)TextWidth("o"), 2));
	t.view->MouseMove(MouseAt((s32)TextWidth("one tw"), 2, 0));
	t.view->MouseUp(MouseAt((s32)TextWidth("one tw"), 2));
	EXPECT_EQ(t.Sel(), Range(1, 6));
	SPoint inTwo((s32)TextWidth("one t"), 2);
	// A click and then a press in "two" start a word drag: moving into "three" widens the
	// selection to whole words, 4 to 13.
	t.Click(inTwo);
	t.view->MouseDown(MouseAt(inTwo.x, inTwo.y));
	t.view->MouseMove(MouseAt((s32)TextWidth("one two thr"), 2, 0));
	t.view->MouseUp(MouseAt((s32)TextWidth("one two thr"), 2));
	EXPECT_EQ(t.Sel(), Range(4, 13));
	t.Click(SPoint((s32)TextWidth("one two th"), 2));
	EXPECT_EQ(t.Sel(), Range(10, 10)) << "a press inside the selection and a release put the caret there";
}

TEST(TextView, ClicksInCentredAndRightAlignedTextLandOnTheCharacter)
{
	for (u32 align : {2u, 3u}) {
		STextView t("abc");
		TFontDesc font = UFontDesc::New(FontID(fontID_Default), 0, 0, 0);
		UFontDesc::SetAlign(font, align);
		t.view->SetFont(font);
		s32 lineWidth = (s32)TextWidth("abc");
		// The origin is the right edge less the line width for align 2, and half the spare width
		// for align 3; for a 20-pixel line that is 180 and 90. A click one pixel past "ab" lands
		// before index 2, and the caret's left edge sits at the origin plus that prefix width.
		s32 origin = align == 2 ? 200 - lineWidth : (200 - lineWidth) / 2;
		t.Click(SPoint(origin + (s32)TextWidth("ab") + 1, 2));
		EXPECT_EQ(t.Sel(), Range(2, 2)) << "alignment " << align;
		SRect caret;
		ASSERT_TRUE(UEditText::GetCaretRect(t.view->mText, caret));
		EXPECT_EQ(caret.left, origin + (s32)TextWidth("ab"));
	}
}

TEST(TextView, ControlClickRefusesFileAddressesAndPaths)
{
	const char *texts[] = {"see file:///c:/windows/win.ini now", "see c:\\windows\\notepad.exe now",
		"see \\\\host\\share\\x now"};
	// Read-only text holding a file URL, a drive path and a network path; a Control-click inside
	// each leaves the selection at 1 to 1.
	for (const char *text : texts) {
		STextView t(text, false);
		UEditText::SetSelect(t.view->mText, 1, 1);
		t.Click(SPoint((s32)TextWidth("see fi"), 2), kMod_Control);
		EXPECT_EQ(t.Sel(), Range(1, 1)) << text;
	}
}

TEST(TextView, DrawsTheCaretInBlackAndTheSelectionInTheHighlightColour)
{
	STextView t("highlighted words");
	s32 h = (s32)LineHeight();
	UEditText::SetSelect(t.view->mText, 3, 3);
	StImage image(200, 100);
	Clear(image, kWhite);
	t.view->Draw(image, SRect(0, 0, 200, 100), 0);
	s32 x = (s32)TextWidth("hig");
	// With the caret at 3, the column at the width of "hig" is black for one full line height.
	EXPECT_EQ(CountPixels(image, SRect(x, 0, x + 1, h), kBlack), (u32)h) << "the caret column";
	UEditText::SetSelect(t.view->mText, 0, 11);
	Clear(image, kWhite);
	t.view->Draw(image, SRect(0, 0, 200, 100), 0);
	SColor back, fore;
	UUserInterface::GetHighlightColor(&back, &fore);
	SRect sel(0, 0, (s32)TextWidth("highlighted"), h);
	u32 area = (u32)(sel.GetWidth() * sel.GetHeight());
	// With 0 to 11 selected, the highlight background covers more than half of the selection
	// rectangle and the highlight text colour shows inside it; none of the background colour
	// appears from two pixels past its right edge.
	EXPECT_GT(CountPixels(image, sel, ToPixel(back)), area / 2);
	EXPECT_GT(CountPixels(image, sel, ToPixel(fore)), 0u) << "selected text in the selection text colour";
	EXPECT_EQ(CountPixels(image, SRect(sel.right + 2, 0, 200, h), ToPixel(back)), 0u);
}

TEST(TextView, TextBoxGrowsWithItsLinesInsideTheScroller)
{
	TestApp();
	CRecordingHandler handler;
	CTextView *view = nullptr;
	// The scroller is returned and the text view inside it is handed back through the last
	// argument.
	CScrollerView *box = CTextView::MakeTextBoxView(&handler, SRect(0, 0, 150, 60), scrollerOpt_VertBar, &view);
	ASSERT_TRUE(view);
	Activate(box);
	box->ChangeState(viewState_Focused);
	view->ChangeState(viewState_Focused);
	EXPECT_EQ(view->mSizing, sizing_RightSticky | sizing_FullHeight);
	s32 h = (s32)LineHeight();
	// Eight rows of "a" and Return give 8 lines of height, not 9, because the last Return only
	// grows the view on the next key. That key brings 9 lines, and the scroller then scrolls down
	// to keep the caret in view.
	for (int i = 0; i < 8; i++) {
		view->KeyDown(Key('A', 'a'));
		view->KeyDown(Key(kKey_Return, 13));
	}
	EXPECT_EQ(view->mBounds.GetHeight(), 8 * h) << "a Return that inserted waits for the next key to grow";
	view->KeyDown(Key('A', 'a'));
	EXPECT_EQ(view->mBounds.GetHeight(), 9 * h);
	u32 sh, sv;
	box->GetScroll(sh, sv);
	EXPECT_GT(sv, 0u) << "the caret on the last line was scrolled into view";
	delete box;
}
