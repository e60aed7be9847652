/*
 * Drives CButtonView through a test window with mouse and key messages and checks the hit messages
 * it sends, the highlight and flash state, and the timer of the flash. Drawing is checked by
 * comparing, pixel by pixel, the button's own drawing with UButton's drawer for the look its state
 * should have. BuildButton and BuildButtons are checked for the rectangles they compute, the
 * default and cancel views they register on the root, and refusing bad input without adding a
 * view.
 */
#include "ControlTest.h"
#include "CButtonView.h"
#include "TestLoop.h"
#include "UButton.h"
#include "UMemory.h"
#include "UWindow.h"

namespace {

const SRect kButtonRect(20, 20, 110, 46);

// Made visible and given an ID so its hits can be told apart.
CButtonView *MakeButton(CContainerView *inRoot, u32 inID = 7, const SRect &inRect = kButtonRect)
{
	CButtonView *b = new CButtonView(inRoot, inRect, 0, SPStr("Press"), false, nullptr);
	b->mID = inID;
	b->SetVisible(true);
	return b;
}

// The button drawn into one image, the drawer of the expected look into another: the same pixels.
bool DrawsLike(CButtonView *inButton, void (*inDrawer)(TImage, const SRect &, const SButtonInfo &))
{
	// Both images start white and the drawer gets the button's own bounds, title and default flag,
	// so a difference can only come from the look drawn.
	StImage view(140, 70), expected(140, 70);
	Clear(view, kWhite);
	Clear(expected, kWhite);
	inButton->Draw(view, inButton->mBounds, 32);
	UGraphics::SetFont(expected, (TFontDesc) nullptr);
	StHandleLocker title(inButton->mTitle);
	SButtonInfo info = {};
	info.title = title.Data();
	info.titleLength = UMemory::GetSize(inButton->mTitle);
	info.flags = inButton->mIsDefault ? buttonFlag_Default : 0;
	inDrawer(expected, inButton->mBounds, info);
	return SamePixels(view, expected, SRect(0, 0, 140, 70));
}

}

// A press highlights; moving out removes it and releasing outside sends no hit within 300 ms.
// Moving back in with the button still down highlights again, and the release sends one hit of
// type 1, part 1; Alt held on release makes the type 2.
TEST(ButtonView, PressMoveOutAndReleaseSendsNothingComingBackInHits)
{
	StControlWindow w;
	CButtonView *b = MakeButton(w.root);
	w.Mouse(msg_MouseDown, 30, 30);
	EXPECT_TRUE(b->mIsHilited);
	EXPECT_TRUE(DrawsLike(b, UButton::DrawHilited));
	w.Mouse(msg_MouseMove, 200, 200);
	EXPECT_FALSE(b->mIsHilited);
	w.Mouse(msg_MouseUp, 200, 200);
	EXPECT_TRUE(w.HitsWithin(300).empty());

	w.Mouse(msg_MouseDown, 30, 30);
	w.Mouse(msg_MouseMove, 200, 200);
	w.Mouse(msg_MouseMove, 40, 30);
	EXPECT_TRUE(b->mIsHilited) << "back in with the button still down";
	w.Mouse(msg_MouseUp, 40, 30);
	EXPECT_FALSE(b->mIsHilited);
	std::vector<SHitMsgData> hits = w.HitsWithin(kTestPatience);
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_EQ(hits[0].id, 7u);
	EXPECT_EQ(hits[0].type, 1u);
	EXPECT_EQ(hits[0].part, 1u);
	EXPECT_EQ(hits[0].param, 0u);

	w.Mouse(msg_MouseDown, 30, 30);
	w.Mouse(msg_MouseUp, 30, 30, kMod_Alt);
	hits = w.HitsWithin(kTestPatience);
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_EQ(hits[0].type, 2u) << "Alt";
}

