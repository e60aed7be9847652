#pragma once
// The multi-line text view, editable or read-only, over one edit-text engine; MakeTextBoxView puts one in a
// scroller.
#include "CEditTextView.h"

class CScrollerView;

class CTextView : public CEditTextView {
public:
	CTextView(CViewHandler *inHandler, const SRect &inBounds, u16 inMargin);

	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseMove(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	bool KeyDown(const SKeyMsgData &inMsg) override;
	bool KeyRepeat(const SKeyMsgData &inMsg) override;
	bool IsSelfDrag(TDrag inDrag) const override;
	void DragEnter(const SDragMsgData &inMsg) override;
	void DragMove(const SDragMsgData &inMsg) override;
	void DragLeave(const SDragMsgData &inMsg) override;
	bool Drop(const SDragMsgData &inMsg) override;
	u32 GetFullHeight() const override;

	// Each forwards to the editor and then, with sizing_FullHeight, resizes the view to its text.
	void SetFont(TFontDesc inFont);	// the editor owns it from here on
	void SetFont(const void *inFace, u32 inStyle, u32 inSize, u32 inEffect);
	void SetFontSize(u32 inSize);
	void SetText(const void *inData, u32 inSize);
	void SetTextHandle(THdl inHdl);	// the editor owns it from here on
	THdl DetachTextHandle();	// the caller owns it
	void InsertText(u32 inOffset, const void *inData, u32 inSize, bool inSelectAfter);
	void DeleteText(u32 inOffset, u32 inSize, bool inSelectAfter);
	// 1: the editor takes the key (Return inserts a line end), 2: a hit, else the key is not handled.
	void SetEnterKeyAction(u16 inReturnAction, u16 inEnterAction);
	// A focusable scroller holding a text view that follows its width and grows to its text.
	static CScrollerView *MakeTextBoxView(CViewHandler *inHandler, const SRect &inBounds, u16 inOptions,
		CTextView **outView = nullptr);
	// The same for a one-line field, which scrolls sideways to the caret instead of wrapping.
	static CScrollerView *MakeTextFieldView(CViewHandler *inHandler, const SRect &inBounds, u16 inOptions,
		CTextView **outView = nullptr);

	u16 mReturnKeyAction;
	u16 mEnterKeyAction;

protected:
	static void TextScreenDeltaHandler(SEditText *inEditText, s32 &outH, s32 &outV);

private:
	void ReportChange();
	bool EnterKey(u16 inAction, const SKeyMsgData &inMsg);
};
