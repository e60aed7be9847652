/*
 * Tests check boxes and radio buttons, driven either through a test window or directly against a
 * recording handler, and also tests loading and drawing icons. The box tests cover clicks,
 * press-move-release tracking, the space key, state changes and the rectangle refreshed when the
 * mark changes. MakeBox puts a visible, titled box into a window's root view, and Click sends a
 * press and a release at one point. DrawsLike renders the view beside a UCheckBox drawer given the
 * same style, mark and title, then compares the pixels. Hits reach the tests through the window's
 * HitsWithin or the handler's hits vector.
 */
#include "ControlTest.h"
#include "CCheckBoxView.h"
#include "TestLoop.h"
#include "UCheckBox.h"
#include "UIcon.h"
#include "UMemory.h"

namespace {

// Every box gets the six-byte title "Option", so DrawsLike always compares titled boxes. The ring
// test passes 1 as the style for its three linked boxes.
CCheckBoxView *MakeBox(CContainerView *inRoot, const SRect &inRect, u32 inID, u16 inStyle = 0)
{
	CCheckBoxView *b = new CCheckBoxView(inRoot, inRect);
	b->mID = inID;
	b->SetStyle(inStyle);
	b->SetTitle("Option", 6);
	b->SetVisible(true);
	return b;
}

// Both images are 200 x 60 and the whole area is compared. The title handle stays locked while the
// expected drawer reads it, and its length comes from the handle size, not a terminator.
bool DrawsLike(CCheckBoxView *inBox, void (*inDrawer)(TImage, const SRect &, const SCheckBoxInfo &))
{
	StImage view(200, 60), expected(200, 60);
	Clear(view, kWhite);
	Clear(expected, kWhite);
	inBox->Draw(view, inBox->mBounds, 32);
	StHandleLocker title(inBox->mTitle);
	SCheckBoxInfo info = {inBox->mStyle, inBox->mMark, title.Data(), UMemory::GetSize(inBox->mTitle)};
	inDrawer(expected, inBox->mBounds, info);
	return SamePixels(view, expected, SRect(0, 0, 200, 60));
}

void Click(StControlWindow &ioWindow, s32 inX, s32 inY)
{
	ioWindow.Mouse(msg_MouseDown, inX, inY);
	ioWindow.Mouse(msg_MouseUp, inX, inY);
}

}

TEST(CheckBoxView, RadioRingMarksOneAndClearsTheOthers)
{
	StControlWindow w;
	CCheckBoxView *r[3];
	// Box i spans rows 10+30i to 30+30i, so the click at y 80 lands in the third box (rows 70 to
	// 90), whose ID is 3.
	for (u32 i = 0; i < 3; i++) r[i] = MakeBox(w.root, SRect(10, 10 + 30 * i, 150, 30 + 30 * i), i + 1, 1);
	// Each box's mNext points to the following box and the last points back to the first, closing
	// the ring the mark moves along.
	for (u32 i = 0; i < 3; i++) r[i]->mNext = r[(i + 1) % 3];
	// Starting with the middle box marked shows that a click clears the other members, not only
	// the clicked one.
	r[1]->SetMark(1);
	Click(w, 20, 80);
	std::vector<SHitMsgData> hits = w.HitsWithin(kTestPatience);
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_EQ(hits[0].id, 3u);
	EXPECT_EQ(hits[0].type, 3u);
	EXPECT_EQ(hits[0].part, 1u);
	EXPECT_EQ(r[0]->mMark, 0);
	EXPECT_EQ(r[1]->mMark, 0);
	EXPECT_EQ(r[2]->mMark, 1);
	EXPECT_TRUE(DrawsLike(r[2], UCheckBox::Draw));
	Click(w, 20, 80);
	EXPECT_TRUE(w.HitsWithin(300).empty()) << "a marked radio button stays and says nothing";
	EXPECT_EQ(r[2]->mMark, 1);
}

