/*
 * Tests window snapping, starting with the static rules for snapping a frame to another window or
 * to the screen edges, keeping a frame on screen and classifying contacts. The stateful parts
 * follow: tracking contacts with sounds, building and moving a glued group of touching windows,
 * and dropping deleted windows from their lists. CRecordingSnap enables snapping with sound ids
 * 137 and 138 and records them instead of playing them. The tests show 137 when a contact is
 * gained and 138 when one is lost. StFramedWindow creates real shown windows whose outer frames
 * sit exactly at given rectangles, so snap distances can be worked out in frame coordinates.
 */
#include "ViewTest.h"
#include "CSnapWindows.h"
#include "CWindowList.h"
#include "TestLoop.h"
#include "UApplication.h"
#include <memory>

namespace {

class CRecordingSnap : public CSnapWindows {
public:
	CRecordingSnap() { EnableSnapWindows(true, 137, 138); }
	std::vector<s32> played;

protected:
	void PlaySound(s32 inID) override { played.push_back(inID); }
};

// A shown document window whose outer frame has its top-left at the point and the given size.
class StFramedWindow {
public:
	// TestApp() is evaluated through the comma operator before the window is constructed. The
	// window is shown, its outer frame is measured, and its bounds are shrunk by the frame's
	// excess so the frame gets the requested size. For example, a frame 310 wide for a requested
	// 300 sets the bounds 10 narrower. The frame is then moved to the requested top-left and
	// events are processed.
	StFramedWindow(s32 inLeft, s32 inTop, s32 inWidth, s32 inHeight, u16 inLayer = windowLayer_Document)
		: window((TestApp(), new CWindow(SRect(inLeft, inTop, inLeft + inWidth, inTop + inHeight), inLayer)))
	{
		UWindow::SetVisible(window->mWindow, 1);
		SRect frame = Frame();
		UWindow::SetBounds(window->mWindow, SRect(inLeft, inTop, inLeft + inWidth - (frame.GetWidth() - inWidth),
			inTop + inHeight - (frame.GetHeight() - inHeight)));
		Place(inLeft, inTop);
		UApplication::Process();
	}
	// The helper owns the window and deletes it.
	~StFramedWindow() { delete window; }
	SRect Frame() const
	{
		SRect r;
		_GetRealWinBounds(window->mWindow, r);
		return r;
	}
	void Place(s32 inLeft, s32 inTop) { _SetRealWinLocation(window->mWindow, SPoint(inLeft, inTop), nullptr); }
	CWindow *window;
};

SRect Screen()
{
	SRect s;
	_GetScreenBounds(s);
	return s;
}

SRect At(s32 inLeft, s32 inTop, s32 inWidth, s32 inHeight)
{
	return SRect(inLeft, inTop, inLeft + inWidth, inTop + inHeight);
}

}

// The other window spans 400..600 both ways. A gap of up to 12 or an overlap of up to 8 snaps the
// near edge onto the other's; 13 and 9 do not. A frame already touching is moved to align its top
// (310 to 300) and then given the other's height (190 to 200). With move false, the left edge
// stays at 100 and the right goes from 390 to 400.
TEST(SnapWindows, FrameSnapsToANearbyWindow)
{
	const SRect other = At(400, 300, 200, 200);
	struct SCase {
		const char *what;
		SRect frame;
		bool move;
		bool snapped;
		SRect expected;
	} cases[] = {
		{"12 to the left of its left edge", At(188, 320, 200, 150), true, true, At(200, 320, 200, 150)},
		{"13 away", At(187, 320, 200, 150), true, false, At(187, 320, 200, 150)},
		{"12 beyond its right edge", At(612, 280, 100, 100), true, true, At(600, 280, 100, 100)},
		{"12 above it", At(450, 138, 100, 150), true, true, At(450, 150, 100, 150)},
		{"overlapping its left edge by 8", At(208, 250, 200, 300), true, true, At(200, 250, 200, 300)},
		{"overlapping by 9", At(209, 250, 200, 300), true, false, At(209, 250, 200, 300)},
		{"diagonal, 5 and 6 from its top-left", At(195, 94, 200, 200), true, true, At(200, 100, 200, 200)},
		{"diagonal, 9 away", At(191, 94, 200, 200), true, false, At(191, 94, 200, 200)},
		{"touching, tops 10 apart: translated, then the height taken", At(200, 310, 200, 190), true, true,
			At(200, 300, 200, 200)},
		{"resizing: only the right edge moves", At(100, 320, 290, 150), false, true, At(100, 320, 300, 150)},
		{"touching and aligned already", At(200, 300, 200, 200), true, false, At(200, 300, 200, 200)},
	};
	for (const SCase &c : cases) {
		SRect f = c.frame;
		EXPECT_EQ(CSnapWindows::RectSnapTogether(f, other, c.move), c.snapped) << c.what;
		EXPECT_EQ(f, c.expected) << c.what;
	}
}

