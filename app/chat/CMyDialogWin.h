#pragma once
// The base of the small modal dialogs of chat, messages and accounts: run until a hit ends them, then deleted.
#include "CWindow.h"
#include <functional>

class CButtonView;
class CContainerView;

// A push button at exactly the bounds given, titled (length-prefixed), its id the view id; buttonOpt_Default or
// buttonOpt_Cancel also make it the container's default or cancel view.
CButtonView *MakePlacedButton(CContainerView *inContainer, const SRect &inBounds, u32 inID, const u8 *inTitle,
	u32 inOptions);

class CMyDialogWin : public CWindow {
public:
	explicit CMyDialogWin(const SRect &inBounds);	// hidden, in the modal layer
	~CMyDialogWin() override;

	// Answers true to end the dialog; the window is still there while it runs.
	typedef std::function<bool(u32 inHitID)> THitProc;
	// Shows the window and hands each hit to inHit until it answers true (then Run answers true) or the program
	// quits or the window is deleted (false). Deletes the window in every case, unless it is gone already; then
	// runs what waited for the modal loop.
	static bool Run(CMyDialogWin *inWin, const THitProc &inHit);

private:
	bool *mAlive;	// cleared by the destructor while Run holds the window
};
