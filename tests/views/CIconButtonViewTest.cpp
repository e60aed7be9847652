/*
 * Tests icon buttons and simple icon buttons. The icon button tests cover the mouse button and
 * modifiers a click reports, which icon layer a size draws, the pressed, disabled and blocked
 * looks, and the Return key's flash followed by a single hit. The simple icon button tests cover
 * icons per look, with darkened or lightened fallbacks. StFixtureRez appends a data file found
 * beside the test executable to the resource search chain for the tests that need the two-layer
 * icon. DrawsLike compares the button's own drawing with a UIconButton drawer fed the button's
 * pixmap, options and title.
 */
#include "ControlTest.h"
#include "CIconButtonView.h"
#include "TestLoop.h"
#include "UFileSys.h"
#include "UIcon.h"
#include "UIconButton.h"
#include "UMemory.h"
#include "UPixmap.h"
#include "URez.h"
#include "Win.h"

namespace {

// Shared by several tests. The clicks at 30,30 fall inside it.
const SRect kIconButtonRect(20, 20, 76, 76);
const s32 kTwoSizesIcon = 1100;	// layers of 16 (red) and 32 (green) pixels
const u32 kGreen = 0x00FF00;

// The test items beside the program, at the end of the search chain while in scope.
class StFixtureRez {
public:
	// The path is the executable's full path, cut at its last backslash, with Data\fixtures.dat
	// appended. The file is opened for reading, and the resource set reads it through callbacks
	// that cast their context back to the file reference.
	StFixtureRez()
	{
		char path[MAX_PATH];
		std::string name(path, ::GetModuleFileNameA(nullptr, path, sizeof(path)));
		name = name.substr(0, name.rfind('\\')) + "\\Data\\fixtures.dat";
		mFile = _FSNewRefFromWinPath(name.c_str(), (u32)name.size());
		UFileSys::Open(mFile, kFSPerm_Read);
		mRez = URez::New([](void *c, u32 o, void *d, u32 s) { return UFileSys::Read((TFileSysRef)c, o, d, s); },
			nullptr, [](void *c) { return UFileSys::GetSize((TFileSysRef)c); }, nullptr, nullptr, mFile, false);
		URez::AddSearchChainEnd(mRez);
	}
	// The resource set is disposed before the file it reads through.
	~StFixtureRez()
	{
		URez::Dispose(mRez);
		UFileSys::Dispose(mFile);
	}
	// Copying is deleted so that the file and the resource set are each disposed once.
	StFixtureRez(const StFixtureRez &) = delete;
	StFixtureRez &operator=(const StFixtureRez &) = delete;

private:
	TFileSysRef mFile = nullptr;
	TRez mRez = nullptr;
};

// The button drawn into one image, the drawer of the expected look into another: the same pixels.
bool DrawsLike(CIconButtonView &inButton, void (*inDrawer)(TImage, const SRect &, const SIconButtonInfo &))
{
	StImage view(100, 100), expected(100, 100);
	Clear(view, kWhite);
	Clear(expected, kWhite);
	inButton.Draw(view, inButton.mBounds, 32);
	UGraphics::SetFont(expected, (TFontDesc) nullptr);
	SIconButtonInfo info = {};
	info.pixmap = inButton.mRez.hdl;
	info.options = inButton.mOptions;
	// With no title, info keeps its zeroed text and length. With a title, the lock must span the
	// drawer call, which is why that call appears in both branches.
	if (inButton.mTitle) {
		StHandleLocker title(inButton.mTitle);
		info.title = title.Data();
		info.titleLength = UMemory::GetSize(inButton.mTitle);
		inDrawer(expected, inButton.mBounds, info);
	} else {
		inDrawer(expected, inButton.mBounds, info);
	}
	return SamePixels(view, expected, SRect(0, 0, 100, 100));
}

}

TEST(IconButtonView, AClickReportsItsMouseButtonAndModifiers)
{
	struct SCase {
		u16 button, mods;
	} cases[] = {{mouseButton_Left, 0}, {mouseButton_Right, 0}, {mouseButton_Right, kMod_Alt}, {mouseButton_Middle, 0}};
	for (const SCase &c : cases) {
		CRecordingHandler h;
		CIconButtonView b(&h, kIconButtonRect, 0, SPStr("Stop"), kTwoSizesIcon, 2, nullptr);
		Activate(&b);
		b.MouseDown(MouseAt(30, 30, c.button, c.mods));
		EXPECT_TRUE(b.mIsHilited);
		b.MouseUp(MouseAt(30, 30, c.button, c.mods));
		EXPECT_FALSE(b.mIsHilited);
		ASSERT_EQ(h.hits.size(), 1u) << c.button;
		EXPECT_EQ(h.hits[0].type, 1u);
		EXPECT_EQ(h.hits[0].part, c.button);
		EXPECT_EQ(h.hits[0].param, c.mods);

		// In the second round the leave message comes before the release outside, and the hit
		// count must stay at one.
		b.MouseDown(MouseAt(30, 30, c.button));
		b.MouseLeave(MouseAt(200, 200, 0));
		b.MouseUp(MouseAt(200, 200, c.button));
		EXPECT_EQ(h.hits.size(), 1u) << "released outside";
		b.SetHandler(nullptr);
	}
}