// Return, Alt+Return and Enter on the default button each flash first; a second key during the
// flash is taken without a second flash. The hit follows the flash, at least 100 ms after the key,
// and comes once, with the flash state and timer cleared afterwards.
TEST(ButtonView, ReturnFlashesThenHitsOnce)
{
	struct SCase {
		u16 code, ch, mods;
		u32 type;
	} cases[] = {{kKey_Return, 13, 0, 1}, {kKey_Return, 13, kMod_Alt, 2}, {kKey_Enter, 3, 0, 1}};
	for (const SCase &c : cases) {
		StControlWindow w;
		CButtonView *b = MakeButton(w.root);
		b->SetDefault(true);
		w.root->mDefaultView = b;
		u32 start = ::GetTickCount();
		w.KeyDown(c.code, c.ch, c.mods);
		EXPECT_TRUE(b->mIsFlashHilited);
		EXPECT_TRUE(DrawsLike(b, UButton::DrawHilited));
		w.KeyDown(c.code, c.ch, c.mods);	// during the flash: taken, no second flash
		EXPECT_TRUE(b->KeyDown(Key(c.code, c.ch, c.mods)));
		UApplication::Process();
		// One pass of processing right after the keys must not yet bring the hit.
		EXPECT_FALSE(w.window->HasHit()) << "the hit follows the flash";
		std::vector<SHitMsgData> hits = w.HitsWithin(kTestPatience);
		EXPECT_GE(::GetTickCount() - start, 100u);
		// Runs the loop 300 ms more, so a second hit, if one were sent, would have arrived before
		// the check.
		RunLoopUntil([] { return false; }, 300);
		ASSERT_EQ(hits.size(), 1u) << c.code;
		EXPECT_FALSE(w.window->HasHit()) << "one hit only";
		EXPECT_EQ(hits[0].type, c.type);
		EXPECT_EQ(hits[0].part, 1u);
		EXPECT_FALSE(b->mIsFlashHilited);
		EXPECT_EQ(b->mFlashTimer, nullptr);
	}
}

// A press during the flash ends it, and releasing outside then sends nothing: the keyboard's hit
// is dropped as well.
TEST(ButtonView, APressDuringTheFlashCancelsTheKeyboardHit)
{
	StControlWindow w;
	CButtonView *b = MakeButton(w.root);
	w.root->mDefaultView = b;
	w.KeyDown(kKey_Return, 13);
	w.Mouse(msg_MouseDown, 30, 30);
	EXPECT_FALSE(b->mIsFlashHilited);
	w.Mouse(msg_MouseMove, 200, 200);
	w.Mouse(msg_MouseUp, 200, 200);
	EXPECT_TRUE(w.HitsWithin(400).empty());
	EXPECT_EQ(b->mFlashTimer, nullptr);
}

// Disabled, hidden or blocked, the button takes no press and no Return, Enter or Escape: no
// highlight, no flash timer, no hit.
TEST(ButtonView, DisabledOrInactiveButtonsIgnorePressesAndKeys)
{
	struct SCase {
		bool enabled;
		u16 state;
	} cases[] = {{false, viewState_Active}, {false, viewState_Focused}, {true, viewState_Hidden},
		{true, viewState_Blocked}};
	for (const SCase &c : cases) {
		CRecordingHandler h;
		CButtonView b(&h, kButtonRect);
		Activate(&b);
		h.refreshes.clear();
		b.SetEnable(c.enabled);
		b.ChangeState(c.state);
		b.MouseDown(MouseAt(30, 30));
		EXPECT_FALSE(b.mIsHilited);
		b.MouseUp(MouseAt(30, 30));
		for (u16 code : {kKey_Return, kKey_Enter, kKey_Escape}) EXPECT_FALSE(b.KeyDown(Key(code)));
		EXPECT_EQ(b.mFlashTimer, nullptr);
		EXPECT_TRUE(h.hits.empty());
		b.SetHandler(nullptr);
	}
}

