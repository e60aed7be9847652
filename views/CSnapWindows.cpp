/*
 * Adjusts window frames as they are moved or sized: their edges snap to nearby windows and screen
 * edges, listed windows are kept on screen, windows touching a dragged window move with it as a
 * group, and snap or unsnap sounds play as contacts appear or vanish. A drag runs through the
 * global gSnapWindows in order: CreateSnapWinList records the dragged window's frame and collects
 * every window that touches it, directly or through others; WinSnapTogether adjusts each proposed
 * frame; WinMoveTogether moves the group by the dragged window's delta;
 * DestroySnapWinListSound(true) ends the drag. mContact holds the contact flags last seen, so each
 * ComposeSnapSound call can tell what was gained or lost.
 */
#include "CSnapWindows.h"
#include "CWindow.h"
#include "CWindowList.h"
#include "USound.h"
#include <cstdlib>
#include <initializer_list>

CSnapWindows gSnapWindows;

namespace {

bool sSnapWindowsGone = false;	// windows deleted at exit may outlive the global

enum Edge { edge_Left, edge_Top, edge_Right, edge_Bottom };

// A distance of 0 means already touching and is excluded; a negative distance means overlapping or
// past.
bool Within(s32 inDistance, s32 inMax)
{
	return inDistance >= 1 && inDistance <= inMax;
}

s32 EdgeOf(const SRect &inRect, Edge inEdge)
{
	switch (inEdge) {
		case edge_Left: return inRect.left;
		case edge_Top: return inRect.top;
		case edge_Right: return inRect.right;
		default: return inRect.bottom;
	}
}

// In move mode the whole frame follows the edge along its axis.
void MoveEdge(SRect &ioFrame, Edge inEdge, s32 inTo, bool inMove)
{
	// d is how far the edge must go: a left edge moving from 100 to 95 gives -5, which moves both
	// sides by -5 in move mode or only the left, widening the frame, when sizing.
	s32 d = inTo - EdgeOf(ioFrame, inEdge);
	bool horiz = inEdge == edge_Left || inEdge == edge_Right;
	if (inMove) {
		if (horiz) ioFrame.left += d, ioFrame.right += d;
		else ioFrame.top += d, ioFrame.bottom += d;
		return;
	}
	switch (inEdge) {
		case edge_Left: ioFrame.left = inTo; break;
		case edge_Top: ioFrame.top = inTo; break;
		case edge_Right: ioFrame.right = inTo; break;
		default: ioFrame.bottom = inTo; break;
	}
}

// Strict comparisons: frames that only meet at an edge or corner do not overlap.
bool VertOverlap(const SRect &inF, const SRect &inO)
{
	return inO.top < inF.bottom && inF.top < inO.bottom;
}

bool HorizOverlap(const SRect &inF, const SRect &inO)
{
	return inO.left < inF.right && inF.left < inO.right;
}

struct SAlign {
	Edge edge;
	s32 to;
};

// The first candidate whose edge is not yet there and is close enough moves.
bool AlignFirst(SRect &ioFrame, const SAlign *inCandidates, u32 inCount, bool inMove)
{
	for (u32 i = 0; i < inCount; i++) {
		s32 d = inCandidates[i].to - EdgeOf(ioFrame, inCandidates[i].edge);
		if (d < 0) d = -d;
		// The distance is taken as absolute, so a candidate either side of the edge counts.
		if (!Within(d, kSnapAlignDistance)) continue;
		MoveEdge(ioFrame, inCandidates[i].edge, inCandidates[i].to, inMove);
		return true;
	}
	return false;
}

// Touching frames line up their other edges; in move mode a single edge may then take the neighbour's size.
void AlignTouching(SRect &f, const SRect &o, bool inMove)
{
	// Frames side by side align their vertical edges, and frames stacked align their horizontal
	// ones. In move mode the first match moves the whole frame, and the second pass sizes the
	// other edge to the neighbour's if it is within kSnapAlignDistance.
	if (f.right == o.left || f.left == o.right) {
		SAlign whole[] = {{edge_Top, o.top}, {edge_Top, o.bottom}, {edge_Bottom, o.bottom}, {edge_Bottom, o.top}};
		AlignFirst(f, whole, 4, inMove);
		SAlign single[] = {{edge_Top, o.top}, {edge_Bottom, o.bottom}};
		if (inMove) AlignFirst(f, single, 2, false);
	} else if (f.bottom == o.top || f.top == o.bottom) {
		SAlign whole[] = {{edge_Left, o.left}, {edge_Left, o.right}, {edge_Right, o.right}, {edge_Right, o.left}};
		AlignFirst(f, whole, 4, inMove);
		SAlign single[] = {{edge_Left, o.left}, {edge_Right, o.right}};
		if (inMove) AlignFirst(f, single, 2, false);
	}
}

// For frames placed diagonally, each corner entry pairs a horizontal and a vertical gap; when both
// are within kSnapPushBack, both edges move so the corners meet, and the first such corner wins.
bool SnapCorner(SRect &f, const SRect &o, bool inMove)
{
	s32 dxRight = o.left - f.right, dxLeft = f.left - o.right;
	s32 dyUp = f.top - o.bottom, dyDown = o.top - f.bottom;
	struct SCorner {
		s32 dx, dy;
		Edge h, v;
		s32 hTo, vTo;
	} corners[] = {
		{dxRight, dyUp, edge_Right, edge_Top, o.left, o.bottom},
		{dxLeft, dyUp, edge_Left, edge_Top, o.right, o.bottom},
		{dxLeft, dyDown, edge_Left, edge_Bottom, o.right, o.top},
		{dxRight, dyDown, edge_Right, edge_Bottom, o.left, o.top},
	};
	for (const SCorner &c : corners) {
		if (!Within(c.dx, kSnapPushBack) || !Within(c.dy, kSnapPushBack)) continue;
		MoveEdge(f, c.h, c.hTo, inMove);
		MoveEdge(f, c.v, c.vTo, inMove);
		return true;
	}
	return false;
}

SRect Frame(CWindow *inWindow)
{
	SRect r;
	_GetRealWinBounds(inWindow->mWindow, r);
	return r;
}

SRect Screen()
{
	SRect s;
	_GetScreenBounds(s);
	return s;
}

// A window that can snap, glue or sound: shown and not a modal dialog.
bool IsSnapper(CWindow *inWindow)
{
	return inWindow && inWindow->mWindow && UWindow::IsVisible(inWindow->mWindow)
		&& UWindow::GetLayer(inWindow->mWindow) != windowLayer_Modal;
}

bool TakesPart(CWindow *inWindow, CWindow *inSnapping)
{
	return inWindow != inSnapping && IsSnapper(inWindow) && !Frame(inWindow).IsEmpty();
}

}