TEST(IconButtonView, DrawsTheLayerNearestItsSize)
{
	StFixtureRez fixtures;
	struct SCase {
		SRect bounds;
		u32 color, other;
	} cases[] = {{SRect(10, 10, 34, 34), kRed, kGreen}, {SRect(10, 10, 58, 58), kGreen, kRed}};
	for (const SCase &c : cases) {
		CRecordingHandler h;
		CIconButtonView b(&h, c.bounds, 0, nullptr, kTwoSizesIcon, 2, nullptr);
		// The icon handle is only non-null if the fixture file above supplied the icon.
		ASSERT_NE(b.mRez.hdl, nullptr);
		Activate(&b);
		StImage image(70, 70);
		Clear(image, kWhite);
		b.Draw(image, c.bounds, 32);
		EXPECT_GT(CountPixels(image, c.bounds, c.color), 0u) << c.bounds.right;
		EXPECT_EQ(CountPixels(image, c.bounds, c.other), 0u) << c.bounds.right;
		EXPECT_TRUE(DrawsLike(b, UIconButton::Draw));
		b.SetHandler(nullptr);
	}
}

TEST(IconButtonView, PressedAndDisabledLooksWithoutAFocusLook)
{
	StFixtureRez fixtures;
	CRecordingHandler h;
	// A button with its title under the icon box. It must draw the same whether active or focused.
	CIconButtonView b(&h, kIconButtonRect, 0, SPStr("Start"), kTwoSizesIcon, iconButton_BoxAboveTitle, nullptr);
	Activate(&b);
	EXPECT_TRUE(DrawsLike(b, UIconButton::Draw));
	b.ChangeState(viewState_Focused);
	EXPECT_TRUE(DrawsLike(b, UIconButton::Draw)) << "no focus look";
	b.MouseDown(MouseAt(30, 30));
	EXPECT_TRUE(DrawsLike(b, UIconButton::DrawHilited));
	// Cleared so the next check sees that disabling asks for a redraw.
	h.refreshes.clear();
	b.SetEnable(false);
	EXPECT_FALSE(b.mIsHilited) << "disabling ends the pressed look at once";
	EXPECT_FALSE(h.refreshes.empty());
	EXPECT_TRUE(DrawsLike(b, UIconButton::DrawDisabled));
	// The press was already ended by disabling, so this release must not hit.
	b.MouseUp(MouseAt(30, 30));
	EXPECT_TRUE(h.hits.empty());
	b.SetEnable(true);
	b.ChangeState(viewState_Blocked);
	EXPECT_TRUE(DrawsLike(b, UIconButton::DrawDisabled)) << "behind a modal window";
	// Changing to the state the button already has returns false.
	EXPECT_FALSE(b.ChangeState(viewState_Blocked));
	b.ChangeState(viewState_Active);
	EXPECT_TRUE(DrawsLike(b, UIconButton::Draw));
	b.SetHandler(nullptr);
}

TEST(IconButtonView, ReturnFlashesThenHitsOnce)
{
	struct SCase {
		u16 mods;
		u32 type;
	} cases[] = {{0, 1}, {kMod_Alt, 2}};
	for (const SCase &c : cases) {
		StControlWindow w;
		CIconButtonView *b = new CIconButtonView(w.root, kIconButtonRect, 0, SPStr("Go"), kTwoSizesIcon, 2, nullptr);
		b->mID = 9;
		b->SetVisible(true);
		// Being the root's default view is what routes the window's Return key to this button.
		w.root->mDefaultView = b;
		w.KeyDown(kKey_Return, 13, c.mods);
		EXPECT_TRUE(b->mIsFlashHilited);
		EXPECT_TRUE(DrawsLike(*b, UIconButton::DrawHilited));
		// A second Return during the flash is taken by the button but must not add a hit.
		EXPECT_TRUE(b->KeyDown(Key(kKey_Return, 13, c.mods))) << "taken during the flash";
		std::vector<SHitMsgData> hits = w.HitsWithin(kTestPatience);
		// The loop runs 300 more ms after the first hit arrives, so a late second hit would still
		// show up in HasHit.
		RunLoopUntil([] { return false; }, 300);
		ASSERT_EQ(hits.size(), 1u);
		EXPECT_FALSE(w.window->HasHit()) << "one hit only";
		EXPECT_EQ(hits[0].id, 9u);
		EXPECT_EQ(hits[0].type, c.type);
		EXPECT_EQ(hits[0].part, 1u);
		EXPECT_FALSE(b->mIsFlashHilited);
		EXPECT_FALSE(b->KeyDown(Key(kKey_Escape))) << "not the cancel view";
	}
}

