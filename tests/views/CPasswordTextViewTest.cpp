/*
 * Tests CPasswordTextView, which keeps what was typed in mPassword while its edit text shows one
 * asterisk per character. It covers the 256-byte and SetMaxSize limits, control keys, the
 * placeholder password, and drag and drop. SPasswordView builds an active, focused field with a
 * recording handler. Password and Shown read the stored and the displayed text, and Type sends one
 * key per character.
 */
#include "ControlTest.h"
#include "CPasswordTextView.h"
#include "UClipboard.h"
#include "UGraphics.h"
#include "UMemory.h"
#include <string>

namespace {

struct SPasswordView {
	// The comma operator runs TestApp() before the view is created.
	SPasswordView() : view((TestApp(), new CPasswordTextView(&handler, SRect(0, 0, 120, 20))))
	{
		Activate(view);
		view->ChangeState(viewState_Focused);
	}
	~SPasswordView() { delete view; }
	std::string Password()
	{
		std::string s(UMemory::GetSize(view->mPassword), '\0');
		UMemory::Read(view->mPassword, 0, &s[0], (u32)s.size());
		return s;
	}
	std::string Shown()
	{
		std::string s(UEditText::GetTextSize(view->mEditText), '\0');
		UEditText::GetText(view->mEditText, &s[0], (u32)s.size());
		return s;
	}
	bool Press(u16 inCode, u16 inChar = 0, u16 inMods = 0) { return view->KeyDown(Key(inCode, inChar, inMods)); }
	void Type(const std::string &inText)
	{
		// The key code is the uppercase letter and the character is the byte typed, so 'x' is sent
		// as code 'X' with char 'x'.
		for (char c : inText) Press((u16)toupper(c), (u16)(u8)c);
	}
	CRecordingHandler handler;
	CPasswordTextView *view;
};

}

TEST(PasswordField, ShowsAsterisksAndStoresWhatWasTyped)
{
	SPasswordView p;
	p.Type("abc");
	EXPECT_EQ(p.Password(), "abc");
	EXPECT_EQ(p.Shown(), "***");
	// Selecting the middle asterisk and typing replaces the matching stored byte: "abc" becomes
	// "axc".
	UEditText::SetSelect(p.view->mEditText, 1, 2);
	p.Type("x");
	EXPECT_EQ(p.Password(), "axc");
	EXPECT_EQ(p.Shown(), "***");
	ASSERT_EQ(p.handler.hits.size(), 1u) << "the first change only";
	// Only the first change notifies the handler; later edits send no further hit.
	EXPECT_EQ(p.handler.hits[0].type, 3u);
	EXPECT_TRUE(p.Press(kKey_Backspace));
	EXPECT_EQ(p.Password(), "");
	EXPECT_EQ(p.Shown(), "") << "Backspace clears the whole field";
	EXPECT_TRUE(p.view->IsEmpty());
	// Return and Enter are not taken by the field, so KeyDown reports them as unhandled.
	EXPECT_FALSE(p.Press(kKey_Return, 13));
	EXPECT_FALSE(p.Press(kKey_Enter, 13));
}

TEST(PasswordField, LongTextsAndPastesKeep256Bytes)
{
	SPasswordView p;
	std::string big(300, 'q');
	p.view->SetText(big.data(), (u32)big.size());
	// Text set longer than 256 bytes is cut to 256, both stored and shown.
	EXPECT_EQ(p.Password().size(), 256u);
	EXPECT_EQ(p.Shown(), std::string(256, '*'));
	UClipboard::SetData("text/plain", std::string(300, 'r').data(), 300);
	// A paste of 300 bytes is cut to 256 in the same way.
	EXPECT_TRUE(p.Press('V', 'v', kMod_Control));
	EXPECT_EQ(p.Password(), std::string(256, 'r'));
	EXPECT_EQ(p.Shown().size(), 256u);
}

