#pragma once
// Window snapping: while a top-level window is dragged or resized its outer frame is pulled onto nearby edges of
// the other windows and of the screen; windows that touch move together when one is dragged by its caption;
// keep-on-screen windows are pushed back inside the screen. Frames are outer frames in screen coordinates.
#include "CPtrList.h"
#include "Geometry.h"

class CWindow;

enum : s32 {
	kSnapDistance = 12,	// edges this close, not touching, are pulled together
	kSnapPushBack = 8,	// an overlap this deep is pushed back; also the corner distance
	kSnapAlignDistance = 12
};

// The contact flags, in order: window contacts on the frame's edges and corners, then screen contacts.
enum {
	contact_Left, contact_Top, contact_Right, contact_Bottom,
	contact_TopRight, contact_TopLeft, contact_BottomLeft, contact_BottomRight,
	contact_ScreenLeft, contact_ScreenTop, contact_ScreenRight, contact_ScreenBottom,
	kContactCount
};

class CSnapWindows {
public:
	CSnapWindows();
	virtual ~CSnapWindows();
	void EnableSnapWindows(bool inEnable, s32 inSnapSound, s32 inUnsnapSound);
	bool IsEnableSnapWindows() const { return mIsEnabled; }
	void AddKeepOnScreenWin(CWindow *inWindow);
	void RemoveWin(CWindow *inWindow);	// a window going away leaves no entry behind
	void CreateSnapWinList(CWindow *inWindow);	// a caption drag starts
	void CreateSnapSound(CWindow *inWindow);	// a resize starts: the contacts are recorded silently
	void DestroySnapWinListSound(bool inEnd);
	bool WinSnapTogether(CWindow *inWindow, SRect &ioFrame, bool inMove);
	void WinMoveTogether(CWindow *inWindow);
	bool WinKeepOnScreen(CWindow *inWindow, SRect &ioFrame);

	// In move mode the frame is translated, otherwise single edges move.
	static bool RectSnapTogether(SRect &ioFrame, const SRect &inOther, bool inMove);
	static bool RectSnapScreen(SRect &ioFrame, const SRect &inScreen, bool inMove);
	static bool RectKeepOnScreen(SRect &ioFrame, const SRect &inScreen);
	// The index of the first contact of the frame with the other, or -1.
	static s32 ContactOf(const SRect &inFrame, const SRect &inOther);

	bool mIsEnabled;
	s32 mSnapSound;
	s32 mUnsnapSound;
	CPtrList<CWindow> mKeepOnScreenList;
	bool mIsGroupMovePending;
	CWindow *mDraggedWin;
	SRect mRecordedFrame;
	bool mContact[kContactCount];
	CWindow *mMovingWin;	// the group member being placed; snapping leaves it alone
	CPtrList<CWindow> mSnapWinList;	// the glued group, the dragged window first

protected:
	virtual void PlaySound(s32 inID);

private:
	void ComposeSnapWinList(CWindow *inWindow, const SRect &inFrame);
	void ComposeSnapSound(CWindow *inWindow, const SRect &inFrame, bool inPlay, bool inWindows);
	bool MoveGroupMember(CWindow *inWindow, s32 inDH, s32 inDV, CWindow *&ioAnchor);
};

extern CSnapWindows gSnapWindows;
// A window's destructor tells the global; harmless once the global has gone at exit.
void _SNWindowGone(CWindow *inWindow);