TEST(SimpleIconButtonView, EachLookDrawsItsIconOrTheNormalOneChanged)
{
	StTestRez rez;
	rez.Add(kIconRezType, 30701, SolidPixmap(16, 16, 0x2060A0));
	rez.Add(kIconRezType, 30702, SolidPixmap(16, 16, 0x00FF00));
	rez.Add(kIconRezType, 30703, SolidPixmap(16, 16, 0xFF0000));
	// With all three icons, each look draws its own icon plainly. When only the normal icon exists
	// (30799 and 30798 are never added), pressed and disabled draw the normal icon darkened or
	// lightened.
	enum { kNormal, kPressed, kDisabled };
	struct SCase {
		bool allIcons;
		int look;
		s32 drawnID;
		u16 mode;
	} cases[] = {{true, kNormal, 30701, pixmapMode_Plain}, {true, kPressed, 30703, pixmapMode_Plain},
		{true, kDisabled, 30702, pixmapMode_Plain}, {false, kNormal, 30701, pixmapMode_Plain},
		{false, kPressed, 30701, pixmapMode_Darken}, {false, kDisabled, 30701, pixmapMode_Lighten}};
	const SRect bounds(10, 10, 50, 40);
	for (const SCase &c : cases) {
		CRecordingHandler h;
		CSimpleIconButtonView b(&h, bounds);
		Activate(&b);
		if (c.allIcons) b.SetIconIDs(30701, 30702, 30703);
		else b.SetIconIDs(30701, 30799, 30798);
		// mDisabledIcon stays null when its ID is not found.
		EXPECT_EQ(b.mDisabledIcon != nullptr, c.allIcons);
		if (c.look == kPressed) b.MouseDown(MouseAt(20, 20));
		if (c.look == kDisabled) b.SetEnable(false);
		StImage view(60, 50), expected(60, 50);
		Clear(view, kWhite);
		Clear(expected, kWhite);
		b.Draw(view, bounds, 32);
		TIcon icon = UIcon::Load(c.drawnID);
		// The expected pixels come from drawing the case's icon centred in the same bounds with
		// the case's mode.
		UIcon::Draw(icon, expected, bounds, align_CenterHoriz | align_CenterVert, c.mode);
		UIcon::Release(icon);
		EXPECT_TRUE(SamePixels(view, expected, SRect(0, 0, 60, 50))) << c.allIcons << " " << c.look;
		// Guards against both images being empty, which would also compare equal.
		EXPECT_GT(CountOther(view, bounds, kWhite), 0u);
		b.SetHandler(nullptr);
	}
}

TEST(SimpleIconButtonView, ClicksHitAndDisablingEndsThePress)
{
	CRecordingHandler h;
	CSimpleIconButtonView b(&h, SRect(10, 10, 50, 40));
	Activate(&b);
	b.MouseDown(MouseAt(20, 20));
	b.MouseUp(MouseAt(20, 20, mouseButton_Left, kMod_Alt));
	b.MouseDown(MouseAt(20, 20, mouseButton_Right));
	b.MouseUp(MouseAt(20, 20, mouseButton_Right));
	ASSERT_EQ(h.hits.size(), 2u);
	EXPECT_EQ(h.hits[0].type, 2u) << "Alt";
	EXPECT_EQ(h.hits[1].type, 1u);
	EXPECT_EQ(h.hits[1].part, 1u) << "the part does not name the mouse button";

	// Disabling mid-press ends the hilite. The release and the fresh press that follow add neither
	// a hit nor a hilite.
	b.MouseDown(MouseAt(20, 20));
	b.SetEnable(false);
	EXPECT_FALSE(b.mIsHilited);
	b.MouseUp(MouseAt(20, 20));
	b.MouseDown(MouseAt(20, 20));
	EXPECT_FALSE(b.mIsHilited) << "disabled";
	EXPECT_EQ(h.hits.size(), 2u);
	StImage image(60, 50);
	Clear(image, kWhite);
	b.Draw(image, b.mBounds, 32);
	// No icon IDs were set, so drawing must leave the image white.
	EXPECT_EQ(CountOther(image, SRect(0, 0, 60, 50), kWhite), 0u) << "no icons: nothing drawn";
	b.SetHandler(nullptr);
}