TEST(SnapWindows, ScreenEdgesAttractWithin12AndKeepOnScreenKeepsTheCaption)
{
	// The screen is 1024 x 740, and a frame within 12 of an edge is pulled onto it. The last case
	// sticks out 6 on the right (1030) and sits 5 from the bottom (735), ending at (824, 540).
	const SRect s(0, 0, 1024, 740);
	struct SCase {
		SRect frame;
		bool near;
		SRect expected;
	} snaps[] = {
		{At(300, 12, 200, 200), true, At(300, 0, 200, 200)},
		{At(300, 13, 200, 200), false, At(300, 13, 200, 200)},
		{At(0, 300, 200, 200), true, At(0, 300, 200, 200)},	// at the edge already counts
		{At(830, 535, 200, 200), true, At(824, 540, 200, 200)},
	};
	for (const SCase &c : snaps) {
		SRect f = c.frame;
		EXPECT_EQ(CSnapWindows::RectSnapScreen(f, s, true), c.near);
		EXPECT_EQ(f, c.expected);
	}
	struct SKeep {
		const char *what;
		SRect frame;
		SRect expected;
	} keeps[] = {
		{"off the left and top", At(-50, -20, 200, 200), At(0, 0, 200, 200)},
		{"off the right and bottom", At(900, 700, 200, 100), At(824, 640, 200, 100)},
		{"wider than the screen: its right edge on the screen's", At(-10, 100, 1100, 100), At(-76, 100, 1100, 100)},
		{"taller than the screen: the caption stays on it", At(100, 10, 200, 900), At(100, 0, 200, 900)},
	};
	// Each overhanging frame is moved back: 900 + 200 exceeds 1024, so left becomes 824; 700 + 100
	// exceeds 740, so top becomes 640. A frame wider than the screen ends with left 1024 - 1100 =
	// -76.
	for (const SKeep &k : keeps) {
		SRect f = k.frame;
		EXPECT_TRUE(CSnapWindows::RectKeepOnScreen(f, s)) << k.what;
		EXPECT_EQ(f, k.expected) << k.what;
	}
	// A frame fully inside is left alone and reports false.
	SRect inside = At(10, 10, 100, 100);
	EXPECT_FALSE(CSnapWindows::RectKeepOnScreen(inside, s));
}

// The frame spans 100..200 both ways. Width 101 from 0 reaches past the corner, so it is Bottom,
// while width 100 meets only at x 100 and is BottomLeft. A touch only at a corner gives that
// corner; a 1-pixel gap or an inner rect gives -1.
TEST(SnapWindows, ContactsOfEdgesAndCorners)
{
	const SRect f = At(100, 100, 100, 100);
	struct SCase {
		SRect other;
		s32 contact;
	} cases[] = {
		{At(50, 150, 50, 100), contact_Left},	{At(200, 50, 50, 60), contact_Right},
		{At(150, 40, 100, 60), contact_Top},	{At(0, 200, 101, 10), contact_Bottom},
		{At(200, 50, 10, 50), contact_TopRight},	{At(50, 50, 50, 50), contact_TopLeft},
		{At(90, 200, 10, 10), contact_BottomLeft},	{At(200, 200, 10, 10), contact_BottomRight},
		{At(201, 150, 50, 50), -1},	{At(0, 200, 100, 10), contact_BottomLeft},	{At(120, 120, 10, 10), -1},
	};
	for (const SCase &c : cases)
		EXPECT_EQ(CSnapWindows::ContactOf(f, c.other), c.contact) << c.other.left << "," << c.other.top;
}

// a's right edge at 508 is 12 from the other's left at 520 and its top is 10 above. It moves to
// 220 and drops to 210, gaining the right contact with sound 137.
TEST(SnapWindows, DraggedWindowSnapsToOthersButNotToModalDialogs)
{
	CRecordingSnap snap;
	StFramedWindow a(200, 200, 300, 200), other(520, 210, 200, 200);
	StFramedWindow dialog(200, 450, 300, 150, windowLayer_Modal);
	SRect f = At(208, 200, 300, 200);	// 12 from the other's left edge, tops 10 apart
	ASSERT_TRUE(snap.WinSnapTogether(a.window, f, true));
	EXPECT_EQ(f, At(220, 210, 300, 200));
	EXPECT_EQ(snap.played, std::vector<s32>{137});
	EXPECT_TRUE(snap.mContact[contact_Right]);

	f = At(200, 200, 300, 240);	// 10 above the dialog: a modal dialog attracts nothing
	// Away from the other window the contact is lost and 138 plays, while the nearby modal dialog
	// changes nothing.
	EXPECT_FALSE(snap.WinSnapTogether(a.window, f, true));
	EXPECT_EQ(f, At(200, 200, 300, 240));
	EXPECT_EQ(snap.played, (std::vector<s32>{137, 138})) << "the contact with the other window was lost";
	SRect d = dialog.Frame();
	d = SRect(d.left, 418, d.right, 418 + d.GetHeight());
	EXPECT_FALSE(snap.WinSnapTogether(dialog.window, d, true)) << "and does not snap itself";
}

