#pragma once
// A colour swatch; a click opens the system's colour chooser on its colour.
#include "CView.h"

class CColorView : public CView {
public:
	CColorView(CViewHandler *inHandler, const SRect &inBounds);
	bool SetEnable(bool inEnable) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	bool ChangeState(u16 inState) override;
	virtual void SetColor(const SColor &inColor);

	SColor mColor;	// owners read the chosen colour here
	u8 mIsHilited : 1;
};