TEST(CheckBoxView, PressMoveOutAndReleaseKeepsTheMarkComingBackInToggles)
{
	StControlWindow w;
	CCheckBoxView *b = MakeBox(w.root, SRect(10, 10, 150, 30), 5);
	// A press inside hilites at once, and moving outside drops the hilite. The release outside
	// then leaves the mark alone and sends no hit.
	w.Mouse(msg_MouseDown, 20, 20);
	EXPECT_TRUE(b->mIsHilited);
	EXPECT_TRUE(DrawsLike(b, UCheckBox::DrawHilited));
	w.Mouse(msg_MouseMove, 300, 200);
	EXPECT_FALSE(b->mIsHilited);
	w.Mouse(msg_MouseUp, 300, 200);
	EXPECT_EQ(b->mMark, 0);
	EXPECT_TRUE(w.HitsWithin(300).empty());

	// Coming back in while the button is held restores the hilite. The release at 30,20 therefore
	// counts as a click and marks the box.
	w.Mouse(msg_MouseDown, 20, 20);
	w.Mouse(msg_MouseMove, 300, 200);
	w.Mouse(msg_MouseMove, 30, 20);
	EXPECT_TRUE(b->mIsHilited);
	w.Mouse(msg_MouseUp, 30, 20);
	EXPECT_EQ(b->mMark, 1);
	std::vector<SHitMsgData> hits = w.HitsWithin(kTestPatience);
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_EQ(hits[0].type, 3u);
	EXPECT_EQ(hits[0].id, 5u);
	Click(w, 20, 20);
	EXPECT_EQ(b->mMark, 0) << "toggles back";
	EXPECT_EQ(w.HitsWithin(kTestPatience).size(), 1u);

	// The field is cleared directly, showing that the toggling above depends on it.
	b->mIsAutoMark = 0;
	Click(w, 20, 20);
	EXPECT_EQ(b->mMark, 0);
	EXPECT_TRUE(w.HitsWithin(300).empty()) << "no automatic mark: nothing changes";
}

TEST(CheckBoxView, SpaceMarksOnlyAnEnabledActiveControl)
{
	// Each case builds a fresh box. Space is taken only by an enabled box that is active or
	// focused, and a taken key marks the box and sends one hit. Return is never taken.
	struct SCase {
		bool enabled;
		u16 state, code;
		bool taken;
	} cases[] = {{true, viewState_Active, kKey_Space, true}, {true, viewState_Focused, kKey_Space, true},
		{true, viewState_Active, kKey_Return, false}, {false, viewState_Active, kKey_Space, false},
		{true, viewState_Blocked, kKey_Space, false}, {true, viewState_Hidden, kKey_Space, false}};
	for (const SCase &c : cases) {
		CRecordingHandler h;
		CCheckBoxView b(&h, SRect(0, 0, 100, 20));
		Activate(&b);
		b.SetEnable(c.enabled);
		b.ChangeState(c.state);
		EXPECT_EQ(b.KeyDown(Key(c.code, ' ')), c.taken);
		EXPECT_EQ(b.mMark, c.taken ? 1 : 0);
		EXPECT_EQ(h.hits.size(), c.taken ? 1u : 0u);
		b.SetHandler(nullptr);
	}
}

TEST(CheckBoxView, BlockedByAModalWindowItIsDrawnDisabledAndLosesItsHilite)
{
	CRecordingHandler h;
	CCheckBoxView b(&h, SRect(0, 0, 150, 24));
	b.SetTitle("Blocked", 7);
	Activate(&b);
	// The press hilites the box. The blocked state must drop that hilite and draw the box
	// disabled, and the active state restores the normal look.
	b.MouseDown(MouseAt(5, 5));
	EXPECT_TRUE(b.mIsHilited);
	b.ChangeState(viewState_Blocked);
	EXPECT_FALSE(b.mIsHilited);
	EXPECT_TRUE(b.mIsDrawDisabled);
	EXPECT_TRUE(DrawsLike(&b, UCheckBox::DrawDisabled));
	b.ChangeState(viewState_Active);
	EXPECT_FALSE(b.mIsDrawDisabled);
	EXPECT_TRUE(DrawsLike(&b, UCheckBox::Draw));
	b.ChangeState(viewState_Focused);
	EXPECT_TRUE(b.mIsFocused);
	EXPECT_TRUE(DrawsLike(&b, UCheckBox::DrawFocused));
	// Disabling a focused box also clears its focus.
	b.SetEnable(false);
	EXPECT_FALSE(b.mIsFocused);
	EXPECT_TRUE(DrawsLike(&b, UCheckBox::DrawDisabled));
	b.SetHandler(nullptr);
}