CSnapWindows::CSnapWindows()
	: mIsEnabled(false), mSnapSound(0), mUnsnapSound(0), mIsGroupMovePending(false), mDraggedWin(nullptr),
	  mRecordedFrame(kZeroRect), mContact(), mMovingWin(nullptr)
{
}

CSnapWindows::~CSnapWindows()
{
	// Marks the global gone so that later calls to _SNWindowGone do not touch its destroyed lists.
	if (this == &gSnapWindows) sSnapWindowsGone = true;
}

void _SNWindowGone(CWindow *inWindow)
{
	// Called when a window goes away, so no list keeps a pointer to it.
	if (!sSnapWindowsGone) gSnapWindows.RemoveWin(inWindow);
}

void CSnapWindows::EnableSnapWindows(bool inEnable, s32 inSnapSound, s32 inUnsnapSound)
{
	mIsEnabled = inEnable;
	mSnapSound = inSnapSound;
	mUnsnapSound = inUnsnapSound;
}

void CSnapWindows::AddKeepOnScreenWin(CWindow *inWindow)
{
	// Duplicates are not checked here, which is why RemoveWin removes in a loop.
	if (inWindow) mKeepOnScreenList.AddItem(inWindow);
}

void CSnapWindows::RemoveWin(CWindow *inWindow)
{
	while (mKeepOnScreenList.RemoveItem(inWindow)) {}
	// Removing the dragged window ends the whole drag state, not just its list entry.
	if (inWindow == mDraggedWin) DestroySnapWinListSound(true);
	else mSnapWinList.RemoveItem(inWindow);
	if (inWindow == mMovingWin) mMovingWin = nullptr;
}

