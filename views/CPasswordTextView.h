#pragma once
// A one-field password entry: the editor shows one asterisk per byte, the real bytes stay in mPassword.
// MakePasswordBoxView puts one in a scroller.
#include "CView.h"
#include "UEditText.h"

class CScrollerView;

enum : u32 { kMaxPasswordSize = 256 };

class CPasswordTextView : public CView {
public:
	CPasswordTextView(CViewHandler *inHandler, const SRect &inBounds);
	~CPasswordTextView() override;

	bool SetBounds(const SRect &inBounds) override;
	bool SetEnable(bool inEnable) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseMove(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	bool KeyDown(const SKeyMsgData &inMsg) override;
	void KeyUp(const SKeyMsgData &inMsg) override;
	bool KeyRepeat(const SKeyMsgData &inMsg) override;
	void Timer(TTimer inTimer) override;
	bool ChangeState(u16 inState) override;
	bool TabFocusNext() override;
	bool TabFocusPrev() override;

	void SetText(const void *inData, u32 inSize);	// at most kMaxPasswordSize bytes are kept
	bool IsEmpty() const;
	// A placeholder for a stored password: "x" bytes filling the visible width, until the first key.
	void SetDummyPassword();
	// A focusable scroller holding a password field.
	static CScrollerView *MakePasswordBoxView(CViewHandler *inHandler, const SRect &inBounds, u16 inOptions,
		CPasswordTextView **outView = nullptr);

	SEditText *mEditText;
	TTimer mCaretTimer;
	THdl mPassword;
	bool mIsDummy;

protected:
	static void TextDrawHandler(SEditText *inEditText, const SRect &inRect);

private:
	void Store(const void *inData, u32 inSize);
	void Paste();
	bool TypeKey(const SKeyMsgData &inMsg);
	void UpdateActivity();
	bool TabFocus(bool inNext);
};