// With OK focused by Tab, OK refuses Escape and Command-period itself, and both still hit Cancel
// (ID 2); once Cancel holds the focus, Return hits it rather than the default.
TEST(ButtonView, EscapeBelongsToTheCancelButtonEvenWithAnotherFocused)
{
	StControlWindow w;
	CButtonView *ok = nullptr, *cancel = nullptr;
	SButtons pair[2] = {{1, SPStr("OK"), buttonOpt_Default, &ok}, {2, SPStr("Cancel"), buttonOpt_Cancel, &cancel}};
	ASSERT_TRUE(CButtonView::BuildButtons(w.root, SRect(10, 200, 390, 240), pair));
	w.KeyDown(kKey_Tab, 9);
	ASSERT_EQ(w.root->mFocusView, ok);
	EXPECT_TRUE(ok->mIsFocused);
	EXPECT_TRUE(DrawsLike(ok, UButton::DrawFocused));
	EXPECT_FALSE(ok->KeyDown(Key(kKey_Escape)));
	EXPECT_FALSE(ok->KeyDown(Key(kKey_Period, '.', kMod_Command)));
	w.KeyDown(kKey_Escape, 27);
	std::vector<SHitMsgData> hits = w.HitsWithin(kTestPatience);
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_EQ(hits[0].id, 2u) << "Escape answers cancel";

	w.KeyDown(kKey_Period, '.', kMod_Command);
	hits = w.HitsWithin(kTestPatience);
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_EQ(hits[0].id, 2u);

	w.KeyDown(kKey_Tab, 9);
	ASSERT_EQ(w.root->mFocusView, cancel);
	w.KeyDown(kKey_Return, 13);
	hits = w.HitsWithin(kTestPatience);
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_EQ(hits[0].id, 2u) << "Return on the focused cancel button stays with it";
}

// A modal window blocks the button, which then draws disabled and ignores presses; after the modal
// closes it draws normally, and a default button enabled again draws the default look.
TEST(ButtonView, DrawnDisabledBehindAModalWindowAndNormalAgainAfter)
{
	StControlWindow w;
	CButtonView *b = MakeButton(w.root);
	EXPECT_TRUE(DrawsLike(b, UButton::Draw));
	{
		StControlWindow modal(windowLayer_Modal, SRect(0, 0, 100, 60));
		// Waits in the loop, since the blocked look shows only after messages have run.
		RunLoopUntil([&] { return b->mIsDrawDisabled; });
		EXPECT_EQ(b->mState, viewState_Blocked);
		EXPECT_TRUE(b->mIsDrawDisabled);
		EXPECT_TRUE(DrawsLike(b, UButton::DrawDisabled));
		w.Mouse(msg_MouseDown, 30, 30);
		EXPECT_FALSE(b->mIsHilited);
		w.Mouse(msg_MouseUp, 30, 30);
	}
	RunLoopUntil([&] { return !b->mIsDrawDisabled; });
	EXPECT_FALSE(b->mIsDrawDisabled);
	EXPECT_TRUE(DrawsLike(b, UButton::Draw));
	b->SetEnable(false);
	EXPECT_TRUE(DrawsLike(b, UButton::DrawDisabled));
	b->SetDefault(true);
	b->SetEnable(true);
	EXPECT_TRUE(DrawsLike(b, UButton::Draw)) << "the default look";
}

