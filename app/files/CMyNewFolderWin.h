#pragma once
// The small modal dialog that asks for a new folder's name, with the caller's prompt and title (files and news).
#include "CWindow.h"

class CButtonView;
class CTextView;

enum : u32 { kNewFolderHit_Create = 1, kNewFolderHit_Cancel = 2, kNewFolderHit_NameChanged = 3 };

class CMyNewFolderWin : public CWindow {
public:
	explicit CMyNewFolderWin(const u8 *inPrompt);	// length-prefixed; hidden and placed, Create disabled
	~CMyNewFolderWin() override;

	// Create follows the name box being non-empty; the box then reports its next edit (hit 3) again.
	void UpdateCreateButton();
	void HandleHit(CView *inView, const SHitMsgData &inHit) override;
	void GetName(u8 *outName) const;	// length-prefixed, at most 255 bytes

	// Titles and shows a new window and runs it modally until Create with a name (true, outName[256] filled) or
	// Cancel, Escape, quit or the window's end (false). One at a time: a second Run answers false at once.
	static bool Run(const u8 *inPrompt, const u8 *inTitle, u8 *outName);
	static bool IsRunning();

	struct {
		CTextView *nameText;
		CButtonView *createBtn;
	} mViews;

private:
	bool *mAlive;	// cleared by the destructor while Run holds the window
};
