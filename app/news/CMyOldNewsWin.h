#pragma once
// The flat message board of a server below version 150: one read-only text, pushed messages on top.
#include "CWindow.h"

class CScrollerView;
class CTextView;
struct SMyColorInfo;

class CMyOldNewsWin : public CWindow {
public:
	CMyOldNewsWin();	// hidden
	~CMyOldNewsWin() override;
	void SetTextColor(const SMyColorInfo &inColors);
	// The board's whole text (the window takes the handle), its start shown; past kMaxOldNewsText the oldest goes.
	void SetBoardText(THdl inText);
	void PrependText(const void *inData, u32 inSize);	// a pushed message, on top

	CTextView *mTextView;
	CScrollerView *mScrollView;

private:
	void CutToCap();
};
