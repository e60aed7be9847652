#pragma once
// Static text: a text and a font drawn word-wrapped in the view's bounds.
#include "CView.h"

class CLabelView : public CView {
public:
	CLabelView(CViewHandler *inHandler, const SRect &inBounds);
	// Copies the length-prefixed text (none for null); the label owns the font from here on.
	CLabelView(CViewHandler *inHandler, const SRect &inBounds, const u8 *inText, TFontDesc inFont);
	~CLabelView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	virtual void SetText(const void *inData, u32 inSize);
	void AppendText(const void *inData, u32 inSize);
	void SetFont(TFontDesc inFont);	// the label owns the font from here on
	void SetFont(const void *inFace, u32 inStyle, u32 inSize, u32 inEffect);

	THdl mText;	// null until a text is set
	TFontDesc mFont;	// null: the default font
};