s32 CSnapWindows::ContactOf(const SRect &f, const SRect &o)
{
	// Edge contacts need exactly equal edges and overlap on the other axis: a frame whose left is
	// 100, beside one whose right is 100 with overlapping tops, gives contact_Left. Overlap on
	// either axis without an equal edge is no contact; corners are tested only when neither axis
	// overlaps.
	bool v = VertOverlap(f, o), h = HorizOverlap(f, o);
	if (v && o.right == f.left) return contact_Left;
	if (v && o.left == f.right) return contact_Right;
	if (h && o.bottom == f.top) return contact_Top;
	if (h && o.top == f.bottom) return contact_Bottom;
	if (v || h) return -1;
	if (o.left == f.right && f.top == o.bottom) return contact_TopRight;
	if (f.left == o.right && f.top == o.bottom) return contact_TopLeft;
	if (f.left == o.right && o.top == f.bottom) return contact_BottomLeft;
	if (o.left == f.right && o.top == f.bottom) return contact_BottomRight;
	return -1;
}

bool CSnapWindows::RectSnapTogether(SRect &f, const SRect &o, bool inMove)
{
	SRect start = f;
	// Apart frames pull facing edges together within kSnapDistance; a diagonal neighbour tries a
	// corner and returns without aligning.
	if (!f.Intersects(o)) {
		if (VertOverlap(f, o)) {
			if (Within(o.left - f.right, kSnapDistance)) MoveEdge(f, edge_Right, o.left, inMove);
			else if (Within(f.left - o.right, kSnapDistance)) MoveEdge(f, edge_Left, o.right, inMove);
		} else if (HorizOverlap(f, o)) {
			if (Within(o.top - f.bottom, kSnapDistance)) MoveEdge(f, edge_Bottom, o.top, inMove);
			else if (Within(f.top - o.bottom, kSnapDistance)) MoveEdge(f, edge_Top, o.bottom, inMove);
		} else if (SnapCorner(f, o, inMove)) {
			return true;
		}
	} else {
		// Overlapping frames push back an edge that overlaps the other frame by at most
		// kSnapPushBack.
		if (Within(f.right - o.left, kSnapPushBack)) MoveEdge(f, edge_Right, o.left, inMove);
		else if (Within(o.right - f.left, kSnapPushBack)) MoveEdge(f, edge_Left, o.right, inMove);
		if (Within(f.bottom - o.top, kSnapPushBack)) MoveEdge(f, edge_Bottom, o.top, inMove);
		else if (Within(o.bottom - f.top, kSnapPushBack)) MoveEdge(f, edge_Top, o.bottom, inMove);
	}
	AlignTouching(f, o, inMove);
	return f != start;
}

// A distance of 0 counts: the frame is at the edge.
bool CSnapWindows::RectSnapScreen(SRect &f, const SRect &s, bool inMove)
{
	bool near = false;
	// Each edge is tested on its own; in move mode a later edge may move a frame an earlier one
	// had placed.
	if (std::abs(f.left - s.left) <= kSnapDistance) MoveEdge(f, edge_Left, s.left, inMove), near = true;
	if (std::abs(s.right - f.right) <= kSnapDistance) MoveEdge(f, edge_Right, s.right, inMove), near = true;
	if (std::abs(f.top - s.top) <= kSnapDistance) MoveEdge(f, edge_Top, s.top, inMove), near = true;
	if (std::abs(s.bottom - f.bottom) <= kSnapDistance) MoveEdge(f, edge_Bottom, s.bottom, inMove), near = true;
	return near;
}

// The top is pushed last so a frame taller than the screen keeps its caption reachable.
bool CSnapWindows::RectKeepOnScreen(SRect &f, const SRect &s)
{
	SRect start = f;
	if (f.left < s.left) MoveEdge(f, edge_Left, s.left, true);
	if (f.right > s.right) MoveEdge(f, edge_Right, s.right, true);
	if (f.bottom > s.bottom) MoveEdge(f, edge_Bottom, s.bottom, true);
	if (f.top < s.top) MoveEdge(f, edge_Top, s.top, true);
	return f != start;
}

