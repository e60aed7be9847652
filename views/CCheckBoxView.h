#pragma once
// Check boxes and radio buttons: a title and a mark that a click or Space changes, each change reported as hit 3.
// Radio buttons of a group are linked by their owner into a ring through mNext.
#include "CView.h"

struct SCheckBoxInfo;

class CCheckBoxView : public CView {
public:
	CCheckBoxView(CViewHandler *inHandler, const SRect &inBounds);
	~CCheckBoxView() override;
	bool SetEnable(bool inEnable) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	bool KeyDown(const SKeyMsgData &inMsg) override;
	bool ChangeState(u16 inState) override;
	virtual void SetTitle(const void *inData, u32 inSize);
	virtual void SetFont(TFontDesc inFont);	// the view owns the font from here on
	virtual void SetStyle(u16 inStyle);
	virtual void SetMark(u16 inMark);	// sends no hit

	THdl mTitle;
	TFontDesc mFont;	// null: the image's current font
	CCheckBoxView *mNext;
	u8 mStyle;	// 0 check box, 1 radio button
	u8 mMark;
	u8 mIsAutoMark : 1;
	u8 mIsFocused : 1;
	u8 mIsHilited : 1;
	u8 mIsDrawDisabled : 1;

protected:
	virtual void RefreshBox();
	void UpdateActive();

private:
	void Mark();
	void DrawLook(TImage inImage, const SCheckBoxInfo &inInfo) const;
};