// BuildButton centres an 80×24 button, halving the room left: in (10,10,210,50) that is (200-80)/2
// = 60 and (40-24)/2 = 8, giving (70,18,150,42). With room 1 the halves round to 0; with no room
// the button sits at the top-left and overhangs.
TEST(ButtonView, BuildButtonCentresAnEightyByTwentyFourButton)
{
	StControlWindow w;
	struct SCase {
		SRect rect;
		u32 options;
		SRect made;
	} cases[] = {
		{SRect(10, 10, 210, 50), buttonOpt_Plain, SRect(70, 18, 150, 42)},
		{SRect(10, 10, 70, 20), buttonOpt_Default, SRect(10, 10, 90, 34)},	// narrow and low: no negative room
		{SRect(0, 0, 81, 25), buttonOpt_Cancel | buttonOpt_CommandID, SRect(0, 0, 80, 24)},
	};
	for (const SCase &c : cases) {
		CButtonView *made = nullptr;
		SButtons b = {55, SPStr("Go"), c.options, &made};
		// Cleared each round so only the current options register a view.
		w.root->mDefaultView = w.root->mCancelView = nullptr;
		ASSERT_TRUE(CButtonView::BuildButton(w.root, c.rect, &b));
		ASSERT_NE(made, nullptr);
		EXPECT_EQ(made->mBounds, c.made);
		EXPECT_TRUE(made->mIsVisible);
		// With buttonOpt_CommandID the number goes to mCommandID and mID stays 0; otherwise the
		// reverse.
		bool command = c.options & buttonOpt_CommandID;
		EXPECT_EQ(made->mCommandID, command ? 55u : 0u);
		EXPECT_EQ(made->mID, command ? 0u : 55u);
		EXPECT_EQ((bool)made->mIsDefault, (c.options & buttonOpt_Default) != 0);
		EXPECT_EQ(w.root->mDefaultView, (c.options & buttonOpt_Default) ? made : nullptr);
		EXPECT_EQ(w.root->mCancelView, (c.options & buttonOpt_Cancel) ? made : nullptr);
		// The title handle holds only its characters, 2 for "Go".
		EXPECT_EQ(UMemory::GetSize(made->mTitle), 2u);
	}
	// No out pointer, no root and no description are each refused without adding a view.
	u32 count = w.root->mViewList.GetItemCount();
	SButtons none = {1, SPStr("x"), buttonOpt_CommandID, nullptr};
	EXPECT_FALSE(CButtonView::BuildButton(w.root, SRect(0, 0, 100, 30), &none));
	EXPECT_FALSE(CButtonView::BuildButton(nullptr, SRect(0, 0, 100, 30), &none));
	EXPECT_FALSE(CButtonView::BuildButton(w.root, SRect(0, 0, 100, 30), nullptr));
	EXPECT_EQ(w.root->mViewList.GetItemCount(), count);
}

// The order in the array does not matter: the default goes left and cancel right. In the 200-wide
// row each 80-wide button takes one end, (100..180) and (220..300), 8 down from 250 in the 40-high
// row.
TEST(ButtonView, BuildButtonsPlacesTheDefaultLeftAndTheCancelRight)
{
	StControlWindow w;
	const SRect row(100, 250, 300, 290);
	CButtonView *def = nullptr, *cancel = nullptr;
	SButtons pair[2] = {{2, SPStr("Cancel"), buttonOpt_Cancel, &cancel}, {1, SPStr("OK"), buttonOpt_Default, &def}};
	ASSERT_TRUE(CButtonView::BuildButtons(w.root, row, pair));
	ASSERT_TRUE(def && cancel);
	EXPECT_EQ(def->mBounds, SRect(100, 258, 180, 282));
	EXPECT_EQ(cancel->mBounds, SRect(220, 258, 300, 282));
	EXPECT_TRUE(def->mIsDefault);
	EXPECT_FALSE(cancel->mIsDefault);
	EXPECT_EQ(def->mID, 1u);
	EXPECT_EQ(cancel->mID, 2u);
	EXPECT_EQ(w.root->mDefaultView, def);
	EXPECT_EQ(w.root->mCancelView, cancel);

	u32 count = w.root->mViewList.GetItemCount();
	struct SBad {
		u32 first, second;
	} bad[] = {{buttonOpt_Default, buttonOpt_Default}, {buttonOpt_Cancel, buttonOpt_Cancel},
		{buttonOpt_Plain, buttonOpt_Default}, {0, 0}};
	for (const SBad &c : bad) {
		SButtons two[2] = {{1, SPStr("a"), c.first, nullptr}, {2, SPStr("b"), c.second, nullptr}};
		EXPECT_FALSE(CButtonView::BuildButtons(w.root, row, two)) << c.first << "/" << c.second;
	}
	EXPECT_FALSE(CButtonView::BuildButtons(nullptr, row, pair));
	EXPECT_FALSE(CButtonView::BuildButtons(w.root, row, nullptr));
	EXPECT_EQ(w.root->mViewList.GetItemCount(), count) << "nothing made";
}