bool CSnapWindows::WinKeepOnScreen(CWindow *inWindow, SRect &ioFrame)
{
	// Only windows added through AddKeepOnScreenWin are kept on screen.
	if (!inWindow || !mKeepOnScreenList.GetItemIndex(inWindow)) return false;
	return RectKeepOnScreen(ioFrame, Screen());
}

void CSnapWindows::CreateSnapWinList(CWindow *inWindow)
{
	if (!inWindow) return;
	mSnapWinList.Clear();
	mIsGroupMovePending = true;
	mDraggedWin = inWindow;
	mRecordedFrame = Frame(inWindow);
	// The dragged window is always item 1, which is why WinMoveTogether starts from item 2.
	mSnapWinList.AddItem(inWindow);
	ComposeSnapWinList(inWindow, mRecordedFrame);
	// Records the current contacts silently, so the first move only sounds for real changes.
	ComposeSnapSound(inWindow, mRecordedFrame, false, true);
}

void CSnapWindows::CreateSnapSound(CWindow *inWindow)
{
	if (inWindow) ComposeSnapSound(inWindow, Frame(inWindow), false, true);
}

void CSnapWindows::DestroySnapWinListSound(bool inEnd)
{
	// Without inEnd, the group is dropped but the dragged window and the contact flags stay.
	if (mDraggedWin) {
		mIsGroupMovePending = false;
		mSnapWinList.Clear();
		mRecordedFrame = kZeroRect;
		if (inEnd) mDraggedWin = nullptr;
	}
	if (inEnd) for (bool &c : mContact) c = false;
}

void CSnapWindows::ComposeSnapWinList(CWindow *inWindow, const SRect &inFrame)
{
	if (!IsSnapper(inWindow)) return;
	for (u32 i = 1; i <= gWindowList.GetCount(); i++) {
		CWindow *o = gWindowList.GetWindow(i);
		// The list check stops a window being visited twice, which also ends the recursion on
		// loops of touching windows.
		if (mSnapWinList.GetItemIndex(o) || !TakesPart(o, inWindow)) continue;
		SRect frame = Frame(o);
		if (ContactOf(inFrame, frame) < 0) continue;
		mSnapWinList.AddItem(o);
		ComposeSnapWinList(o, frame);
	}
}

bool CSnapWindows::WinSnapTogether(CWindow *inWindow, SRect &ioFrame, bool inMove)
{
	// A window being moved by the group move is not snapped.
	if (!IsSnapper(inWindow) || ioFrame.IsEmpty() || inWindow == mMovingWin) return false;
	SRect screen = Screen();
	// A dragged group snaps only to the screen, since its members touch one another by
	// construction.
	if (inWindow == mDraggedWin && mSnapWinList.GetItemCount() >= 2) {
		bool snapped = RectSnapScreen(ioFrame, screen, inMove);
		ComposeSnapSound(inWindow, ioFrame, true, false);
		return snapped;
	}
	bool any = false;
	for (u32 i = 1; i <= gWindowList.GetCount(); i++) {
		CWindow *o = gWindowList.GetWindow(i);
		if (TakesPart(o, inWindow) && RectSnapTogether(ioFrame, Frame(o), inMove)) any = true;
	}
	// Screen edges are tried only when no window snapped, or when sizing.
	bool screenSnapped = (!any || !inMove) && RectSnapScreen(ioFrame, screen, inMove);
	ComposeSnapSound(inWindow, ioFrame, true, true);
	return any || screenSnapped;
}

// False when the window is to leave the group after this move.
bool CSnapWindows::MoveGroupMember(CWindow *inWindow, s32 inDH, s32 inDV, CWindow *&ioAnchor)
{
	SRect f = Frame(inWindow);
	f = SRect(f.left + inDH, f.top + inDV, f.right + inDH, f.bottom + inDV);
	// A member kept on screen gets pushed, which breaks its contact, so it leaves the group.
	bool pushed = mKeepOnScreenList.GetItemIndex(inWindow) && RectKeepOnScreen(f, Screen());
	// Marks the member being placed so a WinSnapTogether for it during the move returns at once.
	mMovingWin = inWindow;
	_SetRealWinLocation(inWindow->mWindow, SPoint(f.left, f.top), ioAnchor ? ioAnchor->mWindow : nullptr);
	// While the first group move is pending, each placed member becomes the anchor passed for the
	// next one.
	if (mIsGroupMovePending) ioAnchor = inWindow;
	return !pushed;
}