TEST(SnapWindows, SoundsOnceForTwoGainsAndNothingWithoutSounds)
{
	SRect s = Screen();
	CRecordingSnap snap;
	StFramedWindow a(s.left + 300, s.top + 100, 200, 200), b(s.left + 100, s.top + 310, 200, 150);
	// CreateSnapSound records b's current contacts without sound, so only later changes play.
	snap.CreateSnapSound(b.window);
	EXPECT_TRUE(snap.played.empty()) << "recording the contacts is silent";
	SRect f = At(s.left + 100, s.top, 200, 150);	// touching a's left edge and the screen's top
	// Touching a's left edge and the screen top at once gains two contacts but plays 137 once.
	// Moving to top + 400 loses them and plays 138.
	ASSERT_TRUE(snap.WinSnapTogether(b.window, f, true));
	EXPECT_TRUE(snap.mContact[contact_Right]);
	EXPECT_TRUE(snap.mContact[contact_ScreenTop]);
	EXPECT_EQ(snap.played, std::vector<s32>{137}) << "one sound for the screen and the window";
	f = At(s.left + 100, s.top + 400, 200, 150);
	snap.WinSnapTogether(b.window, f, true);
	EXPECT_EQ(snap.played, (std::vector<s32>{137, 138}));

	// With both sound ids 0, the tracker plays nothing and leaves every contact flag false.
	CRecordingSnap silent;
	silent.EnableSnapWindows(true, 0, 0);
	f = At(s.left + 100, s.top, 200, 150);
	silent.WinSnapTogether(b.window, f, true);
	EXPECT_TRUE(silent.played.empty());
	for (bool c : silent.mContact) EXPECT_FALSE(c) << "no flag changes without sounds";
}

TEST(SnapWindows, GluedChainMovesTogetherAndSnapsOnlyToTheScreen)
{
	CRecordingSnap snap;
	// a's right edge touches b, and b's bottom touches c. apart sits 150 below a and touches none
	// of them.
	StFramedWindow a(200, 200, 200, 150), b(400, 200, 150, 150), c(400, 350, 150, 100);
	StFramedWindow apart(200, 500, 150, 100);
	// The list holds a, b and c in that order, counted from 1.
	snap.CreateSnapWinList(a.window);
	ASSERT_EQ(snap.mSnapWinList.GetItemCount(), 3u);
	EXPECT_EQ(snap.mSnapWinList.GetItem(1), a.window);
	EXPECT_EQ(snap.mSnapWinList.GetItem(2), b.window);
	EXPECT_EQ(snap.mSnapWinList.GetItem(3), c.window);

	// The frame's bottom at 494 is 6 above apart's top, yet as a group it stays unchanged.
	SRect f = At(210, 344, 200, 150);	// near 'apart', but a group snaps to the screen only
	EXPECT_FALSE(snap.WinSnapTogether(a.window, f, true));
	EXPECT_EQ(f, At(210, 344, 200, 150));
	// Moving a by (+30, -10) and calling WinMoveTogether shifts b and c by the same amount,
	// records a's new frame and clears the pending group move.
	a.Place(230, 190);
	snap.WinMoveTogether(a.window);
	EXPECT_EQ(b.Frame(), At(430, 190, 150, 150));
	EXPECT_EQ(c.Frame(), At(430, 340, 150, 100));
	EXPECT_EQ(apart.Frame(), At(200, 500, 150, 100));
	EXPECT_EQ(snap.mRecordedFrame, a.Frame());
	EXPECT_FALSE(snap.mIsGroupMovePending);

	// Ending the drag forgets the dragged window, so a later move of a no longer carries b.
	snap.DestroySnapWinListSound(true);
	EXPECT_EQ(snap.mDraggedWin, nullptr);
	a.Place(260, 190);
	snap.WinMoveTogether(a.window);
	EXPECT_EQ(b.Frame(), At(430, 190, 150, 150)) << "the drag ended: the group stays";
}

TEST(SnapWindows, DeletedWindowsLeaveTheLists)
{
	auto *a = new StFramedWindow(200, 200, 200, 150);
	auto *b = new StFramedWindow(400, 200, 150, 150);
	// gSnapWindows is the shared instance; b goes into its keep-on-screen list and into the snap
	// list built from a.
	gSnapWindows.AddKeepOnScreenWin(b->window);
	gSnapWindows.CreateSnapWinList(a->window);
	ASSERT_EQ(gSnapWindows.mSnapWinList.GetItemCount(), 2u);
	CWindow *gone = b->window;
	delete b;
	// Items count from 1, so an index of 0 means the deleted window is in neither list.
	EXPECT_EQ(gSnapWindows.mSnapWinList.GetItemIndex(gone), 0u);
	EXPECT_EQ(gSnapWindows.mKeepOnScreenList.GetItemIndex(gone), 0u);
	// Deleting the dragged window clears it and empties the snap list.
	delete a;
	EXPECT_EQ(gSnapWindows.mDraggedWin, nullptr);
	EXPECT_EQ(gSnapWindows.mSnapWinList.GetItemCount(), 0u);
}
