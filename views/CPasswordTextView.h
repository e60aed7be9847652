#pragma once
// A one-field password entry: the editor shows one asterisk per byte, the real bytes stay in mPassword.
// MakePasswordBoxView puts one in a scroller.
#include "CEditTextView.h"

class CScrollerView;

enum : u32 { kMaxPasswordSize = 256 };

class CPasswordTextView : public CEditTextView {
public:
	CPasswordTextView(CViewHandler *inHandler, const SRect &inBounds);
	~CPasswordTextView() override;

	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseMove(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	bool KeyDown(const SKeyMsgData &inMsg) override;
	bool KeyRepeat(const SKeyMsgData &inMsg) override;
	bool ChangeState(u16 inState) override;

	void SetText(const void *inData, u32 inSize);	// at most the bound's bytes are kept
	// The most bytes the field keeps, at most kMaxPasswordSize (the default): a key past it beeps, a paste keeps
	// what fits.
	void SetMaxSize(u32 inMaxSize);
	bool IsEmpty() const;
	// A placeholder for a stored password: "x" bytes filling the visible width, until the first key.
	void SetDummyPassword();
	// A focusable scroller holding a password field.
	static CScrollerView *MakePasswordBoxView(CViewHandler *inHandler, const SRect &inBounds, u16 inOptions,
		CPasswordTextView **outView = nullptr);

	SEditText *const &mEditText = mText;	// the editor under this view's own name
	THdl mPassword;
	bool mIsDummy;
	u32 mMaxSize = kMaxPasswordSize;

private:
	void Store(const void *inData, u32 inSize);
	void Paste();
	bool TypeKey(const SKeyMsgData &inMsg);
};