void CSnapWindows::WinMoveTogether(CWindow *inWindow)
{
	if (!inWindow || inWindow != mDraggedWin || mSnapWinList.GetItemCount() < 2) return;
	SRect now = Frame(inWindow);
	s32 dh = now.left - mRecordedFrame.left, dv = now.top - mRecordedFrame.top;
	if (!dh && !dv) return;
	CWindow *anchor = mIsGroupMovePending ? inWindow : nullptr;
	bool dropped = false;
	// A dropped member is removed in place without advancing i, so the next member slides into
	// that index.
	for (u32 i = 2; i <= mSnapWinList.GetItemCount();) {
		CWindow *o = mSnapWinList.GetItem(i);
		bool keep = gWindowList.IsWindow(o) && UWindow::IsVisible(o->mWindow) && MoveGroupMember(o, dh, dv, anchor);
		if (keep) {
			i++;
			continue;
		}
		mSnapWinList.RemoveItem(i);
		dropped = true;
	}
	if (mIsGroupMovePending) {
		mIsGroupMovePending = false;
		UWindow::BringToFront(inWindow->mWindow);
	}
	mMovingWin = nullptr;
	// The group is rebuilt from the current positions once a member has left.
	if (dropped) CreateSnapWinList(inWindow);
	// The next delta is measured from here.
	mRecordedFrame = Frame(inWindow);
}

void CSnapWindows::ComposeSnapSound(CWindow *inWindow, const SRect &f, bool inPlay, bool inWindows)
{
	if (!IsSnapper(inWindow) || (!mSnapSound && !mUnsnapSound)) return;
	bool gain = false, loss = false;
	auto update = [&](u32 inIndex, bool inNow, bool inCounts) {
		// Flips a flag only on change, noting a gain or loss only when that contact counts for
		// sound.
		if (mContact[inIndex] == inNow) return;
		mContact[inIndex] = inNow;
		if (inCounts) (inNow ? gain : loss) = true;
	};
	if (inWindows) {
		bool now[contact_BottomRight + 1] = {};
		for (u32 i = 1; i <= gWindowList.GetCount(); i++) {
			CWindow *o = gWindowList.GetWindow(i);
			s32 c = TakesPart(o, inWindow) ? ContactOf(f, Frame(o)) : -1;
			if (c >= 0) now[c] = true;
		}
		for (u32 e : {contact_Left, contact_Right, contact_Top, contact_Bottom}) update(e, now[e], true);
		// m sees the edge flags just updated, so a corner counts only when neither adjoining edge
		// touches.
		const bool *m = mContact;
		update(contact_TopRight, now[contact_TopRight], !m[contact_Right] && !m[contact_Top]);
		update(contact_TopLeft, now[contact_TopLeft], !m[contact_Left] && !m[contact_Top]);
		update(contact_BottomLeft, now[contact_BottomLeft], !m[contact_Left] && !m[contact_Bottom]);
		update(contact_BottomRight, now[contact_BottomRight], !m[contact_Right] && !m[contact_Bottom]);
	}
	SRect s = Screen();
	// Left and top take precedence: a frame spanning the full screen width records only the left
	// edge.
	bool left = f.left == s.left, top = f.top == s.top;
	update(contact_ScreenLeft, left, true);
	update(contact_ScreenRight, !left && f.right == s.right, true);
	update(contact_ScreenTop, top, true);
	update(contact_ScreenBottom, !top && f.bottom == s.bottom, true);
	if (!inPlay) return;
	// A gain wins over a loss when both happened.
	if (gain) PlaySound(mSnapSound);
	else if (loss) PlaySound(mUnsnapSound);
}

void CSnapWindows::PlaySound(s32 inID)
{
	// An ID of 0 plays nothing.
	if (inID) USound::Play(nullptr, inID);
}