TEST(CheckBoxView, MarkChangesRedrawTheWholeThirteenPixelBox)
{
	// These heights check vertical centring, where top = 40 + height/2 - 6. Heights 20 and 21 both
	// give 44 under integer division, and 13 gives 40. The square is always 13 high and spans x 32
	// to 45.
	for (s32 height : {20, 21, 13}) {
		CRecordingHandler h;
		const SRect bounds(30, 40, 200, 40 + height);
		CCheckBoxView b(&h, bounds);
		Activate(&b);
		// Refreshes caused by activation are dropped, so only SetMark's refresh is counted.
		h.refreshes.clear();
		b.SetMark(0);
		EXPECT_FALSE(b.mHasChanged) << "the same mark";
		EXPECT_TRUE(h.refreshes.empty());
		b.SetMark(1);
		EXPECT_TRUE(b.mHasChanged);
		ASSERT_EQ(h.refreshes.size(), 1u);
		s32 top = 40 + height / 2 - 6;
		EXPECT_EQ(h.refreshes[0], SRect(32, top, 45, top + 13)) << height;

		// Left of the title, every pixel that the mark or the press changes lies inside that square.
		StImage plain(240, 100), marked(240, 100);
		Clear(plain, kWhite);
		Clear(marked, kWhite);
		// Both looks are drawn without a title (null text, length 0). Only the box can differ, and
		// the scan stops at column bounds.left + 17, which is 47.
		SCheckBoxInfo off = {0, 0, nullptr, 0}, on = {0, 1, nullptr, 0};
		UCheckBox::Draw(plain, bounds, off);
		UCheckBox::DrawHilited(marked, bounds, on);
		SRect box = h.refreshes[0];
		for (s32 y = 0; y < 100; y++)
			for (s32 x = 0; x < bounds.left + 17; x++) {
				bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
				if (!inside) {
					EXPECT_EQ(PixelAt(plain, x, y), PixelAt(marked, x, y)) << x << "," << y;
				}
			}
		b.SetHandler(nullptr);
	}
}

// A 16 x 16 solid pixmap registered under an ID is loaded, drawn centred in 40 x 40 and released.
// Centring places it at 12 to 28 on both axes, so that area holds all 256 pixels of its colour and
// the top 12 rows stay white.
TEST(Icons, LoadDrawAndRelease)
{
	StTestRez rez;
	rez.Add(kIconRezType, 30101, SolidPixmap(16, 16, 0x00C000));
	TIcon icon = UIcon::Load(30101);
	ASSERT_NE(icon, nullptr);
	EXPECT_EQ(UIcon::GetID(icon), 30101);
	StImage image(40, 40);
	Clear(image, kWhite);
	UIcon::Draw(icon, image, SRect(0, 0, 40, 40), align_CenterHoriz | align_CenterVert, 0);
	EXPECT_EQ(CountPixels(image, SRect(12, 12, 28, 28), 0x00C000), 256u);
	EXPECT_EQ(CountOther(image, SRect(0, 0, 40, 12), kWhite), 0u);
	UIcon::Release(icon);

	// Missing or null icons are tolerated: Load returns null, drawing null leaves the image white,
	// GetID gives 0 and Release accepts null.
	EXPECT_EQ(UIcon::Load(30102), nullptr) << "no such item";
	Clear(image, kWhite);
	UIcon::Draw(nullptr, image, SRect(0, 0, 40, 40), 0, 0);
	EXPECT_EQ(CountOther(image, SRect(0, 0, 40, 40), kWhite), 0u);
	EXPECT_EQ(UIcon::GetID(nullptr), 0);
	UIcon::Release(nullptr);
}