TEST(PasswordField, ABoundedFieldKeepsNoMoreThanItsBound)
{
	SPasswordView p;
	p.view->SetMaxSize(4);
	p.Type("secret");
	// With a bound of 4, only the first four of the six typed bytes are kept.
	EXPECT_EQ(p.Password(), "secr");
	EXPECT_EQ(p.Shown(), "****");
	UEditText::SetSelect(p.view->mEditText, 1, 3);
	p.Type("x");
	// Typing over the selected "ec" gives three bytes, which fit under the bound.
	EXPECT_EQ(p.Password(), "sxr") << "a key in place of a selection still fits";
	UClipboard::SetData("text/plain", "pasted", 6);
	EXPECT_TRUE(p.Press('V', 'v', kMod_Control));
	EXPECT_EQ(p.Password(), "past");
	EXPECT_EQ(p.Shown(), "****");
	p.view->SetDummyPassword();
	EXPECT_LE(p.Shown().size(), 4u) << "the placeholder too";
}

TEST(PasswordField, OtherControlKeysStoreNothingUnseen)
{
	SPasswordView p;
	p.Type("secret");
	UEditText::SetSelect(p.view->mEditText, 0, 6);
	for (char c : std::string("xczbq")) {
		// With everything selected, Control plus X, C, Z, B or Q must change neither the stored
		// text nor the shown text.
		p.Press((u16)toupper(c), (u16)c, kMod_Control);
		EXPECT_EQ(p.Password(), "secret") << "Control+" << c;
		EXPECT_EQ(p.Shown(), "******") << "Control+" << c;
	}
	UEditText::SetSelect(p.view->mEditText, 6, 6);
	// Control+A is handled and selects all six characters.
	EXPECT_TRUE(p.Press('A', 'a', kMod_Control));
	u32 s, e;
	UEditText::GetSelect(p.view->mEditText, s, e);
	EXPECT_EQ(s, 0u);
	EXPECT_EQ(e, 6u);
}

TEST(PasswordField, PlaceholderIsSelectedWholeAndReplacedByTheFirstKey)
{
	SPasswordView p;
	p.view->ChangeState(viewState_Active);
	p.view->SetDummyPassword();
	TImage image = UGraphics::GetDummyImage();
	UGraphics::SetFont(image, (TFontDesc) nullptr);
	// The placeholder fills the 120-pixel width with asterisks and stores the same number of 'x'
	// bytes.
	u32 n = 120 / UGraphics::GetCharWidthA(image, '*');
	EXPECT_EQ(p.Password(), std::string(n, 'x'));
	EXPECT_TRUE(p.view->mIsDummy);
	p.view->ChangeState(viewState_Focused);
	u32 s, e;
	UEditText::GetSelect(p.view->mEditText, s, e);
	EXPECT_EQ(e - s, n) << "focusing selects the whole placeholder";
	// While the placeholder is shown, arrow and End keys are refused, so the whole placeholder
	// stays selected.
	EXPECT_FALSE(p.Press(kKey_Left));
	EXPECT_FALSE(p.view->KeyRepeat(Key(kKey_End)));
	p.view->MouseDown(MouseAt(2, 2));
	p.view->MouseUp(MouseAt(2, 2));
	UEditText::GetSelect(p.view->mEditText, s, e);
	EXPECT_EQ(e - s, n) << "the placeholder cannot be clicked into";
	// The first key typed replaces the whole placeholder and clears mIsDummy.
	p.Type("k");
	EXPECT_EQ(p.Password(), "k");
	EXPECT_EQ(p.Shown(), "*");
	EXPECT_FALSE(p.view->mIsDummy);
}

TEST(PasswordField, RefusesDropsAndOffersNoDragOut)
{
	SPasswordView p;
	p.Type("abc");
	SDragMsgData d = {};
	// Drops are refused and no drag out is offered, so the stored password cannot change this way.
	EXPECT_FALSE(p.view->Drop(d));
	EXPECT_FALSE(p.view->IsSelfDrag(nullptr));
	EXPECT_EQ(p.Password(), "abc");
}
