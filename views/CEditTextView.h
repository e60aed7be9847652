#pragma once
// What the text and password views share: a view over one edit-text engine, whose activity and caret blink follow
// the focus and the enable state; focus by Tab selects the whole text. The two differ in what they show and take.
#include "CView.h"
#include "UEditText.h"

class CEditTextView : public CView {
public:
	CEditTextView(CViewHandler *inHandler, const SRect &inBounds, u16 inMargin);
	~CEditTextView() override;

	bool SetBounds(const SRect &inBounds) override;
	bool SetEnable(bool inEnable) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void KeyUp(const SKeyMsgData &inMsg) override;
	void Timer(TTimer inTimer) override;
	bool ChangeState(u16 inState) override;
	bool TabFocusNext() override;
	bool TabFocusPrev() override;
	u32 GetFullWidth() const override;

	// A one-line field: its text never wraps; the view widens to the text, at least to what its scroller shows,
	// and the scroller follows the caret sideways.
	void SetOneLine();

	SEditText *mText;	// owned
	TTimer mCaretTimer;	// runs while the view is focused, enabled and its text editable

protected:
	static void TextDrawHandler(SEditText *inEditText, const SRect &inRect);
	// After a change of text or font: the size that the sizing bits ask for, then the caret into view.
	void FitToText();
	void RevealCaret();

private:
	void UpdateActivity();
	bool TabFocus(bool inNext);
};
