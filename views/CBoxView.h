#pragma once
// A decorative frame drawn behind other views: a titled group frame, or a sunken, raised or bar box.
#include "CView.h"

enum {
	boxStyle_Etched = 0,	// also every style other than 1 to 4
	boxStyle_Sunken = 1,
	boxStyle_Raised = 2,	// and 4
	boxStyle_Bar = 3
};

class CBoxView : public CView {
public:
	CBoxView(CViewHandler *inHandler, const SRect &inBounds);
	// Copies the length-prefixed title (none for null); the box owns the font from here on.
	CBoxView(CViewHandler *inHandler, const SRect &inBounds, u16 inStyle, const u8 *inTitle, TFontDesc inFont);
	~CBoxView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	virtual void SetTitle(const void *inData, u32 inSize);
	virtual void SetFont(TFontDesc inFont);	// the box owns the font from here on
	virtual void SetStyle(u16 inStyle);
	virtual void SetPattern(s16 inPattern);	// patterns are not drawn

	THdl mTitle;	// null for none
	TFontDesc mFont;
	THdl mPattern;	// always null
	u16 mStyle;
};
